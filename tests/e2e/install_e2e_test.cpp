// cmake --install into a scratch prefix: the programs (stripped), manual
// pages, docs and the door's sample files land there, --help and --version
// answer, and the installed door runs the sysop's guide's commands as they
// are written: on a node of its own with nothing of the door's in it, it
// reads its installed files; with DRAVIK_DIR, that directory's.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/collector.h"
#include "e2e/door_node.h"
#include "fakes/drop_file_samples.h"
#include "platform/serial/line_fixture.h"

namespace moki::e2e {
namespace {

class Installed : public DoorNodeTest {
 protected:
  void SetUp() override {
    ASSERT_EQ(RunTo({CMAKE_COMMAND_PATH, "--install", BUILD_DIRECTORY, "--prefix", prefix},
                    node / "install.log"),
              0)
        << node.ReadFile("install.log");
    const std::string text = node.ReadFile("prefix/share/dravik/dravik.txt");
    installedFirstLine = text.substr(0, text.find_first_of("\r\n"));
  }

  // Runs a command with its standard output into a file; answers the exit code.
  int RunTo(const std::vector<std::string>& argv, const std::string& out) {
    std::string command;
    for (const std::string& a : argv) command += "'" + a + "' ";
    return WEXITSTATUS(system((command + "> '" + out + "' 2>&1").c_str()));
  }

  // A node directory of a BBS that writes drop files: nothing of the door's.
  std::string BareNode() {
    node.MakeDirectory("node1");
    return node / "node1";
  }

  // The caller sees the installed show begin and leaves it with the exit
  // key; the door ends normally.
  void ExpectTheInstalledShow(DoorProcess& door, Collector& caller, int callerFd) {
    EXPECT_TRUE(caller.WaitFor(installedFirstLine)) << caller.Text();
    serial_tests::WriteAll(callerFd, "q");
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
    EXPECT_EQ(door.Stderr().find("Runtime error"), std::string::npos) << door.Stderr();
  }

  const std::string prefix = node / "prefix";
  std::string installedFirstLine;
};

TEST_F(Installed, ProgramsPagesAndDocsUnderThePrefix) {
  for (const char* file :
       {"bin/dravik", "bin/moki-monitor", "bin/make-demo-node", "share/man/man1/moki-monitor.1",
        "share/man/man1/dravik.1", "share/man/man7/moki.7", "share/doc/dravik/README.md",
        "share/doc/dravik/sysop-guide.md", "share/dravik/dravik.cfg", "share/dravik/dravik.txt"})
    EXPECT_TRUE(std::filesystem::exists(prefix + "/" + file)) << file;
  for (const char* program : {"bin/dravik", "bin/make-demo-node"}) {
    ASSERT_EQ(RunTo({"readelf", "-S", "-W", prefix + "/" + program}, node / "sections"), 0);
    const std::string sections = node.ReadFile("sections");
    EXPECT_EQ(sections.find(".symtab"), std::string::npos) << program << " is not stripped";
    EXPECT_EQ(sections.find(".debug_"), std::string::npos) << program << " has debug information";
  }

  EXPECT_EQ(RunTo({prefix + "/bin/dravik", "--version"}, node / "out"), 0);
  EXPECT_TRUE(node.ReadFile("out").starts_with("dravik ")) << node.ReadFile("out");
  EXPECT_EQ(RunTo({prefix + "/bin/dravik", "--help"}, node / "out"), 0);
  EXPECT_TRUE(node.ReadFile("out").starts_with("Usage: dravik")) << node.ReadFile("out");
  // An option it does not know is named, with where to look.
  EXPECT_EQ(RunTo({"/usr/bin/env", "-C", node.path(), "MOKI_CONSOLE=none", prefix + "/bin/dravik",
                   "--help-me"},
                  node / "out"),
            64);
  EXPECT_EQ(node.ReadFile("out"), "dravik: unknown option '--help-me'; see dravik --help\n");
  // Anything else is a drop file's path, here one of no known name.
  EXPECT_EQ(RunTo({"/usr/bin/env", "-C", node.path(), "MOKI_CONSOLE=none", prefix + "/bin/dravik",
                   "help-me"},
                  node / "out"),
            66);  // no drop file of that name: no call
  EXPECT_NE(node.ReadFile("out").find("not a drop file"), std::string::npos)
      << node.ReadFile("out");
}

TEST_F(Installed, OwnFilesFromDravikDirWhenItIsSet) {
  // A node of its own; the door's files moved to a read-only directory.
  DoorProcess maker(node.path(),
                    {prefix + "/bin/make-demo-node", node / "n", "--step", "1", "--hold", "1"}, {});
  ASSERT_EQ(maker.Wait(), 0) << maker.Stderr();
  node.MakeDirectory("ro");
  for (const char* name : {"dravik.cfg", "dravik.txt"})
    std::filesystem::rename(node / ("n/" + std::string(name)), node / ("ro/" + std::string(name)));
  std::filesystem::permissions(node / "ro", std::filesystem::perms::owner_write,
                               std::filesystem::perm_options::remove);
  DoorProcess door(node / "n", {prefix + "/bin/dravik"},
                   {{"MOKI_CONSOLE", "none"}, {"DRAVIK_DIR", node / "ro"}});
  EXPECT_EQ(door.Wait(), 0) << door.Stderr();
  EXPECT_EQ(door.Stderr().find("Runtime error"), std::string::npos) << door.Stderr();
}

// The guide's door command for a BBS that hands over a telnet socket.
TEST_F(Installed, GuidesDoor32SysCommandShowsTheInstalledText) {
  const std::string dir = BareNode();
  serial_tests::TcpPair connection;  // ours: the BBS's accepted socket
  ASSERT_GE(connection.ours, 0);
  node.WriteFile("node1/door32.sys",
                 "2\r\n" + std::to_string(connection.ours) +
                     "\r\n38400\r\nBBS\r\n12\r\nAnn Caller\r\nAnnie\r\n100\r\n30\r\n1\r\n1\r\n");
  Collector caller(connection.theirs);
  DoorProcess door(
      node.path(),
      {"/bin/sh", "-c",
       "cd " + dir + " && MOKI_CONSOLE=none exec " + prefix + "/bin/dravik " + dir + "/door32.sys"},
      {{"PATH", "/usr/bin:/bin"}});
  ExpectTheInstalledShow(door, caller, connection.theirs);
}

// The guide's door command for a BBS that starts doors on its pty.
TEST_F(Installed, GuidesDoorSysCommandShowsTheInstalledText) {
  const std::string dir = BareNode();
  node.WriteFile("node1/DOOR.SYS", testing::DoorSysText());
  DoorProcess door(DoorProcess::OnPty{}, node.path(),
                   {"/bin/sh", "-c",
                    "cd " + dir + " && MOKI_COM1=stdio MOKI_CONSOLE=none " + prefix +
                        "/bin/dravik " + dir + "/DOOR.SYS"},
                   {{"PATH", "/usr/bin:/bin"}});
  ASSERT_GE(door.Master(), 0);
  Collector caller(door.Master());
  ExpectTheInstalledShow(door, caller, door.Master());
}

// What make-demo-node writes into a node is what the installed door shows,
// started from anywhere with the drop file's path; its log is the node's,
// never bin/MOKI.LOG. With only a node number, the install's etc/moki.ini
// names the drop file.
TEST_F(Installed, TheNodesOwnFilesAndLogAndTheDropFileByNode) {
  serial_tests::TcpPair connection;  // ours: the BBS's socket
  ASSERT_GE(connection.ours, 0);
  DoorProcess maker(node.path(),
                    {prefix + "/bin/make-demo-node", node / "nodes/1", "--bbs", "synchronet",
                     "--socket", std::to_string(connection.ours), "--step", "1", "--hold", "1"},
                    {});
  ASSERT_EQ(maker.Wait(), 0) << maker.Stderr();
  const std::string text = node.ReadFile("nodes/1/dravik.txt");
  const std::string nodesFirstLine = text.substr(0, text.find_first_of("\r\n"));
  ASSERT_NE(nodesFirstLine, installedFirstLine);
  {
    Collector caller(connection.theirs);
    DoorProcess door(node.path(), {prefix + "/bin/dravik", node / "nodes/1/DOOR32.SYS"},
                     {{"MOKI_CONSOLE", "none"}});
    EXPECT_EQ(door.Wait(), 0) << door.Stderr();
    EXPECT_TRUE(caller.WaitFor(nodesFirstLine)) << caller.Text();
  }
  std::filesystem::remove(node / "nodes/1/dravik.txt");
  std::filesystem::create_directories(prefix + "/etc");
  node.WriteFile("prefix/etc/moki.ini", "dropfile = " + node / "nodes/*N/DOOR32.SYS" + "\n");
  DoorProcess door(node.path(), {prefix + "/bin/dravik", "1"}, {{"MOKI_CONSOLE", "none"}});
  EXPECT_EQ(door.Wait(), 2) << "dravik.cfg is the node's, dravik.txt is missing there";
  EXPECT_NE(node.ReadFile("nodes/1/MOKI.LOG").find("Runtime error 2"), std::string::npos)
      << door.Stderr();
  EXPECT_FALSE(std::filesystem::exists(prefix + "/bin/MOKI.LOG"));
}

}  // namespace
}  // namespace moki::e2e
