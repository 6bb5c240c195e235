// The dry run's look at a device line: only a terminal passes, told from
// the kernel's terminal drivers without opening the device.
#include "platform/call_probe.h"

#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include "platform/scratch_dir.h"

namespace moki {
namespace {

TEST(CallProbe, ADeviceLineMustBeATerminal) {
  int master = -1;
  int slave = -1;
  char name[256];
  ASSERT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
  platform_tests::ScratchDir dir;
  dir.WriteFile("plain", "x");
  const struct {
    std::string device;
    std::string problem;  // empty: usable
  } cases[] = {
      {name, ""},
      {"/dev/null", "/dev/null is not a terminal device"},
      {dir / "plain", dir / "plain" + " is not a terminal device"},
      {"/dev/ttyNOPE9", "/dev/ttyNOPE9: No such file or directory"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.device);
    MapEnvironment env;
    env.values["MOKI_COM1"] = c.device;
    PosixCallProbe probe(env);
    const LineProbe found = probe.ProbeLine(0, std::nullopt);
    EXPECT_EQ(found.line, "MOKI_COM1=" + c.device);
    EXPECT_EQ(found.problem, c.problem);
  }
  close(slave);
  close(master);
}

}  // namespace
}  // namespace moki
