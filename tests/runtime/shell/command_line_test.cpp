// Star codes and the splitting of a command line.
#include "runtime/shell/command_line.h"

#include <gtest/gtest.h>

namespace moki {
namespace {

// Checks how star codes in a command line are replaced and how the result is cut into a program,
// its parameter text and its arguments. Node2 supplies one known set of facts. A test either
// expands a line with it as it stands, or changes one field of its own copy first, so no state
// passes between tests. Expansion yields the new line together with effect flags, and the two
// splitting steps are tested apart from it on plain strings.
StarCodeFacts Node2() {
  StarCodeFacts facts;
  facts.baudRate = 2400;
  facts.commandInterpreter = "/bin/bash";
  facts.userName = "Ann Caller";
  facts.ansiCaller = true;
  facts.nodeNumber = 2;
  facts.comPort = 1;
  facts.rCodeNumber = 7;
  facts.timeLeft = 30;
  return facts;
}

struct Case {
  const char* name;
  const char* line;
  const char* expanded;
};

TEST(StarCodes, Expansion) {
  // The digits run together in the lower-case row are 2, 2400, 1, 1 and 7: node, baud rate, the
  // ANSI and port values, then the R number. A code that stands for nothing takes its star and
  // letter away and leaves the text around it joined.
  const Case cases[] = {
      {"numbers after blanks", "/doors/x.sh *N *B *T", "/doors/x.sh 2 2400 30"},
      {"interpreter alone", "*C", "/bin/bash"},
      {"interpreter with words", "*C -c ls", "/bin/bash -c ls"},
      {"first and last name", "*F *L", "Ann Caller"},
      {"lower-case letters", "*n*b*g*p*r",
       "2240011"
       "7"},
      {"codes that stand for nothing", "a*!b*0c*1d*Ae*Df*Hg*Mh*#i", "abcdefghi"},
      {"unknown code stays", "*X", "*X"},
      {"lone star at the end stays", "go *", "go *"},
      {"star code at the very end", "go *T", "go 30"},
      {"double star: first stays, second is a code", "**T", "*30"},
      {"empty line", "", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ExpandStarCodes(c.line, Node2()).line, c.expanded) << c.name;
}

TEST(StarCodes, InsertedTextIsNotScannedAgain) {
  StarCodeFacts facts = Node2();
  facts.commandInterpreter = "*T";
  // The *T that came in through *C stays as text, while the *T typed in the line becomes 30.
  // Scanning goes on behind the inserted text, so a value holding a star cannot set off another
  // replacement.
  EXPECT_EQ(ExpandStarCodes("*C*T", facts).line, "*T30");
}

TEST(StarCodes, OneWordNameGivesItForBothNames) {
  StarCodeFacts facts = Node2();
  facts.userName = "Sysop";
  EXPECT_EQ(ExpandStarCodes("*F/*L", facts).line, "Sysop/Sysop");
}

TEST(StarCodes, NegativeRCodeGivesZero) {
  StarCodeFacts facts = Node2();
  facts.rCodeNumber = -5;
  EXPECT_EQ(ExpandStarCodes("*R", facts).line, "0");
}

TEST(StarCodes, EachReplacementIsCutTo40) {
  StarCodeFacts facts = Node2();
  facts.commandInterpreter = std::string(50, 'c');
  // The limit applies to the inserted value, not to the line: 50 letters shrink to 40 and the "!"
  // after the code still follows.
  EXPECT_EQ(ExpandStarCodes("*C!", facts).line, std::string(40, 'c') + "!");
}

TEST(StarCodes, LineGrowingPast255LosesItsEnd) {
  StarCodeFacts facts = Node2();
  facts.commandInterpreter = std::string(40, 'c');
  // 240 characters leave room for 15 more before 255, so 15 of the 40 inserted ones stay. The
  // interpreter is exactly 40 long so that the limit on a single replacement plays no part here.
  std::string line = std::string(240, 'x') + "*C*H";
  ExpandedCommand command = ExpandStarCodes(line, facts);
  EXPECT_EQ(command.line, std::string(240, 'x') + std::string(15, 'c'));
  EXPECT_TRUE(command.cut);
  EXPECT_FALSE(command.keepPort);  // the *H was in the part that was lost
}

// keepWantsChat is true until *# turns it off, whereas the other two flags are false until *M or
// *H sets them. The codes work in either case of letter and can be combined in one line.
TEST(StarCodes, Effects) {
  struct Effect {
    const char* line;
    bool useHook, keepPort, keepWantsChat;
  } effects[] = {
      {"prog", false, false, true},    {"prog *H", false, true, true},
      {"prog *m", true, false, true},  {"prog *#", false, false, false},
      {"*C*M*H*#", true, true, false},
  };
  for (const Effect& e : effects) {
    ExpandedCommand command = ExpandStarCodes(e.line, Node2());
    EXPECT_EQ(command.useHook, e.useHook) << e.line;
    EXPECT_EQ(command.keepPort, e.keepPort) << e.line;
    EXPECT_EQ(command.keepWantsChat, e.keepWantsChat) << e.line;
    EXPECT_FALSE(command.cut) << e.line;
  }
}

TEST(CommandLine, SplitsProgramAndParameterText) {
  struct Split {
    const char* line;
    const char* program;
    const char* parameters;
  } splits[] = {
      {"/bin/bash", "/bin/bash", ""}, {"  prog a b", "prog", "a b"},
      {"prog  a", "prog", " a"},  // only one blank goes with the name
      {"prog ", "prog", ""},          {"", "", ""},
  };
  // Leading blanks are skipped, then the name ends at the next blank and that one blank is
  // dropped. Further blanks belong to the parameter text, as "prog  a" shows by giving " a".
  for (const Split& s : splits) {
    SplitCommand split = SplitCommandLine(s.line);
    EXPECT_EQ(split.program, s.program) << s.line;
    EXPECT_EQ(split.parameters, s.parameters) << s.line;
  }
}

// Quotes are removed and only keep blanks from splitting, so they may begin or end in the middle
// of a word. An empty pair still counts as an argument, and a quote left open reaches to the end
// of the text.
TEST(CommandLine, ArgumentsSplitAtBlanksAndQuotesGroup) {
  using Args = std::vector<std::string>;
  struct Arguments {
    const char* parameters;
    Args expected;
  } cases[] = {
      {"", {}},
      {"a  b\tc", {"a", "b", "c"}},
      {"\"two words\" x", {"two words", "x"}},
      {"pre\"fix and\"post", {"prefix andpost"}},
      {"\"\" a", {"", "a"}},
      {"\"open to the end", {"open to the end"}},
      {"*;rm -rf ~ $(x)", {"*;rm", "-rf", "~", "$(x)"}},  // no shell reads them
  };
  for (const Arguments& c : cases)
    EXPECT_EQ(SplitArguments(c.parameters), c.expected) << c.parameters;
}

}  // namespace
}  // namespace moki
