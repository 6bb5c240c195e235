// Starting real programs: arguments without a shell, the environment, the
// descriptors a child inherits, and the reasons it may not start or end.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>

#include "platform/scratch_dir.h"

namespace moki {
namespace {

using platform_tests::ScratchDir;

// An end request that comes once a file is there.
class EndWhenFileExists final : public EndSignals {
 public:
  explicit EndWhenFileExists(std::string path) : path_(std::move(path)) {}
  bool EndRequested() const override { return access(path_.c_str(), F_OK) == 0; }
  bool HangupReceived() const override { return false; }

 private:
  std::string path_;
};

class Process : public ::testing::Test {
 protected:
  std::string Script(const std::string& name, const std::string& body) {
    dir.WriteFile(name, "#!/bin/sh\n" + body);
    chmod((dir / name).c_str(), 0755);
    return dir / name;
  }
  ScratchDir dir;
  NoSignals signals;
  PosixProcessRunner runner{signals};
};

TEST_F(Process, ArgumentsArriveAsSplitWithTheEnvironmentChanged) {
  setenv("MOKI_TEST_GONE", "x", 1);
  ChildRequest request;
  request.program = Script("args.sh",
                           "for a in \"$@\"; do printf '[%s]' \"$a\"; done > \"$OUT\"\n"
                           "printf '%s|%s' \"$MOKI_COM1\" \"${MOKI_TEST_GONE-unset}\" >> \"$OUT\"\n"
                           "exit 7\n");
  request.arguments = {"two words", "$(x);*", ""};
  request.environment = {{"OUT", dir / "out"}, {"MOKI_COM1", "fd:9"}, {"MOKI_TEST_GONE", ""}};
  ChildOutcome outcome = runner.Run(request);
  unsetenv("MOKI_TEST_GONE");
  EXPECT_EQ(outcome.kind, ChildOutcome::Kind::kExited);
  EXPECT_EQ(outcome.code, 7);
  EXPECT_EQ(dir.ReadFile("out"), "[two words][$(x);*][]fd:9|unset");
}

TEST_F(Process, ProgramsThatCannotStart) {
  dir.MakeDirectory("adir");
  dir.WriteFile("plain", "not a program");
  Script("badinterp", "");
  dir.WriteFile("badinterp", "#!/no/such/interpreter\n");
  struct Case {
    std::string program;
    std::string reason;
  } cases[] = {
      {dir / "missing", "No such file or directory"},
      {dir / "adir", "is a directory"},
      {dir / "plain", "not executable"},
      {dir / "badinterp", "No such file or directory"},
  };
  for (const Case& c : cases) {
    ChildRequest request;
    request.program = c.program;
    ChildOutcome outcome = runner.Run(request);
    EXPECT_EQ(outcome.kind, ChildOutcome::Kind::kNotStarted) << c.program;
    EXPECT_EQ(outcome.reason, c.reason) << c.program;
  }
}

TEST_F(Process, SignalledChildSaysSo) {
  ChildRequest request;
  request.program = Script("die.sh", "kill -TERM $$\n");
  ChildOutcome outcome = runner.Run(request);
  EXPECT_EQ(outcome.kind, ChildOutcome::Kind::kSignalled);
  EXPECT_EQ(outcome.code, SIGTERM);
  EXPECT_NE(outcome.reason.find("signal 15"), std::string::npos);
}

TEST_F(Process, OnlyNamedDescriptorsAreInheritedAndInputIsNullWithoutTerminal) {
  int pair[2];
  ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, pair), 0);
  const int hidden = open("/dev/null", O_RDONLY);  // inherited by the door, not named
  ChildRequest request;
  request.program = Script("fds.sh",
                           "printf 'hello' >&$LINE\n"
                           "if [ -e /proc/self/fd/$HIDDEN ]; then echo leak; fi > \"$OUT\"\n"
                           "cat >> \"$OUT\"\n");  // standard input: ends at once
  request.environment = {
      {"LINE", std::to_string(pair[1])}, {"HIDDEN", std::to_string(hidden)}, {"OUT", dir / "out"}};
  request.descriptors = {pair[1]};
  ChildOutcome outcome = runner.Run(request);
  EXPECT_EQ(outcome.kind, ChildOutcome::Kind::kExited);
  EXPECT_EQ(outcome.code, 0);
  char got[16] = {};
  EXPECT_EQ(read(pair[0], got, sizeof got), 5);
  EXPECT_STREQ(got, "hello");
  EXPECT_EQ(dir.ReadFile("out"), "");
  // The door's own copy stays close-on-exec.
  EXPECT_TRUE(fcntl(pair[1], F_GETFD) & FD_CLOEXEC);
  close(pair[0]);
  close(pair[1]);
  close(hidden);
}

TEST_F(Process, EndRequestEndsTheChildsWholeGroup) {
  EndWhenFileExists ending(dir / "pid");
  PosixProcessRunner ended(ending);
  ChildRequest request;
  // A grandchild in the same group must go too, or it would keep the line.
  request.program = Script("hang.sh",
                           "sleep 100 & echo $! > \"$OUT.new\"\n"
                           "mv \"$OUT.new\" \"$OUT\"; wait\n");
  request.environment = {{"OUT", dir / "pid"}};
  ChildOutcome outcome = ended.Run(request);
  EXPECT_TRUE(outcome.ended);
  EXPECT_EQ(outcome.kind, ChildOutcome::Kind::kSignalled);
  EXPECT_EQ(outcome.code, SIGHUP);
  // Gone, or a zombie waiting for whoever adopted it.
  const std::string stat = "/proc/" + std::to_string(std::stoi(dir.ReadFile("pid"))) + "/stat";
  auto alive = [&] {
    std::ifstream in(stat);
    std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::size_t paren = text.rfind(')');
    return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
  };
  for (int i = 0; i < 100 && alive(); ++i) usleep(10'000);
  EXPECT_FALSE(alive());
}

}  // namespace
}  // namespace moki
