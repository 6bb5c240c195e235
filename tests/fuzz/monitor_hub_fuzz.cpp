// The door's side of the monitor as a whole, on real sockets: a script of
// many connections (watchers, read-only watchers, lists, silent ones, ones
// that send anything at all, in any pieces, and go at any moment) against
// one door that mirrors its screen, takes keys into a bounded queue or lets
// them pile up, runs a watcher's program on its relayed pty, and lets time
// pass on a fake clock. The door waits as its input poll does: on the
// console's wait handle while its key queue has room, on the service handle
// once it is full.
//
// Checked: no crash or leak; never more watchers than the hub allows; every
// NUL the door reads has its scan code ready behind it; whenever a new
// connection waits, the handle the door would sleep on is readable; and
// after the script, with the silent connections still open and their time
// up, a new watcher is let in and greeted and a list gets its facts.
#include <fuzzer/FuzzedDataProvider.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "fakes/fake_clock.h"
#include "fakes/fake_console.h"
#include "platform/monitor/fanout_console.h"
#include "platform/monitor/monitor_place.h"
#include "platform/monitor/node_socket.h"
#include "support/monitor_protocol.h"

namespace {

using moki::monitor::MessageType;
using moki::monitor::Role;

constexpr uint8_t kNode = 3;
constexpr std::size_t kMostConnections = 40;
constexpr std::size_t kKeyQueue = 250;  // the input poll's
constexpr int kRoundsToAnswer = 20;

const std::string& Directory() {
  static const std::string directory = [] {
    std::string pattern = "/tmp/moki-hub-fuzz-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) std::abort();
    return pattern + "/monitor";
  }();
  return directory;
}

struct Connection {
  int fd = -1;
  bool sent = false;  // sent any byte at all
  moki::monitor::DoorStreamDecoder decoder;
  bool greeted = false;
  bool facts = false;

  // Reads what is there; false once the door has closed it.
  bool Pump() {
    uint8_t buffer[8192];
    for (;;) {
      const ssize_t n = recv(fd, buffer, sizeof buffer, MSG_DONTWAIT);
      if (n == 0) return false;
      if (n < 0) return errno == EAGAIN || errno == EWOULDBLOCK;
      if (!decoder.Feed({buffer, static_cast<std::size_t>(n)},
                        [&](const moki::monitor::DoorMessage& m) {
                          if (m.type == MessageType::kHello) greeted = true;
                          if (m.type == MessageType::kFacts) facts = true;
                        }))
        return false;
    }
  }
  void Send(const std::string& bytes) {
    if (!bytes.empty() && send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL) > 0)
      sent = true;
  }
};

class Door {
 public:
  Door() {
    env_.values["MOKI_MONITOR_DIR"] = Directory();
    auto real = std::make_unique<moki::testing::FakeConsole>();
    real_ = real.get();
    console_ =
        std::make_unique<moki::FanOutConsole>(std::move(real), env_, clock_, readiness_, notices_);
    moki::monitor::NodeFacts facts;
    facts.node = kNode;
    facts.userName = "Fuzz Caller";
    console_->Describe(facts);
    if (console_->Hub() == nullptr) std::abort();
  }
  ~Door() {
    if (programRunning_) console_->Resume();
  }

  std::string Path() const { return moki::NodeSocketPath(Directory(), kNode); }

  // The wait of the door's input poll.
  int SleepsOn() const {
    return keys_.size() < kKeyQueue ? console_->WaitHandle() : console_->ServiceHandle();
  }
  bool WaitWouldWake() const {
    pollfd look{SleepsOn(), POLLIN, 0};
    return look.fd >= 0 && poll(&look, 1, 0) == 1;
  }

  void Round(bool change) {
    if (change) screen_.At(counter_ % 80, counter_ / 80 % 25) = {static_cast<uint8_t>(counter_), 7};
    ++counter_;
    screen_.Touch();
    if (programRunning_) {
      console_->RelayProgram();
      return;
    }
    console_->Mirror(screen_);
  }
  // One key into the queue, as the input poll takes one per look.
  void TakeKey() {
    if (programRunning_ || keys_.size() >= kKeyQueue || !console_->KeyWaiting()) return;
    const uint8_t key = console_->ReadKey();
    keys_.push_back(key);
    if (key == 0) {
      if (!console_->KeyWaiting()) std::abort();  // a scan code always follows its NUL
      keys_.push_back(console_->ReadKey());
    }
  }
  void UseKeys(std::size_t count) {
    while (count-- > 0 && !keys_.empty()) keys_.pop_front();
  }
  void TypeAtConsole(const std::string& keys) { real_->Type(keys); }
  void Pass(int64_t ms) { clock_.Advance(ms); }

  // A program from the last key's watcher, as Alt-J would start it.
  void StartProgram() {
    if (programRunning_ || !console_->ProgramRefusal().empty()) return;
    console_->Release();
    programRunning_ = true;
  }
  void ProgramWrites(const std::string& bytes) {
    const int terminal = programRunning_ ? console_->ProgramTerminal() : -1;
    if (terminal >= 0 && !bytes.empty()) (void)!write(terminal, bytes.data(), bytes.size());
  }
  void EndProgram() {
    if (!programRunning_) return;
    console_->Resume();
    programRunning_ = false;
  }
  bool ProgramRunning() const { return programRunning_; }
  int Watching() const { return console_->Hub()->Watching(); }

 private:
  moki::MapEnvironment env_;
  moki::testing::FakeClock clock_;
  moki::AlwaysReady readiness_;
  moki::testing::RecordingNotices notices_;
  moki::testing::FakeConsole* real_ = nullptr;
  std::unique_ptr<moki::FanOutConsole> console_;
  moki::VideoMemory screen_;
  std::deque<uint8_t> keys_;
  unsigned counter_ = 0;
  bool programRunning_ = false;
};

std::string Frame(FuzzedDataProvider& input) {
  std::string bytes;
  switch (input.ConsumeIntegralInRange(0, 5)) {
    case 0:
      moki::monitor::AppendWatcherHello(
          bytes, static_cast<Role>(input.ConsumeIntegralInRange(0, 3)),
          input.ConsumeBool() ? moki::monitor::kVersion : input.ConsumeIntegral<uint8_t>());
      break;
    case 1: {
      const std::vector<uint8_t> keys =
          input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange(1, 40));
      if (!keys.empty()) moki::monitor::AppendKeys(bytes, keys);
      break;
    }
    case 2: {
      const std::string keys = input.ConsumeRandomLengthString(64);
      if (!keys.empty()) moki::monitor::AppendProgramKeys(bytes, keys);
      break;
    }
    default:
      bytes = input.ConsumeRandomLengthString(128);
      break;
  }
  // Cut anywhere: the rest of a frame may never come.
  if (input.ConsumeBool() && !bytes.empty())
    bytes.resize(input.ConsumeIntegralInRange<std::size_t>(1, bytes.size()));
  return bytes;
}

// A new connection, and the door's wait woken by it.
Connection* Connect(Door& door, std::vector<std::unique_ptr<Connection>>& all) {
  auto connection = std::make_unique<Connection>();
  connection->fd = moki::ConnectToNodeSocket(door.Path());
  if (connection->fd < 0) return nullptr;  // a full queue: the door is behind
  if (!door.ProgramRunning() && !door.WaitWouldWake()) std::abort();
  all.push_back(std::move(connection));
  return all.back().get();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  Door door;
  std::vector<std::unique_ptr<Connection>> connections;
  auto pick = [&]() -> Connection* {
    if (connections.empty()) return nullptr;
    return connections[input.ConsumeIntegralInRange<std::size_t>(0, connections.size() - 1)].get();
  };
  while (input.remaining_bytes() > 0) {
    switch (input.ConsumeIntegralInRange(0, 12)) {
      case 0:
      case 1:
        if (connections.size() < kMostConnections) Connect(door, connections);
        break;
      case 2:
      case 3:
        if (Connection* c = pick()) c->Send(Frame(input));
        break;
      case 4:
        if (Connection* c = pick()) c->Pump();
        break;
      case 5:
        if (!connections.empty()) {
          const std::size_t i =
              input.ConsumeIntegralInRange<std::size_t>(0, connections.size() - 1);
          close(connections[i]->fd);
          connections.erase(connections.begin() + static_cast<std::ptrdiff_t>(i));
        }
        break;
      case 6:
        door.Round(input.ConsumeBool());
        break;
      case 7:
        for (int i = input.ConsumeIntegralInRange(1, 300); i > 0; --i) door.TakeKey();
        break;
      case 8:
        door.UseKeys(input.ConsumeIntegralInRange<std::size_t>(0, 300));
        break;
      case 9:
        door.Pass(input.ConsumeIntegralInRange<int64_t>(0, 3000));
        break;
      case 10:
        if (!door.ProgramRunning()) {
          door.StartProgram();
        } else if (input.ConsumeBool()) {
          door.ProgramWrites(input.ConsumeRandomLengthString(256));
        } else {
          door.EndProgram();
        }
        break;
      case 11:
        door.TypeAtConsole(input.ConsumeRandomLengthString(8));
        break;
      case 12:
        // A watcher leaning on a key: more than the door's queue holds.
        if (Connection* c = pick()) {
          std::string frames;
          moki::monitor::AppendWatcherHello(frames, Role::kWatch);
          const std::vector<uint8_t> keys(32, input.ConsumeIntegral<uint8_t>() | 1);
          for (int i = input.ConsumeIntegralInRange(1, 8); i > 0; --i)
            moki::monitor::AppendKeys(frames, keys);
          c->Send(frames);
        }
        break;
    }
    if (door.Watching() > moki::MonitorHub::kMostWatchers) std::abort();
  }
  door.EndProgram();

  // Whoever said anything goes; the silent ones stay, past their time.
  std::erase_if(connections, [](const std::unique_ptr<Connection>& c) {
    if (!c->sent) return false;
    close(c->fd);
    return true;
  });
  // The door sees those go, and takes in whatever still waits, before the
  // silent ones' time runs out.
  for (int round = 0; round < kRoundsToAnswer; ++round) door.Round(false);
  door.Pass(3000);
  for (Role role : {Role::kWatch, Role::kList}) {
    Connection* fresh = nullptr;
    for (int round = 0; round < kRoundsToAnswer && !fresh; ++round) {
      fresh = Connect(door, connections);
      door.Round(false);
    }
    if (!fresh) std::abort();  // its queue stayed full
    std::string hello;
    moki::monitor::AppendWatcherHello(hello, role);
    fresh->Send(hello);
    bool answered = false;
    for (int round = 0; round < kRoundsToAnswer && !answered; ++round) {
      if (!door.WaitWouldWake() && round == 0) std::abort();  // the door would sleep on
      door.Round(false);
      fresh->Pump();
      answered = role == Role::kList ? fresh->facts : fresh->greeted;
    }
    if (!answered) std::abort();
  }
  for (const auto& c : connections) close(c->fd);
  return 0;
}
