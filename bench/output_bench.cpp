// What the door's whole output path costs: 1 MiB of ANSI art (the files
// Debian's ansilove ships, repeated; made-up colour text when they are not
// there) written by a door through the output channel (AVATAR filter, code
// translator, port, local ANSI interpreter, ncurses mirror on a pty of its
// own), into (a) a pty and (b) a loopback TCP socket; and in the same run a
// plain write() loop of the same bytes, in 4096-byte blocks, into the same
// kind of sink. The far side is drained by a thread; a run ends when it has
// had every byte.
//
// Each sink has a CP437 caller (the bytes as they are) and a UTF-8 caller
// (the line translates; the plain loop then writes the UTF-8 form), run by
// turns; MB/s and system calls count the door's own bytes either way.
//
// Prints, per sink and character set, the best of three runs: MB/s of both,
// their ratio, system calls per KiB on the caller's line, and the user-space
// instructions per byte of the door's thread (a hardware counter through perf_event_open;
// "n/a" where the kernel does not allow it).
//
//   output_bench [MiB] [nomirror] [text]
// (nomirror leaves the sysop console out: under callgrind, which runs the
// door some fifty times slower, the mirror's once-a-tick redraws would
// count many times over; text writes plain text lines instead of the art.)
#include <dirent.h>
#include <linux/perf_event.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "bench_art.h"
#include "bench_door.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/ncurses_console.h"
#include "platform/notices.h"
#include "platform/posix_clock.h"
#include "platform/process.h"
#include "platform/serial/line_driver.h"
#include "platform/serial/line_fixture.h"
#include "platform/serial/utf8_codec.h"
#include "platform/signals.h"
#include "runtime/runtime.h"

namespace moki {
namespace {

using Clock = std::chrono::steady_clock;

// User-space instructions of the calling thread.
class InstructionCounter {
 public:
  InstructionCounter() {
    perf_event_attr attr{};
    attr.type = PERF_TYPE_HARDWARE;
    attr.size = sizeof attr;
    attr.config = PERF_COUNT_HW_INSTRUCTIONS;
    attr.disabled = 1;
    attr.exclude_kernel = 1;
    attr.exclude_hv = 1;
    fd_ = static_cast<int>(syscall(SYS_perf_event_open, &attr, 0, -1, -1, 0));
  }
  ~InstructionCounter() {
    if (fd_ >= 0) close(fd_);
  }
  bool Works() const { return fd_ >= 0; }
  void Start() {
    if (fd_ < 0) return;
    ioctl(fd_, PERF_EVENT_IOC_RESET, 0);
    ioctl(fd_, PERF_EVENT_IOC_ENABLE, 0);
  }
  uint64_t Stop() {
    if (fd_ < 0) return 0;
    ioctl(fd_, PERF_EVENT_IOC_DISABLE, 0);
    uint64_t count = 0;
    if (read(fd_, &count, sizeof count) != sizeof count) return 0;
    return count;
  }

 private:
  int fd_ = -1;
};

struct Figures {
  double seconds = 1e9;
  uint64_t calls = 0;
  uint64_t instructions = 0;
};

// The sysop console with its redraws counted and timed.
class TimedConsole final : public SysopConsole {
 public:
  explicit TimedConsole(std::unique_ptr<SysopConsole> inner) : inner_(std::move(inner)) {}
  bool Present() const override { return inner_->Present(); }
  void Mirror(const VideoMemory& screen) override {
    const auto start = Clock::now();
    inner_->Mirror(screen);
    seconds += std::chrono::duration<double>(Clock::now() - start).count();
    ++mirrors;
  }
  bool KeyWaiting() override { return inner_->KeyWaiting(); }
  uint8_t ReadKey() override { return inner_->ReadKey(); }
  int WaitHandle() const override { return inner_->WaitHandle(); }
  int ServiceHandle() const override { return inner_->ServiceHandle(); }
  int64_t KeyDueInMs() const override { return inner_->KeyDueInMs(); }
  void Release() override { inner_->Release(); }
  void Resume() override { inner_->Resume(); }
  int TerminalHandle() const override { return inner_->TerminalHandle(); }
  void Describe(const monitor::NodeFacts& facts) override { inner_->Describe(facts); }
  std::string ProgramRefusal() const override { return inner_->ProgramRefusal(); }
  int ProgramTerminal() const override { return inner_->ProgramTerminal(); }
  int ProgramRelayHandle() const override { return inner_->ProgramRelayHandle(); }
  void RelayProgram() override { inner_->RelayProgram(); }
  void Bell() override { inner_->Bell(); }
  ProgramAsker ProgramAskedBy() const override { return inner_->ProgramAskedBy(); }
  int mirrors = 0;
  double seconds = 0;

 private:
  std::unique_ptr<SysopConsole> inner_;
};

// A door's runtime on the line MOKI_COM1 names, with an ANSI caller and the
// sysop console on a pty of its own when one can be had.
struct Door : BenchDoor {
  serial_tests::PtyPair sysopPty;
  std::unique_ptr<Drain> sysopDrain;
  TimedConsole* timed = nullptr;

  Door(const std::string& lineText, bool mirror, LineCharset charset) {
    std::unique_ptr<SysopConsole> shown;
    if (mirror) shown = NcursesConsole::Open(sysopPty.path, "xterm-256color");
    if (shown) {
      sysopDrain = std::make_unique<Drain>(sysopPty.master);
      auto wrapped = std::make_unique<TimedConsole>(std::move(shown));
      timed = wrapped.get();
      console = std::move(wrapped);
    }
    Start(lineText, charset);
  }
  // The console lets go of its pty while the drain still reads it.
  ~Door() {
    rt.reset();
    console.reset();
  }
  bool HasMirror() const { return sysopDrain != nullptr; }
};

// The door writes the text the way a door shows a file: one write per line
// of at most 255 bytes, then waits for it to be gone.
Figures ThroughTheDoor(Door& door, const Drain& drain, const std::string& text, size_t wireBytes) {
  InstructionCounter counter;
  const uint64_t target = drain.Received() + wireBytes;
  const uint64_t callsBefore = door.line.SystemCalls();
  const auto start = Clock::now();
  counter.Start();
  WriteAsFileLines(*door.rt, text);
  door.rt->port.Flush();
  Figures f;
  f.instructions = counter.Stop();
  while (drain.Received() < target) {
    door.rt->port.Flush();
    std::this_thread::yield();
  }
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.calls = door.line.SystemCalls() - callsBefore;
  return f;
}

Figures PlainLoop(int fd, const Drain& drain, const std::string& text) {
  const uint64_t target = drain.Received() + text.size();
  Figures f;
  const auto start = Clock::now();
  for (size_t at = 0; at < text.size();) {
    pollfd ready{fd, POLLOUT, 0};
    ++f.calls;
    ssize_t n = write(fd, text.data() + at, std::min<size_t>(4096, text.size() - at));
    if (n > 0) {
      at += static_cast<size_t>(n);
    } else {
      ++f.calls;
      poll(&ready, 1, 100);
    }
  }
  while (drain.Received() < target) std::this_thread::yield();
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return f;
}

Figures Best(const Figures& a, const Figures& b) {
  return a.seconds <= b.seconds ? a : b;
}

void Report(const char* sink, const Figures& door, const Figures& plain, size_t bytes, bool counted,
            bool mirror) {
  const double mb = static_cast<double>(bytes) / 1e6;
  const double kib = static_cast<double>(bytes) / 1024;
  const double doorRate = mb / door.seconds, plainRate = mb / plain.seconds;
  char instructions[32] = "n/a";
  if (counted)
    std::snprintf(instructions, sizeof instructions, "%.1f",
                  static_cast<double>(door.instructions) / static_cast<double>(bytes));
  std::printf("%-12s %10.1f %10.1f %7.2f %12.2f %12.2f %10s  %s\n", sink, doorRate, plainRate,
              doorRate / plainRate, static_cast<double>(door.calls) / kib,
              static_cast<double>(plain.calls) / kib, instructions,
              mirror ? "ncurses mirror" : "no mirror");
}

// Redraws over all three runs of the door.
void ReportMirror(const Door& door) {
  if (!door.timed) return;
  std::printf("        %d redraws of the sysop's screen, %.1f ms each\n", door.timed->mirrors,
              door.timed->mirrors ? door.timed->seconds * 1e3 / door.timed->mirrors : 0.0);
}

// A pty as the caller's line, in raw mode so the plain loop's bytes arrive
// as written, with the door on its slave side.
struct PtySink {
  serial_tests::PtyPair pair;
  std::unique_ptr<Drain> drain;
  std::unique_ptr<Door> door;
  PtySink(bool mirror, LineCharset charset) {
    termios raw{};
    tcgetattr(pair.slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(pair.slave, TCSANOW, &raw);
    drain = std::make_unique<Drain>(pair.master);
    door = std::make_unique<Door>(pair.path, mirror, charset);
  }
  int fd() const { return pair.slave; }
};

// A loopback TCP connection as the caller's line.
struct SocketSink {
  serial_tests::TcpPair tcp;
  std::unique_ptr<Drain> drain;
  std::unique_ptr<Door> door;
  SocketSink(bool mirror, LineCharset charset) {
    int on = 1;
    setsockopt(tcp.ours, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    drain = std::make_unique<Drain>(tcp.theirs);
    door = std::make_unique<Door>("fd:" + std::to_string(tcp.ours) + ":raw", mirror, charset);
  }
  int fd() const { return tcp.ours; }
};

constexpr int kRuns = 3;

// A CP437 caller's door and a UTF-8 caller's, each beside a plain loop of
// the bytes its caller gets, run by turns so that the machine's noise falls
// on both alike; the best of the runs of each.
template <typename Sink>
void CompareCharsets(const char* name, const std::string& text, bool mirror, bool counted) {
  const LineCharset charsets[2] = {LineCharset::kCp437, LineCharset::kUtf8};
  const std::string wires[2] = {text, Cp437TextAsUtf8(text)};
  Sink cp437(mirror, charsets[0]), utf8(mirror, charsets[1]);
  Sink* sinks[2] = {&cp437, &utf8};
  Figures door[2], plain[2];
  for (int run = 0; run < kRuns; ++run) {
    for (int c = 0; c < 2; ++c) {
      Sink& sink = *sinks[c];
      door[c] = Best(door[c], ThroughTheDoor(*sink.door, *sink.drain, text, wires[c].size()));
      Figures loop = PlainLoop(sink.fd(), *sink.drain, wires[c]);
      loop.calls = loop.calls * text.size() / wires[c].size();  // a KiB of the door's bytes
      plain[c] = Best(plain[c], loop);
    }
  }
  for (int c = 0; c < 2; ++c) {
    const std::string label = std::string(name) + (c == 0 ? " cp437" : " utf8");
    Report(label.c_str(), door[c], plain[c], text.size(), counted, sinks[c]->door->HasMirror());
    ReportMirror(*sinks[c]->door);
  }
  std::printf("        %s: UTF-8 output at %.2f of CP437's throughput (%.2f bytes sent a byte)\n",
              name, door[0].seconds / door[1].seconds,
              static_cast<double>(wires[1].size()) / static_cast<double>(text.size()));
}

}  // namespace
}  // namespace moki

int main(int argc, char** argv) {
  using namespace moki;
  const size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 1;
  bool mirror = true, plainText = false;
  for (int i = 2; i < argc; ++i) {
    mirror = mirror && std::string(argv[i]) != "nomirror";
    plainText = plainText || std::string(argv[i]) == "text";
  }
  std::string source;
  const std::string text = ChosenPayload(mib << 20, source, plainText);
  const bool counted = InstructionCounter().Works();
  std::printf("%zu MiB of %s; best of %d runs\n", mib, source.c_str(), kRuns);
  std::printf("%-12s %10s %10s %7s %12s %12s %10s\n", "sink", "door MB/s", "plain MB/s", "ratio",
              "door sc/KiB", "plain sc/KiB", "instr/B");

  CompareCharsets<PtySink>("pty", text, mirror, counted);
  CompareCharsets<SocketSink>("socket", text, mirror, counted);
  return 0;
}
