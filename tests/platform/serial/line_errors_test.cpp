// Lines that cannot be opened: each fails the driver's init with its own
// reason, leaves a driver that answers nothing, and through the port ends
// the program with the fossil message and exit code 0.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "fakes/fake_clock.h"
#include "platform/scratch_dir.h"
#include "platform/serial/line_fixture.h"
#include "runtime/serial/fossil.h"
#include "support/exit_codes.h"

namespace moki::serial_tests {
namespace {

// A descriptor number that is not open in this process.
int ClosedDescriptor() {
  // dup takes a number that is free in this process and close frees it again, so the number is
  // plausible but dead. It stays so only while nothing else opens a descriptor, so call this right
  // before the init that uses it.
  int fd = dup(STDERR_FILENO);
  close(fd);
  return fd;
}

// The setting is a function because files and descriptor numbers must be made while the test runs,
// in that test's own scratch directory. The name becomes part of the test's name, so it must be
// unique and hold only letters, digits or underscores.
struct ErrorCase {
  const char* name;
  std::function<std::string(platform_tests::ScratchDir&)> setting;  // empty: leave it unset
  LineError expected;
};

class LineErrors : public ::testing::TestWithParam<ErrorCase> {
 protected:
  platform_tests::ScratchDir scratch;
  MapEnvironment env;
  SettableSignals signals;
  LineDriver driver{env, signals};
};

TEST_P(LineErrors, InitFailsWithItsReasonAndTheDriverStaysQuiet) {
  std::string setting = GetParam().setting(scratch);
  const uint16_t port = 200;  // /dev/ttyS200 when unset
  // An empty setting is not stored at all, so the driver sees an unset variable and not an empty
  // one.
  if (!setting.empty()) env.values[LineVariable(port)] = setting;
  EXPECT_EQ(driver.Init(port), 0);
  EXPECT_EQ(driver.LastError(), GetParam().expected) << LineErrorName(driver.LastError());
  EXPECT_EQ(driver.Status(), 0);
  // These calls have no result to check: they must simply return on a driver that has no line.
  driver.Transmit('x');
  driver.Flush();
  driver.Break(true);
  driver.PurgeOutput();
  driver.SetDtr(false);
  EXPECT_EQ(driver.Receive(), 0);
  EXPECT_EQ(driver.WaitHandle(), -1);
  driver.Deinit();
}

// The descriptor is open for reading and writing, so the init can refuse it only for what it
// refers to.
int OpenRegularFile(platform_tests::ScratchDir& dir) {
  dir.WriteFile("plain", "not a line");
  return open((dir / "plain").c_str(), O_RDWR);
}

INSTANTIATE_TEST_SUITE_P(
    SerialLine, LineErrors,
    ::testing::Values(
        ErrorCase{"Malformed", [](auto&) { return "COM1"; }, LineError::kMalformedSetting},
        ErrorCase{"MalformedDescriptor", [](auto&) { return "fd:two"; },
                  LineError::kMalformedSetting},
        ErrorCase{"UnsetMeansAMissingSerialPort", [](auto&) { return ""; },
                  LineError::kNoSuchDevice},
        ErrorCase{"MissingDevice", [](auto&) { return "/dev/no-such-line"; },
                  LineError::kNoSuchDevice},
        ErrorCase{"RegularFile",
                  [](auto& dir) {
                    // The file has to exist, or the case would end in kNoSuchDevice instead.
                    dir.WriteFile("plain", "not a line");
                    return dir / "plain";
                  },
                  LineError::kNotATerminal},
        ErrorCase{"Directory", [](auto& dir) { return dir.path(); }, LineError::kNotATerminal},
        ErrorCase{"ClosedDescriptor",
                  [](auto&) { return "fd:" + std::to_string(ClosedDescriptor()); },
                  LineError::kBadDescriptor},
        ErrorCase{"DescriptorOfARegularFile",
                  [](auto& dir) { return "fd:" + std::to_string(OpenRegularFile(dir)); },
                  LineError::kNotATerminal}),
    [](const auto& info) { return std::string(info.param.name); });

// A device the door's user may not open says so (the sysop adds the user
// to the device's group). Root, who may open anything, tries as nobody.
TEST(SerialLineFailure, DeviceWithoutPermissionSaysSo) {
  PtyPair pty;
  ASSERT_EQ(chmod(pty.path.c_str(), 0), 0);
  // Giving up root cannot be undone, so it happens in a child and the test process keeps its
  // rights.
  const pid_t child = fork();
  if (child == 0) {
    // Exit code 100 tells a failed change of user from a wrong init result, which gives 1. _exit
    // leaves without running the test program's exit handlers in the child.
    if (getuid() == 0 && setuid(65534) != 0) _exit(100);
    MapEnvironment env;
    env.values["MOKI_COM1"] = pty.path;
    SettableSignals signals;
    LineDriver driver{env, signals};
    _exit(driver.Init(0) == 0 && driver.LastError() == LineError::kNoPermission ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  // A child killed by a signal has no exit code and fails here.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
}

TEST(SerialLineFailure, PortShowsTheFossilMessageAndEndsWithItsCode) {
  const struct {
    const char* setting;
    const char* reason;
    int exitCode;
  } cases[] = {
      {"/dev/no-such-line", "no such device", exit_code::kLineUnavailable},
      {"/dev/null", "not a terminal", exit_code::kLineUnavailable},
      {"serial-port-one", "malformed line setting", exit_code::kBadConfiguration},
  };
  // Every case builds its own driver and port, so no failed init carries over into the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.setting);
    MapEnvironment env;
    env.values["MOKI_COM1"] = c.setting;
    SettableSignals signals;
    LineDriver driver{env, signals};
    testing::FakeClock clock;
    SessionFlags flags;
    DoorHooks hooks;
    NoSignals noSignals;
    FossilPort port{driver, clock, flags, hooks, noSignals};
    port.SetComPort(0);
    std::string shown;
    try {
      // FossilInit has to leave by throwing ProgramEnd. The text is gathered outside the try
      // block, so it can still be compared afterwards.
      port.FossilInit([&](std::string_view text) { shown += text; });
      FAIL() << "FossilInit returned";
    } catch (const ProgramEnd& end) {
      EXPECT_EQ(end.exitCode, c.exitCode);
    }
    // For /dev/null this is the fossil line, a line break, three bells, the byte FEh and
    // "MOKI_COM1=/dev/null: not a terminal" with a closing line break.
    EXPECT_EQ(shown, std::string("Unable to initialize fossil driver!!\r\n\a\a\a\xfe MOKI_COM1=") +
                         c.setting + ": " + c.reason + "\r\n");
  }
}

}  // namespace
}  // namespace moki::serial_tests
