// Notices for the sysop on standard error, as UTF-8 text with Unix line ends,
// so that a sysop starting the door by hand, or a BBS logging a door's
// standard error, sees why it stopped. Silent when standard error is the
// caller's line: the caller must never see the sysop's notices.
#pragma once

#include <array>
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

 private:
  int outFd_;
  bool silent_;
};

// CP437 text with "\r\n" line ends as the UTF-8 text a log expects.
std::string NoticeText(std::string_view text);

}  // namespace moki
