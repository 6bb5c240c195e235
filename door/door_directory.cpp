// Where the door reads dravik.cfg and dravik.txt.
#include "door/door_directory.h"

#include <filesystem>

#include <moki/door.h>

// CMake gives the install's data directory as a path from its bin/; a build
// without it looks only beside the program.
#ifndef DRAVIK_DATA_FROM_BIN
#define DRAVIK_DATA_FROM_BIN ""
#endif

namespace moki {
namespace {

bool HoldsDoorFiles(const std::string& directory, const FileThere& there) {
  return there(directory + "dravik.cfg") || there(directory + "dravik.txt");
}

}  // namespace

std::string FindDoorDirectory(const std::optional<std::string>& dravikDir,
                              const std::string& nodeDirectory, const std::string& programDirectory,
                              const FileThere& there, std::string_view dataFromProgram) {
  if (dravikDir && !dravikDir->empty()) return Door::AddBackslash(*dravikDir);
  if (!nodeDirectory.empty() && HoldsDoorFiles(nodeDirectory, there)) return nodeDirectory;
  if (dataFromProgram.empty() || HoldsDoorFiles(programDirectory, there)) return programDirectory;
  const std::filesystem::path data =
      (std::filesystem::path(programDirectory) / dataFromProgram).lexically_normal();
  const std::string installed = Door::AddBackslash(data.string());
  return HoldsDoorFiles(installed, there) ? installed : programDirectory;
}

std::string FindDoorDirectory(const std::optional<std::string>& dravikDir,
                              const std::string& nodeDirectory, const std::string& programDirectory,
                              const FileThere& there) {
  return FindDoorDirectory(dravikDir, nodeDirectory, programDirectory, there, DRAVIK_DATA_FROM_BIN);
}

}  // namespace moki
