// The drop-file readers as tables: the lines a BBS writes in, the session
// record's fields and the caller's line out, with the notices for what had
// to be mended.
#include <gtest/gtest.h>

#include <sstream>

#include "fakes/drop_file_samples.h"
#include "runtime/session/door32_sys.h"
#include "runtime/session/door_sys.h"
#include "runtime/session/dorinfo_def.h"

namespace moki {
namespace {

// Runs the three drop-file readers over tables of lines and compares what they fill in with what
// each case wants. A case pairs a reader and its lines with one of these records; Check builds the
// line source, calls the reader and compares the notices, the session record, node, port and
// caller's line. Each test first states the result of a plain file, then derives the others by
// copying it and changing what differs. The builders below give a complete file and replace lines
// by their number, counted from 1 as in the notices.
struct Expected {
  // The tables name these fields with designated initialisers, which C++ accepts in declaration
  // order alone, so a new field needs its place chosen with the tables in mind.
  bool ok = true;
  std::string name{}, handle{}, location{};
  std::string lastCallDate{}, lastCallTime{}, birthDate{};
  uint16_t baud = 0, security = 0, timeLeft = 0, screenLength = 0;
  bool ansi = false, avatar = false, rip = false;
  // Node 1 and port 0 are what a case gets when it states neither. DORINFO expectations rely on
  // the 1, as they never name a node.
  uint8_t node = 1, comPort = 0;
  std::string line{};    // the line the file gives (see Described); empty: none
  std::string notice{};  // a part of the notices; empty: there are none
};

// "socket 7", "socket 7 raw" (no telnet), "stdio: why", "none: why".
std::string Described(const std::optional<BbsLine>& line) {
  // Gives the same empty text as the default of Expected::line, so a case that says nothing about
  // the line demands that there is none.
  if (!line) return "";
  switch (line->kind) {
    case BbsLine::Kind::kSocket:
      // Descriptor 16 with telnet off becomes "socket 16 raw"; descriptor 7 with telnet on is just
      // "socket 7".
      return "socket " + std::to_string(line->descriptor) + (line->telnet ? "" : " raw");
    case BbsLine::Kind::kStdio:
      return "stdio: " + line->why;
    case BbsLine::Kind::kNone:
      return "none: " + line->why;
  }
  // Reached only by a kind outside the three above. No case wants "?", so such a value fails the
  // comparison.
  return "?";
}

struct Case {
  const char* title;
  // A plain function pointer, so the readers must keep one signature to share the table. The
  // result is false when the lines make no call.
  bool (*read)(DropFileLines&, DropFileCall&);
  std::vector<std::string> lines;
  Expected want;
};

// The notices are compared before the fields, because a refused file has notices but no record
// worth comparing.
void Check(const Case& c) {
  // Adds the title to each failure below; without it a failure in the loop would not show which
  // row it came from.
  SCOPED_TRACE(c.title);
  DropFileCall call;
  DropFileLines lines("TEST", std::vector<PString>(c.lines.begin(), c.lines.end()), call);
  const bool ok = c.read(lines, call);
  std::string notices;
  // One text of all notices, so a case can look for its part without knowing which notice holds
  // it.
  for (const auto& n : call.notices) notices += n + "\n";
  const Expected& want = c.want;
  EXPECT_EQ(ok, want.ok) << notices;
  // An empty want is strict: a reader that starts to complain about a good file fails here, even
  // if the fields are right.
  if (want.notice.empty()) {
    EXPECT_EQ(notices, "");
  } else {
    EXPECT_NE(notices.find(want.notice), std::string::npos) << notices;
  }
  // A refused case therefore needs to state only ok and a notice; its other fields keep their
  // defaults and are not looked at.
  if (!ok) return;
  const ExitInfoRecord& r = call.record;
  EXPECT_EQ(r.UserName(), want.name);
  EXPECT_EQ(r.Handle(), want.handle);
  EXPECT_EQ(r.Str(ExitInfoRecord::kLocation, 25), want.location);
  EXPECT_EQ(r.Str(ExitInfoRecord::kLastCallDate, 8), want.lastCallDate);
  EXPECT_EQ(r.Str(ExitInfoRecord::kLastCallTime, 5), want.lastCallTime);
  EXPECT_EQ(r.Str(ExitInfoRecord::kBirthDate, 8), want.birthDate);
  EXPECT_EQ(r.BaudRate(), want.baud);
  EXPECT_EQ(r.Security(), want.security);
  EXPECT_EQ(r.TimeLeft(), want.timeLeft);
  EXPECT_EQ(r.U16(ExitInfoRecord::kScreenLength), want.screenLength);
  // ANSI is bit 0x08 of the first attribute byte and AVATAR bit 0x02 of the second. RIP has a
  // field of its own, where anything but 0 counts as on.
  EXPECT_EQ((r.Attributes1() & 0x08) != 0, want.ansi);
  EXPECT_EQ((r.Attributes2() & 0x02) != 0, want.avatar);
  EXPECT_EQ(r.U8(ExitInfoRecord::kRipMode) != 0, want.rip);
  EXPECT_EQ(call.node, want.node);
  EXPECT_EQ(call.comPort, want.comPort);
  // Comparing the line as text checks its kind, descriptor, telnet flag and reason in one step.
  EXPECT_EQ(Described(call.line), want.line);
}

// A DOOR32.SYS of a telnet call, as a Linux BBS writes it, with lines
// replaced where a case says.
std::vector<std::string> Door32(std::map<int, std::string> change = {}, std::size_t count = 11) {
  // By line: 1 comm type, 2 socket handle, 3 baud rate, 6 name, 7 handle, 8 security, 9 minutes
  // left, 10 emulation, 11 node.
  std::vector<std::string> lines = {
      "2", "7", "115200", "Mystic BBS 1.12", "3", "Ann Caller", "Annie", "110", "45", "1", "2"};
  // Keys count from 1, so {6, "..."} changes lines[5]. A key has to lie from 1 to 11, as the index
  // is not checked.
  for (auto& [n, text] : change) lines[n - 1] = text;
  // Cutting comes after the changes, so a change to a line past the count is lost. A count above
  // 11 would add empty lines.
  lines.resize(count);
  return lines;
}

TEST(DropFileReaders, Door32Sys) {
  // The file says 115200 baud, which does not fit the record's 16 bits, so the reader is to give
  // the largest value, 65535. DOOR32.SYS has no line for the screen length or a COM port; 24 and 1
  // are the values the reader fills in.
  const Expected telnet{.name = "Ann Caller",
                        .handle = "Annie",
                        .baud = 65535,
                        .security = 110,
                        .timeLeft = 45,
                        .screenLength = 24,
                        .ansi = true,
                        .node = 2,
                        .comPort = 1,
                        .line = "socket 7"};
  // Takes a copy of the telnet result for each row, so a change made for one never reaches
  // another.
  auto with = [&](auto change) {
    Expected e = telnet;
    change(e);
    return e;
  };
  const Case cases[] = {
      {"telnet call", ReadDoor32Sys, Door32(), telnet},
      {"trailing blanks", ReadDoor32Sys, Door32({{1, "2  "}, {6, "Ann Caller   "}, {9, "45 "}}),
       telnet},
      {"local call is on standard input and output", ReadDoor32Sys,
       Door32({{1, "0"}, {2, "0"}, {3, "0"}}), with([](Expected& e) {
         // Baud 0 is normal for a local call: it becomes 38400 without a notice. The same 0 on a
         // socket, further down, also becomes 38400 but is told.
         e.baud = 38400, e.line = "stdio: TEST line 1 (comm type): '0', a local call";
       })},
      {"Envy's local call", ReadDoor32Sys,
       Door32({{1, "0"}, {2, "9"}, {3, "38400"}, {4, "Envy 0.4"}}), with([](Expected& e) {
         // The handle 9 is not used: comm type 0 alone decides that the call is on standard input
         // and output.
         e.baud = 38400, e.line = "stdio: TEST line 1 (comm type): '0', a local call";
       })},
      {"serial call goes to COM1", ReadDoor32Sys, Door32({{1, "1"}, {2, "1234"}, {3, "38400"}}),
       with([](Expected& e) { e.baud = 38400, e.line = ""; })},
      {"Synchronet's socket speaks no telnet", ReadDoor32Sys,
       Door32({{2, "16"}, {4, "Synchronet BBS for Linux  Version 3.22a"}}),
       with([](Expected& e) { e.line = "socket 16 raw"; })},
      {"ENiGMA's -1 leaves the line to the sysop", ReadDoor32Sys,
       Door32({{2, "-1"}, {4, "ENiGMA"}}), with([](Expected& e) {
         // A missing socket does not refuse the call. The reader returns true, leaves no notice
         // and puts the reason into the line.
         e.line = "none: TEST line 2 (socket handle): -1, the BBS hands over no socket";
       })},
      {"socket handle garbage", ReadDoor32Sys, Door32({{2, "many"}}), with([](Expected& e) {
         // Text that is no number is treated like -1, again with the reason in the line and no
         // notice.
         e.line = "none: TEST line 2 (socket handle): 'many' is no descriptor";
       })},
      {"emulations", ReadDoor32Sys, Door32({{10, "2"}}),
       with([](Expected& e) { e.avatar = true; })},
      {"RIP", ReadDoor32Sys, Door32({{10, "3"}}), with([](Expected& e) { e.rip = true; })},
      {"ASCII", ReadDoor32Sys, Door32({{10, "0"}}), with([](Expected& e) { e.ansi = false; })},
      {"unknown emulation is plain", ReadDoor32Sys, Door32({{10, "9"}}), with([](Expected& e) {
         // The emulation is mended, not refused: 9 lies outside 0 to 4, so ANSI goes off and the
         // call stands.
         e.ansi = false, e.notice = "line 10 (emulation): '9' is not 0 to 4";
       })},
      {"negative minutes", ReadDoor32Sys, Door32({{9, "-20"}}),
       with([](Expected& e) { e.timeLeft = 1, e.notice = "-20 is out of range, taking 1"; })},
      {"huge minutes", ReadDoor32Sys, Door32({{9, "99999999999999999999"}}),
       with([](Expected& e) { e.timeLeft = 32767, e.notice = "line 9 (minutes left)"; })},
      {"garbage minutes", ReadDoor32Sys, Door32({{9, "lots"}}),
       with([](Expected& e) { e.timeLeft = 1, e.notice = "'lots' is not a number, taking 1"; })},
      {"zero baud on a socket", ReadDoor32Sys, Door32({{3, "0"}}),
       with([](Expected& e) { e.baud = 38400, e.notice = "taking 38400"; })},
      {"name over 35 characters", ReadDoor32Sys,
       Door32({{6, "Annabel Marguerite Caller-Smithson III"}}), with([](Expected& e) {
         // 7 + 1 + 10 + 1 + 15 letters and blanks make 34, so the blank before "III" is the 35th
         // character. It stays, because the name is not trimmed again after the cut.
         e.name = "Annabel Marguerite Caller-Smithson ",
         e.notice = "longer than 35 characters, cut";
       })},
      {"UTF-8 name in CP437", ReadDoor32Sys, Door32({{6, "J\xc3\xb6rg M\xc3\xbcller"}}),
       with(
           [](Expected& e) { e.name = "J\x94rg M\x81ller", e.notice = "UTF-8 taken into CP437"; })},
      {"control characters dropped", ReadDoor32Sys, Door32({{6, "Ann\x1b[2J Caller"}}),
       with([](Expected& e) { e.name = "Ann[2J Caller", e.notice = "control characters"; })},
      {"no node line", ReadDoor32Sys, Door32({}, 10),
       with([](Expected& e) { e.node = 1, e.notice = "10 lines of 11"; })},
      {"too short", ReadDoor32Sys, Door32({}, 5), {.ok = false, .notice = "too few for a call"}},
      {"comm type garbage",
       ReadDoor32Sys,
       Door32({{1, "telnet"}}),
       {.ok = false, .notice = "line 1 (comm type): 'telnet' is not 0, 1 or 2"}},
      {"no name", ReadDoor32Sys, Door32({{6, "   "}}), {.ok = false, .notice = "empty, no call"}},
  };
  // The checks are EXPECTs, so a failing row does not keep the later ones from running.
  for (const Case& c : cases) Check(c);
}

// Adds default arguments to the shared sample, whose full form has 52 lines, so that the table
// reads like the other two.
std::vector<std::string> DoorSys(std::map<int, std::string> change = {}, std::size_t count = 52) {
  return testing::DoorSysLines(change, count);
}

TEST(DropFileReaders, DoorSys) {
  // No line is wanted here: a call on COM1 with a baud rate is neither local nor on a socket.
  // Dates are stored with dashes as MM-DD-YY, whatever separator the file used.
  const Expected full{.name = "Bob Caller",
                      .handle = "Bobby",
                      .location = "Springfield, IL",
                      .lastCallDate = "01-02-26",
                      .lastCallTime = "11:00",
                      .birthDate = "01-01-80",
                      .baud = 38400,
                      .security = 50,
                      .timeLeft = 60,
                      .screenLength = 25,
                      .ansi = true,
                      .node = 3,
                      .comPort = 1};
  auto with = [&](auto change) {
    Expected e = full;
    change(e);
    return e;
  };
  const Case cases[] = {
      {"full form", ReadDoorSys, DoorSys(), full},
      {"short form", ReadDoorSys, DoorSys({}, 31),
       with([](Expected& e) { e.handle = e.birthDate = e.lastCallTime = ""; })},
      {"dates with dashes or four-digit years", ReadDoorSys,
       DoorSys({{17, "1-2-2026"}, {32, "12/31/1979 "}}),
       with([](Expected& e) { e.lastCallDate = "01-02-26", e.birthDate = "12-31-79"; })},
      {"a date that is none", ReadDoorSys, DoorSys({{32, "31.12.79"}}), with([](Expected& e) {
         // Slashes and dashes are taken as separators, dots are not. A bad date empties its field
         // and is told, but does not refuse the call.
         e.birthDate = "", e.notice = "line 32 (birth date): '31.12.79' is not a date MM/DD/YY";
       })},
      {"a time that is none", ReadDoorSys, DoorSys({{45, "11.00"}}), with([](Expected& e) {
         e.lastCallTime = "", e.notice = "line 45 (last call time): '11.00' is not a time HH:MM";
       })},
      {"lower-case port without colon", ReadDoorSys, DoorSys({{1, "com2"}}),
       with([](Expected& e) { e.comPort = 2; })},
      {"local call", ReadDoorSys, DoorSys({{1, "COM0:"}}),
       with([](Expected& e) { e.line = "stdio: TEST line 1 (COM port): 'COM0:', a local call"; })},
      {"zero baud is a local call", ReadDoorSys, DoorSys({{2, "0"}}),
       with([](Expected& e) { e.line = "stdio: TEST line 2 (baud rate): '0', a local call"; })},
      {"non-graphics", ReadDoorSys, DoorSys({{20, "NG"}}),
       with([](Expected& e) { e.ansi = false; })},
      {"seconds when the minutes are garbage", ReadDoorSys, DoorSys({{19, "?"}, {18, "1250"}}),
       with([](Expected& e) { e.timeLeft = 20; })},
      {"page length 0", ReadDoorSys, DoorSys({{21, "0"}}),
       with([](Expected& e) { e.screenLength = 24; })},
      {"odd length", ReadDoorSys, DoorSys({}, 40),
       with([](Expected& e) { e.lastCallTime = "", e.notice = "40 lines of 52"; })},
      {"unknown graphics", ReadDoorSys, DoorSys({{20, "XX"}}),
       with([](Expected& e) { e.ansi = false, e.notice = "'XX' is not GR, NG or 7E"; })},
      {"port garbage",
       ReadDoorSys,
       DoorSys({{1, "LPT1:"}}),
       {.ok = false, .notice = "line 1 (COM port)"}},
      {"too short", ReadDoorSys, DoorSys({}, 9), {.ok = false, .notice = "only 9 lines"}},
  };
  for (const Case& c : cases) Check(c);
}

std::vector<std::string> DorInfo(std::map<int, std::string> change = {}, std::size_t count = 13) {
  // By line: 4 port, 5 baud rate, 7 and 8 the two parts of the name, 9 location, 10 graphics, 11
  // security, 12 minutes left, 13 FOSSIL.
  std::vector<std::string> lines = {"Some BBS", "Sys",   "Op",     "COM2",   "19200 BAUD,N,8,1",
                                    "0",        "CAROL", "CALLER", "Duluth", "1",
                                    "30",       "20",    "-1"};
  // As in Door32, keys run from 1 to the number of lines and are not checked; changes come before
  // the cut.
  for (auto& [n, text] : change) lines[n - 1] = text;
  lines.resize(count);
  return lines;
}

TEST(DropFileReaders, DorInfoDef) {
  const Expected call{.name = "CAROL CALLER",
                      .location = "Duluth",
                      .baud = 19200,
                      .security = 30,
                      .timeLeft = 20,
                      .screenLength = 24,
                      .ansi = true,
                      .comPort = 2};
  auto with = [&](auto change) {
    Expected e = call;
    change(e);
    return e;
  };
  // The overlong name is cut after joining: 20 characters, a blank and 17 more make 38, so 14 of
  // the second part remain and the text ends in "-SM". An empty last name leaves no trailing
  // blank. The call is refused only when both parts are empty.
  const Case cases[] = {
      {"caller on COM2", ReadDorInfoDef, DorInfo(), call},
      {"local call", ReadDorInfoDef, DorInfo({{4, "COM0"}, {5, "0 BAUD,N,8,1"}}),
       with([](Expected& e) {
         e.comPort = 1, e.baud = 38400,
         e.line = "stdio: TEST line 4 (COM port): 'COM0', a local call";
       })},
      {"zero baud is a local call", ReadDorInfoDef, DorInfo({{5, "0"}}), with([](Expected& e) {
         e.comPort = 1, e.baud = 38400,
         e.line = "stdio: TEST line 5 (baud rate): '0', a local call";
       })},
      {"as ENiGMA writes it",
       ReadDorInfoDef,
       {"ENiGMA BBS", "sysop", "sysop", "COM1", "57600", "0", "annie", "annie", "Here", "2", "30",
        "546", "-1"},
       with([](Expected& e) {
         // The rate may stand alone without the " BAUD" tail, and equal first and last names are
         // still joined, not merged into one.
         e.name = "annie annie", e.location = "Here", e.baud = 57600, e.comPort = 1,
         e.timeLeft = 546;
       })},
      {"one name only", ReadDorInfoDef, DorInfo({{8, ""}}),
       with([](Expected& e) { e.name = "CAROL"; })},
      {"graphics 2 is ANSI colour", ReadDorInfoDef, DorInfo({{10, "2"}}), call},
      {"graphics 0 is plain", ReadDorInfoDef, DorInfo({{10, "0"}}),
       with([](Expected& e) { e.ansi = false; })},
      {"no FOSSIL line", ReadDorInfoDef, DorInfo({}, 12),
       with([](Expected& e) { e.notice = "12 lines of 13"; })},
      {"name over 35 when joined", ReadDorInfoDef,
       DorInfo({{7, "MAXIMILIAN-ALEXANDER"}, {8, "VONDERHEIDE-SMITH"}}),
       with([](Expected& e) { e.name = "MAXIMILIAN-ALEXANDER VONDERHEIDE-SM", e.notice = "cut"; })},
      {"no port", ReadDorInfoDef, DorInfo({{4, ""}}), {.ok = false, .notice = "line 4 (COM port)"}},
      {"no name", ReadDorInfoDef, DorInfo({{7, ""}, {8, ""}}), {.ok = false, .notice = "empty"}},
  };
  for (const Case& c : cases) Check(c);
}

// Zero is a valid result, distinct from nullopt: the readers take COM0 as a local call but refuse
// a port that cannot be read.
TEST(DropFileReaders, ComPortNames) {
  EXPECT_EQ(ParseComPort("COM1:"), 1);
  EXPECT_EQ(ParseComPort(" com12 "), 12);
  EXPECT_EQ(ParseComPort("COM0"), 0);
  // Port numbers are kept in 8 bits, so 256 must be refused; cut to a byte it would turn into 0, a
  // local call.
  EXPECT_EQ(ParseComPort("COM256:"), std::nullopt);
  EXPECT_EQ(ParseComPort("COM-1:"), std::nullopt);
  EXPECT_EQ(ParseComPort("COM:"), std::nullopt);
  EXPECT_EQ(ParseComPort("TELNET"), std::nullopt);
}

}  // namespace
}  // namespace moki
