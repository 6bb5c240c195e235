// Whether the caller may page the sysop now. The mode is system-wide, one
// line in PageStat.RA in the BBS's system directory (1 by the paging hours,
// 2 never, 3 always), so a change made on one node holds for all of them;
// the hours come per weekday from the configuration.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"
#include "runtime/services/bbs_setup.h"
#include "support/local_time.h"
#include "support/pstring.h"

namespace moki {

namespace paging {
inline constexpr uint8_t kByHours = 1, kOff = 2, kOn = 3;
}

// The mode in the first line of PageStat.RA: a number in the BBS's usual
// form (leading blanks, a sign, decimal or "$" and hexadecimal, nothing
// after it), its low 8 bits; a line that is no number gives paging hours.
uint8_t PageStatusFromText(std::string_view line);

// Paging hours as HH:MM texts, compared as text; both ends are outside.
// Hours that end before they start run past midnight.
bool WithinPagingHours(std::string_view start, std::string_view end, std::string_view now);

// Whether the caller may page now, why, and today's hours (HH:MM, empty
// when never set).
struct PagingNow {
  bool allowed = true;
  uint8_t mode = paging::kByHours;
  PString start, end;
};

class PagingHours {
 public:
  PagingHours(const BbsSetup& bbs, FileSystem& files, Clock& clock)
      : bbs_(bbs), files_(files), clock_(clock) {}

  uint8_t ReadPageStatus();
  void SetPageStatus(uint8_t mode);
  bool PagingAllowed();
  PagingNow PagingState();

 private:
  PString PageStatPath() const;
  BbsSetup bbs_;
  FileSystem& files_;
  Clock& clock_;
};

}  // namespace moki
