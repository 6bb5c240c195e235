// The key decoder: terminal bytes in, PC key stream out.
#include "platform/key_decoder.h"

#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>
#include <vector>

namespace moki {
namespace {

using namespace std::string_literals;

// An extended key as it appears in the stream.
std::string Ext(int scan) {
  // The braces build the string from its characters, so the NUL stays as an ordinary first byte.
  // Ext(59) is the two bytes 0x00 0x3B.
  return std::string{'\0', static_cast<char>(scan)};
}

// Asks KeyReady before each NextKey, so a decoder with nothing queued gives an empty string. An
// extended key adds two characters, the NUL and then its scan code.
std::string Drain(KeyDecoder& decoder) {
  std::string keys;
  while (decoder.KeyReady()) keys.push_back(static_cast<char>(decoder.NextKey()));
  return keys;
}

// Feeds Input, one byte every StepMs, then lets any pending Esc time out.
std::string Decode(const std::string& input, int64_t stepMs) {
  KeyDecoder decoder;
  std::string keys;
  int64_t now = 1000;
  for (char c : input) {
    // The cast keeps a byte such as 0xC3 at 195 where plain char is signed.
    decoder.Feed(static_cast<uint8_t>(c), now);
    keys += Drain(decoder);
    now += stepMs;
  }
  // By now the clock stands one step past the last byte, so this reaches the timeout for whatever
  // is still pending. It is what turns a final Esc O into Alt-O and makes an unfinished CSI
  // vanish.
  decoder.Expire(now + KeyDecoder::kEscTimeoutMs);
  keys += Drain(decoder);
  return keys;
}

struct Case {
  const char* name;
  // A std::string can hold NUL bytes, but only if built with its length: "a\0b"s keeps three
  // bytes, while the plain literal would end after the a.
  std::string input;
  // The exact stream expected, with extended keys as NUL and scan code pairs. Empty means that the
  // input must yield no key at all.
  std::string keys;
};

const std::vector<Case>& Cases() {
  // A hex escape takes in every hex digit that follows it, so a letter or digit after one is
  // itself written as an escape: Esc and e must be "\x1b\x65", because "\x1be" would be read as
  // one number.
  static const std::vector<Case> cases = {
      {"PlainText", "Hello, 42!", "Hello, 42!"},
      {"EnterIsCr", "\r", "\r"},
      {"LineFeedIsEnter", "\n", "\r"},
      {"BackspaceBothForms", "\x7f\b", "\b\b"},
      {"CtrlCIsAKey", "\x03", "\x03"},
      {"CtrlSpaceNulDropped", "a\0b"s, "ab"},
      {"LoneEsc", "\x1b", "\x1b"},
      {"EscEscAreTwoKeys", "\x1b\x1b", "\x1b\x1b"},
      {"EscThenDigit", "\x1b\x31", "\x1b\x31"},
      {"EscThenEnter", "\x1b\r", "\x1b\r"},

      {"F1toF4Ss3", "\x1bOP\x1bOQ\x1bOR\x1bOS", Ext(59) + Ext(60) + Ext(61) + Ext(62)},
      {"F1toF5Vt220", "\x1b[11~\x1b[12~\x1b[13~\x1b[14~\x1b[15~",
       Ext(59) + Ext(60) + Ext(61) + Ext(62) + Ext(63)},
      {"F6toF10Vt220", "\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~",
       Ext(64) + Ext(65) + Ext(66) + Ext(67) + Ext(68)},
      {"F1toF5LinuxConsole", "\x1b[[A\x1b[[B\x1b[[C\x1b[[D\x1b[[E",
       Ext(59) + Ext(60) + Ext(61) + Ext(62) + Ext(63)},
      {"AltF1XtermCsi", "\x1b[1;3P", Ext(104)},
      {"AltF4XtermCsi", "\x1b[1;3S", Ext(107)},
      {"AltF5XtermTilde", "\x1b[15;3~", Ext(108)},
      {"AltF10XtermTilde", "\x1b[21;3~", Ext(113)},
      {"AltF1OldXtermSs3", "\x1bO3P", Ext(104)},
      {"AltF1EscPrefixed", "\x1b\x1b[11~", Ext(104)},
      {"AltF2EscPrefixedSs3", "\x1b\x1bOQ", Ext(105)},
      {"AltF3LinuxEscPrefixed", "\x1b\x1b[[C", Ext(106)},
      {"MetaF1CountsAsAlt", "\x1b[1;9P", Ext(104)},
      {"ShiftF1", "\x1b[1;2P", Ext(84)},
      {"CtrlF10", "\x1b[21;5~", Ext(103)},
      {"CtrlAltF1HasNoPcKey", "\x1b[1;7PX", "X"},

      {"CursorKeysCsi", "\x1b[A\x1b[B\x1b[D\x1b[C", Ext(72) + Ext(80) + Ext(75) + Ext(77)},
      {"CursorKeysSs3", "\x1bOA\x1bOB\x1bOD\x1bOC", Ext(72) + Ext(80) + Ext(75) + Ext(77)},
      {"HomeEndLetters", "\x1b[H\x1b[F\x1bOH\x1bOF", Ext(71) + Ext(79) + Ext(71) + Ext(79)},
      {"EditingKeypad", "\x1b[1~\x1b[4~\x1b[7~\x1b[8~\x1b[2~\x1b[3~\x1b[5~\x1b[6~",
       Ext(71) + Ext(79) + Ext(71) + Ext(79) + Ext(82) + Ext(83) + Ext(73) + Ext(81)},
      {"ModifiedCursorIsPlain", "\x1b[1;5C\x1b[3;3~", Ext(77) + Ext(83)},
      {"KeypadApplicationMode", "\x1bOM\x1bOp\x1bOy\x1bOk", "\r09+"},

      {"AltLetters", "\x1bq\x1bw\x1b\x65\x1bz\x1bm",
       Ext(16) + Ext(17) + Ext(18) + Ext(44) + Ext(50)},
      {"AltLetterEitherCase", "\x1bJ\x1bj\x1bS\x1bs", Ext(36) + Ext(36) + Ext(31) + Ext(31)},
      {"AltLowerO", "\x1bo", Ext(24)},
      {"AltUpperOAloneTimesOut", "\x1bO", Ext(24)},
      {"EscThenAltO", "\x1b\x1bO", "\x1b" + Ext(24)},

      {"UnknownTildeThenOk", "\x1b[99~OK", "OK"},
      {"UnknownFinalThenOk", "\x1b[5zOK", "OK"},
      {"PrivateMarkerThenOk", "\x1b[?1;2cOK", "OK"},
      {"TooManyParamsThenOk", "\x1b[1;2;3AOK", "OK"},
      {"HugeParamThenOk", "\x1b[123456789012~OK", "OK"},
      {"IntermediateThenOk", "\x1b[1 qOK", "OK"},
      {"UnknownLinuxKeyThenOk", "\x1b[[ZOK", "OK"},
      {"UnknownSs3ThenOk", "\x1bOzOK", "OK"},
      {"UnfinishedCsiDropped", "\x1b[1;", ""},
      {"ControlEndsSequence", "\x1b[1\x03", "\x03"},
      {"EscRestartsSequence", "\x1b[1;\x1b[A", Ext(72)},

      {"Utf8WithCp437Byte", "\xc3\xa9\xc3\x9f", "\x82\xe1"},
      {"Utf8BoxAndShade", "\xe2\x95\x94\xe2\x96\x91", "\xc9\xb0"},
      {"Utf8ControlGlyph", "\xe2\x98\xba", "\x01"},
      {"Utf8WithoutCp437Dropped", "a\xe2\x82\xac\x62\xf0\x9f\x98\x80\x63", "abc"},
      {"Utf8BrokenByAscii", "\xc3\x41", "A"},
      {"Utf8StrayContinuation", "\xa9x", "x"},
      {"Utf8OverlongDropped", "\xc0\x80\xe0\x80\x80z", "z"},
      {"Utf8SurrogateDropped", "\xed\xa0\x80z", "z"},
      {"AltThenUtf8", "\x1b\xc3\xa9", "\x1b\x82"},
  };
  return cases;
}

TEST(KeyDecoder, DecodesTable) {
  for (const Case& c : Cases()) {
    // A step of 0 gives all bytes the same time, so no timeout can fall between them; only the
    // closing Expire in Decode lets time pass.
    EXPECT_EQ(Decode(c.input, 0), c.keys) << c.name;
  }
}

// The same bytes trickling in, each well within the Esc timeout of the last.
TEST(KeyDecoder, DecodesTableByteByByte) {
  for (const Case& c : Cases()) {
    // At this step the seven bytes of Alt-F10, Esc [21;3~, are spread over 60 ms, and the keys
    // must still match those of a single burst.
    EXPECT_EQ(Decode(c.input, 10), c.keys) << c.name;
  }
}

TEST(KeyDecoder, LoneEscWaitsForItsTimeout) {
  KeyDecoder decoder;
  decoder.Feed(27, 100);
  EXPECT_TRUE(decoder.Pending());
  EXPECT_EQ(decoder.Deadline(), 100 + KeyDecoder::kEscTimeoutMs);
  // One millisecond early the Esc must still be held back; the deadline itself already counts as
  // expired.
  decoder.Expire(100 + KeyDecoder::kEscTimeoutMs - 1);
  EXPECT_FALSE(decoder.KeyReady());
  decoder.Expire(100 + KeyDecoder::kEscTimeoutMs);
  EXPECT_FALSE(decoder.Pending());
  EXPECT_EQ(Drain(decoder), "\x1b");
}

TEST(KeyDecoder, LetterAfterTimeoutIsNotAlt) {
  KeyDecoder decoder;
  decoder.Feed(27, 0);
  // Expire is not called here, so Feed has to settle the overdue Esc from the new time before it
  // looks at the x. Otherwise the pair would come out as Alt-X.
  decoder.Feed('x', KeyDecoder::kEscTimeoutMs + 10);
  EXPECT_EQ(Drain(decoder), "\x1bx");
}

TEST(KeyDecoder, SequenceSplitAcrossReads) {
  KeyDecoder decoder;
  decoder.Feed(27, 0);
  decoder.Feed('[', 0);
  EXPECT_FALSE(decoder.KeyReady());
  decoder.Feed('2', 20);
  decoder.Feed('1', 20);
  decoder.Feed(';', 40);
  decoder.Feed('3', 40);
  EXPECT_TRUE(decoder.Pending());
  decoder.Feed('~', 60);
  // Parameter 21 names F10 and modifier 3 is Alt, which gives scan code 113, as in the table.
  EXPECT_EQ(Drain(decoder), Ext(113));
}

TEST(KeyDecoder, StalledSequenceIsDropped) {
  KeyDecoder decoder;
  decoder.Feed(27, 0);
  decoder.Feed('[', 0);
  decoder.Feed('1', 0);
  decoder.Feed('A', 200);  // too late to belong to the sequence
  // Unlike a lone Esc, the Esc that opened the sequence is not delivered as a key either.
  EXPECT_EQ(Drain(decoder), "A");
}

// Keys taken out more slowly than they come in, so the queue wraps around.
TEST(KeyDecoder, QueueKeepsOrderAcrossWrap) {
  KeyDecoder decoder;
  std::string sent, keys;
  for (int i = 0; i < 300; ++i) {
    const char c = static_cast<char>('a' + i % 26);
    while (!decoder.HasRoom()) keys.push_back(static_cast<char>(decoder.NextKey()));
    decoder.Feed(static_cast<uint8_t>(c), 0);
    sent.push_back(c);
    // Two of every three letters stay queued, so the backlog grows until HasRoom fails. NextKey
    // needs no KeyReady check, as the letter just fed is still in the queue or behind older ones.
    if (i % 3 == 0) keys.push_back(static_cast<char>(decoder.NextKey()));
  }
  keys += Drain(decoder);
  EXPECT_EQ(keys, sent);
}

// Garbage of every kind never breaks the stream: each NUL is followed by a
// scan code of a real PC key, and the decoder recovers for the next key.
TEST(KeyDecoder, RandomBytesKeepTheStreamWhole) {
  std::set<int> scans;
  for (int s : {16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 30, 31, 32, 33, 34, 35, 36, 37,
                38, 44, 45, 46, 47, 48, 49, 50, 71, 72, 73, 75, 77, 79, 80, 81, 82, 83})
    scans.insert(s);
  for (int s = 59; s <= 68; ++s) scans.insert(s);
  // Three runs of ten, F1 to F10 with Shift (84 to 93), Ctrl (94 to 103) and Alt (104 to 113).
  for (int s = 84; s <= 113; ++s) scans.insert(s);

  // The fixed seed gives the same bytes on every run, so a failure can be repeated.
  std::mt19937 random(437);
  // Bytes terminals send weighted up, so sequences are half formed often.
  const std::string alphabet = "\x1b\x1b\x1b[[[OOO0123456789;;~~~ABCDHFPQRS?$ \x7f\xc3\xe2\xa9";
  KeyDecoder decoder;
  std::string keys;
  int64_t now = 0;
  for (int i = 0; i < 200000; ++i) {
    const uint8_t byte = random() % 3 == 0
                             ? static_cast<uint8_t>(random())
                             : static_cast<uint8_t>(alphabet[random() % alphabet.size()]);
    // About one byte in eight comes 60 ms after the one before, so pauses also fall inside
    // half-formed sequences.
    now += random() % 8 == 0 ? 60 : 0;
    decoder.Feed(byte, now);
    keys += Drain(decoder);
  }
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (keys[i] != '\0') continue;
    // A NUL at the very end would be a pair cut in half.
    ASSERT_LT(i + 1, keys.size());
    ASSERT_TRUE(scans.count(static_cast<uint8_t>(keys[i + 1]))) << int(uint8_t(keys[i + 1]));
    // Steps over the scan code so that it is not judged as a key of its own: in 00 3B 41 the next
    // byte looked at is 41.
    ++i;
  }
  // The random bytes may end inside a sequence. Expiring it and discarding the result leaves
  // nothing pending, so the O below cannot be taken for the second byte of an Esc O.
  decoder.Expire(now + KeyDecoder::kEscTimeoutMs);
  Drain(decoder);
  decoder.Feed('O', now + 1000);
  decoder.Feed('K', now + 1000);
  EXPECT_EQ(Drain(decoder), "OK");
}

}  // namespace
}  // namespace moki
