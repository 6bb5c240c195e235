// The further BBS types as a door registers them: where the drop file is
// looked for, RemoteAccess still first, the session running from what the
// file said, the line handed to the driver, and the file left as it was.
#include <gtest/gtest.h>

#include "fakes/drop_file_samples.h"
#include "fakes/node_fixture.h"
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
                  EXPECT_TRUE(rt->flags.localMode);
                  EXPECT_EQ(rt->drop.nodeNumber, 4);
                }),
            0);
  EXPECT_NE(notices.text.find("DOOR.SYS: 11 lines of 52"), std::string::npos) << notices.text;
  EXPECT_EQ(LineCalls("Init 0"), 0) << "a local call opens no line";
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

TEST_F(DropFileBbs, TheSysopsLineSettingIsSaidToWin) {
  node.WriteFile("DOOR32.SYS", kDoor32);
  env.values["MOKI_COM1"] = "/dev/ttyS0";
  EXPECT_EQ(Run(""), 0);
  EXPECT_NE(notices.text.find("MOKI_COM1 is set"), std::string::npos) << notices.text;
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
