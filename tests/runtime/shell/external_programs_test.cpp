// RunExternal: the session handed to another program and taken back, with a
// fake runner playing the program.
#include "runtime/shell/external_programs.h"

#include <gtest/gtest.h>

#include "fakes/node_fixture.h"
#include "support/exit_codes.h"

namespace moki::testing {
namespace {

// The tests play both sides of a hand-over. RunExternal writes the session record to EXITINFO.BBS,
// gives up the line and the status rows, and calls the fake runner; the function in
// processes.program then stands in for the program, looking at the state it was given and editing
// the file. When it returns, the record is read back and the line and status rows are restored,
// and the body of RunSession checks the result. A test sets processes.program before RunExternal
// is called; the runner also records its requests, which are checked after the session.
class ExternalPrograms : public NodeFixture {
 protected:
  // A caller on COM1 at 2400 bps, in record 0 of USERON.BBS on line 2.
  void WriteRemoteNode(uint8_t statusPage = 3) {
    Bytes info = ExitInfo();
    info.U16(0, 2400).U8(2263, statusPage);
    WriteNode(Config(), info);
    node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
    Bytes userOn(214);
    // The 2 at offset 72 makes this node 2, which is why the tests using this set-up look in
    // RA2.LOG. The status at 101 and its text at 103 are what the hook test expects to find
    // restored.
    userOn.Str(0, "Ann Caller").U8(72, 2).U8(101, 255).Str(103, "In a door");
    node.WriteFile("USERON.BBS", userOn.data);
  }
  // What the program finds in EXITINFO.BBS, and its way of changing it.
  std::string ExitInfoFile() { return node.ReadFile("EXITINFO.BBS"); }
  void ChangeExitInfo(std::size_t at, std::string_view bytes) {
    std::string info = ExitInfoFile();
    // Replaces as many bytes as it is given, so the file keeps its length. A literal passed here
    // ends at its first zero byte: "\x0c\x00" writes just the 12, which is enough because the high
    // byte of the old value, 30, is already 0.
    info.replace(at, bytes.size(), bytes);
    node.WriteFile("EXITINFO.BBS", info);
  }
  // A program that leaves 12 minutes in the record, after which the port
  // cannot be opened again (gone: its line went with the caller).
  // A line gone with its caller is a lost carrier, an end as any other; a
  // line that will not open again ends as a line that cannot be opened.
  void EndWithThePortNotOpenedAgain(bool gone) {
    WriteRemoteNode();
    processes.program = [&, gone](const ChildRequest&) {
      ChangeExitInfo(1293, "\x0c\x00");
      // Set while the program runs, so the opening at the start of the session succeeded and only
      // the one after the program fails. The carrier is off in both variants; lineGone alone tells
      // them apart.
      line.initAnswer = 0;
      line.lineGone = gone;
      line.carrier = false;
      return Exited();
    };
    EXPECT_EQ(RunSession([&] {
                rt->shell.RunExternal("/doors/prog.sh");
                // The door may end within RunExternal or at this poll; reaching the line after it
                // is the failure.
                rt->input.PollInput();
                FAIL() << "the door must end";
              }),
              gone ? 0 : exit_code::kLineUnavailable);
  }
  ChildOutcome Exited(int code = 0) {
    // An outcome left at its defaults means the program never started, so the kind has to be set
    // even for exit code 0.
    ChildOutcome outcome;
    outcome.kind = ChildOutcome::Kind::kExited;
    outcome.code = code;
    return outcome;
  }
};

TEST_F(ExternalPrograms, SessionGoesOutAndComesBackWithTheProgramsChanges) {
  WriteRemoteNode();
  processes.program = [&](const ChildRequest&) {
    std::string info = ExitInfoFile();
    EXPECT_EQ(static_cast<uint8_t>(info[1293]), 30);  // the door's time left
    // The record has to be saved while the page is still 3. Saved after the rows were given up, it
    // would lose the page to come back to.
    EXPECT_EQ(info[2263], 3);                         // written before the status line went
    EXPECT_EQ(rt->localScreen.WindowBottom(), 25);
    EXPECT_TRUE(rt->sessionClock.timeFrozen);
    ChangeExitInfo(1293, "\x0c\x00");  // 12 minutes left
    // Words are stored low byte first: 0xf4 + 256 * 1 = 500.
    ChangeExitInfo(691, "\xf4\x01");   // security 500
    ChangeExitInfo(1317, "\x01");      // wants chat
    return Exited(3);
  };
  RunSession([&] {
    rt->shell.RunExternal("/doors/prog.sh");
    EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 12);
    EXPECT_EQ(rt->exitInfo.record.Security(), 500);
    EXPECT_TRUE(rt->exitInfo.record.WantsChat());
    EXPECT_EQ(rt->localScreen.WindowBottom(), 23);  // page 3 is back
    EXPECT_FALSE(rt->sessionClock.timeFrozen);
  });
  ASSERT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(processes.runs[0].request.program, "/doors/prog.sh");
  EXPECT_EQ(notices.text, "");  // an exit code is no concern of the sysop's
}

TEST_F(ExternalPrograms, TimeInTheProgramIsNeitherChargedNorIdle) {
  WriteRemoteNode();
  processes.program = [&](const ChildRequest&) {
    // Ten minutes pass between two polls. If the clock were not frozen for the run, the second
    // poll would charge them and leave 20 of the 30.
    clock.Advance(10 * 60 * 1000);
    return Exited();
  };
  RunSession([&] {
    rt->input.PollInput();
    rt->shell.RunExternal("/doors/prog.sh");
    rt->input.PollInput();
    EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 30);
    EXPECT_LT(rt->sessionClock.idleTicks, 18);
  });
}

TEST_F(ExternalPrograms, PortIsReleasedAroundTheProgramUnlessKept) {
  WriteRemoteNode();
  // The runner writes to the line's own log, so one list shows the order of port calls and program
  // runs.
  processes.log = line.log;
  RunSession([&] {
    // Drops the opening made at the start of the session, which would otherwise head the list.
    line.log->clear();
    rt->shell.RunExternal("/doors/prog.sh");
    std::vector<std::string> calls;
    for (const std::string& call : *line.log)
      if (call != "Status" && call != "Flush") calls.push_back(call);
    EXPECT_EQ(calls, (std::vector<std::string>{"Deinit", "Run /doors/prog.sh", "Init 0"}));

    line.log->clear();
    rt->shell.RunExternal("/doors/prog.sh *H");
    calls.clear();
    for (const std::string& call : *line.log)
      if (call != "Status" && call != "Flush") calls.push_back(call);
    // Kept open while it runs, and initialised again all the same.
    EXPECT_EQ(calls, (std::vector<std::string>{"Run /doors/prog.sh", "Init 0"}));
  });
  // The *H is an order to the door and is taken out of the command line before the program gets
  // it.
  EXPECT_EQ(processes.runs[1].request.arguments.size(), 0u);
}

TEST_F(ExternalPrograms, BareNameRunsFromTheInitialDirectoryWithItsArguments) {
  WriteNode();
  node.MakeDirectory("elsewhere");
  node.WriteFile("Prog.SH", "");
  RunSession([&] {
    // Moves away from the initial directory, so that a run from the current directory would not
    // pass for the right one.
    ASSERT_EQ(chdir((node / "elsewhere").c_str()), 0);
    rt->shell.RunExternal("  prog.sh *N \"Ann *L\" *T");
    char cwd[4096];
    EXPECT_EQ(std::string(getcwd(cwd, sizeof cwd)), node / "elsewhere");  // and back
  });
  ASSERT_EQ(processes.runs.size(), 1u);
  const auto& run = processes.runs[0];
  EXPECT_EQ(run.request.program, Dir() + "Prog.SH");  // found whatever its case
  // The codes are filled in from the session: *N is the node, *L the caller's last name and *T the
  // minutes left. The quotes hold "Ann Caller" together as one argument.
  EXPECT_EQ(run.request.arguments, (std::vector<std::string>{"1", "Ann Caller", "30"}));
  EXPECT_EQ(run.directory + "/", Dir());
}

TEST_F(ExternalPrograms, InterpreterFromComspecThenShellThenBinSh) {
  WriteNode();
  RunSession([&] {
    env.values["SHELL"] = "/bin/zsh";
    rt->shell.RunExternal("*C");
    // SHELL is still set, so this run shows that COMSPEC goes first. The variables are changed
    // between runs, which also shows that they are looked up for each one.
    env.values["COMSPEC"] = "/bin/dash";
    rt->shell.RunExternal("*C -c true");
    env.values.erase("COMSPEC");
    env.values.erase("SHELL");
    rt->shell.RunExternal("*C");
  });
  ASSERT_EQ(processes.runs.size(), 3u);
  EXPECT_EQ(processes.runs[0].request.program, "/bin/zsh");
  EXPECT_EQ(processes.runs[1].request.program, "/bin/dash");
  EXPECT_EQ(processes.runs[1].request.arguments, (std::vector<std::string>{"-c", "true"}));
  EXPECT_EQ(processes.runs[2].request.program, "/bin/sh");
}

TEST_F(ExternalPrograms, WantsChatIsClearedAfterTheRunWithTheHashCode) {
  WriteRemoteNode();
  processes.program = [&](const ChildRequest&) {
    ChangeExitInfo(1317, "\x01");
    return Exited();
  };
  RunSession([&] {
    // Without *# the program's request for a chat stays in the record, as the first test of this
    // group shows; the code drops it after the run.
    rt->shell.RunExternal("/doors/prog.sh *#");
    EXPECT_FALSE(rt->exitInfo.record.WantsChat());
  });
}

TEST_F(ExternalPrograms, HookRunsTheProgramWithMAndOnlyWhenInstalled) {
  WriteRemoteNode();
  RunSession([&] {
    // The *M is removed even though there is nothing to hand over to, and it may stand right
    // behind the name or, as below, in front of it.
    rt->shell.RunExternal("/doors/a.sh*M x");  // no hook: the normal way
    std::vector<std::pair<PString, PString>> hooked;
    rt->hooks.externalRunHook = [&](const PString& program, const PString& parameters) {
      hooked.emplace_back(program, parameters);
      // Changes the who's-online record in memory, as a program run by the hook might; the old
      // status and text must be put back afterwards.
      rt->drop.userOnRecord.SetU8(UserOnRecord::kStatus, 5);
      rt->drop.userOnRecord.SetStr(UserOnRecord::kStatusText, 10, "changed");
    };
    rt->shell.RunExternal("*M/doors/b.sh y z");
    EXPECT_EQ(hooked, (std::vector<std::pair<PString, PString>>{{"/doors/b.sh", "y z"}}));
  });
  // Only the run without a hook reached the runner; the other went to the hook instead.
  ASSERT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(processes.runs[0].request.program, "/doors/a.sh");
  // The who's-online record has its status back.
  std::string userOn = node.ReadFile("USERON.BBS");
  EXPECT_EQ(static_cast<uint8_t>(userOn[101]), 255);
  EXPECT_EQ(userOn.substr(103, 10), "\x09In a door");
}

TEST_F(ExternalPrograms, ProgramThatCannotStartIsToldToTheSysopAndLogged) {
  WriteRemoteNode();
  processes.program = [](const ChildRequest&) {
    ChildOutcome outcome;
    outcome.reason = "No such file or directory";
    return outcome;
  };
  clock.SetTime(10, 0, 0);
  RunSession([&] { rt->shell.RunExternal("/doors/missing a"); });
  EXPECT_EQ(notices.text, "/doors/missing cannot be run: No such file or directory\r\n");
  EXPECT_NE(node.ReadFile("RA2.LOG").find("/doors/missing cannot be run"), std::string::npos);
}

TEST_F(ExternalPrograms, LineCutShortIsToldAndRunAsCut) {
  WriteNode();
  env.values["COMSPEC"] = std::string(40, 'c');
  RunSession([&] { rt->shell.RunExternal("/doors/x.sh " + std::string(200, 'a') + " *C*C"); });
  ASSERT_EQ(processes.runs.size(), 1u);
  // "/doors/x.sh " takes 12 characters and the run of a's with its space 201, which leaves 42 of
  // the 255. The last argument is thus all 40 characters of the first *C and 2 of the second. The
  // line as typed has 217 characters and fits; it is the filled-in line that gets cut.
  EXPECT_EQ(processes.runs[0].request.arguments.back().size(), 255u - 12 - 201);
  EXPECT_EQ(notices.text, "/doors/x.sh command line cut to 255 characters\r\n");
}

TEST_F(ExternalPrograms, UnmappedDriveIsNotRun) {
  WriteNode();
  RunSession([&] { rt->shell.RunExternal("Q:\\DOORS\\X.EXE"); });
  // The missing drive is found before the runner is asked, and the notice gives the path as it was
  // typed.
  EXPECT_TRUE(processes.runs.empty());
  EXPECT_EQ(notices.text, "Q:\\DOORS\\X.EXE cannot be run: no such drive\r\n");
}

TEST_F(ExternalPrograms, ProgramThatRemovesTheSessionRecordEndsTheDoor) {
  WriteRemoteNode();
  processes.log = line.log;
  processes.program = [&](const ChildRequest&) {
    // With the file gone there is nothing to take the session back from. The door must end and
    // must not write its older copy over what the program did.
    std::filesystem::remove(node / "EXITINFO.BBS");
    return Exited();
  };
  EXPECT_EQ(RunSession([&] {
              rt->shell.RunExternal("/doors/prog.sh");
              FAIL() << "the door must end";
            }),
            exit_code::kRecordNotWritten);
  EXPECT_NE(rt->localScreen.video.RowText(0).find("Error opening EXITINFO.BBS! (READ)"),
            std::string::npos);
  // The one opening counted is that of the session's start.
  EXPECT_EQ(LineCalls("Init 0"), 1) << "ended before the line was taken back";
  EXPECT_FALSE(std::filesystem::exists(node / "EXITINFO.BBS"));  // not made up anew
}

// The port cannot be opened again after the program: the BBS gets the
// record as the program left it whichever way the door ends.
TEST_F(ExternalPrograms, LineGoneWithItsCallerIsALostCarrierAndKeepsTheProgramsRecord) {
  EndWithThePortNotOpenedAgain(true);
  // These 12 minutes exist only in the program's version of the record; the door's own copy from
  // before the run would show 30.
  EXPECT_EQ(static_cast<uint8_t>(ExitInfoFile()[1293]), 12);
  EXPECT_NE(node.ReadFile("RA2.LOG").find("Carrier lost."), std::string::npos);
  EXPECT_EQ(notices.text.find("Unable to initialize fossil driver!!"), std::string::npos);
}

TEST_F(ExternalPrograms, PortThatNoLongerAnswersKeepsTheProgramsRecord) {
  EndWithThePortNotOpenedAgain(false);
  EXPECT_EQ(static_cast<uint8_t>(ExitInfoFile()[1293]), 12);
  // The line is still there but its driver is silent, so the sysop is told about the driver and no
  // lost carrier is assumed.
  EXPECT_NE(notices.text.find("Unable to initialize fossil driver!!"), std::string::npos);
}

TEST_F(ExternalPrograms, ProgramThatCutsTheSessionRecordShortChangesOnlyItsStart) {
  WriteRemoteNode();
  processes.program = [&](const ChildRequest&) {
    // Only bytes 0 to 9 come back from the program. The name at 241 and the time left at 1293 lie
    // beyond them and keep the values the door had before the run.
    node.WriteFile("EXITINFO.BBS", std::string(10, '\xee'));
    return Exited();
  };
  RunSession([&] {
    rt->shell.RunExternal("/doors/prog.sh");
    EXPECT_EQ(rt->exitInfo.record.U8(9), 0xee);
    EXPECT_EQ(rt->exitInfo.record.UserName(), "Ann Caller");
    EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 30);
  });
  std::string after = ExitInfoFile();
  ASSERT_EQ(after.size(), 2363u);  // written back whole at the end
  // A length byte of 10 and the name. The literal is split because the A would otherwise be read
  // as another hex digit.
  EXPECT_EQ(after.substr(241, 11),
            "\x0a"
            "Ann Caller");
}

}  // namespace
}  // namespace moki::testing
