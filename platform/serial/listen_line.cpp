// Accepts the caller of a listen line; see listen_line.h.
#include "platform/serial/listen_line.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace moki {
namespace {

// How often the wait looks at the end signals when none interrupts it.
constexpr int kSignalLookMs = 250;

int OpenListener(const std::string& host, uint16_t port, LineError& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  if (getaddrinfo(host.empty() ? nullptr : host.c_str(), service.c_str(), &hints, &found) != 0) {
    error = LineError::kListenFailed;
    return -1;
  }
  error = LineError::kListenFailed;
  int listener = -1;
  for (addrinfo* at = found; at != nullptr && listener < 0; at = at->ai_next) {
    int fd = socket(at->ai_family, at->ai_socktype | SOCK_CLOEXEC, at->ai_protocol);
    if (fd < 0) continue;
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, at->ai_addr, at->ai_addrlen) == 0 && listen(fd, 1) == 0) {
      listener = fd;
      break;
    }
    if (errno == EADDRINUSE) error = LineError::kPortInUse;
    close(fd);
  }
  freeaddrinfo(found);
  return listener;
}

int WaitForConnection(int listener, const EndSignals& signals) {
  while (!signals.EndRequested()) {
    pollfd waiting{listener, POLLIN, 0};
    if (poll(&waiting, 1, kSignalLookMs) <= 0) continue;
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return -1;
}

}  // namespace

int AcceptCaller(const std::string& host, uint16_t port, const EndSignals& signals,
                 LineError& error) {
  int listener = OpenListener(host, port, error);
  if (listener < 0) return -1;
  int fd = WaitForConnection(listener, signals);
  close(listener);
  if (fd < 0) {
    error = LineError::kNoCaller;
    return -1;
  }
  // The layer gathers output itself; Nagle's delay would only hold back echoes.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  error = LineError::kNone;
  return fd;
}

}  // namespace moki
