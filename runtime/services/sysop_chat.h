// The sysop's split-screen chat with the caller. The caller's screen splits
// in two: what the sysop types at the local keyboard fills the top half,
// what the caller types the bottom half, and both ends see both. The BBS's
// chat texts (ChatEnterText, ChatLeaveText) open and close it; Esc at the
// local keyboard ends it. Every wait is the input poll's, so the clock runs,
// a hang-up ends the call and the sysop's other hot keys still act.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "runtime/input/input_poll.h"
#include "runtime/screen/terminal_commands.h"
#include "support/node_facts.h"
#include "support/pstring.h"

namespace moki {

// What the chat writes with and shows at its ends. The texts are read when
// the chat opens, so the session's own (fetched at its start) are meant.
struct ChatParts {
  TerminalCommands& term;
  InputPoll& input;
  const PString& enterText;
  const PString& leaveText;
  monitor::SysopCallNow& call;  // what the monitor is told
};

class SysopChat {
 public:
  // Write sends text through the output channel, codes acting (the BBS's
  // texts carry colour codes); WriteLine the same with a line end.
  SysopChat(ChatParts parts, std::function<void(std::string_view)> write,
            std::function<void(std::string_view)> writeLine)
      : parts_(parts), write_(std::move(write)), writeLine_(std::move(writeLine)) {}

  // Runs the chat until the sysop presses Esc; false, doing nothing, when a
  // chat is already on (a second Alt-C from inside it).
  bool Run();
  bool Active() const { return active_; }

  // The two halves, by rows of the caller's 80 by 24 screen. Row 1 holds
  // the chat's title, row 12 the divider; rows 23 and 24 stay free, where
  // the sysop's screen shows the status line.
  static constexpr uint8_t kSysopTop = 2, kSysopBottom = 11, kSysopColour = 14;      // yellow
  static constexpr uint8_t kCallerTop = 13, kCallerBottom = 22, kCallerColour = 11;  // light cyan
  static constexpr uint8_t kDividerRow = 12;

 private:
  struct Half {
    uint8_t top, bottom, colour;
    uint8_t column = 1, row = 0;  // where its next character goes
  };
  void Open();
  void Close();
  void Type(Half& half, char key);
  void NewLine(Half& half);

  ChatParts parts_;
  std::function<void(std::string_view)> write_, writeLine_;
  bool active_ = false;
  Half sysop_{kSysopTop, kSysopBottom, kSysopColour};
  Half caller_{kCallerTop, kCallerBottom, kCallerColour};
};

}  // namespace moki
