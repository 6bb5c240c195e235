// The ten status pages. Items are appended and padded to their columns;
// padding never cuts, so a long item pushes the rest right until the line
// is cut at 80.
#include "runtime/status/status_pages.h"

#include "support/text.h"

namespace moki {
namespace {

constexpr std::size_t kWidth = 80;

using Rec = ExitInfoRecord;

PString Num(int32_t value) {
  return NumberToText(value);
}

PString Pad(std::string_view text, uint8_t width) {
  return PadRightSpaces(text, width);
}

// A field the BBS left empty (a drop file has no place for it) shows as
// nothing, not as an invalid date, an age of 0 or a dangling "of".
bool Empty(std::string_view text) {
  return StripBlanks(text).empty();
}

// An empty field returns before longDate is called, so the formatter is never handed a blank date.
PString Date(const StatusFacts& f, std::size_t at) {
  const PString date = f.record.Str(at, 8);
  return Empty(date) ? PString() : f.longDate(date);
}

// The fixed columns here are shared with code that overwrites parts of the page in place, so an
// item can't move on its own.
StatusLines PageOne(const StatusFacts& f) {
  const Rec& r = f.record;
  const PString location = r.Location();
  PString one =
      r.UserName() + (Empty(location) ? PString() : " of " + location) + " at " + Num(r.BaudRate());
  // Without a suffix (no Modem.RA, or none set) there is nothing to mark.
  const PString& suffix = f.errorFreeSuffix;
  // The test for an empty suffix also guards suffix[0] below. The slash is added only when the
  // configured text does not bring its own.
  if (r.U8(Rec::kErrorFreeConnect) != 0 && !suffix.empty())
    one += suffix[0] == '/' ? suffix : "/" + suffix;
  one += " bps";
  // Cutting at 50 and padding to 51 puts [EMSI] in columns 51 to 56. The cut at 57 on the paging
  // line then keeps the tag whole, however long the name and location are.
  if (r.U8(Rec::kEmsiSession) != 0) one = Pad(CutTo(one, 50), 51) + "[EMSI]";
  // With no callback set, paging shows as OFF.
  const bool paging = f.pagingAllowed && f.pagingAllowed();
  one = Pad(CutTo(one, 57), 58) + "[PAGE " + (paging ? "ON" : "OFF") + "]";
  one = Pad(one, 69) + "[Line:" + PadLeftSpaces(Num(f.nodeNumber), 2) + "]";

  // The label, five places of security and " Time: " take 10 + 5 + 7 = 22 columns, so the minutes
  // start at column 22. SessionClock rewrites them there through its own kMinutesColumn; the two
  // must change together.
  PString two = "Security: " + Pad(Num(r.Security()), 5) + " Time: " + Num(r.TimeLeft()) + " mins ";
  if (r.U8(Rec::kSysopNext) != 0) two = Pad(two, 38) + "[SN]";
  if (r.U8(Rec::kRipMode) != 0) {
    // RIP and ANSI share column 43, so a RIP caller shows only [RIP]. [AVT] at 50 ends before
    // column 56, where StatusLine draws [WANTS CHAT].
    two = Pad(two, 43) + "[RIP]";
  } else if (f.ansiCaller) {
    two = Pad(two, 43) + "[ANSI]";
    if (f.avatarCaller) two = Pad(two, 50) + "[AVT]";
  }
  two = Pad(two, 69) + "[F9]=Help";
  return {one, two};
}

StatusLines PageTwo(const StatusFacts& f) {
  const Rec& r = f.record;
  const PString time = r.Str(Rec::kLastCallTime, 5);
  const PString date = Date(f, Rec::kLastCallDate);
  // The word "on" appears only when both parts exist; with one empty the other stands alone, and
  // with both empty the field is blank.
  const PString lastCall = Empty(time) ? date : Empty(date) ? time : time + " on " + date;
  PString one = CutTo(Pad("Voice#: " + r.Str(Rec::kVoicePhone, 15), 22), 29) +
                "Last Call    : " + lastCall + "  First Call : " + Date(f, Rec::kFirstCallDate);
  PString two = CutTo(Pad("Data #: " + r.Str(Rec::kDataPhone, 15), 22), 29) +
                "Times Called : " + Num(r.S32(Rec::kTimesCalled));
  const PString birth = r.Str(Rec::kBirthDate, 8);
  // An empty birth date leaves the age blank, while one that is filled in but unusable shows the 0
  // that CallerAge returns.
  two = Pad(two, 47) + "Age : " + (Empty(birth) ? PString() : Num(CallerAge(birth, f.now)));
  two = Pad(two, 58) + "Birthdate : " + Date(f, Rec::kBirthDate);
  return {one, two};
}

StatusLines PageThree(const StatusFacts& f) {
  const Rec& r = f.record;
  PString one =
      Pad("UpLoads: " + Num(r.S32(Rec::kUploadKb)) + "k, " + Num(r.S32(Rec::kUploads)) + " files",
          32) +
      "Downloads: " + Num(r.S32(Rec::kDownloadKb)) + "k, " + Num(r.S32(Rec::kDownloads)) + " files";
  PString two =
      "Flags: (A):" + FlagText(r.U8(Rec::kFlags)) + "  (B):" + FlagText(r.U8(Rec::kFlags + 1)) +
      "  (C):" + FlagText(r.U8(Rec::kFlags + 2)) + "  (D):" + FlagText(r.U8(Rec::kFlags + 3));
  return {one, two};
}

StatusLines PageFour(const StatusFacts& f) {
  const Rec& r = f.record;
  PString one = "Last Caller: " + r.Str(Rec::kLastCaller) +
                "    Total System Calls : " + Num(r.S32(Rec::kSystemCalls));
  // SessionClock refreshes the clock at column 67 through its kClockColumn, so this padding must
  // match it.
  one = Pad(one, 67) + ClockField(f.now);
  PString two = r.U8(Rec::kEventStatus) == 1
                    ? "Next Event: " + r.Str(Rec::kEventStartTime, 5) + ", " +
                          "errlvl: " + Num(r.U8(Rec::kEventErrorLevel))
                    : PString("Next Event: none, errlvl: 0");
  const PString comment = StripBlanks(r.Str(Rec::kComment));
  if (!comment.empty()) two += ", Com: " + comment;
  return {one, two};
}

StatusLines PageFive(const StatusFacts& f) {
  const Rec& r = f.record;
  PString one = Pad("Msgs posted    : " + Num(r.U16(Rec::kMessagesPosted)), 29) +
                "Highread : " + Num(r.S32(Rec::kHighRead));
  // The language's name ends in column 65, whatever its length.
  const int nameColumn = 65 - static_cast<int>(f.languageName.size());
  // A seven-letter name starts at 65 - 7 = 58. The clamp to 0 matters because a negative column
  // cast to uint8_t would become a large width.
  one = Pad(one, static_cast<uint8_t>(nameColumn > 0 ? nameColumn : 0)) + f.languageName;
  one = Pad(one, 67) + "Group : " + Num(r.U16(Rec::kGroup));
  PString two =
      Pad("Netmail credit : " + Num(r.S32(Rec::kNetmailCredit)), 29) + "Handle   : " + r.Handle();
  return {one, two};
}

// Half the length is taken from column 40, so 60 characters get 10 blanks. Text must not exceed 81
// characters, or the unsigned subtraction wraps.
PString Centred(std::string_view text) {
  return PString(40 - text.size() / 2, ' ') + PString(text);
}

StatusLines PageSix() {
  return {Centred("MOKI v3.00 -- a door runtime for RemoteAccess 2.00, on Linux."),
          Centred("These two rows are for the sysop alone: nothing here reaches the caller.")};
}

StatusLines PageSeven(const StatusFacts& f) {
  const Rec& r = f.record;
  if (r.U8(Rec::kEmsiSession) == 0) return {"No EMSI details for this call", ""};
  const PString info2 = r.Str(Rec::kEmsiInfo2);
  PString one = "EMSI mailer   : " + info2;
  PString two;
  // A long mailer text breaks at its last space onto the second line.
  if (info2.find(' ') != PString::npos) {
    // Characters move one by one from the end of the first line to the front of the second, which
    // keeps their order: "ABC 1.0" leaves "ABC " above and "1.0" below. The check for a space
    // keeps a one-word text whole on the first line; without it the loop would run back to the
    // label and move the entire word.
    while (!one.empty() && one.back() != ' ') {
      two.insert(two.begin(), one.back());
      one.pop_back();
    }
  }
  two = "EMSI info   : " + two;
  const PString info1 = r.Str(Rec::kEmsiInfo1, 40);
  // The text is set to end at column 79, so 40 characters start at 39. If the mailer's remainder
  // already reaches further, the text simply follows it.
  const int column = 79 - static_cast<int>(info1.size());
  two = Pad(two, static_cast<uint8_t>(column > 0 ? column : 0)) + info1;
  return {one, two};
}

StatusLines PageNine() {
  return {"ALT: [C]hat [E]dit [J]Dos shell [H]angup [L]ockOut [N]extOn [Q]uit to BBS",
          "     [S]ecurity [O]verride Paging  \x18-Inc Time \x19-Dec Time  [F1]-[F7]=Extra Stats"};
}

StatusLines Built(uint8_t page, const StatusFacts& f) {
  switch (page) {
    case 1:
      return PageOne(f);
    case 2:
      return PageTwo(f);
    case 3:
      return PageThree(f);
    case 4:
      return PageFour(f);
    case 5:
      return PageFive(f);
    case 6:
      return PageSix();
    case 7:
      return PageSeven(f);
    case 8:
      return {"   ", "   "};
    case 9:
      return PageNine();
    default:
      return {};
  }
}

}  // namespace

// Several pages append items without cutting them, so the width limit is enforced here for all
// pages at once.
StatusLines BuildStatusPage(uint8_t page, const StatusFacts& facts) {
  StatusLines lines = Built(page, facts);
  return {CutTo(lines.line1, kWidth), CutTo(lines.line2, kWidth)};
}

uint8_t CallerAge(std::string_view birthDate, const LocalTime& now) {
  // A piece the date is too short for reads as the empty text: 0.
  auto piece = [&](std::size_t at) {
    // The position is checked because substr throws when it starts past the end of the text.
    return TextToNumber(at < birthDate.size() ? birthDate.substr(at, 2) : std::string_view{});
  };
  const int32_t month = piece(0), day = piece(3), year = piece(6);
  const int32_t thisYear = now.year % 100;
  if (year < 0 || year > 99 || month < 1 || month > 12 || day < 1 || day > 31) return 0;
  if (thisYear <= year) return 0;
  // Assumes this year's birthday is still to come, then adds the year back once it is reached.
  // Born 05-20-10, on 19 May 2024 the age is 24 - 10 - 1 = 13, and on 20 May it is 14.
  int32_t age = thisYear - year - 1;
  if (now.month > month || (now.month == month && now.day >= day)) ++age;
  return static_cast<uint8_t>(age);
}

PString ClockField(const LocalTime& now) {
  return "[Time:" + ClockText(now, false, false) + "]";
}

// The padding wipes what a longer number left behind: going from 100 to 99 shortens the text by
// one character.
PString MinutesField(uint16_t timeLeft) {
  return PadRightSpaces(NumberToText(timeLeft) + " mins ", 10);
}

}  // namespace moki
