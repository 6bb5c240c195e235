// A sysop console for tests: keys are queued by the test, the mirror only
// counts how often it was asked to draw.
#pragma once

#include <algorithm>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/notices.h"

namespace moki::testing {

class FakeConsole final : public SysopConsole {
 public:
  std::deque<uint8_t> keys;
  int mirrors = 0;
  int bells = 0;
  bool present = true;
  std::string programRefusal;  // what a console with only a watcher's keys says
  ProgramAsker asker = ProgramAsker::kConsole;
  int serviceHandle = -1;  // stands for the monitor's connections

  // A lone Esc the terminal sent, held back as a decoder holds it: it
  // becomes the key 27 once the fake time (now) reaches escDueMs.
  std::function<int64_t()> now = [] { return int64_t{0}; };
  int64_t escDueMs = -1;

  void Type(std::string_view bytes) {
    for (char c : bytes) keys.push_back(static_cast<uint8_t>(c));
  }
  void HoldEsc(int64_t inMs) { escDueMs = now() + inMs; }
  bool Present() const override { return present; }
  void Mirror(const VideoMemory&) override { ++mirrors; }
  bool KeyWaiting() override {
    if (escDueMs >= 0 && now() >= escDueMs) {
      keys.push_back(27);
      escDueMs = -1;
    }
    return !keys.empty();
  }
  int64_t KeyDueInMs() const override {
    if (!keys.empty()) return 0;
    return escDueMs < 0 ? -1 : std::max<int64_t>(escDueMs - now(), 0);
  }
  uint8_t ReadKey() override {
    if (keys.empty()) return 0;
    uint8_t k = keys.front();
    keys.pop_front();
    return k;
  }
  int WaitHandle() const override { return -1; }
  int ServiceHandle() const override { return serviceHandle; }
  void Release() override {}
  void Resume() override {}
  int TerminalHandle() const override { return -1; }
  void Describe(const monitor::NodeFacts&) override {}
  void Bell() override { ++bells; }
  std::string ProgramRefusal() const override { return programRefusal; }
  ProgramAsker ProgramAskedBy() const override { return asker; }
  int ProgramTerminal() const override { return -1; }
  int ProgramRelayHandle() const override { return -1; }
  void RelayProgram() override {}
};

class RecordingNotices final : public NoticeSink {
 public:
  std::string text;
  void Notice(std::string_view t) override { text += t; }
};

}  // namespace moki::testing
