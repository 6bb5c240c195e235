// Watching the caller's input for one cursor-position report (ESC [ row ;
// column R, a terminal's answer to ESC [ 6 n), one byte at a time so a
// report split across reads is still found. While the watch is on, bytes
// that may begin a report are held back; the report is taken out of the
// input, and everything else goes on in its order, so no key typed
// meanwhile is lost. Ending the watch lets go of what it holds, and so does
// a pause: a terminal sends its report at once, so an Esc with nothing after
// it is a key.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>

#include "platform/fossil_driver.h"

namespace moki {

class CursorReportWatch {
 public:
  bool Watching() const { return watching_; }
  bool Holding() const { return heldSize_ > 0; }
  void Start();
  // Ends the watch; answers the bytes it held back.
  std::span<const uint8_t> Stop();
  // What is held can be no report (nothing followed it in time): answers
  // it, and the watch goes on for a report still to come.
  std::span<const uint8_t> LetGo();
  // A received byte: answers what goes on to the door now.
  std::span<const uint8_t> Feed(uint8_t byte);
  // The report, once it has come; the watch then ends by itself.
  const std::optional<CursorPosition>& Report() const { return report_; }

 private:
  static constexpr size_t kMostDigits = 4;
  // ESC [ digits ; digits R
  static constexpr size_t kLongest = 2 + kMostDigits + 1 + kMostDigits + 1;
  bool Continues(uint8_t byte) const;
  void Finish();

  bool watching_ = false;
  std::array<uint8_t, kLongest> held_{};
  size_t heldSize_ = 0;
  std::array<uint8_t, kLongest + 1> out_{};
  std::optional<CursorPosition> report_;
};

}  // namespace moki
