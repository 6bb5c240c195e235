// Star codes and splitting; see command_line.h.
#include "runtime/shell/command_line.h"

#include "support/text.h"

namespace moki {
namespace {

// Expands star codes in one pass from left to right, then cuts the result into a program name and
// its arguments. Replacement supplies the text for a code or sets a flag in the result, and
// ExpandStarCodes edits the line in place. Splitting comes after expansion, so blanks inside a
// replaced text separate words like typed ones.
constexpr std::size_t kReplacementWidth = 40;

PString FirstName(const PString& name) {
  const std::size_t blank = name.find(' ');
  return blank == PString::npos ? name : name.substr(0, blank);
}

PString LastName(const PString& name) {
  // Everything after the first blank counts, so "JOHN PAUL DOE" gives "PAUL DOE"; a single word is
  // both first and last name.
  const std::size_t blank = name.find(' ');
  return blank == PString::npos ? name : name.substr(blank + 1);
}

// The text for a code letter (upper case) and its effect; false when the
// letter is no code.
bool Replacement(char code, const StarCodeFacts& facts, ExpandedCommand& command, PString& text) {
  switch (code) {
    case 'B':
      text = NumberToText(facts.baudRate);
      return true;
    case 'C':
      text = facts.commandInterpreter;
      return true;
    case 'F':
      text = FirstName(facts.userName);
      return true;
    case 'G':
      text = facts.ansiCaller ? "1" : "0";
      return true;
    case 'H':
      command.keepPort = true;
      return true;
    case 'L':
      text = LastName(facts.userName);
      return true;
    case 'M':
      command.useHook = true;
      return true;
    case 'N':
      text = NumberToText(facts.nodeNumber);
      return true;
    case 'P':
      text = NumberToText(facts.comPort);
      return true;
    case 'R':
      text = NumberToText(facts.rCodeNumber);  // a negative number gives 0
      return true;
    case 'T':
      text = NumberToText(facts.timeLeft);
      return true;
    case '#':
      command.keepWantsChat = false;
      return true;
    // These answer true with the text left empty, so the two characters simply vanish from the
    // line.
    case '!':
    case '0':
    case '1':
    case 'A':
    case 'D':
      return true;
    default:
      return false;
  }
}

}  // namespace

ExpandedCommand ExpandStarCodes(const PString& line, const StarCodeFacts& facts) {
  ExpandedCommand command;
  PString& out = command.line;
  out = CutTo(line);
  std::size_t i = 0;
  while (i + 1 < out.size()) {
    PString text;
    // Only one character is passed over when there is no code, so "**N" on node 3 becomes "*3":
    // the second star still starts a code.
    if (out[i] != '*' || !Replacement(UpCaseChar(out[i + 1]), facts, command, text)) {
      ++i;
      continue;
    }
    text = CutTo(text, kReplacementWidth);
    out.replace(i, 2, text);
    if (out.size() > kPStringMax) {
      out.resize(kPStringMax);
      command.cut = true;
    }
    // Steps past the inserted text, so a star in a user name is not expanded. After a cut this may
    // lie beyond the end, which ends the loop.
    i += text.size();
  }
  return command;
}

SplitCommand SplitCommandLine(const PString& line) {
  std::size_t at = 0;
  while (at < line.size() && IsBlankChar(line[at])) ++at;
  std::size_t end = at;
  while (end < line.size() && !IsBlankChar(line[end])) ++end;
  SplitCommand split;
  split.program = line.substr(at, end - at);
  // Further blanks stay in the parameters: "EDIT  A" gives " A". Quotes mean nothing at this
  // stage.
  if (end + 1 < line.size()) split.parameters = line.substr(end + 1);
  return split;
}

std::vector<std::string> SplitArguments(const PString& parameters) {
  std::vector<std::string> arguments;
  std::string current;
  bool inArgument = false;
  bool quoted = false;
  for (char ch : parameters) {
    if (ch == '"') {
      quoted = !quoted;
      // Set by the quote itself, so "" yields an argument although no character was collected.
      // Quotes may also open mid-word: a"b c"d is the one argument ab cd.
      inArgument = true;
    } else if (!quoted && IsBlankChar(ch)) {
      if (inArgument) arguments.push_back(current);
      current.clear();
      inArgument = false;
    } else {
      current.push_back(ch);
      inArgument = true;
    }
  }
  if (inArgument) arguments.push_back(current);
  return arguments;
}

}  // namespace moki
