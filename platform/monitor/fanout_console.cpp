// Opening the node socket when the node is known, and sharing the screen
// and the keyboard between the real console and the watchers.
#include "platform/monitor/fanout_console.h"

#include <errno.h>

#include "platform/monitor/monitor_place.h"
#include "platform/monitor/node_socket.h"

namespace moki {

std::unique_ptr<SysopConsole> WithMonitor(std::unique_ptr<SysopConsole> real,
                                          const Environment& env, Clock& clock,
                                          const WaitReadiness& readiness, NoticeSink& notices) {
  if (MonitorTurnedOff(env)) return real;
  return std::make_unique<FanOutConsole>(std::move(real), env, clock, readiness, notices);
}

FanOutConsole::FanOutConsole(std::unique_ptr<SysopConsole> real, const Environment& env,
                             Clock& clock, const WaitReadiness& readiness, NoticeSink& notices)
    : real_(std::move(real)),
      env_(env),
      clock_(clock),
      readiness_(readiness),
      notices_(notices),
      program_(program_invocation_short_name) {}

void FanOutConsole::Describe(const monitor::NodeFacts& facts) {
  if (!opened_) Open(facts.node);
  if (!hub_) return;
  monitor::NodeFacts described = facts;
  if (described.program.empty()) described.program = program_;
  hub_->SetFacts(described);
}

void FanOutConsole::Open(uint8_t node) {
  opened_ = true;
  auto tell = [this](const std::string& why) {
    notices_.Notice("\xfe No monitor socket: " + why + "; the door runs on without one\r\n");
  };
  const std::string directory = MonitorDirectory(env_);
  gid_t group = 0;
  if (const std::string why = PrepareMonitorDirectory(directory, &group); !why.empty()) {
    tell(why);
    return;
  }
  const std::string path = NodeSocketPath(directory, node);
  const NodeSocket socket = ListenOnNodeSocket(path, group);
  if (socket.fd < 0) {
    tell(socket.reason);
    return;
  }
  if (!socket.reason.empty())
    notices_.Notice("\xfe Monitor socket " + path + ": " + socket.reason + "\r\n");
  hub_ = std::make_unique<MonitorHub>(socket.fd, path, group, clock_, notices_);
  FollowRealHandle();
}

void FanOutConsole::FollowRealHandle() {
  if (hub_) hub_->WatchAlso(real_->WaitHandle());
}

// Looks at the hub only when it may have something: the last wait found the
// handle ready, the screen changed (a door busy writing may not wait for a
// while), or someone is connected.
void FanOutConsole::ServiceWhenDue(bool screenChanged) {
  if (!hub_) return;
  if (hub_->Connected() || screenChanged ||
      readiness_.ReadySince(hub_->WaitHandle(), lastWaitSeen_))
    hub_->Service();
}

void FanOutConsole::Mirror(const VideoMemory& screen) {
  real_->Mirror(screen);
  if (!hub_) return;
  const bool changed = screen.Generation() != lastGeneration_;
  lastGeneration_ = screen.Generation();
  ServiceWhenDue(changed);
  if (hub_->Connected()) hub_->Publish(screen);
}

bool FanOutConsole::KeyWaiting() {
  if (scanFrom_ != Source::kNone) return true;
  if (real_->KeyWaiting()) return true;
  if (!hub_) return false;
  FollowRealHandle();  // the console may have lost its terminal meanwhile
  if (!hub_->KeyWaiting() && readiness_.ReadySince(hub_->WaitHandle(), lastWaitSeen_))
    hub_->Service();
  return hub_->KeyWaiting();
}

uint8_t FanOutConsole::ReadKey() {
  Source from = scanFrom_;
  if (from == Source::kNone) from = real_->KeyWaiting() || !hub_ ? Source::kReal : Source::kWatcher;
  const uint8_t key = from == Source::kReal ? real_->ReadKey() : hub_->ReadKey();
  // A NUL's scan code comes from the same keyboard, never from the other.
  scanFrom_ = key == 0 && scanFrom_ == Source::kNone ? from : Source::kNone;
  lastKeyFrom_ = from;
  return key;
}

int FanOutConsole::WaitHandle() const {
  return hub_ ? hub_->WaitHandle() : real_->WaitHandle();
}

// Keys the real console has decoded, or an Esc it holds, are due as it
// says; a watcher's keys that came in one read are due at once.
int64_t FanOutConsole::KeyDueInMs() const {
  if (scanFrom_ != Source::kNone || (hub_ && hub_->KeyWaiting())) return 0;
  return real_->KeyDueInMs();
}

int FanOutConsole::ServiceHandle() const {
  return hub_ ? hub_->ServiceHandle() : real_->ServiceHandle();
}

ProgramAsker FanOutConsole::ProgramAskedBy() const {
  if (hub_ && lastKeyFrom_ == Source::kWatcher) return hub_->KeyReadFrom();
  return real_->ProgramAskedBy();
}

// A program started by a watcher's key runs at that watcher's terminal, on
// a pty relayed to it, whether or not the door has a console of its own.
bool FanOutConsole::ForAWatcher() const {
  return hub_ && lastKeyFrom_ == Source::kWatcher;
}

// The door's own console, if any, keeps the door's screen while a
// watcher's program runs; its keys wait until the program is over.
void FanOutConsole::Release() {
  if (ForAWatcher()) {
    hub_->WatchAlso(-1);
    relayedTerminal_ = hub_->StartProgram();
    if (relayedTerminal_ >= 0) return;
  }
  real_->Release();
  FollowRealHandle();
}

void FanOutConsole::Resume() {
  if (relayedTerminal_ >= 0) {
    hub_->EndProgram();
    relayedTerminal_ = -1;
  } else {
    real_->Resume();
  }
  FollowRealHandle();
}

int FanOutConsole::ProgramTerminal() const {
  return relayedTerminal_ >= 0 ? relayedTerminal_ : real_->ProgramTerminal();
}

int FanOutConsole::ProgramRelayHandle() const {
  return relayedTerminal_ >= 0 ? hub_->WaitHandle() : -1;
}

void FanOutConsole::RelayProgram() {
  if (relayedTerminal_ >= 0) hub_->RelayProgram();
}

// A program needs a terminal: a watcher with keys lends its own; a
// read-only watcher, or one gone, has none to lend.
std::string FanOutConsole::ProgramRefusal() const {
  if (!ForAWatcher() || hub_->CanRelayProgram()) return {};
  return "Programs cannot run on a monitor's terminal; the call goes on.";
}

}  // namespace moki
