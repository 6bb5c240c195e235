// A caller's terminal on a socket, through libvterm: what the door sends is
// collected and fed to the terminal, and what the terminal answers (to the
// cursor-position request) goes back, as a UTF-8 terminal or as one that
// takes a column a byte.
#pragma once

#include <poll.h>
#include <unistd.h>
#include <vterm.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <string>
#include <thread>

namespace moki::e2e {

class VtermCaller {
 public:
  VtermCaller(int fd, bool utf8) : fd_(fd), vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_screen_reset(vterm_obtain_screen(vt_), 1);
    vterm_output_set_callback(vt_, &VtermCaller::Answer, this);
    thread_ = std::thread([this] { Run(); });
  }
  ~VtermCaller() {
    Stop();
    vterm_free(vt_);
  }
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
    for (int waited = 0; waited < guardMs; waited += 10) {
      if (Text().find(wanted) != std::string::npos) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return false;
  }

 private:
  static void Answer(const char* bytes, size_t length, void* self) {
    const int fd = static_cast<VtermCaller*>(self)->fd_;
    if (write(fd, bytes, length) < 0) return;
  }
  void Run() {
    char buffer[4096];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) return;
      {
        std::lock_guard lock(mutex_);
        text_.append(buffer, static_cast<size_t>(n));
      }
      vterm_input_write(vt_, buffer, static_cast<size_t>(n));
    }
  }

  int fd_;
  VTerm* vt_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string text_;
  std::thread thread_;
};

}  // namespace moki::e2e
