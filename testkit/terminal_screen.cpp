// The test kit's terminal, read back through libvterm.
#include "testkit/terminal_screen.h"

#include <algorithm>

#include <utility>

#include <vterm.h>

#include "platform/cp437.h"

namespace moki::testing {
namespace {

// Bytes from a door pass one at a time through a telnet filter, an optional AVATAR decoder and a
// CP437 to UTF-8 step into libvterm, whose cells are then read back as rows and colours. The bytes
// left after the telnet filter are also kept as they came. Replies that libvterm makes while it is
// fed gather in answers_ until TakeAnswers fetches them. One mutex covers all of this: the public
// methods lock it, while TakeByte and RowLocked expect it held, as locking it twice would
// deadlock.
constexpr int kRows = 25, kColumns = 80;
constexpr unsigned char kIac = 255, kSb = 250, kSe = 240, kWill = 251, kDont = 254;

// Writes one to three bytes, which reach code points up to 0xFFFF: 0xE9 becomes C3 A9, and 0x2588
// becomes E2 96 88.
void AppendUtf8(std::string* out, uint32_t cp) {
  if (cp < 0x80) {
    out->push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out->push_back(static_cast<char>(0xC0 | cp >> 6));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out->push_back(static_cast<char>(0xE0 | cp >> 12));
    out->push_back(static_cast<char>(0x80 | (cp >> 6 & 0x3F)));
    out->push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Bold brightens a foreground of 0 to 7, so bold 1 gives 9; a background is never brightened. A
// colour given as RGB counts as the default, 7 or 0.
int ColourOf(const VTermColor& colour, bool foreground, bool bold) {
  if (foreground ? VTERM_COLOR_IS_DEFAULT_FG(&colour) : VTERM_COLOR_IS_DEFAULT_BG(&colour))
    return foreground ? (bold ? 15 : 7) : 0;
  if (!VTERM_COLOR_IS_INDEXED(&colour)) return foreground ? 7 : 0;
  const int index = colour.indexed.idx;
  return foreground && bold && index < 8 ? index + 8 : index;
}

}  // namespace

TerminalScreen::TerminalScreen(Feed feed, bool avatar)
    : feed_(feed), vt_(vterm_new(kRows, kColumns)), avatar_(avatar) {
  vterm_set_utf8(vt_, 1);
  VTermScreen* screen = vterm_obtain_screen(vt_);
  vterm_screen_enable_altscreen(screen, 1);
  vterm_screen_reset(screen, 1);
  // The callback runs inside vterm_input_write, with Take already holding the mutex, so it appends
  // without locking.
  vterm_output_set_callback(
      vt_,
      [](const char* bytes, size_t length, void* self) {
        static_cast<TerminalScreen*>(self)->answers_.append(bytes, length);
      },
      this);
}

TerminalScreen::~TerminalScreen() {
  vterm_free(vt_);
}

std::string TerminalScreen::TakeAnswers() {
  std::lock_guard lock(mutex_);
  return std::exchange(answers_, {});
}

// The telnet state outlives the call, so a command split between two pieces is still taken out
// whole.
void TerminalScreen::Take(std::string_view bytes) {
  std::lock_guard lock(mutex_);
  for (char c : bytes) TakeByte(static_cast<unsigned char>(c));
}

// Telnet's commands are the line's, not the caller's screen's: an IAC and
// what follows it, an option negotiation, a subnegotiation up to IAC SE.
void TerminalScreen::TakeByte(unsigned char b) {
  if (feed_ != Feed::kUtf8) {
    switch (telnet_) {
      case 1:  // after IAC
        // 255 251 1 goes through states 1 and 2 back to 0 and leaves nothing, while 255 255 stands
        // for one data byte of 255, which goes on to the screen.
        telnet_ = b == kIac ? 0 : b == kSb ? 3 : (b >= kWill && b <= kDont) ? 2 : 0;
        if (b != kIac) return;
        break;
      case 2:  // the option of a negotiation
        telnet_ = 0;
        return;
      case 3:  // inside a subnegotiation
        if (b == kIac) telnet_ = 4;
        return;
      case 4:
        telnet_ = b == kSe ? 0 : 3;
        return;
      default:
        if (b == kIac) {
          telnet_ = 1;
          return;
        }
    }
  }
  // Kept before decoding, so a CP437 caller's text stays in CP437 here.
  received_.push_back(static_cast<char>(b));
  std::string decoded;
  if (avatar_) {
    decoder_.Take(b, decoded);
  } else {
    decoded.push_back(static_cast<char>(b));
  }
  std::string shown;
  for (char c : decoded) {
    const auto d = static_cast<unsigned char>(c);
    // Bytes below 0x80 pass unchanged, so escape sequences reach libvterm intact.
    if (feed_ == Feed::kTelnetCp437 && d >= 0x80) {
      AppendUtf8(&shown, Cp437ToUnicode(d));
    } else {
      shown.push_back(c);
    }
  }
  // libvterm holds a run of text on its stack a code point each, so an
  // AVATAR repeat's thousands of characters go in pieces.
  constexpr std::size_t kPiece = 1024;
  for (std::size_t at = 0; at < shown.size(); at += kPiece)
    vterm_input_write(vt_, shown.data() + at, std::min(kPiece, shown.size() - at));
}

std::string TerminalScreen::RowLocked(int row) const {
  if (row < 1 || row > kRows) return {};
  VTermScreen* screen = vterm_obtain_screen(vt_);
  std::string text;
  for (int column = 0; column < kColumns; ++column) {
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row - 1, column}, &cell);
    if (cell.width == 0) continue;  // the right half of a wide character
    // An empty cell holds 0 and becomes a blank, which keeps later text in its column.
    AppendUtf8(&text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
  }
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

std::string TerminalScreen::Row(int row) const {
  std::lock_guard lock(mutex_);
  return RowLocked(row);
}

Cell TerminalScreen::CellAt(int row, int column) const {
  std::lock_guard lock(mutex_);
  Cell result;
  // Outside the screen the caller gets a default Cell, not an error.
  if (row < 1 || row > kRows || column < 1 || column > kColumns) return result;
  VTermScreenCell cell{};
  vterm_screen_get_cell(vterm_obtain_screen(vt_), VTermPos{row - 1, column - 1}, &cell);
  AppendUtf8(&result.text, cell.chars[0] == 0 ? ' ' : cell.chars[0]);
  result.foreground = ColourOf(cell.fg, true, cell.attrs.bold);
  result.background = ColourOf(cell.bg, false, false);
  result.blink = cell.attrs.blink;
  // Swapped after bold is applied and before PcColour, so both pairs of colours are as seen: bold
  // default text in reverse is 0 on 15.
  if (cell.attrs.reverse) std::swap(result.foreground, result.background);
  result.pcForeground = PcColour(result.foreground);
  result.pcBackground = PcColour(result.background);
  return result;
}

bool TerminalScreen::Shows(std::string_view text) const {
  std::lock_guard lock(mutex_);
  // Finds text that has since scrolled away or been overwritten. The rows catch what escape
  // sequences split in the stream, and CP437 characters asked for in UTF-8.
  if (received_.find(text) != std::string::npos) return true;
  for (int row = 1; row <= kRows; ++row)
    if (RowLocked(row).find(text) != std::string::npos) return true;
  return false;
}

std::string TerminalScreen::Received() const {
  std::lock_guard lock(mutex_);
  return received_;
}

}  // namespace moki::testing
