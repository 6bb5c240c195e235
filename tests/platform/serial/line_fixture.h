// What the serial line tests share: a pty pair, a connected socket pair, a
// settable clock for the driver's refresh interval, settable end signals,
// and reading from the other side with a deadline (a guard against a hung
// test, never a timing assertion).
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "platform/clock.h"
#include "platform/serial/line_driver.h"
#include "platform/signals.h"
#include "testkit/child_tools.h"

namespace moki::serial_tests {

inline constexpr int kGuardMs = 10'000;

struct SettableSignals final : EndSignals {
  bool end = false;
  bool hangup = false;
  bool EndRequested() const override { return end; }
  bool HangupReceived() const override { return hangup; }
};

// Time for the driver's refresh interval; moves only when told, or by one
// interval at every reading when autoTick is set (for waits on a real line).
struct StepTime {
  int64_t micros = 1'000'000;
  bool autoTick = false;
  LineDriver::Microseconds Source() {
    return [this] {
      if (autoTick) Tick();
      return micros;
    };
  }
  void Tick() { micros += LineDriver::kRefreshIntervalUs; }
};

struct PtyPair {
  int master = -1;
  int slave = -1;
  std::string path;
  PtyPair() {
    if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) return;
    path = ttyname(slave);
    // A door started by the test must not hold the master open as well.
    fcntl(master, F_SETFD, FD_CLOEXEC);
    fcntl(slave, F_SETFD, FD_CLOEXEC);
  }
  ~PtyPair() {
    CloseMaster();
    if (slave >= 0) close(slave);
  }
  void CloseMaster() {
    if (master >= 0) close(master);
    master = -1;
  }
};

struct SocketPair {
  int ours = -1;    // handed to the driver
  int theirs = -1;  // the caller's end
  SocketPair() {
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) == 0) {
      ours = fds[0];
      theirs = fds[1];
    }
  }
  ~SocketPair() {
    if (ours >= 0) close(ours);
    CloseTheirs();
  }
  void CloseTheirs() {
    if (theirs >= 0) close(theirs);
    theirs = -1;
  }
};

// A connected TCP pair on loopback (the driver's end accepted, as a telnet
// server would hand it over).
struct TcpPair {
  int ours = -1;
  int theirs = -1;
  TcpPair() {
    int listener = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(listener, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
        listen(listener, 1) == 0 &&
        getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) == 0) {
      theirs = socket(AF_INET, SOCK_STREAM, 0);
      if (connect(theirs, reinterpret_cast<sockaddr*>(&address), length) == 0) {
        ours = accept(listener, nullptr, nullptr);
      }
    }
    close(listener);
  }
  ~TcpPair() {
    if (ours >= 0) close(ours);
    CloseTheirs();
  }
  void CloseTheirs() {
    if (theirs >= 0) close(theirs);
    theirs = -1;
  }
};

// A loopback port that was free a moment ago.
inline uint16_t FreeTcpPort() {
  return testkit::FreeLoopbackPort();
}

// A socket listening on a free loopback port, as the BBS opens one.
struct TestListener {
  int fd = -1;
  uint16_t port = 0;
  explicit TestListener(uint16_t wanted = 0) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    int on = 1;
    setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(wanted);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), length) != 0 || listen(fd, 1) != 0) return;
    getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
    port = ntohs(address.sin_port);
  }
  ~TestListener() {
    if (fd >= 0) close(fd);
  }
  int Accept() const { return accept4(fd, nullptr, nullptr, SOCK_CLOEXEC); }
};

// Reads until `count` bytes have come or the guard time is up.
inline std::string ReadBytes(int fd, size_t count, int guardMs = kGuardMs) {
  std::string got;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(guardMs);
  while (got.size() < count && std::chrono::steady_clock::now() < deadline) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, 50) <= 0) continue;
    char buf[65536];
    ssize_t n = read(fd, buf, std::min(sizeof buf, count - got.size()));
    if (n <= 0) break;
    got.append(buf, static_cast<size_t>(n));
  }
  return got;
}

// Everything that arrives until the other side has been quiet for quietMs.
inline std::string ReadUntilQuiet(int fd, int quietMs = 100) {
  std::string got;
  for (;;) {
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, quietMs) <= 0 || (p.revents & POLLIN) == 0) return got;
    char buf[65536];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return got;
    got.append(buf, static_cast<size_t>(n));
  }
}

inline void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

inline void TransmitAll(LineDriver& driver, std::string_view bytes) {
  for (char c : bytes) driver.Transmit(static_cast<uint8_t>(c));
}

// A clock that really sleeps, for waits on a real line.
struct SleepingClock final : Clock {
  int sleeps = 0;
  std::function<void()> onSleep;  // runs as each sleep begins
  LocalTime Now() override { return {}; }
  uint32_t BiosTicks() override { return 0; }
  int MillisecondsToNextTick() override { return 55; }
  void Sleep(uint32_t ms) override {
    ++sleeps;
    if (onSleep) onSleep();
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  }
  void WaitForInput(std::span<const int>, int timeoutMs) override { Sleep(timeoutMs); }
  void WaitForInputOrRoom(std::span<const int>, int, int timeoutMs) override { Sleep(timeoutMs); }
};

}  // namespace moki::serial_tests
