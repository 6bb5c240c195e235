// A node directory for end-to-end runs of the built door: made by
// make-demo-node, with the dravik binary copied beside its files, and the
// check that the session record comes back as it went in.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "e2e/door_process.h"
#include "platform/scratch_dir.h"

namespace moki::e2e {

class DoorNodeTest : public ::testing::Test {
 protected:
  static constexpr std::size_t kWriteTime = 1307;  // offset in EXITINFO.BBS

  void MakeNode(const std::vector<std::string>& options = {}) {
    std::vector<std::string> argv = {MAKE_DEMO_NODE_BINARY, node.path()};
    argv.insert(argv.end(), options.begin(), options.end());
    DoorProcess maker(node.path(), argv, {});
    ASSERT_EQ(maker.Wait(), 0) << maker.Stderr();
    std::filesystem::copy_file(DRAVIK_BINARY, node / "dravik",
                               std::filesystem::copy_options::overwrite_existing);
    exitInfoBefore = node.ReadFile("EXITINFO.BBS");
    std::string text = node.ReadFile("dravik.txt");
    firstLine = text.substr(0, text.find_first_of("\r\n"));
  }

  // Every byte of the record but the write time comes back as it went in,
  // and the write time is a time of day.
  void ExpectWrittenBack() {
    std::string after = node.ReadFile("EXITINFO.BBS");
    ASSERT_EQ(after.size(), exitInfoBefore.size());
    ASSERT_EQ(after[kWriteTime], 5);
    const std::string time = after.substr(kWriteTime + 1, 5);
    EXPECT_TRUE(time[2] == ':' && time.find_first_not_of("0123456789:") == std::string::npos)
        << time;
    for (std::size_t i = kWriteTime; i < kWriteTime + 6; ++i) after[i] = exitInfoBefore[i];
    EXPECT_TRUE(after == exitInfoBefore) << "EXITINFO.BBS changed beyond its write time";
  }

  // The environment of a door whose caller's line is the listening socket
  // handed to it (DoorProcess's inherited descriptor), with no sysop console.
  static std::map<std::string, std::string> ListenLineEnvironment(
      const testkit::LoopbackListener& line) {
    return {{"MOKI_CONSOLE", "none"}, {"MOKI_COM1", line.Setting()}, {"PATH", "/usr/bin:/bin"}};
  }
  // The same with a listen line of the door's own on loopback, for the
  // tests of listen lines themselves.
  static std::map<std::string, std::string> ListenLineEnvironment(uint16_t port) {
    return {{"MOKI_CONSOLE", "none"},
            {"MOKI_COM1", "listen:127.0.0.1:" + std::to_string(port)},
            {"PATH", "/usr/bin:/bin"}};
  }

  platform_tests::ScratchDir node;
  std::string exitInfoBefore;
  std::string firstLine;
};

}  // namespace moki::e2e
