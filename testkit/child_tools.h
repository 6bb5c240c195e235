// What the test kit and the project's own end-to-end tests share for
// running a door: a free loopback port, a connection to a door's listen
// line tried until it listens, and the exec of a program with exactly the
// environment given, made ready before the fork.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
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
  // In the forked child: runs the program; ends the child with 127 when that fails.
  [[noreturn]] void Exec() const {
    execve(argp_[0], argp_.data(), envp_.data());
    _exit(127);
  }

 private:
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
