// LIMITS.RA lookups and applying a security level.
#include "runtime/services/user_limits.h"

#include <algorithm>

#include "support/program_end.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0075;
constexpr uint16_t kSpeeds[] = {300, 1200, 2400, 4800, 7200, 9600, 12000, 14400, 16800, 19200};
constexpr std::size_t kOtherSpeedEntry = 10;
constexpr std::size_t kLocalEntry = 11;
// Far beyond any real file; a bigger one is read no further than this.
constexpr std::size_t kMaxFileBytes = 80 * 65536;

}  // namespace

uint16_t LimitsRecord::DownloadLimitFor(uint16_t baudRate) const {
  std::size_t entry = kOtherSpeedEntry;
  if (baudRate == 0) entry = kLocalEntry;
  for (std::size_t i = 0; i < std::size(kSpeeds); ++i)
    if (kSpeeds[i] == baudRate) entry = i;
  return U16(kDownloadLimits + 2 * entry);
}

std::optional<LimitsRecord> ChooseLimits(std::string_view fileBytes, uint16_t security) {
  if (fileBytes.size() % LimitsRecord::kSize != 0) return std::nullopt;
  LimitsRecord best;
  for (std::size_t at = 0; at < fileBytes.size(); at += LimitsRecord::kSize) {
    LimitsRecord entry;
    for (std::size_t i = 0; i < LimitsRecord::kSize; ++i) entry.bytes[i] = Byte(fileBytes[at + i]);
    if (entry.Security() > best.Security() && entry.Security() <= security) best = entry;
  }
  return best;
}

void ApplyLimits(const LimitsRecord& limits, ExitInfoRecord& record) {
  const int32_t daily = limits.DailyTime();
  const int32_t used = record.TimeUsedToday();
  // Minutes given back (a negative count used) can push the sum past the
  // field; it stops at the most the field holds instead of wrapping to 0.
  const int32_t left = daily > used ? std::min<int32_t>(daily - used, 65535) : 1;
  record.SetTimeLeft(static_cast<uint16_t>(left));
  record.SetU16(ExitInfoRecord::kDownloadLimit, limits.DownloadLimitFor(record.BaudRate()));
}

void UserLimits::LoadLimits(uint16_t newSecurity) {
  OpenResult opened = files_.Open(bbs_.startDirectory + "LIMITS.RA", Access::kRead,
                                  Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk)
    opened = files_.Open(bbs_.systemDirectory + "LIMITS.RA", Access::kRead, Sharing::kDenyWrite,
                         Disposition::kOpenExisting);
  if (opened.error == dos::kOk) {
    std::string bytes;
    char buffer[4096];
    std::size_t got = 0;
    do {
      if (int err = opened.file.Read(buffer, sizeof buffer, &got)) RunError(err, MOKI_HERE);
      bytes.append(buffer, got);
    } while (got > 0 && bytes.size() < kMaxFileBytes);
    if (int err = opened.file.Close()) RunError(err, MOKI_HERE);
    // A torn last entry reads past the end of the file.
    const std::optional<LimitsRecord> best = ChooseLimits(bytes, newSecurity);
    if (!best) RunError(dos::kReadPastEnd, MOKI_HERE);
    ApplyLimits(*best, record_);
  }
  record_.SetU16(ExitInfoRecord::kSecurity, newSecurity);
}

}  // namespace moki
