// The runtime's side of the door API: a door handle over a runtime, and a
// door body run the way a program runs it. moki_run_door uses it with the
// real platform; tests use it with a runtime on fakes.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "moki/door.h"
#include "runtime/api/c_door.h"
#include "runtime/api/door_handle.h"
#include "support/program_end.h"

namespace moki {

class Runtime;

using HandleBody = std::function<void(DoorHandle& door)>;

struct DoorAccess {
  static DoorHandle On(Runtime& rt, std::string dropFile = {});
  static Runtime& RuntimeOf(DoorHandle& door);
  // Inside the CharSentHook, where writes, keys and waits do nothing.
  static bool InCharSentHook(DoorHandle& door);
  // Start-up, the body, and the exit handler once however the body ends:
  // a door's own exception ends it as run-time error 217, its text logged
  // and told to the sysop. Answers the exit code.
  static int Run(DoorHandle& door, const HandleBody& body);

  // For the C interface, which answers a status where the C++ one unwinds.
  // The end that left a call of this handle, or null; asking counts as a
  // call after the end (see kCallsAfterEnd).
  static const ProgramEnd* EndOf(DoorHandle& door);
  // Keeps an end that reached the C boundary (the first one stays).
  static void KeepEnd(DoorHandle& door, const ProgramEnd& end);
  // The door's own failure: `text` logged and told to the sysop, the end
  // kept as run-time error 217. Answers it, for a caller inside the
  // runtime to throw.
  static ProgramEnd Fail(DoorHandle& door, std::string_view text);
  // A text file of the door's own, or the DOS error that kept it closed.
  static int TryOpenTextFile(DoorHandle& door, std::string_view path,
                             std::optional<TextFileHandle>* file);
  // RunExternal, answering false when it was refused.
  static bool RunExternal(DoorHandle& door, std::string_view commandLine);
  // Whether a call that waits for keys may act now: the session started,
  // not ended, and not inside the CharSentHook.
  static bool MayWaitForKeys(DoorHandle& door);
};

// A door on a runtime as a C++ body gets it: the handle, the C handle over
// it and the C++ face over that, as RunDoor builds them. For tests on fakes.
struct DoorOnRuntime {
  explicit DoorOnRuntime(Runtime& rt, std::string dropFile = {})
      : handle(DoorAccess::On(rt, std::move(dropFile))) {}
  DoorOnRuntime(const DoorOnRuntime&) = delete;
  DoorOnRuntime& operator=(const DoorOnRuntime&) = delete;
  DoorHandle handle;
  moki_door c{handle};
  Door door{&c};
  // Runs a C++ body as RunDoor does. Answers the exit code.
  int Run(const DoorBody& body) {
    return DoorAccess::Run(handle, [&](DoorHandle&) { detail::RunBody(&c, body); });
  }
};

// A door's whole main with its files for --check given as a function (the C
// interface's come with a pointer of the door's own).
using DoorFiles = std::function<std::vector<std::string>(DoorHandle& door)>;
int RunDoorWith(const DoorInfo& info, int argc, char** argv, const HandleBody& body,
                const DoorFiles& doorFiles);

// The run-time error of a door body that let an exception of its own out.
inline constexpr int kUnhandledException = 217;

}  // namespace moki
