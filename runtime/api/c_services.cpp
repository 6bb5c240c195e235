// The door services of <moki/moki.h> beyond the runtime's own calls:
// formatted output, colours, boxes and windows, paged text, shared data
// files, the BBS's places and the writable parts of the caller's record.
// Arguments are checked before anything is drawn, so a bad box draws
// nothing; the work goes to the runtime's parts, an end met inside becomes
// MOKI_ENDED and is kept on the handle as in c_api.cpp.
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/api/c_door.h"
#include "runtime/api/c_guard.h"
#include "runtime/api/door_access.h"
#include "runtime/runtime.h"
#include "runtime/services/shared_files.h"
#include "support/program_end.h"
#include "support/text.h"

// What moki_window_open hands out and moki_window_close takes back: the screen cells, colour and
// cursor from before the box was drawn. The C caller owns it until the close, which frees it.
struct moki_window {
  moki::WindowSnapshot saved;
};

// The slot an update function fills through moki_content_set. The set flag keeps "new content of
// no bytes" apart from "no new content", which an empty string alone could not show.
struct moki_content {
  std::string bytes;
  bool set = false;
};

namespace {

using moki::c_api::Field;

using moki::DoorAccess;
using moki::ProgramEnd;
using moki::Runtime;

// As c_api.cpp's: an end already reached answers at once for a call that
// acts; an end inside is kept; any other exception is the runtime's failure.
template <typename F>
moki_status Run(moki_door* d, bool acts, F&& call) {
  if (d == nullptr) return MOKI_BAD_ARGUMENT;
  // With acts false the call goes on after the end, so a door that has lost its caller can still
  // save its data and read its settings.
  if (DoorAccess::EndOf(d->door) != nullptr && acts) return MOKI_ENDED;
  return moki::c_api::Guarded(d, [&] { return call(DoorAccess::RuntimeOf(d->door)); });
}

// For calls that draw or change the session. It does not test whether the session has started; a
// call that needs this asks for itself.
template <typename F>
moki_status Acting(moki_door* d, F&& call) {
  return Run(d, true, std::forward<F>(call));
}

// For calls that must still work once the door has ended. The file calls use it too, those that
// write included.
template <typename F>
moki_status Reading(moki_door* d, F&& call) {
  return Run(d, false, std::forward<F>(call));
}

// --- Boxes and windows -------------------------------------------------------

constexpr int kColumns = 80;
// The full screen. LastRow gives the smaller limit that holds while the status line shows.
constexpr int kRows = 25;

// Checks the box against the full screen, whatever the session. Both sides need at least 2 cells
// for the corners. The far edges count the first cell: column 71 with width 10 ends at 71 + 10 - 1
// = 80 and fits, while column 72 does not.
bool BoxFits(const moki_box* box) {
  if (box == nullptr || box->size < sizeof(moki_box) || box->size > sizeof(moki_box)) return false;
  if (box->width < 2 || box->height < 2 || box->column < 1 || box->row < 1) return false;
  return box->column + box->width - 1 <= kColumns && box->row + box->height - 1 <= kRows;
}

// Whether the box can be drawn where it is for this caller: a plain
// terminal has no cursor to place, and rows 24 and 25 belong to the status
// line while it shows.
int LastRow(Runtime& rt) {
  // A status page below 10 means the status line is showing. Before the session starts all 25 rows
  // count.
  return rt.flags.runtimeStarted && rt.exitInfo.record.StatusPage() < 10 ? 23 : kRows;
}

// The checks that depend on the caller, so they run inside the call and not with the argument
// checks. With the status line showing, a box at row 20 may be 4 high (last row 23) but not 5.
// Before the session starts neither terminal nor rows are tested.
moki_status Placeable(Runtime& rt, const moki_box& box) {
  if (!rt.flags.runtimeStarted) return MOKI_OK;
  if (!rt.flags.ansiCaller && !rt.flags.avatarCaller) return MOKI_REFUSED;
  return box.row + box.height - 1 <= LastRow(rt) ? MOKI_OK : MOKI_BAD_ARGUMENT;
}

// An attribute as the terminal commands take it: blink as foreground + 16.
void SetAttribute(moki::DoorHandle& door, uint8_t attr) {
  // For 0x9E the low half gives 14 and the blink bit adds 16, so the foreground is 30; the
  // background is 9 & 7 = 1, which drops the blink bit.
  door.SetForeground(static_cast<uint8_t>((attr & 0x0F) + ((attr & 0x80) ? 16 : 0)));
  door.SetBackground(static_cast<uint8_t>((attr >> 4) & 0x07));
}

// CP437's line-drawing characters: corners (top left, top right, bottom
// left, bottom right), then the horizontal and the vertical line.
struct BoxCharacters {
  char tl, tr, bl, br, h, v;
};
constexpr BoxCharacters kSingle{'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'};
constexpr BoxCharacters kDouble{'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'};

// Draws top, middle rows and bottom, moving the cursor for each row, since the box may start at
// any column. The box must have passed BoxFits: a width below 2 would make inner negative. Any
// lines value other than MOKI_BOX_DOUBLE draws single lines. The colour set here stays in force
// afterwards.
void DrawBox(moki::DoorHandle& door, const moki_box& box) {
  const BoxCharacters& ch = box.lines == MOKI_BOX_DOUBLE ? kDouble : kSingle;
  const int inner = box.width - 2;
  std::string top(static_cast<std::size_t>(inner), ch.h);
  // The title is framed by a blank on both sides, so fewer than 3 inner cells leave no room for
  // even one character and the plain line is drawn.
  if (box.title != nullptr && box.title[0] != '\0' && inner >= 3) {
    std::string title = moki::DoorHandle::Verbatim(box.title);
    // Verbatim doubles a grave accent; the cut counts shown characters.
    std::string shown;
    std::size_t count = 0;
    // Stops once the title and its two blanks fill the inner width: with 10 inner cells at most 8
    // characters are shown. A doubled grave accent is copied as a pair but counted once, so the
    // cut cannot split it.
    for (std::size_t i = 0; i < title.size() && count + 2 < static_cast<std::size_t>(inner); ++i) {
      shown += title[i];
      if (title[i] == '\x60') shown += title[++i];
      ++count;
    }
    // Centres the title. With 10 inner cells and "Menu", count is 4 and at is (10 - 6) / 2 = 2,
    // leaving 10 - 2 - 4 - 2 = 2 line cells on the right. An odd cell left over goes to the right.
    const std::size_t at = (static_cast<std::size_t>(inner) - (count + 2)) / 2;
    top = std::string(at, ch.h) + " " + shown + " " +
          std::string(static_cast<std::size_t>(inner) - at - count - 2, ch.h);
  }
  SetAttribute(door, box.colour);
  door.MoveCursor(box.column, box.row);
  door.Write(std::string(1, ch.tl) + top + ch.tr);
  const std::string middle = ch.v + std::string(static_cast<std::size_t>(inner), ' ') + ch.v;
  for (int r = 1; r < box.height - 1; ++r) {
    door.MoveCursor(box.column, static_cast<uint8_t>(box.row + r));
    door.Write(middle);
  }
  door.MoveCursor(box.column, static_cast<uint8_t>(box.row + box.height - 1));
  // The last cell of the screen is left alone: writing it scrolls a terminal.
  std::string bottom = ch.bl + std::string(static_cast<std::size_t>(inner), ch.h) + ch.br;
  // True just for a box that ends at row 25, column 80; its bottom right corner is then left out.
  if (box.row + box.height - 1 == kRows && box.column + box.width - 1 == kColumns)
    bottom.pop_back();
  door.Write(bottom);
}

// A saved cell as text the channel sends as it stands: a grave accent
// doubled, a control byte (a glyph on the PC screen, an action on a
// terminal) as a blank.
void AppendCell(std::string& run, char c) {
  // Compared as unsigned, because CP437 characters from 0x80 up may be negative as a plain char
  // and would then pass for control bytes.
  const auto b = static_cast<unsigned char>(c);
  if (b < 0x20 || b == 0x7F) {
    run += ' ';
    return;
  }
  run += c;
  if (c == '\x60') run += c;
}

// The caller's side of a window put back: the saved cells sent row by row,
// a run of one colour at a time; then the local screen restored exactly.
void PutBack(Runtime& rt, moki::DoorHandle& door, const moki::WindowSnapshot& s) {
  // Rows the status line took meanwhile are not the caller's to redraw.
  const int lastRow = LastRow(rt);
  // A window saved down to row 25 loses its last two rows here if the status line has come up
  // since. The local restore at the end still gets the whole snapshot.
  for (int k = 0; k < s.height && s.row + k <= lastRow; ++k) {
    door.MoveCursor(s.column, static_cast<uint8_t>(s.row + k));
    int c = 0;
    while (c < s.width) {
      // The screen's last cell is not sent, as in DrawBox. The outer test ends the row when a run
      // stopped just before that cell; without it the loop would go round with empty runs and c
      // standing still.
      if (s.row + k == kRows && s.column + c == kColumns) break;
      const uint8_t attr = s.cells[static_cast<std::size_t>(k) * s.width + c].attr;
      std::string run;
      // Gathers neighbouring cells of one attribute, so the colour commands go out once for the
      // run and not for each cell. The first cell always matches its own attribute, so c moves on
      // with each pass.
      while (c < s.width && s.cells[static_cast<std::size_t>(k) * s.width + c].attr == attr &&
             !(s.row + k == kRows && s.column + c == kColumns)) {
        AppendCell(run, static_cast<char>(s.cells[static_cast<std::size_t>(k) * s.width + c].ch));
        ++c;
      }
      SetAttribute(door, attr);
      door.Write(run);
    }
  }
  // The colour and cursor from the time of saving are sent after the rows, which changed both. The
  // local screen comes last, because the writes above pass through the door's own output and would
  // otherwise overwrite what was restored.
  SetAttribute(door, s.sentAttr);
  door.MoveCursor(s.cursorColumn, s.cursorRow);
  rt.snapshots.RestoreWindow(s);
}

// The shared end of moki_append_line and moki_append_record. Reading lets it run after the door
// has ended. A sharing violation answers MOKI_BUSY, so the caller can tell a file in use from
// other failures; a missing file is not told apart here.
moki_status AppendBytes(moki_door* d, const char* path, std::string_view bytes) {
  return Reading(d, [&](Runtime& rt) {
    moki::SharedFiles shared(rt.platform.files, rt.platform.clock);
    const int err = shared.Append(path, bytes);
    if (err == moki::dos::kOk) return MOKI_OK;
    return err == moki::dos::kSharingViolation ? MOKI_BUSY : MOKI_FILE_ERROR;
  });
}

// The answer for reading, replacing and updating. Unlike AppendBytes it reports a missing file as
// MOKI_NOT_FOUND, which a door may take as "no data yet".
moki_status FileAnswer(int err) {
  switch (err) {
    case moki::dos::kOk:
      return MOKI_OK;
    case moki::dos::kSharingViolation:
      return MOKI_BUSY;
    case moki::dos::kFileNotFound:
      return MOKI_NOT_FOUND;
    default:
      return MOKI_FILE_ERROR;
  }
}

}  // namespace

extern "C" {

// --- Formatted output and colours ------------------------------------------

moki_status moki_set_colours(moki_door* d, uint8_t foreground, uint8_t background) {
  // Both colours are tested before either is sent, so a bad background does not leave the
  // foreground changed.
  if (foreground > MOKI_WHITE || background > MOKI_LIGHT_GREY) return MOKI_BAD_ARGUMENT;
  return Acting(d, [&](Runtime&) {
    d->door.SetForeground(static_cast<uint8_t>(foreground));
    d->door.SetBackground(static_cast<uint8_t>(background));
    return MOKI_OK;
  });
}

// Formats into a small stack buffer first and goes to the heap for longer texts, then writes the
// whole text in one call. Formatting happens before the door is entered, so a bad format is
// reported even when the door has ended.
moki_status moki_vprintf(moki_door* d, const char* format, va_list arguments) {
  if (d == nullptr || format == nullptr) return MOKI_BAD_ARGUMENT;
  char small[256];
  va_list again;
  // The first vsnprintf uses up its argument list, so a second pass needs its own copy. The copy
  // is ended on both ways out.
  va_copy(again, arguments);
  const int n = std::vsnprintf(small, sizeof small, format, arguments);
  if (n < 0) {
    va_end(again);
    return MOKI_BAD_ARGUMENT;
  }
  std::string text;
  // vsnprintf returns the full length without the NUL, even when it cut the text. A result of 255
  // fits the 256 bytes; 256 was cut and is formatted again.
  if (static_cast<std::size_t>(n) < sizeof small) {
    text.assign(small, static_cast<std::size_t>(n));
  } else {
    // One byte more than the text for the NUL that vsnprintf writes; the second resize takes it
    // off, so it is not sent.
    text.resize(static_cast<std::size_t>(n) + 1);
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(n));
  }
  va_end(again);
  return Acting(d, [&](Runtime&) {
    d->door.Write(text);
    return MOKI_OK;
  });
}

moki_status moki_printf(moki_door* d, const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  const moki_status status = moki_vprintf(d, format, arguments);
  va_end(arguments);
  return status;
}

// --- Boxes and windows -----------------------------------------------------

moki_status moki_draw_box(moki_door* d, const moki_box* box) {
  // Looked at ahead of BoxFits, which also rejects a wrong size but would make it
  // MOKI_BAD_ARGUMENT. A null box falls through to that answer.
  if (box != nullptr && (box->size < sizeof(moki_box) || box->size > sizeof(moki_box)))
    return MOKI_BAD_SIZE;
  if (!BoxFits(box)) return MOKI_BAD_ARGUMENT;
  return Acting(d, [&](Runtime& rt) {
    if (const moki_status placed = Placeable(rt, *box); placed != MOKI_OK) return placed;
    DrawBox(d->door, *box);
    return MOKI_OK;
  });
}

// Saves what lies under the box, draws the box over it and hands the saved cells to the caller. On
// any status but MOKI_OK *window is not written, so there is nothing to close.
moki_status moki_window_open(moki_door* d, const moki_box* box, moki_window** window) {
  if (window == nullptr) return MOKI_BAD_ARGUMENT;
  if (box != nullptr && (box->size < sizeof(moki_box) || box->size > sizeof(moki_box)))
    return MOKI_BAD_SIZE;
  if (!BoxFits(box)) return MOKI_BAD_ARGUMENT;
  return Acting(d, [&](Runtime& rt) {
    if (const moki_status placed = Placeable(rt, *box); placed != MOKI_OK) return placed;
    // Held by the unique_ptr until the box is drawn: if the caller hangs up during the drawing,
    // the exception frees the window and the C side does not receive it.
    auto made = std::make_unique<moki_window>();
    // Must come before DrawBox, or the snapshot would hold the box instead of what it covers.
    made->saved = rt.snapshots.SaveWindow(box->column, box->row, box->width, box->height);
    DrawBox(d->door, *box);
    *window = made.release();
    return MOKI_OK;
  });
}

// Puts the saved cells back and frees the window. Windows that overlap must be closed in the
// reverse order of opening, since each snapshot holds the screen as it was when that window
// opened.
moki_status moki_window_close(moki_door* d, moki_window* window) {
  if (window == nullptr) return MOKI_BAD_ARGUMENT;
  // Taken over before the door is looked at, so the window is freed even when the call answers
  // MOKI_ENDED or MOKI_BAD_ARGUMENT for a null door. The handle must not be used again after any
  // of these.
  std::unique_ptr<moki_window> held(window);
  return Acting(d, [&](Runtime& rt) {
    PutBack(rt, d->door, held->saved);
    return MOKI_OK;
  });
}

// --- Paged text --------------------------------------------------------------

moki_status moki_write_paged(moki_door* d, const char* text, size_t length, const char* stopKeys,
                             moki_display_outcome* outcome, char* stopKey) {
  if ((text == nullptr && length > 0) || outcome == nullptr) return MOKI_BAD_ARGUMENT;
  return Acting(d, [&](Runtime& rt) {
    if (!rt.flags.runtimeStarted) return MOKI_REFUSED;
    // Null stop keys stand for "sS"; an empty string is passed on as an empty set.
    const uint8_t answer = rt.display.ShowText(std::string_view(text ? text : "", length),
                                               moki::CutTo(stopKeys ? stopKeys : "sS"), true);
    // One byte carries two kinds of answer: values up to kAnsweredNo are outcomes and are cast as
    // they are, larger ones are the key that stopped the text. stopKey is written just in the
    // second case.
    if (answer <= moki::DisplayFiles::kAnsweredNo) {
      *outcome = static_cast<moki_display_outcome>(answer);
    } else {
      *outcome = MOKI_DISPLAY_STOPPED;
      if (stopKey != nullptr) *stopKey = static_cast<char>(answer);
    }
    return MOKI_OK;
  });
}

// --- Shared data files -----------------------------------------------------

moki_status moki_append_line(moki_door* d, const char* path, const char* text) {
  // A line end inside the text is refused, so one call adds exactly one line. The text and its CR
  // LF then go to the file in a single append.
  if (path == nullptr || text == nullptr || std::strpbrk(text, "\r\n") != nullptr)
    return MOKI_BAD_ARGUMENT;
  return AppendBytes(d, path, std::string(text) + "\r\n");
}

// The bytes go in as they are, NULs included, with no line end added.
moki_status moki_append_record(moki_door* d, const char* path, const void* bytes, size_t length) {
  if (path == nullptr || (bytes == nullptr && length > 0)) return MOKI_BAD_ARGUMENT;
  return AppendBytes(d, path, std::string_view(static_cast<const char*>(bytes), length));
}

moki_status moki_read_file(moki_door* d, const char* path, char* buffer, size_t size,
                           size_t* length) {
  if (path == nullptr || buffer == nullptr) return MOKI_BAD_ARGUMENT;
  return Reading(d, [&](Runtime& rt) {
    moki::SharedFiles shared(rt.platform.files, rt.platform.clock);
    std::string content;
    if (const int err = shared.Read(path, &content)) return FileAnswer(err);
    // Set before the size test, so a call that answers MOKI_TOO_SMALL has told the caller the
    // length; the buffer needs one byte more for the NUL. A file of 100 bytes needs 101. The file
    // may have grown by the next call, so that one can be too small again.
    if (length != nullptr) *length = content.size();
    if (size < content.size() + 1) return MOKI_TOO_SMALL;
    std::memcpy(buffer, content.data(), content.size());
    buffer[content.size()] = '\0';
    return MOKI_OK;
  });
}

moki_status moki_replace_file(moki_door* d, const char* path, const void* bytes, size_t length) {
  if (path == nullptr || (bytes == nullptr && length > 0)) return MOKI_BAD_ARGUMENT;
  return Reading(d, [&](Runtime& rt) {
    moki::SharedFiles shared(rt.platform.files, rt.platform.clock);
    return FileAnswer(
        shared.Replace(path, std::string_view(static_cast<const char*>(bytes), length)));
  });
}

// Copies the bytes, so the update function may pass a local buffer. A second call replaces the
// first, and a length of 0 still counts as content.
moki_status moki_content_set(moki_content* next, const void* bytes, size_t length) {
  if (next == nullptr || (bytes == nullptr && length > 0)) return MOKI_BAD_ARGUMENT;
  next->bytes.assign(static_cast<const char*>(bytes), length);
  next->set = true;
  return MOKI_OK;
}

// Lets the C function see the file's content and offer a new one through moki_content_set. The
// content pointer and the moki_content belong to this call and must not be kept after the function
// returns.
moki_status moki_update_file(moki_door* d, const char* path, moki_update_fn update, void* user) {
  if (path == nullptr || update == nullptr) return MOKI_BAD_ARGUMENT;
  return Reading(d, [&](Runtime& rt) {
    moki::SharedFiles shared(rt.platform.files, rt.platform.clock);
    int answer = MOKI_OK;
    const int err =
        shared.Update(path, [&](const std::string& content, bool existed, std::string* next) {
          moki_content made;
          answer = update(content.c_str(), content.size(), existed ? 1 : 0, &made, user);
          // Nothing is offered for writing when the function answers anything but MOKI_OK, even if
          // it set content first, or when it set none.
          if (answer != MOKI_OK || !made.set) return false;
          *next = std::move(made.bytes);
          return true;
        });
    // A file error is reported ahead of the function's own answer, which says nothing about
    // whether the file work succeeded.
    if (err != moki::dos::kOk) return FileAnswer(err);
    // The function may itself have called the door and met the end there; that inner call kept it
    // and returned a status. Throwing it again lets Guarded answer MOKI_ENDED for this call too.
    if (const ProgramEnd* end = DoorAccess::EndOf(d->door)) throw *end;
    return static_cast<moki_status>(answer);
  });
}

// --- The BBS's places ------------------------------------------------------

moki_status moki_places(moki_door* d, moki_bbs_places* places) {
  if (places == nullptr) return MOKI_BAD_ARGUMENT;
  if (places->size < sizeof(moki_bbs_places) || places->size > sizeof(moki_bbs_places))
    return MOKI_BAD_SIZE;
  return Reading(d, [&](Runtime& rt) {
    // Filled apart and copied out at the end, so an exception on the way leaves the caller's
    // struct as it was. Starting from zero leaves both text directories empty when the BBS is not
    // RemoteAccess.
    moki_bbs_places out{};
    out.size = places->size;
    const bool remoteAccess =
        rt.flags.runtimeStarted && rt.config.detectedBbs == moki::BbsConfig::kRemoteAccess;
    const moki::PString& start = rt.kit.startDirectory;
    // These values stand for a RemoteAccess session: the system directory from its configuration
    // and the start directory as the node's.
    moki::PString system = rt.config.systemDirectory, node = start;
    if (!remoteAccess) {
      // Without a detected RemoteAccess the RA environment variable names the system directory;
      // unset or empty falls back to the start directory.
      const std::optional<std::string> ra = rt.platform.env.Get("RA");
      system = ra && !ra->empty() ? moki::AddBackslash(*ra) : start;
      const moki::PString& drop = rt.drop.dropFilePath;
      std::size_t at = drop.size();
      while (at > 0 && drop[at - 1] != '/' && drop[at - 1] != '\\') --at;
      // The scan left at just past the last separator, so the cut keeps it: "C:\N2\DROP.TXT" gives
      // at 6 and "C:\N2\". A drop file path without a separator, or an empty one, leaves the node
      // at the start directory.
      if (at > 0) node = rt.kit.FullPath(drop.substr(0, at));
    }
    Field(out.system_directory, system);
    Field(out.node_directory, node);
    Field(out.program_directory, rt.kit.programDirectory);
    if (remoteAccess) {
      const moki::PString language = rt.language.record.TextPath();
      const moki::PString text = rt.config.configRecord.TextPath();
      // An empty path stays empty, so the C side can see that none is set; a backslash added to it
      // would read as the root directory.
      Field(out.language_text_directory,
            language.empty() ? language : moki::AddBackslash(language));
      Field(out.text_directory, text.empty() ? text : moki::AddBackslash(text));
    }
    Field(out.drop_file, rt.drop.dropFilePath);
    std::memcpy(places, &out, places->size);
    return MOKI_OK;
  });
}

// --- The caller's record -----------------------------------------------------

moki_status moki_adjust_time(moki_door* d, int minutes) {
  // One day either way, which also keeps the cast to int16_t below from changing the number.
  if (minutes < -1440 || minutes > 1440) return MOKI_BAD_ARGUMENT;
  return Acting(d, [&](Runtime& rt) {
    if (!rt.flags.runtimeStarted) return MOKI_REFUSED;
    rt.sessionClock.AdjustTime(static_cast<int16_t>(minutes));
    // Asked for after the time has changed, so the status line is not drawn from the old time.
    rt.status.ShowStatusPage(static_cast<uint8_t>(rt.exitInfo.record.StatusPage() + 10));
    return MOKI_OK;
  });
}

// Copies four bytes out, so the array must have room for four. It still answers after the door has
// ended.
moki_status moki_flags(moki_door* d, uint8_t flags[4]) {
  if (flags == nullptr) return MOKI_BAD_ARGUMENT;
  return Reading(d, [&](Runtime& rt) {
    for (std::size_t i = 0; i < 4; ++i) flags[i] = rt.exitInfo.record.Flags(i);
    return MOKI_OK;
  });
}

// Replaces all four bytes; to change one bit, read them with moki_flags first and pass the rest
// back. Unlike the reading it needs a started session and a door that has not ended.
moki_status moki_set_flags(moki_door* d, const uint8_t flags[4]) {
  if (flags == nullptr) return MOKI_BAD_ARGUMENT;
  return Acting(d, [&](Runtime& rt) {
    if (!rt.flags.runtimeStarted) return MOKI_REFUSED;
    for (std::size_t i = 0; i < 4; ++i) rt.exitInfo.record.SetFlags(i, flags[i]);
    rt.status.ShowStatusPage(static_cast<uint8_t>(rt.exitInfo.record.StatusPage() + 10));
    return MOKI_OK;
  });
}

}  // extern "C"
