// What the test kit and the project's own end-to-end tests share for
// running a door: a listening loopback socket to hand to it as its caller's
// line, a free loopback port and a connection to a door's own listen line
// tried until it listens (for the tests of listen lines themselves), and
// the exec of a program with exactly the environment given, made ready
// before the fork.
#pragma once

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace moki::testkit {

// A port no one listens on at the moment of asking (0 when the loopback
// address cannot be bound at all).
inline uint16_t FreeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  const bool bound = bind(probe, reinterpret_cast<sockaddr*>(&address), length) == 0 &&
                     getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0;
  close(probe);
  return bound ? ntohs(address.sin_port) : 0;
}

// A socket listening on a loopback port the kernel chose, to be handed to
// a door as its caller's line (`fd:N`): no port is picked and let go, so
// no other test can take it in between, and a caller connects at once.
class LoopbackListener {
 public:
  LoopbackListener() {
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (fd_ < 0 || bind(fd_, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
        listen(fd_, 4) != 0 ||
        getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
      Close();
      return;
    }
    port_ = ntohs(address.sin_port);
  }
  ~LoopbackListener() { Close(); }
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  bool Listening() const { return fd_ >= 0; }
  // The descriptor the door inherits (ExecImage::Inherit) and its setting.
  int Descriptor() const { return fd_; }
  std::string Setting() const { return "fd:" + std::to_string(fd_); }
  uint16_t Port() const { return port_; }
  // The caller's end, connected at once into the backlog; -1 on failure.
  int Connect() const {
    if (fd_ < 0) return -1;
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port_);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    return -1;
  }
  // Once the door holds its copy, this one goes: the door's end of the
  // listening socket is then the only one, and closes with it.
  void Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
  }

 private:
  int fd_ = -1;
  uint16_t port_ = 0;
};

// The connected socket, or -1 when no one listened before the deadline or
// `gaveUp` said to stop trying (the door ended).
inline int ConnectToLoopback(
    uint16_t port, std::chrono::milliseconds deadline,
    const std::function<bool()>& gaveUp = [] { return false; }) {
  const auto end = std::chrono::steady_clock::now() + deadline;
  while (std::chrono::steady_clock::now() < end) {
    const int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0) return fd;
    close(fd);
    if (gaveUp()) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
  }
  return -1;
}

// Waits for a child to end, in poll on its process descriptor (no looking
// again and again); true when it ended before the deadline, with its status.
// It is left unreaped otherwise.
inline bool WaitForChild(pid_t pid, std::chrono::milliseconds deadline, int* status) {
  // Called by number: glibc 2.36 declares pidfd_open without C linkage.
  const int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle >= 0) {
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          end - std::chrono::steady_clock::now());
      pollfd ended{handle, POLLIN, 0};
      if (left.count() <= 0 || poll(&ended, 1, static_cast<int>(left.count()) + 1) != 0) break;
    }
    close(handle);
  } else {
    // A kernel without process descriptors (before 5.3): looked at in turn.
    const auto end = std::chrono::steady_clock::now() + deadline;
    for (;;) {
      const pid_t got = waitpid(pid, status, WNOHANG);
      if (got == pid) return true;
      if (got < 0 || std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
  }
  return waitpid(pid, status, WNOHANG) == pid;
}

// A program's arguments and environment, made ready for execve before the
// fork: the child of a process with threads (a screen reader) must not
// allocate, since another thread may hold the allocator's lock at the fork.
class ExecImage {
 public:
  ExecImage(std::vector<std::string> argv, const std::map<std::string, std::string>& env)
      : args_(std::move(argv)) {
    for (const auto& [k, v] : env) {
      std::string entry = k;
      entry += '=';
      entry += v;
      envText_.push_back(std::move(entry));
    }
    for (std::string& e : envText_) envp_.push_back(e.data());
    envp_.push_back(nullptr);
    for (std::string& a : args_) argp_.push_back(a.data());
    argp_.push_back(nullptr);
  }
  ExecImage(const ExecImage&) = delete;  // the pointers point into this one
  ExecImage& operator=(const ExecImage&) = delete;
  // A descriptor the program keeps under its own number (its close-on-exec
  // flag is cleared in the child only).
  ExecImage& Inherit(int fd) {
    if (fd >= 0) inherited_.push_back(fd);
    return *this;
  }
  // In the forked child: runs the program; ends the child with 127 when that fails.
  [[noreturn]] void Exec() const {
    for (int fd : inherited_) fcntl(fd, F_SETFD, 0);
    execve(argp_[0], argp_.data(), envp_.data());
    _exit(127);
  }

 private:
  std::vector<int> inherited_;
  std::vector<std::string> args_, envText_;
  std::vector<char*> argp_, envp_;
};

// In a forked child: runs `program args...` with exactly `env` as its
// environment; ends the child with 127 when that fails. It allocates, so
// only where no other thread runs at the fork.
[[noreturn]] inline void ExecWith(std::vector<std::string> argv,
                                  const std::map<std::string, std::string>& env) {
  ExecImage(std::move(argv), env).Exec();
}

}  // namespace moki::testkit
