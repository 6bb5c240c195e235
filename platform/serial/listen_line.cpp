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
// Negative like the -1 of a failed wait, so neither can be mistaken for a descriptor;
// AcceptCallerOn tells the two apart and returns -1 for both.
constexpr int kGivenUp = -2;

// Returns the first resolved address that both binds and listens. The error may still hold a
// failure after success; AcceptCallerOn clears it once a caller is taken.
int OpenListener(const std::string& host, uint16_t port, LineError& error) {
  addrinfo hints{};
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  addrinfo* found = nullptr;
  std::string service = std::to_string(port);
  // With AI_PASSIVE, a null host resolves to the wildcard address, so an empty host listens on
  // every local address.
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
    // Lets a restarted door bind while connections of an earlier run linger in TIME_WAIT.
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    if (bind(fd, at->ai_addr, at->ai_addrlen) == 0 && listen(fd, 1) == 0) {
      listener = fd;
      break;
    }
    // Read errno before close can change it. Once one address is in use, that stays the reported
    // reason even if a later one fails differently.
    if (errno == EADDRINUSE) error = LineError::kPortInUse;
    close(fd);
  }
  freeaddrinfo(found);
  return listener;
}

int WaitForConnection(int listener, const EndSignals& signals, CallerWait* wait) {
  while (!signals.EndRequested()) {
    // poll skips a negative descriptor and leaves its revents 0, so a null wait is never
    // dereferenced below.
    pollfd waiting[2] = {{listener, POLLIN, 0}, {wait ? wait->KeyHandle() : -1, POLLIN, 0}};
    // A signal landing between the loop's check and poll interrupts nothing; the timeout bounds
    // that delay to 250 ms.
    if (poll(waiting, 2, kSignalLookMs) <= 0) continue;
    // A key read here never reaches the shell after the door.
    if (waiting[1].revents != 0 && wait->GiveUp()) return kGivenUp;
    if ((waiting[0].revents & POLLIN) == 0) continue;
    // A failed accept, as when the caller has already gone, resumes the wait.
    int fd = accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd >= 0) return fd;
  }
  return -1;
}

}  // namespace

int AcceptCaller(const std::string& host, uint16_t port, const EndSignals& signals,
                 LineError& error, CallerWait* wait, std::string_view shown) {
  int listener = OpenListener(host, port, error);
  if (listener < 0) return -1;
  return AcceptCallerOn(listener, signals, error, wait, shown);
}

// On a descriptor that is no socket getsockopt fails, which gives false.
bool ListeningSocket(int fd) {
  int listening = 0;
  socklen_t length = sizeof listening;
  return getsockopt(fd, SOL_SOCKET, SO_ACCEPTCONN, &listening, &length) == 0 && listening != 0;
}

// Takes ownership of listener, which is closed whether or not a caller came.
int AcceptCallerOn(int listener, const EndSignals& signals, LineError& error, CallerWait* wait,
                   std::string_view shown) {
  if (wait) wait->Waiting(shown);
  int fd = WaitForConnection(listener, signals, wait);
  close(listener);
  if (fd < 0) {
    error = fd == kGivenUp ? LineError::kWaitGivenUp : LineError::kNoCaller;
    return -1;
  }
  // The layer gathers output itself; Nagle's delay would only hold back echoes.
  int on = 1;
  setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  error = LineError::kNone;
  return fd;
}

}  // namespace moki
