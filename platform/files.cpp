// The file layer on POSIX: DOS-form paths translated to host paths, sharing
// modes as open-file-description locks, and every failure answered with a DOS
// error number from the one errno table below.
//
// Layout: the errno table; File (descriptor ownership, I/O retried after a
// signal unless the program is ending, region locks); path translation; FileSystem (open with
// sharing, entries, the current directory).
#include "platform/files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <limits>
#include <vector>

#include "platform/cp437.h"
#include "support/text.h"

namespace moki {

// ---------------------------------------------------------------------------
// errno -> DOS error number

namespace {

struct ErrnoRow {
  int err;
  int dos;
};

// EAGAIN only reaches this table from a whole-file lock refused at open,
// hence the sharing violation. EIO stands for a failing disk; on input it
// becomes the read error (see ReadFailure).
constexpr ErrnoRow kErrnoTable[] = {
    {0, dos::kOk},
    {ENOENT, dos::kFileNotFound},
    {ENOTDIR, dos::kPathNotFound},
    {ENAMETOOLONG, dos::kPathNotFound},
    {ELOOP, dos::kPathNotFound},
    {EMFILE, dos::kTooManyOpenFiles},
    {ENFILE, dos::kTooManyOpenFiles},
    {EACCES, dos::kAccessDenied},
    {EPERM, dos::kAccessDenied},
    {EROFS, dos::kAccessDenied},
    {EISDIR, dos::kAccessDenied},
    {ETXTBSY, dos::kAccessDenied},
    {EEXIST, dos::kAccessDenied},
    {ENXIO, dos::kAccessDenied},  // a FIFO without a reader, opened to write
    {EBADF, dos::kInvalidHandle},
    {ENOMEM, dos::kNotEnoughMemory},
    {ESPIPE, dos::kSeekError},
    {EAGAIN, dos::kSharingViolation},
    {EWOULDBLOCK, dos::kSharingViolation},
    {ENOSPC, dos::kDiskWrite},
    {EFBIG, dos::kDiskWrite},
    {EIO, dos::kDiskWrite},
    {EDQUOT, dos::kDiskWrite},
    {EINVAL, dos::kInvalidFunction},
    {ENOLCK, dos::kInvalidFunction},
    {EOPNOTSUPP, dos::kInvalidFunction},
    {ENOTSUP, dos::kInvalidFunction},
    {ENOSYS, dos::kInvalidFunction},
};

}  // namespace

int DosErrorFromErrno(int err) {
  for (const ErrnoRow& row : kErrnoTable) {
    if (row.err == err) return row.dos;
  }
  return dos::kGeneralFailure;
}

// ---------------------------------------------------------------------------
// File

namespace {
std::string DosFormOfPath(std::string_view hostPath);  // see path translation
}  // namespace

namespace {

// A failing disk on input is DOS's read error, not a write error.
int ReadFailure(int err) {
  int code = DosErrorFromErrno(err);
  return code == dos::kDiskWrite ? dos::kReadPastEnd : code;
}

// Another open file description holds the range (POSIX allows either errno).
bool IsLockConflict(int err) {
  return err == EAGAIN || err == EACCES;
}

// The file system (NFS without lockd, some FUSE mounts) has no locks.
bool IsLockUnsupported(int err) {
  return err == EINVAL || err == ENOLCK || err == EOPNOTSUPP || err == ENOTSUP || err == ENOSYS;
}

// The fault hook's answer for an operation; an injected EINTR is an
// interrupted call and asks again, like the retry of a real one.
int AskFaultHook(const FileSeams* seams, std::string_view op, std::string_view hostPath) {
  if (seams == nullptr || !seams->faultHook) return 0;
  int fault;
  while ((fault = seams->faultHook(op, hostPath)) == EINTR && seams->MayRetry()) {
  }
  return fault;
}

// Whether a call that failed with errno goes again: only after a signal,
// and not once the program is to end.
bool Interrupted(const FileSeams* seams) {
  return errno == EINTR && (seams == nullptr || seams->MayRetry());
}

// Sets an OFD lock; length 0 means "to the end of the file and beyond".
// Returns 0 or the errno.
int SetOfdLock(const FileSeams* seams, int fd, short type, off_t start, off_t length) {
  struct flock lock {};
  lock.l_type = type;
  lock.l_whence = SEEK_SET;
  lock.l_start = start;
  lock.l_len = length;
  while (fcntl(fd, F_OFD_SETLK, &lock) < 0) {
    if (!Interrupted(seams)) return errno;
  }
  return 0;
}

// A read-only descriptor cannot hold an exclusive lock, a write-only one no
// shared lock; this is the strongest lock the descriptor can hold.
short StrongestLockFor(int fd) {
  int flags = fcntl(fd, F_GETFL);
  return (flags >= 0 && (flags & O_ACCMODE) == O_RDONLY) ? F_RDLCK : F_WRLCK;
}

constexpr uint64_t kMaxOffset = static_cast<uint64_t>(std::numeric_limits<off_t>::max());

bool RangeFits(uint64_t offset, uint64_t length) {
  return offset <= kMaxOffset && length <= kMaxOffset - offset;
}

}  // namespace

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = other.fd_;
    hostPath_ = std::move(other.hostPath_);
    seams_ = std::move(other.seams_);
    other.fd_ = -1;
  }
  return *this;
}

File::~File() {
  if (fd_ >= 0) close(fd_);
}

int File::InjectedFault(std::string_view op) const {
  return AskFaultHook(seams_.get(), op, hostPath_);
}

int File::Failure(int dosError, int err) const {
  if (seams_) seams_->lastFailure = DosFormOfPath(hostPath_) + ": " + std::strerror(err);
  return dosError;
}

int File::Read(void* buffer, std::size_t n, std::size_t* got) {
  *got = 0;
  if (fd_ < 0) return dos::kFileNotOpen;
  if (int fault = InjectedFault("read")) return Failure(ReadFailure(fault), fault);
  char* bytes = static_cast<char*>(buffer);
  while (*got < n) {
    ssize_t r = read(fd_, bytes + *got, n - *got);
    if (r < 0) {
      if (Interrupted(seams_.get())) continue;
      return Failure(ReadFailure(errno), errno);
    }
    if (r == 0) break;
    *got += static_cast<std::size_t>(r);
  }
  return dos::kOk;
}

int File::ReadExact(void* buffer, std::size_t n) {
  std::size_t got = 0;
  if (int err = Read(buffer, n, &got)) return err;
  if (got == n) return dos::kOk;
  if (seams_) seams_->lastFailure = DosFormOfPath(hostPath_) + ": shorter than its record";
  return dos::kReadPastEnd;
}

int File::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (n == 0) return dos::kOk;
  if (int fault = InjectedFault("write")) return Failure(DosErrorFromErrno(fault), fault);
  const char* bytes = static_cast<const char*>(data);
  std::size_t done = 0;
  while (done < n) {
    ssize_t r = write(fd_, bytes + done, n - done);
    if (r < 0) {
      if (Interrupted(seams_.get())) continue;
      return Failure(DosErrorFromErrno(errno), errno);
    }
    if (r == 0) return dos::kDiskWrite;
    done += static_cast<std::size_t>(r);
  }
  return dos::kOk;
}

int File::Seek(uint64_t position) {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (position > kMaxOffset) return dos::kSeekError;
  if (lseek(fd_, static_cast<off_t>(position), SEEK_SET) < 0) return DosErrorFromErrno(errno);
  return dos::kOk;
}

int File::Size(uint64_t* size) {
  *size = 0;
  if (fd_ < 0) return dos::kFileNotOpen;
  struct stat st {};
  if (fstat(fd_, &st) < 0) return DosErrorFromErrno(errno);
  *size = static_cast<uint64_t>(st.st_size);
  return dos::kOk;
}

// Note: an unlock on the descriptor that also holds the whole-file sharing
// lock of a deny-write/deny-all open lifts that lock for the range too; the
// BBS locks regions only in files it shares fully.
int File::LockRange(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return dos::kInvalidHandle;
  if (length == 0) return dos::kOk;
  if (!RangeFits(offset, length)) return dos::kInvalidFunction;
  int err = SetOfdLock(seams_.get(), fd_, StrongestLockFor(fd_), static_cast<off_t>(offset),
                       static_cast<off_t>(length));
  if (err == 0) return dos::kOk;
  if (IsLockConflict(err)) return dos::kLockViolation;
  if (IsLockUnsupported(err)) return dos::kInvalidFunction;
  return DosErrorFromErrno(err);
}

int File::UnlockRange(uint64_t offset, uint64_t length) {
  if (fd_ < 0) return dos::kInvalidHandle;
  if (length == 0) return dos::kOk;
  if (!RangeFits(offset, length)) return dos::kInvalidFunction;
  int err = SetOfdLock(seams_.get(), fd_, F_UNLCK, static_cast<off_t>(offset),
                       static_cast<off_t>(length));
  if (err == 0) return dos::kOk;
  if (IsLockUnsupported(err)) return dos::kInvalidFunction;
  return DosErrorFromErrno(err);
}

int File::Sync() {
  if (fd_ < 0) return dos::kFileNotOpen;
  if (int fault = InjectedFault("sync")) return Failure(DosErrorFromErrno(fault), fault);
  while (fsync(fd_) < 0) {
    if (Interrupted(seams_.get())) continue;
    return Failure(DosErrorFromErrno(errno), errno);
  }
  return dos::kOk;
}

int File::Close() {
  if (fd_ < 0) return dos::kFileNotOpen;
  int fd = fd_;
  fd_ = -1;
  // Not retried on EINTR: Linux has released the descriptor by then, and a
  // second close could hit a descriptor opened meanwhile.
  if (close(fd) < 0 && errno != EINTR) return DosErrorFromErrno(errno);
  return dos::kOk;
}

// ---------------------------------------------------------------------------
// Path translation

namespace {

bool IsSeparator(char c) {
  return c == '\\' || c == '/';
}

char FoldAscii(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// DOS names are compared in CP437, where ASCII letters and the national
// letter pairs (ä and Ä, é and É ...) fold.
bool SameIgnoringCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (UpCaseChar(a[i]) != UpCaseChar(b[i])) return false;
  }
  return true;
}

// A host entry's name as the BBS spells it; a name CP437 cannot spell stays
// as its bytes, which only an exact match can find.
std::string DosFormOfName(std::string_view hostName) {
  std::optional<std::string> dos = Utf8NameToCp437(hostName);
  return dos ? *dos : std::string(hostName);
}

// A host path as the runtime keeps it, each name in its DOS form.
std::string DosFormOfPath(std::string_view hostPath) {
  std::string out;
  std::size_t start = 0;
  while (start <= hostPath.size()) {
    std::size_t slash = hostPath.find('/', start);
    if (slash == std::string_view::npos) slash = hostPath.size();
    out += DosFormOfName(hostPath.substr(start, slash - start));
    if (slash < hostPath.size()) out += '/';
    start = slash + 1;
  }
  return out;
}

std::string Join(const std::string& dir, std::string_view name) {
  if (dir.empty()) return std::string(name);
  std::string joined = dir;
  if (joined.back() != '/') joined += '/';
  joined += name;
  return joined;
}

bool EntryAt(const std::string& hostPath) {
  struct stat st {};
  return lstat(hostPath.c_str(), &st) == 0;
}

// The entry of dir that names `name` (CP437) ignoring case. Of several (a
// directory copied from a case-sensitive system), the smallest in byte
// order, so the answer does not depend on the directory's order.
std::optional<std::string> FindIgnoringCase(const std::string& dir, std::string_view name) {
  DIR* stream = opendir(dir.empty() ? "." : dir.c_str());
  if (stream == nullptr) return std::nullopt;
  std::optional<std::string> best;
  while (const dirent* entry = readdir(stream)) {
    std::string_view entryName = entry->d_name;
    if (SameIgnoringCase(DosFormOfName(entryName), name) && (!best || entryName < *best)) {
      best = std::string(entryName);
    }
  }
  closedir(stream);
  return best;
}

// The host spelling of the DOS name `name` in dir: its UTF-8 form when that
// exists, or its bytes as they are (a host name that came in as a DOS
// path), else another-case twin; nullopt when there is none.
std::optional<std::string> MatchComponent(const std::string& dir, std::string_view name) {
  std::string hostName = Cp437NameToUtf8(name);
  if (EntryAt(Join(dir, hostName))) return hostName;
  if (hostName != name && EntryAt(Join(dir, name))) return std::string(name);
  return FindIgnoringCase(dir, name);
}

std::vector<std::string_view> SplitComponents(std::string_view path) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || IsSeparator(path[i])) {
      if (i > start) parts.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool HasDriveLetter(std::string_view path) {
  if (path.size() < 2 || path[1] != ':') return false;
  char c = FoldAscii(path[0]);
  return c >= 'a' && c <= 'z';
}

std::string DriveVariable(char letter) {
  return std::string("MOKI_DRIVE_") + static_cast<char>(FoldAscii(letter) - 'a' + 'A');
}

// ENOENT means the file is missing when its directory is there, otherwise
// the path is: DOS tells the two apart (2 and 3).
int MissingFileOrPath(const std::string& hostPath) {
  std::size_t slash = hostPath.find_last_of('/');
  std::string parent = slash == std::string::npos ? "." : hostPath.substr(0, slash);
  if (parent.empty()) parent = "/";
  struct stat st {};
  bool parentIsDirectory = stat(parent.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
  return parentIsDirectory ? dos::kFileNotFound : dos::kPathNotFound;
}

int PathFailure(int err, const std::string& hostPath) {
  return err == ENOENT ? MissingFileOrPath(hostPath) : DosErrorFromErrno(err);
}

}  // namespace

std::optional<std::string> FileSystem::HostPath(std::string_view path) const {
  std::string host;
  std::string_view rest = path;
  if (HasDriveLetter(path)) {
    std::optional<std::string> root = env_.Get(DriveVariable(path[0]));
    if (!root || root->empty()) return std::nullopt;
    host = *root;
    rest = path.substr(2);
  } else if (!path.empty() && IsSeparator(path[0])) {
    host = "/";
  }
  bool stillExisting = true;
  for (std::string_view component : SplitComponents(rest)) {
    if (stillExisting) {
      if (std::optional<std::string> match = MatchComponent(host, component)) {
        host = Join(host, *match);
        continue;
      }
      stillExisting = false;  // nothing below a missing entry exists either
    }
    host = Join(host, Cp437NameToUtf8(component));
  }
  if (!rest.empty() && IsSeparator(rest.back()) && !host.empty() && host.back() != '/') {
    host += '/';
  }
  return host;
}

// ---------------------------------------------------------------------------
// FileSystem

namespace {

int AccessFlags(Access access) {
  switch (access) {
    case Access::kRead:
      return O_RDONLY;
    case Access::kWrite:
      return O_WRONLY;
    case Access::kReadWrite:
      return O_RDWR;
  }
  return O_RDONLY;
}

// O_TRUNC is left out on purpose: a file held by another opener must not be
// emptied before our lock is known to be granted (see Open).
int DispositionFlags(Disposition disposition) {
  switch (disposition) {
    case Disposition::kOpenExisting:
      return 0;
    case Disposition::kCreateTruncate:
    case Disposition::kOpenOrCreate:
      return O_CREAT;
    case Disposition::kAppend:
      return O_APPEND | O_CREAT;
  }
  return 0;
}

// The whole-file lock of a sharing mode; F_UNLCK for none (F_RDLCK is 0). See Open in files.h for
// the access modes that cannot hold the lock asked for.
short SharingLock(Access access, Sharing sharing) {
  switch (sharing) {
    case Sharing::kDenyNone:
      return F_UNLCK;
    case Sharing::kDenyWrite:
      return access == Access::kWrite ? F_WRLCK : F_RDLCK;
    case Sharing::kDenyAll:
      return access == Access::kRead ? F_RDLCK : F_WRLCK;
  }
  return F_UNLCK;
}

// Non-blocking, so a FIFO in a file's place cannot hold the open up; the
// flag comes off again once the file is known to be a regular one.
int OpenDescriptor(const FileSeams* seams, const std::string& hostPath, int flags) {
  int fd;
  do {
    fd = open(hostPath.c_str(), flags | O_CLOEXEC | O_NOCTTY | O_NONBLOCK, 0666);
  } while (fd < 0 && Interrupted(seams));
  return fd;
}

// DOS opens only files: not directories (Linux would, for reading), and a
// FIFO, device or socket in a file's place is none of the BBS's files.
int RefuseNonRegular(int fd) {
  struct stat st {};
  if (fstat(fd, &st) < 0) return DosErrorFromErrno(errno);
  if (!S_ISREG(st.st_mode)) return dos::kAccessDenied;
  const int flags = fcntl(fd, F_GETFL);
  if (flags < 0 || fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) < 0) return DosErrorFromErrno(errno);
  return dos::kOk;
}

int TakeSharingLock(const FileSeams* seams, int fd, Access access, Sharing sharing) {
  short type = SharingLock(access, sharing);
  if (type == F_UNLCK) return dos::kOk;
  int err = SetOfdLock(seams, fd, type, 0, 0);
  if (err == 0 || IsLockUnsupported(err)) return dos::kOk;  // no locks here: as without SHARE
  if (IsLockConflict(err)) return dos::kSharingViolation;
  return DosErrorFromErrno(err);
}

int Truncate(const FileSeams* seams, int fd) {
  while (ftruncate(fd, 0) < 0) {
    if (!Interrupted(seams)) return DosErrorFromErrno(errno);
  }
  return dos::kOk;
}

OpenResult Failed(int error) {
  OpenResult result;
  result.error = error;
  return result;
}

}  // namespace

int FileSystem::InjectedFault(std::string_view op, std::string_view hostPath) const {
  return AskFaultHook(seams_.get(), op, hostPath);
}

OpenResult FileSystem::FailedOpen(std::string_view path, int error, std::string_view reason) const {
  seams_->lastFailure = std::string(path) + ": " + std::string(reason);
  return Failed(error);
}

OpenResult FileSystem::Open(std::string_view path, Access access, Sharing sharing,
                            Disposition disposition) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return FailedOpen(path, dos::kPathNotFound, "its drive is not mapped");
  const std::string shown = DosFormOfPath(*host);
  if (disposition == Disposition::kCreateTruncate && access == Access::kRead) {
    return FailedOpen(shown, dos::kAccessDenied, "cannot be emptied when opened to read");
  }
  if (int fault = InjectedFault("open", *host)) {
    return FailedOpen(shown, PathFailure(fault, *host), std::strerror(fault));
  }
  // Looked at before the open too, since opening a device acts on it (a
  // serial port raises DTR).
  if (struct stat st{}; stat(host->c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    return FailedOpen(shown, dos::kAccessDenied, "not a regular file");
  }
  int fd = OpenDescriptor(seams_.get(), *host, AccessFlags(access) | DispositionFlags(disposition));
  if (fd < 0) return FailedOpen(shown, PathFailure(errno, *host), std::strerror(errno));
  File file(fd, *host, seams_);
  if (int err = RefuseNonRegular(fd)) return FailedOpen(shown, err, "not a regular file");
  if (int err = TakeSharingLock(seams_.get(), fd, access, sharing)) {
    return FailedOpen(shown, err, "in use by another program");
  }
  if (disposition == Disposition::kCreateTruncate) {
    if (int err = Truncate(seams_.get(), fd)) return FailedOpen(shown, err, std::strerror(errno));
  }
  return OpenResult{std::move(file), dos::kOk};
}

bool FileSystem::EntryExists(std::string_view path) const {
  std::optional<std::string> host = HostPath(path);
  return host && EntryAt(*host);
}

int FileSystem::Delete(std::string_view path) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return dos::kPathNotFound;
  if (int fault = InjectedFault("delete", *host)) return PathFailure(fault, *host);
  while (unlink(host->c_str()) < 0) {
    if (!Interrupted(seams_.get())) return PathFailure(errno, *host);
  }
  return dos::kOk;
}

int FileSystem::ReplaceContent(std::string_view path, std::string_view bytes) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return dos::kPathNotFound;
  const std::size_t slash = host->find_last_of('/');
  const std::string dir = slash == std::string::npos ? "." : host->substr(0, slash + 1);
  struct stat old {};
  const bool existed = stat(host->c_str(), &old) == 0;
  if (existed && !S_ISREG(old.st_mode)) return dos::kAccessDenied;
  // A name no other process uses (its pid), made with O_EXCL so the umask
  // gives a new file its bits as for any file the door makes.
  std::string temp;
  int fd = -1;
  for (unsigned n = 0; fd < 0 && n < 100; ++n) {
    temp = *host + ".$" + std::to_string(getpid()) + "." + std::to_string(n);
    if (int fault = InjectedFault("open", temp)) return PathFailure(fault, *host);
    do {
      fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    } while (fd < 0 && Interrupted(seams_.get()));
    if (fd < 0 && errno != EEXIST) return PathFailure(errno, *host);
  }
  if (fd < 0) return dos::kAccessDenied;
  File file(fd, temp, seams_);
  int err = dos::kOk;
  if (existed && fchmod(fd, old.st_mode & 07777) < 0) err = DosErrorFromErrno(errno);
  if (err == dos::kOk) err = file.Write(bytes.data(), bytes.size());
  if (err == dos::kOk) err = file.Sync();
  if (const int closed = file.Close(); err == dos::kOk) err = closed;
  if (err == dos::kOk && rename(temp.c_str(), host->c_str()) < 0) err = DosErrorFromErrno(errno);
  if (err != dos::kOk) {
    unlink(temp.c_str());
    seams_->lastFailure = DosFormOfPath(*host) + ": could not be replaced";
    return err;
  }
  // The rename itself is on the disk once the directory is.
  if (int dfd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dfd >= 0) {
    fsync(dfd);
    close(dfd);
  }
  return dos::kOk;
}

std::string FileSystem::CurrentDirectory() const {
  std::vector<char> buffer(256);
  while (getcwd(buffer.data(), buffer.size()) == nullptr) {
    if (errno != ERANGE) return std::string();  // the directory was removed
    buffer.resize(buffer.size() * 2);
  }
  std::string dir = DosFormOfPath(buffer.data());
  if (dir.empty() || dir.back() != '/') dir += '/';
  return dir;
}

int FileSystem::ChangeDirectory(std::string_view path) {
  std::optional<std::string> host = HostPath(path);
  if (!host) return dos::kPathNotFound;
  if (chdir(host->c_str()) == 0) return dos::kOk;
  // A directory that is not there is a missing path, never a missing file.
  return errno == ENOENT ? dos::kPathNotFound : DosErrorFromErrno(errno);
}

std::string FileSystem::ProgramPath() const {
  std::vector<char> buffer(256);
  for (;;) {
    ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0) return std::string();
    if (static_cast<std::size_t>(n) < buffer.size()) {
      return DosFormOfPath(std::string_view(buffer.data(), static_cast<std::size_t>(n)));
    }
    buffer.resize(buffer.size() * 2);  // may have been cut: try a larger one
  }
}

}  // namespace moki
