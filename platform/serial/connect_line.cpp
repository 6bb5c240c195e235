// Connects to the BBS's socket; see connect_line.h.
#include "platform/serial/connect_line.h"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>

namespace moki {
namespace {

// How often a wait for an answer looks at the end signals.
constexpr int kSignalLookMs = 250;

void Sleep(int milliseconds) {
  poll(nullptr, 0, milliseconds);
}

// Waits for a non-blocking connect to finish; answers its errno (0: connected).
int AwaitAnswer(int fd, const EndSignals& signals, int answerMs) {
  for (int waited = 0; waited < answerMs; waited += kSignalLookMs) {
    if (signals.EndRequested()) return EINTR;
    pollfd ready{fd, POLLOUT, 0};
    const int n = poll(&ready, 1, kSignalLookMs);
    if (n < 0 && errno != EINTR) return errno;
    if (n <= 0) continue;
    int result = 0;
    socklen_t length = sizeof result;
    if (getsockopt(fd, SOL_SOCKET, SO_ERROR, &result, &length) != 0) return errno;
    return result;
  }
  return ETIMEDOUT;
}

// One attempt at one address: the socket, or -1 with the errno in failure.
int TryAddress(const addrinfo& at, const EndSignals& signals, int answerMs, int& failure) {
  const int fd =
      socket(at.ai_family, at.ai_socktype | SOCK_CLOEXEC | SOCK_NONBLOCK, at.ai_protocol);
  if (fd < 0) {
    failure = errno;
    return -1;
  }
  failure = connect(fd, at.ai_addr, at.ai_addrlen) == 0 ? 0 : errno;
  if (failure == EINPROGRESS) failure = AwaitAnswer(fd, signals, answerMs);
  if (failure == 0) return fd;
  close(fd);
  return -1;
}

LineError ErrorOf(int failure) {
  if (failure == ECONNREFUSED) return LineError::kRefused;
  if (failure == EINTR) return LineError::kNoCaller;
  return LineError::kUnreachable;
}

// Every address of the host once; refused wins over the other reasons, as
// it is the one worth trying again.
int TryEveryAddress(addrinfo* found, const EndSignals& signals, int answerMs, LineError& error) {
  error = LineError::kUnreachable;
  for (addrinfo* at = found; at != nullptr; at = at->ai_next) {
    int failure = 0;
    const int fd = TryAddress(*at, signals, answerMs, failure);
    if (fd >= 0) return fd;
    const LineError reason = ErrorOf(failure);
    if (reason == LineError::kNoCaller) {
      error = reason;
      return -1;
    }
    if (reason == LineError::kRefused) error = reason;
  }
  return -1;
}

}  // namespace

int ConnectToBbs(const std::string& host, uint16_t port, const EndSignals& signals,
                 LineError& error, const ConnectRetry& retry, const ConnectPause& pause) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_NUMERICSERV;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
    error = LineError::kUnknownHost;
    return -1;
  }
  int fd = -1;
  for (int attempt = 0; attempt < retry.attempts && fd < 0; ++attempt) {
    if (attempt > 0) (pause ? pause : Sleep)(retry.pauseMs);
    if (signals.EndRequested()) {
      error = LineError::kNoCaller;
      break;
    }
    fd = TryEveryAddress(found, signals, retry.answerMs, error);
    if (fd < 0 && error != LineError::kRefused) break;
  }
  freeaddrinfo(found);
  if (fd < 0) return -1;
  // The layer gathers output itself; Nagle's delay would only hold back echoes.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  error = LineError::kNone;
  return fd;
}

}  // namespace moki
