// The sysop's side of the wait for a caller on a listen line: the local
// screen says what the door waits for, and any key the sysop types gives the
// wait up (the driver then fails, and the session ends the usual way).
#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "platform/console.h"
#include "platform/fossil_driver.h"

namespace moki {

class SysopCallerWait final : public CallerWait {
 public:
  // Show puts a line on the local screen and shows the screen to the sysop.
  SysopCallerWait(SysopConsole& keyboard, std::function<void(std::string_view)> show)
      : keyboard_(keyboard), show_(std::move(show)) {}
  void Waiting(std::string_view what) override;
  int KeyHandle() const override;
  bool GiveUp() override;

 private:
  SysopConsole& keyboard_;
  std::function<void(std::string_view)> show_;
};

}  // namespace moki
