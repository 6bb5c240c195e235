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

// Reads a descriptor into a screen until it ends or the reader is stopped;
// tells the waits of each piece and of the end; a caller's terminal's
// answers go back.
class Reader {
 public:
  Reader(int fd, TerminalScreen& screen, Arrivals& arrivals, bool answers)
      : fd_(fd), screen_(screen), arrivals_(arrivals), answers_(answers), thread_([this] {
          Run();
        }) {}
  ~Reader() {
    stop_ = true;
    thread_.join();
  }

 private:
  void Run() {
    char buffer[4096];
    while (!stop_) {
      pollfd ready{fd_, POLLIN, 0};
      if (poll(&ready, 1, 20) <= 0) continue;
      const ssize_t n = read(fd_, buffer, sizeof buffer);
      if (n <= 0) break;
      screen_.Take(std::string_view(buffer, static_cast<std::size_t>(n)));
      if (answers_) WriteAll(fd_, screen_.TakeAnswers());
      arrivals_.Tell();
    }
    arrivals_.Tell();
  }
  int fd_;
  TerminalScreen& screen_;
  Arrivals& arrivals_;
  bool answers_;
  std::atomic<bool> stop_{false};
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
  explicit Impl(TerminalScreen::Feed callerFeed) : callerScreen(callerFeed) {}
  TerminalScreen callerScreen;
  TerminalScreen sysopScreen{TerminalScreen::Feed::kUtf8};
  Arrivals arrivals;
  std::unique_ptr<Reader> callerReader, sysopReader;
};

DoorRun::DoorRun(const TestNode& node, const std::string& program, const RunOptions& options)
    : impl_(std::make_unique<Impl>(CallerFeed(options.environment))) {
  Impl& m = *impl_;
  m.stderrPath = node.PathOf(".stderr");
  m.local = !node.Options().remoteCaller;
  // The monitor is on, as a sysop starts the door. Tests run side by side
  // on the same node numbers, so each node has its monitor directory.
  std::map<std::string, std::string> env = {{"PATH", "/usr/bin:/bin"},
                                            {"MOKI_CONSOLE", "none"},
                                            {"MOKI_MONITOR_DIR", node.PathOf(".monitor")}};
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
  for (const auto& [k, v] : options.environment) env[k] = v;
  // The door starts in the node: a program named from here is found first.
  std::vector<std::string> argv = {program.find('/') == std::string::npos
                                       ? program
                                       : std::filesystem::absolute(program).string()};
  argv.insert(argv.end(), options.arguments.begin(), options.arguments.end());
  ExecImage image(argv, env);  // the sysop's screen reader may run already
  if (!m.local) image.Inherit(listener.Descriptor());
  m.pid = fork();
  if (m.pid == 0) ExecDoor(node.Path(), m.stderrPath, image);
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

bool DoorRun::WaitFor(std::string_view text, std::chrono::milliseconds deadline) {
  return impl_->arrivals.WaitUntil([&] { return impl_->callerScreen.Shows(text); }, deadline);
}

bool DoorRun::WaitForRow(int row, std::string_view text, std::chrono::milliseconds deadline) {
  return impl_->arrivals.WaitUntil(
      [&] { return impl_->callerScreen.Row(row).find(text) != std::string::npos; }, deadline);
}

bool DoorRun::WaitForSysop(std::string_view text, std::chrono::milliseconds deadline) {
  return impl_->arrivals.WaitUntil([&] { return impl_->sysopScreen.Shows(text); }, deadline);
}

bool DoorRun::WaitForSysopRow(int row, std::string_view text, std::chrono::milliseconds deadline) {
  return impl_->arrivals.WaitUntil(
      [&] { return impl_->sysopScreen.Row(row).find(text) != std::string::npos; }, deadline);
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
