// The runtime's side of <moki/door.h>: a door handle over a runtime, and a
// door body run the way a program runs. RunDoor uses it with the real
// platform; tests use it with a runtime on fakes.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moki/door.h"
#include "support/program_end.h"

namespace moki {

class Runtime;

struct DoorAccess {
  static Door On(Runtime& rt, std::string dropFile = {});
  static Runtime& RuntimeOf(Door& door);
  // Start-up, the body, and the exit handler once however the body ends:
  // a door's own exception ends it as run-time error 217, its text logged
  // and told to the sysop. Answers the exit code.
  static int Run(Door& door, const DoorBody& body);

  // For the C interface, which answers a status where the C++ one unwinds.
  // The end that left a call of this handle, or null; asking counts as a
  // call after the end (see kCallsAfterEnd).
  static const ProgramEnd* EndOf(Door& door);
  // Keeps an end that reached the C boundary (the first one stays).
  static void KeepEnd(Door& door, const ProgramEnd& end);
  // The door's own failure: `text` logged and told to the sysop, the end
  // kept as run-time error 217. Answers it, for a caller inside the
  // runtime to throw.
  static ProgramEnd Fail(Door& door, std::string_view text);
  // A text file of the door's own, or the DOS error that kept it closed.
  static int TryOpenTextFile(Door& door, std::string_view path, std::optional<TextFile>* file);
  // RunExternal, answering false when it was refused.
  static bool RunExternal(Door& door, std::string_view commandLine);
};

// A door's whole main with its files for --check given as a function (the C
// interface's come with a pointer of the door's own).
using DoorFiles = std::function<std::vector<std::string>(Door& door)>;
int RunDoorWith(const DoorInfo& info, int argc, char** argv, const DoorBody& body,
                const DoorFiles& doorFiles);

// The run-time error of a door body that let an exception of its own out.
inline constexpr int kUnhandledException = 217;

}  // namespace moki
