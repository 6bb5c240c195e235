// The test kit's own AVATAR decoder (AVT/0 and the AVT/0+ commands): what a
// door sends an AVATAR caller, turned into the ANSI sequences and text that
// show the same on the kit's terminal. A resumable state machine fed a byte
// at a time, so a command split across two reads still works; an unknown
// ^V command is dropped, and a pattern inside a pattern is not repeated.
//
// Colours are the PC's attribute bytes, told to the terminal as SGR; the
// areas of the scroll, clear and fill commands are drawn from the cursor
// (scrolling takes the whole width of its rows).
#pragma once

#include <cstdint>
#include <string>

namespace moki::testing {

class AvatarDecoder {
 public:
  // Appends what `byte` shows, as ANSI and CP437 text, to `out`.
  void Take(uint8_t byte, std::string& out);

 private:
  void CarryOut(std::string& out);
  void Repeat(const std::string& pattern, int count, std::string& out);
  std::string held_;     // the command so far, from its ^V, ^Y or ^L
  bool insert_ = false;  // AVT/0+ insert mode, ended by the next command
  bool inPattern_ = false;
};

}  // namespace moki::testing
