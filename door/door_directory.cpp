// Where the door reads dravik.cfg and dravik.txt.
#include "door/door_directory.h"

#include <filesystem>

#include "support/text.h"

// CMake gives the install's data directory as a path from its bin/; a build
// without it looks only beside the program.
#ifndef DRAVIK_DATA_FROM_BIN
#define DRAVIK_DATA_FROM_BIN ""
#endif

namespace moki {
namespace {

bool HoldsDoorFiles(const PString& directory, const FileThere& there) {
  return there(directory + "dravik.cfg") || there(directory + "dravik.txt");
}

}  // namespace

PString FindDoorDirectory(const std::optional<std::string>& dravikDir,
                          const PString& programDirectory, const FileThere& there,
                          std::string_view dataFromProgram) {
  if (dravikDir && !dravikDir->empty()) return AddBackslash(*dravikDir);
  if (dataFromProgram.empty() || HoldsDoorFiles(programDirectory, there)) return programDirectory;
  const std::filesystem::path data =
      (std::filesystem::path(programDirectory) / dataFromProgram).lexically_normal();
  const PString installed = AddBackslash(data.string());
  return HoldsDoorFiles(installed, there) ? installed : programDirectory;
}

PString FindDoorDirectory(const std::optional<std::string>& dravikDir,
                          const PString& programDirectory, const FileThere& there) {
  return FindDoorDirectory(dravikDir, programDirectory, there, DRAVIK_DATA_FROM_BIN);
}

}  // namespace moki
