// Where the door reads dravik.cfg and dravik.txt: DRAVIK_DIR, the node
// directory, beside the program, or the install's data directory.
#include "door/door_directory.h"

#include <gtest/gtest.h>

#include <set>

namespace moki::testing {
namespace {

// Each case names the files that exist and the directory expected, always with a closing slash,
// even where DRAVIK_DIR is given without one. DravikDirWins lists no file in that directory, so
// the variable is expected to win without a look at the disk.
TEST(DoorDirectory, DravikDirThenTheNodesThenTheProgramsOwnThenTheInstalledData) {
  const std::string node = "/srv/bbs/node1/";
  const std::string program = "/opt/dravik/bin/";
  const std::string share = "/opt/dravik/share/dravik/";
  struct Case {
    const char* name;
    std::optional<std::string> dravikDir;
    std::set<std::string> there;
    // The data directory as seen from the program's: "../share/dravik" from /opt/dravik/bin/ is
    // /opt/dravik/share/dravik/. Empty means there is no installed data to try, so NoInstallLayout
    // expects the program's directory although share has a configuration.
    std::string_view dataFromProgram;
    std::string directory;
  } const cases[] = {
      {"DravikDirWins",
       "/srv/doors/dravik",
       {program + "dravik.cfg"},
       "../share/dravik",
       "/srv/doors/dravik/"},
      {"EmptyDravikDirIsUnset", "", {share + "dravik.cfg"}, "../share/dravik", share},
      {"OwnConfig",
       std::nullopt,
       {program + "dravik.cfg", share + "dravik.cfg"},
       "../share/dravik",
       program},
      {"OwnTextAlone",
       std::nullopt,
       {program + "dravik.txt", share + "dravik.cfg"},
       "../share/dravik",
       program},
      {"InstalledData",
       std::nullopt,
       {share + "dravik.cfg", share + "dravik.txt"},
       "../share/dravik",
       share},
      {"NeitherReportsBesideTheProgram", std::nullopt, {}, "../share/dravik", program},
      {"NoInstallLayout", std::nullopt, {share + "dravik.cfg"}, "", program},
      {"NodesOwnFirst",
       std::nullopt,
       {node + "dravik.txt", program + "dravik.cfg", share + "dravik.cfg"},
       "../share/dravik",
       node},
      {"DravikDirOverTheNodes",
       "/srv/doors/dravik",
       {node + "dravik.cfg"},
       "",
       "/srv/doors/dravik/"},
  };
  for (const Case& c : cases) {
    // Stands in for the disk: a path exists only if it is in the set, spelled exactly so. None of
    // these directories has to exist on the machine.
    const FileThere there = [&](const std::string& path) { return c.there.contains(path); };
    EXPECT_EQ(FindDoorDirectory(c.dravikDir, node, program, there, c.dataFromProgram), c.directory)
        << c.name;
  }
}

}  // namespace
}  // namespace moki::testing
