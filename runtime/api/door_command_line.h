// The command line every door on the kit takes: the drop file, the node, the
// caller's line, the character set, the sysop's console and the settings
// file. A BBS that fills placeholders only in a door's arguments (and none
// in its environment) can say everything there. The options become
// settings of the runtime's environment, over the process's own.
//
//   door [-D FILE] [-N NUMBER] [-S HANDLE] [--line SETTING] [--charset NAME]
//        [--console DEVICE|none] [--config FILE] [DROPFILE | NODE]
//   door --check [the same]
//   door --help | --version
//
// Each option takes its value as the next argument or after "=" (a short
// one also right after its letter: -N2). "--" ends the options.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace moki {

struct DoorCommandLine {
  enum class Action { kRun, kCheck, kHelp, kVersion, kBad };
  Action action = Action::kRun;
  std::string dropFile;  // empty: none named
  // MOKI_NODE, MOKI_LINE, MOKI_CHARSET, MOKI_CONSOLE, MOKI_CONFIG as given.
  std::map<std::string, std::string, std::less<>> settings;
  // For kBad: what is wrong, naming the option.
  std::string error;
};

// Answers whether a file is at a path (a bare number is a node number only
// when no file of that name is there).
using PathThere = std::function<bool(const std::string& path)>;

// The arguments after the program's name.
DoorCommandLine ParseDoorCommandLine(const std::vector<std::string>& args, const PathThere& there);

// The options as --help lists them, for a door's own usage text.
extern const std::string_view kDoorOptionsHelp;

}  // namespace moki
