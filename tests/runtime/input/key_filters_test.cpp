// Stop keys during output and the wait for a key of a set.
#include <gtest/gtest.h>

#include "runtime/screen/caller_fixture.h"

namespace moki::testing {
namespace {

// Checks the stop-key and key-wait filters on a runtime whose caller is on line in ANSI. Keys come
// from the caller's line or from the local console, text is written, and the tests then look at
// what was sent and what the key queues still hold. The stop keys must be set before the output
// they are to end. A hit leaves a mark that cuts off later writes until WaitStopKey has taken the
// key.
class Filters : public CallerFixture {
 protected:
  void SetUp() override { Connect(Emulation::kAnsi); }
};

TEST_F(Filters, OtherKeysAreLostAndAStopKeyEndsTheOutput) {
  rt->filters.SetStopKeys("sS");
  CallerSends("x");
  rt->out.Write("ab");
  EXPECT_EQ(TakeSent(), "ab");
  EXPECT_TRUE(rt->input.remoteKeys.empty());  // the x is gone
  CallerSends("S");
  rt->out.Write("cd");
  rt->out.Write("ef");
  // The byte being sent when the key came still goes out; nothing after it.
  EXPECT_EQ(TakeSent(), "c");
  EXPECT_TRUE(rt->filters.StopKeyHit());
  EXPECT_EQ(rt->filters.WaitStopKey(), 'S');
  EXPECT_TRUE(rt->input.stopKeys.empty());
  rt->out.Write("gh");
  EXPECT_EQ(TakeSent(), "gh");
}

TEST_F(Filters, OneLookTakesEveryWaitingKey) {
  rt->filters.SetStopKeys("sS");
  // The length is given because the string holds a zero byte, where a plain literal would end. The
  // zero and the H are one extended key.
  CallerSends(std::string("ab\0Hc", 5));
  console.Type("xy");
  rt->out.Write("d");
  EXPECT_EQ(TakeSent(), "d");
  // None of them outlives the output.
  EXPECT_TRUE(line.received.empty());
  EXPECT_TRUE(console.keys.empty());
  EXPECT_FALSE(rt->input.PollInput());
}

TEST_F(Filters, StopKeyTypedDuringAWaitCodeStopsTheDisplay) {
  node.WriteFile("WAITS.ASC",
                 "Before\r\n\x17\x17"
                 "After\r\n");
  // The key arrives only in the first of the two ^W waits, after "Before" has gone out, so "After"
  // must not follow.
  clock.onWait = [&] {
    if (clock.waits == 1) CallerSends("s");
  };
  EXPECT_EQ(rt->display.ShowDisplayFile("WAITS.ASC", "sS", false), 's');
  EXPECT_EQ(TakeSent(), "Before\r\n");
}

TEST_F(Filters, ExtendedKeysAreDroppedWhole) {
  rt->filters.SetStopKeys("sS");
  CallerSends(std::string("\0H", 2));
  EXPECT_FALSE(rt->filters.StopKeyHit());
  EXPECT_FALSE(rt->input.PollInput());
}

TEST_F(Filters, ALocalStopKeyGoesBackToTheLocalQueue) {
  rt->filters.SetStopKeys("s");
  // These keys are already queued, yet GetKey below gives the local key first.
  rt->input.remoteKeys = "ab";
  console.Type("s");
  EXPECT_TRUE(rt->filters.StopKeyHit());
  EXPECT_EQ(rt->input.remoteKeys, "ab");
  EXPECT_EQ(rt->input.localKeys, "s");
  EXPECT_EQ(rt->input.GetKey(), 's');
}

TEST_F(Filters, TheStopMarkAnswersWithoutReading) {
  rt->filters.SetStopKeys("s");
  CallerSends("s");
  rt->out.Write("ab");
  EXPECT_EQ(rt->input.GetKey(), 's');  // someone else took the key
  EXPECT_TRUE(rt->filters.StopKeyHit());
}

TEST_F(Filters, WaitForKeyInIgnoresAllButItsSet) {
  CallerSends(std::string("x\0Hy", 4));
  EXPECT_EQ(rt->filters.WaitForKeyIn("YNy"), 'y');
  CallerSends(std::string("\0H", 2));
  // With a zero in the set, an extended key answers by its zero byte, and its H must not stay
  // queued.
  EXPECT_EQ(rt->filters.WaitForKeyIn(std::string("Y\0", 2)), '\0');
  EXPECT_TRUE(rt->input.remoteKeys.empty());
}

TEST_F(Filters, SettingStopKeysWaitsForTheLineOnlyOnARemoteCall) {
  line.outputEmpty = false;
  line.drainsAfterStatuses = 3;
  rt->filters.SetStopKeys("s");
  EXPECT_TRUE(line.outputEmpty);
  line.outputEmpty = false;
  line.drainsAfterStatuses = -1;
  rt->flags.localMode = true;
  rt->filters.SetStopKeys("s");  // would never return if it waited
  EXPECT_FALSE(line.outputEmpty);
}

}  // namespace
}  // namespace moki::testing
