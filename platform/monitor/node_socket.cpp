// Binding, taking over a dead door's socket file, connecting.
#include "platform/monitor/node_socket.h"

#include <errno.h>
#include <sys/socket.h>
#include <sys/stat.h>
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

// A socket file nobody listens on any more: its door is gone.
bool LeftByDeadDoor(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return false;
  const int probe = ConnectToNodeSocket(path);
  if (probe >= 0) {
    close(probe);
    return false;
  }
  return errno == ECONNREFUSED;
}

}  // namespace

NodeSocket ListenOnNodeSocket(const std::string& path) {
  const std::optional<sockaddr_un> address = AddressOf(path);
  if (!address) return {-1, path + " is too long a socket path"};
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return {-1, std::string("no socket: ") + std::strerror(errno)};
  bool bound = Bind(fd, *address);
  if (!bound && errno == EADDRINUSE) {
    if (!LeftByDeadDoor(path)) {
      close(fd);
      return {-1, path + " is in use by another running door"};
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
  // the group may come in.
  chmod(path.c_str(), 0660);
  return {fd, {}};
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
