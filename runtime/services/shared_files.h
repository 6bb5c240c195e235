// A door's data files shared by every node on the machine: a record or
// line appended whole, a read-modify-write, a read, and a whole-file
// replace. Each runs under an open-file-description lock on a lock file
// beside the data file (NAME.LCK), exclusive for a change and shared for a
// read, so an append can never land in a file that an update is about to
// rename away. A lock is waited for a bounded time, in short sleeps of the
// clock, and never while the caller is waited for: every operation takes
// it, does its work and lets go before it returns.
//
// Every answer is a DOS error number: 0 done, 2 no such file (reading), 32
// the lock still held by another process at the deadline, others as the
// file layer gives them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"

namespace moki {

class SharedFiles {
 public:
  // How long a lock is waited for by default, and between two tries.
  static constexpr uint32_t kDefaultWaitMs = 2000;
  static constexpr uint32_t kRetryMs = 2;

  SharedFiles(FileSystem& files, Clock& clock) : files_(files), clock_(clock) {}

  uint32_t waitMs = kDefaultWaitMs;

  // The lock file's path for a data file.
  static std::string LockPath(std::string_view path);

  // Appends bytes with one write to the end of the file (created when
  // missing) under the exclusive lock.
  int Append(std::string_view path, std::string_view bytes);
  // The whole content under the shared lock.
  int Read(std::string_view path, std::string* content);
  // The content (empty for a missing file) given to `change`, and what it
  // answers put in its place atomically, under the exclusive lock. A
  // `change` that answers false leaves the file as it was.
  using Change = std::function<bool(const std::string& content, bool existed, std::string* next)>;
  int Update(std::string_view path, const Change& change);
  // The content replaced atomically under the exclusive lock.
  int Replace(std::string_view path, std::string_view bytes);

 private:
  // The lock file open and locked, or the error that kept it.
  int Lock(std::string_view path, bool exclusive, File* lock);
  int ReadAll(std::string_view path, std::string* content, bool* existed);
  FileSystem& files_;
  Clock& clock_;
};

}  // namespace moki
