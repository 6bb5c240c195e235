// What a sysop's ANSI screen costs on its way to a caller: a 1 MiB .ANS
// display file (ansilove's art, repeated) shown with ShowDisplayFile, paging
// off and no stop keys, to a caller on a loopback TCP socket; and in the
// same run `cat` of the same file into the same kind of socket. The far side
// is drained by a thread; a run ends when it has had every byte.
//
// Also shown: the same display watched for the stop keys "sS", as a
// display-file code shows it.
//
// Prints the best of three runs of each: MB/s, the ratio door/cat, and
// system calls per KiB (the door's: its line's calls and the file's reads
// and opens; cat's: counted once by strace, when it is installed).
//
//   display_bench [MiB] [text]
// (text shows plain text lines instead of the art)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "bench_art.h"
#include "bench_door.h"

namespace moki {
namespace {

using Clock = std::chrono::steady_clock;

struct Figures {
  double seconds = 1e9;
  uint64_t calls = 0;
};

Figures Best(const Figures& a, const Figures& b) {
  return a.seconds <= b.seconds ? a : b;
}

// A door's runtime with an ANSI caller on the socket, no sysop console,
// counting the file layer's calls as well.
struct Door : BenchDoor {
  uint64_t fileCalls = 0;

  Door(int fd, const std::string& dir) {
    files.SetFaultHook([this](std::string_view, std::string_view) {
      ++fileCalls;
      return 0;
    });
    Start("fd:" + std::to_string(fd) + ":raw");
    rt->kit.programDirectory = dir;
    rt->exitInfo.record.SetU16(ExitInfoRecord::kScreenLength, 24);
  }
};

Figures ThroughTheDoor(Door& door, const Drain& drain, uint64_t bytes, const PString& stopKeys) {
  const uint64_t target = drain.Received() + bytes;
  const uint64_t before = door.line.SystemCalls() + door.fileCalls;
  const auto start = Clock::now();
  if (door.rt->display.ShowDisplayFile("ART", stopKeys, false) != DisplayFiles::kSentToEnd)
    std::fprintf(stderr, "the display did not end normally\n");
  while (drain.Received() < target) {
    door.rt->port.Flush();
    std::this_thread::yield();
  }
  Figures f;
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  f.calls = door.line.SystemCalls() + door.fileCalls - before;
  return f;
}

// cat with the socket as its standard output.
Figures Cat(int fd, const Drain& drain, const std::string& path, uint64_t bytes) {
  const uint64_t target = drain.Received() + bytes;
  const auto start = Clock::now();
  const pid_t child = fork();
  if (child == 0) {
    dup2(fd, 1);
    execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  while (drain.Received() < target) std::this_thread::yield();
  Figures f;
  f.seconds = std::chrono::duration<double>(Clock::now() - start).count();
  return f;
}

// cat's system calls, counted once by strace (not in the timed runs).
uint64_t CatCalls(int fd, const std::string& path, const std::string& dir) {
  const std::string summary = dir + "cat.strace";
  const pid_t child = fork();
  if (child == 0) {
    dup2(fd, 1);
    execlp("strace", "strace", "-qq", "-c", "-o", summary.c_str(), "cat", path.c_str(),
           static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  std::ifstream in(summary);
  std::string line, last;
  while (std::getline(in, line))
    if (line.find("total") != std::string::npos) last = line;
  // "100.00    0.000123     1  213     3  total": calls are the fourth column.
  std::istringstream words(last);
  std::string percent, seconds, usecs;
  uint64_t calls = 0;
  words >> percent >> seconds >> usecs >> calls;
  return calls;
}

}  // namespace
}  // namespace moki

int main(int argc, char** argv) {
  using namespace moki;
  const size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 1;
  std::string source;
  const bool plainText = argc > 2 && std::string(argv[2]) == "text";
  const std::string text = ChosenPayload(mib << 20, source, plainText);
  char pattern[] = "/tmp/moki-display-bench-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  const std::string dir = std::string(pattern) + "/";
  const std::string path = dir + "ART.ANS";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }

  serial_tests::TcpPair tcp;
  int on = 1;
  setsockopt(tcp.ours, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  Drain drain(tcp.theirs);
  Door door(tcp.ours, dir);
  Figures d, s, c;
  for (int run = 0; run < 3; ++run) {
    d = Best(d, ThroughTheDoor(door, drain, text.size(), ""));
    s = Best(s, ThroughTheDoor(door, drain, text.size(), "sS"));
    c = Best(c, Cat(tcp.ours, drain, path, text.size()));
  }
  const uint64_t catCalls = CatCalls(tcp.ours, path, dir);
  while (drain.Received() < 10 * text.size()) std::this_thread::yield();

  const double mb = static_cast<double>(text.size()) / 1e6;
  const double kib = static_cast<double>(text.size()) / 1024;
  std::printf("%zu MiB display file of %s, paging off, loopback socket; best of 3 runs\n", mib,
              source.c_str());
  std::printf("%-8s %10s %8s %12s\n", "", "MB/s", "ratio", "calls/KiB");
  std::printf("%-8s %10.1f %8.3f %12.2f\n", "door", mb / d.seconds, c.seconds / d.seconds,
              static_cast<double>(d.calls) / kib);
  // With stop keys watched, each 128-byte chunk looks for a key first.
  std::printf("%-8s %10.1f %8.3f %12.2f\n", "door sS", mb / s.seconds, c.seconds / s.seconds,
              static_cast<double>(s.calls) / kib);
  if (catCalls > 0) {
    std::printf("%-8s %10.1f %8.3f %12.2f\n", "cat", mb / c.seconds, 1.0,
                static_cast<double>(catCalls) / kib);
  } else {
    std::printf("%-8s %10.1f %8.3f %12s\n", "cat", mb / c.seconds, 1.0, "n/a");
  }
  std::remove((dir + "cat.strace").c_str());
  std::remove(path.c_str());
  rmdir(pattern);
  return 0;
}
