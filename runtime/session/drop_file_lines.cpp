// Checked reading of drop-file lines; see drop_file_lines.h.
#include "runtime/session/drop_file_lines.h"

#include <limits>

#include "platform/cp437.h"
#include "platform/text_file.h"
#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0064;
// A cap of 8589934588, above every upper bound the readers pass to Number, so a capped count is
// still seen as out of range. It is also small enough that one more step of times ten plus nine
// cannot overflow an int64_t.
constexpr int64_t kSaturated = std::numeric_limits<int32_t>::max() * int64_t{4};
constexpr uint16_t kDefaultBaud = 38400;

// The code point at text[i] when a valid UTF-8 sequence of two to four
// bytes starts there; its length goes to *length.
std::optional<char32_t> Utf8At(std::string_view text, std::size_t i, std::size_t* length) {
  const auto lead = Byte(text[i]);
  // Bytes 0x80 to 0xC1 give 0: they are continuation bytes, or leads that could only start an
  // overlong form.
  std::size_t n = lead >= 0xF0 && lead < 0xF5 ? 4 : lead >= 0xE0 ? 3 : lead >= 0xC2 ? 2 : 0;
  if (lead >= 0xF5 || n == 0 || i + n > text.size()) return std::nullopt;
  // The shift leaves just the lead's payload bits: 0x1F for two bytes, 0x0F for three, 0x07 for
  // four. C3 A9 gives 3, then (3 << 6) | 0x29 = 0xE9.
  char32_t cp = lead & (0x7F >> n);
  for (std::size_t k = 1; k < n; ++k) {
    const auto b = Byte(text[i + k]);
    if ((b & 0xC0) != 0x80) return std::nullopt;
    cp = (cp << 6) | (b & 0x3F);
  }
  // Least code point for each length, indexed by n. Anything lower is an overlong form; surrogates
  // and values past 0x10FFFF are refused with it.
  static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kLeast[n] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  *length = n;
  return cp;
}

// UTF-8 when there is a byte above 127 and every such byte is part of a
// valid sequence; plain CP437 bytes otherwise.
bool LooksLikeUtf8(std::string_view text) {
  bool multibyte = false;
  for (std::size_t i = 0; i < text.size();) {
    if (Byte(text[i]) < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    if (!Utf8At(text, i, &length)) return false;
    multibyte = true;
    i += length;
  }
  // Plain ASCII ends here as false, so CallerText neither converts it nor gives a notice.
  return multibyte;
}

PString Utf8ToCp437Text(std::string_view text) {
  PString out;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1;
    char32_t cp = Byte(text[i]);
    // The result is used unchecked, so the text must have passed LooksLikeUtf8 first; on a
    // malformed sequence this would read an empty optional.
    if (cp >= 0x80) cp = *Utf8At(text, i, &length);
    const int byte = Utf8ToCp437(cp);
    out.push_back(byte < 0 ? '?' : static_cast<char>(byte));
    i += length;
  }
  return out;
}

// Bytes from 0x80 up are not controls here: in CP437 they are letters and graphics a name may
// hold.
bool IsControl(char c) {
  return Byte(c) < 0x20 || Byte(c) == 0x7F;
}

}  // namespace

// Clears both bits before setting them, so an earlier emulation does not linger, and leaves the
// other attribute bits as they were. TakeCall in drop_file_bbs.cpp reads the same two bits back
// for the session flags.
void SetEmulation(ExitInfoRecord& record, DropEmulation emulation) {
  uint8_t attributes1 = record.Attributes1() & ~0x08;
  uint8_t attributes2 = record.Attributes2() & ~0x02;
  // AVATAR and RIP terminals take ANSI too; AVATAR's own bit makes it win.
  if (emulation != DropEmulation::kPlain) attributes1 |= 0x08;
  if (emulation == DropEmulation::kAvatar) attributes2 |= 0x02;
  record.SetU8(ExitInfoRecord::kAttributes1, attributes1);
  record.SetU8(ExitInfoRecord::kAttributes2, attributes2);
  record.SetU8(ExitInfoRecord::kRipMode, emulation == DropEmulation::kRip ? 1 : 0);
}

// An optional sign, then digits: "-1" gives -1, while an empty text or a lone sign gives nullopt.
// With allowTail, "38400 BAUD,N,8,1" gives 38400; without it, anything after the digits makes the
// whole text no number.
std::optional<int64_t> ParseDropNumber(std::string_view text, bool allowTail) {
  const PString stripped = StripBlanks(text);
  std::string_view rest = stripped;
  bool negative = false;
  if (!rest.empty() && (rest[0] == '-' || rest[0] == '+')) {
    negative = rest[0] == '-';
    rest.remove_prefix(1);
  }
  int64_t value = 0;
  std::size_t digits = 0;
  for (; digits < rest.size() && rest[digits] >= '0' && rest[digits] <= '9'; ++digits) {
    value = value * 10 + (rest[digits] - '0');
    // Capped at each digit, not at the end, so a line of any length cannot overflow.
    if (value > kSaturated) value = kSaturated;
  }
  if (digits == 0) return std::nullopt;
  if (digits < rest.size() && !allowTail) return std::nullopt;
  return negative ? -value : value;
}

std::optional<int> ParseComPort(std::string_view text) {
  PString port = UpCaseText(StripBlanks(text));
  if (!port.starts_with("COM")) return std::nullopt;
  std::string_view digits = std::string_view(port).substr(3);
  if (digits.ends_with(':')) digits.remove_suffix(1);
  if (digits.empty() || digits.size() > 3) return std::nullopt;
  std::optional<int64_t> n = ParseDropNumber(digits);
  // ParseDropNumber accepts a sign, so the first character is checked too: "COM+1" and "COM-0"
  // would otherwise pass as 1 and 0.
  if (!n || *n < 0 || *n > 255 || digits[0] == '+' || digits[0] == '-') return std::nullopt;
  return static_cast<int>(*n);
}

PString DropFileLines::Text(int n) const {
  // Lines count from 1, as in the format descriptions. A missing line reads as empty, which Raw
  // then turns into nullopt.
  if (n < 1 || static_cast<std::size_t>(n) > lines_.size()) return PString();
  return StripTrailing(lines_[n - 1]);
}

std::optional<int64_t> DropFileLines::Raw(int n, bool allowTail) const {
  return ParseDropNumber(Text(n), allowTail);
}

std::string DropFileLines::Where(int n, std::string_view what) const {
  std::string where = name_;
  if (n > 0) where += " line " + std::to_string(n) + " (" + std::string(what) + ")";
  return where;
}

// Notices are only collected here; Detect shows them after the read, also when the call is
// refused.
void DropFileLines::Notice(int n, std::string_view what, std::string_view text) {
  call_.notices.push_back("\xfe " + Where(n, what) + ": " + std::string(text));
}

int64_t DropFileLines::Number(int n, std::string_view what, int64_t low, int64_t high,
                              int64_t fallback, bool allowTail) {
  // A missing line takes the fallback without a notice, while a line that is there but blank is
  // reported as not a number.
  if (static_cast<std::size_t>(n) > lines_.size()) return fallback;
  const std::optional<int64_t> value = Raw(n, allowTail);
  const std::string taking = ", taking ";
  if (!value) {
    Notice(n, what, "'" + Text(n) + "' is not a number" + taking + std::to_string(fallback));
    return fallback;
  }
  if (*value < low || *value > high) {
    // Out of range takes the nearer bound, not the fallback: a security level of 70000 becomes
    // 65535, not 0.
    const int64_t kept = *value < low ? low : high;
    Notice(n, what, std::to_string(*value) + " is out of range" + taking + std::to_string(kept));
    return kept;
  }
  return *value;
}

// The result indexes the callers' emulation tables, so highest must be the table's last index and
// fallback must lie within it. A code out of range takes the fallback, since the nearest code
// would mean an unrelated emulation.
int DropFileLines::Choice(int n, std::string_view what, int highest, int fallback) {
  if (static_cast<std::size_t>(n) > lines_.size()) return fallback;
  const std::optional<int64_t> value = Raw(n);
  if (value && *value >= 0 && *value <= highest) return static_cast<int>(*value);
  Notice(n, what,
         "'" + Text(n) + "' is not 0 to " + std::to_string(highest) + ", taking " +
             std::to_string(fallback));
  return fallback;
}

uint16_t DropFileLines::RemoteBaud(int n, bool allowTail) {
  const std::optional<int64_t> baud = Raw(n, allowTail);
  if (!baud || *baud <= 0) {
    Notice(n, "baud rate", "'" + Text(n) + "' for a call that is not local, taking 38400");
    return kDefaultBaud;
  }
  // The record's field has 16 bits: 115200 is kept as 65535 instead of wrapping to 49664.
  return static_cast<uint16_t>(*baud > 65535 ? 65535 : *baud);
}

PString DropFileLines::CallerText(int n, std::string_view what) {
  PString text = StripBlanks(Text(n));
  // Converted before the callers use Fit, so widths count one byte per character and a cut cannot
  // split a UTF-8 sequence.
  if (LooksLikeUtf8(text)) {
    text = Utf8ToCp437Text(text);
    Notice(n, what, "UTF-8 taken into CP437");
  }
  PString clean;
  for (char c : text) {
    if (!IsControl(c)) clean.push_back(c);
  }
  if (clean.size() != text.size()) Notice(n, what, "control characters dropped");
  return clean;
}

PString DropFileLines::Fit(const PString& text, int n, std::string_view what, std::size_t width) {
  if (text.size() <= width) return text;
  Notice(n, what, "longer than " + std::to_string(width) + " characters, cut");
  return text.substr(0, width);
}

// A false return makes the format's reader refuse the call. The name is expected to have been
// through CallerText, so one made only of control characters arrives empty.
bool DropFileLines::TakeName(int n, const PString& name) {
  if (name.empty()) {
    Notice(n, "caller's name", "empty, no call");
    return false;
  }
  call_.record.SetStr(ExitInfoRecord::kUserName, 35, Fit(name, n, "caller's name", 35));
  return true;
}

void DropFileLines::TakeSecurity(int n) {
  call_.record.SetU16(ExitInfoRecord::kSecurity,
                      static_cast<uint16_t>(Number(n, "security level", 0, 65535, 0)));
}

// The clock takes a count above 60000 for one that ran below zero, and a
// call always has at least the minute it is in.
void DropFileLines::TakeMinutesLeft(int n) {
  // Zero or a negative count becomes 1, 40000 becomes 32767, and a missing line gives 1.
  call_.record.SetTimeLeft(static_cast<uint16_t>(Number(n, "minutes left", 1, 32767, 1)));
}

void DropFileLines::TakeNode(int n) {
  // Not the last word: Detect may replace it with the node in a DORINFO file's name, and TakeCall
  // with the sysop's setting.
  call_.node = static_cast<uint8_t>(Number(n, "node number", 1, 255, 1));
}

bool DropFileLines::TooShort(std::size_t needed) {
  if (lines_.size() >= needed) return false;
  Notice(0, "", "only " + std::to_string(lines_.size()) + " lines, too few for a call");
  return true;
}

void DropFileLines::NoteShort(std::size_t expected) {
  if (lines_.size() >= expected) return;
  Notice(0, "",
         std::to_string(lines_.size()) + " lines of " + std::to_string(expected) +
             ", the missing ones keep their defaults");
}

void TakeLocalCall(DropFileLines& lines, DropFileCall& call, int n, std::string_view what) {
  // Replaces a COM0 the reader may have stored: TakeCall takes the port as comPort - 1, and 0
  // would wrap to 65535.
  call.comPort = 1;
  call.record.SetU16(ExitInfoRecord::kBaudRate, kDefaultBaud);
  call.line = BbsLine{.kind = BbsLine::Kind::kStdio,
                      .why = lines.Where(n, what) + ": '" + lines.Text(n) + "', a local call"};
}

std::optional<std::vector<PString>> LoadDropFile(FileSystem& files, const PString& path,
                                                 std::string_view name, std::size_t maxLines,
                                                 bool quietIfMissing,
                                                 std::vector<std::string>& notices) {
  OpenResult opened =
      files.Open(path, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) {
    const bool missing = opened.error == dos::kFileNotFound || opened.error == dos::kPathNotFound;
    // A missing file is normal when the start directory is only being searched; other errors are
    // told even then.
    if (!(missing && quietIfMissing))
      notices.push_back("\xfe Error opening " + std::string(name) + "! (" + path + ")");
    return std::nullopt;
  }
  TextFileReader reader(opened.file);
  std::vector<PString> lines;
  PString line;
  // Lines past the format's count are left unread, which also bounds the memory a wrong file can
  // take in lines.
  while (lines.size() < maxLines) {
    bool atEnd = false;
    if (int err = reader.ReadLine(&line, &atEnd)) RunError(err, MOKI_HERE);
    if (atEnd) break;
    lines.push_back(line);
  }
  opened.file.Close();
  return lines;
}

}  // namespace moki
