// Several nodes of one system through the test kit: two doors at once, each
// seeing the other's who's-online entry, node messages and the system's
// files; each node's own log; the numbers a system refuses.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <stdexcept>
#include <string>

namespace moki::testkit_tests {
namespace {

using namespace moki::testing;

NodeOptions Caller(const char* name) {
  NodeOptions options;
  options.userName = name;
  return options;
}

TEST(TestSystemKit, TwoDoorsAtOnceShareTheSystem) {
  TestSystem system;
  TestNode ann(system, 1, Caller("Ann Caller"));
  TestNode bob(system, 2, Caller("Bob Caller"));
  EXPECT_EQ(system.WhoIsOn(1), "Ann Caller");
  EXPECT_EQ(system.WhoIsOn(2), "Bob Caller");
  // A message left for node 2 before its door starts.
  system.WriteFile("NODE2.RA", "Ann says hello to node 2\r\n");
  DoorRun first(ann, HELLO_BINARY);
  DoorRun second(bob, HELLO_BINARY);
  ASSERT_TRUE(first.WaitFor("Hello, Ann!")) << first.Failure();
  ASSERT_TRUE(second.WaitFor("Ann says hello to node 2")) << second.Failure();
  ASSERT_TRUE(second.WaitFor("Hello, Bob!")) << second.Failure();
  // Each door's who's-online text is where the other's is looked for.
  EXPECT_EQ(system.UserDoes(1), "Saying hello");
  EXPECT_EQ(system.UserDoes(2), "Saying hello");
  first.Type("red\r");
  second.Type("blue\r");
  ASSERT_TRUE(first.WaitFor("red it is.")) << first.Failure();
  ASSERT_TRUE(second.WaitFor("blue it is.")) << second.Failure();
  first.Type(" ");
  second.Type(" ");
  EXPECT_EQ(first.Wait(), 0) << first.Stderr();
  EXPECT_EQ(second.Wait(), 0) << second.Stderr();
  EXPECT_NE(ann.Log().find("favourite colour red"), std::string::npos) << ann.Log();
  EXPECT_EQ(ann.Log().find("blue"), std::string::npos) << ann.Log();
  EXPECT_NE(bob.Log().find("favourite colour blue"), std::string::npos) << bob.Log();
  EXPECT_EQ(system.ReadFile("NODE2.RA"), "");  // shown, then gone
  EXPECT_EQ(ann.Record().userName, "Ann Caller");
}

TEST(TestSystemKit, NumbersItRefuses) {
  TestSystem system;
  TestNode one(system, 1, Caller("Ann Caller"));
  struct Case {
    int number;
    const char* name;
    const char* told;
  } cases[] = {
      {1, "Bob Caller", "node 1 is taken"},
      {0, "Bob Caller", "node 0 is outside 1 to 255"},
      {256, "Bob Caller", "node 256 is outside 1 to 255"},
      {2, "Ann Caller", "node 1's caller is Ann Caller too"},
  };
  for (const Case& c : cases) {
    try {
      TestNode node(system, c.number, Caller(c.name));
      ADD_FAILURE() << c.number << " was let in";
    } catch (const std::invalid_argument& refused) {
      EXPECT_NE(std::string(refused.what()).find(c.told), std::string::npos) << refused.what();
    }
  }
  { TestNode two(system, 2, Caller("Bob Caller")); }
  TestNode again(system, 2, Caller("Bob Caller"));  // free once its node went
}

// The log of each kind of node, wherever that BBS's door writes it.
TEST(TestSystemKit, EachNodesLogIsRead) {
  for (Bbs bbs : {Bbs::kRemoteAccess, Bbs::kDoor32Sys, Bbs::kDoorSys}) {
    NodeOptions options;
    options.bbs = bbs;
    TestNode node(options);
    DoorRun door(node, HELLO_BINARY);
    ASSERT_TRUE(door.WaitFor("What is your favourite colour?")) << door.Failure();
    door.Type("green\r ");
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
    EXPECT_NE(node.Log().find("favourite colour green"), std::string::npos)
        << static_cast<int>(bbs) << ": " << node.Log();
  }
  TestNode named(NodeOptions{.bbs = Bbs::kDoor32Sys});
  named.WriteFile("moki.ini", "log = calls.log\r\n");
  DoorRun door(named, HELLO_BINARY);
  ASSERT_TRUE(door.WaitFor("What is your favourite colour?")) << door.Failure();
  door.Type("grey\r ");
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_NE(named.Log().find("favourite colour grey"), std::string::npos) << named.Log();
  EXPECT_EQ(named.ReadFile("MOKI.LOG"), "");
}

}  // namespace
}  // namespace moki::testkit_tests
