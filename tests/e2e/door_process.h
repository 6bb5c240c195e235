// Runs the built door binary in a node directory for end-to-end tests:
// its own environment, standard error captured, bounded in time.
#pragma once

#include <fcntl.h>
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

namespace moki::e2e {

// Waits for a child to end; kills it once the time limit has passed.
// Answers its exit code, or -1 when it was killed or died of a signal.
inline int WaitForExit(pid_t pid, std::chrono::milliseconds limit) {
  auto deadline = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (waitpid(pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() > deadline) {
      kill(pid, SIGKILL);
      waitpid(pid, &status, 0);
      return -1;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The die that decides the fader's closing credit, unless a test names
// one: 0, no credit, so no run waits its 2.5 s at random.
inline constexpr const char* kPinnedDie = "0";

// In a forked child: runs `program args...` with `env` as its environment,
// and the door's die pinned; ends the child with 127 when that fails.
[[noreturn]] inline void ExecWith(std::vector<std::string> argv,
                                  std::map<std::string, std::string> env) {
  env.emplace("DRAVIK_TEST_DIE", kPinnedDie);
  // Tests run side by side on the same node numbers: a test that watches
  // a door names its own monitor directory, the others publish nothing.
  if (!env.contains("MOKI_MONITOR_DIR")) env.emplace("MOKI_MONITOR", "off");
  std::vector<std::string> envText;
  for (auto& [k, v] : env) envText.push_back(k + "=" + v);
  std::vector<char*> envp, args;
  for (auto& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);
  for (auto& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  execve(args[0], args.data(), envp.data());
  _exit(127);
}

class DoorProcess {
 public:
  // Starts `program args...` with cwd `dir` and `env` as environment (and
  // the door's die pinned, see ExecWith).
  DoorProcess(const std::string& dir, const std::vector<std::string>& argv,
              const std::map<std::string, std::string>& env)
      : stderrPath_(dir + "/.stderr") {
    pid_ = fork();
    if (pid_ == 0) {
      if (chdir(dir.c_str()) != 0) _exit(126);
      int devnull = open("/dev/null", O_RDWR);
      int err = open(stderrPath_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(devnull, 0);
      dup2(devnull, 1);
      dup2(err, 2);
      setsid();  // no controlling terminal: the door must not find one
      ExecWith(argv, env);
    }
  }
  ~DoorProcess() {
    if (pid_ > 0 && !reaped_) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }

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
  bool reaped_ = false;
  std::string stderrPath_;
};

}  // namespace moki::e2e
