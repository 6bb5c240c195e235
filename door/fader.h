// The fader door: shows the lines of dravik.txt one at a time, centred,
// each fading in from dark grey through grey to white and out again, with
// the timings and exit key of dravik.cfg. Both files live in the directory
// DRAVIK_DIR names, the node directory, beside the program, or in the
// install's share/dravik.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include <moki/door.h>

namespace moki {

// A data line of dravik.cfg as a number: leading blanks, an optional sign,
// decimal digits or "$" and hexadecimal digits, and nothing after them.
// Anything else reads 0; the value keeps its low 16 bits.
int16_t ParseConfigNumber(std::string_view line);

class Fader {
 public:
  static constexpr std::string_view kHeaderCredit = "Dravik Fader v1.0";
  static constexpr std::string_view kClosingCredit = "Faded in by the Dravik door.";
  static_assert(kHeaderCredit.size() == 17 && kClosingCredit.size() == 28);

  explicit Fader(Door& door);

  int16_t stepDelay = 0;  // StepDelay
  int16_t holdDelay = 0;  // HoldDelay
  char exitKey = '\0';    // ExitKey
  // The drop file the BBS named on the command line; empty for none.
  std::string dropFile;
  // Draws 0 to 4; the closing credit shows on a 2. Seeded from the clock;
  // a test pins it here.
  std::function<int()> rollDie;

  // The door program: session start, the show, a normal end.
  void Main();
  void ReadConfig();
  void FadeLine(std::string_view text);
  // The paths of dravik.cfg and dravik.txt, where the door reads them.
  std::vector<std::string> DoorFiles() const;

 private:
  // Where dravik.cfg and dravik.txt are read: DRAVIK_DIR, the node
  // directory, beside the program, the install's share/dravik.
  std::string DoorDirectory() const;
  void TakeConfigLine(int dataLine, const std::string& line);
  bool ExitKeyPressed();
  void Delay(int16_t milliseconds);
  Door& door_;
};

}  // namespace moki
