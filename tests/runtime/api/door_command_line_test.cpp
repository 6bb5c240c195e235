// The door's command line: arguments in, the action, drop file and
// settings out; each bad line with what it names.
#include "runtime/api/door_command_line.h"

#include <gtest/gtest.h>

#include <set>

namespace moki::testing {
namespace {

using Action = DoorCommandLine::Action;
using Settings = std::map<std::string, std::string, std::less<>>;

// Checks the parser through two tables, one of lines it accepts and one of lines it rejects,
// without touching the disk: a predicate passed in says which paths exist. Options come out as
// MOKI_ settings in a normal form, so "-S 16" becomes "fd:16" and "-N 04" becomes "4". The
// predicate matters for a bare number, which is a drop file if such a file exists and a node
// number if not.
TEST(DoorCommandLine, ArgumentsAsBbsesGiveThem) {
  const std::set<std::string> files = {"/srv/node1/door32.sys", "7"};
  // "7" exists and so is a drop file, while "2" does not and becomes node 2. x/DOOR.SYS is not in
  // the set either and is still accepted: the parser leaves a missing drop file to others.
  const PathThere there = [&](const std::string& path) { return files.contains(path); };
  struct Case {
    const char* title;
    std::vector<std::string> args;
    Action action;
    std::string dropFile;
    Settings settings;
  } const cases[] = {
      {"nothing", {}, Action::kRun, "", {}},
      {"a drop file", {"/srv/node1/door32.sys"}, Action::kRun, "/srv/node1/door32.sys", {}},
      {"-D", {"-D", "/srv/node1/door32.sys"}, Action::kRun, "/srv/node1/door32.sys", {}},
      {"-D and the same positional",
       {"-D", "x/DOOR.SYS", "x/DOOR.SYS"},
       Action::kRun,
       "x/DOOR.SYS",
       {}},
      {"Envy's bare node", {"2"}, Action::kRun, "", {{"MOKI_NODE", "2"}}},
      {"a file named as a number is a file", {"7"}, Action::kRun, "7", {}},
      {"-N wins over a bare node", {"-N", "3", "2"}, Action::kRun, "", {{"MOKI_NODE", "3"}}},
      {"Synchronet's socket",
       {"-S", "16", "-N", "04", "/srv/node1/door32.sys"},
       Action::kRun,
       "/srv/node1/door32.sys",
       {{"MOKI_LINE", "fd:16"}, {"MOKI_NODE", "4"}}},
      {"short values attached",
       {"-N2", "-S=5"},
       Action::kRun,
       "",
       {{"MOKI_NODE", "2"}, {"MOKI_LINE", "fd:5"}}},
      {"every long option, both forms",
       {"--line", "connect:127.0.0.1:4000:raw", "--charset=utf8", "--console", "none",
        "--config=/etc/moki.ini", "DOOR32.SYS"},
       Action::kRun,
       "DOOR32.SYS",
       {{"MOKI_LINE", "connect:127.0.0.1:4000:raw"},
        {"MOKI_CHARSET", "utf8"},
        {"MOKI_CONSOLE", "none"},
        {"MOKI_CONFIG", "/etc/moki.ini"}}},
      {"--line after -S wins",
       {"-S", "3", "--line=stdio"},
       Action::kRun,
       "",
       {{"MOKI_LINE", "stdio"}}},
      {"an empty value is a value", {"--charset="}, Action::kRun, "", {{"MOKI_CHARSET", ""}}},
      {"a path after --", {"--", "-odd/DOOR.SYS"}, Action::kRun, "-odd/DOOR.SYS", {}},
      {"--check with options",
       {"--check", "-N", "2", "run/2/door32.sys"},
       Action::kCheck,
       "run/2/door32.sys",
       {{"MOKI_NODE", "2"}}},
      {"--help anywhere", {"-N", "2", "--help"}, Action::kHelp, "", {{"MOKI_NODE", "2"}}},
      {"--version", {"--version"}, Action::kVersion, "", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    const DoorCommandLine line = ParseDoorCommandLine(c.args, there);
    // Prints the parser's error, which says why a good line was turned down.
    EXPECT_EQ(line.action, c.action) << line.error;
    EXPECT_EQ(line.dropFile, c.dropFile);
    // Compares the whole map, so a setting that nobody asked for fails as surely as a missing one.
    EXPECT_EQ(line.settings, c.settings);
  }
}

TEST(DoorCommandLine, ABadLineNamesWhatIsWrong) {
  // With no file there, "0" can only be a node number, and is rejected as one out of range.
  const PathThere nothing = [](const std::string&) { return false; };
  struct Case {
    std::vector<std::string> args;
    // Compared word for word. For "--colour=red" only the part before the equals sign is named,
    // and "-S -1" shows that a value may begin with a dash and is then judged as a value.
    std::string error;
  } const cases[] = {
      {{"--hepl"}, "unknown option '--hepl'"},
      {{"--colour=red"}, "unknown option '--colour'"},
      {{"-x"}, "unknown option '-x'"},
      {{"-N"}, "-N needs a value"},
      {{"DOOR.SYS", "--line"}, "--line needs a value"},
      {{"-N", "two"}, "-N takes a node number from 1 to 255, not 'two'"},
      {{"-N", "0"}, "-N takes a node number from 1 to 255, not '0'"},
      {{"-N", "256"}, "-N takes a node number from 1 to 255, not '256'"},
      {{"-S", "-1"}, "-S takes a descriptor number, not '-1'"},
      {{"0"}, "node number 0 is not from 1 to 255"},
      {{"-D", ""}, "-D needs a drop file's path"},
      {{"a/DOOR.SYS", "b/DOOR.SYS"}, "more than one drop file named ('b/DOOR.SYS')"},
      {{"-D", "a/DOOR.SYS", "b/DOOR.SYS"}, "two drop files named"},
      {{"--help", "--bogus"}, "unknown option '--bogus'"},
  };
  for (const Case& c : cases) {
    const DoorCommandLine line = ParseDoorCommandLine(c.args, nothing);
    // Holds for "--help --bogus" too: a bad option outweighs a request for help that came before
    // it.
    EXPECT_EQ(line.action, Action::kBad) << c.error;
    EXPECT_EQ(line.error, c.error);
  }
}

}  // namespace
}  // namespace moki::testing
