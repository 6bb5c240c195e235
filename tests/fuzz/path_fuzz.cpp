// DOS paths of any bytes through the file layer's translation, against a
// small tree of real entries: CP437 and UTF-8 names convert both ways
// without loss, the answer stays under the drive it names,
// and the lookups that test or open by it do not crash.
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "platform/cp437.h"
#include "platform/files.h"

namespace {

std::string& Root() {
  static std::string root;
  return root;
}

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern = (std::filesystem::temp_directory_path() / "moki-path-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  Root() = pattern;
  // Entries that a case-insensitive match can find: plain, mixed case, a
  // CP437 letter in UTF-8, a directory.
  std::filesystem::create_directories(pattern + "/RA/Msgs");
  std::filesystem::create_directories(pattern + "/Tür");
  for (const char* name : {"/RA/Config.RA", "/RA/RA1.LOG", "/Tür/Äpfel.txt", "/dravik.cfg"}) {
    std::ofstream(pattern + name) << "x";
  }
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view path(reinterpret_cast<const char*>(data), size);
  // A DOS name's host form comes back as the same bytes, and a host name
  // that has a DOS form is its host form again.
  Check(moki::Utf8NameToCp437(moki::Cp437NameToUtf8(path)) == std::string(path));
  if (std::optional<std::string> dos = moki::Utf8NameToCp437(path)) {
    Check(moki::Cp437NameToUtf8(*dos) == path);
  }
  moki::MapEnvironment env;
  env.values["MOKI_DRIVE_C"] = Root();
  moki::FileSystem files(env);
  const std::optional<std::string> host = files.HostPath(path);
  if (size >= 2 && (data[0] | 0x20) == 'c' && data[1] == ':') {
    Check(host && host->starts_with(Root()));
  }
  // Read-only uses: the tree must stay as it is for the next input.
  if (host) {
    files.EntryExists(path);
    moki::OpenResult opened = files.Open(path, moki::Access::kRead, moki::Sharing::kDenyNone,
                                         moki::Disposition::kOpenExisting);
    if (opened.error == moki::dos::kOk) opened.file.Close();
  }
  return 0;
}
