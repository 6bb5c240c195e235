// The caller pages the sysop. A page is let through only while paging is
// possible (PageStat.RA's mode and today's paging hours, as the status line
// shows it); it then sets the caller's wants-chat flag, puts the page on
// the sysop's status rows, rings the sysop's bell once a second and shows
// the caller a dot for each ring. Alt-C at the local keyboard (or from a
// watcher of the monitor) answers it with the sysop's chat. A page nobody
// answers leaves the wants-chat flag set, as the BBS does, so the status
// line and the BBS after the door still show it.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>

#include "platform/clock.h"
#include "platform/console.h"
#include "runtime/input/input_poll.h"
#include "runtime/screen/local_console.h"
#include "runtime/services/paging_hours.h"
#include "runtime/services/sysop_chat.h"
#include "runtime/status/status_line.h"
#include "support/bbs_records.h"
#include "support/door_hooks.h"
#include "support/node_facts.h"
#include "support/pstring.h"

namespace moki {

struct PageAnswer {
  enum class Outcome : uint8_t { kAnswered, kNotAnswered, kNotAllowed };
  enum class Refusal : uint8_t { kNone, kOff, kOutsideHours };
  Outcome outcome = Outcome::kNotAnswered;
  Refusal refusal = Refusal::kNone;
  PString hoursStart, hoursEnd;  // today's paging hours, HH:MM or empty
};

struct PageParts {
  PagingHours& paging;
  StatusLine& status;
  LocalConsole& screen;
  InputPoll& input;
  DoorHooks& hooks;
  ExitInfoRecord& record;
  SysopConsole& console;
  Clock& clock;
  SysopChat& chat;
  monitor::SysopCallNow& call;
};

class SysopPage {
 public:
  static constexpr uint8_t kAltC = 46;
  static constexpr uint8_t kMostRings = 60;
  static constexpr uint32_t kTicksPerRing = 18;  // about a second

  // Write sends text to the caller (and the local screen) through the
  // output channel.
  SysopPage(PageParts parts, std::function<void(std::string_view)> write)
      : parts_(parts), write_(std::move(write)) {}

  // Pages for at most Rings rings (1 to kMostRings) with Reason shown to
  // the sysop; an answer holds the chat before it returns. Empty, doing
  // nothing, while a page or a chat is already on.
  std::optional<PageAnswer> Page(std::string_view reason, uint8_t rings);
  bool Active() const { return paging_; }

 private:
  void DrawNotice(std::string_view reason, unsigned ringsLeft);
  bool WaitOneRing(const bool& answered);
  PageParts parts_;
  std::function<void(std::string_view)> write_;
  bool paging_ = false;
};

// Takes an Alt-C that waits in the local key queue (it stays there when a
// hot key already runs), keeping every other key; true when there was one.
bool TakeQueuedAltC(PString& keys);

}  // namespace moki
