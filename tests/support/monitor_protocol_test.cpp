// The monitor protocol both ways: what is built reads back the same in any
// pieces, the screen travels as its changes, and every malformed frame
// stops the stream.
#include "support/monitor_protocol.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace moki::monitor {
namespace {

// The span only points into s, so s has to outlive every use of it. The length comes from size()
// and not from a terminator, because the streams here carry NUL bytes in their headers and
// payloads.
std::span<const uint8_t> Bytes(const std::string& s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Everything a door stream holds, read in pieces of Step bytes; screens are
// applied as they come, since their payload is only lent.
struct DoorRead {
  // Kept for type, facts, version and reason only: screen and bytes are emptied in each stored
  // copy, so tests look at the two fields below for those.
  std::vector<DoorMessage> messages;
  VideoMemory screen;
  std::string program;  // every program output frame's bytes
  // Turns false at the first piece the decoder refuses. What was read before it stays in the other
  // fields.
  bool ok = true;
};

// One decoder serves the whole stream, so a frame cut between two pieces has to be carried over
// inside it. The step must be above zero, or the loop would not move on.
DoorRead ReadDoor(const std::string& stream, std::size_t step) {
  DoorStreamDecoder decoder;
  DoorRead read;
  for (std::size_t at = 0; at < stream.size() && read.ok; at += step) {
    // The last piece is usually shorter than step, and min keeps subspan inside the stream: 16
    // bytes in steps of 5 are read as 5, 5, 5 and 1.
    read.ok = decoder.Feed(Bytes(stream).subspan(at, std::min(step, stream.size() - at)),
                           [&](const DoorMessage& m) {
                             // Has to happen inside the callback, while the lent payload is still
                             // there. Each change is applied over the screen left by the frames
                             // before it.
                             if (m.type == MessageType::kScreen) ApplyScreen(m.screen, read.screen);
                             read.messages.push_back(m);
                             // The copy just stored still points at the decoder's lent payload.
                             // Emptying the view keeps a test from reading it after Feed has
                             // returned.
                             read.messages.back().screen = {};
                             read.program.append(m.bytes.begin(), m.bytes.end());
                             read.messages.back().bytes = {};
                           });
  }
  return read;
}

// Feeds the stream in one piece and gives the decoder's verdict. Keys are gathered across frames
// when the caller passes a string; the malformed cases leave it null, since only acceptance counts
// there.
bool WatcherStreamAccepted(const std::string& stream, std::string* keys = nullptr) {
  WatcherStreamDecoder decoder;
  return decoder.Feed(Bytes(stream), [&](const WatcherMessage& m) {
    if (keys && m.type == MessageType::kKeys) keys->append(m.keys.begin(), m.keys.end());
  });
}

// Neighbouring cells differ in both character and attribute, so a cell put in the wrong place
// shows up in a comparison. The attribute wraps in its byte: row 17, column 3 gives 275, stored as
// 19.
VideoMemory Sample() {
  VideoMemory screen;
  for (int row = 0; row < VideoMemory::kRows; ++row)
    for (int column = 0; column < VideoMemory::kColumns; ++column)
      screen.At(column, row) = Cell{static_cast<uint8_t>(row * 7 + column),
                                    static_cast<uint8_t>(row * 16 + column % 16)};
  // Cursor positions count from 1 while At counts from 0: a screen with cursor column 0 is refused
  // further down, and (80, 25) is the bottom right corner.
  screen.SetCursor(12, 7);
  return screen;
}

TEST(MonitorProtocol, HelloFactsAndRefusalReadBackInAnyPieces) {
  NodeFacts facts{.node = 3,
                  .userName = "Ann \x1b[2J Caller",
                  .program = "dravik",
                  .minutesLeft = 42,
                  .idleMinutes = 2,
                  .emulation = "ANSI",
                  .line = "socket",
                  .watchers = 1,
                  .sysopCall = SysopCall::kPaging,
                  .pageReason = "a question"};
  std::string stream;
  AppendDoorHello(stream, 3);
  AppendFacts(stream, facts);
  AppendRefusal(stream, "busy");
  for (std::size_t step : {std::size_t{1}, std::size_t{5}, stream.size()}) {
    const std::vector<DoorMessage> got = ReadDoor(stream, step).messages;
    ASSERT_EQ(got.size(), 3u) << step;
    EXPECT_EQ(got[0].version, kVersion);
    EXPECT_EQ(got[0].node, 3);
    EXPECT_EQ(got[1].facts, facts);
    EXPECT_EQ(got[2].reason, "busy");
  }
}

// A null previous screen asks for the whole one. Given a previous screen, AppendScreen writes the
// differences and returns whether it wrote anything.
TEST(MonitorProtocol, ScreenGoesWholeThenAsItsChanges) {
  VideoMemory door = Sample();
  std::string first;
  ASSERT_TRUE(AppendScreen(first, door, nullptr));

  VideoMemory before = door;
  door.At(5, 2) = Cell{'X', 0x1F};
  // The last cell, 24 * 80 + 79 = 1999, so a run that ends exactly at the screen's edge has to be
  // accepted.
  door.At(79, 24) = Cell{'Y', 0x8E};
  door.SetCursor(80, 25);
  std::string change;
  ASSERT_TRUE(AppendScreen(change, door, &before));
  // Two changed cells and a cursor move must stay far below the 4000 bytes that 2000 cells of
  // character and attribute would take.
  EXPECT_LT(change.size(), 40u);
  std::string none;
  EXPECT_FALSE(AppendScreen(none, door, &door));
  EXPECT_TRUE(none.empty());

  // Both frames go through one decoder in order. The change alone would not rebuild the door's
  // screen, as it relies on the whole one before it.
  const DoorRead read = ReadDoor(first + change, 7);
  EXPECT_TRUE(read.ok);
  EXPECT_EQ(read.screen, door);
}

TEST(MonitorProtocol, KeysKeepEachScanCodeWithItsNul) {
  std::vector<uint8_t> keys;
  // 50 of the 150 rounds add a NUL with its scan code and 100 add a plain key, 200 bytes in all.
  // One frame cannot hold that, since a length of 65 is already refused, so the keys travel in
  // several.
  for (int i = 0; i < 150; ++i) {
    keys.push_back(i % 3 == 0 ? 0 : static_cast<uint8_t>('a' + i % 26));
    if (i % 3 == 0) keys.push_back(0x3B);
  }
  std::string stream;
  // The hello has to lead the stream: the decoder refuses keys that come before it.
  AppendWatcherHello(stream, Role::kWatch);
  AppendKeys(stream, keys);
  std::string got;
  ASSERT_TRUE(WatcherStreamAccepted(stream, &got));
  EXPECT_EQ(got, std::string(keys.begin(), keys.end()));

  // A NUL with no scan code after it is not sent.
  std::string lone;
  const uint8_t nul[] = {'a', 0};
  AppendKeys(lone, nul);
  // Type 0x10, then the length 1 with its low byte first, then the one key left. The literal's
  // size is given because it contains a NUL.
  EXPECT_EQ(lone, std::string("\x10\x01\x00"
                              "a",
                              4));
}

// A program's bytes are whatever it wrote, control sequences and NULs too,
// in frames no longer than their room, both ways.
TEST(MonitorProtocol, AProgramsBytesPassWholeBothWays) {
  std::string bytes;
  // 31 is odd, so any 256 bytes in a row take every value once, NUL and escape among them.
  for (int i = 0; i < 9000; ++i) bytes.push_back(static_cast<char>(i * 31));
  std::string stream;
  AppendProgramStart(stream);
  AppendProgramOutput(stream, bytes);
  AppendProgramEnd(stream);
  // Single bytes, small pieces, and pieces long enough to span a header and thousands of payload
  // bytes.
  for (std::size_t step : {1u, 5u, 4099u}) {
    const DoorRead read = ReadDoor(stream, step);
    ASSERT_TRUE(read.ok);
    // Three pieces for 9000 bytes mean a frame's room lies between 3000 and 4499 bytes. A change
    // of that room outside this range changes the count here.
    ASSERT_EQ(read.messages.size(), 5u) << "start, three pieces, end";
    EXPECT_EQ(read.messages.front().type, MessageType::kProgramStart);
    EXPECT_EQ(read.messages.back().type, MessageType::kProgramEnd);
    // Compared inside EXPECT_TRUE so that a mismatch does not print two texts of 9000 bytes.
    EXPECT_TRUE(read.program == bytes);
  }
  std::string keys;
  AppendWatcherHello(keys, Role::kWatch);
  AppendProgramKeys(keys, bytes);
  std::string got;
  WatcherStreamDecoder decoder;
  // Program keys have their own message type, which WatcherStreamAccepted does not gather, so this
  // test runs its own decoder.
  ASSERT_TRUE(decoder.Feed(Bytes(keys), [&](const WatcherMessage& m) {
    if (m.type == MessageType::kProgramKeys) got.append(m.keys.begin(), m.keys.end());
  }));
  EXPECT_TRUE(got == bytes);
}

TEST(MonitorProtocol, MalformedFramesStopTheStream) {
  std::string hello;
  AppendWatcherHello(hello, Role::kWatch);
  const std::string badScreenRun = std::string("\x03\x07\x00\x00\x01\x01", 6) +
                                   std::string("\xcf\x07\x02\x00", 4);  // cells 1999..2000
  const struct {
    const char* what;
    bool fromDoor;
    std::string stream;
  } cases[] = {
      {"unknown type", true, std::string("\x7f\x00\x00", 3)},
      {"a watcher's keys from the door", true,
       std::string("\x10\x01\x00"
                   "a",
                   4)},
      {"hello with the wrong magic", true, std::string("\x01\x06\x00MOKX\x01\x01", 9)},
      {"screen longer than a whole one", true, std::string("\x03\xff\xff", 3)},
      {"screen run past the last cell", true, badScreenRun + "abcd"},
      {"screen with cursor column 0", true, std::string("\x03\x03\x00\x00\x00\x01", 6)},
      {"facts with a text running over", true,
       std::string("\x02\x07\x00\x01\x00\x00\x00\x00\x00\x09", 10)},
      {"facts with a sysop call of no known kind", true,
       std::string("\x02\x0c\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00\x03\x00", 15)},
      {"facts without the sysop call", true,
       std::string("\x02\x0a\x00\x01\x00\x00\x00\x00\x00\x00\x00\x00\x00", 13)},
      {"keys before the hello", false,
       std::string("\x10\x01\x00"
                   "a",
                   4)},
      {"a second hello", false, hello + hello},
      {"keys ending in a NUL", false,
       hello + std::string("\x10\x02\x00"
                           "a\x00",
                           5)},
      {"more keys than a frame holds", false, hello + std::string("\x10\x41\x00", 3)},
      {"a door's screen from a watcher", false, hello + std::string("\x03\x03\x00\x00\x01\x01", 6)},
      {"an unknown role", false,
       std::string("\x01\x06\x00MOKI", 7) + static_cast<char>(kVersion) + "\x09"},
      {"program output from a watcher", false, hello + std::string("\x06\x01\x00x", 4)},
      {"program keys to a watcher", true, std::string("\x11\x01\x00x", 4)},
      {"empty program output", true, std::string("\x06\x00\x00", 3)},
      {"empty program keys", false, hello + std::string("\x11\x00\x00", 3)},
      {"a program's start with a payload", true, std::string("\x05\x01\x00x", 4)},
      {"program output over a frame's room", true, std::string("\x06\x01\x10", 3)},
  };
  for (const auto& c : cases) {
    const bool ok = c.fromDoor ? ReadDoor(c.stream, 1).ok : WatcherStreamAccepted(c.stream);
    EXPECT_FALSE(ok) << c.what;
  }
  // Another version's hello reads, so the door can say why it refuses it.
  std::string later;
  AppendWatcherHello(later, Role::kWatch, kVersion + 1);
  EXPECT_TRUE(WatcherStreamAccepted(later));
}

}  // namespace
}  // namespace moki::monitor
