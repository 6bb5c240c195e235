// Collects what arrives on a descriptor in a thread of its own, so a test
// can wait for a text while the door writes on.
#pragma once

#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

namespace moki::e2e {

// Collects what arrives on a descriptor in the background; each piece that
// arrives is also handed to `also`, in the collecting thread, when given.
class Collector {
 public:
  using Also = std::function<void(const char*, size_t)>;
  explicit Collector(int fd, Also also = {})
      : fd_(fd), also_(std::move(also)), thread_([this] { Run(); }) {}
  ~Collector() { Stop(); }
  void Stop() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
  }
  std::string Text() {
    std::lock_guard lock(mutex_);
    return text_;
  }
  // True once `wanted` has arrived; gives up after the guard time.
  bool WaitFor(const std::string& wanted, int guardMs = 20'000) {
    return WaitUntil(
        [&](const std::string& text) { return text.find(wanted) != std::string::npos; }, guardMs);
  }
  // True once what has arrived so far satisfies `done`, looked at each time
  // more arrives; gives up after the guard time or when the descriptor ends.
  bool WaitUntil(const std::function<bool(const std::string&)>& done, int guardMs = 20'000) {
    std::unique_lock lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::milliseconds(guardMs), [&] {
      return done(text_) || ended_;
    }) && done(text_);
  }

 private:
  void Run() {
    char buffer[4096];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      {
        std::lock_guard lock(mutex_);
        text_.append(buffer, static_cast<size_t>(n));
      }
      arrived_.notify_all();
      if (also_) also_(buffer, static_cast<size_t>(n));
    }
    {
      std::lock_guard lock(mutex_);
      ended_ = true;
    }
    arrived_.notify_all();
  }
  int fd_;
  Also also_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::string text_;
  bool ended_ = false;
  std::thread thread_;
};

}  // namespace moki::e2e
