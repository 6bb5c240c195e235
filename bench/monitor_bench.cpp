// What watchers cost a door: 16 MiB of ANSI art through the door's output
// path to a caller on a loopback socket, with 0, 1 and 8 moki-monitor
// watchers attached (each read by a thread of its own, as fast as it can),
// with 8 that never read, and with the monitor off. Prints the best MB/s of a few runs each and
// what the watchers received: frames and bytes, against the 16 MiB the
// caller got. Each run is timed from its first write to the last byte at the
// caller; over 16 MiB it lasts long enough for a watcher's cost to show.
//
//   monitor_bench [MiB]
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <stdlib.h>
#include <sys/socket.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <vector>

#include "bench_art.h"
#include "bench_door.h"
#include "drain.h"
#include "platform/monitor/fanout_console.h"
#include "platform/monitor/monitor_place.h"
#include "platform/monitor/watcher_link.h"

namespace moki {
namespace {

using Clock = std::chrono::steady_clock;
constexpr int kRuns = 3;

// A watcher in a thread: reads every frame the door sends, or none at all.
class BenchWatcher {
 public:
  BenchWatcher(const std::string& path, bool reads)
      : link_(path, monitor::Role::kWatch), thread_([this, reads] { Run(reads); }) {}
  ~BenchWatcher() {
    stop_ = true;
    thread_.join();
  }
  uint64_t Frames() const { return frames_.load(); }

 private:
  void Run(bool reads) {
    while (!stop_) {
      if (!reads) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
        continue;
      }
      if (!link_.Wait(-1, 10).door) continue;
      link_.Receive([this](const monitor::DoorMessage& m) {
        if (m.type == monitor::MessageType::kScreen) ++frames_;
      });
    }
  }
  WatcherLink link_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> frames_{0};
  std::thread thread_;
};

struct WatchedDoor : BenchDoor {
  std::string directory;
  WatchedDoor(const std::string& lineText, const std::string& dir, bool monitored)
      : directory(dir) {
    env.values["MOKI_MONITOR_DIR"] = dir;
    if (!monitored) env.values["MOKI_MONITOR"] = "off";
    console = WithMonitor(std::make_unique<NoConsole>(), env, clock, clock, notices);
    Start(lineText);
    rt->MirrorConsole();  // the node is known: the socket opens
  }
  const MonitorHub* Hub() const {
    const auto* fanOut = dynamic_cast<const FanOutConsole*>(console.get());
    return fanOut ? fanOut->Hub() : nullptr;
  }
  // Waits, as an idle door does, until Count watchers are in.
  bool Admit(int count) {
    for (int i = 0; i < 400 && count > 0 && (!Hub() || Hub()->Watching() < count); ++i) {
      const int handle = console->WaitHandle();
      clock.WaitForInput({&handle, 1}, 5);
      console->KeyWaiting();
      rt->MirrorConsole();
    }
    return count == 0 || (Hub() && Hub()->Watching() == count);
  }
};

// The text written as a door shows a file; the
// screen mirrored once a tick as the output path does; timed until the
// caller has it all.
double Show(WatchedDoor& door, const Drain& drain, const std::string& text) {
  const uint64_t target = drain.Received() + text.size();
  const auto start = Clock::now();
  WriteAsFileLines(*door.rt, text);
  while (drain.Received() < target) {
    door.rt->port.Flush();
    door.rt->MirrorWhenDue();
    std::this_thread::yield();
  }
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void Measure(const char* what, int watchers, bool reading, const std::string& text,
             bool monitored = true) {
  std::string dir = (std::filesystem::temp_directory_path() / "monitor-bench-XXXXXX").string();
  if (mkdtemp(dir.data()) == nullptr) return;
  {
    serial_tests::TcpPair tcp;
    int on = 1;
    setsockopt(tcp.ours, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    Drain drain(tcp.theirs);
    WatchedDoor door("fd:" + std::to_string(tcp.ours) + ":raw", dir, monitored);
    std::vector<std::unique_ptr<BenchWatcher>> attached;
    for (int i = 0; i < watchers; ++i)
      attached.push_back(
          std::make_unique<BenchWatcher>(NodeSocketPath(dir, door.rt->drop.nodeNumber), reading));
    if (!door.Admit(watchers)) std::fprintf(stderr, "%s: not every watcher got in\n", what);
    double best = 1e9;
    for (int run = 0; run < kRuns; ++run) best = std::min(best, Show(door, drain, text));
    uint64_t frames = 0;
    for (const auto& w : attached) frames += w->Frames();
    std::printf("%-26s %8.1f MB/s   frames a watcher: %llu\n", what, text.size() / best / 1e6,
                static_cast<unsigned long long>(watchers ? frames / watchers : 0));
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
}  // namespace moki

int main(int argc, char** argv) {
  const size_t mib = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 16;
  std::string source;
  const std::string text = moki::Payload(mib << 20, source);
  std::printf("%zu MiB of %s to a socket caller, best of %d runs\n", mib, source.c_str(),
              moki::kRuns);
  moki::Measure("MOKI_MONITOR=off", 0, true, text, false);
  moki::Measure("no watcher", 0, true, text);
  moki::Measure("1 watcher", 1, true, text);
  moki::Measure("8 watchers", 8, true, text);
  moki::Measure("8 watchers, none reading", 8, false, text);
  return 0;
}
