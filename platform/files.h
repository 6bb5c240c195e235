// The file layer: the BBS's DOS-form paths and sharing modes on a POSIX file
// system. This is the one place where paths are translated:
//   - "\" and "/" both separate directories;
//   - "X:" at the start maps to the directory named by MOKI_DRIVE_X; an
//     unmapped drive behaves like a missing file;
//   - DOS paths are CP437 bytes and host names UTF-8: each byte above 127
//     stands for its CP437 character, and host paths handed to the runtime
//     (the current directory, the program's path) come back in CP437;
//   - each component is matched exactly first, then case-insensitively among
//     the entries of its directory (the BBS's file system ignores case),
//     folding ASCII and CP437's national letters (ä and Ä ...);
//   - a new file keeps the spelling given unless another-case twin exists.
// Only regular files are opened (and directories where one is meant): a FIFO,
// device or socket in a file's place is refused as access denied, so no
// open can block. A system call interrupted by a signal is retried unless
// the program has been asked to end by then.
// Sharing modes become open-file-description locks (F_OFD_SETLK): deny-write
// takes a shared lock, deny-all an exclusive one, deny-none none. A lock that
// cannot be had fails the open like a DOS sharing violation.
//
// Every operation answers with a DOS error number (0 = success), mapped from
// errno in one table: 2 file not found, 3 path not found, 5 access denied,
// 100 read past end, 101 disk write error, 103 file not open.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"
#include "platform/signals.h"

namespace moki {

namespace dos {
inline constexpr int kOk = 0;
inline constexpr int kInvalidFunction = 1;  // the system cannot do it here (no locks)
inline constexpr int kFileNotFound = 2;
inline constexpr int kPathNotFound = 3;
inline constexpr int kTooManyOpenFiles = 4;
inline constexpr int kAccessDenied = 5;
inline constexpr int kInvalidHandle = 6;
inline constexpr int kNotEnoughMemory = 8;
inline constexpr int kSeekError = 25;
inline constexpr int kGeneralFailure = 31;
inline constexpr int kSharingViolation = 32;
inline constexpr int kLockViolation = 33;
inline constexpr int kReadPastEnd = 100;
inline constexpr int kDiskWrite = 101;
inline constexpr int kFileNotOpen = 103;
}  // namespace dos

// The DOS error number for an errno value.
int DosErrorFromErrno(int err);

// Test seam: called before each system operation with its name ("open",
// "read", "write", "delete") and host path; a non-zero answer is taken as
// that errno and the operation fails as if the system had refused it. EINTR
// stands for an interrupted call: it is retried like one.
using FileFaultHook = std::function<int(std::string_view op, std::string_view hostPath)>;

// What a FileSystem shares with every file it opens: the fault hook, and the
// end request an interrupted call looks at before it is retried.
struct FileSeams {
  FileFaultHook faultHook;
  const EndSignals* signals = nullptr;
  // Whether an interrupted call may go again: not once the program is to end.
  bool MayRetry() const { return signals == nullptr || !signals->EndRequested(); }
  // The file and the system's reason of the last operation that failed.
  mutable std::string lastFailure;
};

enum class Access { kRead, kWrite, kReadWrite };
enum class Sharing { kDenyNone, kDenyWrite, kDenyAll };
enum class Disposition {
  kOpenExisting,    // fail when missing
  kCreateTruncate,  // create or empty
  kOpenOrCreate,    // keep content, create when missing
  kAppend,          // open or create; every write goes to the end (O_APPEND)
};

class File {
 public:
  File() = default;
  explicit File(int fd) : fd_(fd) {}
  // An open file that reports its reads and writes to the fault hook.
  File(int fd, std::string hostPath, std::shared_ptr<const FileSeams> seams)
      : fd_(fd), hostPath_(std::move(hostPath)), seams_(std::move(seams)) {}
  File(File&& other) noexcept
      : fd_(other.fd_), hostPath_(std::move(other.hostPath_)), seams_(std::move(other.seams_)) {
    other.fd_ = -1;
  }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;
  ~File();

  bool IsOpen() const { return fd_ >= 0; }
  // Reads up to n bytes; *got is how many came (0 at the end).
  int Read(void* buffer, std::size_t n, std::size_t* got);
  // Reads exactly n bytes or fails with 100 (read past end).
  int ReadExact(void* buffer, std::size_t n);
  // Writes all n bytes with as few writes as possible; 101 when short.
  int Write(const void* data, std::size_t n);
  int Seek(uint64_t position);
  int Size(uint64_t* size);
  // Byte-range locks for LockRegion/UnlockRegion: 0 done, 33 held by another
  // process, 1 where the file system cannot lock. The lock is exclusive
  // unless the file is open for reading only, which can hold a shared one.
  int LockRange(uint64_t offset, uint64_t length);
  int UnlockRange(uint64_t offset, uint64_t length);
  // Waits until what was written is on the disk (fsync).
  int Sync();
  int Close();

 private:
  int InjectedFault(std::string_view op) const;
  // Notes the host's reason for a failure; answers the DOS error.
  int Failure(int dosError, int err) const;
  int fd_ = -1;
  std::string hostPath_;
  std::shared_ptr<const FileSeams> seams_;
};

struct OpenResult {
  File file;
  int error = dos::kOk;
};

class FileSystem {
 public:
  // Signals, when given, stop the retry of an interrupted call once the
  // program is to end.
  explicit FileSystem(const Environment& env, const EndSignals* signals = nullptr) : env_(env) {
    seams_->signals = signals;
  }

  // Host path for a DOS-form or host path; nullopt for an unmapped drive.
  // Existing components are matched case-insensitively; the rest is kept.
  std::optional<std::string> HostPath(std::string_view path) const;

  // Opens a file. A missing directory, and an unmapped drive, give 3; a
  // missing file 2; a directory, FIFO, device or socket 5; a sharing lock
  // held elsewhere 32. Where the
  // access cannot hold the lock the sharing mode asks for, the lock it can
  // hold is taken instead: read-only deny-all takes the shared lock (no other
  // locker can write), write-only deny-write the exclusive one. A file system
  // without locks opens the file unlocked. kCreateTruncate needs write access.
  OpenResult Open(std::string_view path, Access access, Sharing sharing, Disposition disposition);
  // True when a directory entry of any kind (file, directory, ...) is there.
  bool EntryExists(std::string_view path) const;
  int Delete(std::string_view path);
  // Puts `bytes` in the file's place whole or not at all: written to a new
  // file beside it, synced, renamed over it, and the directory synced, so a
  // reader sees the old content or the new, never a part, and a crash
  // leaves one of the two. The file's permission bits stay (0666 less the
  // umask for a new one).
  int ReplaceContent(std::string_view path, std::string_view bytes);
  // The current directory as a host path ending in "/", its names in CP437.
  std::string CurrentDirectory() const;
  int ChangeDirectory(std::string_view path);
  // What the last failed open, read or write was about, for the sysop: the
  // file's path and the system's reason ("/srv/bbs/dravik.cfg: No such file
  // or directory"), in CP437.
  std::string LastFailure() const { return seams_->lastFailure; }
  // The running program's full host path (/proc/self/exe), names in CP437.
  std::string ProgramPath() const;

  // The fault hook (see FileFaultHook). Files already open see a new hook too.
  using FaultHook = FileFaultHook;
  void SetFaultHook(FaultHook hook) { seams_->faultHook = std::move(hook); }

 private:
  int InjectedFault(std::string_view op, std::string_view hostPath) const;
  OpenResult FailedOpen(std::string_view path, int error, std::string_view reason) const;
  const Environment& env_;
  // Shared with every File opened here, so a file keeps a valid hook even if
  // it outlives this object.
  std::shared_ptr<FileSeams> seams_ = std::make_shared<FileSeams>();
};

}  // namespace moki
