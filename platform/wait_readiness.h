// What the last wait for input found. A part that shares the wait (the
// monitor's descriptors under the console's handle) learns from it whether
// to look at its descriptors at all, instead of asking the kernel each time.
#pragma once

#include <cstdint>

namespace moki {

class WaitReadiness {
 public:
  virtual ~WaitReadiness() = default;
  // Whether Fd may have become readable since the wait numbered Since: a
  // later wait saw it ready or did not watch it. Since moves to the last wait.
  virtual bool ReadySince(int fd, uint64_t& since) const = 0;
};

// For tests and for a part that cannot tell: always worth a look.
class AlwaysReady final : public WaitReadiness {
 public:
  bool ReadySince(int, uint64_t&) const override { return true; }
};

}  // namespace moki
