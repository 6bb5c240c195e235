// The door handle used out of order: calls before the session, programs run
// from hooks, writes while an end unwinds, and a door's own exception.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>

#include "fakes/node_fixture.h"
#include "runtime/api/door_access.h"

namespace moki::testing {
namespace {

class DoorApi : public NodeFixture {
 protected:
  void SetUp() override { WriteNode(); }
  // Runs a body as RunDoor does, with the door's files in the node.
  int Run(const DoorBody& body) {
    door = std::make_unique<DoorOnRuntime>(*rt);
    return door->Run([&](Door& d) {
      rt->kit.programDirectory = Dir();
      body(d);
    });
  }
  std::string Log() { return node.ReadFile("RA1.LOG"); }
  // A caller on COM1 at 2400 baud, whose carrier is watched.
  void WriteRemoteNode() {
    Bytes info = ExitInfo();
    info.U16(0, 2400);
    WriteNode(Config(), info);
    node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  }
  static int Count(const std::string& text, const std::string& part) {
    int n = 0;
    for (auto at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
  }
  std::unique_ptr<DoorOnRuntime> door;
};

TEST_F(DoorApi, BeforeTheSessionOnlyTheLocalConsoleAnswersAndNothingIsTouched) {
  console.Type("k");
  EXPECT_EQ(Run([&](Door& d) {
              d.Write("early text");
              EXPECT_EQ(d.GetKey(), 'k');
              EXPECT_EQ(d.ShowDisplayFile("NEWS"), Door::kDisplayNotFound);
              EXPECT_FALSE(d.PagingAllowed());
              d.SetPageStatus(3);
              d.LoadLimits(999);
              d.RunExternal("/bin/true");
              EXPECT_FALSE(d.SessionStarted());
            }),
            0);
  EXPECT_EQ(rt->localScreen.video.RowText(0).substr(0, 10), "early text");
  EXPECT_TRUE(line.log->empty());  // the line was never opened
  EXPECT_TRUE(processes.runs.empty());
  EXPECT_FALSE(std::filesystem::exists(node / "PageStat.RA"));
  EXPECT_NE(notices.text.find("RunExternal refused before StartSession: /bin/true"),
            std::string::npos)
      << notices.text;
}

// Inside the ExternalRunHook a program is already being run; inside the
// CharSentHook a character is on its way out. Neither starts another
// program, and a write from the CharSentHook would send without end.
TEST_F(DoorApi, HooksThatRunMidWayRefuseProgramsAndWritesHotKeysRunThem) {
  int sent = 0;
  EXPECT_EQ(Run([&](Door& d) {
              d.StartSession();
              d.SetExternalRunHook([&](const std::string& program, const std::string&) {
                EXPECT_EQ(program, "inner");
                d.RunExternal("/bin/nested");
              });
              d.RunExternal("*Minner");
              d.SetCharSentHook([&](char) {
                ++sent;
                d.Write("again");
                d.RunExternal("/bin/from-send");
              });
              d.Write("ab");
              d.SetCharSentHook(nullptr);
              d.SetHotKey(scan::kAltC, [&] { d.RunExternal("/bin/from-key"); });
              console.Type(std::string("\0\x2e", 2));
              d.PollInput();
            }),
            0);
  EXPECT_EQ(sent, 2);
  ASSERT_EQ(processes.runs.size(), 1u);
  EXPECT_EQ(processes.runs[0].request.program, "/bin/from-key");
  EXPECT_NE(notices.text.find("refused inside a hook: /bin/nested"), std::string::npos);
  EXPECT_NE(notices.text.find("refused inside a hook: /bin/from-send"), std::string::npos);
}

// A destructor that writes while the sysop's end unwinds the body neither
// reaches anyone nor ends the program a second time.
TEST_F(DoorApi, DestructorsRunWhileTheEndUnwindsAndTheirCallsDoNothing) {
  bool destroyed = false;
  struct Farewell {
    Door& door;
    bool& destroyed;
    ~Farewell() {
      door.Write("bye");
      door.DoorDelay(1000);
      EXPECT_EQ(door.GetKey(), '\0');
      // What the session was can still be read and logged, to save a score.
      EXPECT_EQ(door.Facts().userName, "Ann Caller");
      door.WriteLog("score saved for " + door.Facts().userName);
      destroyed = true;
    }
  };
  EXPECT_EQ(Run([&](Door& d) {
              d.StartSession();
              Farewell farewell{d, destroyed};
              d.Halt(4);
            }),
            4);
  EXPECT_TRUE(destroyed);
  EXPECT_NE(Log().find("score saved for Ann Caller"), std::string::npos) << Log();
  EXPECT_EQ(rt->localScreen.video.RowText(0).find("bye"), std::string::npos);
  EXPECT_TRUE(rt->flags.exitInfoWritten);
}

// Only the end makes calls do nothing: an exception of the door's own that
// it catches again leaves the handle working in the destructors it unwinds.
TEST_F(DoorApi, ADestructorUnwoundByTheDoorsOwnCaughtExceptionStillWrites) {
  struct Farewell {
    Door& door;
    ~Farewell() { door.Write("still here"); }
  };
  EXPECT_EQ(Run([&](Door& d) {
              d.StartSession();
              try {
                Farewell farewell{d};
                throw std::runtime_error("the door's own");
              } catch (const std::exception&) {
              }
              d.Write(" and on");
            }),
            0);
  EXPECT_EQ(rt->localScreen.video.RowText(0).substr(0, 17), "still here and on");
}

// A door that catches the end and carries on: nothing it calls acts or
// polls again, and when it returns it still ends as that end, logged once.
TEST_F(DoorApi, ASwallowedEndStillEndsTheDoorWithItsCodeLoggedOnce) {
  struct Case {
    const char* name;
    std::function<void(Door&)> end;
    int exitCode;
  };
  const Case cases[] = {
      {"carrier lost",
       [&](Door& d) {
         line.carrier = false;
         d.Write("x");
       },
       0},
      {"halt", [](Door& d) { d.Halt(4); }, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    WriteRemoteNode();
    rt = std::make_unique<Runtime>(platform);
    line.carrier = true;
    bool ended = false;
    int thrown = 0;
    EXPECT_EQ(Run([&](Door& d) {
                d.StartSession();
                try {
                  c.end(d);
                } catch (...) {
                  ended = true;
                }
                // Each later call meets the same end, doing nothing.
                for (int i = 0; i < 100; ++i) {
                  try {
                    d.WriteLine("after the end");
                    ADD_FAILURE() << "a call after the end went on";
                  } catch (const SessionEnded&) {
                    ++thrown;
                  }
                }
              }),
              c.exitCode);
    EXPECT_TRUE(ended);
    EXPECT_EQ(thrown, 100);
    EXPECT_TRUE(rt->flags.exitInfoWritten);
    const std::string log = Log();
    EXPECT_EQ(Count(log, "Carrier lost."), c.exitCode == 0 ? 1 : 0) << log;
    EXPECT_EQ(rt->localScreen.video.RowText(1).find("after the end"), std::string::npos);
    std::filesystem::remove(node / "RA1.LOG");
  }
}

// One that loops on the swallowed end for ever is ended by the runtime: the
// session written back once, the hang-up logged once, the end's exit code.
TEST_F(DoorApi, ADoorThatKeepsCallingAfterItsEndIsEndedByTheRuntime) {
  WriteRemoteNode();
  EXPECT_EXIT(
      {
        Run([&](Door& d) {
          d.StartSession();
          d.LoadLimits(500);  // written back at the end
          line.carrier = false;
          for (;;) {
            try {
              d.Write("x");
            } catch (...) {
            }
          }
        });
        std::exit(99);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string log = Log();
  EXPECT_EQ(Count(log, "Carrier lost."), 1) << log;
  const std::string info = node.ReadFile("EXITINFO.BBS");
  EXPECT_EQ(static_cast<uint8_t>(info[691]) | static_cast<uint8_t>(info[692]) << 8, 500);
}

// Before the session only the sysop's keyboard gives keys: with none, the
// door is told so and ended instead of waiting for ever.
TEST_F(DoorApi, AKeyAskedForBeforeTheSessionWithNoConsoleEndsTheDoor) {
  console.present = false;
  for (const bool readLine : {true, false}) {
    rt = std::make_unique<Runtime>(platform);
    notices.text.clear();
    EXPECT_EQ(Run([&](Door& d) {
                if (readLine) {
                  d.ReadLine();
                } else {
                  d.GetKey();
                }
                ADD_FAILURE() << "the door must end";
              }),
              0);
    EXPECT_NE(notices.text.find("A key was asked for before StartSession, with no sysop console"),
              std::string::npos)
        << notices.text;
  }
}

TEST_F(DoorApi, OwnExceptionEndsThroughTheExitHandlerWithItsTextLoggedAndTold) {
  node.WriteFile("EXITINFO.BBS", ExitInfo().U16(1293, 44).data);
  EXPECT_EQ(Run([&](Door& d) {
              d.StartSession();
              throw std::runtime_error("no more\r\nwidgets");
            }),
            kUnhandledException);
  EXPECT_TRUE(rt->flags.exitInfoWritten);
  EXPECT_EQ(static_cast<uint8_t>(node.ReadFile("EXITINFO.BBS")[1293]), 44);
  const std::string log = Log();
  EXPECT_NE(log.find("Door stopped by an exception: no more  widgets"), std::string::npos) << log;
  EXPECT_NE(log.find("Runtime error 217 at 0091:"), std::string::npos) << log;
  EXPECT_NE(notices.text.find("\xfe Door stopped by an exception: no more  widgets"),
            std::string::npos)
      << notices.text;
}

// A hook's exception crosses back through the library as a status and ends
// the door as the body's would.
TEST_F(DoorApi, AHotKeysOwnExceptionEndsTheDoorAsRunTimeError217) {
  EXPECT_EQ(Run([&](Door& d) {
              d.StartSession();
              d.SetHotKey(scan::kAltC, [] { throw std::runtime_error("hot key broke"); });
              console.Type(std::string("\0\x2e", 2));
              d.PollInput();
              ADD_FAILURE() << "the poll must end the door";
            }),
            kUnhandledException);
  EXPECT_TRUE(rt->flags.exitInfoWritten);
  EXPECT_NE(Log().find("Door stopped by an exception: hot key broke"), std::string::npos) << Log();
}

TEST_F(DoorApi, ExceptionOfNoKnownTypeBeforeTheSessionIsStillTold) {
  EXPECT_EQ(Run([](Door&) { throw 42; }), kUnhandledException);
  EXPECT_NE(notices.text.find("Door stopped by an exception: one of no known type"),
            std::string::npos)
      << notices.text;
}

TEST_F(DoorApi, KitOptionsAndSessionFactsReadBackASecondStartChangesNothing) {
  Run([&](Door& d) {
    d.StartSession();
    d.LoadLimits(500);  // no LIMITS.RA: only the security changes
    d.StartSession();
    EXPECT_EQ(d.Facts().security, 500);
    KitOptions options = d.Options();
    EXPECT_TRUE(options.forceClear);
    EXPECT_EQ(options.displayStopKeysDefault, "sS");
    options.pauseKeys = "p";
    options.idleWatchOn = false;
    d.SetOptions(options);
    EXPECT_EQ(rt->input.pauseKeys, "p");
    EXPECT_FALSE(rt->sessionClock.idleWatchOn);
    const SessionFacts facts = d.Facts();
    EXPECT_EQ(facts.userName, "Ann Caller");
    EXPECT_EQ(facts.timeLeft, 30);
    EXPECT_TRUE(facts.localMode);
    EXPECT_EQ(d.FlagText(5), "X-X-----");
    EXPECT_EQ(d.BbsTypeName(), "RA v2.00");
  });
}

}  // namespace
}  // namespace moki::testing
