// A thread that reads the far side of a benchmark's sink and counts what it
// received, so the side under test never blocks on a full kernel buffer.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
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

 private:
  void Run() {
    char buffer[65536];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 10) <= 0) continue;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n > 0) received_ += static_cast<uint64_t>(n);
    }
  }
  int fd_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> received_{0};
  std::thread thread_;
};

}  // namespace moki
