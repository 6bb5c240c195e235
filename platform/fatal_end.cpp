// One handler for the fatal signals and one exit hook, running every
// registered action.
#include "platform/fatal_end.h"

#include <errno.h>
#include <signal.h>

#include <atomic>
#include <cstdlib>
#include <mutex>

namespace moki {
namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];
constexpr int kActions = 4;

std::atomic<void (*)()> actions[kActions];
struct sigaction previous[kSignalCount];
std::mutex registering;

void RunActions() {
  for (auto& slot : actions) {
    if (void (*action)() = slot.load()) action();
  }
}

void OnFatalSignal(int signal) {
  const int savedErrno = errno;
  RunActions();
  // Delivered again once we return, to whoever had it before.
  for (int i = 0; i < kSignalCount; ++i) {
    if (kFatalSignals[i] == signal) sigaction(signal, &previous[i], nullptr);
  }
  raise(signal);
  errno = savedErrno;
}

// A stack overflow raises SIGSEGV with no stack left to run the handler on.
void ProvideSignalStack() {
  static char stack[64 * 1024];
  stack_t current{};
  if (sigaltstack(nullptr, &current) == 0 && !(current.ss_flags & SS_DISABLE)) return;
  stack_t ours{};
  ours.ss_sp = stack;
  ours.ss_size = sizeof stack;
  sigaltstack(&ours, nullptr);
}

void InstallOnce() {
  ProvideSignalStack();
  struct sigaction action {};
  action.sa_handler = OnFatalSignal;
  action.sa_flags = SA_ONSTACK;
  sigemptyset(&action.sa_mask);
  for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previous[i]);
  std::atexit(RunActions);
}

}  // namespace

void OnFatalEnd(void (*action)()) {
  std::lock_guard<std::mutex> lock(registering);
  static std::once_flag once;
  std::call_once(once, InstallOnce);
  for (auto& slot : actions) {
    if (slot.load() == action) return;
  }
  for (auto& slot : actions) {
    if (slot.load() == nullptr) {
      slot.store(action);
      return;
    }
  }
}

}  // namespace moki
