// chat: a sysop chat on the Alt-C hot key, the slot the runtime leaves
// empty for a door to fill. The screen splits in two: what the sysop types
// at the local keyboard fills the top half, what the caller types the
// bottom half, and both ends see both. Esc at the local keyboard ends it.
// The door around it only waits for the caller to leave with Q.
#include <moki/door.h>

#include <functional>
#include <string>

namespace {

// The two halves, by rows of the caller's 80 by 24 screen. Row 1 holds
// the chat's title, row 12 the divider; rows 23 and 24 stay free, where
// the sysop's screen shows the status line.
struct Half {
  uint8_t top, bottom, colour;
  uint8_t column = 1, row = 0;  // where its next character goes
};

class SysopChat {
 public:
  SysopChat(moki::Door& door, std::function<void()> redraw)
      : door_(door), redraw_(std::move(redraw)) {}

  // The hot key's procedure. It runs inside whatever call of the door was
  // waiting (here GetKey); while it runs no other hot key starts.
  void Run() {
    Open();
    for (;;) {
      const char key = door_.GetKey();
      const bool local = door_.LastKeyLocal();
      if (key == '\0') {  // an extended key: its scan code follows, unused
        door_.GetKey();
        continue;
      }
      if (local && key == '\x1b') break;
      Type(local ? sysop_ : caller_, key);
    }
    Close();
  }

 private:
  void Open() {
    sysop_ = {2, 11, 14};    // yellow
    caller_ = {13, 22, 11};  // light cyan
    door_.ClearScreen();
    door_.SetForeground(15);
    // ChatEnterText and ChatLeaveText are the BBS's own words for it, in
    // the caller's language.
    door_.Write(door_.ChatEnterText());
    door_.MoveCursor(1, 12);
    door_.SetForeground(8);
    door_.SendRepeated('\xc4', 79);  // a line of CP437's box-drawing bar
  }

  void Close() {
    door_.ClearScreen();
    door_.SetForeground(15);
    door_.WriteLine(door_.ChatLeaveText());
    door_.DoorDelay(1000);
    redraw_();  // the door's own screen again
  }

  void Type(Half& half, char key) {
    if (half.row == 0) half.row = half.top;
    if (key == '\r') {
      NewLine(half);
    } else if (key == '\b') {
      if (half.column > 1) {
        --half.column;
        door_.MoveCursor(half.column, half.row);
        door_.Write(" ");
      }
    } else if (static_cast<unsigned char>(key) >= ' ') {
      door_.MoveCursor(half.column, half.row);
      door_.SetForeground(half.colour);
      // Verbatim: a grave accent the other side typed shows as one.
      door_.Write(moki::Door::Verbatim(std::string(1, key)));
      if (++half.column > 79) NewLine(half);
    }
  }

  // The next row of the half; past its last row the half is wiped and
  // starts again at its top.
  void NewLine(Half& half) {
    half.column = 1;
    if (++half.row <= half.bottom) return;
    for (uint8_t row = half.top; row <= half.bottom; ++row) {
      door_.MoveCursor(1, row);
      door_.ClearToEol();
    }
    half.row = half.top;
  }

  moki::Door& door_;
  std::function<void()> redraw_;
  Half sysop_{}, caller_{};
};

void ShowWelcome(moki::Door& door) {
  door.ClearScreen();
  door.SetForeground(11);
  door.WriteLine("The chat door");
  door.SetForeground(7);
  door.WriteLine("The sysop may break in for a chat at any moment (Alt-C).");
  door.Write("Press Q to leave.");
}

void ChatDoor(moki::Door& door) {
  door.AddDropFileTypes(door.DropFileArgument());
  door.StartSession();
  SysopChat chat(door, [&door] { ShowWelcome(door); });
  // A hot key is a procedure in the DoorHooks table by the key's scan code;
  // set after StartSession, it stays until the door ends.
  door.SetHotKey(moki::scan::kAltC, [&chat] { chat.Run(); });
  ShowWelcome(door);
  for (;;) {
    const char key = door.GetKey();
    if (key == 'q' || key == 'Q') return;
  }
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr moki::DoorInfo kInfo{"chat", "1.0", ""};
  return moki::RunDoor(kInfo, argc, argv, ChatDoor);
}
