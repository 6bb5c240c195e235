// A thread that reads the far side of a benchmark's sink and counts what it
// received, so the side under test never blocks on a full kernel buffer.
// It can also time a run: from the moment it is expected, just before its
// first write, to the arrival of its last byte. (Timed from the first byte's
// arrival instead, a run that fills the kernel's buffers first would count
// only the far side's reads of them.)
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <thread>

namespace moki {

class Drain {
 public:
  explicit Drain(int fd) : fd_(fd), thread_([this] { Run(); }) {}
  ~Drain() {
    stop_ = true;
    thread_.join();
  }
  // Waits until `total` bytes have come, doing `push` meanwhile.
  template <typename Push>
  void WaitFor(uint64_t total, Push push) const {
    while (received_.load() < total) {
      push();
      std::this_thread::yield();
    }
  }
  uint64_t Received() const { return received_.load(); }
  // The next `bytes` bytes are one run, to be timed from now. Call it while
  // nothing is on its way, just before the run's first write.
  void Expect(uint64_t bytes) {
    lastNs_ = 0;
    to_ = received_.load() + bytes;
    startNs_ = NowNs();
  }
  // Waits for the run, doing `push` meanwhile; answers the seconds from
  // Expect to its last byte's arrival.
  template <typename Push>
  double RunSeconds(Push push) const {
    WaitFor(to_.load(), push);
    return static_cast<double>(lastNs_.load() - startNs_.load()) / 1e9;
  }

 private:
  void Run() {
    char buffer[65536];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) continue;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) Count(static_cast<uint64_t>(n));
    }
  }
  static int64_t NowNs() {
    return std::chrono::duration_cast<std::chrono::nanoseconds>(
               std::chrono::steady_clock::now().time_since_epoch())
        .count();
  }
  // The time goes in before the count, so a waiter that sees the count
  // sees it too.
  void Count(uint64_t n) {
    const uint64_t before = received_.load(), after = before + n;
    if (before < to_ && to_ <= after) lastNs_ = NowNs();
    received_ = after;
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
  std::atomic<uint64_t> to_{0};
  std::atomic<int64_t> startNs_{0}, lastNs_{0};
  std::thread thread_;
};

}  // namespace moki
