// MOKI_COMn texts: every accepted form and the malformed ones.
#include "platform/serial/line_setting.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/serial/line_driver.h"

namespace moki {
namespace {

using Kind = LineSetting::Kind;

// The builders fill the struct by position: kind, path, descriptor, telnet, host, port. Fields a
// kind does not use get fillers (empty text, -1, 0), and as whole values are compared, the parser
// must leave the same fillers.
LineSetting Device(std::string path) {
  return {Kind::kDevice, std::move(path), -1, false, "", 0};
}
LineSetting Descriptor(int fd, bool telnet) {
  return {Kind::kDescriptor, "", fd, telnet, "", 0};
}
LineSetting Stdio(bool telnet) {
  return {Kind::kStdio, "", -1, telnet, "", 0};
}
// Takes no telnet argument because a listening line is expected to speak telnet in every accepted
// form; Connect leaves that to the case.
LineSetting Listen(std::string host, uint16_t port) {
  return {Kind::kListen, "", -1, true, std::move(host), port};
}
LineSetting Connect(std::string host, uint16_t port, bool telnet) {
  return {Kind::kConnect, "", -1, telnet, std::move(host), port};
}

// An empty optional means the text must be refused, so accepted and malformed texts share one
// table type and one test body.
struct SettingCase {
  const char* text;
  std::optional<LineSetting> expected;
};

class ParseLineSettingTest : public ::testing::TestWithParam<SettingCase> {};

TEST_P(ParseLineSettingTest, Parses) {
  EXPECT_EQ(ParseLineSetting(GetParam().text), GetParam().expected) << GetParam().text;
}

// The default differs by kind: fd:0 is telnet until :raw is added, while stdio is raw until
// :telnet is added. Brackets around an IPv6 address are dropped, so listen:[::1]:23 gives host ::1
// and port 23.
INSTANTIATE_TEST_SUITE_P(
    Accepted, ParseLineSettingTest,
    ::testing::Values(SettingCase{"/dev/ttyS0", Device("/dev/ttyS0")},
                      SettingCase{"/dev/pts/7", Device("/dev/pts/7")},
                      SettingCase{"./line", Device("./line")},
                      SettingCase{"fd:0", Descriptor(0, true)},
                      SettingCase{"fd:17:raw", Descriptor(17, false)},
                      SettingCase{"stdio", Stdio(false)}, SettingCase{"stdio:telnet", Stdio(true)},
                      SettingCase{"listen:127.0.0.1:2323", Listen("127.0.0.1", 2323)},
                      SettingCase{"listen:[::1]:23", Listen("::1", 23)},
                      SettingCase{"listen::65535", Listen("", 65535)},
                      SettingCase{"connect:127.0.0.1:4711", Connect("127.0.0.1", 4711, true)},
                      SettingCase{"connect:bbs.example:23:raw", Connect("bbs.example", 23, false)},
                      SettingCase{"connect:[::1]:23:raw", Connect("::1", 23, false)}));

// Ports run from 1 to 65535, so 0 and 65536 both fail, as does a service name. An IPv6 address
// without brackets is refused, and connect needs a host where listen accepts an empty one.
INSTANTIATE_TEST_SUITE_P(
    Malformed, ParseLineSettingTest,
    ::testing::Values(
        SettingCase{"", std::nullopt}, SettingCase{"ttyS0", std::nullopt},
        SettingCase{"lisen:127.0.0.1:23", std::nullopt}, SettingCase{"fd:", std::nullopt},
        SettingCase{"fd:-1", std::nullopt}, SettingCase{"fd:3x", std::nullopt},
        SettingCase{"fd:3:telnet", std::nullopt}, SettingCase{"fd: 3", std::nullopt},
        SettingCase{"stdio:raw", std::nullopt}, SettingCase{"STDIO", std::nullopt},
        SettingCase{"listen:127.0.0.1", std::nullopt},
        SettingCase{"listen:127.0.0.1:0", std::nullopt},
        SettingCase{"listen:127.0.0.1:65536", std::nullopt},
        SettingCase{"listen:127.0.0.1:http", std::nullopt},
        SettingCase{"listen:::1:23", std::nullopt}, SettingCase{"listen:[]:23", std::nullopt},
        SettingCase{"connect::23", std::nullopt}, SettingCase{"connect:127.0.0.1", std::nullopt},
        SettingCase{"connect:127.0.0.1:23:telnet", std::nullopt},
        SettingCase{"connect:127.0.0.1:0:raw", std::nullopt},
        SettingCase{"connect:127.0.0.1:raw", std::nullopt}));

TEST(LineVariable, PortZeroIsComOne) {
  EXPECT_EQ(LineVariable(0), "MOKI_COM1");
  // The name is one higher than the port, so the top 16-bit value must give 65536 and not wrap to
  // 0.
  EXPECT_EQ(LineVariable(65535), "MOKI_COM65536");
  EXPECT_EQ(DefaultLineText(1), "/dev/ttyS1");
}

TEST(CallerOnStdio, AnyOfTheFirstTwoHundredFiftySixPorts) {
  MapEnvironment env;
  EXPECT_FALSE(CallerOnStdio(env));
  // Descriptor 0 is standard input, yet only the stdio form counts as a caller on stdio.
  env.values["MOKI_COM1"] = "fd:0";
  env.values["MOKI_COM2"] = "stdio:bogus";
  EXPECT_FALSE(CallerOnStdio(env));
  env.values["MOKI_COM256"] = "stdio:telnet";
  EXPECT_TRUE(CallerOnStdio(env));
  // COM256 has to go first, or it would still answer true and hide that COM257 lies beyond the
  // scan.
  env.values.erase("MOKI_COM256");
  env.values["MOKI_COM257"] = "stdio";
  EXPECT_FALSE(CallerOnStdio(env));
  env.values["MOKI_COM3"] = "stdio";
  EXPECT_TRUE(CallerOnStdio(env));
}

}  // namespace
}  // namespace moki
