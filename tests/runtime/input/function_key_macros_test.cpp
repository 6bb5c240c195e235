// Alt-F1 to Alt-F10 and Alt-J typed on the sysop's keyboard.
#include "runtime/input/function_key_macros.h"

#include <gtest/gtest.h>

#include "fakes/node_fixture.h"

namespace moki::testing {
namespace {

class SysopPrograms : public NodeFixture {
 protected:
  // A caller on COM1 at 2400 bps with the given macros.
  void WriteNodeWithMacros(const std::vector<std::string>& macros, bool shellUsesHook = false) {
    Bytes config = Config();
    for (std::size_t i = 0; i < macros.size(); ++i) config.Str(1552 + 61 * i, macros[i]);
    config.U8(3026, shellUsesHook ? 1 : 0);
    Bytes info = ExitInfo();
    info.U16(0, 2400).U8(2263, 3);
    WriteNode(config, info);
    node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  }
  void Press(uint8_t scan) {
    console.keys.push_back(0);
    console.keys.push_back(scan);
    rt->input.PollInput();
  }
};

TEST_F(SysopPrograms, MacrosThatDoNothing) {
  WriteNodeWithMacros({"", "    ", "?/doors/x.sh", "  ?", "  #NEWS  "});
  RunSession([&] {
    const std::string before = line.transmitted;
    for (uint8_t n = 1; n <= 10; ++n) Press(static_cast<uint8_t>(scan::kAltF1 + n - 1));
    // A display macro shows a file (none here) and never runs or clears.
    EXPECT_EQ(line.transmitted, before);
  });
  EXPECT_TRUE(processes.runs.empty());
}

TEST_F(SysopPrograms, CommandMacroClearsSendsThePromptLineAndRuns) {
  WriteNodeWithMacros({"", "", "", "", "", "", "", "", "", "  /doors/x.sh *N \"a b\" "});
  std::string sentBeforeRun;
  processes.program = [&](const ChildRequest&) {
    sentBeforeRun = line.transmitted;
    ChildOutcome done;
    done.kind = ChildOutcome::Kind::kExited;
    return done;
  };
  RunSession([&] {
    line.transmitted.clear();
    Press(scan::kAltF1 + 9);
  });
  ASSERT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(processes.runs[0].request.program, "/doors/x.sh");
  EXPECT_EQ(processes.runs[0].request.arguments, (std::vector<std::string>{"1", "a b"}));
  // The clear screen (ending in a form feed), then the (empty) prompt's line.
  ASSERT_GE(sentBeforeRun.size(), 3u);
  EXPECT_EQ(sentBeforeRun.substr(sentBeforeRun.size() - 3), "\x0c\r\n");
}

TEST_F(SysopPrograms, ShellRunsTheInterpreterAndPutsTheScreenBack) {
  WriteNodeWithMacros({});
  env.values["COMSPEC"] = "/bin/myshell";
  processes.program = [&](const ChildRequest& request) {
    EXPECT_TRUE(request.arguments.empty());
    EXPECT_EQ(rt->localScreen.video.At(9, 9).ch, ' ');  // cleared for the shell
    EXPECT_EQ(rt->localScreen.WindowBottom(), 25);      // no status line
    EXPECT_EQ(line.transmitted, "\r\n\r\n");            // the enter text
    ChildOutcome done;
    done.kind = ChildOutcome::Kind::kExited;
    return done;
  };
  RunSession([&] {
    rt->localScreen.GotoXY(10, 10);
    rt->localScreen.WriteText("x");
    line.transmitted.clear();
    rt->port.remoteMuted = true;
    Press(scan::kAltJ);
    EXPECT_EQ(rt->localScreen.video.At(9, 9).ch, 'x');
    EXPECT_EQ(rt->localScreen.WindowBottom(), 23);  // page 3 again
    EXPECT_EQ(line.transmitted, "\r\n\r\n\r\n\r\n");
    EXPECT_TRUE(rt->port.remoteMuted);
  });
  ASSERT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(processes.runs[0].request.program, "/bin/myshell");
}

TEST_F(SysopPrograms, ShellGoesThroughTheHookWhenTheConfigurationSaysSo) {
  WriteNodeWithMacros({}, true);
  env.values["COMSPEC"] = "/bin/myshell";
  std::vector<PString> hooked;
  RunSession([&] {
    rt->hooks.externalRunHook = [&](const PString& program, const PString& parameters) {
      hooked.push_back(program + "|" + parameters);
    };
    Press(scan::kAltJ);
  });
  EXPECT_EQ(hooked, (std::vector<PString>{"/bin/myshell|"}));
  EXPECT_TRUE(processes.runs.empty());
}

// Keys from a monitor's watcher with no console of the door's own: no
// terminal to lend, so neither the shell nor a command macro runs, the
// caller hears nothing of it, and the sysop reads why on the status line;
// the door's own programs run as ever.
TEST_F(SysopPrograms, NoProgramRunsWhenOnlyAWatcherCouldShowIt) {
  WriteNodeWithMacros({"/doors/x.sh"});
  console.programRefusal = "Programs cannot run on a monitor's terminal; the call goes on.";
  RunSession([&] {
    line.transmitted.clear();
    for (uint8_t scan : {scan::kAltJ, scan::kAltF1}) {
      Press(scan);
      EXPECT_EQ(rt->localScreen.video.RowText(23).substr(0, 62), console.programRefusal);
    }
    EXPECT_EQ(line.transmitted, "");
    // A program the door runs itself is none of the watcher's doing.
    rt->shell.RunExternal("/doors/door-own.sh");
  });
  ASSERT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(processes.runs[0].request.program, "/doors/door-own.sh");
}

// A watcher the monitor directory's group let in starts no program unless
// the settings allow the group; the door's own user and root always may.
TEST_F(SysopPrograms, AGroupWatchersProgramsWaitForTheSettingsLeave) {
  WriteNodeWithMacros({"/doors/x.sh"});
  const std::string refusal = "Only the door's own user or root may start programs from a monitor.";
  RunSession([&] {
    console.asker = ProgramAsker::kGroup;
    for (uint8_t scan : {scan::kAltJ, scan::kAltF1}) {
      Press(scan);
      EXPECT_EQ(rt->localScreen.video.RowText(23).substr(0, refusal.size()), refusal);
    }
    EXPECT_EQ(processes.runs.size(), 0u);
    rt->kit.settings.groupStartsPrograms = true;
    Press(scan::kAltJ);
    Press(scan::kAltF1);
    EXPECT_EQ(processes.runs.size(), 2u);
    rt->kit.settings.groupStartsPrograms = false;
    console.asker = ProgramAsker::kOwner;
    Press(scan::kAltF1);
    EXPECT_EQ(processes.runs.size(), 3u);
  });
}

}  // namespace
}  // namespace moki::testing
