// Shared data files under a lock file; see shared_files.h.
#include "runtime/services/shared_files.h"

namespace moki {

std::string SharedFiles::LockPath(std::string_view path) {
  return std::string(path) + ".LCK";
}

int SharedFiles::Lock(std::string_view path, bool exclusive, File* lock) {
  const std::string lockPath = LockPath(path);
  uint32_t waited = 0;
  for (;;) {
    // The lock file is opened for writing either way (it may have to be
    // made); the sharing mode gives the lock: deny-all exclusive, deny-write
    // shared.
    OpenResult opened = files_.Open(lockPath, exclusive ? Access::kReadWrite : Access::kRead,
                                    exclusive ? Sharing::kDenyAll : Sharing::kDenyWrite,
                                    Disposition::kOpenOrCreate);
    if (opened.error == dos::kOk) {
      *lock = std::move(opened.file);
      return dos::kOk;
    }
    // A reader in a directory it may not write to cannot make the lock
    // file; with no lock file there is no writer to keep out either.
    if (!exclusive && opened.error == dos::kAccessDenied) return dos::kOk;
    if (opened.error != dos::kSharingViolation || waited >= waitMs) return opened.error;
    clock_.Sleep(kRetryMs);
    waited += kRetryMs;
  }
}

int SharedFiles::ReadAll(std::string_view path, std::string* content, bool* existed) {
  content->clear();
  *existed = false;
  OpenResult opened =
      files_.Open(path, Access::kRead, Sharing::kDenyNone, Disposition::kOpenExisting);
  if (opened.error == dos::kFileNotFound) return dos::kOk;
  if (opened.error != dos::kOk) return opened.error;
  *existed = true;
  char block[16 * 1024];
  for (;;) {
    std::size_t got = 0;
    if (int err = opened.file.Read(block, sizeof block, &got)) return err;
    if (got == 0) break;
    content->append(block, got);
  }
  return opened.file.Close();
}

int SharedFiles::Append(std::string_view path, std::string_view bytes) {
  File lock;
  if (int err = Lock(path, true, &lock)) return err;
  OpenResult opened = files_.Open(path, Access::kWrite, Sharing::kDenyNone, Disposition::kAppend);
  if (opened.error != dos::kOk) return opened.error;
  if (int err = opened.file.Write(bytes.data(), bytes.size())) return err;
  return opened.file.Close();
}

int SharedFiles::Read(std::string_view path, std::string* content) {
  File lock;
  if (int err = Lock(path, false, &lock)) return err;
  bool existed = false;
  if (int err = ReadAll(path, content, &existed)) return err;
  return existed ? dos::kOk : dos::kFileNotFound;
}

int SharedFiles::Update(std::string_view path, const Change& change) {
  File lock;
  if (int err = Lock(path, true, &lock)) return err;
  std::string content;
  bool existed = false;
  if (int err = ReadAll(path, &content, &existed)) return err;
  std::string next;
  if (!change(content, existed, &next)) return dos::kOk;
  return files_.ReplaceContent(path, next);
}

int SharedFiles::Replace(std::string_view path, std::string_view bytes) {
  File lock;
  if (int err = Lock(path, true, &lock)) return err;
  return files_.ReplaceContent(path, bytes);
}

}  // namespace moki
