// A fresh runtime on fake platform parts, started in a scratch node
// directory. BBS files are written by putting values at their offsets here,
// never through the code under test, so a reader's wrong offset shows.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>

#include "fakes/fake_platform.h"
#include "platform/scratch_dir.h"
#include "runtime/runtime.h"

namespace moki::testing {

// A record image under construction.
struct Bytes {
  std::string data;
  explicit Bytes(std::size_t size) : data(size, '\0') {}
  Bytes& U8(std::size_t at, uint8_t v) {
    data[at] = static_cast<char>(v);
    return *this;
  }
  Bytes& U16(std::size_t at, uint16_t v) {
    data[at] = static_cast<char>(v & 0xFF);
    data[at + 1] = static_cast<char>(v >> 8);
    return *this;
  }
  Bytes& Str(std::size_t at, std::string_view s) {
    data[at] = static_cast<char>(s.size());
    data.replace(at + 1, s.size(), s);
    return *this;
  }
};

class NodeFixture : public ::testing::Test, protected FakePlatform {
 protected:
  NodeFixture() {
    char cwd[4096];
    previousDir_ = getcwd(cwd, sizeof cwd) ? cwd : "/";
    if (chdir(node.path().c_str()) != 0) ADD_FAILURE() << "cannot enter " << node.path();
    rt = std::make_unique<Runtime>(platform);
  }
  ~NodeFixture() override {
    rt.reset();
    if (chdir(previousDir_.c_str()) != 0) ADD_FAILURE() << "cannot go back";
  }

  std::string Dir() const { return node.path() + "/"; }

  // The caller's side of the line.
  void CallerSends(std::string_view bytes) {
    for (char c : bytes) line.received.push_back(static_cast<uint8_t>(c));
  }
  int LineCalls(std::string_view call) const {
    return static_cast<int>(std::count(line.log->begin(), line.log->end(), call));
  }
  // Opened by the last Init or closed by a Deinit after it.
  bool LineOpen() const {
    for (auto it = line.log->rbegin(); it != line.log->rend(); ++it) {
      if (*it == "Deinit") return false;
      if (it->rfind("Init", 0) == 0) return line.initAnswer == fossil::kInitAnswer;
    }
    return false;
  }

  // A Config.RA of a node whose system directory is this one.
  Bytes Config(uint16_t version = 0x200) {
    Bytes b(6331);
    b.U16(0, version).Str(1056, Dir()).Str(1410, Dir() + "RA*N.LOG").U8(1538, 1);
    return b;
  }
  // An EXITINFO.BBS of a local caller.
  Bytes ExitInfo() {
    Bytes b(2363);
    b.Str(241, "Ann Caller").Str(277, "Townsville").Str(507, "Annie").U16(1293, 30).U8(2263, 10);
    b.U8(1156, 1);  // language 1
    return b;
  }
  // Language 1 with a prompt file that holds no prompts: every prompt is
  // its default, and session start has nothing to warn about.
  void WriteLanguage() {
    Bytes language(466);
    language.Str(0, "English").Str(22, "ENGLISH.RAL");
    node.WriteFile("Language.Ra", language.data);
    node.WriteFile("ENGLISH.RAL", std::string(2, '\0'));
  }
  void WriteNode(const Bytes& config, const Bytes& exitInfo) {
    node.WriteFile("Config.RA", config.data);
    node.WriteFile("Modem.RA", std::string(1159, '\0'));
    node.WriteFile("EXITINFO.BBS", exitInfo.data);
    WriteLanguage();
  }
  void WriteNode() { WriteNode(Config(), ExitInfo()); }

  // Runs a door body the way the program does, with the door's own files
  // taken from the node directory. Answers the exit code.
  int RunDoor(const std::function<void()>& body) {
    return rt->Run([&] {
      rt->kit.programDirectory = Dir();
      body();
    });
  }
  int RunSession(const std::function<void()>& afterStart = [] {}) {
    return RunDoor([&] {
      rt->kit.StartSession();
      afterStart();
    });
  }

  platform_tests::ScratchDir node;
  std::unique_ptr<Runtime> rt;

 private:
  std::string previousDir_;
};

}  // namespace moki::testing
