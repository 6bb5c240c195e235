// A serial driver for tests of the port: every call is written to a log (in
// order, with its argument), the status word is composed from plain fields a
// test sets, and transmitted bytes are kept.
#pragma once

#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/fossil_driver.h"

namespace moki::testing {

class FakeFossilDriver final : public FossilDriver {
 public:
  uint16_t initAnswer = fossil::kInitAnswer;
  bool carrier = true;
  bool outputEmpty = true;
  // Cleared, the buffer has no room: a caller who takes nothing.
  bool outputRoom = true;
  // When >= 0, the output buffer reports empty after this many more status requests.
  int drainsAfterStatuses = -1;
  // When set, a byte sent leaves the output buffer not empty.
  bool sendsFillTheBuffer = false;
  // When set, a flush sends all there is: the output buffer is empty after it.
  bool flushDrains = false;
  // When set, lowering DTR drops the carrier, as shutting a socket down does.
  bool dtrHangsUp = false;
  std::deque<uint8_t> received;
  std::string transmitted;
  int waitHandle = -1;
  std::string initFailure;                                          // what InitFailure says
  bool lineGone = false;                                            // what LineGone says
  InitFailureKind failureKind = InitFailureKind::kLineUnavailable;  // what InitFailureKindOf says
  // Shared with anything else that logs, so a test sees one sequence.
  std::vector<std::string>* log = &ownLog;
  std::vector<std::string> ownLog;

  uint16_t Init(uint16_t port) override {
    Log("Init " + std::to_string(port));
    return initAnswer;
  }
  void Deinit() override { Log("Deinit"); }
  uint16_t Status() override {
    Log("Status");
    if (drainsAfterStatuses == 0) outputEmpty = true;
    if (drainsAfterStatuses >= 0) --drainsAfterStatuses;
    uint16_t word = 0;
    if (carrier) word |= fossil::kCarrier;
    if (!received.empty()) word |= fossil::kDataReady;
    if (outputEmpty) word |= fossil::kOutputEmpty;
    if (outputRoom) word |= fossil::kOutputRoom;
    return word;
  }
  void Transmit(uint8_t ch) override {
    Log("Transmit");
    transmitted.push_back(static_cast<char>(ch));
    if (sendsFillTheBuffer) outputEmpty = false;
  }
  uint8_t Receive() override {
    Log("Receive");
    if (received.empty()) return 0;
    uint8_t ch = received.front();
    received.pop_front();
    return ch;
  }
  void SetDtr(bool raise) override {
    Log(raise ? "SetDtr 1" : "SetDtr 0");
    if (!raise && dtrHangsUp) carrier = false;
  }
  void PurgeOutput() override { Log("PurgeOutput"); }
  void Break(bool on) override { Log(on ? "Break 1" : "Break 0"); }
  void Flush() override {
    Log("Flush");
    if (flushDrains) outputEmpty = true;
  }
  int WaitHandle() const override { return waitHandle; }
  int RoomHandle() const override { return roomHandle; }
  int roomHandle = -1;
  int64_t HeldInputDueInMs() const override { return heldDueInMs; }
  int64_t heldDueInMs = -1;
  void SetCallerWait(CallerWait* wait) override { callerWait = wait; }
  CallerWait* callerWait = nullptr;
  std::string InitFailure() const override { return initFailure; }
  bool LineGone() const override { return lineGone; }
  InitFailureKind InitFailureKindOf() const override { return failureKind; }
  void OfferLine(uint16_t port, const BbsLine& line) override {
    offered = line;
    const std::string at = std::to_string(port);
    switch (line.kind) {
      case BbsLine::Kind::kSocket:
        Log("OfferSocket " + at + " " + std::to_string(line.descriptor) +
            (line.telnet ? "" : " raw"));
        break;
      case BbsLine::Kind::kStdio:
        Log("OfferStdio " + at);
        break;
      case BbsLine::Kind::kNone:
        Log("OfferNone " + at);
        break;
    }
  }
  std::optional<BbsLine> offered;

  bool socketOrTelnet = false;  // what SocketOrTelnetLine says
  bool SocketOrTelnetLine() const override { return socketOrTelnet; }

  LineCharset charset = LineCharset::kCp437;
  // What CursorReport answers once a watch has started.
  std::optional<CursorPosition> cursorReport;
  void SetCharset(LineCharset c) override {
    Log(c == LineCharset::kUtf8 ? "SetCharset utf8" : "SetCharset cp437");
    charset = c;
  }
  void WatchCursorReport(uint32_t ms) override {
    Log("WatchCursorReport " + std::to_string(ms));
    watching = true;
  }
  std::optional<CursorPosition> CursorReport() override {
    return watching ? cursorReport : std::nullopt;
  }
  bool watching = false;

  void Log(std::string entry) { log->push_back(std::move(entry)); }
};

}  // namespace moki::testing
