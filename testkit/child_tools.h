// What the test kit and the project's own end-to-end tests share for
// running a door: a free loopback port, a connection to a door's listen
// line tried until it listens, and the exec of a program with exactly the
// environment given.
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

// A port no one listens on at the moment of asking.
inline uint16_t FreeLoopbackPort() {
  const int probe = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t length = sizeof address;
  bind(probe, reinterpret_cast<sockaddr*>(&address), length);
  getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length);
  close(probe);
  return ntohs(address.sin_port);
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

// In a forked child: runs `program args...` with exactly `env` as its
// environment; ends the child with 127 when that fails.
[[noreturn]] inline void ExecWith(std::vector<std::string> argv,
                                  const std::map<std::string, std::string>& env) {
  std::vector<std::string> envText;
  for (const auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  execve(args[0], args.data(), envp.data());
  _exit(127);
}

}  // namespace moki::testkit
