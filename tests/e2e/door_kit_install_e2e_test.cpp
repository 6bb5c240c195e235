// Doors built outside the tree against an installed MOKI: cmake --install
// into a scratch prefix, then the installed hello example copied out and built once
// with CMake's find_package and with a bare compiler and pkg-config (C++ with
// either string ABI, and the C hello with cc); each runs with a caller on a
// socket and greets, asks and ends. The library exports C names only.
#include <gtest/gtest.h>

#include <moki/testing.h>

#include <filesystem>
#include <sstream>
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
        "lib/libmoki.so", "lib/libmoki.so.3", "lib/libmoki.so.3.1.0", "lib/libmoki_testing.so.3",
        "lib/cmake/moki/mokiConfig.cmake", "lib/cmake/moki/mokiConfigVersion.cmake",
        "lib/pkgconfig/moki.pc", "lib/pkgconfig/moki-testing.pc", "share/man/man3/moki.3",
        "share/doc/dravik/door-authors-guide.md", "share/doc/dravik/examples/hello/hello.cpp",
        "share/doc/dravik/examples/hello-c/hello.c", "share/doc/dravik/examples/menu/menu.cpp",
        "share/doc/dravik/examples/chat/chat.cpp"})
    EXPECT_TRUE(fs::exists(prefix + "/" + file)) << file;
  // The shared library exports its C interface, under its version node, and
  // nothing else: no C++ name, nothing of the runtime behind it.
  ASSERT_EQ(Sh("nm -D --defined-only '" + prefix + "/lib/libmoki.so.3'", "symbols"), 0);
  const std::string symbols = scratch->ReadFile("symbols");
  std::istringstream lines(symbols);
  int exported = 0;
  for (std::string line; std::getline(lines, line);) {
    const std::string name = line.substr(line.rfind(' ') + 1);
    if (name == "MOKI_3.0") continue;  // the version node itself
    EXPECT_EQ(name.rfind("moki_", 0), 0u) << name;
    EXPECT_NE(name.find("@@MOKI_3.0"), std::string::npos) << name;
    ++exported;
  }
  EXPECT_GT(exported, 60);
  EXPECT_NE(symbols.find(" T moki_run_door@@MOKI_3.0"), std::string::npos) << symbols;
  EXPECT_NE(symbols.find(" T moki_version@@MOKI_3.0"), std::string::npos) << symbols;
  for (const char* header : {"include/moki/moki.h", "include/moki/version.h"})
    EXPECT_TRUE(fs::exists(prefix + "/" + header)) << header;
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

// The C++ hello and the C hello, each with find_package(moki 3.0) of the 3.1
// package, and the C++ hello on the static library as well.
TEST_F(InstalledKit, ExamplesBuiltWithFindPackageRunWithACaller) {
  ASSERT_TRUE(installed) << LogText();
  struct Case {
    const char* example;
    const char* target;
  } cases[] = {{"hello", "moki::moki"}, {"hello-c", "moki::moki"}, {"hello", "moki::moki_static"}};
  int n = 0;
  for (const Case& c : cases) {
    const std::string example = c.example;
    SCOPED_TRACE(example + " on " + c.target);
    const std::string dir = *scratch / ("with-cmake-" + std::to_string(++n));
    fs::copy(prefix + "/share/doc/dravik/examples/" + example, dir, fs::copy_options::recursive);
    // As a door author picks the static library: the one line changed.
    ASSERT_EQ(Sh("sed -i 's/PRIVATE moki::moki)/PRIVATE " + std::string(c.target) + ")/' '" + dir +
                 "/CMakeLists.txt'"),
              0);
    ASSERT_EQ(Sh("'" CMAKE_COMMAND_PATH "' -S '" + dir + "' -B '" + dir +
                 "/build' -DCMAKE_PREFIX_PATH='" + prefix + "'"),
              0)
        << LogText();
    ASSERT_EQ(Sh("'" CMAKE_COMMAND_PATH "' --build '" + dir + "/build'"), 0) << LogText();
    ExpectHelloRuns(dir + "/build/" + example);
  }
}

// A bare compiler and pkg-config: the C++ hello with either libstdc++
// string ABI (the C++ face is inline, so the library never sees a
// std::string), and the C hello with the C compiler alone.
TEST_F(InstalledKit, ExamplesBuiltWithPkgConfigRunWithACaller) {
  ASSERT_TRUE(installed) << LogText();
  struct Case {
    const char* name;
    const char* example;
    const char* build;
  };
  const Case cases[] = {
      {"c++", "hello", "c++ -o door hello.cpp"},
      {"c++ with the old string ABI", "hello", "c++ -D_GLIBCXX_USE_CXX11_ABI=0 -o door hello.cpp"},
      {"c99", "hello-c", "cc -std=c99 -Wall -Wextra -pedantic -Werror -o door hello.c"},
  };
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string dir = *scratch / ("with-pkg-config-" + std::to_string(++n));
    fs::copy(prefix + "/share/doc/dravik/examples/" + c.example, dir, fs::copy_options::recursive);
    ASSERT_EQ(Sh("cd '" + dir + "' && PKG_CONFIG_PATH='" + prefix +
                 "/lib/pkgconfig' && export PKG_CONFIG_PATH && " + c.build +
                 " $(pkg-config --cflags --libs moki)"),
              0)
        << LogText();
    moki::testing::RunOptions options;
    options.environment["LD_LIBRARY_PATH"] = prefix + "/lib";
    ExpectHelloRuns(dir + "/door", options);
  }
}

}  // namespace
}  // namespace moki::e2e
