// A scratch directory for file-layer tests: made fresh under the system's
// temporary directory, removed with everything in it at the end.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <system_error>

namespace moki::platform_tests {

// Ties a directory's lifetime to the object: the constructor makes it, the file helpers build
// their paths through operator/, and the destructor removes it.
class ScratchDir {
 public:
  ScratchDir() {
    std::string pattern = (std::filesystem::temp_directory_path() / "moki-files-XXXXXX").string();
    // mkdtemp fills in the X's in place, so pattern then holds the real name; on failure path_
    // stays empty.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~ScratchDir() {
    std::error_code ignored;
    // The error_code overload reports failure without throwing a filesystem error out of the
    // destructor.
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }
  // A copy's destructor would remove the directory while the other object still used it.
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::string& path() const { return path_; }
  std::string operator/(std::string_view relative) const {
    return path_ + "/" + std::string(relative);
  }

  void WriteFile(std::string_view relative, std::string_view content) const {
    std::ofstream out(*this / relative, std::ios::binary | std::ios::trunc);
    out.write(content.data(), static_cast<std::streamsize>(content.size()));
  }
  // A file that can't be opened reads as "", just like an empty one.
  std::string ReadFile(std::string_view relative) const {
    std::ifstream in(*this / relative, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // Makes missing parents too; a directory already there is no error.
  void MakeDirectory(std::string_view relative) const {
    std::filesystem::create_directories(*this / relative);
  }

 private:
  std::string path_;
};

}  // namespace moki::platform_tests
