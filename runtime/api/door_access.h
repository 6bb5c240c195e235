// The runtime's side of <moki/door.h>: a door handle over a runtime, and a
// door body run the way a program runs. RunDoor uses it with the real
// platform; tests use it with a runtime on fakes.
#pragma once

#include <string>

#include "moki/door.h"

namespace moki {

class Runtime;

struct DoorAccess {
  static Door On(Runtime& rt, std::string dropFile = {});
  static Runtime& RuntimeOf(Door& door);
  // Start-up, the body, and the exit handler once however the body ends:
  // a door's own exception ends it as run-time error 217, its text logged
  // and told to the sysop. Answers the exit code.
  static int Run(Door& door, const DoorBody& body);
};

// The run-time error of a door body that let an exception of its own out.
inline constexpr int kUnhandledException = 217;

}  // namespace moki
