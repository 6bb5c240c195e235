// Notices for the sysop on standard error, as UTF-8 text with Unix line ends,
// so that a sysop starting the door by hand, or a BBS logging a door's
// standard error, sees why it stopped. Silent when standard error is the
// caller's line: the caller must never see the sysop's notices. While the
// sysop's console draws on the very terminal standard error goes to, notices
// wait: the console's screen is wiped when it lets go of the terminal, and
// they must still be there after the door has ended.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>

#include "platform/notices.h"

namespace moki {

class StderrNotices final : public NoticeSink {
 public:
  // CallerOnStdio: the caller's line is standard input and output.
  explicit StderrNotices(bool callerOnStdio);
  // For tests: writes to OutFd, silent when it is the same file as one of
  // CallerFds.
  StderrNotices(bool callerOnStdio, int outFd, std::array<int, 2> callerFds);

  void Notice(std::string_view text) override;
  bool Silent() const { return silent_; }

  // Silent, from then on, once standard error is the same file as the
  // caller's line, however that line was chosen (a BBS that runs the door
  // on its pty shows the door's standard error to the caller). LineHandle
  // answers the line's descriptor, -1 while there is none. While standard
  // error is the file of standard input or output and no line is open yet,
  // notices wait until it is known whose that file is.
  void SilentOnLine(std::function<int()> lineHandle);

  // Holds notices back while standard error is the terminal behind
  // TerminalFd (the console's; -1 for none).
  void HoldWhileDrawnOn(int terminalFd);
  // Writes what was held back and holds nothing more; for when the console
  // has let go of its terminal.
  void WriteHeld();

 private:
  bool OnCallersLine();
  bool AwaitingLine() const;
  int outFd_;
  bool silent_;
  bool besideStdio_;  // standard error is standard input's or output's file
  std::function<int()> lineHandle_;
  bool holding_ = false;
  std::string held_;
};

// CP437 text with "\r\n" line ends as the UTF-8 text a log expects.
std::string NoticeText(std::string_view text);

}  // namespace moki
