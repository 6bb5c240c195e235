// The ^F and ^K fact tables.
#include "runtime/screen/code_facts.h"

#include "platform/clock.h"
#include "support/bbs_records.h"
#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {

// Turns one code character into display text through two switches, one for facts about the caller
// and one for facts about the system. Both upper-case the character first, so letter case makes no
// difference, and give empty text for a character they don't know. Words such as on/off and the
// weekday names come from numbered prompts, so the code adds an index to a base number. The
// record, configuration and node number are held by reference and read afresh on each call, so
// they must outlive the object and the text follows their present values.
constexpr uint16_t kModuleId = 0x0045;
constexpr uint16_t kOnPrompt = 117, kOffPrompt = 118;
constexpr uint16_t kWeekdayPrompts = 251;  // Sunday first
constexpr uint16_t kDateFormPrompts = 476;
constexpr uint16_t kNobodyPrompt = 489;
constexpr uint16_t kSexPrompts = 651;
constexpr std::size_t kUserRecordSize = 1016;
constexpr std::size_t kGroupRecordSize = 153;
constexpr std::size_t kForwardToWidth = 35;
constexpr std::size_t kCallerDateWidth = 8;

using Rec = ExitInfoRecord;

// Facts are counts: nothing below zero shows.
PString Count(int64_t value) {
  // The 64-bit parameter takes unsigned words, signed 32-bit fields and file-size quotients alike,
  // so the sign test comes before the value is narrowed.
  return value <= 0 ? PString("0") : NumberToText(static_cast<int32_t>(value));
}

// A ratio of two counts; a divisor that comes to 0 (a count of -1 in a
// damaged record) gives 0 instead of a fault.
PString Ratio(int32_t over, int32_t under) {
  // Adding 1 keeps a count of zero from dividing by zero: 10 over 4 gives 10 / 5 = 2, and 10 over
  // 0 gives 10. Widening first keeps the sum from overflowing at the largest 32-bit count. The
  // quotient drops its fraction, and a negative one shows as 0.
  const int64_t divisor = static_cast<int64_t>(under) + 1;
  return divisor == 0 ? PString("0") : Count(over / divisor);
}

}  // namespace

PString CodeFacts::OnOff(bool on) const {
  return services_.prompt(on ? kOnPrompt : kOffPrompt);
}

PString CodeFacts::CallerDate(std::size_t offset) const {
  const Rec& r = record_;
  return services_.callerDate(r.Str(offset, kCallerDateWidth));
}

// With Sunday as 0, the prompts run from 251 to 257 for Saturday, so the seven must stay
// consecutive and in that order.
PString CodeFacts::WeekdayName() const {
  const int weekday = clock_.Now().weekday;
  return services_.prompt(static_cast<uint16_t>(kWeekdayPrompts + weekday));
}

// The offset is in bytes and must be 0, 2 or 4, the start of one of the three words read.
PString CodeFacts::MessageInfo(std::size_t offset) const {
  const PString path = AddBackslash(config_.MessageBasePath()) + "MsgInfo.Bbs";
  OpenResult opened =
      files_.Open(path, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  // A file that can't be opened counts as no messages, but one that opens and can't supply all six
  // bytes is a run-time error.
  if (opened.error != dos::kOk) return "0";
  uint8_t words[6];
  if (int err = opened.file.ReadExact(words, sizeof words)) RunError(err, MOKI_HERE);
  opened.file.Close();
  // The words are stored low byte first: bytes 2Ch 01h give 300.
  return NumberToText(words[offset] | (words[offset + 1] << 8));
}

PString CodeFacts::UserCount() const {
  const PString path = AddBackslash(config_.MessageBasePath()) + "Users.Bbs";
  OpenResult opened =
      files_.Open(path, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return "0";
  uint64_t size = 0;
  opened.file.Size(&size);
  opened.file.Close();
  // The count comes from the file's length alone, without reading a record. Division drops an
  // incomplete record at the end: 2540 bytes give 2 users.
  return Count(static_cast<int64_t>(size / kUserRecordSize));
}

// The letter picks the file, so 'F' opens FGROUPS.RA and 'M' opens MGROUPS.RA. A failed open, seek
// or read gives an empty name, never an error.
PString CodeFacts::GroupName(char letter, uint16_t group) const {
  OpenResult opened = services_.openBbsFile(PString(1, letter) + "GROUPS.RA");
  if (opened.error != dos::kOk) return {};
  // Group numbers count from 1; a group of 0 asks for the last record there
  // could be, which a real file does not have.
  const uint16_t index = static_cast<uint16_t>(group - 1);
  // Group 3 is read at byte 2 * 153 = 306. Group 0 wraps to index 65535, whose offset of 10026855
  // needs more than 16 bits, hence the widening before the multiplication.
  RecordBytes<kGroupRecordSize> record;
  const bool read = opened.file.Seek(uint64_t{index} * kGroupRecordSize) == dos::kOk &&
                    opened.file.ReadExact(record.bytes.data(), record.bytes.size()) == dos::kOk;
  // The read result is kept in a flag so that the file is closed on both outcomes before the name
  // is taken.
  opened.file.Close();
  return read ? record.Str(2) : PString();
}

PString CodeFacts::SystemFact(char ch) const {
  const Rec& r = record_;
  const LocalTime now = clock_.Now();
  switch (UpCaseChar(ch)) {
    case '1':
      return Count(r.U16(Rec::kKCode1Number));
    case '2':
      return Count(r.U16(Rec::kKCode2Number));
    case 'A':
      return Count(r.S32(Rec::kSystemCalls));
    case 'B':
      return r.Str(Rec::kLastCaller);
    case 'C':
      // The three message facts are not in file order: C takes the third word, D the first and E
      // the second.
      return MessageInfo(4);
    case 'D':
      return MessageInfo(0);
    case 'E':
      return MessageInfo(2);
    case 'F':
      return Count(r.U16(Rec::kKCodeFNumber));
    case 'G':
      return WeekdayName();
    case 'H':
      return UserCount();
    case 'I':
      return ClockText(now, false, false);
    case 'J':
      // Today's date passes through the same conversion as the dates in the record, so both show
      // in the caller's chosen form.
      return services_.callerDate(TodayText(now));
    case 'M':
      return Count(r.TimeUsedToday());
    case 'N':
    case 'P':
      return "00";
    case 'O':
      return Count(r.TimeLeft());
    case 'R':
      return Count(r.BaudRate());
    case 'S':
      // The short name is cut from the prompt's text, so it follows whatever wording that prompt
      // holds.
      return WeekdayName().substr(0, 3);
    case 'V':
      return r.Str(Rec::kEventStartTime, 5);
    case 'W':
      // Padded to two places, so node 5 shows as "05".
      return PadLeft(NumberToText(nodeNumber_), 2, '0');
    default:
      return {};
  }
}

PString CodeFacts::CallerFact(char ch) const {
  const Rec& r = record_;
  const uint8_t a1 = r.Attributes1(), a2 = r.Attributes2();
  // Read before the switch because two facts use it: '=' tells whether a name is set and '>' shows
  // it.
  const PString forwardTo = r.Str(Rec::kForwardTo, kForwardToWidth);
  switch (UpCaseChar(ch)) {
    case 'A':
      return r.UserName();
    case 'B':
      return r.Location();
    case 'C':
      return "Unknown";
    case 'D':
      return r.Str(Rec::kDataPhone, 15);
    case 'E':
      return r.Str(Rec::kVoicePhone, 15);
    case 'F':
      return CallerDate(Rec::kLastCallDate);
    case 'G':
      return r.Str(Rec::kLastCallTime, 5);
    case 'H':
    case 'I':
    case 'J':
    case 'K':
      // The four letters map to consecutive flag bytes: H reads the byte at kFlags and K the one
      // at kFlags + 3. The raw character is upper-cased again here, since a lower-case letter
      // would give a wrong offset.
      return services_.flagText(r.U8(Rec::kFlags + (UpCaseChar(ch) - 'H')));
    case 'L':
      return Count(r.S32(Rec::kNetmailCredit));
    case 'M':
      return Count(r.U16(Rec::kMessagesPosted));
    case 'N':
      return Count(r.S32(Rec::kHighRead));
    case 'O':
      return Count(r.Security());
    case 'P':
      return Count(r.S32(Rec::kTimesCalled));
    case 'Q':
      return Count(r.S32(Rec::kUploads));
    case 'R':
      return Count(r.S32(Rec::kUploadKb));
    case 'S':
      return Count(r.S32(Rec::kDownloads));
    case 'T':
      return Count(r.S32(Rec::kDownloadKb));
    case 'U':
      return Count(r.TimeUsedToday());
    case 'V':
      return Count(r.ScreenLength());
    case 'W': {
      const PString name = r.UserName();
      // Keeps only what stands before the first space of the name.
      return name.substr(0, name.find(' '));
    }
    case 'X':
      // The masked bit becomes a bool in the call, so whichever bit is tested, a set one selects
      // the "on" prompt.
      return OnOff(a1 & 0x08);
    case 'Y':
      return OnOff(a1 & 0x04);
    case 'Z':
      return OnOff(a1 & 0x02);
    case '0':
      return OnOff(a1 & 0x40);
    case '1':
      return OnOff(a1 & 0x80);
    case '2':
      return OnOff(a2 & 0x01);
    case '8':
      return OnOff(a2 & 0x02);
    case ';':
      return OnOff(a2 & 0x04);
    case '(':
      return OnOff(a2 & 0x80);
    case '3':
      return r.Handle();
    case '4':
      return CallerDate(Rec::kFirstCallDate);
    case '5':
      return CallerDate(Rec::kBirthDate);
    case '6':
      return CallerDate(Rec::kExtraDate);
    case '<':
      // The record's format number indexes a run of prompts, so a value of 2 asks for prompt 478.
      return services_.prompt(static_cast<uint16_t>(kDateFormPrompts + r.DateFormat()));
    case '=':
      return OnOff(!forwardTo.empty());
    case '>':
      return forwardTo.empty() ? services_.prompt(kNobodyPrompt) : forwardTo;
    case '?':
      // Downloads are divided by uploads plus one, so a caller with no uploads sees the plain
      // download count. The next fact does the same with kilobytes.
      return Ratio(r.S32(Rec::kDownloads), r.S32(Rec::kUploads));
    case '@':
      return Ratio(r.S32(Rec::kDownloadKb), r.S32(Rec::kUploadKb));
    case '[':
      return Count(r.U16(Rec::kDownloadLimit));
    case '\\':
      return services_.languageName();
    case ']':
      return r.Str(Rec::kComment);
    case '$':
      return r.Str(Rec::kAddress1, 50);
    case '%':
      return r.Str(Rec::kAddress2, 50);
    case '&':
      return r.Str(Rec::kAddress3, 50);
    case '\'':
      // The stored byte is added as it is, so a value of 1 asks for prompt 652.
      return services_.prompt(static_cast<uint16_t>(kSexPrompts + r.U8(Rec::kSex)));
    case '!':
      return PString(1, static_cast<char>(r.U8(Rec::kFCodeLetter)));
    case '*':
      return Count(r.U16(Rec::kFileGroup));
    case '+':
      return Count(r.U16(Rec::kMessageGroup));
    case '#':
      return GroupName('F', r.U16(Rec::kFileGroup));
    case ')':
      return GroupName('M', r.U16(Rec::kMessageGroup));
    default:
      return {};
  }
}

}  // namespace moki
