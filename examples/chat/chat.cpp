// chat: the sysop's chat and the caller's page, both services of the kit.
// Alt-C, the hot key the runtime leaves empty for a door to fill, opens the
// split-screen chat at any moment: the sysop types in the top half, the
// caller in the bottom half, both ends see both, Esc at the local keyboard
// ends it. P pages the sysop, within the BBS's paging hours; an answer
// (Alt-C) opens the same chat. Q leaves.
#include <moki/door.h>

#include <string>

namespace {

void ShowWelcome(moki::Door& door) {
  door.ClearScreen();
  door.SetForeground(11);
  door.WriteLine("The chat door");
  door.SetForeground(7);
  door.WriteLine("The sysop may break in for a chat at any moment (Alt-C).");
  door.Write("Press P to page the sysop, Q to leave.");
}

// What became of a page, for the caller.
void TellPage(moki::Door& door, const moki::Door::PageResult& page) {
  using Outcome = moki::Door::PageResult::Outcome;
  using Refusal = moki::Door::PageResult::Refusal;
  if (page.outcome == Outcome::kNotAnswered) {
    door.WriteLine("The sysop did not answer; the BBS will remember you asked.");
  } else if (page.refusal == Refusal::kOff) {
    door.WriteLine("The sysop cannot be paged at the moment.");
  } else if (page.refusal == Refusal::kOutsideHours) {
    door.WriteLine("The sysop can be paged today from " + page.hoursStart + " to " + page.hoursEnd +
                   ".");
  }
  door.Write("Press a key.");
  door.GetKey();
}

void ChatDoor(moki::Door& door) {
  door.AddDropFileTypes(door.DropFileArgument());
  door.StartSession();
  // A hot key is a procedure in the DoorHooks table by the key's scan code;
  // set after StartSession, it stays until the door ends. The chat leaves
  // the screen to the door, which draws its own again.
  door.SetHotKey(moki::scan::kAltC, [&door] {
    door.SysopChat();
    ShowWelcome(door);
  });
  ShowWelcome(door);
  for (;;) {
    const char key = door.GetKey();
    if (key == 'q' || key == 'Q') return;
    if (key == 'p' || key == 'P') {
      // The reason is the sysop's to read, on the status line.
      const moki::Door::PageResult page = door.PageSysop("the chat door");
      if (page.outcome != moki::Door::PageResult::Outcome::kAnswered) TellPage(door, page);
      ShowWelcome(door);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr moki::DoorInfo kInfo{"chat", "1.0", ""};
  return moki::RunDoor(kInfo, argc, argv, ChatDoor);
}
