// cmake --install into a scratch prefix: the programs, manual pages, docs and
// the door's sample files land there, --help and --version answer, and the
// installed door runs a node with its own files read from DRAVIK_DIR.
#include <gtest/gtest.h>

#include <filesystem>

#include "e2e/door_node.h"

namespace moki::e2e {
namespace {

class Installed : public DoorNodeTest {
 protected:
  // Runs a command with its standard output into a file; answers the exit code.
  int RunTo(const std::vector<std::string>& argv, const std::string& out) {
    std::string command;
    for (const std::string& a : argv) command += "'" + a + "' ";
    return WEXITSTATUS(system((command + "> '" + out + "' 2>&1").c_str()));
  }
};

TEST_F(Installed, ProgramsPagesAndDocsUnderThePrefix) {
  const std::string prefix = node / "prefix";
  ASSERT_EQ(RunTo({CMAKE_COMMAND_PATH, "--install", BUILD_DIRECTORY, "--prefix", prefix},
                  node / "install.log"),
            0)
      << node.ReadFile("install.log");
  for (const char* file :
       {"bin/dravik", "bin/moki-monitor", "bin/make-demo-node", "share/man/man1/moki-monitor.1",
        "share/man/man1/dravik.1", "share/man/man7/moki.7", "share/doc/dravik/README.md",
        "share/doc/dravik/sysop-guide.md", "share/dravik/dravik.cfg", "share/dravik/dravik.txt"})
    EXPECT_TRUE(std::filesystem::exists(prefix + "/" + file)) << file;

  EXPECT_EQ(RunTo({prefix + "/bin/dravik", "--version"}, node / "out"), 0);
  EXPECT_TRUE(node.ReadFile("out").starts_with("dravik ")) << node.ReadFile("out");
  EXPECT_EQ(RunTo({prefix + "/bin/dravik", "--help"}, node / "out"), 0);
  EXPECT_TRUE(node.ReadFile("out").starts_with("Usage: dravik")) << node.ReadFile("out");
  // Anything else is a drop file's path, here one of no known name.
  EXPECT_EQ(RunTo({"/usr/bin/env", "-C", node.path(), "MOKI_CONSOLE=none", prefix + "/bin/dravik",
                   "--help-me"},
                  node / "out"),
            0);
  EXPECT_NE(node.ReadFile("out").find("not a drop file"), std::string::npos)
      << node.ReadFile("out");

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

}  // namespace
}  // namespace moki::e2e
