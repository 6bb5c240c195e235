// The status pages' two rows from the session's facts, column by column.
#include "runtime/status/status_pages.h"

#include <gtest/gtest.h>

#include "runtime/services/dates.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <utility>

namespace moki {
namespace {

using Rec = ExitInfoRecord;

// A row built from texts placed at 1-based columns, blanks between.
std::string Row(std::initializer_list<std::pair<int, std::string>> items) {
  std::string row;
  for (const auto& [column, text] : items) {
    // A text for column c needs c - 1 characters before it: "Ann" at 1 and "x" at 6 give "Ann",
    // two blanks and "x". If the row is already that long or longer, nothing is cut and the text
    // simply follows, so a wrong column can go unnoticed where texts touch.
    if (row.size() < static_cast<std::size_t>(column - 1)) row.resize(column - 1, ' ');
    row += text;
  }
  // Cuts at the screen's 80 columns but does not pad, so blanks at the end of an expected row have
  // to be written out in its last text.
  return row.substr(0, 80);
}

// Holds the facts a page is built from, set to one ordinary remote caller. A test changes the
// fields it is about and calls Page, which gathers them into a StatusFacts and builds the two rows
// anew each time. Nothing is kept between calls, so the same test can change a field and ask
// again.
class StatusPages : public ::testing::Test {
 public:  // the case tables reach in
  StatusPages() {
    rec.SetStr(Rec::kUserName, 35, "Ann Caller");
    rec.SetStr(Rec::kLocation, 25, "Townsville");
    rec.SetU16(Rec::kBaudRate, 38400);
    rec.SetU16(Rec::kSecurity, 100);
    rec.SetU16(Rec::kTimeLeft, 30);
  }
  StatusLines Page(uint8_t page) {
    StatusFacts facts{.record = rec,
                      .longDate =
                          [this](std::string_view date) {
                            return FormatDate(date, 4, rec.DateFormat(), prompts);  // DD-Mmm-YY
                          },
                      .now = now,
                      .errorFreeSuffix = suffix,
                      .languageName = language,
                      .nodeNumber = node,
                      .ansiCaller = ansi,
                      .avatarCaller = avatar,
                      .pagingAllowed = [this] { return paging; }};
    return BuildStatusPage(page, facts);
  }

  Rec rec;
  Prompts prompts;
  // 5 March 2024, 09:07. Page four shows the time, and page two counts ages up to the date, so
  // changing this alters the expected values of both.
  LocalTime now{2024, 3, 5, 2, 9, 7, 0, 0};
  PString suffix;
  PString language = "English";
  uint8_t node = 1;
  // Paging is off by default, and pagingAllowed reads this flag when it is called, so a case can
  // switch it before asking for the page.
  bool ansi = true, avatar = false, paging = false;
};

TEST_F(StatusPages, PageOneWorkingPage) {
  EXPECT_EQ(Page(1),
            (StatusLines{
                Row({{1, "Ann Caller of Townsville at 38400 bps"},
                     {59, "[PAGE OFF]"},
                     {70, "[Line: 1]"}}),
                Row({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {70, "[F9]=Help"}})}));
}

TEST_F(StatusPages, PageOneMarkers) {
  struct Case {
    const char* name;
    std::function<void(StatusPages&)> setUp;
    StatusLines expected;
  };
  // Both fields at full length: 35 + 4 for " of " + 25 = 64 characters, too long for the row even
  // before the speed is added.
  const std::string name35(35, 'N'), town25(25, 'T');
  const Case cases[] = {
      {"error-free suffix gets its slash",
       [](StatusPages& t) {
         // The suffix is shown only with this flag set. It gets a slash in front unless it brings
         // its own, as the third case does, so both come out as 38400/ and the text.
         t.rec.SetU8(Rec::kErrorFreeConnect, 1);
         t.suffix = "V42";
       },
       {Row({{1, "Ann Caller of Townsville at 38400/V42 bps"},
             {59, "[PAGE OFF]"},
             {70, "[Line: 1]"}}),
        Row({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {70, "[F9]=Help"}})}},
      {"no suffix, no slash",
       [](StatusPages& t) { t.rec.SetU8(Rec::kErrorFreeConnect, 1); },
       {Row({{1, "Ann Caller of Townsville at 38400 bps"}, {59, "[PAGE OFF]"}, {70, "[Line: 1]"}}),
        Row({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {70, "[F9]=Help"}})}},
      {"a suffix with its own slash",
       [](StatusPages& t) {
         t.rec.SetU8(Rec::kErrorFreeConnect, 1);
         t.suffix = "/ARQ";
       },
       {Row({{1, "Ann Caller of Townsville at 38400/ARQ bps"},
             {59, "[PAGE OFF]"},
             {70, "[Line: 1]"}}),
        Row({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {70, "[F9]=Help"}})}},
      {"EMSI cuts a long caller at 50, paging on, node 12",
       [&](StatusPages& t) {
         t.rec.SetStr(Rec::kUserName, 35, name35);
         t.rec.SetStr(Rec::kLocation, 25, town25);
         // [EMSI] at column 52 needs room, so the caller's text ends at 50: the name, " of " and
         // 11 letters of the town. The speed falls away altogether.
         t.rec.SetU8(Rec::kEmsiSession, 1);
         t.paging = true;
         // Two digits fill the space that is left blank before a single one, so the box stays as
         // wide as for node 1.
         t.node = 12;
       },
       {Row({{1, (name35 + " of " + town25).substr(0, 50)},
             {52, "[EMSI]"},
             {59, "[PAGE ON]"},
             {70, "[Line:12]"}}),
        Row({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {70, "[F9]=Help"}})}},
      {"without EMSI the caller is cut at 57",
       [&](StatusPages& t) {
         // Without the EMSI box the text may run to column 57, which keeps one blank before [PAGE
         // OFF] at 59 and shows 18 letters of the town.
         t.rec.SetStr(Rec::kUserName, 35, name35);
         t.rec.SetStr(Rec::kLocation, 25, town25);
       },
       {Row({{1, (name35 + " of " + town25).substr(0, 57)}, {59, "[PAGE OFF]"}, {70, "[Line: 1]"}}),
        Row({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {70, "[F9]=Help"}})}},
      {"ANSI and AVATAR both shown",
       [](StatusPages& t) { t.avatar = true; },
       {Row({{1, "Ann Caller of Townsville at 38400 bps"}, {59, "[PAGE OFF]"}, {70, "[Line: 1]"}}),
        Row({{1, "Security: 100   Time: 30 mins "},
             {44, "[ANSI]"},
             {51, "[AVT]"},
             {70, "[F9]=Help"}})}},
      {"RIP instead of ANSI, sysop next, big numbers",
       [](StatusPages& t) {
         // RIP takes the place of [ANSI] and also keeps [AVT] away, though avatar is set in this
         // case.
         t.rec.SetU8(Rec::kRipMode, 1);
         t.rec.SetU8(Rec::kSysopNext, 1);
         // The largest value a word can hold. Its five digits fill the field that "100" pads with
         // blanks, so "Time:" starts at the same column as in the other cases.
         t.rec.SetU16(Rec::kSecurity, 65535);
         t.rec.SetU16(Rec::kTimeLeft, 65535);
         t.avatar = true;
       },
       {Row({{1, "Ann Caller of Townsville at 38400 bps"}, {59, "[PAGE OFF]"}, {70, "[Line: 1]"}}),
        Row({{1, "Security: 65535 Time: 65535 mins "},
             {39, "[SN]"},
             {44, "[RIP]"},
             {70, "[F9]=Help"}})}},
      {"plain caller, local",
       [](StatusPages& t) {
         // With neither ANSI nor AVATAR the boxes are left out and their columns stay blank. A
         // local call's speed is shown as 0 and not hidden.
         t.ansi = false;
         t.rec.SetU16(Rec::kBaudRate, 0);
       },
       {Row({{1, "Ann Caller of Townsville at 0 bps"}, {59, "[PAGE OFF]"}, {70, "[Line: 1]"}}),
        Row({{1, "Security: 100   Time: 30 mins "}, {70, "[F9]=Help"}})}},
  };
  for (const Case& c : cases) {
    StatusPages& self = *this;
    // The cases change the fixture itself, so the record is copied back and the other fields are
    // reset by hand after each one. A new case that touches another field, such as language or
    // now, needs its own reset here.
    Rec saved = rec;
    c.setUp(self);
    EXPECT_EQ(Page(1), c.expected) << c.name;
    rec = saved;
    suffix.clear();
    node = 1;
    ansi = true;
    avatar = paging = false;
  }
}

TEST_F(StatusPages, PageTwoPhonesAndCalls) {
  rec.SetStr(Rec::kVoicePhone, 15, "555-1234");
  rec.SetStr(Rec::kDataPhone, 15, "555-9999");
  rec.SetStr(Rec::kLastCallTime, 5, "20:15");
  rec.SetStr(Rec::kLastCallDate, 8, "03-01-24");
  rec.SetStr(Rec::kFirstCallDate, 8, "01-15-90");
  // Dates are stored as month, day, year and shown as day, month name, year. Between the two-digit
  // years of 2024 and 2010 lie 14, less one because 15 June has not come round by 5 March: age 13.
  rec.SetStr(Rec::kBirthDate, 8, "06-15-10");
  rec.SetS32(Rec::kTimesCalled, 42);
  EXPECT_EQ(Page(2), (StatusLines{Row({{1, "Voice#: 555-1234"},
                                       {23, "Last Call    : 20:15 on 01-Mar-24"},
                                       {56, "  First Call : 15-Jan-90"}}),
                                  Row({{1, "Data #: 555-9999"},
                                       {23, "Times Called : 42"},
                                       {48, "Age : 13"},
                                       {59, "Birthdate : 15-Jun-10"}})}));
  // A full phone number pushes its neighbour one column on; a bad date shows
  // as such and gives no age.
  rec.SetStr(Rec::kVoicePhone, 15, "123456789012345");
  // There is no month 13. The word "Invalid" is padded to the nine characters a date takes, and
  // the age is shown as 0.
  rec.SetStr(Rec::kBirthDate, 8, "13-01-70");
  const StatusLines lines = Page(2);
  // find counts from 0, so column 23 would be 22. The label's 8 characters and the 15 digits fill
  // columns 1 to 23, and the next text starts in column 24.
  EXPECT_EQ(lines.line1.find("Last Call"), 23u);
  EXPECT_EQ(lines.line2, Row({{1, "Data #: 555-9999"},
                              {23, "Times Called : 42"},
                              {48, "Age : 0"},
                              {59, "Birthdate : Invalid  "}}));
}

// What a drop file leaves empty (DOOR32.SYS has no location, phones, dates,
// last caller, handle or language) shows as nothing on every page: no
// dangling "of", no "on Invalid", no age of 0.
TEST_F(StatusPages, EmptyFieldsShowAsNothing) {
  // Clears what the fixture filled in; the phones, dates, handle and last caller are empty
  // already. The name stays, so page one can show it without "of".
  rec.SetStr(Rec::kLocation, 25, "");
  language = "";
  struct Case {
    uint8_t page;
    // Filling in the time or the date alone checks that the word "on" appears only when both are
    // there.
    std::function<void()> set;  // one field filled among the empty ones
    StatusLines want;
  };
  const Case cases[] = {
      {1,
       [] {},
       {Row({{1, "Ann Caller at 38400 bps"}, {59, "[PAGE OFF]"}, {70, "[Line: 1]"}}),
        Row({{1, "Security: 100   Time: 30 mins "}, {44, "[ANSI]"}, {70, "[F9]=Help"}})}},
      {2,
       [] {},
       {Row({{1, "Voice#: "}, {23, "Last Call    :   First Call : "}}),
        Row({{1, "Data #: "}, {23, "Times Called : 0"}, {48, "Age : "}, {59, "Birthdate : "}})}},
      {2,
       [this] { rec.SetStr(Rec::kLastCallTime, 5, "20:15"); },
       {Row({{1, "Voice#: "}, {23, "Last Call    : 20:15  First Call : "}}),
        Row({{1, "Data #: "}, {23, "Times Called : 0"}, {48, "Age : "}, {59, "Birthdate : "}})}},
      {2,
       [this] { rec.SetStr(Rec::kLastCallDate, 8, "03-01-24"); },
       {Row({{1, "Voice#: "}, {23, "Last Call    : 01-Mar-24  First Call : "}}),
        Row({{1, "Data #: "}, {23, "Times Called : 0"}, {48, "Age : "}, {59, "Birthdate : "}})}},
      {4,
       [] {},
       {Row({{1, "Last Caller:     Total System Calls : 0"}, {68, "[Time:09:07]"}}),
        "Next Event: none, errlvl: 0"}},
      {5,
       [] {},
       {Row({{1, "Msgs posted    : 0"}, {30, "Highread : 0"}, {68, "Group : 0"}}),
        Row({{1, "Netmail credit : 0"}, {30, "Handle   : "}})}},
  };
  for (const Case& c : cases) {
    // Both fields are emptied before a case sets its own, or the time from one case would still be
    // there in the next.
    rec.SetStr(Rec::kLastCallTime, 5, "");
    rec.SetStr(Rec::kLastCallDate, 8, "");
    c.set();
    EXPECT_EQ(Page(c.page), c.want) << int(c.page);
  }
}

TEST_F(StatusPages, PageThreeTransfersAndFlags) {
  rec.SetS32(Rec::kUploadKb, 120);
  rec.SetS32(Rec::kUploads, 3);
  rec.SetS32(Rec::kDownloadKb, 4500);
  rec.SetS32(Rec::kDownloads, 17);
  // Each flag byte is drawn from its lowest bit on the left to its highest on the right: 5 is bits
  // 0 and 2, X-X-----, and 128 is bit 7, -------X. Byte B is left at 0 and shows dashes only.
  rec.SetU8(Rec::kFlags, 5);
  rec.SetU8(Rec::kFlags + 2, 255);
  rec.SetU8(Rec::kFlags + 3, 128);
  EXPECT_EQ(Page(3),
            (StatusLines{Row({{1, "UpLoads: 120k, 3 files"}, {33, "Downloads: 4500k, 17 files"}}),
                         "Flags: (A):X-X-----  (B):--------  (C):XXXXXXXX  (D):-------X"}));
}

TEST_F(StatusPages, PageFourSystemAndEvent) {
  rec.SetStr(Rec::kLastCaller, 35, "Bob Other");
  rec.SetS32(Rec::kSystemCalls, 1234);
  // A comment of blanks counts as none, so the row ends without the "Com:" part. With text in it,
  // further down, the blanks at both ends are trimmed.
  rec.SetStr(Rec::kComment, 80, "   ");
  const std::string line1 =
      Row({{1, "Last Caller: Bob Other    Total System Calls : 1234"}, {68, "[Time:09:07]"}});
  EXPECT_EQ(Page(4), (StatusLines{line1, "Next Event: none, errlvl: 0"}));
  rec.SetU8(Rec::kEventStatus, 1);
  rec.SetStr(Rec::kEventStartTime, 5, "02:30");
  rec.SetU8(Rec::kEventErrorLevel, 5);
  rec.SetStr(Rec::kComment, 80, "  pays well ");
  EXPECT_EQ(Page(4), (StatusLines{line1, "Next Event: 02:30, errlvl: 5, Com: pays well"}));
  // Only status 1 of the values tried here shows the event. With 2 the row says none and error
  // level 0, although the record still holds 02:30 and 5.
  rec.SetU8(Rec::kEventStatus, 2);
  EXPECT_EQ(Page(4).line2, "Next Event: none, errlvl: 0, Com: pays well");
}

TEST_F(StatusPages, PageFiveMessagesAndHandle) {
  // The credit is left alone and shows its 0, which tells it apart from the 7 messages posted in
  // the row above.
  rec.SetU16(Rec::kMessagesPosted, 7);
  rec.SetS32(Rec::kHighRead, 300);
  rec.SetU16(Rec::kGroup, 2);
  rec.SetStr(Rec::kHandle, 35, "Annie");
  EXPECT_EQ(Page(5), (StatusLines{Row({{1, "Msgs posted    : 7"},
                                       {30, "Highread : 300"},
                                       {59, "English"},
                                       {68, "Group : 2"}}),
                                  Row({{1, "Netmail credit : 0"}, {30, "Handle   : Annie"}})}));
}

TEST_F(StatusPages, FixedPages) {
  const StatusLines six = Page(6);
  // The text is centred on the 80 columns: 61 characters start 30 to the left of column 40, after
  // 10 blanks, and the 72 of the second row start after 4. The find below checks those 10 blanks.
  EXPECT_EQ(six.line1.size(), 40u - 30 + 61);
  EXPECT_EQ(six.line2.size(), 40u - 36 + 72);
  EXPECT_EQ(six.line1.find_first_not_of(' '), 10u);
  // Without an EMSI session page seven has just a fixed text of 29 characters and an empty second
  // row.
  EXPECT_EQ(Page(7).line1.size(), 29u);
  EXPECT_EQ(Page(7).line2, "");
  EXPECT_EQ(Page(8), (StatusLines{"   ", "   "}));
  EXPECT_EQ(Page(9),
            (StatusLines{
                "ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS",
                "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F7]=Extra "
                "Stats"}));
  // A number beyond the last page gives two empty rows, unlike page eight, which gives three
  // blanks in each.
  EXPECT_EQ(Page(10), StatusLines{});
}

TEST_F(StatusPages, PageSevenBreaksTheMailerAtItsLastSpace) {
  rec.SetU8(Rec::kEmsiSession, 1);
  rec.SetStr(Rec::kEmsiInfo1, 40, "Node 2:280/1");
  rec.SetStr(Rec::kEmsiInfo2, 40, "FrontDoor 2.33 registered");
  const StatusLines lines = Page(7);
  // A 16-character label and then the mailer up to and including its last space, 15 characters.
  // Breaking at the first space would leave only 10 of them here.
  EXPECT_EQ(lines.line1.size(), 16u + 15);
  EXPECT_EQ(lines.line1.substr(16), "FrontDoor 2.33 ");
  EXPECT_EQ(lines.line2.size(), 79u);
  EXPECT_EQ(lines.line2.substr(14, 10), "registered");
  // The other EMSI text, 12 characters long, is set flush right so that it ends in column 79.
  EXPECT_EQ(lines.line2.substr(79 - 12), "Node 2:280/1");
  // One word stays whole on the first line.
  rec.SetStr(Rec::kEmsiInfo2, 40, "Mailer");
  EXPECT_EQ(Page(7).line1.substr(16), "Mailer");
  // The row keeps its full width even when no part of the mailer's name is carried over.
  EXPECT_EQ(Page(7).line2.size(), 79u);
}

// A short date's missing pieces read as 0: "06-15" is born in (19)00.
TEST(CallerAge, WholeYearsFromTwoDigitYears) {
  struct Case {
    const char* birth;
    int year, month, day;
    // Only the last two digits of the years are compared. 96 - 70 gives 26 from the birthday on
    // and 25 the day before it. Where the difference is below zero, as with 70 seen from 2001, the
    // age is 0, and so it is for a month or day that does not exist.
    int age;
  } cases[] = {
      {"06-15-70", 1996, 6, 15, 26}, {"06-15-70", 1996, 6, 14, 25}, {"06-15-70", 1996, 7, 1, 26},
      {"06-15-99", 1998, 6, 15, 0},  {"06-15-70", 2001, 6, 15, 0},  {"13-15-70", 1996, 6, 15, 0},
      {"06-32-70", 1996, 6, 15, 0},  {"xx-yy-zz", 1996, 6, 15, 0},  {"", 1996, 6, 15, 0},
      {"06-15-95", 1996, 6, 15, 1},  {"06-15-7", 1996, 6, 15, 89},  {"06-15", 1996, 6, 14, 95},
      {"06-1", 1996, 6, 1, 96},      {"06", 1996, 6, 15, 0},
  };
  for (const Case& c : cases) {
    // The time of day is the same for all cases; only year, month and day vary. With "06-15" the
    // year reads as 0, so on 14 June 1996 the age is 96 less one, 95. "06" has day 0, which is no
    // date, and gives 0.
    LocalTime now{c.year, c.month, c.day, 0, 12, 0, 0, 0};
    EXPECT_EQ(CallerAge(c.birth, now), c.age)
        << c.birth << " on " << c.year << "-" << c.month << "-" << c.day;
  }
}

}  // namespace
}  // namespace moki
