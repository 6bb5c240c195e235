// The output channel: centring, chunking and stop keys, seen from the
// caller's line and the local screen.
#include <gtest/gtest.h>

#include "runtime/screen/caller_fixture.h"

namespace moki::testing {
namespace {

using Channel = CallerFixture;

TEST_F(Channel, CentringPrefixMovesToTheMiddleOfTheVisibleText) {
  struct Case {
    std::string text;
    int column;
  } cases[] = {
      {"\x60"
       "C:Hello\r\n",
       39},
      {"\x60"
       "c:Hello",
       39},
      {"\x60"
       "C:",
       41},
      {"\x60"
       "C:" +
           std::string(80, 'x'),
       1},
      {"\x60"
       "C:" +
           std::string(81, 'x'),
       1},
      {"\x60"
       "C:" +
           std::string(79, 'x'),
       2},
      // Grave codes count nothing, a doubled accent neither.
      {"\x60"
       "C:\x60"
       "F1pq\x60"
       "B4:rw\x60\x60",
       39},
      // Only what comes before the first line end counts.
      {"\x60"
       "C:abcd\nefghijkl",
       39},
      {"\x60"
       "C:abcd\refghijkl",
       39},
  };
  Connect(Emulation::kAnsi);
  for (const Case& c : cases) {
    Place(1, 5);
    rt->out.Write(c.text);
    TakeSent();
    Place(1, 5);
    rt->term.MoveCursor(static_cast<uint8_t>(c.column), 5);
    const std::string expected = c.column == 1 ? "" : TakeSent();
    Place(1, 5);
    rt->out.Write(c.text);
    EXPECT_EQ(TakeSent().substr(0, expected.size()), expected) << c.text;
  }
}

TEST_F(Channel, CentringOnlyAtTheStartOfAWrite) {
  Connect(Emulation::kAnsi);
  Place(1, 5);
  rt->out.Write(
      "x\x60"
      "C:Hello");
  EXPECT_EQ(TakeSent(),
            "x\x60"
            "C:Hello");
}

}  // namespace
}  // namespace moki::testing
