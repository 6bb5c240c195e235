// What sending costs on the caller's line: 1 MiB through FossilPort's
// SendString into a pty and into a loopback TCP socket, next to a plain
// write() loop of the same bytes into the same kind of sink. The other side
// is drained by a thread, and each run ends when it has had every byte.
//
// Counters: bytes_per_second, and syscalls_per_KiB (the layer counts its
// own calls on the line; the plain loop counts its writes). The plain loop
// writes 4096-byte blocks (the size of the layer's transmit buffer) or
// 128-byte blocks.
// "Chunked" feeds the layer 128 bytes at a time with a flush after each, the
// way the output channel drives it; "PerCharacter" has a CharSentHook, so
// every character takes the status-and-transmit path of its own.
#include <benchmark/benchmark.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <termios.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>

#include "drain.h"
#include "platform/environment.h"
#include "platform/posix_clock.h"
#include "platform/serial/line_driver.h"
#include "platform/serial/line_fixture.h"
#include "platform/signals.h"
#include "runtime/serial/fossil.h"

namespace moki {
namespace {

constexpr size_t kTotal = 1 << 20;
constexpr size_t kChunk = 128;

std::string Payload() {
  std::string text(kTotal, '\0');
  for (size_t i = 0; i < kTotal; ++i) text[i] = static_cast<char>('A' + i % 26);
  return text;
}

// The test fixture's pty, its slave raw so the plain loop pays no line
// discipline the layer would not.
struct Pty : serial_tests::PtyPair {
  Pty() {
    termios raw{};
    tcgetattr(slave, &raw);
    cfmakeraw(&raw);
    tcsetattr(slave, TCSANOW, &raw);
  }
};

// The test fixture's loopback pair, without Nagle's delay on our end.
struct Tcp : serial_tests::TcpPair {
  Tcp() {
    int on = 1;
    setsockopt(ours, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
};

// The layer as the runtime holds it.
struct Layer {
  MapEnvironment env;
  NoSignals signals;
  PosixClock clock;
  SessionFlags flags;
  DoorHooks hooks;
  LineDriver driver{env, signals};
  FossilPort port{driver, clock, flags, hooks, signals};
  explicit Layer(std::string line) {
    env.values["MOKI_COM1"] = std::move(line);
    port.SetComPort(0);
    port.FossilInit([](std::string_view) {});
  }
};

void Report(benchmark::State& state, uint64_t calls) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kTotal));
  state.counters["syscalls_per_KiB"] =
      static_cast<double>(calls) / static_cast<double>(state.iterations() * (kTotal / 1024));
}

void SendThroughLayer(benchmark::State& state, Layer& layer, const Drain& drain, bool chunked) {
  const std::string text = Payload();
  uint64_t target = drain.Received();
  uint64_t before = layer.driver.SystemCalls();
  for (auto _ : state) {
    if (chunked) {
      for (size_t at = 0; at < kTotal; at += kChunk) {
        layer.port.SendString(std::string_view(text).substr(at, kChunk));
        layer.port.Flush();
      }
    } else {
      layer.port.SendString(text);
    }
    target += kTotal;
    drain.WaitFor(target, [&] { layer.port.Flush(); });
  }
  Report(state, layer.driver.SystemCalls() - before);
}

void PlainWrites(benchmark::State& state, int fd, const Drain& drain) {
  const size_t block = static_cast<size_t>(state.range(0));
  const std::string text = Payload();
  uint64_t target = drain.Received();
  uint64_t calls = 0;
  for (auto _ : state) {
    for (size_t at = 0; at < kTotal;) {
      ++calls;
      ssize_t n = write(fd, text.data() + at, std::min(block, kTotal - at));
      if (n > 0) at += static_cast<size_t>(n);
    }
    target += kTotal;
    drain.WaitFor(target, [] {});
  }
  Report(state, calls);
}

void BM_PtyLayer(benchmark::State& state) {
  Pty pty;
  Drain drain(pty.master);
  Layer layer(ttyname(pty.slave));
  SendThroughLayer(state, layer, drain, false);
}

// With a CharSentHook every character takes its own status and transmit call.
void BM_PtyLayerPerCharacter(benchmark::State& state) {
  Pty pty;
  Drain drain(pty.master);
  Layer layer(ttyname(pty.slave));
  uint64_t seen = 0;
  layer.hooks.charSentHook = [&seen](char) { ++seen; };
  SendThroughLayer(state, layer, drain, false);
  benchmark::DoNotOptimize(seen);
}

void BM_PtyLayerChunked(benchmark::State& state) {
  Pty pty;
  Drain drain(pty.master);
  Layer layer(ttyname(pty.slave));
  SendThroughLayer(state, layer, drain, true);
}

void BM_PtyPlainWrite(benchmark::State& state) {
  Pty pty;
  Drain drain(pty.master);
  PlainWrites(state, pty.slave, drain);
}

void BM_SocketLayer(benchmark::State& state) {
  Tcp tcp;
  Drain drain(tcp.theirs);
  Layer layer("fd:" + std::to_string(tcp.ours));
  SendThroughLayer(state, layer, drain, false);
}

void BM_SocketLayerChunked(benchmark::State& state) {
  Tcp tcp;
  Drain drain(tcp.theirs);
  Layer layer("fd:" + std::to_string(tcp.ours));
  SendThroughLayer(state, layer, drain, true);
}

void BM_SocketPlainWrite(benchmark::State& state) {
  Tcp tcp;
  Drain drain(tcp.theirs);
  PlainWrites(state, tcp.ours, drain);
}

// The plain loops write 4096-byte blocks, the layer's buffer size, and
// 128-byte blocks, the output channel's chunk, to set against "Chunked".
BENCHMARK(BM_PtyPlainWrite)->Arg(4096)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PtyLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PtyLayerPerCharacter)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_PtyLayerChunked)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketPlainWrite)->Arg(4096)->Arg(128)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketLayer)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_SocketLayerChunked)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace moki

BENCHMARK_MAIN();
