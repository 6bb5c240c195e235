// The serial driver of this platform: the FOSSIL calls over whichever line
// MOKI_COMn names for the port (see line_setting.h).
//
// Like a FOSSIL driver it keeps its own transmit buffer: Transmit appends,
// and the buffer goes to the line in one write when it is full and at every
// Flush (the runtime flushes at each input poll). A full buffer that the
// line does not take grows past its capacity instead of waiting inside a
// send; the status word then shows no room, and the runtime's next poll
// waits for room while it serves everything else. Only a buffer at its
// limit waits here, in poll(), while carrier holds, taking in what the
// caller sends meanwhile, so neither side can block the other.
//
// Status is asked once per character sent, so it costs no system call: the
// line is looked at (poll, modem lines, output queue, one read) at most once
// per refresh interval, and every read and write result counts too. Between
// the characters of a send even the clock is read only every 64th request;
// a Flush ends such a burst. So a key or a hang-up is seen at the first
// status request a millisecond after the last look. Once a hang-up has been
// seen it stays: carrier is gone for the rest of the open.
//
// For a caller whose terminal speaks UTF-8 the driver translates both ways
// (utf8_codec.h), below the telnet framing; everything above it stays CP437.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/environment.h"
#include "platform/fossil_driver.h"
#include "platform/key_decoder.h"
#include "platform/serial/byte_queue.h"
#include "platform/serial/connect_line.h"
#include "platform/serial/cursor_report.h"
#include "platform/serial/line.h"
#include "platform/serial/line_open.h"
#include "platform/serial/line_setting.h"
#include "platform/serial/telnet_codec.h"
#include "platform/serial/utf8_codec.h"
#include "platform/signals.h"

namespace moki {

class LineDriver final : public FossilDriver {
 public:
  // Monotonic microseconds; tests pass their own to step time.
  using Microseconds = std::function<int64_t()>;

  static constexpr size_t kTransmitCapacity = 4096;
  // How far a full buffer may grow until the runtime's next poll waits for
  // room: far more than a door writes between two polls.
  static constexpr size_t kTransmitLimit = 64 * 1024;
  static constexpr size_t kReceiveCapacity = 4096;
  static constexpr int64_t kRefreshIntervalUs = 1000;
  // How long one wait in poll() lasts before carrier and signals are looked at again.
  static constexpr int kWaitSliceMs = 200;

  LineDriver(const Environment& env, const EndSignals& signals, Microseconds now = {});
  ~LineDriver() override;

  uint16_t Init(uint16_t port) override;
  void Deinit() override;
  uint16_t Status() override;
  void Transmit(uint8_t ch) override;
  void TransmitRun(std::span<const uint8_t> text) override;
  uint8_t Receive() override;
  void SetDtr(bool raise) override;
  void PurgeOutput() override;
  void Break(bool on) override;
  void Flush() override;
  int WaitHandle() const override;
  int RoomHandle() const override;
  bool HangUpWakesWait() const override;
  LineHandOver HandOver(bool keptOpen) override;
  void TakeBack() override;
  void OfferLine(uint16_t port, const BbsLine& line) override;
  void SetCallerWait(CallerWait* wait) override { callerWait_ = wait; }
  std::string InitFailure() const override;
  bool LineGone() const override { return gone_; }
  InitFailureKind InitFailureKindOf() const override;
  bool SocketOrTelnetLine() const override { return line_ && socketOrTelnet_; }
  void SetCharset(LineCharset charset) override;
  int64_t HeldInputDueInMs() const override;
  void WatchCursorReport(uint32_t milliseconds) override;
  std::optional<CursorPosition> CursorReport() override;

  // How a connect line tries again; tests shorten it.
  ConnectRetry connectRetry;

  // Why the last Init failed.
  LineError LastError() const { return error_; }
  // System calls made on lines so far, for the benchmark.
  uint64_t SystemCalls() const;
  // The read descriptor of the last line opened (-1 before any), kept once
  // it is let go: whether standard error was the caller's line.
  int LastLineHandle() const { return lastLineHandle_; }

 private:
  int lastLineHandle_ = -1;
  std::optional<LineSetting> WantedLine(uint16_t port);
  OpenedLine OpenFor(const LineSetting& wanted, bool& negotiate);
  int AwaitCaller(const LineSetting& wanted, LineError& error);
  bool Carrier() const;
  void RefreshWhenDue();
  void Refresh();
  void WatchModemLines();
  void ReadInput(bool evenWhenFull);
  void TakeInput(std::span<const uint8_t> raw);
  void TakeData(uint8_t byte);
  void Watched(uint8_t byte);
  void Keep(std::span<const uint8_t> bytes);
  void EndCursorWatchWhenDue();
  void LetGoOfLoneEscWhenDue();
  void QueueReplies();
  void WriteOut();
  void TransmitUtf8Run(std::span<const uint8_t> text);
  void TransmitEncoded(std::span<const uint8_t> encoded);
  size_t Room() const;
  bool MakeRoom(size_t needed);
  void MarkHungUp();

  const Environment& env_;
  const EndSignals& signals_;
  Microseconds now_;
  LineError error_ = LineError::kNone;
  bool gone_ = false;  // the last Init found the device it had open before gone
  int ptyHold_ = -1;   // a pty held open while the line is let go
  void ReleasePtyHold();
  std::string triedLine_;  // the line the last Init tried, as the sysop would name it
  CallerWait* callerWait_ = nullptr;
  uint16_t port_ = 0;  // of the last Init

  std::unique_ptr<Line> line_;
  bool hungUp_ = false;
  bool telnet_ = false;
  bool stdio_ = false;
  bool socketOrTelnet_ = false;
  bool dcd_ = true;
  size_t osQueued_ = 0;
  int64_t lastRefreshUs_ = 0;
  static constexpr int kStatusesPerClockLook = 64;
  bool sending_ = false;  // a Transmit came since the last look at the line
  int statusesUntilClockLook_ = 0;

  // Telnet answers may go beyond the data's capacity by this much.
  static constexpr size_t kReplyReserve = 256;
  ByteQueue tx_{kTransmitLimit + kReplyReserve};
  ByteQueue rx_{kReceiveCapacity};
  TelnetDecoder decoder_;
  std::string replies_;

  // The caller's character set; kept across Deinit and Init, as the caller is.
  LineCharset charset_ = LineCharset::kCp437;
  Utf8Decoder utf8In_;
  // Text sent as UTF-8 is translated this many bytes at a time.
  static constexpr size_t kUtf8Piece = 1024;
  CursorReportWatch reportWatch_;
  int64_t reportWatchEndUs_ = 0;
  // When the watch last took a byte it holds: held longer than the key
  // decoder waits after an Esc, it is a key.
  int64_t reportHeldSinceUs_ = 0;
  static constexpr int64_t kLoneEscUs = KeyDecoder::kEscTimeoutMs * 1000;

  // A listen or connect line's connection stays open across Deinit and Init
  // (around an external program) and is closed when the driver goes.
  int keptSocket_ = -1;
  std::optional<LineSetting> keptSetting_;
  uint64_t pastCalls_ = 0;

  // The line last opened, so a child can be told where it is after Deinit,
  // and what was read from it before then stays the door's on reopening.
  std::optional<LineSetting> lastSetting_;
  bool lastTelnet_ = false;
  std::vector<int> handedDescriptors_;  // copies made for a child, closed after it
  // The variable the line came from (MOKI_LINE or MOKI_COMn), and so the
  // one a child is told the line in: MOKI_LINE would win over its MOKI_COMn.
  std::string triedVariable_;
  std::string lastVariable_;
  // The line a drop file gave, and its port.
  uint16_t offeredPort_ = 0;
  std::optional<BbsLine> offered_;
};

// The driver the door runs with.
std::unique_ptr<FossilDriver> MakeLineDriver(const Environment& env, const EndSignals& signals);

// True when MOKI_LINE or MOKI_COM1 to MOKI_COM256 puts a caller on stdio (plain or telnet):
// the sysop console and notices must then keep off the caller's terminal.
bool CallerOnStdio(const Environment& env);

}  // namespace moki
