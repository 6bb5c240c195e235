// Doors built outside the tree against an installed MOKI: cmake --install
// into a scratch prefix, then the installed hello example copied out and built once
// with CMake's find_package and once with a bare compiler and pkg-config;
// each runs with a caller on a socket and greets, asks and ends.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/scratch_dir.h"

namespace moki::e2e {
namespace {

namespace fs = std::filesystem;

class InstalledKit : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    scratch = new platform_tests::ScratchDir;
    prefix = *scratch / "prefix";
    installed = Sh("'" CMAKE_COMMAND_PATH "' --install '" BUILD_DIRECTORY "' --prefix '" + prefix +
                   "'") == 0;
  }
  static void TearDownTestSuite() { delete scratch; }

  // Runs a shell command with its output into a file of the scratch.
  static int Sh(const std::string& command, const std::string& out = "log") {
    const int status = system((command + " >>'" + *scratch / out + "' 2>&1").c_str());
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  }
  static std::string LogText() { return scratch->ReadFile("log"); }

  // A copy of the installed hello example, as a door author starts from it.
  std::string CopyHello(const std::string& name) {
    const std::string dir = *scratch / name;
    fs::copy(prefix + "/share/doc/dravik/examples/hello", dir, fs::copy_options::recursive);
    return dir;
  }

  // The door greets a socket caller, takes an answer and ends with 0.
  void ExpectHelloRuns(const std::string& program, const moki::testing::RunOptions& options = {}) {
    moki::testing::TestNode node;
    moki::testing::DoorRun door(node, program, options);
    ASSERT_TRUE(door.Connected()) << door.Stderr();
    ASSERT_TRUE(door.WaitFor("Hello, Demo!")) << door.Received() << door.Stderr();
    door.Type("red\r");
    ASSERT_TRUE(door.WaitFor("red it is."));
    ASSERT_TRUE(door.WaitFor("Press any key"));
    door.Type(" ");
    EXPECT_EQ(door.Wait(), 0) << door.Stderr() << door.Received();
    EXPECT_NE(node.Log().find("favourite colour red"), std::string::npos) << node.Log();
  }

  static platform_tests::ScratchDir* scratch;
  static std::string prefix;
  static bool installed;
};

platform_tests::ScratchDir* InstalledKit::scratch = nullptr;
std::string InstalledKit::prefix;
bool InstalledKit::installed = false;

TEST_F(InstalledKit, LibrariesHeadersPackageDocsAndExamplesUnderThePrefix) {
  ASSERT_TRUE(installed) << LogText();
  for (const char* file :
       {"include/moki/door.h", "include/moki/export.h", "include/moki/testing.h", "lib/libmoki.a",
        "lib/libmoki.so", "lib/libmoki.so.3", "lib/libmoki.so.3.0.0", "lib/libmoki_testing.so.3",
        "lib/cmake/moki/mokiConfig.cmake", "lib/cmake/moki/mokiConfigVersion.cmake",
        "lib/pkgconfig/moki.pc", "lib/pkgconfig/moki-testing.pc", "share/man/man3/moki.3",
        "share/doc/dravik/door-authors-guide.md", "share/doc/dravik/examples/hello/hello.cpp",
        "share/doc/dravik/examples/menu/menu.cpp", "share/doc/dravik/examples/chat/chat.cpp"})
    EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
  // The shared library exports the API and nothing of the runtime behind it.
  ASSERT_EQ(Sh("nm -DC --defined-only '" + prefix + "/lib/libmoki.so.3'", "symbols"), 0);
  const std::string symbols = scratch->ReadFile("symbols");
  EXPECT_NE(symbols.find("moki::RunDoor("), std::string::npos);
  EXPECT_NE(symbols.find("moki::Door::StartSession()"), std::string::npos);
  EXPECT_EQ(symbols.find("moki::Runtime::"), std::string::npos);
  EXPECT_EQ(symbols.find("moki::OutputChannel::"), std::string::npos);
}

// The package and the pkg-config files travel: they name the libraries they
// need as modules and targets, never a path of the machine that built them,
// and they set no language standard for the door.
TEST_F(InstalledKit, PackageFilesNameNoBuildMachinePathAndNoStandard) {
  ASSERT_TRUE(installed) << LogText();
  std::vector<std::string> files = {"lib/pkgconfig/moki.pc", "lib/pkgconfig/moki-testing.pc"};
  for (const auto& entry : fs::directory_iterator(prefix + "/lib/cmake/moki"))
    files.push_back(fs::relative(entry.path(), prefix).string());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string text = scratch->ReadFile("prefix/" + file);
    for (const char* absolute : {"/usr/", "/lib/x86_64", ".so\"", ".so;", "-std=", "cxx_std_20"})
      EXPECT_EQ(text.find(absolute), std::string::npos) << absolute << " in\n" << text;
  }
  const std::string pc = scratch->ReadFile("prefix/lib/pkgconfig/moki.pc");
  EXPECT_NE(pc.find("Requires.private: ncursesw"), std::string::npos) << pc;
}

TEST_F(InstalledKit, ExampleBuiltWithFindPackageRunsWithACaller) {
  ASSERT_TRUE(installed) << LogText();
  struct Case {
    const char* name;
    const char* target;
  } cases[] = {{"with-cmake", "moki::moki"}, {"with-cmake-static", "moki::moki_static"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.target);
    const std::string dir = CopyHello(c.name);
    // As a door author picks the static library: the one line changed.
    ASSERT_EQ(Sh("sed -i 's/PRIVATE moki::moki)/PRIVATE " + std::string(c.target) + ")/' '" + dir +
                 "/CMakeLists.txt'"),
              0);
    ASSERT_EQ(Sh("'" CMAKE_COMMAND_PATH "' -S '" + dir + "' -B '" + dir +
                 "/build' -DCMAKE_PREFIX_PATH='" + prefix + "'"),
              0)
        << LogText();
    ASSERT_EQ(Sh("'" CMAKE_COMMAND_PATH "' --build '" + dir + "/build'"), 0) << LogText();
    ExpectHelloRuns(dir + "/build/hello");
  }
}

TEST_F(InstalledKit, ExampleBuiltWithPkgConfigRunsWithACaller) {
  ASSERT_TRUE(installed) << LogText();
  const std::string dir = CopyHello("with-pkg-config");
  ASSERT_EQ(Sh("cd '" + dir + "' && PKG_CONFIG_PATH='" + prefix +
               "/lib/pkgconfig' && export PKG_CONFIG_PATH && c++ -o hello hello.cpp "
               "$(pkg-config --cflags --libs moki)"),
            0)
      << LogText();
  moki::testing::RunOptions options;
  options.environment["LD_LIBRARY_PATH"] = prefix + "/lib";
  ExpectHelloRuns(dir + "/hello", options);
}

}  // namespace
}  // namespace moki::e2e
