// A caller's limits by security level, from LIMITS.RA: a plain run of
// 80-byte entries (level, minutes a day, download limits by connect speed).
// Applying a level recomputes the time left and the download limit.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "platform/files.h"
#include "runtime/services/bbs_setup.h"
#include "support/bbs_records.h"
#include "support/record_bytes.h"

namespace moki {

struct LimitsRecord : RecordBytes<80> {
  enum Offset : std::size_t {
    kSecurity = 0,
    kDailyTime = 2,
    kDownloadLimits = 4,  // 12 words: 300 ... 19200, other speeds, local
  };
  uint16_t Security() const { return U16(kSecurity); }
  uint16_t DailyTime() const { return U16(kDailyTime); }
  // The download limit for a connect speed (0 = local).
  uint16_t DownloadLimitFor(uint16_t baudRate) const;
};

// The entry for a level: the first of the highest levels not above it (a
// level-0 entry never counts; none at all gives all zeros). Nullopt when
// the bytes are not a whole number of entries.
std::optional<LimitsRecord> ChooseLimits(std::string_view fileBytes, uint16_t security);

// Time left and download limit of the record from an entry. Time left is
// never below one minute.
void ApplyLimits(const LimitsRecord& limits, ExitInfoRecord& record);

class UserLimits {
 public:
  // Record is the caller's, whose time left and limits change.
  UserLimits(const BbsSetup& bbs, FileSystem& files, ExitInfoRecord& record)
      : bbs_(bbs), files_(files), record_(record) {}

  // Sets the caller's security and applies its entry of LIMITS.RA, looked
  // for in the start directory, then the system directory. Without the file
  // only the security changes.
  void LoadLimits(uint16_t newSecurity);

 private:
  BbsSetup bbs_;
  FileSystem& files_;
  ExitInfoRecord& record_;
};

}  // namespace moki
