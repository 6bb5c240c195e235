// The texts of the status line's ten pages: two lines of at most 80
// characters each, built from the call's facts. Pure, so each page can be
// checked against its exact rows.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "support/bbs_records.h"
#include "support/local_time.h"
#include "support/pstring.h"

namespace moki {

// What the pages show besides the session record.
struct StatusFacts {
  const ExitInfoRecord& record;
  // A record's MM-DD-YY date as the caller's long form ("05-Mar-24" and the
  // like), in the language's month names.
  std::function<PString(std::string_view date)> longDate;
  LocalTime now;
  PString errorFreeSuffix;  // of the modem configuration
  PString languageName;     // the caller's language, as the language file names it
  uint8_t nodeNumber = 1;
  bool ansiCaller = false;
  bool avatarCaller = false;
  // Asked only by the page that shows it: it reads PageStat.RA.
  std::function<bool()> pagingAllowed;
};

struct StatusLines {
  PString line1;  // row 24
  PString line2;  // row 25
  friend bool operator==(const StatusLines&, const StatusLines&) = default;
};

// Page 1 to 10; page 10 (and anything else) is two empty lines.
StatusLines BuildStatusPage(uint8_t page, const StatusFacts& facts);

// The caller's age in whole years from the record's MM-DD-YY birth date;
// 0 when the date cannot be used or its year is not before this year. A
// short date has its missing pieces read as 0 (a year of 00, say).
uint8_t CallerAge(std::string_view birthDate, const LocalTime& now);

// The page-4 clock, "[Time:HH:MM]".
PString ClockField(const LocalTime& now);
// The page-1 minutes as rewritten in place: "N mins " padded to 10.
PString MinutesField(uint16_t timeLeft);

}  // namespace moki
