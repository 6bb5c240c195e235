// The BBS's system log (one line per event, appended by every node) and the
// node's who's-online activity file UserDoes.<node>.
#pragma once

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/clock.h"
#include "platform/files.h"
#include "runtime/services/bbs_setup.h"
#include "runtime/services/prompts.h"
#include "support/pstring.h"

namespace moki {

class SystemLog {
 public:
  static constexpr std::size_t kUserDoesWidth = 70;

  SystemLog(const BbsSetup& bbs, FileSystem& files, Clock& clock, const Prompts& prompts,
            SysopMessage tellSysop)
      : bbs_(bbs),
        files_(files),
        clock_(clock),
        prompts_(prompts),
        tellSysop_(std::move(tellSysop)) {}

  // The log moki.ini names on a call without Config.RA, used as written.
  std::optional<PString> logFile;

  void WriteLog(std::string_view text);
  void SetUserDoes(std::string_view text);
  void ClearUserDoes();

  // Notices meant for the sysop (code page 437, "\r\n" line ends) as log
  // lines too, so a BBS that drops the door's standard error still leaves
  // them to read. Off until a session starts (a dry run writes no log);
  // from then on held until the session's log is known, then written.
  void HoldSysopNotices();
  void WriteHeldSysopNotices();
  bool HoldsSysopNotices() const { return notices_ == NoticeLogging::kHeld; }
  void SysopNotice(std::string_view text);

  // The log's path with "*N" replaced; the line as it would be written.
  PString LogPath() const;
  PString LogLine(std::string_view text) const;
  PString UserDoesPath() const;

 private:
  void TellUnwritable();
  bool unwritableTold_ = false;
  enum class NoticeLogging { kOff, kHeld, kWritten };
  NoticeLogging notices_ = NoticeLogging::kOff;
  std::vector<PString> heldNotices_;
  BbsSetup bbs_;
  FileSystem& files_;
  Clock& clock_;
  const Prompts& prompts_;
  SysopMessage tellSysop_;
};

}  // namespace moki
