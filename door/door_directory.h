// Where the door reads its own two files, dravik.cfg and dravik.txt: the
// directory DRAVIK_DIR names, the node directory, the program's own
// directory, or the data directory an install put beside the program
// (<prefix>/share/dravik for <prefix>/bin/dravik).
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace moki {

// Answers whether the file at a path is there.
using FileThere = std::function<bool(const std::string& path)>;

// DRAVIK_DIR when it is set and not empty; else the node directory when
// either file is in it (a node's own show, as make-demo-node writes it);
// else the program's directory when either file is in it; else the installed data directory, found
// from the program's directory by `dataFromProgram`, when either file is in it; else the program's
// directory, where the missing file is then reported. The answer ends in a separator.
std::string FindDoorDirectory(const std::optional<std::string>& dravikDir,
                              const std::string& nodeDirectory, const std::string& programDirectory,
                              const FileThere& there, std::string_view dataFromProgram);

// The same, with the data directory of this build's install layout.
std::string FindDoorDirectory(const std::optional<std::string>& dravikDir,
                              const std::string& nodeDirectory, const std::string& programDirectory,
                              const FileThere& there);

}  // namespace moki
