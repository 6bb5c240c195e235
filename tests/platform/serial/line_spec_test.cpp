// MOKI_COMn texts: every accepted form and the malformed ones.
#include "platform/serial/line_spec.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/serial/line_driver.h"

namespace moki {
namespace {

using Kind = LineSpec::Kind;

// Path is the only field a device line sets besides its kind. The telnet flag is false, so a
// parser that turned telnet on for a device would fail the comparison.
LineSpec Device(std::string path) {
  return {Kind::kDevice, std::move(path), -1, false, "", 0};
}
LineSpec Descriptor(int fd, bool telnet) {
  return {Kind::kDescriptor, "", fd, telnet, "", 0};
}
// The descriptor stays -1 even though stdio has well-known descriptor numbers: the parsed value
// records the kind and leaves the numbers out.
LineSpec Stdio(bool telnet) {
  return {Kind::kStdio, "", -1, telnet, "", 0};
}
// The flag is fixed to true, since no listen text in the tables can switch telnet off.
LineSpec Listen(std::string host, uint16_t port) {
  return {Kind::kListen, "", -1, true, std::move(host), port};
}
LineSpec Connect(std::string host, uint16_t port, bool telnet) {
  return {Kind::kConnect, "", -1, telnet, std::move(host), port};
}

struct SpecCase {
  const char* text;
  std::optional<LineSpec> expected;
};

// Both tables below are instantiated on this one suite, so a new form needs only a new row.
class ParseLineSpecTest : public ::testing::TestWithParam<SpecCase> {};

TEST_P(ParseLineSpecTest, Parses) {
  // Compares optionals: two empty ones are equal, and an empty one never equals a filled one, so a
  // wrongly accepted text fails just as a wrongly refused one does. The text is printed because
  // the row is otherwise hard to tell from the output.
  EXPECT_EQ(ParseLineSpec(GetParam().text), GetParam().expected) << GetParam().text;
}

// Covers the edges as well as the plain forms: listen::65535 is an empty host with the highest
// port, and connect:[::1]:23:raw must find the port after the bracket and still see the suffix.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseLineSpecTest,
    ::testing::Values(SpecCase{"/dev/ttyS0", Device("/dev/ttyS0")},
                      SpecCase{"/dev/pts/7", Device("/dev/pts/7")},
                      SpecCase{"./line", Device("./line")}, SpecCase{"fd:0", Descriptor(0, true)},
                      SpecCase{"fd:17:raw", Descriptor(17, false)}, SpecCase{"stdio", Stdio(false)},
                      SpecCase{"stdio:telnet", Stdio(true)},
                      SpecCase{"listen:127.0.0.1:2323", Listen("127.0.0.1", 2323)},
                      SpecCase{"listen:[::1]:23", Listen("::1", 23)},
                      SpecCase{"listen::65535", Listen("", 65535)},
                      SpecCase{"connect:127.0.0.1:4711", Connect("127.0.0.1", 4711, true)},
                      SpecCase{"connect:bbs.example:23:raw", Connect("bbs.example", 23, false)},
                      SpecCase{"connect:[::1]:23:raw", Connect("::1", 23, false)}));

// Each row is one step away from an accepted form: a wrong suffix for the kind (fd takes only raw,
// stdio only telnet), a blank or trailing letter in a number, upper case, or a missing host or
// port.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ParseLineSpecTest,
    ::testing::Values(SpecCase{"", std::nullopt}, SpecCase{"ttyS0", std::nullopt},
                      SpecCase{"lisen:127.0.0.1:23", std::nullopt}, SpecCase{"fd:", std::nullopt},
                      SpecCase{"fd:-1", std::nullopt}, SpecCase{"fd:3x", std::nullopt},
                      SpecCase{"fd:3:telnet", std::nullopt}, SpecCase{"fd: 3", std::nullopt},
                      SpecCase{"stdio:raw", std::nullopt}, SpecCase{"STDIO", std::nullopt},
                      SpecCase{"listen:127.0.0.1", std::nullopt},
                      SpecCase{"listen:127.0.0.1:0", std::nullopt},
                      SpecCase{"listen:127.0.0.1:65536", std::nullopt},
                      SpecCase{"listen:127.0.0.1:http", std::nullopt},
                      SpecCase{"listen:::1:23", std::nullopt},
                      SpecCase{"listen:[]:23", std::nullopt}, SpecCase{"connect::23", std::nullopt},
                      SpecCase{"connect:127.0.0.1", std::nullopt},
                      SpecCase{"connect:127.0.0.1:23:telnet", std::nullopt},
                      SpecCase{"connect:127.0.0.1:0:raw", std::nullopt},
                      SpecCase{"connect:127.0.0.1:raw", std::nullopt}));

TEST(LineVariable, PortZeroIsComOne) {
  EXPECT_EQ(LineVariable(0), "MOKI_COM1");
  EXPECT_EQ(LineVariable(65535), "MOKI_COM65536");
  EXPECT_EQ(DefaultLineText(1), "/dev/ttyS1");
}

TEST(CallerOnStdio, AnyOfTheFirstTwoHundredFiftySixPorts) {
  // The same environment is changed step by step, so each check depends on the entries left by
  // those before it.
  MapEnvironment env;
  EXPECT_FALSE(CallerOnStdio(env));
  env.values["MOKI_COM1"] = "fd:0";
  // Beginning with stdio is not enough; an unknown suffix keeps the line from counting.
  env.values["MOKI_COM2"] = "stdio:bogus";
  EXPECT_FALSE(CallerOnStdio(env));
  env.values["MOKI_COM256"] = "stdio:telnet";
  EXPECT_TRUE(CallerOnStdio(env));
  env.values.erase("MOKI_COM256");
  // One past the last port looked at. The two entries still set, COM1 and COM2, do not count
  // either, so the answer must be false.
  env.values["MOKI_COM257"] = "stdio";
  EXPECT_FALSE(CallerOnStdio(env));
  env.values["MOKI_COM3"] = "stdio";
  EXPECT_TRUE(CallerOnStdio(env));
}

}  // namespace
}  // namespace moki
