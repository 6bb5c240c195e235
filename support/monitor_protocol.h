// What a running door and moki-monitor say to each other over the door's
// node socket. Every message is a frame: a type byte, a little-endian 16-bit
// payload length, the payload. Both sides open with a hello carrying the
// magic "MOKI" and the protocol version.
//
// Door to watcher: its hello (with the node number), the node's facts, the
// screen (the first frame whole, then the changed cells only), or a refusal
// with its reason; and while a program the watcher started runs, the start,
// the program's terminal output as it comes, and the end, after which the
// screen comes whole again. Watcher to door: its hello (list, watch, or
// watch without keys), then keys in the PC key stream, or while its program
// runs, the terminal's bytes for the program. The screen travels as cells, never
// as the caller's bytes, so nothing a caller sends reaches the sysop's
// terminal as a control sequence; only a program the sysop started sends
// raw bytes, and those only to the watcher that started it.
//
// The decoders take bytes as they come, in any pieces, and reject a frame
// that is malformed, of a type that side never sends, or longer than its
// type allows; the peer that sent it is then dropped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "support/node_facts.h"
#include "support/video_memory.h"

namespace moki::monitor {

constexpr uint8_t kVersion = 3;
constexpr std::string_view kMagic = "MOKI";
constexpr std::size_t kHeaderSize = 3;

enum class MessageType : uint8_t {
  kHello = 0x01,
  kFacts = 0x02,
  kScreen = 0x03,
  kRefused = 0x04,
  kProgramStart = 0x05,
  kProgramOutput = 0x06,
  kProgramEnd = 0x07,
  kKeys = 0x10,
  kProgramKeys = 0x11,
};

// What a watcher connects for.
enum class Role : uint8_t {
  kList = 0,           // the facts once, for the list of doors
  kWatch = 1,          // the screen, and keys to the door
  kWatchReadOnly = 2,  // the screen alone
};

// The most keys one frame carries.
constexpr std::size_t kMostKeys = 64;
// The longest text of the facts and of a refusal.
constexpr std::size_t kLongestText = 255;
// The most bytes of a program's output, or of keys for it, in one frame.
constexpr std::size_t kMostProgramBytes = 4096;

// Frames, each appended whole to Out.
void AppendWatcherHello(std::string& out, Role role, uint8_t version = kVersion);
void AppendDoorHello(std::string& out, uint8_t node);
void AppendFacts(std::string& out, const NodeFacts& facts);
void AppendRefusal(std::string& out, std::string_view reason);
// Keys in the PC key stream, split into frames; an extended key is never
// split from its scan code.
void AppendKeys(std::string& out, std::span<const uint8_t> keys);
// The screen against what the watcher was last sent (Before), or whole when
// Before is null. False, with nothing appended, when nothing changed.
bool AppendScreen(std::string& out, const VideoMemory& now, const VideoMemory* before);
// A program's terminal: its start, its bytes (split into frames), its end;
// and the watcher's bytes for it.
void AppendProgramStart(std::string& out);
void AppendProgramOutput(std::string& out, std::string_view bytes);
void AppendProgramEnd(std::string& out);
void AppendProgramKeys(std::string& out, std::string_view bytes);

// The header-and-length layer: one frame at a time, resumable across reads.
class FrameDecoder {
 public:
  // Allowed answers the longest payload of a type, or -1 for a type this
  // stream never carries.
  using Limits = int (*)(MessageType type);
  explicit FrameDecoder(Limits limits) : limits_(limits) {}

  // Takes bytes up to the end of one frame; answers how many it took.
  std::size_t Feed(std::span<const uint8_t> bytes);
  bool FrameReady() const { return state_ == State::kReady; }
  bool Failed() const { return state_ == State::kFailed; }
  MessageType Type() const { return type_; }
  std::span<const uint8_t> Payload() const { return {payload_.data(), length_}; }
  // Done with the ready frame: on to the next.
  void Next();

 private:
  enum class State : uint8_t { kHeader, kPayload, kReady, kFailed };
  Limits limits_;
  State state_ = State::kHeader;
  uint8_t header_[kHeaderSize]{};
  std::size_t headerHave_ = 0;
  MessageType type_ = MessageType::kHello;
  std::size_t length_ = 0;
  std::size_t have_ = 0;
  std::vector<uint8_t> payload_;
};

// What a door sends, as the monitor reads it.
struct DoorMessage {
  MessageType type = MessageType::kHello;
  uint8_t version = 0;  // hello
  uint8_t node = 0;     // hello
  NodeFacts facts;
  std::span<const uint8_t> screen;  // checked, for ApplyScreen
  std::string reason;               // refusal
  std::span<const uint8_t> bytes;   // a program's output
};

class DoorStreamDecoder {
 public:
  DoorStreamDecoder();
  // Calls Each for every whole message; false at the first bad frame (the
  // stream is then of no more use).
  bool Feed(std::span<const uint8_t> bytes, const std::function<void(const DoorMessage&)>& each);

 private:
  FrameDecoder frames_;
  bool failed_ = false;
};

// What a watcher sends, as the door reads it.
struct WatcherMessage {
  MessageType type = MessageType::kHello;
  uint8_t version = 0;  // hello
  Role role = Role::kList;
  std::span<const uint8_t> keys;  // keys, or bytes for a program
};

class WatcherStreamDecoder {
 public:
  WatcherStreamDecoder();
  bool Feed(std::span<const uint8_t> bytes, const std::function<void(const WatcherMessage&)>& each);

 private:
  FrameDecoder frames_;
  bool failed_ = false;
  bool greeted_ = false;
};

// Puts a checked screen payload into Screen.
void ApplyScreen(std::span<const uint8_t> payload, VideoMemory& screen);

}  // namespace moki::monitor
