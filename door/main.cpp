// dravik: the fader door. The runtime takes the command line, builds the
// real platform and answers --help and --version.
#include <moki/door.h>

#include <optional>
#include <string>

#include "door/fader.h"

namespace {

constexpr const char* kHelp =
    "Usage: dravik [OPTION]... [DROPFILE | NODE]\n"
    "       dravik --check [OPTION]... [DROPFILE | NODE]\n"
    "       dravik --help | --version\n"
    "\n"
    "A fader door for a BBS: shows the lines of dravik.txt one at a time,\n"
    "fading in and out, to the caller and on the sysop's terminal.\n"
    "\n"
    "It finds RemoteAccess 2.00 by Config.RA (in the node directory or $RA);\n"
    "otherwise it reads DOOR32.SYS, DOOR.SYS or DORINFO1.DEF from the path\n"
    "DROPFILE, from the `dropfile` of moki.ini, or from the node directory.\n"
    "The drop file's directory is the node directory, wherever the door was\n"
    "started; without one, the current directory is. A bare number NODE (and\n"
    "no file of that name) is the node number.\n"
    "\n"
    "  -D FILE             the drop file (the same as DROPFILE)\n"
    "  -N NUMBER           the node number (the same as NODE)\n"
    "  -S HANDLE           the caller's line is this inherited socket\n"
    "  --line SETTING      the caller's line, in the forms of MOKI_COMn below\n"
    "  --charset NAME      the caller's character set: cp437, utf8 or auto\n"
    "  --console DEVICE    the sysop's terminal, or none\n"
    "  --config FILE       the settings file (moki.ini)\n"
    "Each also as --opt=VALUE. They win over the environment (-N as MOKI_NODE,\n"
    "-S and --line as MOKI_LINE, the others as MOKI_CHARSET, MOKI_CONSOLE,\n"
    "MOKI_CONFIG). A bad command line ends with exit code 64.\n"
    "\n"
    "dravik.cfg and dravik.txt are read from $DRAVIK_DIR, else the node\n"
    "directory, else beside the program, else from the installed share/dravik.\n"
    "\n"
    "--check reads what the call would read, looks at the caller's line without\n"
    "taking it, and prints what it found and each problem with its fix; it\n"
    "writes nothing. Exit 0 when ready, 1 otherwise.\n"
    "\n"
    "Environment: RA, DRAVIK_DIR, MOKI_COM1..MOKI_COMn (the caller's line:\n"
    "a device, fd:N[:raw], stdio[:telnet], listen:HOST:PORT,\n"
    "connect:HOST:PORT[:raw]), MOKI_LINE (the caller's line, whatever port the\n"
    "drop file names), MOKI_NODE, MOKI_CHARSET (the caller's character set:\n"
    "cp437, utf8 or auto), MOKI_CONSOLE (the sysop's terminal, or none),\n"
    "MOKI_CONFIG (the settings file, else moki.ini beside the drop file, in\n"
    "the node directory, beside the program, or in the install's etc/),\n"
    "MOKI_DRIVE_X (host directory for X:).\n"
    "\n"
    "The sysop's keys (F1-F10, Alt-Q, Alt-H, Alt-J, ...): SYSOP KEYS in dravik(1)\n"
    "and the table in the sysop's guide.\n"
    "\n"
    "See dravik(1) and moki(7).\n";

// For tests alone: DRAVIK_TEST_DIE=0 to 4 fixes the die that decides the
// closing credit (2 shows it), so a run takes the same time every time.
std::optional<int> PinnedDie(const moki::Door& door) {
  const std::optional<std::string> value = door.Environment("DRAVIK_TEST_DIE");
  // The size is tested before the first character is read, so an empty value is never indexed.
  // Unset, "", "7" and "02" all give no pin, and the clock-seeded die stays.
  if (!value || value->size() != 1 || (*value)[0] < '0' || (*value)[0] > '4') return {};
  // The digit's distance from '0' is the roll: "2" gives 2, which Fader::Main answers with the
  // closing credit. With a stepDelay of 50 that adds 5 * 50 + 2500 = 2750 ms to the run.
  return (*value)[0] - '0';
}

}  // namespace

int main(int argc, char** argv) {
  // The file list comes from a temporary Fader, whose constructor only keeps the door and sets up
  // the die. DoorFiles returns its paths by value, so they outlive it.
  static constexpr moki::DoorInfo kInfo{
      "dravik", "1.0", kHelp, [](moki::Door& door) { return moki::Fader(door).DoorFiles(); }};
  return moki::RunDoor(kInfo, argc, argv, [](moki::Door& door) {
    moki::Fader fader(door);
    // Set before Main, which hands it to AddDropFileTypes ahead of StartSession.
    fader.dropFile = door.DropFileArgument();
    // This follows the constructor, which installs the seeded die, and precedes Main, which rolls
    // once after the last line of text. The test is for a value being present, so a pinned 0
    // counts too. The lambda copies roll, which goes out of scope with this statement.
    if (const std::optional<int> roll = PinnedDie(door)) fader.rollDie = [roll] { return *roll; };
    fader.Main();
  });
}
