// PageStat.RA and the paging hours. Every node and the BBS read the file
// without locks, so it is never rewritten in place: the new line goes into
// a file of this node's own and that file then takes PageStat.RA's name in
// one step. A reader sees the old mode or the new one, never an empty file.
#include "runtime/services/paging_hours.h"

#include <cstdio>

#include "platform/text_file.h"
#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0074;
constexpr std::size_t kHourFieldSize = 6;  // a PString of 5

int DigitValue(char c, bool hex) {
  if (c >= '0' && c <= '9') return c - '0';
  if (hex && c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (hex && c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

uint8_t PageStatusFromText(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && line[i] == ' ') ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  const bool hex = i < line.size() && line[i] == '$';
  if (hex) ++i;
  if (i == line.size()) return paging::kByHours;
  uint32_t value = 0;
  for (; i < line.size(); ++i) {
    const int digit = DigitValue(line[i], hex);
    if (digit < 0) return paging::kByHours;
    value = value * (hex ? 16u : 10u) + static_cast<uint32_t>(digit);
    if (value > 0xFFFFFFu) return paging::kByHours;  // far beyond any mode
  }
  if (negative) value = 0u - value;
  return static_cast<uint8_t>(value);
}

bool WithinPagingHours(std::string_view start, std::string_view end, std::string_view now) {
  if (start < end) return now > start && now < end;
  return now > start || now < end;
}

PString PagingHours::PageStatPath() const {
  return bbs_.systemDirectory + "PageStat.RA";
}

uint8_t PagingHours::ReadPageStatus() {
  OpenResult opened =
      files_.Open(PageStatPath(), Access::kRead, Sharing::kDenyNone, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return paging::kByHours;
  TextFileReader reader(opened.file);
  PString line;
  bool atEnd = false;
  if (int err = reader.ReadLine(&line, &atEnd)) RunError(err, MOKI_HERE);
  if (int err = opened.file.Close()) RunError(err, MOKI_HERE);
  return atEnd ? paging::kByHours : PageStatusFromText(line);
}

void PagingHours::SetPageStatus(uint8_t mode) {
  const PString path = PageStatPath();
  const PString fresh = bbs_.systemDirectory + "PageStat.$" + NumberToText(bbs_.nodeNumber);
  OpenResult opened =
      files_.Open(fresh, Access::kWrite, Sharing::kDenyNone, Disposition::kCreateTruncate);
  if (opened.error != dos::kOk) RunError(opened.error, MOKI_HERE);
  const PString line = NumberToText(mode) + "\r\n";
  int err = opened.file.Write(line.data(), line.size());
  if (int closed = opened.file.Close(); err == dos::kOk) err = closed;
  const auto from = files_.HostPath(fresh);
  const auto to = files_.HostPath(path);
  if (err == dos::kOk && (!from || !to || std::rename(from->c_str(), to->c_str()) != 0))
    err = dos::kAccessDenied;
  if (err != dos::kOk) {
    files_.Delete(fresh);
    RunError(err, MOKI_HERE);
  }
}

bool PagingHours::PagingAllowed() {
  return PagingState().allowed;
}

PagingNow PagingHours::PagingState() {
  const LocalTime now = clock_.Now();
  const ConfigRecord& config = bbs_.config;
  const std::size_t day = static_cast<std::size_t>(now.weekday % 7) * kHourFieldSize;
  PagingNow state;
  state.mode = ReadPageStatus();
  state.start = config.Str(ConfigRecord::kPageStart + day, 5);
  state.end = config.Str(ConfigRecord::kPageEnd + day, 5);
  switch (state.mode) {
    case paging::kOff:
      state.allowed = false;
      break;
    case paging::kOn:
      state.allowed = true;
      break;
    default:
      // Any other number counts as paging hours.
      state.allowed = WithinPagingHours(state.start, state.end, ClockText(now, false, false));
  }
  return state;
}

}  // namespace moki
