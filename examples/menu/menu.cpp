// menu: a door built around a menu of single keys, the way most doors are.
// It shows colours through the terminal commands, takes its worded texts
// from the BBS's language prompts, waits with DoorDelay, and leaves before
// the caller's time runs out.
#include <moki/door.h>

#include <string>
#include <string_view>

namespace {

// Prompts are fetched by number from the caller's language file; the
// runtime holds an English default for each, used when the file lacks it.
constexpr uint16_t kMinutesPrompt = 40;      // "minutes"
constexpr uint16_t kPressEnterPrompt = 258;  // "Press (Enter) to continue:"

// Colours are the PC's: 0 black, 1 blue, 2 green, 3 cyan, 4 red, 5 magenta,
// 6 brown, 7 grey, and 8 to 15 their bright forms (14 yellow, 15 white).
// The runtime sends a colour change only when the colour changes, in the
// caller's emulation (ANSI, AVATAR, or nothing for a plain terminal).
void MenuItem(moki::Door& door, char key, std::string_view text) {
  door.SetForeground(15);
  door.Write("  [");
  door.SetForeground(14);
  door.Write(std::string(1, key));
  door.SetForeground(15);
  door.Write("] ");
  door.SetForeground(7);
  door.WriteLine(text);
}

void ShowMenu(moki::Door& door) {
  door.ClearScreen();  // both screens, and any waiting node messages
  door.SetForeground(11);
  door.WriteLine("The Menu Door");
  door.WriteLine();
  MenuItem(door, 'T', "Time left");
  MenuItem(door, 'C', "Countdown");
  MenuItem(door, 'Q', "Quit to the BBS");
  door.WriteLine();
  door.Write("Your choice: ");
}

// GetKey waits without using the processor. While it waits the runtime
// keeps the session: the caller's time is charged, the sysop's hot keys
// work, and a caller idle too long is warned and then disconnected by the
// inactivity watch; the door need not do any of that itself.
void WaitForEnter(moki::Door& door) {
  door.Write(door.GetPrompt(kPressEnterPrompt));
  while (door.GetKey() != '\r') {
  }
  door.WriteLine();
}

void TimeLeft(moki::Door& door) {
  // Two ways to the same fact: from the session record, and as the ^K O
  // code (bytes 11 and 'O'), which the runtime fills in on the way out.
  const moki::SessionFacts facts = door.Facts();
  door.WriteLine("You have " + std::to_string(facts.timeLeft) + " " +
                 door.GetPrompt(kMinutesPrompt) + " left.");
  door.WriteLine("(The BBS says \x0bO.)");
  WaitForEnter(door);
}

void Countdown(moki::Door& door) {
  for (int n = 3; n > 0; --n) {
    door.Write(std::to_string(n) + "... ");
    door.DoorDelay(300);  // a wait that keeps the session alive
  }
  door.WriteLine("Lift-off!");
  WaitForEnter(door);
}

void Menu(moki::Door& door) {
  // Besides RemoteAccess, take the call from a DOOR32.SYS, DOOR.SYS or
  // DORINFO1.DEF, named on the command line or in the node directory.
  door.AddDropFileTypes(door.DropFileArgument());
  door.StartSession();
  for (;;) {
    // The runtime ends the door itself when the time is used up. A door
    // that wants a word of goodbye first watches the time on its own.
    if (door.Facts().timeLeft < 2) {
      door.WriteLine("Your time is nearly up. Goodbye!");
      door.DoorDelay(1000);
      return;
    }
    ShowMenu(door);
    const char key = door.GetKey();
    if (key == '\0') {  // an extended key (an arrow, F1...): 0, then its scan code
      door.GetKey();
      continue;
    }
    door.WriteLine(moki::Door::Verbatim(std::string(1, key)));
    switch (key) {
      case 'T':
      case 't':
        TimeLeft(door);
        break;
      case 'C':
      case 'c':
        Countdown(door);
        break;
      case 'Q':
      case 'q':
        return;  // a normal end: the session goes back to the BBS
      default:
        door.WriteLine("No such choice.");
        door.DoorDelay(700);
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr moki::DoorInfo kInfo{"menu", "1.0", ""};
  return moki::RunDoor(kInfo, argc, argv, Menu);
}
