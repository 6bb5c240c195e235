// The terminal guard's slots, its fatal-signal handler and its exit hook.
// The handler may only use async-signal-safe calls (tcsetattr, write,
// sigaction, raise), so each slot is plain data published by an atomic
// descriptor.
#include "platform/terminal_guard.h"

#include <errno.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace moki {
namespace {

constexpr int kSlots = 4;
constexpr std::size_t kResetMax = 96;
constexpr int kFatalSignals[] = {SIGSEGV, SIGABRT, SIGBUS, SIGFPE, SIGILL};
constexpr int kSignalCount = sizeof kFatalSignals / sizeof kFatalSignals[0];

struct Slot {
  std::atomic<int> fd{-1};
  std::atomic<bool> armed{false};
  termios saved{};
  char reset[kResetMax]{};
  std::size_t resetLength = 0;
};

Slot slots[kSlots];
struct sigaction previous[kSignalCount];
std::mutex slotsMutex;

void RestoreAll() {
  for (Slot& slot : slots) {
    const int fd = slot.fd.load();
    if (fd < 0 || !slot.armed.load()) continue;
    tcsetattr(fd, TCSANOW, &slot.saved);
    std::size_t done = 0;
    while (done < slot.resetLength) {
      const ssize_t n = write(fd, slot.reset + done, slot.resetLength - done);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) break;
      done += static_cast<std::size_t>(n);
    }
  }
}

void OnFatalSignal(int signal) {
  const int savedErrno = errno;
  RestoreAll();
  // Hand the signal to whoever had it before (normally the default action,
  // which ends the program with a core); it is delivered once we return.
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
  static std::once_flag once;
  std::call_once(once, [] {
    ProvideSignalStack();
    struct sigaction action {};
    action.sa_handler = OnFatalSignal;
    action.sa_flags = SA_ONSTACK;
    sigemptyset(&action.sa_mask);
    for (int i = 0; i < kSignalCount; ++i) sigaction(kFatalSignals[i], &action, &previous[i]);
    std::atexit(RestoreAll);
  });
}

}  // namespace

TerminalGuard::TerminalGuard(int fd, const termios& saved, std::string_view reset) {
  InstallOnce();
  std::lock_guard<std::mutex> lock(slotsMutex);
  for (int i = 0; i < kSlots; ++i) {
    Slot& slot = slots[i];
    if (slot.fd.load() >= 0) continue;
    slot.saved = saved;
    slot.resetLength = std::min(reset.size(), kResetMax);
    std::memcpy(slot.reset, reset.data(), slot.resetLength);
    slot.armed.store(true);
    slot.fd.store(fd);
    slot_ = i;
    return;
  }
}

TerminalGuard::~TerminalGuard() {
  if (slot_ < 0) return;
  std::lock_guard<std::mutex> lock(slotsMutex);
  slots[slot_].armed.store(false);
  slots[slot_].fd.store(-1);
}

void TerminalGuard::Arm(bool armed) {
  if (slot_ >= 0) slots[slot_].armed.store(armed);
}

}  // namespace moki
