// dravik --check on nodes made by make-demo-node: a good node is ready and
// left exactly as it was; each kind of fault that stops the call is told
// with its fix and answered with exit 1, and what the call would run on at
// a loss is a note with its fix, answered with exit 0.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "e2e/door_node.h"

namespace moki::e2e {
namespace {

// The drop file that DropFileNode writes. Its second line, 7, is the number the inherited-socket
// case expects back in "descriptor 7 is not open", so the two must change together.
const std::string kDoor32Telnet =
    "2\r\n7\r\n38400\r\nSome BBS\r\n3\r\nAnn Caller\r\nAnnie\r\n110\r\n45\r\n1\r\n2\r\n";

class CallCheckDoor : public DoorNodeTest {
 protected:
  // Runs `dravik --check ARGS` in the node; its output (stdout and stderr)
  // lands in `output`. Answers the exit code.
  int Check(const std::vector<std::string>& args = {},
            std::map<std::string, std::string> env = {}) {
    // emplace leaves an entry the test already gave as it is, so both of these are defaults a case
    // can override.
    env.emplace("PATH", "/usr/bin:/bin");
    env.emplace("MOKI_CONSOLE", "none");
    // Outside the node, so the snapshot does not see it, and of this run
    // alone: tests run side by side.
    char outName[] = "/tmp/moki-check-XXXXXX";
    // mkstemp creates the file and writes its unique name into outName. Only the name is needed:
    // the child opens the file again by path, so this descriptor is closed before the fork.
    const int outFd = mkstemp(outName);
    if (outFd >= 0) close(outFd);
    const std::string out = outName;
    std::vector<std::string> argv = {node / "dravik", "--check"};
    argv.insert(argv.end(), args.begin(), args.end());
    const pid_t pid = fork();
    // In the child, _exit leaves without running the exit handlers or flushing the stdio buffers
    // copied from the test process. 126 is neither 0 nor 1, so a failed chdir cannot pass for an
    // answer of the check.
    if (pid == 0) {
      if (chdir(node.path().c_str()) != 0) _exit(126);
      const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      // Both streams share one open file and so one offset: what goes to stderr lands after what
      // went to stdout instead of overwriting it.
      dup2(fd, 1);
      dup2(fd, 2);
      // A new session has no controlling terminal, so the door cannot reach the one the tests were
      // started from through /dev/tty.
      setsid();
      ExecWith(argv, env);
    }
    // The wait comes before the read, since the output is complete only once the door has ended.
    const int code = WaitForExit(pid, std::chrono::seconds(20));
    std::ifstream in(out, std::ios::binary);
    output.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    std::filesystem::remove(out);
    return code;
  }
  // Every file of the node with its contents.
  std::map<std::string, std::string> Snapshot() {
    std::map<std::string, std::string> files;
    // Regular files alone are recorded, by full path, so comparing two snapshots shows a file
    // added, removed or changed in content, but not a new empty directory or changed permissions.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(node.path()))
      if (entry.is_regular_file())
        files[entry.path()] = node.ReadFile(entry.path().lexically_relative(node.path()).string());
    return files;
  }
  // Works on a node MakeNode has already filled: Config.RA goes, DOOR32.SYS comes, and the other
  // files stay.
  void DropFileNode(const std::string& door32) {
    std::filesystem::remove(node / "Config.RA");
    node.WriteFile("DOOR32.SYS", door32);
  }

  // Replaced whole by each Check, so what is expected of one run must be tested before the next.
  std::string output;
};

TEST_F(CallCheckDoor, AGoodNodeIsReadyAndUntouched) {
  MakeNode({"--baud", "38400", "--com", "1"});
  const auto before = Snapshot();
  // The streamed output is read only when the comparison has failed, after Check has filled it, so
  // the message shows this very run.
  EXPECT_EQ(Check({}, {{"MOKI_COM1", "listen:127.0.0.1:1"}}), 0) << output;
  EXPECT_EQ(Snapshot(), before) << "nothing written, no log line, no who's-online file";
  for (const char* found :
       {"RemoteAccess 2.00", "EXITINFO.BBS", "Demo Caller", "dravik.cfg", "dravik.txt",
        "COM1: MOKI_COM1=listen:127.0.0.1:1",
        "charset:  auto (the default on a socket or telnet line): the caller's terminal is asked",
        "ready"})
    EXPECT_NE(output.find(found), std::string::npos) << found << " in\n" << output;
  EXPECT_EQ(output.find("PROBLEM"), std::string::npos) << output;
}

// The charset said is the one the call would use: the sysop's, else the
// line's default.
TEST_F(CallCheckDoor, TheCharsetIsTheOneTheCallWouldUse) {
  MakeNode({"--baud", "38400", "--com", "1"});
  struct {
    std::map<std::string, std::string> env;
    std::string ini;
    // The newline ending the third case's text pins the end of the line. Without it, "charset:
    // cp437 (the default" would match as well, and the test could not tell a set character set
    // from a default one.
    std::string said;
  } const cases[] = {
      {{{"MOKI_COM1", "connect:127.0.0.1:1"}},
       "",
       "charset:  cp437 (the default on a serial line, a pty or a connect-back line)"},
      {{{"MOKI_COM1", "connect:127.0.0.1:1"}}, "charset = UTF-8\n", "charset:  utf8"},
      {{{"MOKI_COM1", "listen:127.0.0.1:1"}, {"MOKI_CHARSET", "cp437"}},
       "charset = auto\n",
       "charset:  cp437\n"},
  };
  for (const auto& c : cases) {
    // The cases share one node, so the settings file of the case before must go; an empty ini
    // means the check runs with no moki.ini at all.
    std::filesystem::remove(node / "moki.ini");
    if (!c.ini.empty()) node.WriteFile("moki.ini", c.ini);
    EXPECT_EQ(Check({}, c.env), 0) << output;
    EXPECT_NE(output.find(c.said), std::string::npos) << c.said << " in\n" << output;
  }
}

// The call looks at MOKI_CHARSET only for a caller on a line.
TEST_F(CallCheckDoor, ALocalCallIgnoresTheCharacterSet) {
  MakeNode({"--baud", "0"});
  // utf9 is a bad value on purpose: with a caller on a line it earns a note, so its absence from
  // the output here shows that the setting was not looked at.
  EXPECT_EQ(Check({}, {{"MOKI_CHARSET", "utf9"}}), 0) << output;
  EXPECT_NE(output.find("none: a local call"), std::string::npos) << output;
  EXPECT_EQ(output.find("MOKI_CHARSET"), std::string::npos) << output;
}

// As the call does, an AVATAR caller keeps CP437 whatever the setting.
TEST_F(CallCheckDoor, AnAvatarCallerIsToldToGetCp437) {
  MakeNode({"--baud", "38400", "--com", "1", "--avatar"});
  EXPECT_EQ(Check({}, {{"MOKI_COM1", "listen:127.0.0.1:1"}, {"MOKI_CHARSET", "utf8"}}), 0)
      << output;
  EXPECT_NE(output.find("charset:  cp437: AVATAR has no UTF-8 form"), std::string::npos) << output;
}

TEST_F(CallCheckDoor, EachKindOfFaultIsToldWithItsFix) {
  struct Case {
    const char* title;
    // Does its damage to a freshly made node. It is empty where the fault lies in the environment
    // alone.
    std::function<void()> spoil;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    std::string problem;
    std::string fix;
  };
  const Case cases[] = {
      {"no BBS at all",
       [&] {
         std::filesystem::remove(node / "Config.RA");
         std::filesystem::remove(node / "DORINFO1.DEF");
       },
       {},
       {},
       "No BBS system detected",
       "give the drop file's path"},
      {"a drop file of no known name",
       [&] { std::filesystem::remove(node / "Config.RA"); },
       {"CALLINFO.BBS"},
       {},
       "not a drop file",
       "give the drop file's path"},
      {"no session record",
       [&] { std::filesystem::remove(node / "EXITINFO.BBS"); },
       {},
       {},
       "Error opening EXITINFO.BBS",
       "Start the door from RemoteAccess"},
      {"the door's files missing",
       [&] { std::filesystem::remove(node / "dravik.txt"); },
       {},
       {},
       "dravik.txt: No such file or directory",
       "DRAVIK_DIR"},
      {"a malformed line setting",
       [] {},
       {},
       {{"MOKI_COM1", "serial-port-one"}},
       "'serial-port-one' is not a line setting",
       "fd:N[:raw]"},
      {"a connect-back line without a port",
       [] {},
       {},
       {{"MOKI_COM1", "connect:127.0.0.1"}},
       "'connect:127.0.0.1' is not a line setting",
       "connect:HOST:PORT[:raw]"},
      {"a device that is not there",
       [] {},
       {},
       {{"MOKI_COM1", "/dev/ttyNOPE9"}},
       "/dev/ttyNOPE9: No such file or directory",
       "set MOKI_COM1"},
      {"a socket the BBS did not pass on",
       [&] { DropFileNode(kDoor32Telnet); },
       {},
       {},
       "descriptor 7 is not open",
       "socket inherited"},
      {"a device that is no terminal",
       [] {},
       {},
       {{"MOKI_COM1", "/dev/null"}},
       "/dev/null is not a terminal device",
       "set MOKI_COM1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // remove_all takes the directory itself too, so it is made again before MakeNode. Each case
    // thus starts from a whole node, whatever the one before deleted.
    std::filesystem::remove_all(node.path());
    std::filesystem::create_directories(node.path());
    MakeNode({"--baud", "38400", "--com", "1"});
    c.spoil();
    // Taken after spoil, so that the damage done by the test is not counted as a change made by
    // the check.
    const auto before = Snapshot();
    EXPECT_EQ(Check(c.args, c.env), 1) << output;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_NE(output.find("PROBLEM:  "), std::string::npos) << output;
    EXPECT_NE(output.find(c.problem), std::string::npos) << output;
    EXPECT_NE(output.find(c.fix), std::string::npos) << output;
    EXPECT_NE(output.find("problem(s): the call would not run as it stands"), std::string::npos)
        << output;
  }
}

// The door runs in each of these: the check must not call it stopped.
TEST_F(CallCheckDoor, WhatRunsAtALossIsANote) {
  struct Case {
    const char* title;
    std::function<void()> spoil;
    std::map<std::string, std::string> env;
    std::string note;
    std::string fix;
  };
  const Case cases[] = {
      {"a misspelt character set",
       [] {},
       {{"MOKI_COM1", "listen:127.0.0.1:1"}, {"MOKI_CHARSET", "utf9"}},
       "MOKI_CHARSET=utf9 is not cp437, utf8 or auto",
       "write cp437, utf8 or auto"},
      {"a log that cannot be written",
       [&] {
         // MOKI_COM1=stdio goes with this drop file: with no line set, its descriptor 7 would be
         // reported as a problem and the exit code would be 1. The / binds tighter than the +, so
         // the path is joined before the text around it.
         DropFileNode(kDoor32Telnet);
         node.WriteFile("moki.ini", "log = " + node / "gone/door.log" + "\n");
       },
       {{"MOKI_COM1", "stdio"}},
       "the log cannot be written",
       "set log in moki.ini"},
      {"a bad line of moki.ini",
       [&] {
         DropFileNode(kDoor32Telnet);
         node.WriteFile("moki.ini", "inactivity = soon\n");
       },
       {{"MOKI_COM1", "stdio"}},
       "moki.ini line 1 (inactivity): 'soon'",
       "Mend the settings file"},
      {"a moki.ini every user can write",
       [&] {
         DropFileNode(kDoor32Telnet);
         node.WriteFile("moki.ini", "inactivity = 5\n");
         // add keeps the permissions the file has; the default, replace, would leave it with
         // others_write alone. The file must exist by now, so the write comes first.
         std::filesystem::permissions(node / "moki.ini", std::filesystem::perms::others_write,
                                      std::filesystem::perm_options::add);
       },
       {{"MOKI_COM1", "stdio"}},
       "moki.ini is not used: every user can write it",
       "Mend the settings file"},
      // A Linux BBS's local call runs on the line the sysop gives; only
      // RemoteAccess's local call has no line at all.
      {"a RemoteAccess local call with an unused line setting",
       [&] {
         // Makes the node a second time, over the one from the loop, now with baud 0 for a local
         // call.
         MakeNode({"--baud", "0"});
       },
       {{"MOKI_COM1", "listen:127.0.0.1:1"}},
       "MOKI_COM1=listen:127.0.0.1:1 is not used",
       "Unset it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove_all(node.path());
    std::filesystem::create_directories(node.path());
    MakeNode({"--baud", "38400", "--com", "1"});
    c.spoil();
    const auto before = Snapshot();
    EXPECT_EQ(Check({}, c.env), 0) << output;
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(output.find("PROBLEM"), std::string::npos) << output;
    // The note's text is searched from the first label on, so the same words further up do not
    // count. With no label, at is npos and the next search finds nothing either, so both
    // expectations fail.
    const std::size_t at = output.find("note:     ");
    EXPECT_NE(at, std::string::npos) << output;
    EXPECT_NE(output.find(c.note, at), std::string::npos) << output;
    EXPECT_NE(output.find("fix: " + c.fix), std::string::npos) << output;
    // The words after "ready" matter: a bare "ready" is also what a node without notes is told.
    EXPECT_NE(output.find("ready, with "), std::string::npos) << output;
  }
}

}  // namespace
}  // namespace moki::e2e
