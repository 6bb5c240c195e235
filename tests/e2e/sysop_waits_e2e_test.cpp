// Keys that reach the door together, in one read of the sysop's terminal,
// all act while the door waits: the built fader in a long hold, with the
// monitor on as a sysop starts it. The terminal's second key sits decoded
// in the console, where no descriptor shows it; a wait that asked only the
// descriptor slept on to the end of the hold.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <chrono>
#include <string>

namespace moki::e2e {
namespace {

using namespace moki::testing;
using namespace std::chrono_literals;

constexpr std::size_t kStatusPage = 2263;  // EXITINFO.BBS

// Far less than the 30 s hold the keys come in.
constexpr auto kPromptly = 8s;

TEST(SysopWaits, KeysOfOneReadAllActInTheHold) {
  NodeOptions local;
  local.remoteCaller = false;
  TestNode node(local);
  // Steps too short to wait, then a 30-second hold.
  node.WriteFile("dravik.cfg", "1\r\n30000\r\nq\r\n");
  node.WriteFile("dravik.txt", "Held for the sysop\r\n");
  std::string record = node.ReadFile("EXITINFO.BBS");
  record[kStatusPage] = 1;
  node.WriteFile("EXITINFO.BBS", record);
  RunOptions options;
  options.sysopConsole = true;
  options.environment["DRAVIK_DIR"] = node.Path();
  DoorRun door(node, DRAVIK_BINARY, options);
  ASSERT_TRUE(door.WaitForSysop("Held for the sysop")) << door.Stderr();
  ASSERT_TRUE(door.WaitForSysop("Security:")) << door.Stderr();

  // Each pair ends on a page the screen did not show before it.
  struct Pair {
    int first, second;
    const char* secondPageShows;
  };
  for (const Pair& pair :
       {Pair{3, 2, "Times Called"}, Pair{1, 3, "Downloads:"}, Pair{2, 1, "Security:"}}) {
    door.SysopTypes(F(pair.first) + F(pair.second));
    EXPECT_TRUE(door.WaitForSysop(pair.secondPageShows, kPromptly))
        << "F" << pair.first << " F" << pair.second << ": " << door.SysopRow(25);
  }

  door.SysopTypes(F(3) + Alt('q'));
  EXPECT_EQ(door.Wait(kPromptly), 0) << door.Stderr();
  EXPECT_EQ(node.Record().bytes[kStatusPage], 3);
}

}  // namespace
}  // namespace moki::e2e
