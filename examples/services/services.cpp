// services: a sampler of the kit's door services, one key each: formatted
// text in named colours, a box, a window that puts the screen back, a long
// text paged with the BBS's More prompt, a line added to a file shared by
// every node, the BBS's places, and the caller's time and flags changed.
#include <moki/door.h>

#include <string>

namespace {

void Menu(moki::Door& door) {
  door.ClearScreen();
  door.SetColours(moki::Colour::kLightCyan, moki::Colour::kBlack);
  door.WriteLine("Services");
  door.SetColours(moki::Colour::kLightGrey, moki::Colour::kBlack);
  door.WriteLine("[P]rint [B]ox [W]indow [M]ore [A]dd [V]iew [L]places [T]ime [F]lags [Q]uit");
}

// A field of 10 left, one of 5 right: the same columns on every line.
void Print(moki::Door& door) {
  door.SetColours(moki::Colour::kYellow, moki::Colour::kBlue);
  door.Print("{:<10}|{:>5}|{}", "Score", 42, '!');
  door.SetColours(moki::Colour::kLightGrey, moki::Colour::kBlack);
  door.WriteLine();
}

// The window saves what is under it; closing it (here at the end of the
// scope) puts the screen back at both ends.
void Window(moki::Door& door) {
  moki::Box box{20, 5, 40, 6, true, "Window", 0x1F};
  std::optional<moki::Door::Window> window = door.OpenWindow(box);
  if (!window) return;
  door.MoveCursor(22, 7);
  door.Write("Press a key to close.");
  door.GetKey();
}

void Paged(moki::Door& door) {
  std::string text;
  for (int i = 1; i <= 40; ++i) text += moki::Format("Line {:>2}\r\n", i);
  const uint8_t answer = door.WritePaged(text);
  door.WriteLine(moki::Format("Paged: {}", answer));
}

// The wall lives in the BBS's system directory, one line per entry.
std::string WallPath(moki::Door& door) {
  return door.Places().systemDirectory + "WALL.DAT";
}

void Add(moki::Door& door) {
  const std::string line =
      door.Facts().userName + "|node " + std::to_string(door.Facts().nodeNumber);
  if (door.AppendLine(WallPath(door), line) == moki::FileResult::kBusy)
    door.WriteLine("The wall is busy; try again.");
  else
    door.WriteLine("Added.");
}

void View(moki::Door& door) {
  moki::FileResult result;
  const std::optional<std::string> wall = door.ReadFile(WallPath(door), &result);
  if (!wall) {
    door.WriteLine(result == moki::FileResult::kNotFound ? "The wall is empty." : "No wall.");
    return;
  }
  // What callers wrote is shown as it stands, a line at a time.
  std::string shown;
  std::size_t at = 0;
  while (at < wall->size()) {
    std::size_t end = wall->find('\n', at);
    if (end == std::string::npos) end = wall->size();
    shown += moki::Door::Verbatim(wall->substr(at, end - at)) + "\r\n";
    at = end + 1;
  }
  door.WritePaged(shown);
  door.WriteLine("End of the wall.");
}

void Places(moki::Door& door) {
  const moki::BbsPlaces places = door.Places();
  door.WriteLine(moki::Door::Verbatim("System: " + places.systemDirectory));
  door.WriteLine(moki::Door::Verbatim("Node: " + places.nodeDirectory));
}

// Both written back to the BBS at the end; the status line shows them now.
void Time(moki::Door& door) {
  door.AdjustTime(5);
  door.WriteLine(moki::Format("Time left: {}", door.Facts().timeLeft));
}

void Flags(moki::Door& door) {
  std::array<uint8_t, 4> flags = door.Flags();
  flags[0] |= 0x01;  // flag A1
  door.SetFlags(flags);
  door.WriteLine("Flags A: " + door.FlagText(door.Flags()[0]));
}

}  // namespace

int main(int argc, char** argv) {
  static const moki::DoorInfo info{"services", "1.0", ""};
  return moki::RunDoor(info, argc, argv, [](moki::Door& door) {
    door.AddDropFileTypes(door.DropFileArgument());
    door.StartSession();
    Menu(door);
    for (;;) {
      switch (door.GetKey() | 0x20) {
        case 'p':
          Print(door);
          break;
        case 'b':
          door.DrawBox({10, 10, 30, 5, false, "Box", 0x0E});
          break;
        case 'w':
          Window(door);
          break;
        case 'm':
          Paged(door);
          break;
        case 'a':
          Add(door);
          break;
        case 'v':
          View(door);
          break;
        case 'l':
          Places(door);
          break;
        case 't':
          Time(door);
          break;
        case 'f':
          Flags(door);
          break;
        case 'q':
          return;
      }
    }
  });
}
