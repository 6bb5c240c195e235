// oneliner: the one-liner wall. Every node of the BBS shares one file,
// ONELINER.DAT in the system directory, an entry a line:
// YYYY-MM-DD|caller name|text. The caller sees the last ten entries and a
// menu of hot keys: A adds a line of at most 60 characters, V pages
// through the whole wall with the BBS's More prompt, Q goes back.
#include <moki/door.h>

#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace {

constexpr std::size_t kShownEntries = 10;
constexpr uint8_t kLongestText = 60;

std::string WallPath(moki::Door& door) {
  return door.Places().systemDirectory + "ONELINER.DAT";
}

// The entries, oldest first; a wall nobody wrote on yet is no file at all.
std::vector<std::string> Entries(moki::Door& door) {
  const std::string wall = door.ReadFile(WallPath(door)).value_or("");
  std::vector<std::string> entries;
  for (std::size_t at = 0, end; at < wall.size(); at = end + 1) {
    end = wall.find('\n', at);
    if (end == std::string::npos) end = wall.size();
    std::string entry = wall.substr(at, end - at);
    if (!entry.empty() && entry.back() == '\r') entry.pop_back();
    if (!entry.empty()) entries.push_back(entry);
  }
  return entries;
}

// The colours are the door's own grave codes; the fields are what callers
// typed, so Verbatim makes sure no code in them acts.
std::string Shown(const std::string& entry) {
  const std::size_t name = entry.find('|');
  const std::size_t text = name == std::string::npos ? name : entry.find('|', name + 1);
  if (text == std::string::npos) return "`F7:" + moki::Door::Verbatim(entry) + "\r\n";
  return "`F3:" + moki::Door::Verbatim(entry.substr(0, name)) +
         " `F14:" + moki::Door::Verbatim(entry.substr(name + 1, text - name - 1)) +
         "`F7: " + moki::Door::Verbatim(entry.substr(text + 1)) + "\r\n";
}

void ShowWall(moki::Door& door) {
  const std::vector<std::string> entries = Entries(door);
  door.ClearScreen();
  door.SetColours(moki::Colour::kLightCyan, moki::Colour::kBlack);
  door.WriteLine("The One-Liner Wall");
  door.WriteLine();
  if (entries.empty()) door.WriteLine("`F7:Nobody has written here yet. Be the first!");
  const std::size_t first = entries.size() > kShownEntries ? entries.size() - kShownEntries : 0;
  for (std::size_t i = first; i < entries.size(); ++i) door.Write(Shown(entries[i]));
}

void ViewAll(moki::Door& door) {
  std::string all;
  for (const std::string& entry : Entries(door)) all += Shown(entry);
  door.WriteLine();
  door.WritePaged(all.empty() ? "The wall is empty.\r\n" : all);
}

// True when the line went on the wall (the wall is then shown again).
bool Add(moki::Door& door) {
  door.Write("\r\n`F15:Your line: ");
  moki::Door::InputOptions field;
  field.maxLength = kLongestText;
  field.colour = 0x1f;  // bright white on blue
  const std::optional<std::string> text = door.InputText(field);
  door.WriteLine();
  if (!text || text->empty()) return false;  // Esc, or nothing typed
  const moki::TimeOfDay now = door.Now();
  char date[16];
  std::snprintf(date, sizeof date, "%04d-%02d-%02d", now.year, now.month, now.day);
  // One atomic append under the wall's lock: another node's line may come
  // before or after this one, never inside it.
  const std::string entry = std::string(date) + "|" + door.Facts().userName + "|" + *text;
  if (door.AppendLine(WallPath(door), entry) != moki::FileResult::kOk) {
    door.WriteLine("`F12:The wall is busy; your line was not added. Please try again.");
    return false;
  }
  door.WriteLog("Oneliner: added \"" + *text + "\"");
  return true;
}

void Wall(moki::Door& door) {
  door.AddDropFileTypes(door.DropFileArgument());
  door.StartSession();
  door.SetUserDoes("Writing on the one-liner wall");
  // When the time is up the runtime ends the call after this hook: a word
  // of the wall's own, then the BBS's usual notice.
  moki::Door::TimeHookProc warning = door.TimeHook();
  door.SetTimeHook([&door, warning](uint16_t minutesLeft) {
    if (minutesLeft == 0) door.WriteLine("\r\n`F14:Your time is up. Thanks for visiting the wall!");
    if (warning) warning(minutesLeft);
  });
  for (bool redraw = true;;) {
    if (redraw) ShowWall(door);
    redraw = true;
    switch (door.HotKeyMenu("\r\n`F15:[A]`F7:dd a line  `F15:[V]`F7:iew all  `F15:[Q]`F7:uit: ",
                            "AVQ")) {
      case 'A':
        redraw = Add(door);
        break;
      case 'V':
        ViewAll(door);
        redraw = false;  // the menu comes under what was paged
        break;
      default:
        door.WriteLine("\r\nGoodbye!");
        return;
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  static constexpr moki::DoorInfo kInfo{"oneliner", "1.0", ""};
  return moki::RunDoor(kInfo, argc, argv, Wall);
}
