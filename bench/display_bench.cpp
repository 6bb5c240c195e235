// What a sysop's ANSI screen costs on its way to a caller: a 16 MiB .ANS
// display file (ansilove's art, repeated) shown with ShowDisplayFile, paging
// off and no stop keys, to a caller on a loopback TCP socket; and in the
// same run `cat` of the same file into the same socket. The far side is
// drained by a thread, and each of them is timed alike: from just before
// the first write (the door's call, cat's fork) to the last byte's arrival
// at the caller. Over 16 MiB the kernel's socket buffers, cat's process
// start and the door's search for the file are each a small part of it.
//
// Also shown: the same display watched for the stop keys "sS", as a
// display-file code shows it.
//
// Each run shows the door, the door with stop keys and cat in turn. Prints
// the best MB/s of each, the ratio cat/door as the median of the runs' own
// ratios, and system calls per KiB of the I/O alone: the file's opens and
// reads and the line's calls for the door; cat's opens and reads of the
// file and its writes to the socket, counted once by strace (when it is
// installed) with its process start left out.
//
//   display_bench [MiB] [text]
// (text shows plain text lines instead of the art)
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "bench_art.h"
#include "bench_door.h"

namespace moki {
namespace {

constexpr int kRuns = 5;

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

Figures ThroughTheDoor(Door& door, Drain& drain, uint64_t bytes, const PString& stopKeys) {
  drain.Expect(bytes);
  const uint64_t before = door.line.SystemCalls() + door.fileCalls;
  if (door.rt->display.ShowDisplayFile("ART", stopKeys, false) != DisplayFiles::kSentToEnd)
    std::fprintf(stderr, "the display did not end normally\n");
  Figures f;
  f.seconds = drain.RunSeconds([&] { door.rt->port.Flush(); });
  f.calls = door.line.SystemCalls() + door.fileCalls - before;
  return f;
}

// cat with the socket as its standard output.
Figures Cat(int fd, Drain& drain, const std::string& path, uint64_t bytes) {
  drain.Expect(bytes);
  const pid_t child = fork();
  if (child == 0) {
    dup2(fd, 1);
    execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  Figures f;
  f.seconds = drain.RunSeconds([] {});
  int status = 0;
  waitpid(child, &status, 0);
  return f;
}

// The descriptor a line of strace's output works on: its first argument,
// or -1 when that is not a number.
int FirstArgument(const std::string& line) {
  const std::size_t open = line.find('(');
  if (open == std::string::npos) return -1;
  char* end = nullptr;
  const long fd = std::strtol(line.c_str() + open + 1, &end, 10);
  return end != line.c_str() + open + 1 && *end == ',' ? static_cast<int>(fd) : -1;
}

// cat's system calls on the file and the socket alone, counted once by
// strace (not in the timed runs): its loader's and libc's calls are left
// out, as the door's process start is.
uint64_t CatCalls(int fd, const std::string& path, const std::string& dir) {
  const std::string trace = dir + "cat.strace";
  const pid_t child = fork();
  if (child == 0) {
    dup2(fd, 1);
    execlp("strace", "strace", "-qq", "-o", trace.c_str(), "-e",
           "trace=openat,read,write,readv,writev,sendfile,splice,copy_file_range", "cat",
           path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return 0;
  std::ifstream in(trace);
  std::string line;
  int file = -1;
  uint64_t calls = 0;
  const std::string quoted = "\"" + path + "\"";
  while (std::getline(in, line)) {
    if (line.starts_with("openat(") && line.find(quoted) != std::string::npos) {
      const std::size_t equals = line.rfind("= ");
      if (equals != std::string::npos) file = std::atoi(line.c_str() + equals + 2);
      ++calls;
      continue;
    }
    const int used = FirstArgument(line);
    // A copy between the two (sendfile, splice) counts once, by either end.
    if (used == 1 || (file >= 0 && used == file)) ++calls;
  }
  std::remove(trace.c_str());
  return calls;
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

}  // namespace
}  // namespace moki

int main(int argc, char** argv) {
  using namespace moki;
  const size_t mib = argc > 1 ? static_cast<size_t>(std::atoi(argv[1])) : 16;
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
  std::vector<double> doorRatios, stopRatios;
  for (int run = 0; run < kRuns; ++run) {
    const Figures door1 = ThroughTheDoor(door, drain, text.size(), "");
    const Figures stop1 = ThroughTheDoor(door, drain, text.size(), "sS");
    const Figures cat1 = Cat(tcp.ours, drain, path, text.size());
    doorRatios.push_back(cat1.seconds / door1.seconds);
    stopRatios.push_back(cat1.seconds / stop1.seconds);
    d = Best(d, door1);
    s = Best(s, stop1);
    c = Best(c, cat1);
  }
  const uint64_t catCalls = CatCalls(tcp.ours, path, dir);
  while (drain.Received() < (3 * kRuns + 1) * text.size()) std::this_thread::yield();

  const double mb = static_cast<double>(text.size()) / 1e6;
  const double kib = static_cast<double>(text.size()) / 1024;
  std::printf("%zu MiB display file of %s, paging off, loopback socket; %d runs of the three\n",
              mib, source.c_str(), kRuns);
  std::printf(
      "timed from the first write to the last byte at the caller; calls of the I/O alone\n");
  std::printf("%-8s %10s %8s %12s\n", "", "best MB/s", "ratio", "calls/KiB");
  std::printf("%-8s %10.1f %8.3f %12.2f\n", "door", mb / d.seconds, Median(doorRatios),
              static_cast<double>(d.calls) / kib);
  // With stop keys watched, each 128-byte chunk looks for a key first.
  std::printf("%-8s %10.1f %8.3f %12.2f\n", "door sS", mb / s.seconds, Median(stopRatios),
              static_cast<double>(s.calls) / kib);
  if (catCalls > 0) {
    std::printf("%-8s %10.1f %8.3f %12.2f\n", "cat", mb / c.seconds, 1.0,
                static_cast<double>(catCalls) / kib);
  } else {
    std::printf("%-8s %10.1f %8.3f %12s\n", "cat", mb / c.seconds, 1.0, "n/a");
  }
  std::printf("(ratio: cat's time over the door's, the median of the runs' own)\n");
  std::remove(path.c_str());
  rmdir(pattern);
  return 0;
}
