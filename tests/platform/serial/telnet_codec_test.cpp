// Telnet framing: bytes in, data and answers out, including broken
// sequences and floods; option negotiation never loops.
#include "platform/serial/telnet_codec.h"

#include <gtest/gtest.h>

#include <random>

namespace moki {
namespace {

using namespace telnet;

// Feeds byte strings to a TelnetDecoder one byte at a time and compares the data and replies that
// come out with expected strings, mostly from tables of named cases. The decoder remembers its
// place in a sequence and the state of the options between bytes, so each case starts with a new
// one, and a test that feeds twice relies on what the first round left behind. The opening
// requests and the output encoding are called directly, without the decoder.
std::string Bytes(std::initializer_list<int> values) {
  std::string out;
  for (int v : values) out.push_back(static_cast<char>(v));
  return out;
}

struct Decoded {
  std::string data;
  std::string replies;
};

// Feed returns true when the byte completed one data byte, and adds any answer to replies itself.
// The decoder comes by reference, so a sequence begun in one call can be finished in the next.
Decoded Decode(TelnetDecoder& decoder, std::string_view input) {
  Decoded out;
  for (char c : input) {
    uint8_t data = 0;
    if (decoder.Feed(static_cast<uint8_t>(c), data, out.replies)) {
      out.data.push_back(static_cast<char>(data));
    }
  }
  return out;
}

// Input and results are std::string because they contain NUL bytes, which would end a C string
// early. The name becomes part of the test's name and so may hold only letters, digits and
// underscores.
struct FramingCase {
  const char* name;
  std::string input;
  std::string data;
  std::string replies;
};

class TelnetInput : public ::testing::TestWithParam<FramingCase> {};

TEST_P(TelnetInput, Decodes) {
  TelnetDecoder decoder;
  Decoded out = Decode(decoder, GetParam().input);
  EXPECT_EQ(out.data, GetParam().data);
  EXPECT_EQ(out.replies, GetParam().replies);
}

// Since Feed gives at most one data byte for each byte in, a CR has to be delivered at once and a
// following LF or NUL swallowed: CR CR LF gives two CRs, while CR x keeps the x. Inside a
// subnegotiation a doubled IAC is part of the body, but IAC WILL ends the body and is answered as
// an ordinary request.
INSTANTIATE_TEST_SUITE_P(
    Framing, TelnetInput,
    ::testing::Values(FramingCase{"PlainBytes", "ab\x01\xfe", "ab\x01\xfe", ""},
                      FramingCase{"DoubledIacIs255", Bytes({'a', kIac, kIac, 'b'}),
                                  "a\xff"
                                  "b",
                                  ""},
                      FramingCase{"CrLfIsCr", "a\r\nb", "a\rb", ""},
                      FramingCase{"CrNulIsCr", std::string("a\r\0b", 4), "a\rb", ""},
                      FramingCase{"CrCrLf", "\r\r\n", "\r\r", ""},
                      FramingCase{"LoneCrKeepsNextByte", "\rx", "\rx", ""},
                      FramingCase{"LfAloneStays", "\n", "\n", ""},
                      FramingCase{"CrThenDoubledIac", Bytes({'\r', kIac, kIac}), "\r\xff", ""},
                      FramingCase{"CommandsDropped",
                                  Bytes({'a', kIac, 241, kIac, kBreak, kIac, 249, 'b'}), "ab", ""},
                      FramingCase{"SubnegotiationDropped",
                                  Bytes({kIac, kSb, 24, 0, 'x', kIac, kIac, 't', kIac, kSe, 'z'}),
                                  "z", ""},
                      FramingCase{"CommandInsideSubnegotiationEndsIt",
                                  Bytes({kIac, kSb, 31, 0, 80, kIac, kWill, kOptionEcho, 'k'}), "k",
                                  Bytes({kIac, kDont, kOptionEcho})},
                      FramingCase{"UnsupportedRequestRefused",
                                  Bytes({kIac, kDo, 24, kIac, kWill, 31}), "",
                                  Bytes({kIac, kWont, 24, kIac, kDont, 31})},
                      FramingCase{"EchoGranted", Bytes({kIac, kDo, kOptionEcho}), "",
                                  Bytes({kIac, kWill, kOptionEcho})},
                      FramingCase{"LoneSeIsNothing", Bytes({kIac, kSe, 'q'}), "q", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A leaked 'q' once ended the show as its exit key.
TEST(TelnetInput, LongSubnegotiationIsSkippedToItsEnd) {
  TelnetDecoder decoder;
  std::string input = Bytes({kIac, kSb, 24, 0});
  // The body is far longer than any real one, so a decoder that gave up skipping after some length
  // would let a q through.
  input += std::string(5000, 'q') + Bytes({kIac, kSe}) + "OK";
  EXPECT_EQ(Decode(decoder, input).data, "OK");
}

TEST(TelnetInput, GarbageFloodThenTextStillArrives) {
  // A fixed seed makes the same flood on every run, so a failure can be repeated.
  std::mt19937 random(1954);
  std::string flood(1 << 20, '\0');
  for (char& c : flood) c = static_cast<char>(random());
  TelnetDecoder decoder;
  Decode(decoder, flood);
  // Whatever state the flood left, the end of a subnegotiation and a
  // command resynchronise.
  Decoded out = Decode(decoder, Bytes({kIac, kSe, kIac, 241}) + "OK");
  // Only the end is compared, as the flood may stop inside a sequence. If it stopped right after
  // an IAC, the next IAC completes a doubled one and comes out as 255, SE follows as plain 240,
  // and OK comes after both.
  EXPECT_TRUE(out.data.ends_with("OK"));
}

struct NegotiationCase {
  const char* name;
  bool opened;  // the door sent its opening requests first
  std::string peer;
  std::string replies;
};

class TelnetNegotiation : public ::testing::TestWithParam<NegotiationCase> {};

TEST_P(TelnetNegotiation, AnswersOnlyWhatChanges) {
  TelnetDecoder decoder;
  // The returned bytes are not needed; the call matters because it records the requests as
  // pending, which turns the peer's DO into an acknowledgement instead of a new request.
  if (GetParam().opened) decoder.options().OpeningRequests();
  EXPECT_EQ(Decode(decoder, GetParam().peer).replies, GetParam().replies);
}

// An answer is due only when a request changes an option's state, which keeps two sides from
// answering each other forever. A DO ECHO that comes twice gets one WILL ECHO; after a DONT ECHO
// has been answered with WONT, the second DONT finds the option off and gets nothing.
INSTANTIATE_TEST_SUITE_P(
    Options, TelnetNegotiation,
    ::testing::Values(
        NegotiationCase{
            "AcksOfOurRequestsGetNoReply", true,
            Bytes({kIac, kDo, kOptionEcho, kIac, kDo, kOptionSuppressGoAhead, kIac, kWill,
                   kOptionSuppressGoAhead, kIac, kDo, kOptionBinary, kIac, kWill, kOptionBinary}),
            ""},
        NegotiationCase{"RefusalOfOurRequestGetsNoReply", true,
                        Bytes({kIac, kDont, kOptionBinary, kIac, kWont, kOptionBinary}), ""},
        NegotiationCase{"RepeatedRequestAnsweredOnce", false,
                        Bytes({kIac, kDo, kOptionEcho, kIac, kDo, kOptionEcho}),
                        Bytes({kIac, kWill, kOptionEcho})},
        NegotiationCase{
            "SwitchOffAcknowledgedOnce", true,
            Bytes({kIac, kDo, kOptionEcho, kIac, kDont, kOptionEcho, kIac, kDont, kOptionEcho}),
            Bytes({kIac, kWont, kOptionEcho})},
        NegotiationCase{"PeerEchoRefused", false, Bytes({kIac, kWill, kOptionEcho}),
                        Bytes({kIac, kDont, kOptionEcho})},
        NegotiationCase{"OffWhenAlreadyOffIsQuiet", false,
                        Bytes({kIac, kWont, 31, kIac, kDont, 24}), ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TelnetNegotiation, OpensWithEchoSuppressGoAheadAndBinary) {
  TelnetOptions options;
  // WILL offers an option for our side and DO asks the peer for it, so suppress-go-ahead and
  // binary are negotiated once for each direction, echo for ours alone.
  EXPECT_EQ(options.OpeningRequests(),
            Bytes({kIac, kWill, kOptionEcho, kIac, kWill, kOptionSuppressGoAhead, kIac, kDo,
                   kOptionSuppressGoAhead, kIac, kWill, kOptionBinary, kIac, kDo, kOptionBinary}));
  std::string replies;
  options.Receive(kDo, kOptionBinary, replies);
  options.Receive(kWill, kOptionBinary, replies);
  EXPECT_TRUE(options.LocalEnabled(kOptionBinary));
  EXPECT_TRUE(options.RemoteEnabled(kOptionBinary));
  // Echo was requested too, but no DO came back for it: a request by itself does not enable an
  // option.
  EXPECT_FALSE(options.LocalEnabled(kOptionEcho));
}

// The return value is the number of bytes written, so the caller's array needs room for two.
TEST(TelnetOutput, OnlyIacIsDoubled) {
  uint8_t out[2];
  EXPECT_EQ(EncodeTelnet('A', out), 1u);
  EXPECT_EQ(out[0], 'A');
  EXPECT_EQ(EncodeTelnet(kIac, out), 2u);
  EXPECT_EQ(out[0], kIac);
  EXPECT_EQ(out[1], kIac);
}

}  // namespace
}  // namespace moki
