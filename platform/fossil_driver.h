// The serial driver's calls, as a FOSSIL driver offers them through
// interrupt 14h: initialise, de-initialise, status, transmit, receive, DTR,
// purge and break. The runtime's serial module is the only user; each line
// kind (serial device, pty, socket, telnet, standard input and output) is an
// implementation behind it, and tests use a fake.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace moki {

namespace fossil {
inline constexpr uint16_t kInitAnswer = 0x1954;
inline constexpr uint16_t kCarrier = 0x0080;
inline constexpr uint16_t kDataReady = 0x0100;
inline constexpr uint16_t kOutputRoom = 0x2000;  // the output buffer has room
inline constexpr uint16_t kOutputEmpty = 0x4000;
}  // namespace fossil

// What the caller's terminal takes: the door's CP437 bytes as they are, or
// UTF-8 (the line translates both ways; the door sees CP437 throughout).
enum class LineCharset { kCp437, kUtf8 };

// Where a terminal says its cursor is, counted from 1.
struct CursorPosition {
  int row = 0;
  int column = 0;
  bool operator==(const CursorPosition&) const = default;
};

// How a program run in the middle of the call reaches the caller while the
// door lets go of the line: the variable (MOKI_COMn) and its value for it,
// and the descriptors it must inherit. An empty setting: there is no way it
// can, and the variable is taken out of its environment.
struct LineHandOver {
  std::string variable;
  std::string setting;
  std::vector<int> descriptors;
};

// The caller's line as a BBS's drop file gives it. A socket handed over
// gets no option negotiation of ours and is left open for the BBS at the
// end; telnet framing unless the BBS speaks none on it. Standard input and
// output for a Linux BBS's local call, which runs the door on its own pty.
// None: the file gives no line the door can take (why says so, naming the
// file and line), so the sysop has to.
struct BbsLine {
  enum class Kind { kSocket, kStdio, kNone };
  Kind kind = Kind::kNone;
  int descriptor = -1;  // kSocket
  bool telnet = true;   // kSocket
  std::string why;      // what decided, for the sysop ("DOOR32.SYS line 1: ...")
  bool operator==(const BbsLine&) const = default;
};

// The sysop's side of a wait for a caller (a listen line): where the wait is
// shown, and a key that gives it up.
class CallerWait {
 public:
  virtual ~CallerWait() = default;
  // Shows what the line waits for ("a telnet caller on 127.0.0.1:2323 for COM1").
  virtual void Waiting(std::string_view what) = 0;
  // A descriptor that becomes readable with the sysop's keys, -1 for none.
  virtual int KeyHandle() const = 0;
  // Takes every key the sysop typed; true when there was one: give up.
  virtual bool GiveUp() = 0;
};

// Why a line could not be opened, as far as the program's end tells it: a
// line that is not there or will not open; a line setting that is not one
// at all (a configuration to mend); or a wait for a caller that an end
// signal or the sysop ended (the door was asked to end, and it does).
enum class InitFailureKind { kLineUnavailable, kMalformedSetting, kWaitEnded };

class FossilDriver {
 public:
  virtual ~FossilDriver() = default;
  // Function 04h: opens the line for the port; 1954h when it answered.
  virtual uint16_t Init(uint16_t port) = 0;
  // Function 05h.
  virtual void Deinit() = 0;
  // Function 03h: the status word (carrier, data ready, output empty).
  virtual uint16_t Status() = 0;
  // Function 01h: queues one character, waiting for room only while carrier holds.
  virtual void Transmit(uint8_t ch) = 0;
  // A run of characters, each sent as Transmit after a status request that
  // found carrier (dropped otherwise). A driver with its own buffer takes
  // the run in pieces instead of a call per character.
  virtual void TransmitRun(std::span<const uint8_t> text) {
    for (uint8_t ch : text) {
      if (Status() & fossil::kCarrier) Transmit(ch);
    }
  }
  // Function 02h: the next received character (waits for one).
  virtual uint8_t Receive() = 0;
  // Function 06h.
  virtual void SetDtr(bool raise) = 0;
  // Function 09h: drops what is still queued for sending.
  virtual void PurgeOutput() = 0;
  // Function 1Ah.
  virtual void Break(bool on) = 0;
  // Pushes queued output towards the line without waiting (done at every poll).
  virtual void Flush() {}
  // Descriptor to wait on for received data, -1 when none.
  virtual int WaitHandle() const { return -1; }
  // Descriptor that turns writable when the line takes more of what the
  // driver's own buffer holds; -1 when it holds nothing (what the system
  // still has to send needs nobody to wake up for it).
  virtual int RoomHandle() const { return -1; }
  // False where losing the carrier does not wake a wait on WaitHandle (a
  // modem's DCD): then a waiting runtime looks at the carrier every second.
  virtual bool HangUpWakesWait() const { return true; }
  // Input held back that no descriptor will show (an Esc that may begin a
  // late cursor-position report) goes to the door in this many
  // milliseconds; -1 when nothing is held.
  virtual int64_t HeldInputDueInMs() const { return -1; }
  // Hands the line to a child program: after Deinit, or with the line kept
  // open (keptOpen) for the child to share.
  virtual LineHandOver HandOver(bool keptOpen) {
    (void)keptOpen;
    return {};
  }
  // The child has ended: what HandOver set up for it goes (before Init).
  virtual void TakeBack() {}
  // Who is told while Init waits for a caller, and may end the wait.
  virtual void SetCallerWait(CallerWait* wait) { (void)wait; }
  // Why the last Init failed, for the sysop; empty when the driver cannot say.
  virtual std::string InitFailure() const { return {}; }
  // What the last failed Init means for how the program ends.
  virtual InitFailureKind InitFailureKindOf() const { return InitFailureKind::kLineUnavailable; }
  // True when the last Init failed because the line it had open before has
  // gone away with its caller (a pty whose other side hung up).
  virtual bool LineGone() const { return false; }
  // The line the BBS's drop file gives for the port, used when the sysop
  // names none for it (see BbsLine).
  virtual void OfferLine(uint16_t port, const BbsLine& line) {
    (void)port;
    (void)line;
  }
  // True when the open line is a socket handed over (a descriptor, a drop
  // file's socket, standard input and output on a socket), a listen line or
  // a telnet line: a caller there has a terminal of today, likely UTF-8. A
  // connect-back line is not (its BBS translates for each caller), nor a
  // serial line or a pty.
  virtual bool SocketOrTelnetLine() const = 0;
  // The caller's character set, from now on both ways.
  virtual void SetCharset(LineCharset charset) { (void)charset; }
  // For at most the next milliseconds, the caller's next cursor-position
  // report (ESC [ row ; column R) is taken out of what it sends.
  virtual void WatchCursorReport(uint32_t milliseconds) { (void)milliseconds; }
  // The report that watch took, once it has come.
  virtual std::optional<CursorPosition> CursorReport() { return std::nullopt; }
};

// A driver that answers nothing: every Init fails.
class AbsentFossilDriver : public FossilDriver {
 public:
  uint16_t Init(uint16_t) override { return 0; }
  void Deinit() override {}
  uint16_t Status() override { return 0; }
  void Transmit(uint8_t) override {}
  uint8_t Receive() override { return 0; }
  void SetDtr(bool) override {}
  void PurgeOutput() override {}
  void Break(bool) override {}
  bool SocketOrTelnetLine() const override { return false; }
};

}  // namespace moki
