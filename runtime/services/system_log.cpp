// Log lines and the who's-online activity file. A log line that cannot be
// written is lost and the door goes on; the sysop is told once.
#include "runtime/services/system_log.h"

#include "runtime/services/dates.h"
#include "support/text.h"

namespace moki {

PString SystemLog::LogPath() const {
  PString path = logFile ? *logFile : UpCaseText(bbs_.config.LogFileName());
  if (auto at = path.find("*N"); at != PString::npos)
    path.replace(at, 2, NumberToText(bbs_.nodeNumber));
  return path;
}

PString SystemLog::LogLine(std::string_view text) const {
  const LocalTime now = clock_.Now();
  const bool shortForm = bbs_.config.LogShortForm();
  PString line = "> ";
  if (!shortForm) line += FormatDate(TodayText(now), 4, 0, prompts_).substr(0, 6) + " ";
  line += ClockText(now, true, false) + " ";
  if (shortForm) {
    line += " ";
  } else {
    line += "RA" + PadLeft(NumberToText(bbs_.nodeNumber), 2, '0') + " ";
  }
  line += text;
  line += "\r\n";
  return line;
}

void SystemLog::WriteLog(std::string_view text) {
  const PString path = LogPath();
  if (path.empty()) return;  // no log configured: nowhere to write
  // One write of the whole line to a file opened for appending, so lines of
  // several nodes never interleave.
  OpenResult opened = files_.Open(path, Access::kWrite, Sharing::kDenyNone, Disposition::kAppend);
  if (opened.error != dos::kOk) {
    TellUnwritable();
    return;
  }
  const PString line = LogLine(text);
  opened.file.Write(line.data(), line.size());
  opened.file.Close();
}

// Once a run: a log that cannot be opened would otherwise lose every line
// without a word.
void SystemLog::TellUnwritable() {
  if (unwritableTold_) return;
  unwritableTold_ = true;
  tellSysop_("\xfe The log cannot be written (" + files_.LastFailure() +
             "); its lines are lost\r\n");
}

void SystemLog::HoldSysopNotices() {
  if (notices_ == NoticeLogging::kOff) notices_ = NoticeLogging::kHeld;
}

void SystemLog::WriteHeldSysopNotices() {
  notices_ = NoticeLogging::kWritten;
  std::vector<PString> held;
  held.swap(heldNotices_);
  for (const PString& line : held) WriteLog(line);
}

// A notice's lines without the marker, the bells and the blank lines the
// screen wants.
void SystemLog::SysopNotice(std::string_view text) {
  if (notices_ == NoticeLogging::kOff) return;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    PString kept;
    for (char ch : line)
      if (ch != '\r' && ch != '\a') kept += ch;
    kept = StripBlanks(kept);
    if (kept.starts_with("\xfe")) kept = StripBlanks(kept.substr(1));
    if (kept.empty()) continue;
    if (notices_ == NoticeLogging::kHeld) {
      heldNotices_.push_back(kept);
    } else {
      WriteLog(kept);
    }
  }
}

PString SystemLog::UserDoesPath() const {
  const PString nodePath = bbs_.config.NodeFilePath();
  const PString dir = nodePath.empty() ? bbs_.systemDirectory : AddBackslash(nodePath);
  return dir + "UserDoes." + NumberToText(bbs_.nodeNumber);
}

void SystemLog::SetUserDoes(std::string_view text) {
  text = text.substr(0, kUserDoesWidth);
  if (!bbs_.config.MultiLine()) return;
  OpenResult opened =
      files_.Open(UserDoesPath(), Access::kWrite, Sharing::kDenyNone, Disposition::kCreateTruncate);
  if (opened.error != dos::kOk) return;
  PString line(text);
  line += "\r\n";
  opened.file.Write(line.data(), line.size());
  opened.file.Close();
}

void SystemLog::ClearUserDoes() {
  files_.Delete(UserDoesPath());
}

}  // namespace moki
