// The runtime's side of the wait for a caller: it is shown on the local
// screen, and the sysop's keys give it up and are all taken, so none is
// left over for the shell.
#include "runtime/serial/caller_wait.h"

#include <gtest/gtest.h>

#include "fakes/node_fixture.h"

namespace moki::testing {
namespace {

class CallerWaitTest : public NodeFixture {};

TEST_F(CallerWaitTest, ShowsTheWaitAndGivesUpOnAnyKey) {
  ASSERT_EQ(line.callerWait, &rt->callerWait);
  line.callerWait->Waiting("a telnet caller on 127.0.0.1 port 2323 for COM1");
  const std::string row = rt->localScreen.video.RowText(0);
  EXPECT_EQ(row.rfind("Waiting for a telnet caller on 127.0.0.1 port 2323 for COM1", 0), 0u) << row;
  EXPECT_GT(console.mirrors, 0);

  EXPECT_FALSE(line.callerWait->GiveUp());
  console.Type("ab\x1b");
  EXPECT_TRUE(line.callerWait->GiveUp());
  EXPECT_TRUE(console.keys.empty());
  // A lone Esc the console still holds for the rest of a sequence: the
  // descriptor will not wake the wait again for it.
  console.HoldEsc(50);
  EXPECT_TRUE(line.callerWait->GiveUp());
}

TEST_F(CallerWaitTest, AGoneRuntimeIsNoLongerAsked) {
  rt.reset();
  EXPECT_EQ(line.callerWait, nullptr);
}

}  // namespace
}  // namespace moki::testing
