// moki.ini: the parser as a table of lines in, settings and notices out;
// where the file is found; what it sets on a drop-file call and what it
// leaves to Config.RA on a RemoteAccess one.
#include "runtime/session/kit_settings.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <map>

#include "fakes/node_fixture.h"
#include "runtime/session/drop_file_bbs.h"
#include "support/text.h"

namespace moki::testing {
namespace {

// Checks the settings file at three depths: lines given straight to the parser, whole sessions run
// in a temporary node, and the search for a drop file before a session exists. This helper serves
// the first; KitSettingsCall serves the others. Session tests write their files first, since Run
// registers the drop file, starts the session and only then calls the test's own checks. What the
// sysop is told gathers in notices.text, so tests that loop over cases clear it and build a new
// Runtime each time.
KitSettings Parse(const std::vector<std::string>& lines, std::string* notices = nullptr) {
  std::vector<std::string> said;
  KitSettings settings =
      ParseKitSettings("/n/moki.ini", std::vector<PString>(lines.begin(), lines.end()), said);
  // Notices are added to the caller's text, not put in its place, so a loop needs a fresh string
  // per case. With null they are dropped.
  if (notices) {
    for (const std::string& n : said) *notices += n + "\n";
  }
  return settings;
}

TEST(KitSettingsFile, LinesAsTheSysopWritesThem) {
  struct Case {
    const char* title;
    std::vector<std::string> lines;
    // An empty {} in the table means default settings: the lines must have changed nothing.
    KitSettings want;
    std::string notice;  // a part of the notices; empty: there are none
  };
  KitSettings full;
  full.logFile = "/var/log/bbs/moki*N.log";
  // The keys count from 1 and the array from 0, so macro1 is macros[0] and macro10 is macros[9].
  full.macros[0] = "#NEWS";
  full.macros[9] = "/usr/bin/who";
  full.inactivityMinutes = 10;
  full.statusForeground = 15;
  full.statusBackground = 1;
  // The file says "UTF8"; the parser stores the lower-case name.
  full.charset = "utf8";
  // The parser keeps *N as written. It is filled in later, once the node is known.
  full.dropFile = "/opt/envy/run/tmp/*N/door32.sys";
  KitSettings macro60;
  // The line gives 70 characters, of which the first 60 are to be kept.
  macro60.macros[1] = std::string(60, 'x');
  KitSettings emptyLog;
  emptyLog.logFile = "";
  KitSettings off;
  off.inactivityMinutes = 0;
  KitSettings team;
  team.groupStartsPrograms = true;
  const Case cases[] = {
      {"every key, blanks and comments",
       {"; the door kit's settings", "# also a comment", "", "  log = /var/log/bbs/moki*N.log  ",
        "macro1=#NEWS", "MACRO10 = /usr/bin/who", "Inactivity = 10", "status_foreground = 15",
        "status_background = 1", "charset = UTF8", "dropfile = /opt/envy/run/tmp/*N/door32.sys"},
       full,
       ""},
      {"nothing at all", {}, {}, ""},
      {"an empty log is no log", {"log ="}, emptyLog, ""},
      {"inactivity 0 is no limit", {"inactivity = 0"}, off, ""},
      {"a line without =",
       {"log /tmp/x"},
       {},
       "/n/moki.ini line 1: 'log /tmp/x' is not KEY = VALUE"},
      {"an unknown key", {"", "colour = 7"}, {}, "line 2: unknown setting 'colour'"},
      {"macro0 and macro11 are no macros",
       {"macro0 = x", "macro11 = y", "macro = z"},
       {},
       "line 3: unknown setting 'macro'"},
      {"inactivity too long for the idle count",
       {"inactivity = 60"},
       {},
       "line 1 (inactivity): '60' is not a number from 0 to 59, ignored"},
      {"inactivity with a unit", {"inactivity = 5min"}, {}, "'5min' is not a number"},
      {"a bright background", {"status_background = 9"}, {}, "from 0 to 7"},
      {"a negative colour", {"status_foreground = -1"}, {}, "from 0 to 15"},
      {"an unknown character set",
       {"charset = latin1"},
       {},
       "'latin1' is not cp437, utf8 or auto, ignored"},
      {"the monitor's group may start programs", {"monitor_programs = Group"}, team, ""},
      {"only the owner, as without the line", {"monitor_programs = owner"}, {}, ""},
      {"anyone is no choice",
       {"monitor_programs = everyone"},
       {},
       "line 1 (monitor_programs): 'everyone' is not owner or group, ignored"},
      {"a macro over 60 characters",
       {"macro2 = " + std::string(70, 'x')},
       macro60,
       "line 1 (macro2): longer than 60 characters, cut"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::string notices;
    // Compares the whole settings, so a key that also changed another setting would fail. On
    // failure the notices are printed, as the settings themselves are not.
    EXPECT_TRUE(Parse(c.lines, &notices) == c.want) << notices;
    if (c.notice.empty()) {
      EXPECT_EQ(notices, "");
    } else {
      EXPECT_NE(notices.find(c.notice), std::string::npos) << notices;
      // The byte 0xFE is the small square of CP437 that starts a notice. Only the start of the
      // joined text is checked, which is the first notice.
      EXPECT_TRUE(notices.starts_with("\xfe /n/moki.ini line ")) << notices;
    }
  }
}

// Read as MOKI_CHARSET is: "utf-8" in any case, blanks around it, is utf8.
TEST(KitSettingsFile, CharsetNamesAreReadAsTheEnvironmentsAre) {
  for (const char* line : {"charset = utf-8", "charset=UTF-8", "charset =  Utf8  "}) {
    std::string notices;
    EXPECT_EQ(Parse({line}, &notices).charset, "utf8") << line;
    EXPECT_EQ(notices, "") << line;
  }
}

// No notices are asked for, so this fixes only the value, not whether a repeated key is told.
TEST(KitSettingsFile, TheLaterLineWins) {
  EXPECT_EQ(Parse({"charset = cp437", "charset = auto"}).charset, "auto");
}

// Comm type 0 makes this a local call, so the sessions need no socket. The 2 on the last line is
// the node number that *N turns into.
const std::string kDoor32 =
    "0\r\n0\r\n0\r\nSome BBS\r\n3\r\nAnn Caller\r\nAnnie\r\n110\r\n45\r\n1\r\n2\r\n";

class KitSettingsCall : public NodeFixture {
 protected:
  // Returns what RunDoor returns, 0 in the tests here. The default afterStart does nothing, for
  // tests that only look at the files and notices left behind.
  int Run(
      std::string_view dropFile, const std::function<void()>& afterStart = [] {}) {
    return RunDoor([&] {
      // With an empty name the drop file is looked for in the node directory. This comes before
      // StartSession, whose settings depend on the kind of call and on where its drop file lies.
      rt->dropTypes.RegisterDropFileTypes(dropFile);
      rt->kit.StartSession();
      // Runs inside the session, while the hooks, the log and the screen are set up.
      afterStart();
    });
  }
  // Macros lie 61 bytes apart with at most 60 characters each, counted from 1: Macro(1) is at
  // offset 0 of the field, Macro(2) at 61.
  PString Macro(int n) const {
    return rt->config.configRecord.Str(ConfigRecord::kFunctionKeyMacros + (n - 1) * 61, 60);
  }
  // Has CR LF line ends, while other tests here use a bare LF; the settings are read either way.
  static constexpr char kSettings[] =
      "log = LOGS/door*N.log\r\nmacro1 = #NEWS\r\ninactivity = 2\r\n"
      "status_foreground = 14\r\nstatus_background = 1\r\ncharset = utf8\r\n";
};

TEST_F(KitSettingsCall, ADropFileCallTakesEverySetting) {
  // The log's directory is made beforehand. Without it the log could not be opened and its lines
  // would be lost.
  node.MakeDirectory("LOGS");
  node.WriteFile("DOOR32.SYS", kDoor32);
  node.WriteFile("moki.ini", kSettings);
  EXPECT_EQ(Run("",
                [&] {
                  EXPECT_EQ(rt->kit.settingsPath, Dir() + "moki.ini");
                  EXPECT_EQ(rt->kit.Charset(), "utf8");
                  EXPECT_EQ(Macro(1), "#NEWS");
                  // Background 1 is the high half of the attribute and foreground 14 the low half:
                  // 1 * 16 + 14 is 0x1E.
                  EXPECT_EQ(rt->localScreen.video.At(0, 23).attr, 0x1E) << "status colours";
                  rt->log.WriteLog("Hello");
                  // With a limit of 2, minute 0 passes, minute 1 is one short of the limit and
                  // only warns, and minute 2 returns true to end the call.
                  EXPECT_FALSE(rt->hooks.inactivityHook(0));
                  EXPECT_FALSE(rt->hooks.inactivityHook(1)) << "the warning";
                  EXPECT_TRUE(rt->hooks.inactivityHook(2)) << "the limit";
                }),
            0);
  // Read after the session has ended. "door*N.log" has become door2.log through node 2 of the drop
  // file.
  EXPECT_NE(node.ReadFile("LOGS/door2.log").find("Hello"), std::string::npos);
  EXPECT_EQ(notices.text.find("\xfe"), std::string::npos) << notices.text;
}

// Uses the same settings text as the test above, so the difference comes from the kind of call.
// Macros and log path keep the values of the RemoteAccess configuration, while the character set
// and the inactivity limit come from moki.ini.
TEST_F(KitSettingsCall, RemoteAccessKeepsConfigRaAndTakesWhatItLacks) {
  WriteNode();
  node.WriteFile("moki.ini", kSettings);
  EXPECT_EQ(RunSession([&] {
              EXPECT_EQ(Macro(1), "");
              EXPECT_EQ(rt->log.LogPath(), UpCaseText(Dir() + "RA1.LOG"));
              EXPECT_EQ(rt->kit.Charset(), "utf8");
              EXPECT_TRUE(rt->hooks.inactivityHook(2));
            }),
            0);
}

// Each settings file names another character set, so the one found in the session tells which file
// was read. The order is MOKI_CONFIG, then beside the drop file, then the node directory.
TEST_F(KitSettingsCall, WhereTheFileIsFound) {
  node.MakeDirectory("drop");
  node.MakeDirectory("etc");
  node.WriteFile("drop/DOOR32.SYS", kDoor32);
  node.WriteFile("DOOR32.SYS", kDoor32);
  node.WriteFile("moki.ini", "charset = cp437\n");
  node.WriteFile("drop/moki.ini", "charset = auto\n");
  node.WriteFile("etc/kit.ini", "charset = utf8\n");
  struct Case {
    const char* title;
    std::string dropFile, named;
    // Without a value no settings were read. A missing file named by MOKI_CONFIG gives this
    // although the node has a moki.ini: there is no falling back to it.
    std::optional<std::string> charset;
    std::string notice;
  };
  const Case cases[] = {
      {"in the node directory", "", "", "cp437", ""},
      {"beside the drop file first", node / "drop/DOOR32.SYS", "", "auto", ""},
      {"MOKI_CONFIG names it", node / "drop/DOOR32.SYS", node / "etc/kit.ini", "utf8", ""},
      {"MOKI_CONFIG names a missing file", "", node / "etc/none.ini", std::nullopt,
       "\xfe Error opening none.ini! (" + node / "etc/none.ini" + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // The environment outlives a case, so the variable has to be removed before a row that does
    // not name a file.
    env.values.erase("MOKI_CONFIG");
    if (!c.named.empty()) env.values["MOKI_CONFIG"] = c.named;
    notices.text.clear();
    // A new Runtime keeps the drop file and settings of the case before from reaching this one.
    rt = std::make_unique<Runtime>(platform);
    EXPECT_EQ(Run(c.dropFile, [&] { EXPECT_EQ(rt->kit.Charset(), c.charset); }), 0);
    if (c.notice.empty()) {
      EXPECT_EQ(notices.text.find("\xfe"), std::string::npos) << notices.text;
    } else {
      EXPECT_NE(notices.text.find(c.notice), std::string::npos) << notices.text;
    }
  }
}

TEST_F(KitSettingsCall, BadLinesAreToldWithFileAndLine) {
  node.WriteFile("DOOR32.SYS", kDoor32);
  node.WriteFile("moki.ini", "macro1 = #NEWS\ninactivity = soon\n");
  EXPECT_EQ(Run("", [&] { EXPECT_EQ(Macro(1), "#NEWS"); }), 0);
  EXPECT_NE(notices.text.find("\xfe " + Dir() + "moki.ini line 2 (inactivity): 'soon'"),
            std::string::npos)
      << notices.text;
}

// Its macros run commands: a file every user can write is not taken.
TEST_F(KitSettingsCall, AFileEveryUserCanWriteIsNotTaken) {
  node.WriteFile("DOOR32.SYS", kDoor32);
  // The line itself is valid, so the empty macro below can only come from the file being refused
  // as a whole.
  node.WriteFile("moki.ini", "macro1 = /tmp/planted\n");
  // The mode is set after writing, because the umask may take away write bits when a file is
  // created but does not touch chmod.
  chmod((node / "moki.ini").c_str(), 0666);
  EXPECT_EQ(Run("", [&] { EXPECT_EQ(Macro(1), ""); }), 0);
  EXPECT_NE(notices.text.find("\xfe " + Dir() + "moki.ini is not used: every user can write it"),
            std::string::npos)
      << notices.text;
}

// Without a `log`, the log of a drop-file call is in the node directory,
// which the sysop can write, not beside the program.
TEST_F(KitSettingsCall, TheDefaultLogIsInTheNodeDirectory) {
  node.WriteFile("DOOR32.SYS", kDoor32);
  node.MakeDirectory("bin");
  // Calls RunDoor directly because the program directory has to be set before the drop file is
  // registered and the session starts, and Run leaves no room for that.
  EXPECT_EQ(RunDoor([&] {
              rt->kit.programDirectory = Dir() + "bin/";
              rt->dropTypes.RegisterDropFileTypes("");
              rt->kit.StartSession();
              rt->log.WriteLog("Hello");
            }),
            0);
  EXPECT_NE(node.ReadFile("MOKI.LOG").find("Hello"), std::string::npos);
  // The directory exists, so a log put beside the program would be found here and not merely fail
  // to open.
  EXPECT_FALSE(std::filesystem::exists(node / "bin/MOKI.LOG"));
  EXPECT_EQ(notices.text.find("\xfe"), std::string::npos) << notices.text;
}

// Envy passes only the node number: one settings file names every node's
// drop file, found with no argument or variable, beside the program.
TEST_F(KitSettingsCall, TheDropFileBySettingsForANodeNumber) {
  node.MakeDirectory("bin");
  node.MakeDirectory("run");
  // Only bin/moki.ini exists during the loop, so a path that comes back was found beside the
  // program.
  node.WriteFile("bin/moki.ini", "dropfile = " + node / "run/*N/door32.sys" + "\n");
  const PString program = Dir() + "bin/";
  struct Case {
    const char* title;
    std::map<std::string, std::string> env;
    // No value means that the settings name no usable drop file. For node 2 the path is wanted
    // although run/2 was never made: the search fills in the name and does not ask whether the
    // file is there.
    std::optional<PString> dropFile;
    std::string notice;
  } const cases[] = {
      {"node 2", {{"MOKI_NODE", "2"}}, PString(node / "run/2/door32.sys"), ""},
      {"no node to fill in",
       {},
       std::nullopt,
       "bin/moki.ini: dropfile names the node (*N), but no node number was given"},
      {"MOKI_CONFIG names another file",
       {{"MOKI_NODE", "2"}, {"MOKI_CONFIG", node / "none.ini"}},
       std::nullopt,
       ""},
  };
  // MOKI_CONFIG replaces the other places here too. Its file is missing, yet bin/moki.ini is not
  // tried and nothing is told.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    env.values.clear();
    for (const auto& [name, value] : c.env) env.values[name] = value;
    std::string told;
    // Called without a Runtime or session; the node number comes from MOKI_NODE alone, as no drop
    // file has been read yet.
    EXPECT_EQ(DropFileFromSettings(files, env, Dir(), program,
                                   [&](std::string_view text) { told += text; }),
              c.dropFile);
    if (c.notice.empty()) {
      EXPECT_EQ(told, "");
    } else {
      EXPECT_NE(told.find(c.notice), std::string::npos) << told;
    }
  }
  // The node directory's own settings come first.
  env.values = {{"MOKI_NODE", "3"}};
  // Written only after the loop, because this file would win over bin/moki.ini in the cases above.
  // Its value comes back as written, without the node directory in front.
  node.WriteFile("moki.ini", "dropfile = DOOR.SYS\n");
  EXPECT_EQ(DropFileFromSettings(files, env, Dir(), program, [](std::string_view) {}),
            PString("DOOR.SYS"));
}

// A log in a directory that is not there: the sysop hears of it once, and
// the door goes on.
TEST_F(KitSettingsCall, ALogThatCannotBeWrittenIsToldOnce) {
  node.WriteFile("DOOR32.SYS", kDoor32);
  // The directory "gone" is never made, so opening the log must fail. The session still has to end
  // with 0.
  node.WriteFile("moki.ini", "log = " + node / "gone/moki.log" + "\n");
  EXPECT_EQ(Run("",
                [&] {
                  rt->log.WriteLog("one");
                  // The second write is what tests "once": it fails like the first but must add no
                  // notice.
                  rt->log.WriteLog("two");
                }),
            0);
  const std::string told = "\xfe The log cannot be written (";
  const std::size_t at = notices.text.find(told);
  // Stops the test if the notice is missing. Going on, npos + 1 would wrap to 0 and the next
  // search would start from the beginning.
  ASSERT_NE(at, std::string::npos) << notices.text;
  EXPECT_EQ(notices.text.find(told, at + 1), std::string::npos) << "once";
  EXPECT_NE(notices.text.find("its lines are lost"), std::string::npos) << notices.text;
}

// A BBS may drop the door's standard error: what the sysop is told of the
// settings reaches the log too, once, though it was told before the log
// was known. A refused or missing settings file leaves the default log.
TEST_F(KitSettingsCall, SettingsProblemsReachTheLogToo) {
  // Differs from kDoor32 in its first three lines: comm type 2, socket 7 and 38400 baud, a telnet
  // call instead of a local one.
  const std::string door32Telnet =
      "2\r\n7\r\n38400\r\nSome BBS\r\n3\r\nAnn Caller\r\nAnnie\r\n110\r\n45\r\n1\r\n2\r\n";
  struct Case {
    const char* title;
    std::string door32, settings;
    std::map<std::string, std::string> env;
    bool everyoneWrites;
    std::string log;  // in the node
    // Stands without the 0xFE mark, so the same text can be looked for in the notices and in the
    // log.
    std::string line;
  };
  // In the refused file `log = door.log` has no effect either, so that case looks in MOKI.LOG. A
  // file with one bad line is still used, and its notice goes to the log it names.
  const Case cases[] = {
      {"a bad line",
       kDoor32,
       "log = door.log\ninactivity = soon\n",
       {},
       false,
       "door.log",
       Dir() + "moki.ini line 2 (inactivity): 'soon'"},
      {"a file every user can write",
       kDoor32,
       "log = door.log\n",
       {},
       true,
       "MOKI.LOG",
       Dir() + "moki.ini is not used: every user can write it"},
      {"a file named but missing",
       kDoor32,
       "",
       {{"MOKI_CONFIG", Dir() + "none.ini"}},
       false,
       "MOKI.LOG",
       "Error opening none.ini! (" + Dir() + "none.ini)"},
      {"a misspelt character set",
       door32Telnet,
       "log = door.log\n",
       {{"MOKI_CHARSET", "utf9"}},
       false,
       "door.log",
       "MOKI_CHARSET=utf9"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    // Lines left in a log by an earlier case could satisfy the search or break the "once" check.
    // An old moki.ini would be read in the case that writes none, or keep its open mode. Removing
    // a file that is not there is no error.
    for (const char* name : {"moki.ini", "door.log", "MOKI.LOG"})
      std::filesystem::remove(node / name);
    node.WriteFile("DOOR32.SYS", c.door32);
    if (!c.settings.empty()) node.WriteFile("moki.ini", c.settings);
    if (c.everyoneWrites) chmod((node / "moki.ini").c_str(), 0666);
    env.values.erase("MOKI_CONFIG");
    env.values.erase("MOKI_CHARSET");
    for (const auto& [name, value] : c.env) env.values[name] = value;
    notices.text.clear();
    // Built after the environment is set and the notices are cleared, so each case starts a
    // session of its own.
    rt = std::make_unique<Runtime>(platform);
    // The test writes nothing to the log itself; the line searched for below has to come from the
    // session's own start.
    EXPECT_EQ(Run(""), 0);
    EXPECT_NE(notices.text.find(c.line), std::string::npos) << notices.text;
    const std::string log = node.ReadFile(c.log);
    // The blank before the text shows that something precedes it on the log line, so the text
    // itself starts at at + 1. The next search starts at at + 2, just past that start, and finds
    // only a second copy.
    const std::size_t at = log.find(" " + c.line);
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find(c.line, at + 2), std::string::npos) << "once\n" << log;
  }
}

}  // namespace
}  // namespace moki::testing
