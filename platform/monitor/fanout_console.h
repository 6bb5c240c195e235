// The sysop console with the monitor added: the local screen goes to the
// real console (when there is one) and to every watcher, and keys come from
// both. The node socket opens once the session has told which node this is.
//
// Idle cost: the hub's descriptors sit behind the console's one wait handle,
// and they are only looked at when the last wait found that handle ready,
// when the screen changed, or while someone is connected.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/monitor/monitor_hub.h"
#include "platform/notices.h"
#include "platform/wait_readiness.h"

namespace moki {

class FanOutConsole final : public SysopConsole {
 public:
  FanOutConsole(std::unique_ptr<SysopConsole> real, const Environment& env, Clock& clock,
                const WaitReadiness& readiness, NoticeSink& notices);

  bool Present() const override { return real_->Present(); }
  void Mirror(const VideoMemory& screen) override;
  bool KeyWaiting() override;
  uint8_t ReadKey() override;
  int WaitHandle() const override;
  int ServiceHandle() const override;
  int64_t KeyDueInMs() const override;
  void Release() override;
  void Resume() override;
  void Bell() override { real_->Bell(); }
  int TerminalHandle() const override { return real_->TerminalHandle(); }
  void Describe(const monitor::NodeFacts& facts) override;
  std::string ProgramRefusal() const override;
  int ProgramTerminal() const override;
  int ProgramRelayHandle() const override;
  void RelayProgram() override;
  ProgramAsker ProgramAskedBy() const override;

  // For tests: the hub once the socket is open.
  const MonitorHub* Hub() const { return hub_.get(); }

 private:
  enum class Source : uint8_t { kNone, kReal, kWatcher };
  void Open(uint8_t node);
  void ServiceWhenDue(bool screenChanged);
  void FollowRealHandle();
  bool ForAWatcher() const;

  std::unique_ptr<SysopConsole> real_;
  const Environment& env_;
  Clock& clock_;
  const WaitReadiness& readiness_;
  NoticeSink& notices_;
  std::unique_ptr<MonitorHub> hub_;
  bool opened_ = false;  // tried, whatever came of it
  uint64_t lastWaitSeen_ = 0;
  uint64_t lastGeneration_ = 0;
  Source scanFrom_ = Source::kNone;  // whose scan code follows a NUL just read
  Source lastKeyFrom_ = Source::kNone;
  std::string program_;
  int relayedTerminal_ = -1;  // a watcher's pty while its program runs
};

// The real console with the monitor around it, unless MOKI_MONITOR=off.
std::unique_ptr<SysopConsole> WithMonitor(std::unique_ptr<SysopConsole> real,
                                          const Environment& env, Clock& clock,
                                          const WaitReadiness& readiness, NoticeSink& notices);

}  // namespace moki
