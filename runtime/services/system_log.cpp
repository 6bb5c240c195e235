// Log lines and the who's-online activity file. A log line that cannot be
// written is lost and the door goes on; the sysop is told once.
#include "runtime/services/system_log.h"

#include "runtime/runtime.h"
#include "runtime/services/dates.h"
#include "support/text.h"

namespace moki {

PString SystemLog::LogPath() const {
  PString path = logFile ? *logFile : UpCaseText(rt_.config.configRecord.LogFileName());
  if (auto at = path.find("*N"); at != PString::npos)
    path.replace(at, 2, NumberToText(rt_.drop.nodeNumber));
  return path;
}

PString SystemLog::LogLine(std::string_view text) const {
  const LocalTime now = rt_.platform.clock.Now();
  const bool shortForm = rt_.config.configRecord.LogShortForm();
  PString line = "> ";
  if (!shortForm) line += FormatDate(TodayText(now), 4, 0, rt_.prompts).substr(0, 6) + " ";
  line += ClockText(now, true, false) + " ";
  if (shortForm) {
    line += " ";
  } else {
    line += "RA" + PadLeft(NumberToText(rt_.drop.nodeNumber), 2, '0') + " ";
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
  OpenResult opened =
      rt_.platform.files.Open(path, Access::kWrite, Sharing::kDenyNone, Disposition::kAppend);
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
  rt_.ConsoleMessage("\xfe The log cannot be written (" + rt_.platform.files.LastFailure() +
                     "); its lines are lost\r\n");
}

PString SystemLog::UserDoesPath() const {
  const PString nodePath = rt_.config.configRecord.NodeFilePath();
  const PString dir = nodePath.empty() ? rt_.config.systemDirectory : AddBackslash(nodePath);
  return dir + "UserDoes." + NumberToText(rt_.drop.nodeNumber);
}

void SystemLog::SetUserDoes(std::string_view text) {
  text = text.substr(0, kUserDoesWidth);
  if (!rt_.config.configRecord.MultiLine()) return;
  OpenResult opened = rt_.platform.files.Open(UserDoesPath(), Access::kWrite, Sharing::kDenyNone,
                                              Disposition::kCreateTruncate);
  if (opened.error != dos::kOk) return;
  PString line(text);
  line += "\r\n";
  opened.file.Write(line.data(), line.size());
  opened.file.Close();
}

void SystemLog::ClearUserDoes() {
  rt_.platform.files.Delete(UserDoesPath());
}

}  // namespace moki
