// Signal handlers that only set flags: the runtime acts on them at its next
// poll, so the session is written back as at any other end.
#include "platform/posix_signals.h"

#include <signal.h>

namespace moki {
namespace {

volatile sig_atomic_t gEndRequested = 0;
volatile sig_atomic_t gHangup = 0;
volatile sig_atomic_t gHangupIsCaller = 0;

void OnEndSignal(int signo) {
  if (signo == SIGHUP) {
    gHangup = 1;
    if (gHangupIsCaller) return;
  }
  gEndRequested = 1;
}

void Install(int signo) {
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a wait in poll() returns at once
  sigaction(signo, &action, nullptr);
}

}  // namespace

PosixEndSignals::PosixEndSignals(bool hangupIsCaller) {
  gHangupIsCaller = hangupIsCaller ? 1 : 0;
  Install(SIGTERM);
  Install(SIGINT);
  Install(SIGHUP);
  signal(SIGPIPE, SIG_IGN);  // a vanished caller shows as EPIPE, not death
}

bool PosixEndSignals::EndRequested() const {
  return gEndRequested != 0;
}
bool PosixEndSignals::HangupReceived() const {
  return gHangup != 0;
}

}  // namespace moki
