// A terminal of 80 by 25 for the test kit, through libvterm: fed what a
// door sent, read back as rows and coloured cells. A caller's screen takes
// CP437 bytes inside telnet (UTF-8 for a caller the door speaks UTF-8 to),
// and answers what a terminal answers; the sysop's takes what ncurses
// sends, UTF-8.
#pragma once

#include <mutex>
#include <string>
#include <string_view>

#include "moki/testing.h"
#include "testkit/avatar_decoder.h"

struct VTerm;

namespace moki::testing {

class TerminalScreen {
 public:
  enum class Feed { kTelnetCp437, kTelnetUtf8, kUtf8 };
  // With `avatar`, the caller's terminal speaks AVATAR (the kit's decoder).
  explicit TerminalScreen(Feed feed, bool avatar = false);
  ~TerminalScreen();
  TerminalScreen(const TerminalScreen&) = delete;
  TerminalScreen& operator=(const TerminalScreen&) = delete;

  void Take(std::string_view bytes);
  std::string Row(int row) const;  // 1 to 25, trailing blanks removed
  Cell CellAt(int row, int column) const;
  bool Shows(std::string_view text) const;
  // What came in, telnet commands taken out.
  std::string Received() const;
  // What the terminal answers to what came in (a cursor-position report
  // to ESC[6n), since the last call.
  std::string TakeAnswers();

 private:
  void TakeByte(unsigned char byte);
  std::string RowLocked(int row) const;
  Feed feed_;
  VTerm* vt_;
  mutable std::mutex mutex_;
  std::string received_;
  std::string answers_;
  int telnet_ = 0;  // where in a telnet command the stream is
  bool avatar_;
  AvatarDecoder decoder_;
};

}  // namespace moki::testing
