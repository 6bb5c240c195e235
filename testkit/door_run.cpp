// The test kit's door run: the program started in its node with its own
// environment, a caller connected to the listening socket it is handed as
// its line, the sysop's console on a pseudo-terminal, each read by a thread
// of its own into a screen. A wait wakes when something arrives or the
// door ends, never by looking again and again.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cctype>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <thread>

#include "moki/testing.h"
#include "testkit/child_tools.h"
#include "testkit/terminal_screen.h"

namespace moki::testing {
namespace {

using Clock = std::chrono::steady_clock;

using testkit::ExecImage;
using testkit::LoopbackListener;

// What the waits wake on: each piece a reader took, and a reader's end.
struct Arrivals {
  std::mutex mutex;
  std::condition_variable arrived;
  void Tell() {
    { std::lock_guard lock(mutex); }
    arrived.notify_all();
  }
  // True once Done holds, looked at again each time something arrives.
  bool WaitUntil(const std::function<bool()>& done, std::chrono::milliseconds deadline) {
    std::unique_lock lock(mutex);
    return arrived.wait_for(lock, deadline, done);
  }
};

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Bytes waiting on a descriptor, not yet read.
int Pending(int fd) {
  int count = 0;
  return ioctl(fd, FIONREAD, &count) == 0 ? count : 0;
}

// Reads a descriptor into a screen until it ends or the reader is stopped;
// tells the waits of each piece and of the end; a caller's terminal's
// answers go back.
class Reader {
 public:
  Reader(int fd, TerminalScreen& screen, Arrivals& arrivals, bool answers)
      : fd_(fd), screen_(screen), arrivals_(arrivals), answers_(answers) {
    if (pipe2(stop_, O_CLOEXEC) != 0) stop_[0] = stop_[1] = -1;
    thread_ = std::thread([this] { Run(); });
  }
  ~Reader() {
    if (stop_[1] >= 0) WriteAll(stop_[1], "x");
    thread_.join();
    for (int fd : stop_)
      if (fd >= 0) close(fd);
  }
  // True when all that has arrived is on the screen: nothing unread and
  // nothing being taken in.
  bool Settled() const { return finished_ || (!busy_ && Pending(fd_) == 0); }

 private:
  void Run() {
    char buffer[4096];
    for (;;) {
      pollfd ready[] = {{fd_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      if (poll(ready, 2, -1) <= 0) continue;
      if (ready[1].revents != 0) break;
      busy_ = true;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      screen_.Take(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (answers_) WriteAll(fd_, screen_.TakeAnswers());
      busy_ = false;
      arrivals_.Tell();
    }
    finished_ = true;
    busy_ = false;
    arrivals_.Tell();
  }
  int fd_;
  TerminalScreen& screen_;
  Arrivals& arrivals_;
  bool answers_;
  int stop_[2] = {-1, -1};
  std::atomic<bool> busy_{false}, finished_{false};
  std::thread thread_;
};

// Watches for the door's end on its process descriptor and tells the
// waits; the door is left for Wait to reap.
class EndWatch {
 public:
  EndWatch(pid_t pid, Arrivals& arrivals) : arrivals_(arrivals) {
    handle_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
    if (handle_ < 0 || pipe2(stop_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] {
      pollfd ready[] = {{handle_, POLLIN, 0}, {stop_[0], POLLIN, 0}};
      while (poll(ready, 2, -1) <= 0) {
      }
      if (ready[0].revents != 0) ended_ = true;
      arrivals_.Tell();
    });
  }
  ~EndWatch() {
    if (thread_.joinable()) {
      WriteAll(stop_[1], "x");
      thread_.join();
    }
    for (int fd : {handle_, stop_[0], stop_[1]})
      if (fd >= 0) close(fd);
  }
  bool Ended() const { return ended_; }
  int Handle() const { return handle_; }

 private:
  Arrivals& arrivals_;
  int handle_ = -1;
  int stop_[2] = {-1, -1};
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

[[noreturn]] void ExecDoor(const std::string& dir, const std::string& stderrPath,
                           const ExecImage& image) {
  if (chdir(dir.c_str()) != 0) _exit(126);
  const int devnull = open("/dev/null", O_RDWR);
  const int err = open(stderrPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  dup2(devnull, 0);
  dup2(devnull, 1);
  dup2(err, 2);
  setsid();  // no controlling terminal: the door must not find one
  image.Exec();
}

// The caller's terminal speaks what the door is told to send it.
TerminalScreen::Feed CallerFeed(const std::map<std::string, std::string>& env) {
  const auto setting = env.find("MOKI_CHARSET");
  if (setting == env.end()) return TerminalScreen::Feed::kTelnetCp437;
  std::string name = setting->second;
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return name == "utf8" || name == "utf-8" ? TerminalScreen::Feed::kTelnetUtf8
                                           : TerminalScreen::Feed::kTelnetCp437;
}

}  // namespace

std::string Alt(char letter) {
  return std::string("\x1b") + letter;
}

std::string F(int number) {
  static const char* const kKeys[] = {"\x1bOP",   "\x1bOQ",   "\x1bOR",   "\x1bOS",   "\x1b[15~",
                                      "\x1b[17~", "\x1b[18~", "\x1b[19~", "\x1b[20~", "\x1b[21~"};
  return number >= 1 && number <= 10 ? kKeys[number - 1] : "";
}

std::string Up() {
  return "\x1b[A";
}

std::string Down() {
  return "\x1b[B";
}

std::chrono::system_clock::time_point LocalTimeAt(int year, int month, int day, int hour,
                                                  int minute, int second) {
  tm local{};
  local.tm_year = year - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_sec = second;
  local.tm_isdst = -1;
  return std::chrono::system_clock::from_time_t(mktime(&local));
}

namespace {

// An advance of the door's test clock as the door's clock reads it, and
// the most sent at once (a day).
struct AdvanceMessage {
  uint32_t number = 0;
  uint32_t milliseconds = 0;
};
constexpr int64_t kMostAdvanceMs = 24LL * 3600 * 1000;
constexpr uint32_t kRunFree = 0xFFFFFFFF;

}  // namespace

struct DoorRun::Impl {
  std::string stderrPath;
  pid_t pid = -1;
  bool reaped = false;
  int exitCode = -1;
  int caller = -1;
  int consoleMaster = -1;
  // Held open while the door runs: a pty whose other side no one has open
  // reads as hung up, and the reader would stop before the door opens it.
  int consoleSlave = -1;
  bool local = false;
  Impl(TerminalScreen::Feed callerFeed, bool avatar) : callerScreen(callerFeed, avatar) {}
  TerminalScreen callerScreen;
  TerminalScreen sysopScreen{TerminalScreen::Feed::kUtf8};
  Arrivals arrivals;
  std::unique_ptr<Reader> callerReader, sysopReader;
  std::unique_ptr<EndWatch> endWatch;
  int clockKit = -1;  // the kit's end of the door's test clock
  std::string monitorSocket;
  uint32_t advances = 0;
  std::string failure;

  bool Fail(std::string text) {
    failure = std::move(text);
    return false;
  }
  bool Ended() const { return reaped || (endWatch && endWatch->Ended()); }
  // Everything that has arrived is on the screens.
  bool Settled() const {
    return (!callerReader || callerReader->Settled()) && (!sysopReader || sysopReader->Settled());
  }
  // How the door ended, once it has (it is left for Wait to reap).
  std::string EndStatus() {
    if (reaped) return exitCode >= 0 ? "exit status " + std::to_string(exitCode) : "a signal";
    siginfo_t info{};
    if (pid <= 0 ||
        waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT | WNOHANG) != 0 ||
        info.si_pid != pid)
      return "an unknown status";
    if (info.si_code == CLD_EXITED) return "exit status " + std::to_string(info.si_status);
    return "signal " + std::to_string(info.si_status);
  }
  std::string LastScreen(bool sysop = false) const {
    const TerminalScreen& screen = sysop ? sysopScreen : callerScreen;
    std::string text;
    for (int row = 1; row <= 25; ++row) text += screen.Row(row) + "\n";
    while (text.size() >= 2 && text.ends_with("\n\n")) text.pop_back();
    return text;
  }
  // Waits for Done, giving up when the door has ended and all it sent is
  // on the screens; what went wrong is kept for Failure.
  bool WaitOn(std::string_view what, const std::function<bool()>& done,
              std::chrono::milliseconds deadline, bool sysop = false) {
    const bool ok = arrivals.WaitUntil([&] { return done() || (Ended() && Settled()); }, deadline);
    if (ok && done()) return true;
    if (Ended() && Settled())
      return Fail(std::string(what) + ": the door ended (" + EndStatus() +
                  ") first; its last screen:\n" + LastScreen(sysop));
    return Fail(std::string(what) + ": not there within " + std::to_string(deadline.count()) +
                " ms; the screen:\n" + LastScreen(sysop));
  }
  bool RowInRange(std::string_view what, int row) {
    if (row >= 1 && row <= 25) return true;
    return Fail(std::string(what) + ": row " + std::to_string(row) + " is outside 1 to 25");
  }
};

DoorRun::DoorRun(const TestNode& node, const std::string& program, const RunOptions& options)
    : impl_(std::make_unique<Impl>(CallerFeed(options.environment),
                                   node.Options().terminal == Terminal::kAvatar)) {
  Impl& m = *impl_;
  m.stderrPath = node.PathOf(".stderr");
  m.local = !node.Options().remoteCaller;
  // The monitor is on, as a sysop starts the door. Tests run side by side
  // on the same node numbers, so each node has its monitor directory; a
  // test that watches it (RunOptions::monitor) is told where its socket is.
  const std::string monitorDirectory = node.PathOf(".monitor");
  mkdir(monitorDirectory.c_str(), 0700);
  std::map<std::string, std::string> env = {
      {"PATH", "/usr/bin:/bin"}, {"MOKI_CONSOLE", "none"}, {"MOKI_MONITOR_DIR", monitorDirectory}};
  if (options.monitor)
    m.monitorSocket = monitorDirectory + "/node" + std::to_string(node.Number()) + ".sock";
  // A node of a shared system: the BBS's files there, the node by number.
  if (!node.SystemPath().empty()) {
    env["RA"] = node.SystemPath();
    env["MOKI_NODE"] = std::to_string(node.Number());
  }
  // The caller's line is a socket that already listens, handed to the door.
  LoopbackListener listener;
  if (!m.local) env["MOKI_COM1"] = listener.Setting();
  int& consoleSlave = m.consoleSlave;
  if (options.sysopConsole) {
    winsize size{25, 80, 0, 0};
    if (openpty(&m.consoleMaster, &consoleSlave, nullptr, nullptr, &size) == 0) {
      fcntl(m.consoleMaster, F_SETFD, FD_CLOEXEC);
      fcntl(consoleSlave, F_SETFD, FD_CLOEXEC);
      env["MOKI_CONSOLE"] = ttyname(consoleSlave);
      env["TERM"] = "xterm";
      m.sysopReader = std::make_unique<Reader>(m.consoleMaster, m.sysopScreen, m.arrivals, false);
    }
  }
  // On the test clock the door would wait for its terminal's answer in its
  // own time, which stands still: it is told the kit's terminal's instead.
  if (options.testClock) env["MOKI_CHARSET"] = "cp437";
  for (const auto& [k, v] : options.environment) env[k] = v;
  // The door starts in the node: a program named from here is found first.
  std::vector<std::string> argv = {program.find('/') == std::string::npos
                                       ? program
                                       : std::filesystem::absolute(program).string()};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  // The door's clock on a socket of its own, for Advance.
  int clockDoor = -1;
  if (options.testClock) {
    int pair[2];
    if (socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, pair) == 0) {
      m.clockKit = pair[0];
      clockDoor = pair[1];
      env["MOKI_TEST_CLOCK"] = std::to_string(clockDoor);
      if (options.startTime != std::chrono::system_clock::time_point{})
        env["MOKI_TEST_CLOCK_START"] = std::to_string(
            std::chrono::duration_cast<std::chrono::seconds>(options.startTime.time_since_epoch())
                .count());
    }
  }
  ExecImage image(argv, env);  // the sysop's screen reader may run already
  if (!m.local) image.Inherit(listener.Descriptor());
  image.Inherit(clockDoor);
  m.pid = fork();
  if (m.pid == 0) ExecDoor(node.Path(), m.stderrPath, image);
  if (clockDoor >= 0) close(clockDoor);
  if (m.pid > 0) m.endWatch = std::make_unique<EndWatch>(m.pid, m.arrivals);
  if (m.local || m.pid < 0) return;
  // The connection waits in the backlog until the door takes it.
  m.caller = listener.Connect();
  listener.Close();
  if (m.caller >= 0)
    m.callerReader = std::make_unique<Reader>(m.caller, m.callerScreen, m.arrivals, true);
}

DoorRun::~DoorRun() {
  Impl& m = *impl_;
  if (m.pid > 0 && !m.reaped) {
    kill(m.pid, SIGKILL);
    waitpid(m.pid, nullptr, 0);
  }
  m.callerReader.reset();
  m.sysopReader.reset();
  m.endWatch.reset();
  if (m.clockKit >= 0) close(m.clockKit);
  if (m.caller >= 0) close(m.caller);
  if (m.consoleMaster >= 0) close(m.consoleMaster);
  if (m.consoleSlave >= 0) close(m.consoleSlave);
}

bool DoorRun::Connected() const {
  return impl_->local || impl_->caller >= 0;
}

void DoorRun::Type(std::string_view keys) {
  if (impl_->caller >= 0) WriteAll(impl_->caller, keys);
}

void DoorRun::SysopTypes(std::string_view keys) {
  if (impl_->consoleMaster >= 0) WriteAll(impl_->consoleMaster, keys);
}

void DoorRun::HangUp() {
  if (impl_->caller >= 0) shutdown(impl_->caller, SHUT_RDWR);
}

bool DoorRun::Advance(std::chrono::milliseconds time, std::chrono::milliseconds deadline) {
  Impl& m = *impl_;
  if (m.clockKit < 0)
    return m.Fail("Advance: the door does not run on the test clock (RunOptions::testClock)");
  if (time.count() < 0) return m.Fail("Advance: a time cannot go back");
  const auto end = Clock::now() + deadline;
  int64_t left = time.count();
  do {
    const int64_t step = std::min(left, kMostAdvanceMs);
    const AdvanceMessage advance{++m.advances, static_cast<uint32_t>(step)};
    if (send(m.clockKit, &advance, sizeof advance, MSG_NOSIGNAL) != sizeof advance) break;
    left -= step;
  } while (left > 0);
  // The door answers the number of the last advance once it is at rest.
  for (;;) {
    const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
    pollfd ready{m.clockKit, POLLIN, 0};
    if (wait.count() <= 0 || poll(&ready, 1, static_cast<int>(wait.count()) + 1) == 0)
      return m.Fail("Advance: the door was still busy after " + std::to_string(deadline.count()) +
                    " ms; the screen:\n" + m.LastScreen());
    uint32_t atRest = 0;
    const ssize_t n = recv(m.clockKit, &atRest, sizeof atRest, 0);
    if (n == sizeof atRest && atRest == m.advances) break;
    if (n <= 0 && !(n < 0 && errno == EINTR)) {
      // The door has gone: its end of the clock closes with it.
      const int handle = m.endWatch ? m.endWatch->Handle() : -1;
      pollfd gone{handle, POLLIN, 0};
      if (handle >= 0) poll(&gone, 1, 5000);
      m.arrivals.WaitUntil([&] { return m.Settled(); }, 5s);
      return m.Fail("Advance: the door ended (" + m.EndStatus() + "); its last screen:\n" +
                    m.LastScreen());
    }
  }
  // What it sent before it came to rest is on the screens when this returns.
  m.arrivals.WaitUntil(
      [&] { return m.Settled(); },
      std::max(std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now()), 1ms));
  return true;
}

bool DoorRun::WaitFor(std::string_view text, std::chrono::milliseconds deadline) {
  return impl_->WaitOn(
      "WaitFor(\"" + std::string(text) + "\")", [&] { return impl_->callerScreen.Shows(text); },
      deadline);
}

bool DoorRun::WaitForRow(int row, std::string_view text, std::chrono::milliseconds deadline) {
  const std::string what = "WaitForRow(" + std::to_string(row) + ", \"" + std::string(text) + "\")";
  if (!impl_->RowInRange(what, row)) return false;
  return impl_->WaitOn(
      what, [&] { return impl_->callerScreen.Row(row).find(text) != std::string::npos; }, deadline);
}

bool DoorRun::WaitForSysop(std::string_view text, std::chrono::milliseconds deadline) {
  return impl_->WaitOn(
      "WaitForSysop(\"" + std::string(text) + "\")", [&] { return impl_->sysopScreen.Shows(text); },
      deadline, true);
}

bool DoorRun::WaitForSysopRow(int row, std::string_view text, std::chrono::milliseconds deadline) {
  const std::string what =
      "WaitForSysopRow(" + std::to_string(row) + ", \"" + std::string(text) + "\")";
  if (!impl_->RowInRange(what, row)) return false;
  return impl_->WaitOn(
      what, [&] { return impl_->sysopScreen.Row(row).find(text) != std::string::npos; }, deadline,
      true);
}

bool DoorRun::WaitForColour(int row, int column, int pcForeground, int pcBackground,
                            std::chrono::milliseconds deadline) {
  const std::string what = "WaitForColour(" + std::to_string(row) + ", " + std::to_string(column) +
                           ", " + std::to_string(pcForeground) + ", " +
                           std::to_string(pcBackground) + ")";
  if (!impl_->RowInRange(what, row)) return false;
  if (column < 1 || column > 80)
    return impl_->Fail(what + ": column " + std::to_string(column) + " is outside 1 to 80");
  return impl_->WaitOn(
      what,
      [&] {
        const Cell cell = impl_->callerScreen.CellAt(row, column);
        return cell.pcForeground == pcForeground &&
               (pcBackground < 0 || cell.pcBackground == pcBackground);
      },
      deadline);
}

std::string DoorRun::MonitorSocket() const {
  return impl_->monitorSocket;
}

std::string DoorRun::Failure() const {
  return impl_->failure;
}

std::string DoorRun::Row(int row) const {
  return impl_->callerScreen.Row(row);
}

Cell DoorRun::CellAt(int row, int column) const {
  return impl_->callerScreen.CellAt(row, column);
}

std::string DoorRun::Received() const {
  return impl_->callerScreen.Received();
}

std::string DoorRun::SysopRow(int row) const {
  return impl_->sysopScreen.Row(row);
}

int DoorRun::Wait(std::chrono::milliseconds deadline) {
  Impl& m = *impl_;
  if (m.reaped || m.pid < 0) return m.exitCode;
  // The door's time runs on as it needs from now on: what it does on its
  // way out (a last delay, output drained) waits for no Advance.
  if (m.clockKit >= 0) {
    const AdvanceMessage free{++m.advances, kRunFree};
    send(m.clockKit, &free, sizeof free, MSG_NOSIGNAL);
  }
  int status = 0;
  const bool ended = testkit::WaitForChild(m.pid, deadline, &status);
  if (!ended) {
    kill(m.pid, SIGKILL);
    waitpid(m.pid, &status, 0);
  }
  m.reaped = true;
  m.exitCode = ended && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return m.exitCode;
}

std::string DoorRun::Stderr() const {
  std::ifstream in(impl_->stderrPath, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace moki::testing
