// The FOSSIL calls over the caller's line; see line_driver.h.
#include "platform/serial/line_driver.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/serial/connect_line.h"
#include "platform/serial/listen_line.h"
#include "platform/serial/socket_line.h"

namespace moki {
namespace {

// Status bits a FOSSIL driver also sets that the runtime does not test:
// bit 3 is always set, bit 13 means there is room in the output buffer.
constexpr uint16_t kAlwaysSet = 0x0008;

constexpr uint32_t kHighestStdioPort = 256;
constexpr size_t kQueueUnknown = SIZE_MAX;

int64_t SteadyMicroseconds() {
  using namespace std::chrono;
  return duration_cast<microseconds>(steady_clock::now().time_since_epoch()).count();
}

}  // namespace

LineDriver::LineDriver(const Environment& env, const EndSignals& signals, Microseconds now)
    : env_(env), signals_(signals), now_(now ? std::move(now) : SteadyMicroseconds) {}

LineDriver::~LineDriver() {
  Deinit();
  TakeBack();
  if (keptSocket_ >= 0) close(keptSocket_);
  ReleasePtyHold();
}

void LineDriver::ReleasePtyHold() {
  if (ptyHold_ >= 0) close(ptyHold_);
  ptyHold_ = -1;
}

void LineDriver::OfferLine(uint16_t port, const BbsLine& line) {
  offeredPort_ = port;
  offered_ = line;
}

// The sysop's line first, then the one the BBS's drop file gave, then the
// port's serial device.
std::optional<LineSetting> LineDriver::WantedLine(uint16_t port) {
  triedVariable_ = LineVariable(port);
  if (std::optional<SysopLine> sysop = SysopLineFor(env_, port)) {
    triedLine_ = sysop->variable + "=" + sysop->text;
    triedVariable_ = sysop->variable;
    return ParseLineSetting(sysop->text);
  }
  if (offered_ && offeredPort_ == port) {
    LineSetting handed;
    switch (offered_->kind) {
      case BbsLine::Kind::kSocket:
        triedLine_ = "the BBS's socket " + std::to_string(offered_->descriptor);
        handed.kind = LineSetting::Kind::kDescriptor;
        handed.descriptor = offered_->descriptor;
        handed.telnet = offered_->telnet;
        handed.socketOnly = true;
        return handed;
      case BbsLine::Kind::kStdio:
        triedLine_ = "standard input and output (" + offered_->why + ")";
        handed.kind = LineSetting::Kind::kStdio;
        return handed;
      case BbsLine::Kind::kNone:
        triedLine_ = offered_->why;
        return std::nullopt;
    }
  }
  triedLine_ = DefaultLineText(port) + " (" + LineVariable(port) + " unset)";
  return ParseLineSetting(DefaultLineText(port));
}

std::string LineDriver::InitFailure() const {
  if (error_ == LineError::kNone) return {};
  return "\xfe " + triedLine_ + ": " + LineErrorName(error_);
}

InitFailureKind LineDriver::InitFailureKindOf() const {
  switch (error_) {
    case LineError::kMalformedSetting:
      return InitFailureKind::kMalformedSetting;
    case LineError::kNoCaller:
    case LineError::kWaitGivenUp:
      return InitFailureKind::kWaitEnded;
    default:
      return InitFailureKind::kLineUnavailable;
  }
}

uint16_t LineDriver::Init(uint16_t port) {
  Deinit();
  port_ = port;
  std::optional<LineSetting> wanted = WantedLine(port);
  if (!wanted) {
    const bool given = SysopLineFor(env_, port).has_value();
    error_ = given ? LineError::kMalformedSetting : LineError::kNoLineGiven;
    return 0;
  }
  bool negotiate = false;
  OpenedLine opened = OpenFor(*wanted, negotiate);
  ReleasePtyHold();
  error_ = opened.error;
  // A pty's device goes when its other side closes: the caller hung up
  // while the line was let go (around a program).
  gone_ = !opened.line && lastSetting_ == wanted && wanted->kind == LineSetting::Kind::kDevice &&
          error_ == LineError::kNoSuchDevice;
  if (!opened.line) return 0;

  line_ = std::move(opened.line);
  lastLineHandle_ = line_->ReadHandle();
  telnet_ = opened.telnet;
  stdio_ = wanted->kind == LineSetting::Kind::kStdio;
  socketOrTelnet_ = wanted->kind != LineSetting::Kind::kConnect && (opened.socket || telnet_);
  hungUp_ = false;
  dcd_ = true;
  osQueued_ = 0;
  sending_ = false;
  tx_.Clear();
  // Opened again after a child program: what the caller typed before it
  // went to the door and is still the door's.
  if (lastSetting_ != wanted) {
    rx_.Clear();
    utf8In_.Reset();
  }
  lastSetting_ = wanted;
  lastVariable_ = triedVariable_;
  lastTelnet_ = telnet_;
  lastRefreshUs_ = now_() - kRefreshIntervalUs;  // the first status looks at the line
  if (negotiate) {
    replies_ += decoder_.options().OpeningRequests();
    QueueReplies();
  }
  return fossil::kInitAnswer;
}

// A listen or connect line's connection is the driver's own: it outlives
// one open, so a child program run mid-call finds the caller still there.
// A descriptor handed over that listens is waited on as a listen line is.
OpenedLine LineDriver::OpenFor(const LineSetting& wanted, bool& negotiate) {
  const bool handedListener =
      wanted.kind == LineSetting::Kind::kDescriptor &&
      ((keptSocket_ >= 0 && keptSetting_ == wanted) || ListeningSocket(wanted.descriptor));
  const bool listen = wanted.kind == LineSetting::Kind::kListen || handedListener;
  if (!listen && wanted.kind != LineSetting::Kind::kConnect) return OpenLine(wanted);
  if (keptSocket_ < 0 || keptSetting_ != wanted) {
    if (keptSocket_ >= 0) close(keptSocket_);
    LineError error = LineError::kNone;
    keptSocket_ = listen ? AwaitCaller(wanted, error)
                         : ConnectToBbs(wanted.host, wanted.tcpPort, signals_, error, connectRetry);
    if (keptSocket_ < 0) return {nullptr, error, false, false};
    keptSetting_ = wanted;
    decoder_ = TelnetDecoder{};
    // The BBS has already agreed the options with its caller; a raw
    // socket's caller speaks no telnet.
    negotiate = listen && wanted.telnet;
  }
  return {
      std::make_unique<SocketLine>(keptSocket_, keptSocket_, false, SocketLine::Connection::kOwn),
      LineError::kNone, wanted.telnet, true};
}

int LineDriver::AwaitCaller(const LineSetting& wanted, LineError& error) {
  const std::string com = " for COM" + std::to_string(port_ + 1);
  if (wanted.kind == LineSetting::Kind::kDescriptor) {
    const std::string shown = "a telnet caller on the socket handed over (" +
                              std::to_string(wanted.descriptor) + ")" + com;
    return AcceptCallerOn(wanted.descriptor, signals_, error, callerWait_, shown);
  }
  const std::string host = wanted.host.empty() ? "every address" : wanted.host;
  const std::string shown = "a telnet caller on " + host + " port " +
                            std::to_string(wanted.tcpPort) + " for COM" + std::to_string(port_ + 1);
  return AcceptCaller(wanted.host, wanted.tcpPort, signals_, error, callerWait_, shown);
}

void LineDriver::Deinit() {
  if (!line_) return;
  WriteOut();  // a last try for what is still queued; nothing waits here
  // A pty's number goes back to the kernel once nothing holds it open. Held
  // while the line is let go (around a program), a caller who hangs up
  // meanwhile cannot pass the number on to another caller's pty, which the
  // reopen would take for this line; the device is then simply gone.
  if (lastSetting_ && lastSetting_->kind == LineSetting::Kind::kDevice && !line_->HasModemLines()) {
    ReleasePtyHold();
    ptyHold_ = open(lastSetting_->path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  }
  line_->Release();
  pastCalls_ += line_->SystemCalls();
  line_.reset();
}

uint16_t LineDriver::Status() {
  if (!line_) return 0;
  // Between characters of a send even the clock is looked at only now and
  // then: it costs more than the rest of a status request.
  if (!sending_ || --statusesUntilClockLook_ <= 0) RefreshWhenDue();
  uint16_t word = kAlwaysSet;
  if (Carrier()) word |= fossil::kCarrier;
  if (!rx_.Empty()) word |= fossil::kDataReady;
  if (tx_.Size() < kTransmitCapacity) word |= fossil::kOutputRoom;
  if (tx_.Empty() && osQueued_ == 0) word |= fossil::kOutputEmpty;
  return word;
}

void LineDriver::Transmit(uint8_t ch) {
  if (!line_ || hungUp_) return;
  sending_ = true;
  uint8_t encoded[kUtf8PerCp437];
  if (charset_ == LineCharset::kUtf8 && (ch >= 0x7F || (ch < 0x20 && !ActsOnTerminal(ch)))) {
    TransmitEncoded({encoded, EncodeCp437AsUtf8(ch, encoded)});
    return;
  }
  if (telnet_ && ch == telnet::kIac) {
    TransmitEncoded({encoded, EncodeTelnet(ch, encoded)});
    return;
  }
  if (tx_.Size() >= kTransmitCapacity && !MakeRoom(1)) return;
  tx_.Push(ch);
}

// The same as a status request and Transmit per character, in pieces that
// fill the buffer at once; a telnet IAC and a full buffer take the
// character path.
void LineDriver::TransmitRun(std::span<const uint8_t> text) {
  if (charset_ == LineCharset::kUtf8) {
    TransmitUtf8Run(text);
    return;
  }
  while (!text.empty()) {
    if ((Status() & fossil::kCarrier) == 0) {
      text = text.subspan(1);
      continue;
    }
    size_t piece = std::min(text.size(), Room());
    if (telnet_) {
      const void* iac = std::memchr(text.data(), telnet::kIac, piece);
      if (iac != nullptr) piece = static_cast<const uint8_t*>(iac) - text.data();
    }
    if (piece == 0) {
      Transmit(text[0]);
      text = text.subspan(1);
      continue;
    }
    sending_ = true;
    tx_.Append(text.first(piece));
    text = text.subspan(piece);
  }
}

// As TransmitRun, with pieces small enough that their UTF-8 form fits; no
// UTF-8 form holds a telnet IAC.
void LineDriver::TransmitUtf8Run(std::span<const uint8_t> text) {
  uint8_t encoded[kUtf8Piece * kUtf8PerCp437 + kUtf8Slack];
  while (!text.empty()) {
    if ((Status() & fossil::kCarrier) == 0) {
      text = text.subspan(1);
      continue;
    }
    const size_t piece = std::min({text.size(), Room() / kUtf8PerCp437, kUtf8Piece});
    if (piece == 0) {
      Transmit(text[0]);
      text = text.subspan(1);
      continue;
    }
    sending_ = true;
    tx_.Append({encoded, EncodeCp437TextAsUtf8(text.first(piece), encoded)});
    text = text.subspan(piece);
  }
}

void LineDriver::TransmitEncoded(std::span<const uint8_t> encoded) {
  if (tx_.Size() + encoded.size() > kTransmitCapacity && !MakeRoom(encoded.size())) return;
  tx_.Append(encoded);
}

uint8_t LineDriver::Receive() {
  if (!line_) return 0;
  while (rx_.Empty()) {
    if (!Carrier() || signals_.EndRequested()) return 0;
    Readiness ready = line_->Poll(true, false, kWaitSliceMs);
    if (ready.readable) ReadInput(false);
    if (ready.hungUp) MarkHungUp();
    WatchModemLines();
  }
  return rx_.Pop();
}

void LineDriver::SetDtr(bool raise) {
  if (!line_ || hungUp_) return;
  if (raise) {
    line_->RaiseDtr();
  } else if (line_->LowerDtr()) {
    MarkHungUp();
  }
}

// A socket keeps what the kernel already has, so the next look says
// whether anything is left.
void LineDriver::PurgeOutput() {
  if (!line_) return;
  tx_.Clear();
  osQueued_ = kQueueUnknown;
  sending_ = false;
  if (!hungUp_) line_->PurgeOutput();
}

void LineDriver::Break(bool on) {
  if (!line_ || hungUp_) return;
  if (!telnet_) {
    line_->SetBreak(on);
    return;
  }
  if (!on) return;  // telnet's break is one command, not a state
  if (tx_.Room() >= sizeof kTelnetBreak) tx_.Append(kTelnetBreak);
  WriteOut();
}

// A flush ends a burst of output, so the next status request looks at the
// line again when it is due.
void LineDriver::Flush() {
  if (!line_) return;
  WriteOut();
  sending_ = false;
}

int LineDriver::WaitHandle() const {
  return line_ && !hungUp_ ? line_->ReadHandle() : -1;
}

int LineDriver::RoomHandle() const {
  return line_ && !hungUp_ && !tx_.Empty() ? line_->WriteHandle() : -1;
}

// A pty or socket reports its end on the descriptor; DCD only to a look.
bool LineDriver::HangUpWakesWait() const {
  return !line_ || !line_->HasModemLines();
}

namespace {

// A copy of a descriptor for a child, above the standard streams (which the
// child gets for the sysop's terminal).
int CopyForChild(int fd, std::vector<int>& copies) {
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 3);
  if (copy >= 0) copies.push_back(copy);
  return copy;
}

bool SameFile(int a, int b) {
  struct stat sa {
  }, sb{};
  return fstat(a, &sa) == 0 && fstat(b, &sb) == 0 && sa.st_dev == sb.st_dev &&
         sa.st_ino == sb.st_ino;
}

}  // namespace

// A device path is named as it is (the child opens it itself) unless it is
// kept open; every other kind of line cannot be opened again and is passed
// as an inherited descriptor. Standard input and output as two different
// files (a pipe pair) have no single descriptor to pass.
LineHandOver LineDriver::HandOver(bool keptOpen) {
  TakeBack();
  if (!lastSetting_) return {};
  const std::string& variable = lastVariable_;
  const std::string raw = lastTelnet_ ? "" : ":raw";
  int fd = -1;
  switch (lastSetting_->kind) {
    case LineSetting::Kind::kDevice:
      if (!keptOpen || !line_) return {variable, lastSetting_->path, {}};
      fd = line_->ReadHandle();
      break;
    case LineSetting::Kind::kDescriptor:
      // A listening socket's caller is the connection it took.
      fd =
          keptSocket_ >= 0 && keptSetting_ == lastSetting_ ? keptSocket_ : lastSetting_->descriptor;
      break;
    case LineSetting::Kind::kStdio:
      if (!SameFile(STDIN_FILENO, STDOUT_FILENO)) return {variable, "", {}};
      fd = STDIN_FILENO;
      break;
    case LineSetting::Kind::kListen:
    case LineSetting::Kind::kConnect:
      fd = keptSocket_;
      break;
  }
  if (fd < 0 || hungUp_) return {variable, "", {}};
  if (fd < 3 && (fd = CopyForChild(fd, handedDescriptors_)) < 0) return {variable, "", {}};
  return {variable, "fd:" + std::to_string(fd) + raw, {fd}};
}

void LineDriver::TakeBack() {
  for (int fd : handedDescriptors_) close(fd);
  handedDescriptors_.clear();
}

uint64_t LineDriver::SystemCalls() const {
  return pastCalls_ + (line_ ? line_->SystemCalls() : 0);
}

bool LineDriver::Carrier() const {
  if (hungUp_ || !dcd_) return false;
  // A BBS that hands us its pty tells us of the hang-up with SIGHUP.
  return !(stdio_ && signals_.HangupReceived());
}

void LineDriver::RefreshWhenDue() {
  statusesUntilClockLook_ = kStatusesPerClockLook;
  if (now_() - lastRefreshUs_ >= kRefreshIntervalUs) Refresh();
}

void LineDriver::Refresh() {
  lastRefreshUs_ = now_();
  sending_ = false;
  EndCursorWatchWhenDue();
  if (hungUp_) return;
  Readiness ready = line_->Poll(rx_.Room() > 0, false, 0);
  if (ready.readable) ReadInput(false);
  if (ready.hungUp) MarkHungUp();
  LetGoOfLoneEscWhenDue();
  WatchModemLines();
  osQueued_ = tx_.Empty() && !hungUp_ ? line_->QueuedOutput() : 0;
}

void LineDriver::WatchModemLines() {
  if (hungUp_ || !line_->HasModemLines()) return;
  dcd_ = line_->ModemCarrier();
}

void LineDriver::ReadInput(bool evenWhenFull) {
  if (hungUp_) return;
  size_t room = evenWhenFull ? kReceiveCapacity : rx_.Room();
  if (room == 0) return;
  uint8_t raw[kReceiveCapacity];
  IoResult result = line_->Read({raw, room});
  if (result.outcome == IoOutcome::kHungUp) {
    MarkHungUp();
    return;
  }
  TakeInput({raw, result.bytes});
}

// What does not fit is lost, as a FOSSIL driver loses an overrun.
void LineDriver::TakeInput(std::span<const uint8_t> raw) {
  if (!telnet_ && charset_ == LineCharset::kCp437 && !reportWatch_.Watching()) {
    rx_.Append(raw);
    return;
  }
  for (uint8_t byte : raw) {
    uint8_t data = byte;
    if (!telnet_ || decoder_.Feed(byte, data, replies_)) TakeData(data);
  }
  if (!replies_.empty()) QueueReplies();
}

void LineDriver::TakeData(uint8_t byte) {
  if (charset_ == LineCharset::kCp437) {
    Watched(byte);
    return;
  }
  uint8_t decoded[Utf8Decoder::kMostOut];
  const size_t count = utf8In_.Feed(byte, decoded);
  for (size_t i = 0; i < count; ++i) Watched(decoded[i]);
}

void LineDriver::Watched(uint8_t byte) {
  Keep(reportWatch_.Feed(byte));
  if (reportWatch_.Holding()) reportHeldSinceUs_ = now_();
}

void LineDriver::Keep(std::span<const uint8_t> bytes) {
  for (uint8_t byte : bytes) {
    if (rx_.Room() > 0) rx_.Push(byte);
  }
}

// What came before the switch and is still queued was typed on the same
// terminal: a UTF-8 caller's keys are read again as UTF-8.
void LineDriver::SetCharset(LineCharset charset) {
  if (charset == charset_) return;
  charset_ = charset;
  utf8In_.Reset();
  if (charset != LineCharset::kUtf8 || rx_.Empty()) return;
  std::vector<uint8_t> typed(rx_.Front().begin(), rx_.Front().end());
  rx_.Clear();
  for (uint8_t byte : typed) {
    uint8_t decoded[Utf8Decoder::kMostOut];
    Keep({decoded, utf8In_.Feed(byte, decoded)});
  }
}

void LineDriver::WatchCursorReport(uint32_t milliseconds) {
  reportWatch_.Start();
  reportWatchEndUs_ = now_() + static_cast<int64_t>(milliseconds) * 1000;
}

std::optional<CursorPosition> LineDriver::CursorReport() {
  return reportWatch_.Report();
}

// A watch that has had its time lets go of what it held back (an Esc the
// caller typed, say).
void LineDriver::EndCursorWatchWhenDue() {
  if (reportWatch_.Watching() && now_() >= reportWatchEndUs_) Keep(reportWatch_.Stop());
}

// An Esc (or the start of a report) that nothing followed within the key
// decoder's wait cannot be the terminal's answer, which comes in one piece:
// it goes to the door as the key it is, and the watch goes on.
void LineDriver::LetGoOfLoneEscWhenDue() {
  if (reportWatch_.Watching() && reportWatch_.Holding() &&
      now_() - reportHeldSinceUs_ >= kLoneEscUs)
    Keep(reportWatch_.LetGo());
}

int64_t LineDriver::HeldInputDueInMs() const {
  if (!reportWatch_.Watching() || !reportWatch_.Holding()) return -1;
  const int64_t left = std::min(reportWatchEndUs_, reportHeldSinceUs_ + kLoneEscUs) - now_();
  return left <= 0 ? 0 : (left + 999) / 1000;
}

// A peer that floods us with requests gets answers only while there is room.
void LineDriver::QueueReplies() {
  tx_.Append({reinterpret_cast<const uint8_t*>(replies_.data()), replies_.size()});
  replies_.clear();
  WriteOut();
}

void LineDriver::WriteOut() {
  if (hungUp_ || tx_.Empty()) return;
  IoResult result = line_->Write(tx_.Front());
  if (result.outcome == IoOutcome::kHungUp) {
    MarkHungUp();
    return;
  }
  tx_.Consume(result.bytes);
  // What went to the kernel may still be queued there; the next look says.
  if (result.bytes > 0) osQueued_ = kQueueUnknown;
}

// Room for a piece of a run without a write: up to the capacity, and once
// that is reached (MakeRoom has let the buffer go past it), up to the limit.
size_t LineDriver::Room() const {
  const size_t bound = tx_.Size() < kTransmitCapacity ? kTransmitCapacity : kTransmitLimit;
  return bound - std::min(tx_.Size(), bound);
}

// A full buffer grows past its capacity rather than wait here, where
// nothing else is looked after: the runtime waits for room at its next
// poll, serving the clock, the keys and the end signals meanwhile. Only a
// door that writes the whole limit without polling waits in this loop.
bool LineDriver::MakeRoom(size_t needed) {
  for (;;) {
    WriteOut();
    if (tx_.Size() + needed <= kTransmitLimit) return true;
    if (!Carrier()) {
      tx_.Clear();
      return false;
    }
    if (signals_.EndRequested()) return false;
    Readiness ready = line_->Poll(true, true, kWaitSliceMs);
    if (ready.readable) ReadInput(true);
    if (ready.hungUp) MarkHungUp();
    WatchModemLines();
  }
}

void LineDriver::MarkHungUp() {
  hungUp_ = true;
  tx_.Clear();
  osQueued_ = 0;
}

std::unique_ptr<FossilDriver> MakeLineDriver(const Environment& env, const EndSignals& signals) {
  return std::make_unique<LineDriver>(env, signals);
}

bool CallerOnStdio(const Environment& env) {
  if (std::optional<std::string> text = env.Get(kLineVariable)) {
    std::optional<LineSetting> wanted = ParseLineSetting(*text);
    return wanted && wanted->kind == LineSetting::Kind::kStdio;
  }
  for (uint32_t port = 0; port < kHighestStdioPort; ++port) {
    std::optional<std::string> text = env.Get(LineVariable(port));
    if (!text) continue;
    std::optional<LineSetting> wanted = ParseLineSetting(*text);
    if (wanted && wanted->kind == LineSetting::Kind::kStdio) return true;
  }
  return false;
}

}  // namespace moki
