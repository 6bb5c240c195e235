// One path kept as plain data, since the signal handler may only unlink(2)
// it; the handler then passes the signal on to whoever had it before (the
// terminal guard, or the default action).
#include "platform/monitor/socket_remover.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace moki {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

char socketPath[128];
std::atomic<bool> armed{false};
struct sigaction previous[kSignalCount];

void RemoveSocket() {
  if (armed.exchange(false)) unlink(socketPath);
}

void OnFatalSignal(int signal) {
  const int savedErrno = errno;
  RemoveSocket();
  for (int i = 0; i < kSignalCount; ++i) {
    if (kFatalSignals[i] == signal) sigaction(signal, &previous[i], nullptr);
  }
  raise(signal);
  errno = savedErrno;
}

void InstallOnce() {
  static std::once_flag once;
  std::call_once(once, [] {
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previous[i]);
    std::atexit(RemoveSocket);
  });
}

}  // namespace

SocketRemover::SocketRemover(const std::string& path) {
  if (path.size() >= sizeof socketPath) return;  // never bound: too long for a socket
  InstallOnce();
  std::memcpy(socketPath, path.c_str(), path.size() + 1);
  armed.store(true);
}

SocketRemover::~SocketRemover() {
  RemoveSocket();
}

}  // namespace moki
