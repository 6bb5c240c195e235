// Binding, taking over a dead door's socket file, connecting.
#include "platform/monitor/node_socket.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <optional>

namespace moki {
namespace {

constexpr int kBacklog = 8;

std::optional<sockaddr_un> AddressOf(const std::string& path) {
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  if (path.size() >= sizeof address.sun_path) return std::nullopt;
  std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
  return address;
}

bool Bind(int fd, const sockaddr_un& address) {
  return bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0;
}

// What is at Path, which a bind found taken: empty for a socket file
// nobody listens on any more (its door is gone, the file may be replaced),
// else why it must be left alone.
std::string WhatIsInTheWay(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) return path + ": " + std::strerror(errno);
  if (S_ISLNK(st.st_mode)) return path + " is a symbolic link, not a door's socket";
  if (S_ISDIR(st.st_mode)) return path + " is a directory, not a door's socket";
  if (S_ISREG(st.st_mode)) return path + " is a regular file, not a door's socket";
  if (!S_ISSOCK(st.st_mode)) return path + " is a device or FIFO, not a door's socket";
  const int probe = ConnectToNodeSocket(path);
  if (probe >= 0) {
    close(probe);
    return path + " is in use by another running door";
  }
  if (errno == ECONNREFUSED) return {};
  // A full queue is a live door's too busy to take one more.
  if (errno == EAGAIN) return path + " is in use by another running door";
  return path + " is a socket this door cannot reach (" + std::strerror(errno) + ")";
}

}  // namespace

NodeSocket ListenOnNodeSocket(const std::string& path, gid_t group) {
  const std::optional<sockaddr_un> address = AddressOf(path);
  if (!address) return {-1, path + " is too long a socket path"};
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return {-1, std::string("no socket: ") + std::strerror(errno)};
  bool bound = Bind(fd, *address);
  if (!bound && errno == EADDRINUSE) {
    if (std::string why = WhatIsInTheWay(path); !why.empty()) {
      close(fd);
      return {-1, why};
    }
    unlink(path.c_str());
    bound = Bind(fd, *address);
  }
  if (!bound || listen(fd, kBacklog) != 0) {
    const std::string why = path + ": " + std::strerror(errno);
    close(fd);
    return {-1, why};
  }
  // Connecting needs write permission; the directory keeps strangers out,
  // its group may come in, so the socket is the group's as well as the
  // door's (a new file takes the door's own group otherwise).
  std::string note;
  if (lchown(path.c_str(), static_cast<uid_t>(-1), group) != 0)
    note = "its group cannot watch: the socket cannot be given group " + std::to_string(group) +
           " (" + std::strerror(errno) + ")";
  chmod(path.c_str(), 0660);
  return {fd, note};
}

int ConnectToNodeSocketWithin(const std::string& path, int timeoutMs) {
  const std::optional<sockaddr_un> address = AddressOf(path);
  if (!address) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // A blocking connect to a full queue sleeps until there is room, for as
  // long as the send timeout lets it, and then answers EAGAIN.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  const timeval limit{timeoutMs / 1000, (timeoutMs % 1000) * 1000};
  setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
  int result;
  do {
    // A signal (the terminal resized) cuts the wait short; the socket is
    // still unconnected then, and is tried again.
    result = connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address);
  } while (result != 0 && errno == EINTR);
  if (result != 0 || fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

int ConnectToNodeSocket(const std::string& path) {
  const std::optional<sockaddr_un> address = AddressOf(path);
  if (!address) {
    errno = ENAMETOOLONG;
    return -1;
  }
  // Non-blocking from the start: a door that is not taking connections
  // (its queue full while it runs a program) answers EAGAIN at once
  // instead of holding the list up.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return -1;
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*address), sizeof *address) != 0) {
    const int error = errno;
    close(fd);
    errno = error;
    return -1;
  }
  return fd;
}

}  // namespace moki
