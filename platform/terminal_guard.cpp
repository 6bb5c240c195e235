// The terminal guard's slots and what puts them back at a fatal end. That
// may only use async-signal-safe calls (tcsetattr, write), so each slot is
// plain data published by an atomic descriptor.
#include "platform/terminal_guard.h"

#include <errno.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>

#include "platform/fatal_end.h"

namespace moki {
namespace {

constexpr int kSlots = 4;
constexpr std::size_t kResetMax = 96;

struct Slot {
  std::atomic<int> fd{-1};
  std::atomic<bool> armed{false};
  termios saved{};
  char reset[kResetMax]{};
  std::size_t resetLength = 0;
};

Slot slots[kSlots];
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

}  // namespace

TerminalGuard::TerminalGuard(int fd, const termios& saved, std::string_view reset) {
  OnFatalEnd(RestoreAll);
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
