// fork and exec of one child, and the wait for its end; see process.h.
#include "platform/process.h"

#include <fcntl.h>
#include <linux/close_range.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <ctime>
#include <map>

#include "platform/process_tree.h"

extern char** environ;

namespace moki {
namespace {

// How often the wait looks at the end flags and at a stopped child.
constexpr int kWaitSliceMs = 250;
// How long a child ended by SIGHUP has before SIGKILL follows.
constexpr int64_t kHangupGraceMs = 3000;

int64_t MonotonicMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1'000'000;
}

std::string ErrnoText(int err) {
  return std::strerror(err);
}

// The argument and environment arrays, built before fork: the child may
// only make async-signal-safe calls.
struct ExecImage {
  std::vector<std::string> strings;
  std::vector<char*> argv;
  std::vector<char*> envp;
};

ExecImage BuildImage(const ChildRequest& request) {
  std::map<std::string, std::string> vars;
  for (char** entry = environ; entry != nullptr && *entry != nullptr; ++entry) {
    std::string text = *entry;
    const std::size_t eq = text.find('=');
    if (eq != std::string::npos) vars[text.substr(0, eq)] = text.substr(eq + 1);
  }
  for (const auto& [name, value] : request.environment) {
    if (value.empty()) {
      vars.erase(name);
    } else {
      vars[name] = value;
    }
  }
  ExecImage image;
  image.strings.push_back(request.program);
  for (const std::string& argument : request.arguments) image.strings.push_back(argument);
  const std::size_t argc = image.strings.size();
  for (const auto& [name, value] : vars) image.strings.emplace_back(name).append("=").append(value);
  for (std::size_t i = 0; i < image.strings.size(); ++i) {
    (i < argc ? image.argv : image.envp).push_back(image.strings[i].data());
  }
  image.argv.push_back(nullptr);
  image.envp.push_back(nullptr);
  return image;
}

// Why the program cannot be run, before trying: a clearer word for a
// directory than exec's "Permission denied".
std::string Unrunnable(const std::string& program) {
  struct stat info {};
  if (stat(program.c_str(), &info) != 0) return ErrnoText(errno);
  if (S_ISDIR(info.st_mode)) return "is a directory";
  if (access(program.c_str(), X_OK) != 0) return "not executable";
  return {};
}

bool IsOurControllingTerminal(int fd) {
  return fd >= 0 && isatty(fd) && tcgetsid(fd) == getsid(0);
}

// Gives the terminal's keys (Ctrl-C and the rest) to a process group. A
// process outside the foreground group must not be stopped for asking.
void GiveTerminal(int fd, pid_t group) {
  sigset_t block, previous;
  sigemptyset(&block);
  sigaddset(&block, SIGTTOU);
  sigprocmask(SIG_BLOCK, &block, &previous);
  tcsetpgrp(fd, group);
  sigprocmask(SIG_SETMASK, &previous, nullptr);
}

[[noreturn]] void ExecChild(const ChildRequest& request, const ExecImage& image, bool foreground,
                            int input, int output, int report, int descriptorLimit) {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
  if (foreground) {
    setpgid(0, 0);
    tcsetpgrp(request.terminal, getpid());
  } else {
    setsid();
    if (request.terminal >= 0) ioctl(request.terminal, TIOCSCTTY, 0);  // best effort
  }
  for (int signo : {SIGPIPE, SIGINT, SIGQUIT, SIGTERM, SIGHUP, SIGTSTP, SIGTTIN, SIGTTOU, SIGCHLD})
    signal(signo, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  sigprocmask(SIG_SETMASK, &none, nullptr);

  if (dup2(input, STDIN_FILENO) < 0 || dup2(output, STDOUT_FILENO) < 0 ||
      dup2(output, STDERR_FILENO) < 0) {
    const int err = errno;
    (void)!write(report, &err, sizeof err);
    _exit(127);
  }
  // Whatever the door inherited or opened stays out of the program's reach,
  // but for the descriptors named.
  if (close_range(3, ~0U, CLOSE_RANGE_CLOEXEC) != 0) {
    for (int fd = 3; fd < descriptorLimit; ++fd) fcntl(fd, F_SETFD, FD_CLOEXEC);
  }
  for (int fd : request.descriptors) fcntl(fd, F_SETFD, 0);
  execve(image.argv[0], image.argv.data(), image.envp.data());
  const int err = errno;
  (void)!write(report, &err, sizeof err);
  _exit(127);
}

// The program's group, and whatever it has left behind already.
void EndAll(pid_t program, const ProgramTree& tree, int signo) {
  kill(-program, signo);
  tree.Signal(signo);
}

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

// Sleeps until the child ends, the relay has work, or the slice is over;
// the relay's turn when it has.
void WaitSlice(int pidFd, const ChildRequest& request) {
  pollfd watch[2] = {{pidFd, POLLIN, 0}, {request.relayHandle, POLLIN, 0}};
  const bool relayed = request.relayHandle >= 0 && request.relay;
  if (poll(watch, relayed ? 2 : 1, kWaitSliceMs) > 0 && relayed && watch[1].revents != 0)
    request.relay();
}

}  // namespace

ChildOutcome PosixProcessRunner::Run(const ChildRequest& request) {
  ChildOutcome outcome;
  if (std::string why = Unrunnable(request.program); !why.empty()) {
    outcome.code = ENOEXEC;
    outcome.reason = why;
    return outcome;
  }
  const ExecImage image = BuildImage(request);
  const bool foreground = IsOurControllingTerminal(request.terminal);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  int report[2];
  if (null < 0 || pipe2(report, O_CLOEXEC) != 0) {
    outcome.code = errno;
    outcome.reason = ErrnoText(errno);
    if (null >= 0) close(null);
    return outcome;
  }
  const int input = request.terminal >= 0 ? request.terminal : null;
  const int output = request.terminal >= 0 ? request.terminal : null;

  const long openMax = sysconf(_SC_OPEN_MAX);
  const int descriptorLimit = openMax > 0 && openMax < 65536 ? static_cast<int>(openMax) : 65536;
  ProgramTree tree;
  const pid_t pid = fork();
  if (pid == 0) ExecChild(request, image, foreground, input, output, report[1], descriptorLimit);
  close(report[1]);
  close(null);
  if (pid < 0) {
    outcome.code = errno;
    outcome.reason = ErrnoText(errno);
    close(report[0]);
    return outcome;
  }
  // Both sides set the group and the terminal's owner, so neither order of
  // running after fork leaves the child reading as a background job.
  if (foreground) {
    setpgid(pid, pid);
    GiveTerminal(request.terminal, pid);
  }
  int execError = 0;
  ssize_t got;
  do {
    got = read(report[0], &execError, sizeof execError);
  } while (got < 0 && errno == EINTR);
  close(report[0]);

  const int pidFd = OpenPidFd(pid);
  int64_t killAt = -1;
  int status = 0;
  for (;;) {
    const pid_t done = waitpid(pid, &status, WNOHANG | WUNTRACED);
    if (done == pid && WIFSTOPPED(status)) {
      kill(-pid, SIGCONT);  // nobody here could start it again
      continue;
    }
    if (done == pid || (done < 0 && errno != EINTR)) break;
    if (!outcome.ended && (signals_.EndRequested() || signals_.HangupReceived())) {
      outcome.ended = true;
      EndAll(pid, tree, SIGHUP);
      EndAll(pid, tree, SIGCONT);
      killAt = MonotonicMs() + kHangupGraceMs;
    }
    if (killAt >= 0 && MonotonicMs() >= killAt) {
      EndAll(pid, tree, SIGKILL);
      killAt = -1;
    }
    WaitSlice(pidFd, request);
  }
  if (pidFd >= 0) close(pidFd);
  // Nothing the program started outlives it: a job of a shell's, a daemon.
  tree.EndLeftovers(kHangupGraceMs);
  if (foreground) GiveTerminal(request.terminal, getpgrp());

  if (got == static_cast<ssize_t>(sizeof execError)) {
    outcome.kind = ChildOutcome::Kind::kNotStarted;
    outcome.code = execError;
    outcome.reason = ErrnoText(execError);
  } else if (WIFSIGNALED(status)) {
    outcome.kind = ChildOutcome::Kind::kSignalled;
    outcome.code = WTERMSIG(status);
    outcome.reason = std::string("ended by signal ") + std::to_string(outcome.code) + " (" +
                     strsignal(outcome.code) + ")";
  } else {
    outcome.kind = ChildOutcome::Kind::kExited;
    outcome.code = WEXITSTATUS(status);
  }
  return outcome;
}

}  // namespace moki
