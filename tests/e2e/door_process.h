// Runs the built door binary in a node directory for end-to-end tests:
// its own environment, standard error captured, bounded in time; without a
// terminal, or on a pty of its own.
#pragma once

#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "testkit/child_tools.h"

namespace moki::e2e {

// Waits for a child to end; kills it once the time limit has passed.
// Answers its exit code, or -1 when it was killed or died of a signal.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  int status = 0;
  if (!testkit::WaitForChild(pid, limit, &status)) {
    kill(pid, SIGKILL);
    waitpid(pid, &status, 0);
    return -1;
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

using testkit::ExecImage;

// The die that decides the fader's closing credit, unless a test names
// one: 0, no credit, so no run waits its 2.5 s at random.
inline constexpr const char* kPinnedDie = "0";

// `env` with the door's die pinned, unless it names one. Tests run side by
// side on the same node numbers: a door with a directory of its own (Dir)
// publishes there, as a sysop's door does, unless the test names one; the
// others publish nothing.
inline std::map<std::string, std::string> WithPinnedDie(std::map<std::string, std::string> env,
                                                        const std::string& dir = {}) {
  env.emplace("DRAVIK_TEST_DIE", kPinnedDie);
  if (!env.contains("MOKI_MONITOR_DIR") && !env.contains("MOKI_MONITOR")) {
    if (dir.empty()) {
      env.emplace("MOKI_MONITOR", "off");
    } else {
      env.emplace("MOKI_MONITOR_DIR", dir + "/.monitor");
    }
  }
  return env;
}

// In a forked child: runs `program args...` with `env` as its environment,
// and the door's die pinned; ends the child with 127 when that fails. It
// allocates, so only where no other thread runs at the fork.
[[noreturn]] inline void ExecWith(std::vector<std::string> argv,
                                  std::map<std::string, std::string> env) {
  ExecImage(std::move(argv), WithPinnedDie(std::move(env))).Exec();
}

class DoorProcess {
 public:
  // Starts `program args...` with cwd `dir` and `env` as environment (and
  // the door's die pinned, see ExecWith).
  DoorProcess(const std::string& dir, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env)
      : DoorProcess(dir, argv, env, {}) {}
  // The same, the descriptors named kept open in the door under their
  // numbers (a listening socket handed over as its caller's line).
  DoorProcess(const std::string& dir, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env, const std::vector<int>& inherited)
      : stderrPath_(dir + "/.stderr") {
    ExecImage image(argv, WithPinnedDie(env, dir));
    for (int fd : inherited) image.Inherit(fd);
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      int devnull = open("/dev/null", O_RDWR);
      int err = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(err, 2);
      setsid();  // no controlling terminal: the door must not find one
      image.Exec();
    }
  }
  // The same on a new pty, as a BBS starts a door on a pty of its own: the
  // pty is its controlling terminal, standard input and output, and
  // Master() the BBS's side of it.
  struct OnPty {};
  DoorProcess(OnPty, const std::string& dir, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env)
      : stderrPath_(dir + "/.stderr") {
    const ExecImage image(argv, WithPinnedDie(env, dir));
    pid_ = forkpty(&master_, nullptr, nullptr, nullptr);
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      dup2(open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644), 2);
      image.Exec();
    }
  }
  ~DoorProcess() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
    if (master_ >= 0) close(master_);
  }

  int Master() const { return master_; }

  void Signal(int signo) { kill(pid_, signo); }

  // The exit code, or -1 when it had to be killed after the time limit.
  int Wait(std::chrono::seconds limit = std::chrono::seconds(30)) {
    reaped_ = true;
    return WaitForExit(pid_, limit);
  }

  std::string Stderr() const {
    std::ifstream in(stderrPath_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
  bool reaped_ = false;
  std::string stderrPath_;
};

}  // namespace moki::e2e
