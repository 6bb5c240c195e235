// The page: the paging state asked once, the rings with their waits, the
// notice on the status rows, and the chat when the sysop answers.
#include "runtime/services/sysop_page.h"

#include <utility>

#include "support/text.h"

namespace moki {
namespace {

constexpr uint8_t kStatusOff = 10;
constexpr std::size_t kLongestReason = 255;  // what the monitor's facts carry
constexpr std::string_view kPagingText = "\r\nPaging the sysop";

}  // namespace

bool TakeQueuedAltC(PString& keys) {
  for (std::size_t i = 0; i + 1 < keys.size();) {
    if (keys[i] != '\0') {
      ++i;
      continue;
    }
    if (static_cast<uint8_t>(keys[i + 1]) == SysopPage::kAltC) {
      keys.erase(i, 2);
      return true;
    }
    i += 2;
  }
  return false;
}

std::optional<PageAnswer> SysopPage::Page(std::string_view reason, uint8_t rings) {
  if (paging_ || parts_.chat.Active()) return std::nullopt;
  PageAnswer answer;
  const PagingNow now = parts_.paging.PagingState();
  answer.hoursStart = now.start;
  answer.hoursEnd = now.end;
  if (!now.allowed) {
    answer.outcome = PageAnswer::Outcome::kNotAllowed;
    answer.refusal =
        now.mode == paging::kOff ? PageAnswer::Refusal::kOff : PageAnswer::Refusal::kOutsideHours;
    return answer;
  }

  // For the page's length Alt-C answers it, whatever the door keeps in the
  // slot; the slot, the monitor's facts and this flag are put back however
  // the page ends (a hang-up unwinds through here).
  bool answered = false;
  std::function<void()>& slot = parts_.hooks.hotKeys[kAltC];
  struct Restore {
    SysopPage& page;
    std::function<void()>& slot;
    std::function<void()> saved;
    monitor::SysopCallNow call;
    ~Restore() {
      slot = std::move(saved);
      page.parts_.call = std::move(call);
      page.paging_ = false;
    }
  } restore{*this, slot, std::move(slot), parts_.call};
  slot = [&answered] { answered = true; };
  paging_ = true;

  ExitInfoRecord& record = parts_.record;
  record.SetU8(ExitInfoRecord::kWantsChat, 1);
  parts_.call = {monitor::SysopCall::kPaging, PString(reason.substr(0, kLongestReason))};

  StatusLine& status = parts_.status;
  const uint8_t pageOnShow = record.StatusPage();
  const bool onStatusRows = !status.statusLineFrozen;
  // With the status line off, page 1 comes on for the page, so the sysop
  // sees it at once; it goes off again afterwards.
  if (onStatusRows && pageOnShow == kStatusOff) status.ShowStatusPage(1 + kStatusOff);

  write_(kPagingText);
  for (unsigned ring = 0; ring < rings && !answered; ++ring) {
    if (onStatusRows) DrawNotice(reason, rings - ring);
    parts_.console.Bell();
    write_(".");
    answered = WaitOneRing(answered);
  }
  write_("\r\n");
  // The page the sysop chose meanwhile (F1 to F10), or off again.
  const uint8_t back = pageOnShow == kStatusOff ? kStatusOff : record.StatusPage();
  if (onStatusRows) status.ShowStatusPage(static_cast<uint8_t>(back + kStatusOff));

  if (!answered) return answer;  // the flag stays: the caller still wants a chat
  answer.outcome = PageAnswer::Outcome::kAnswered;
  parts_.call = {monitor::SysopCall::kNone, {}};
  parts_.chat.Run();
  record.SetU8(ExitInfoRecord::kWantsChat, 0);
  if (onStatusRows) status.ShowStatusPage(static_cast<uint8_t>(record.StatusPage() + kStatusOff));
  return answer;
}

// The page on the status rows in the status colour, with the blinking
// marker where page 1 shows the wants-chat flag.
void SysopPage::DrawNotice(std::string_view reason, unsigned ringsLeft) {
  PString line1 = " Paging: " + parts_.record.UserName();
  if (!reason.empty()) line1 += " - " + PString(reason);
  if (line1.size() > VideoMemory::kColumns) line1.resize(VideoMemory::kColumns);
  const PString line2 =
      " Alt-C: chat with the caller   Rings left: " + NumberToText(static_cast<int32_t>(ringsLeft));
  StatusLine& status = parts_.status;
  status.WritePromptRows(line1, line2);
  LocalConsole& screen = parts_.screen;
  const uint8_t saved = screen.currentAttr;
  screen.currentAttr = status.WantsChatColour();
  screen.VideoWriteAt(StatusLine::kWantsChatColumn, StatusLine::kFirstRow + 1, "[PAGING]");
  screen.currentAttr = saved;
}

// One ring's wait in the input poll, ended early by an answer: true when
// the sysop answered. Ticks are counted as they pass, so a ring across
// midnight still ends.
bool SysopPage::WaitOneRing(const bool& answered) {
  InputPoll& input = parts_.input;
  Clock& clock = parts_.clock;
  uint32_t elapsed = 0;
  uint32_t last = clock.BiosTicks();
  while (elapsed < kTicksPerRing) {
    input.PollInput();
    if (answered || TakeQueuedAltC(input.localKeys)) return true;
    input.ReleaseTimeSlice(kTicksPerRing - elapsed);
    const uint32_t now = clock.BiosTicks();
    elapsed += (now + kTicksPerDay - last) % kTicksPerDay;
    last = now;
  }
  return answered;
}

}  // namespace moki
