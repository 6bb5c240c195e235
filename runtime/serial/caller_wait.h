// The sysop's side of the wait for a caller on a listen line: the local
// screen says what the door waits for, and any key the sysop types gives the
// wait up (the driver then fails, and the session ends the usual way).
#pragma once

#include <string_view>

#include "platform/fossil_driver.h"

namespace moki {

class Runtime;

class SysopCallerWait final : public CallerWait {
 public:
  explicit SysopCallerWait(Runtime& rt) : rt_(rt) {}
  void Waiting(std::string_view what) override;
  int KeyHandle() const override;
  bool GiveUp() override;

 private:
  Runtime& rt_;
};

}  // namespace moki
