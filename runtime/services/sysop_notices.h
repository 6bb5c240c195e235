// The notices meant for the sysop: passed on to the platform's sink (the
// program's standard error) and written to the call's log as well, since a
// BBS may drop or never show a door's standard error. The log decides when
// its lines are written (see SystemLog::SysopNotice).
#pragma once

#include <string_view>

#include "platform/notices.h"
#include "runtime/services/system_log.h"

namespace moki {

class SysopNotices final : public NoticeSink {
 public:
  SysopNotices(NoticeSink& to, SystemLog& log) : to_(to), log_(log) {}

  void Notice(std::string_view text) override {
    to_.Notice(text);
    log_.SysopNotice(text);
  }

 private:
  NoticeSink& to_;
  SystemLog& log_;
};

// For a part built before the runtime whose notices should reach the
// sysop's notices once it stands: passes them on to whichever sink it is
// pointed at.
class NoticeRelay final : public NoticeSink {
 public:
  explicit NoticeRelay(NoticeSink& to) : to_(&to) {}
  void PassTo(NoticeSink& to) { to_ = &to; }
  void Notice(std::string_view text) override { to_->Notice(text); }

 private:
  NoticeSink* to_;
};

}  // namespace moki
