// The drop files of BBSes other than RemoteAccess (DOOR32.SYS, DOOR.SYS, a
// lone DORINFO1.DEF) are short text files, one value a line. This is what
// their readers share: the call they fill in, the file's lines, and checked
// access to a line as a number, a choice or the caller's text. Whatever is
// mended on the way (garbage where a number belongs, a value out of range, a
// name too long) is kept as a notice for the sysop.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files.h"
#include "platform/fossil_driver.h"
#include "support/bbs_records.h"
#include "support/pstring.h"

namespace moki {

// What a drop file says about the call.
struct DropFileCall {
  DropFileCall() { record.SetStatusPage(kFirstStatusPage); }

  // None of these files names a status page; the call starts on the working
  // page, as a RemoteAccess call usually does.
  static constexpr uint8_t kFirstStatusPage = 1;

  ExitInfoRecord record;             // a fresh record, filled where the file says
  uint8_t comPort = 0;               // COMn of the caller's line; 0 for a local call
  std::optional<BbsLine> line;       // the line the file gives for that port, if it says
  uint8_t node = 1;                  // NodeNumber
  std::vector<std::string> notices;  // for the sysop, each a whole line
};

// The emulation a drop file names, set into the record's terminal flags.
enum class DropEmulation { kPlain, kAnsi, kAvatar, kRip };
void SetEmulation(ExitInfoRecord& record, DropEmulation emulation);

// A whole decimal number, blanks around it allowed; a tail after the digits
// only when allowTail. Huge values saturate rather than wrap.
std::optional<int64_t> ParseDropNumber(std::string_view text, bool allowTail = false);

// The port of a "COM1:" style line (colon optional, any case); nullopt for
// anything else. COM0 is a local call.
std::optional<int> ParseComPort(std::string_view text);

class DropFileLines {
 public:
  DropFileLines(std::string_view fileName, std::vector<PString> lines, DropFileCall& call)
      : name_(fileName), lines_(std::move(lines)), call_(call) {}

  std::size_t Count() const { return lines_.size(); }
  // Line n (from 1) without its trailing blanks; empty when the file ends before it.
  PString Text(int n) const;
  std::optional<int64_t> Raw(int n, bool allowTail = false) const;

  // Line n as a number in [low, high]. A missing line gives the fallback
  // quietly, garbage gives it with a notice, a value out of range is
  // brought to the nearer end with a notice.
  int64_t Number(int n, std::string_view what, int64_t low, int64_t high, int64_t fallback,
                 bool allowTail = false);
  // Line n as one of 0 to highest; anything else is the fallback, with a
  // notice unless the line is missing.
  int Choice(int n, std::string_view what, int highest, int fallback);
  // Line n as the caller's text: control characters dropped, UTF-8 (as a
  // Linux BBS may write it) turned into CP437.
  PString CallerText(int n, std::string_view what);
  // Line n as the baud rate of a call that is not local: a missing or zero
  // speed would make the call local, so it becomes 38400 (with a notice);
  // speeds beyond the record's 16 bits are kept as 65535.
  uint16_t RemoteBaud(int n, bool allowTail = false);
  // "DOOR32.SYS line 2 (socket handle)": where a value came from.
  std::string Where(int n, std::string_view what) const;
  // Text cut to a field's width, with a notice when that loses characters.
  PString Fit(const PString& text, int n, std::string_view what, std::size_t width);

  // The record fields most formats give the same way.
  // The caller's name into the record, cut to 35; false (with a notice) when empty.
  bool TakeName(int n, const PString& name);
  void TakeSecurity(int n);
  void TakeMinutesLeft(int n);
  void TakeNode(int n);

  // A notice about line n (0: about the whole file).
  void Notice(int n, std::string_view what, std::string_view text);
  // Too few lines for a call: a notice, and the answer false.
  bool TooShort(std::size_t needed);
  // Fewer lines than the format's own length: the missing ones keep defaults.
  void NoteShort(std::size_t expected);

 private:
  std::string name_;
  std::vector<PString> lines_;
  DropFileCall& call_;
};

// A Linux BBS's local call, as line n (what) said: the door runs on the
// BBS's own pty, the caller on standard input and output of COM1. Its baud
// rate is 38400: a rate of 0 would be a call without a line.
void TakeLocalCall(DropFileLines& lines, DropFileCall& call, int n, std::string_view what);

// Reads up to maxLines lines of the file at path. Nullopt when it cannot be
// opened: quietly when quietIfMissing and it is not there, otherwise with
// "\xfe Error opening NAME!" among the notices. A read error after the open
// is a run-time error.
std::optional<std::vector<PString>> LoadDropFile(FileSystem& files, const PString& path,
                                                 std::string_view name, std::size_t maxLines,
                                                 bool quietIfMissing,
                                                 std::vector<std::string>& notices);

}  // namespace moki
