// Frames of the monitor protocol: building them, and reading them back with
// every length and range checked before anything is used.
#include "support/monitor_protocol.h"

#include <algorithm>

namespace moki::monitor {
namespace {

// The decoders read the version at byte 4 and the node or role at byte 5, so the magic has to stay
// four bytes long.
constexpr std::size_t kHelloSize = 6;  // magic, version, node or role
constexpr uint8_t kWholeScreen = 0x01;
constexpr std::size_t kCellCount = VideoMemory::kColumns * VideoMemory::kRows;
constexpr std::size_t kScreenHead = 3;  // flags, cursor column, cursor row
constexpr std::size_t kRunHead = 4;     // first cell, cell count
// A whole screen is one run with two bytes for each cell. Changes fit in the same limit: a further
// run costs a 4-byte head but starts only after at least three skipped cells, which saves 6 bytes.
constexpr std::size_t kLongestScreen = kScreenHead + kRunHead + 2 * kCellCount;
// The terms follow the order in AppendFacts: node, minutes, idle minutes, watchers, four texts
// with a length byte each, the sysop call, and the page reason with its length byte. A new field
// must be added here too, or the decoder refuses the longer frame.
constexpr std::size_t kLongestFacts = 1 + 2 + 2 + 1 + 4 * (1 + kLongestText) + 1 + 1 + kLongestText;
// A gap shorter than a run's head is cheaper sent than skipped.
constexpr std::size_t kGapWorthSkipping = kRunHead / 2 + 1;

// Low byte first, so 0x1234 goes out as 34 12. Bits above the sixteenth are dropped, so callers
// must keep values within 65535.
void PutU16(std::string& out, std::size_t value) {
  out.push_back(static_cast<char>(value & 0xFF));
  out.push_back(static_cast<char>((value >> 8) & 0xFF));
}

// Does no bounds check; the caller must know that bytes at and at + 1 exist.
uint16_t GetU16(std::span<const uint8_t> bytes, std::size_t at) {
  return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
}

// Every frame is one type byte, two length bytes and the payload, the layout FrameDecoder::Feed
// takes apart.
void AppendFrame(std::string& out, MessageType type, std::string_view payload) {
  out.push_back(static_cast<char>(type));
  PutU16(out, payload.size());
  out.append(payload);
}

// The text is cut before its length is written, so the two agree. The length is a single byte,
// which means kLongestText can't go above 255.
void PutText(std::string& out, std::string_view text) {
  const std::size_t length = std::min(text.size(), kLongestText);
  out.push_back(static_cast<char>(length));
  out.append(text.substr(0, length));
}

std::string Hello(uint8_t version, uint8_t detail) {
  std::string payload(kMagic);
  payload.push_back(static_cast<char>(version));
  payload.push_back(static_cast<char>(detail));
  return payload;
}

// Size is compared first, since std::equal reads as many payload bytes as the magic has, and the
// callers then read bytes 4 and 5 without a check of their own.
bool HelloShape(std::span<const uint8_t> payload) {
  return payload.size() == kHelloSize &&
         std::equal(kMagic.begin(), kMagic.end(), payload.begin(),
                    [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; });
}

// Reads a text of the facts at At, moving At past it; false when it runs over.
bool GetText(std::span<const uint8_t> payload, std::size_t& at, std::string& text) {
  if (at >= payload.size()) return false;
  const std::size_t length = payload[at++];
  // Compares with what remains instead of adding length to at. At is no greater than the size
  // here, so the subtraction can't wrap.
  if (payload.size() - at < length) return false;
  text.assign(reinterpret_cast<const char*>(payload.data() + at), length);
  at += length;
  return true;
}

// Reads the fields in the order AppendFacts writes them; the first six bytes are fixed, the rest
// moves with the text lengths. On false, facts may be partly filled and must not be used.
bool ParseFacts(std::span<const uint8_t> payload, NodeFacts& facts) {
  if (payload.size() < 6) return false;
  facts.node = payload[0];
  facts.minutesLeft = GetU16(payload, 1);
  facts.idleMinutes = GetU16(payload, 3);
  facts.watchers = payload[5];
  std::size_t at = 6;
  if (!GetText(payload, at, facts.userName) || !GetText(payload, at, facts.program) ||
      !GetText(payload, at, facts.emulation) || !GetText(payload, at, facts.line))
    return false;
  // The value is checked before the cast, with kChat taken as the highest one. A kind added after
  // it needs this limit raised.
  if (at >= payload.size() || payload[at] > static_cast<uint8_t>(SysopCall::kChat)) return false;
  facts.sysopCall = static_cast<SysopCall>(payload[at++]);
  // The last text must end exactly at the end of the payload; leftover bytes make the frame
  // invalid.
  return GetText(payload, at, facts.pageReason) && at == payload.size();
}

// ApplyScreen writes cells without checking anything, so a payload has to pass here first. The
// cursor position counts from 1, the cell numbers from 0.
bool ValidScreen(std::span<const uint8_t> payload) {
  if (payload.size() < kScreenHead) return false;
  if (payload[1] < 1 || payload[1] > VideoMemory::kColumns) return false;
  if (payload[2] < 1 || payload[2] > VideoMemory::kRows) return false;
  std::size_t at = kScreenHead;
  while (at < payload.size()) {
    if (payload.size() - at < kRunHead) return false;
    const std::size_t first = GetU16(payload, at);
    const std::size_t count = GetU16(payload, at + 2);
    at += kRunHead;
    // First is tested before it is subtracted, so kCellCount - first can't wrap. With 2000 cells,
    // a run from 1990 may hold 10 cells but not 11.
    if (count == 0 || first >= kCellCount || count > kCellCount - first) return false;
    // Each cell takes two bytes. An odd byte left at the end passes this test but is refused on
    // the next round, being shorter than a run's head.
    if ((payload.size() - at) / 2 < count) return false;
    at += 2 * count;
  }
  return true;
}

// Every NUL is followed by its scan code in the same frame.
bool ValidKeys(std::span<const uint8_t> keys) {
  if (keys.empty() || keys.size() > kMostKeys) return false;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != 0) continue;
    if (i + 1 == keys.size()) return false;
    // Steps over the scan code, so a scan code of 0 is not mistaken for the start of another pair.
    ++i;
  }
  return true;
}

// Gives the longest payload accepted from a door for each type. 0 means the frame must be empty,
// and -1 marks a type a door may not send, which fails the stream.
int DoorLimits(MessageType type) {
  switch (type) {
    case MessageType::kHello:
      return kHelloSize;
    case MessageType::kFacts:
      return kLongestFacts;
    case MessageType::kScreen:
      return kLongestScreen;
    case MessageType::kRefused:
      return kLongestText;
    case MessageType::kProgramStart:
    case MessageType::kProgramEnd:
      return 0;
    case MessageType::kProgramOutput:
      return kMostProgramBytes;
    default:
      return -1;
  }
}

// The same for the other direction: a watcher may send only its hello and the two kinds of keys.
int WatcherLimits(MessageType type) {
  switch (type) {
    case MessageType::kHello:
      return kHelloSize;
    case MessageType::kKeys:
      return kMostKeys;
    case MessageType::kProgramKeys:
      return kMostProgramBytes;
    default:
      return -1;
  }
}

// Runs each ready frame through Handle; false once the stream has failed.
template <typename Handle>
bool FeedFrames(FrameDecoder& frames, bool& failed, std::span<const uint8_t> bytes, Handle handle) {
  while (!failed && !bytes.empty()) {
    // Feed stops at the end of a frame even when more bytes follow, so the loop hands it the
    // remainder. A chunk may hold several frames or only part of one.
    bytes = bytes.subspan(frames.Feed(bytes));
    if (frames.Failed()) {
      failed = true;
    } else if (frames.FrameReady()) {
      failed = !handle(frames.Type(), frames.Payload());
      // Must come after the handler: until Next() is called the decoder takes no more bytes, and
      // this loop would not advance.
      frames.Next();
    }
  }
  return !failed;
}

// Cells are numbered row by row, so with 80 columns index 85 is column 5 of row 1, both counted
// from 0.
const Cell& CellAt(const VideoMemory& screen, std::size_t index) {
  return screen.At(static_cast<int>(index % VideoMemory::kColumns),
                   static_cast<int>(index / VideoMemory::kColumns));
}

// Writes the cells from first up to but not including end, each as character then attribute, the
// order ApplyScreen reads.
void AppendRun(std::string& out, const VideoMemory& now, std::size_t first, std::size_t end) {
  PutU16(out, first);
  PutU16(out, end - first);
  for (std::size_t i = first; i < end; ++i) {
    const Cell& cell = CellAt(now, i);
    out.push_back(static_cast<char>(cell.ch));
    out.push_back(static_cast<char>(cell.attr));
  }
}

// The changed cells as runs; a short unchanged gap joins its neighbours.
void AppendChangedRuns(std::string& payload, const VideoMemory& now, const VideoMemory& before) {
  std::size_t index = 0;
  while (index < kCellCount) {
    if (CellAt(now, index) == CellAt(before, index)) {
      ++index;
      continue;
    }
    const std::size_t first = index;
    std::size_t end = index + 1;
    std::size_t gap = 0;
    // Looks ahead until three unchanged cells in a row end the run. Changes at 10 and 13 become
    // one run of four cells; changes at 10 and 14 become two runs. End moves only on a changed
    // cell, so trailing unchanged cells are not sent.
    for (std::size_t i = end; i < kCellCount && gap < kGapWorthSkipping; ++i) {
      if (CellAt(now, i) == CellAt(before, i)) {
        ++gap;
      } else {
        gap = 0;
        end = i + 1;
      }
    }
    AppendRun(payload, now, first, end);
    index = end;
  }
}

}  // namespace

// The watcher's version is a parameter, while the door's hello always carries kVersion.
void AppendWatcherHello(std::string& out, Role role, uint8_t version) {
  AppendFrame(out, MessageType::kHello, Hello(version, static_cast<uint8_t>(role)));
}

void AppendDoorHello(std::string& out, uint8_t node) {
  AppendFrame(out, MessageType::kHello, Hello(kVersion, node));
}

// The order of the fields is the format itself: ParseFacts reads them back by position, so both
// must change together.
void AppendFacts(std::string& out, const NodeFacts& facts) {
  std::string payload;
  payload.push_back(static_cast<char>(facts.node));
  PutU16(payload, facts.minutesLeft);
  PutU16(payload, facts.idleMinutes);
  payload.push_back(static_cast<char>(facts.watchers));
  for (const std::string* text : {&facts.userName, &facts.program, &facts.emulation, &facts.line})
    PutText(payload, *text);
  payload.push_back(static_cast<char>(facts.sysopCall));
  PutText(payload, facts.pageReason);
  AppendFrame(out, MessageType::kFacts, payload);
}

void AppendRefusal(std::string& out, std::string_view reason) {
  // The reason has no length byte of its own, since the frame's length gives it. The cut keeps it
  // within what DoorLimits accepts.
  AppendFrame(out, MessageType::kRefused, reason.substr(0, kLongestText));
}

// Splits the keys over as many frames as needed but never between a NUL and its scan code, because
// ValidKeys refuses a frame that ends in a lone NUL.
void AppendKeys(std::string& out, std::span<const uint8_t> keys) {
  std::string frame;
  for (std::size_t i = 0; i < keys.size();) {
    const std::size_t length = keys[i] == 0 ? 2 : 1;
    if (i + length > keys.size()) break;  // a NUL without its scan code
    // The full frame goes out before the key is added. With one byte of room left, a two-byte key
    // starts the next frame.
    if (frame.size() + length > kMostKeys) {
      AppendFrame(out, MessageType::kKeys, frame);
      frame.clear();
    }
    frame.append(reinterpret_cast<const char*>(keys.data() + i), length);
    i += length;
  }
  if (!frame.empty()) AppendFrame(out, MessageType::kKeys, frame);
}

namespace {

// Empty input produces no frame at all, which fits the decoders, as they refuse program bytes with
// an empty payload.
void AppendInPieces(std::string& out, MessageType type, std::string_view bytes) {
  for (std::size_t at = 0; at < bytes.size(); at += kMostProgramBytes)
    AppendFrame(out, type, bytes.substr(at, kMostProgramBytes));
}

}  // namespace

void AppendProgramStart(std::string& out) {
  AppendFrame(out, MessageType::kProgramStart, {});
}

void AppendProgramOutput(std::string& out, std::string_view bytes) {
  AppendInPieces(out, MessageType::kProgramOutput, bytes);
}

void AppendProgramEnd(std::string& out) {
  AppendFrame(out, MessageType::kProgramEnd, {});
}

void AppendProgramKeys(std::string& out, std::string_view bytes) {
  AppendInPieces(out, MessageType::kProgramKeys, bytes);
}

bool AppendScreen(std::string& out, const VideoMemory& now, const VideoMemory* before) {
  // Brings the cursor into the range ValidScreen demands; a position outside it would make the
  // receiver drop the stream.
  const int column = std::clamp(now.CursorColumn(), 1, VideoMemory::kColumns);
  const int row = std::clamp(now.CursorRow(), 1, VideoMemory::kRows);
  std::string payload;
  payload.push_back(static_cast<char>(before ? 0 : kWholeScreen));
  payload.push_back(static_cast<char>(column));
  payload.push_back(static_cast<char>(row));
  if (before == nullptr) {
    AppendRun(payload, now, 0, kCellCount);
  } else {
    AppendChangedRuns(payload, now, *before);
    const bool cursorMoved =
        before->CursorColumn() != now.CursorColumn() || before->CursorRow() != now.CursorRow();
    // With only the head in the payload no cell has changed. If the cursor stayed too, out is left
    // untouched and false tells the caller nothing was added.
    if (payload.size() == kScreenHead && !cursorMoved) return false;
  }
  AppendFrame(out, MessageType::kScreen, payload);
  return true;
}

// Takes bytes for one frame at most and returns how many it used. Once a frame is ready it uses
// none until Next() is called.
std::size_t FrameDecoder::Feed(std::span<const uint8_t> bytes) {
  std::size_t used = 0;
  // The header is gathered byte by byte because it may be split between two calls; headerHave_
  // keeps the count in between.
  while (used < bytes.size() && state_ == State::kHeader) {
    header_[headerHave_++] = bytes[used++];
    if (headerHave_ < kHeaderSize) continue;
    type_ = static_cast<MessageType>(header_[0]);
    length_ = header_[1] | (header_[2] << 8);
    const int longest = limits_(type_);
    // The length is checked as soon as the header is complete, so a frame that is too long fails
    // before room is made for it.
    if (longest < 0 || length_ > static_cast<std::size_t>(longest)) {
      state_ = State::kFailed;
      return used;
    }
    // The buffer grows but never shrinks, so its size may exceed this payload's; length_ is what
    // counts.
    payload_.resize(std::max(payload_.size(), length_));
    have_ = 0;
    // An empty frame is ready at once, as no further byte would come to complete it.
    state_ = length_ == 0 ? State::kReady : State::kPayload;
  }
  if (state_ == State::kPayload) {
    const std::size_t take = std::min(bytes.size() - used, length_ - have_);
    std::copy_n(bytes.subspan(used).begin(), take, payload_.data() + have_);
    have_ += take;
    used += take;
    if (have_ == length_) state_ = State::kReady;
  }
  return used;
}

void FrameDecoder::Next() {
  // A failed decoder stays failed, because only a ready frame can be put aside.
  if (state_ != State::kReady) return;
  state_ = State::kHeader;
  headerHave_ = 0;
}

DoorStreamDecoder::DoorStreamDecoder() : frames_(DoorLimits) {}

// A frame is checked completely before each sees it. Returning false from the handler fails the
// stream for good, and the frames already passed on stay delivered.
bool DoorStreamDecoder::Feed(std::span<const uint8_t> bytes,
                             const std::function<void(const DoorMessage&)>& each) {
  return FeedFrames(frames_, failed_, bytes, [&](MessageType type, std::span<const uint8_t> p) {
    DoorMessage message;
    message.type = type;
    switch (type) {
      case MessageType::kHello:
        if (!HelloShape(p)) return false;
        message.version = p[4];
        message.node = p[5];
        break;
      case MessageType::kFacts:
        if (!ParseFacts(p, message.facts)) return false;
        break;
      case MessageType::kScreen:
        if (!ValidScreen(p)) return false;
        message.screen = p;
        break;
      case MessageType::kRefused:
        message.reason.assign(reinterpret_cast<const char*>(p.data()), p.size());
        break;
      case MessageType::kProgramStart:
      case MessageType::kProgramEnd:
        break;
      case MessageType::kProgramOutput:
        if (p.empty()) return false;
        message.bytes = p;
        break;
      default:
        return false;
    }
    each(message);
    return true;
  });
}

WatcherStreamDecoder::WatcherStreamDecoder() : frames_(WatcherLimits) {}

bool WatcherStreamDecoder::Feed(std::span<const uint8_t> bytes,
                                const std::function<void(const WatcherMessage&)>& each) {
  return FeedFrames(frames_, failed_, bytes, [&](MessageType type, std::span<const uint8_t> p) {
    WatcherMessage message;
    message.type = type;
    // One hello, first; keys only after it.
    if ((type == MessageType::kHello) == greeted_) return false;
    if (type == MessageType::kHello) {
      if (!HelloShape(p)) return false;
      message.version = p[4];
      // Another version's roles are its own; the door refuses it by version.
      if (message.version == kVersion && p[5] > static_cast<uint8_t>(Role::kWatchReadOnly))
        return false;
      // For another version this value is unchecked and may match no Role, so the receiver has to
      // look at the version first.
      message.role = static_cast<Role>(p[5]);
      // Set only once the hello has passed its checks; from then on a second hello fails the
      // stream.
      greeted_ = true;
    } else if (type == MessageType::kProgramKeys) {
      if (p.empty()) return false;
      message.keys = p;
    } else {
      if (!ValidKeys(p)) return false;
      message.keys = p;
    }
    each(message);
    return true;
  });
}

// Expects a payload that ValidScreen accepted. Only the cells named in the runs are written, so a
// frame of changes must be applied to the screen it was compared with.
void ApplyScreen(std::span<const uint8_t> payload, VideoMemory& screen) {
  std::size_t at = kScreenHead;
  while (at + kRunHead <= payload.size()) {
    const std::size_t first = GetU16(payload, at);
    const std::size_t count = GetU16(payload, at + 2);
    at += kRunHead;
    for (std::size_t i = 0; i < count; ++i, at += 2) {
      Cell& cell = screen.At(static_cast<int>((first + i) % VideoMemory::kColumns),
                             static_cast<int>((first + i) / VideoMemory::kColumns));
      cell.ch = payload[at];
      cell.attr = payload[at + 1];
    }
  }
  screen.SetCursor(payload[1], payload[2]);
}

}  // namespace moki::monitor
