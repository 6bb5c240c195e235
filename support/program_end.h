// How the program ends. Ending is an exception that unwinds to the door's
// main, which runs the exit handler exactly once; nothing else catches it.
#pragma once

#include <cstdint>
#include <string>

namespace moki {

// A stable place in the code, shown as SSSS:OOOO in the run-time error line:
// the module number and the source line.
struct ErrorSite {
  uint16_t module = 0;
  uint16_t line = 0;
};

struct ProgramEnd {
  int exitCode = 0;
  bool runtimeError = false;
  ErrorSite site{};
  // For the sysop, after the run-time error's line: what failed and why
  // (a file's host path and the system's reason).
  std::string detail;
};

// Ends the program with an exit code.
[[noreturn]] inline void Halt(int exitCode) {
  throw ProgramEnd{exitCode, false, {}, {}};
}

// Ends the program through the run-time error path (logged, noticed).
[[noreturn]] inline void RunError(int code, ErrorSite site, std::string detail = {}) {
  throw ProgramEnd{code, true, site, std::move(detail)};
}

}  // namespace moki

// Each source file that raises run-time errors defines kModuleId.
#define MOKI_HERE (::moki::ErrorSite{kModuleId, static_cast<uint16_t>(__LINE__)})
