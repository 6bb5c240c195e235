// The further BBS types as a door registers them: where the drop file is
// looked for, RemoteAccess still first, the session running from what the
// file said, the line handed to the driver, and the file left as it was.
#include <gtest/gtest.h>

#include "fakes/drop_file_samples.h"
#include "fakes/node_fixture.h"
#include "runtime/session/call_check.h"
#include "runtime/session/drop_file_bbs.h"
#include "support/exit_codes.h"

namespace moki::testing {
namespace {

// As a Linux BBS writes it: CR LF, a blank after some values.
const std::string kDoor32 =
    "2\r\n7\r\n38400\r\nSome BBS\r\n3\r\nAnn Caller \r\nAnnie\r\n110\r\n45 \r\n1\r\n2\r\n";

class DropFileBbs : public NodeFixture {
 protected:
  std::string Row(int row) const { return rt->localScreen.video.RowText(row - 1); }
  int Run(
      std::string_view argument, const std::function<void()>& afterStart = [] {}) {
    return RunDoor([&] {
      rt->dropTypes.RegisterDropFileTypes(argument);
      rt->kit.StartSession();
      afterStart();
    });
  }
};

TEST_F(DropFileBbs, RegistersThreeTypesAfterRemoteAccess) {
  RunDoor([&] {
    rt->dropTypes.RegisterDropFileTypes("");
    EXPECT_EQ(rt->kit.bbsTypeCount, 3);
    EXPECT_EQ(rt->kit.bbsTypes[0].name, "RA v2.00");
    EXPECT_EQ(rt->kit.bbsTypes[1].name, "DOOR32.SYS");
    EXPECT_EQ(rt->kit.bbsTypes[2].name, "DOOR.SYS");
    EXPECT_EQ(rt->kit.bbsTypes[3].name, "DORINFO1.DEF");
  });
}

TEST_F(DropFileBbs, Door32InTheNodeDirectoryHandsOverItsSocket) {
  node.WriteFile("door32.sys", kDoor32);
  EXPECT_EQ(Run("",
                [&] {
                  EXPECT_EQ(rt->kit.bbsTypeIndex, 1);
                  EXPECT_EQ(rt->exitInfo.record.UserName(), "Ann Caller");
                  EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 45);
                  EXPECT_EQ(rt->drop.nodeNumber, 2);
                  EXPECT_TRUE(rt->flags.ansiCaller);
                  EXPECT_FALSE(rt->flags.localMode);
                }),
            0);
  EXPECT_EQ(notices.text.find("\xfe"), std::string::npos) << notices.text;
  ASSERT_GE(line.log->size(), 2u);
  EXPECT_EQ((*line.log)[0], "OfferSocket 0 7");
  EXPECT_EQ((*line.log)[1], "Init 0");
  EXPECT_EQ(LineCalls("Deinit"), 1);
  EXPECT_EQ(node.ReadFile("door32.sys"), kDoor32) << "nothing is written back";
  EXPECT_FALSE(std::filesystem::exists(node / "EXITINFO.BBS"));
}

// These BBSes keep no Language.Ra, so the built-in texts are no fallback to
// warn about or wait on at every start; RemoteAccess still warns.
TEST_F(DropFileBbs, NoLanguageFileIsQuietWithoutRemoteAccess) {
  node.WriteFile("DOOR32.SYS", kDoor32);
  EXPECT_EQ(Run(""), 0);
  EXPECT_EQ(notices.text.find("Unable to use"), std::string::npos) << notices.text;
  EXPECT_EQ(notices.text.find("WARNING"), std::string::npos) << notices.text;
  EXPECT_EQ(clock.sleptMs, 0);
}

TEST_F(DropFileBbs, PathFromTheCommandLineWinsOverTheNodeDirectory) {
  node.MakeDirectory("elsewhere");
  node.WriteFile("elsewhere/DOOR.SYS",
                 "COM0:\r\n0\r\n8\r\n4\r\n0\r\nY\r\nY\r\nY\r\nY\r\nBob Caller\r\nHere\r\n");
  node.WriteFile("DOOR32.SYS", kDoor32);
  EXPECT_EQ(Run(node / "elsewhere/DOOR.SYS",
                [&] {
                  EXPECT_EQ(rt->kit.bbsTypeIndex, 2);
                  EXPECT_EQ(rt->exitInfo.record.UserName(), "Bob Caller");
                  EXPECT_EQ(rt->drop.nodeNumber, 4);
                }),
            0);
  EXPECT_NE(notices.text.find("DOOR.SYS: 11 lines of 52"), std::string::npos) << notices.text;
}

// A Linux BBS's local call runs the door on the BBS's own pty: the caller is
// on standard input and output, not a local call without a line. A line
// the sysop gives is taken as it is, with no word that it goes unused.
TEST_F(DropFileBbs, ALocalCallOfALinuxBbsIsOnStandardInputAndOutput) {
  const std::pair<const char*, std::string> files[] = {
      {"door32.sys",
       "0\r\n9\r\n38400\r\nEnvy 0.4\r\n3\r\nAnn Caller\r\nAnnie\r\n10\r\n45\r\n1\r\n2\r\n"},
      {"DOOR.SYS", DoorSysText({{1, "COM0:"}})},
      {"DORINFO1.DEF", "BBS\nSys\nOp\nCOM0\n0 BAUD,N,8,1\n0\nCAROL\nCALLER\nCity\n1\n10\n15\n-1\n"},
  };
  for (const char* sysopLine : {"", "stdio"}) {
    for (const auto& [name, text] : files) {
      SCOPED_TRACE(std::string(name) + " MOKI_COM1=" + sysopLine);
      env.values.erase("MOKI_COM1");
      if (*sysopLine) env.values["MOKI_COM1"] = sysopLine;
      node.WriteFile(name, text);
      notices.text.clear();
      line.log->clear();
      rt = std::make_unique<Runtime>(platform);
      EXPECT_EQ(Run(node / name, [&] { EXPECT_FALSE(rt->flags.localMode); }), 0);
      EXPECT_EQ(notices.text.find("\xfe"), std::string::npos) << notices.text;
      EXPECT_EQ(LineCalls("OfferStdio 0"), 1);
      EXPECT_EQ(LineCalls("Init 0"), 1);
      std::filesystem::remove(node / name);
    }
  }
}

// Before anything of the platform is set up, the door knows whether its
// caller will be on standard input and output: then that terminal is no
// sysop's console. The sysop's line for the drop file's port decides, else
// the file: a Linux BBS's local call.
TEST_F(DropFileBbs, WhetherTheCallerWillBeOnStandardInputAndOutput) {
  const std::string envy =
      "0\r\n9\r\n38400\r\nEnvy 0.4\r\n5\r\nAnn Caller\r\nAnnie\r\n50\r\n30\r\n1\r\n2\r\n";
  const std::string enigma =
      "2\r\n-1\r\n115200\r\nENiGMA\r\n3\r\nAnn Caller\r\nannie\r\n10\r\n546\r\n1\r\n2\r\n";
  struct Case {
    const char* title;
    const char* file;  // null: a RemoteAccess node
    std::string text;
    std::map<std::string, std::string> env;
    bool stdio;
  };
  const Case cases[] = {
      {"Envy's local call", "door32.sys", envy, {}, true},
      {"the sysop's line wins", "door32.sys", envy, {{"MOKI_LINE", "/dev/ttyS1"}}, false},
      {"Synchronet's socket", "DOOR32.SYS", kDoor32, {}, false},
      {"ENiGMA connected back",
       "DOOR32.SYS",
       enigma,
       {{"MOKI_COM1", "connect:127.0.0.1:4000:raw"}},
       false},
      {"ENiGMA on its pty", "DOOR32.SYS", enigma, {{"MOKI_LINE", "stdio"}}, true},
      {"DOOR.SYS local", "DOOR.SYS", DoorSysText({{1, "COM0:"}}), {}, true},
      {"DOOR.SYS on COM1", "DOOR.SYS", DoorSysText(), {}, false},
      {"DOOR.SYS on COM1 by stdio", "DOOR.SYS", DoorSysText(), {{"MOKI_COM1", "stdio"}}, true},
      {"another port's stdio is not this call's",
       "DOOR.SYS",
       DoorSysText(),
       {{"MOKI_COM2", "stdio"}},
       false},
      {"RemoteAccess's local call keeps its console", nullptr, "", {}, false},
      {"no BBS at all", "", "", {}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    for (const auto& entry : std::filesystem::directory_iterator(node.path()))
      std::filesystem::remove_all(entry.path());
    if (c.file == nullptr) {
      WriteNode();
    } else if (*c.file) {
      node.WriteFile(c.file, c.text);
    }
    env.values.erase("MOKI_LINE");
    env.values.erase("MOKI_COM1");
    env.values.erase("MOKI_COM2");
    for (const auto& [name, value] : c.env) env.values[name] = value;
    EXPECT_EQ(CallerLineIsStdio({clock, env, files}, ""), c.stdio);
  }
}

// The node: the sysop's MOKI_NODE first, then the file's own node line,
// then its name, as ENiGMA names DORINFOn.DEF past node 9.
TEST_F(DropFileBbs, NodeNumberFromTheSettingTheFileAndItsName) {
  const std::string dorInfo = "BBS\nSys\nOp\nCOM1\n57600\n0\nCAROL\nCALLER\nCity\n2\n10\n15\n-1\n";
  struct Case {
    const char* name;
    std::string text;
    const char* setting;  // MOKI_NODE; null: unset
    int node;
    const char* notice;
  };
  const Case cases[] = {
      {"door32.sys", kDoor32, nullptr, 2, ""},
      {"door32.sys", kDoor32, "7", 7, ""},
      {"door32.sys", kDoor32, "0", 2, "MOKI_NODE=0 is not a node number from 1 to 255"},
      {"door32.sys", kDoor32, "two", 2, "MOKI_NODE=two is not a node number"},
      {"door.sys", DoorSysText({{4, "12"}}), nullptr, 12, ""},
      {"door.sys", DoorSysText({{4, "12"}}), "3", 3, ""},
      {"dorinfo1.def", dorInfo, nullptr, 1, ""},
      {"dorinfo1.def", dorInfo, "4", 4, ""},
      {"DORINFO9.DEF", dorInfo, nullptr, 9, ""},
      {"DORINFO0.DEF", dorInfo, nullptr, 10, ""},
      {"DORINFOa.DEF", dorInfo, nullptr, 11, ""},
      {"dorinfoc.def", dorInfo, nullptr, 13, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " MOKI_NODE=" + (c.setting ? c.setting : "(unset)"));
    env.values.erase("MOKI_NODE");
    if (c.setting) env.values["MOKI_NODE"] = c.setting;
    node.WriteFile(c.name, c.text);
    notices.text.clear();
    rt = std::make_unique<Runtime>(platform);
    EXPECT_EQ(Run(node / c.name, [&] { EXPECT_EQ(rt->drop.nodeNumber, c.node); }), 0);
    if (*c.notice) {
      EXPECT_NE(notices.text.find(c.notice), std::string::npos) << notices.text;
    } else {
      EXPECT_EQ(notices.text.find("\xfe"), std::string::npos) << notices.text;
    }
    std::filesystem::remove(node / c.name);
  }
}

// The sysop's pages show what DOOR.SYS said: no Modem.RA gives no suffix
// to mark the error-free connection with, and the dates are the caller's.
TEST_F(DropFileBbs, DoorSysCallOnTheStatusPages) {
  node.WriteFile("DOOR.SYS", DoorSysText({{32, "06/15/10"}}));
  EXPECT_EQ(Run("",
                [&] {
                  rt->status.ShowStatusPage(11);
                  EXPECT_EQ(Row(24).substr(0, 43), "Bob Caller of Springfield, IL at 38400 bps ");
                  rt->status.ShowStatusPage(12);
                  EXPECT_EQ(Row(24).substr(22, 34), "Last Call    : 11:00 on 02-Jan-26 ");
                  EXPECT_EQ(Row(25).substr(47, 32), "Age : 13   Birthdate : 15-Jun-10");
                }),
            0);
}

TEST_F(DropFileBbs, DorInfoNamesItsNode) {
  node.WriteFile("dorinfo3.def",
                 "BBS\nSys\nOp\nCOM1\n9600 BAUD,N,8,1\n0\nCAROL\nCALLER\nCity\n"
                 "1\n10\n15\n-1\n");
  EXPECT_EQ(Run(node / "dorinfo3.def", [&] { EXPECT_EQ(rt->drop.nodeNumber, 3); }), 0);
  EXPECT_EQ(notices.text.find("\xfe"), std::string::npos) << "LF-only line ends are fine";
}

// None of these files names a status page: the call starts on page 1, the
// caller's name on the first status row, not with the status line off.
TEST_F(DropFileBbs, EachFormatStartsOnStatusPageOne) {
  const std::pair<const char*, std::string> files[] = {
      {"DOOR32.SYS", kDoor32},
      {"DOOR.SYS", DoorSysText({{1, "COM0:"}})},
      {"DORINFO1.DEF", "BBS\nSys\nOp\nCOM0\n0 BAUD,N,8,1\n0\nCAROL\nCALLER\nCity\n1\n10\n15\n"},
  };
  for (const auto& [name, text] : files) {
    SCOPED_TRACE(name);
    node.WriteFile(name, text);
    rt = std::make_unique<Runtime>(platform);
    EXPECT_EQ(Run(node / name,
                  [&] {
                    EXPECT_EQ(rt->exitInfo.record.StatusPage(), 1);
                    const std::string row = rt->localScreen.video.RowText(23);
                    EXPECT_TRUE(row.starts_with(rt->exitInfo.record.UserName())) << row;
                  }),
              0);
  }
}

TEST_F(DropFileBbs, RemoteAccessIsStillFoundFirst) {
  WriteNode();
  node.WriteFile("DOOR32.SYS", kDoor32);
  EXPECT_EQ(Run("", [&] { EXPECT_EQ(rt->kit.bbsTypeIndex, 0); }), 0);
  EXPECT_EQ(LineCalls("OfferSocket 0 7"), 0);
}

TEST_F(DropFileBbs, WithoutAnyDropFileTheMessageIsTodays) {
  EXPECT_EQ(Run(""), exit_code::kNoCall);
  EXPECT_EQ(notices.text, " \xfe No BBS system detected, halting !\r\n");
}

TEST_F(DropFileBbs, FilesThatCannotBeTakenSaySoAndHalt) {
  struct Case {
    const char* title;
    std::function<void()> make;
    std::string argument;
    std::string notice;
    std::string place;  // as the log names it
  };
  const Case cases[] = {
      {"a directory in its place", [&] { node.MakeDirectory("DOOR32.SYS"); }, "",
       "\xfe Error opening DOOR32.SYS!", "no drop file found in " + Dir()},
      {"named but missing", [] {}, "/nowhere/DOOR.SYS", "\xfe Error opening DOOR.SYS! (/nowhere",
       "drop file /nowhere/DOOR.SYS"},
      {"a name of no drop file", [] {}, "CALLINFO.BBS", "CALLINFO.BBS: not a drop file",
       "drop file " + Dir() + "CALLINFO.BBS"},
      {"a short file", [&] { node.WriteFile("DOOR32.SYS", "2\r\n7\r\n"); }, "", "too few",
       "no drop file found in " + Dir()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove_all(node / "DOOR32.SYS");
    std::filesystem::remove(node / "MOKI.LOG");
    c.make();
    notices.text.clear();
    rt = std::make_unique<Runtime>(platform);
    EXPECT_EQ(Run(c.argument), exit_code::kNoCall);
    EXPECT_NE(notices.text.find(c.notice), std::string::npos) << notices.text;
    EXPECT_TRUE(notices.text.ends_with(" \xfe No BBS system detected, halting !\r\n"));
    EXPECT_FALSE(rt->flags.runtimeStarted);
    // The default log, beside the program, has what the sysop was told and why.
    const std::string log = node.ReadFile("MOKI.LOG");
    const std::string told = c.notice.starts_with("\xfe ") ? c.notice.substr(2) : c.notice;
    EXPECT_NE(log.find(told), std::string::npos) << log;
    EXPECT_NE(log.find(" No BBS system detected, halting !\r\n"), std::string::npos) << log;
    EXPECT_TRUE(
        log.ends_with(" The call could not start (no BBS found, or its drop file or "
                      "session record unreadable, exit code 66); " +
                      c.place + "\r\n"))
        << log;
  }
}

// A line the sysop gives over the BBS's socket is said to win, unless it is
// that very socket (Synchronet's fd:%H:raw) or the BBS hands over none.
TEST_F(DropFileBbs, TheSysopsLineSettingIsSaidToWin) {
  const std::string enigma =
      "2\r\n-1\r\n115200\r\nENiGMA\r\n3\r\nAnn Caller\r\nannie\r\n10\r\n546\r\n1\r\n2\r\n";
  struct Case {
    std::string file;
    const char* variable;
    const char* setting;
    const char* notice;  // empty: none
    const char* offered;
  };
  const Case cases[] = {
      {kDoor32, "MOKI_COM1", "/dev/ttyS0", "MOKI_COM1 is set", "OfferSocket 0 7"},
      {kDoor32, "MOKI_LINE", "stdio", "MOKI_LINE is set", "OfferSocket 0 7"},
      {kDoor32, "MOKI_COM1", "fd:7:raw", "", "OfferSocket 0 7"},
      {kDoor32, "MOKI_LINE", "fd:7", "", "OfferSocket 0 7"},
      {enigma, "MOKI_COM1", "connect:127.0.0.1:4000:raw", "", "OfferNone 0"},
      {enigma, "MOKI_LINE", "connect:127.0.0.1:4000:raw", "", "OfferNone 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.variable) + "=" + c.setting);
    env.values.erase("MOKI_COM1");
    env.values.erase("MOKI_LINE");
    env.values[c.variable] = c.setting;
    node.WriteFile("DOOR32.SYS", c.file);
    notices.text.clear();
    line.log->clear();
    rt = std::make_unique<Runtime>(platform);
    EXPECT_EQ(Run(""), 0);
    if (*c.notice) {
      EXPECT_NE(notices.text.find(c.notice), std::string::npos) << notices.text;
    } else {
      EXPECT_EQ(notices.text.find("\xfe"), std::string::npos) << notices.text;
    }
    EXPECT_EQ(LineCalls(c.offered), 1);
    EXPECT_EQ(LineCalls("Init 0"), 1);
  }
}

}  // namespace
}  // namespace moki::testing

namespace moki::testing {
namespace {

// A program run mid-call on a drop-file BBS: there is no EXITINFO.BBS to hand
// over, so none is written, and the door goes on afterwards.
TEST_F(DropFileBbs, AProgramMidCallLeavesTheDropFileAndTheDoorGoesOn) {
  node.WriteFile("DOOR32.SYS", kDoor32);
  processes.program = [](const ChildRequest&) {
    ChildOutcome outcome;
    outcome.kind = ChildOutcome::Kind::kExited;
    return outcome;
  };
  bool wentOn = false;
  EXPECT_EQ(Run("",
                [&] {
                  rt->shell.RunExternal("/doors/prog.sh");
                  wentOn = true;
                  EXPECT_EQ(rt->exitInfo.record.UserName(), "Ann Caller");
                }),
            0);
  EXPECT_TRUE(wentOn);
  EXPECT_EQ(processes.runs.size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(node / "EXITINFO.BBS"));
  EXPECT_EQ(node.ReadFile("DOOR32.SYS"), kDoor32);
  EXPECT_EQ(LineCalls("Init 0"), 2) << "the socket is taken again after the program";
}

}  // namespace
}  // namespace moki::testing
