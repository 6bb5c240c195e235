// Session start and end against BBS files in a scratch node directory.
#include <gtest/gtest.h>

#include "fakes/node_fixture.h"
#include "support/exit_codes.h"

namespace moki::testing {
namespace {

// Each test lays out the BBS's files, environment and fake devices, then calls RunSession, whose
// optional body plays the door while the session is up. Checks inside the body see the live
// Runtime; checks after it see what a BBS and its sysop would get: exit code, notices, log and the
// files on disk. Faults meant for the start are set before RunSession, while those meant for the
// way out are set inside the body. The fixture's fakes outlive a run, so tests that run a second
// session build a new Runtime and reset the fakes whose old state would spoil it.
class Session : public NodeFixture {};

TEST_F(Session, KitInitInstallsDefaultsAndDirectories) {
  RunDoor([&] {
    EXPECT_EQ(rt->kit.startDirectory, Dir());
    EXPECT_EQ(rt->kit.initialDirectory, Dir());
    EXPECT_EQ(rt->kit.bbsTypes[0].name, "RA v2.00");
    EXPECT_TRUE(rt->hooks.hotKeys[16]);  // Alt-Q
    EXPECT_TRUE(rt->hooks.hotKeys[35]);  // Alt-H
    // The index between the two installed keys stays off, so a table filled with true throughout
    // would fail here.
    EXPECT_FALSE(rt->hooks.hotKeys[17]);
    EXPECT_EQ(rt->drop.nodeNumber, 1);
  });
}

TEST_F(Session, NoBbsHaltsWithoutTouchingTheScreen) {
  // A mark put on the screen beforehand: clearing or drawing over that cell on the way out would
  // lose it.
  rt->localScreen.video.At(5, 5).ch = 'x';
  EXPECT_EQ(RunSession(), exit_code::kNoCall);
  EXPECT_EQ(notices.text, " \xfe No BBS system detected, halting !\r\n");
  EXPECT_FALSE(rt->flags.runtimeStarted);
  EXPECT_EQ(rt->localScreen.video.At(5, 5).ch, 'x');
}

TEST_F(Session, VersionBelow512IsIncompatible) {
  WriteNode(Config(511), ExitInfo());
  EXPECT_EQ(RunSession(), exit_code::kBadConfiguration);
  EXPECT_EQ(notices.text, " \xfe Incompatible Remote Access version\r\n");
}

TEST_F(Session, UnopenableConfigSaysSoThenNoBbs) {
  WriteNode();
  // The hook returns an errno to make a file call fail and 0 to let it through. The match is
  // case-sensitive and looks for "Config", while the notice spells the name in capitals.
  files.SetFaultHook([](std::string_view op, std::string_view path) {
    return op == "open" && path.find("Config") != std::string_view::npos ? EACCES : 0;
  });
  // The last notice is the one for a missing BBS, yet the code is not kNoCall: a configuration
  // that is there but cannot be opened counts as a bad one.
  EXPECT_EQ(RunSession(), exit_code::kBadConfiguration);
  EXPECT_EQ(notices.text,
            "\xfe Error opening CONFIG.RA!\r\n \xfe No BBS system detected, halting !\r\n");
}

TEST_F(Session, ConfigFoundThroughRaVariable) {
  node.MakeDirectory("sys");
  Bytes config = Config();
  // Offset 1056 holds the system directory, with its closing slash. With byte 1538 at 0 the
  // session record is looked for there and not in the node directory. The RA variable below has no
  // closing slash and must work all the same.
  config.Str(1056, node / "sys/").U8(1538, 0);
  node.WriteFile("sys/CONFIG.RA", config.data);
  node.WriteFile("sys/EXITINFO.BBS", ExitInfo().data);
  env.values["RA"] = node / "sys";
  WriteLanguage();
  EXPECT_EQ(RunSession([&] {
              EXPECT_TRUE(rt->flags.configLoaded);
              EXPECT_EQ(rt->config.systemDirectory, node / "sys/");
              // Single-line: EXITINFO.BBS lives in the system directory.
              EXPECT_EQ(rt->exitInfo.exitInfoPath, node / "sys/EXITINFO.BBS");
            }),
            0);
  // A missing MODEM.RA is told to the sysop but does not stop the session, which still returns 0.
  EXPECT_EQ(notices.text, "\xfe Error opening MODEM.RA\r\n");
}

TEST_F(Session, ExitInfoComesBackByteForByte) {
  WriteNode();
  // Every byte set, so any byte the write-back loses or moves shows.
  Bytes info(2400);
  // 7 has no factor in common with 256, so the pattern (3, 10, 17, ...) takes 256 different values
  // before it repeats, and a shift of a few bytes cannot go unseen. The 2400 bytes also run past
  // the 2363 the door writes for a record, so the tail must survive too.
  for (std::size_t i = 0; i < info.data.size(); ++i) info.data[i] = static_cast<char>(i * 7 + 3);
  // The pattern would steer the session: its first two bytes, 3 and 10, read low byte first as a
  // baud rate of 2563, a remote call. Rate 0 makes it local, and 40 minutes keep the time from
  // running out.
  info.U16(0, 0).U16(1293, 40).U8(2263, 10).U8(676, 0);
  node.WriteFile("EXITINFO.BBS", info.data);
  clock.SetTime(9, 5, 7);
  EXPECT_EQ(RunSession(), 0);
  std::string after = node.ReadFile("EXITINFO.BBS");
  std::string expected = info.data;
  // The one expected change is the time of return, a length byte of 5 and then hours and minutes;
  // the 7 seconds are dropped. The literal is in two pieces because a \x escape takes in all hex
  // digits after it, so "\x0509" would be one escape.
  expected.replace(1307, 6,
                   "\x05"
                   "09:05");
  // Comparing to a bool keeps a failure from printing two blocks of 2400 raw bytes.
  EXPECT_TRUE(after == expected);
}

TEST_F(Session, ShortExitInfoFillsOnlyTheStart) {
  Bytes info = ExitInfo();
  // The cut falls between the name, at offset 241, and the time left, at 1293, so one is read from
  // the file and the other is not.
  info.data.resize(1000);
  WriteNode(Config(), info);
  RunSession([&] {
    EXPECT_EQ(rt->exitInfo.record.UserName(), "Ann Caller");
    EXPECT_EQ(rt->exitInfo.record.TimeLeft(), 1);  // beyond the file: zero, read as one
  });
}

TEST_F(Session, UnreadableExitInfoEndsWithoutWritingBack) {
  WriteNode();
  files.SetFaultHook([](std::string_view op, std::string_view path) {
    return op == "open" && path.find("EXITINFO") != std::string_view::npos ? EIO : 0;
  });
  // The hook would fail an open for writing as well, and that would give kRecordNotWritten.
  // Getting kNoCall shows that no write-back was tried with a record that had never been read.
  EXPECT_EQ(RunSession(), exit_code::kNoCall);
  EXPECT_NE(notices.text.find("\xfe Error opening EXITINFO.BBS! (READ)\r\n\xfe " + Dir() +
                              "EXITINFO.BBS: Input/output error\r\n"),
            std::string::npos)
      << notices.text;
  EXPECT_EQ(node.ReadFile("EXITINFO.BBS"), ExitInfo().data);
}

TEST_F(Session, UnwritableExitInfoReplacesTheExitCode) {
  WriteNode();
  EXPECT_EQ(RunSession([&] {
              // Set from inside the door, so that the record is read normally at the start and
              // only the write-back meets the fault. The 7 given to Halt must then give way to the
              // failure's own code.
              files.SetFaultHook([](std::string_view op, std::string_view path) {
                return op == "open" && path.find("EXITINFO") != std::string_view::npos ? EACCES : 0;
              });
              Halt(7);
            }),
            exit_code::kRecordNotWritten);
  EXPECT_NE(notices.text.find("Error while opening: " + Dir() +
                              "EXITINFO.BBS (Write)\r\nPlease check this out and run again.\r\n"
                              "\a\a\a"),
            std::string::npos);
  EXPECT_EQ(node.ReadFile("EXITINFO.BBS"), ExitInfo().data);
}

// The message once went out through the channel after the port was closed;
// its poll saw the end signal again (or no carrier, logged as "Carrier
// lost.") and ended the program before the sysop was told.
TEST_F(Session, UnwritableExitInfoAtAnEndSignalIsToldToTheSysop) {
  Bytes info = ExitInfo();
  // A baud rate other than 0 makes the call remote, and COM1 in DORINFO1.DEF gives it a port, so
  // there is a line to close on the way out.
  info.U16(0, 38400);
  WriteNode(Config(), info);
  node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  EXPECT_EQ(RunSession([&] {
              files.SetFaultHook([](std::string_view op, std::string_view path) {
                return op == "open" && path.find("EXITINFO") != std::string_view::npos ? EACCES : 0;
              });
              // The signal is only noticed at the next poll, which ends the program from within
              // PollInput.
              signals.end = true;
              rt->input.PollInput();
            }),
            exit_code::kRecordNotWritten);
  EXPECT_NE(notices.text.find("Error while opening: " + Dir() + "EXITINFO.BBS (Write)"),
            std::string::npos);
  EXPECT_NE(notices.text.find("\xfe " + Dir() + "EXITINFO.BBS: Permission denied\r\n"),
            std::string::npos)
      << notices.text;
  EXPECT_EQ(node.ReadFile("RA1.LOG").find("Carrier lost."), std::string::npos);
  EXPECT_FALSE(LineOpen()) << "the line is handed back all the same";
}

// A caller who never reads holds the wait for the output to drain to its
// limit: the record goes back to the BBS before that wait, so a BBS that
// kills the door meanwhile still gets it, and an end asked for by a signal
// waits only briefly.
TEST_F(Session, TheRecordIsWrittenBackBeforeTheDrainWhichAnEndSignalCuts) {
  const struct {
    const char* title;
    std::function<void(Runtime&, FakeEndSignals&)> end;
    int exitCode;
    uint32_t drainMs;
  } cases[] = {
      {"the door ends", [](Runtime&, FakeEndSignals&) { Halt(0); }, 0, FossilPort::kDrainLimitMs},
      {"a run-time error",
       [](Runtime&, FakeEndSignals&) {
         RunError(217, ErrorSite{1, 2});
       },
       217, FossilPort::kDrainLimitMs},
      {"SIGTERM",
       [](Runtime& rt, FakeEndSignals& signals) {
         signals.end = true;
         rt.input.PollInput();
       },
       0, FossilPort::kEndSignalDrainMs},
      {"SIGHUP",
       [](Runtime& rt, FakeEndSignals& signals) {
         signals.end = signals.hangup = true;
         rt.input.PollInput();
       },
       0, FossilPort::kEndSignalDrainMs},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.title);
    Bytes info = ExitInfo();
    info.U16(0, 38400);
    WriteNode(Config(), info);
    node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
    // The signal cases leave their flags set, and a new Runtime would see them at its first poll.
    signals = FakeEndSignals{};
    rt = std::make_unique<Runtime>(platform);
    // -1 is a time the clock cannot show, so a record that is never written fails the comparison
    // below instead of passing by chance.
    int64_t sleptAtWriteBack = -1;
    int64_t sleptAtEnd = -1;
    // Here the hook injects no fault: it notes how long the door had slept at the write. A later
    // write overwrites the note, so the last one counts.
    files.SetFaultHook([&](std::string_view op, std::string_view path) {
      if (op == "write" && path.find("EXITINFO") != std::string_view::npos)
        sleptAtWriteBack = clock.sleptMs;
      return 0;
    });
    EXPECT_EQ(RunSession([&] {
                line.outputEmpty = false;  // the caller reads nothing more
                // Taken after the output is blocked and just before the end, so that sleeping
                // during the start is left out of the measured wait.
                sleptAtEnd = clock.sleptMs;
                c.end(*rt, signals);
              }),
              c.exitCode);
    // The hook refers to variables of this pass of the loop and must not outlive them.
    files.SetFaultHook(nullptr);
    EXPECT_EQ(sleptAtWriteBack, sleptAtEnd) << "written back before the drain";
    EXPECT_GE(clock.sleptMs - sleptAtEnd, c.drainMs);
    // The wait must reach its limit and stop there, with 10 ms to spare for the last step.
    EXPECT_LE(clock.sleptMs - sleptAtEnd, c.drainMs + 10);
    // The port is released only after the wait, as the last call on the line.
    EXPECT_EQ(line.log->back(), "Deinit");
    // Put back for the next case, whose start would otherwise meet a blocked line and whose last
    // log entry could be this one's.
    line.outputEmpty = true;
    line.log->clear();
  }
}

TEST_F(Session, LocalCallTellsTheSysopTheLineSetIsNotUsed) {
  WriteNode();
  node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM0\r\n");
  env.values["MOKI_COM2"] = "listen:127.0.0.1:2323";
  RunSession();
  EXPECT_NE(notices.text.find("MOKI_COM2=listen:127.0.0.1:2323 is not used: EXITINFO.BBS says "
                              "this is a local call (baud rate 0)\r\n"),
            std::string::npos)
      << notices.text;
  // Ports count from 0 on the line, so "Init 1" would be COM2 being opened.
  EXPECT_EQ(LineCalls("Init 1"), 0);
}

TEST_F(Session, RunTimeErrorIsLoggedNoticedAndReturned) {
  WriteNode();
  clock.SetTime(14, 7, 9);
  // The error number becomes the exit code, and the site is shown as two hex words of four digits:
  // 0x2A and 0x1F give 002A:001F.
  EXPECT_EQ(RunSession([] { RunError(200, ErrorSite{0x2A, 0x1F}); }), 200);
  EXPECT_EQ(node.ReadFile("RA1.LOG"),
            "> 05-Mar 14:07:09 RA01 Runtime error 200 at 002A:001F within door, back to the "
            "BBS.\r\n");
  EXPECT_NE(notices.text.find("Runtime error 200 at 002A:001F.\r\n"), std::string::npos);
}

TEST_F(Session, StatusPageSurvivesTheExit) {
  Bytes info = ExitInfo();
  info.U8(2263, 3);
  WriteNode(Config(), info);
  // The status page takes the two lowest of the 25 rows, which leaves the door 23. At the exit the
  // window is whole again, but the page number in the record stays 3 for the BBS.
  RunSession([&] { EXPECT_EQ(rt->localScreen.WindowBottom(), 23); });
  EXPECT_EQ(rt->localScreen.WindowBottom(), 25);
  EXPECT_EQ(node.ReadFile("EXITINFO.BBS")[2263], 3);
}

TEST_F(Session, DropFilesGivePortAndNode) {
  WriteNode();
  node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM2\r\n");
  std::string useron;
  const char* names[] = {"Someone", "ann caller", "Other", "Ann Caller"};
  for (int i = 0; i < 4; ++i) {
    Bytes rec(214);
    // Record i is for line i + 1. Only record 3 matches the caller's name exactly, so the node is
    // 4 and the index 3.
    rec.Str(0, names[i]).U8(72, static_cast<uint8_t>(i + 1));
    useron += rec.data;
  }
  node.WriteFile("USERON.BBS", useron);
  RunSession([&] {
    EXPECT_EQ(rt->drop.dorInfoComPort, 2);
    EXPECT_EQ(rt->drop.nodeNumber, 4);  // the case-different record 1 is no match
    EXPECT_EQ(rt->drop.userOnIndex, 3);
    rt->exitInfo.record.SetStr(ExitInfoRecord::kLocation, 255, "Elsewhere");
    rt->drop.WriteUserOn();
  });
  std::string after = node.ReadFile("USERON.BBS");
  // The write must go to record 3 alone: the 642 bytes of the three records before it stay as they
  // were, and the new location lands at 3 * 214 + 75 = 717.
  EXPECT_EQ(after.substr(0, 3 * 214), useron.substr(0, 3 * 214));
  EXPECT_EQ(after.substr(3 * 214 + 75, 10),
            "\x09"
            "Elsewhere");
}

// The sysop's node number wins over USERON.BBS's; the caller's record
// there is still the one written back.
TEST_F(Session, TheSysopsNodeNumberComesFirst) {
  WriteNode();
  Bytes rec(214);
  rec.Str(0, "Ann Caller").U8(72, 3);
  node.WriteFile("USERON.BBS", rec.data);
  env.values["MOKI_NODE"] = "12";
  RunSession([&] {
    EXPECT_EQ(rt->drop.nodeNumber, 12);
    EXPECT_TRUE(rt->drop.userOnFound);
  });
  // Above 255 the setting is turned down with a notice, and the 3 from USERON.BBS counts again.
  env.values["MOKI_NODE"] = "300";
  notices.text.clear();
  rt = std::make_unique<Runtime>(platform);
  RunSession([&] { EXPECT_EQ(rt->drop.nodeNumber, 3); });
  EXPECT_NE(notices.text.find("MOKI_NODE=300 is not a node number from 1 to 255, not used"),
            std::string::npos)
      << notices.text;
}

TEST_F(Session, RemoteCallerGetsThePortFromDorInfo) {
  Bytes info = ExitInfo();
  info.U16(0, 38400);
  WriteNode(Config(), info);
  node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  RunSession([&] {
    EXPECT_FALSE(rt->flags.localMode);
    EXPECT_EQ(rt->port.ComPort(), 0);
    EXPECT_TRUE(LineOpen());
  });
  EXPECT_FALSE(LineOpen());  // handed back at exit
}

TEST_F(Session, DriverThatDoesNotAnswerEndsTheSessionButWritesBack) {
  Bytes info = ExitInfo();
  info.U16(0, 2400);
  WriteNode(Config(), info);
  // The driver's answer to the opening call decides whether there is a line. Without one the
  // door's body never runs, but the record has been read by then and goes back with the time of
  // return.
  line.initAnswer = 0;
  clock.SetTime(23, 59, 0);
  EXPECT_EQ(RunSession([] { FAIL() << "the door must not start"; }), exit_code::kLineUnavailable);
  EXPECT_NE(notices.text.find("Unable to initialize fossil driver!!\r\n\a\a\a"), std::string::npos);
  EXPECT_EQ(node.ReadFile("EXITINFO.BBS").substr(1307, 6),
            "\x05"
            "23:59");
}

TEST_F(Session, CarrierLossIsLoggedAndEndsTheCall) {
  Bytes info = ExitInfo();
  info.U16(0, 2400);
  WriteNode(Config(), info);
  node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  clock.SetTime(14, 7, 9);
  EXPECT_EQ(RunSession([&] {
              line.carrier = false;
              // Losing the carrier is a normal end: the poll does not return, the loss is logged
              // and the exit code is 0.
              rt->input.PollInput();
              FAIL() << "the poll must end the program";
            }),
            0);
  EXPECT_EQ(node.ReadFile("RA1.LOG"), "> 05-Mar 14:07:09 RA01 Carrier lost.\r\n");
}

TEST_F(Session, MinutesAreChargedAndTimeUpEnds) {
  Bytes info = ExitInfo();
  info.U16(1293, 2);
  WriteNode(Config(), info);
  std::vector<uint16_t> told;
  EXPECT_EQ(RunSession([&] {
              rt->hooks.timeHook = [&](uint16_t left) { told.push_back(left); };
              // 200 seconds are more than the 2 minutes left. The hook hears 1 after the first
              // minute and 0 after the second, and the session ends there, so the rest of the loop
              // never runs.
              for (int i = 0; i < 200; ++i) rt->input.DoorDelay(1000);
            }),
            0);
  EXPECT_EQ(told, (std::vector<uint16_t>{1, 0}));
  std::string after = node.ReadFile("EXITINFO.BBS");
  EXPECT_EQ(after[1293], 0);
  EXPECT_EQ(after[721], 2);  // TimeUsedToday
}

TEST_F(Session, SystemPathOnADriveIsMappedOrMissing) {
  node.MakeDirectory("c/RA");
  Bytes config = Config();
  config.Str(1056, "C:\\RA\\").U8(1538, 0);
  node.WriteFile("Config.RA", config.data);
  node.WriteFile("c/RA/exitinfo.bbs", ExitInfo().data);
  // Unmapped, C: is a missing directory: the session record cannot be read.
  EXPECT_EQ(RunSession([] { FAIL() << "no session without EXITINFO.BBS"; }), exit_code::kNoCall);
  EXPECT_NE(notices.text.find("\xfe Error opening EXITINFO.BBS! (READ)"), std::string::npos);
  env.values["MOKI_DRIVE_C"] = node / "c";
  rt = std::make_unique<Runtime>(platform);
  // An exit code of 0 does not prove that the body ran, so the flag does.
  bool started = false;
  EXPECT_EQ(RunSession([&] {
              started = true;
              EXPECT_EQ(rt->exitInfo.record.UserName(), "Ann Caller");
            }),
            0);
  EXPECT_TRUE(started);
}

TEST_F(Session, RegionLocksOnlyWhileSharingIsActive) {
  node.WriteFile("USERON.BBS", std::string(214 * 4, '\0'));
  OpenResult a = files.Open(Dir() + "USERON.BBS", Access::kReadWrite, Sharing::kDenyNone,
                            Disposition::kOpenExisting);
  // A second open of the same file stands for another program, since a lock held through one open
  // is refused to the other.
  OpenResult b = files.Open(Dir() + "USERON.BBS", Access::kReadWrite, Sharing::kDenyNone,
                            Disposition::kOpenExisting);
  Kit& kit = rt->kit;
  rt->flags.sharingActive = false;
  kit.LockRegion(a.file, 1, 1, 214);
  // With sharing off neither call locks anything and both report 0. Had this one taken hold, the
  // lock through the first open further down would be refused.
  kit.LockRegion(b.file, 1, 1, 214);
  EXPECT_EQ(kit.TakeLockResult(), 0);
  rt->flags.sharingActive = kit.CheckSharing();
  kit.LockRegion(a.file, 1, 1, 214);
  EXPECT_EQ(kit.TakeLockResult(), 0);
  kit.LockRegion(b.file, 1, 2, 214);
  EXPECT_EQ(kit.TakeLockResult(), 33);  // held through the other open
  EXPECT_EQ(kit.TakeLockResult(), 0);   // taking it clears it
  kit.UnlockRegion(a.file, 1, 1, 214);
  // The region refused a moment ago is free once the first open lets go, which shows that the
  // refusal came from that lock alone.
  kit.LockRegion(b.file, 1, 2, 214);
  EXPECT_EQ(kit.TakeLockResult(), 0);
}

}  // namespace
}  // namespace moki::testing
