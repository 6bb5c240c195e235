// A dry run of a call (dravik --check): finds the BBS, reads every file the
// call would read (the BBS's, the settings file, the door's own), looks at
// the line a caller would be on without opening it, and says what it found,
// every problem (what would stop the call) and every note (what the call
// would run on at a loss: a log line, a setting) with its fix. It writes
// nothing: no session record, no log line, no who's-online text, no line or
// terminal taken.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/call_probe.h"
#include "platform/clock.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "support/pstring.h"

namespace moki {

class Runtime;

struct CallCheckParts {
  Clock& clock;
  Environment& env;
  FileSystem& files;
  CallProbe& probe;
};

struct CallCheck {
  std::string report;  // lines ending in "\n", in CP437
  int problems = 0;    // the door answers 1 with any, 0 with notes alone
};

// The paths of the door's own files, as the door would look for them.
using DoorFileList = std::function<std::vector<PString>(Runtime&)>;

struct CallPreviewParts {
  Clock& clock;
  Environment& env;
  FileSystem& files;
};

// Whether the call would have its caller on standard input and output (the
// sysop's line for the drop file's port, or a Linux BBS's local call), read
// from the BBS's files before the door's platform is set up: the sysop's
// console and notices must keep off that terminal from the start. Nothing
// is said or written.
bool CallerLineIsStdio(const CallPreviewParts& parts, std::string_view dropFile);

// dropFile: the argument a BBS would give the door, or empty.
CallCheck CheckCall(const CallCheckParts& parts, std::string_view dropFile,
                    const DoorFileList& doorFiles);

}  // namespace moki
