// Starting real programs: arguments without a shell, the environment, the
// descriptors a child inherits, and the reasons it may not start or end.
#include "platform/process.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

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

// Neither gone nor a zombie waiting for whoever adopted it.
bool Alive(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t paren = text.rfind(')');
  return paren != std::string::npos && paren + 2 < text.size() && text[paren + 2] != 'Z';
}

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
  EXPECT_FALSE(Alive(std::stoi(dir.ReadFile("pid"))));
}

// A shell with job control gives each job a group of its own, which ending
// the shell's group misses; nothing it started may outlive it, whichever
// way it ends, and the door's own other children are left alone.
TEST_F(Process, JobsOfAShellWithJobControlEndWithIt) {
  struct Case {
    const char* shell;
    bool endRequested;  // or the shell leaves its job behind and exits
  } cases[] = {
      {"/bin/dash", false}, {"/bin/dash", true}, {"/bin/bash", false}, {"/bin/bash", true}};
  // A child of the door's own from before, that must stay.
  struct Unrelated {
    pid_t pid = fork();
    Unrelated() {
      if (pid == 0) {
        pause();
        _exit(0);
      }
    }
    ~Unrelated() {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
    }
  } unrelated;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.shell) + (c.endRequested ? ", ended" : ", exits"));
    const std::string jobFile = dir / "job";
    std::filesystem::remove(jobFile);
    int master = -1, slave = -1;
    ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, nullptr), 0);
    EndWhenFileExists ending(c.endRequested ? jobFile : dir / "never");
    PosixProcessRunner ended(ending);
    ChildRequest request;
    request.program = c.shell;
    request.arguments = {
        "-m", "-c",
        std::string("sleep 100 & echo $! > \"$OUT.new\"; mv \"$OUT.new\" \"$OUT\"") +
            (c.endRequested ? "; wait" : "")};
    request.environment = {{"OUT", jobFile}};
    request.terminal = slave;  // job control needs a terminal
    ChildOutcome outcome = ended.Run(request);
    close(master);
    close(slave);
    EXPECT_EQ(outcome.ended, c.endRequested);
    ASSERT_TRUE(std::filesystem::exists(jobFile));
    const pid_t job = std::stoi(dir.ReadFile("job"));
    const bool jobAlive = Alive(job);
    if (jobAlive) kill(job, SIGKILL);
    EXPECT_FALSE(jobAlive);
    EXPECT_TRUE(Alive(unrelated.pid));
  }
}

}  // namespace
}  // namespace moki
