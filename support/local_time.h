// A moment of local wall-clock time, as the platform clock reports it.
#pragma once

namespace moki {

struct LocalTime {
  int year = 1980;  // full year
  int month = 1;    // 1 to 12
  int day = 1;      // 1 to 31
  int weekday = 0;  // 0 = Sunday
  int hour = 0;
  int minute = 0;
  int second = 0;
  int hundredths = 0;
};

}  // namespace moki
