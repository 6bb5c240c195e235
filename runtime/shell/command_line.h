// A command line for another program: its star codes replaced by facts of
// the session, then split into the program and its arguments.
//
// A star code is "*" and one letter (either case); the text it stands for
// is cut to 40 characters and not scanned again. *H, *M and *# stand for
// nothing and change how the program is run; "*" before anything else stays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "support/pstring.h"

namespace moki {

// What the star codes stand for.
struct StarCodeFacts {
  uint16_t baudRate = 0;
  PString commandInterpreter;  // COMSPEC, else SHELL, else /bin/sh
  PString userName;
  bool ansiCaller = false;
  uint8_t nodeNumber = 1;
  uint8_t comPort = 0;  // DorInfoComPort
  int16_t rCodeNumber = 0;
  uint16_t timeLeft = 0;
};

struct ExpandedCommand {
  PString line;
  bool useHook = false;       // *M: through the door's external-run hook
  bool keepPort = false;      // *H: the line stays open while it runs
  bool keepWantsChat = true;  // *#: false, the wants-chat flag is cleared after
  bool cut = false;           // the line grew past 255 characters and lost its end
};

ExpandedCommand ExpandStarCodes(const PString& line, const StarCodeFacts& facts);

// The program name (up to the first blank after leading blanks) and the
// parameter text (everything after the one character that follows it).
struct SplitCommand {
  PString program;
  PString parameters;
};
SplitCommand SplitCommandLine(const PString& line);

// The parameter text as arguments: blanks separate them, double quotes
// group (and are taken away), "" is an empty argument.
std::vector<std::string> SplitArguments(const PString& parameters);

}  // namespace moki
