// The door services of the C interface on a runtime of fakes: bad input
// answers its status and draws nothing, calls that need the session are
// refused before it, printf and the C++ Format, a window put back cell for
// cell, an update whose function declines, and the places of a drop-file
// BBS.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "fakes/node_fixture.h"
#include "moki/door.h"
#include "moki/moki.h"
#include "runtime/api/c_door.h"
#include "runtime/api/door_access.h"

namespace moki::testing {
namespace {

// Calls the C interface against a fake node and checks what is left behind: the status, the cells
// of the local screen, the caller's colour and the node's files. The node is written first; Run
// then builds a door on the current runtime and hands its C handle to the test's body, which
// starts the session itself where it needs one. Screen checks happen inside the body, while the
// EXITINFO record is read after Run returns, once the session has been written back. The C++
// Format is tested on its own, without a node.
class CServices : public NodeFixture {
 protected:
  // An ANSI caller at the sysop's keyboard.
  void SetUp() override { WriteNode(Config(), ExitInfo().U8(675, 0x08)); }
  // Builds a new door on whatever runtime rt holds at the time, so a test may replace rt between
  // calls. An ASSERT that fails in a body leaves only that body: Run still returns and the checks
  // after it still run.
  int Run(const std::function<void(moki_door*)>& body) {
    door = std::make_unique<DoorOnRuntime>(*rt);
    return DoorAccess::Run(door->handle, [&](DoorHandle&) {
      rt->kit.programDirectory = Dir();
      body(&door->c);
    });
  }
  // Counts rows from 1 as the C interface does, while video counts from 0, hence row - 1. On a
  // blank row find_last_not_of gives npos, which plus 1 is 0, so the text comes back empty.
  std::string Row(int row) {
    std::string text;
    for (int c = 0; c < 80; ++c) text += static_cast<char>(rt->localScreen.video.At(c, row - 1).ch);
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
  // Takes the full 80 by 25 screen, the status line's row included, so a comparison also catches a
  // stray change there.
  std::vector<Cell> Cells() {
    std::vector<Cell> cells;
    for (int r = 0; r < 25; ++r)
      for (int c = 0; c < 80; ++c) cells.push_back(rt->localScreen.video.At(c, r));
    return cells;
  }
  // Gives a box that passes the size check, so a test that changes one value knows which rule was
  // broken. The title is a literal and outlives the returned copy. Colour 0x1E is yellow (14) on
  // blue (1).
  static moki_box Box(uint8_t column, uint8_t row, uint8_t width, uint8_t height) {
    moki_box box{};
    box.size = sizeof box;
    box.column = column;
    box.row = row;
    box.width = width;
    box.height = height;
    box.title = "T";
    box.colour = 0x1E;
    return box;
  }
  // Refers to the runtime it was built on, so it has to go first: as a member of the derived class
  // it is destroyed before the base's rt.
  std::unique_ptr<DoorOnRuntime> door;
};

TEST_F(CServices, BadInputAnswersItsStatusAndDrawsNothing) {
  Run([&](moki_door* d) {
    ASSERT_EQ(moki_start_session(d), MOKI_OK);
    // Taken after the session starts, so that whatever the start itself draws is not counted
    // against the calls below.
    const std::vector<Cell> before = Cells();
    moki_box sized = Box(1, 1, 10, 5);
    // One byte short is enough to be told apart from the real structure.
    sized.size = sizeof sized - 1;
    moki_window* window = nullptr;
    char buffer[16];
    size_t length = 0;
    uint8_t flags[4] = {};
    moki_bbs_places places{};
    places.size = 8;
    moki_display_outcome outcome{};
    struct Case {
      const char* name;
      // Holds the call back until the loop below, so the table can be built before anything is
      // run.
      std::function<moki_status()> call;
      moki_status expected;
    };
    // Boxes that break an edge: columns 71 to 81, rows 21 to 26, a zero start, or a side of 1, too
    // small for a frame. The last three catch sums kept in 8 bits: 255 + 2 would wrap to 1 and
    // look as if it fitted.
    const moki_box outside[] = {Box(0, 1, 10, 5),  Box(1, 0, 10, 5),  Box(71, 1, 11, 5),
                                Box(1, 21, 10, 6), Box(1, 1, 1, 5),   Box(1, 1, 10, 1),
                                Box(255, 1, 2, 2), Box(1, 1, 255, 2), Box(1, 255, 2, 2)};
    // Values sit just past their limits: colour 16 after 15, background 8 after 7, and 1441
    // minutes where a day has 1440. The missing file is read after the bad appends, so an append
    // that created it would show up there too.
    std::vector<Case> cases = {
        {"box null", [&] { return moki_draw_box(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"box size", [&] { return moki_draw_box(d, &sized); }, MOKI_BAD_SIZE},
        {"window null box", [&] { return moki_window_open(d, nullptr, &window); },
         MOKI_BAD_ARGUMENT},
        {"window null answer",
         [&] {
           const moki_box box = Box(1, 1, 10, 5);
           return moki_window_open(d, &box, nullptr);
         },
         MOKI_BAD_ARGUMENT},
        {"window close null", [&] { return moki_window_close(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"colour 16", [&] { return moki_set_colours(d, 16, MOKI_BLACK); }, MOKI_BAD_ARGUMENT},
        {"background 8", [&] { return moki_set_colours(d, MOKI_WHITE, MOKI_DARK_GREY); },
         MOKI_BAD_ARGUMENT},
        {"printf null", [&] { return moki_printf(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"printf null door", [&] { return moki_printf(nullptr, "x"); }, MOKI_BAD_ARGUMENT},
        {"paged null text", [&] { return moki_write_paged(d, nullptr, 3, 0, &outcome, 0); },
         MOKI_BAD_ARGUMENT},
        {"paged null outcome", [&] { return moki_write_paged(d, "x", 1, 0, nullptr, 0); },
         MOKI_BAD_ARGUMENT},
        {"append line with a line end", [&] { return moki_append_line(d, "W.DAT", "a\r\nb"); },
         MOKI_BAD_ARGUMENT},
        {"append null path", [&] { return moki_append_line(d, nullptr, "a"); }, MOKI_BAD_ARGUMENT},
        {"append record null", [&] { return moki_append_record(d, "W.DAT", nullptr, 2); },
         MOKI_BAD_ARGUMENT},
        {"read null buffer", [&] { return moki_read_file(d, "W.DAT", nullptr, 4, &length); },
         MOKI_BAD_ARGUMENT},
        {"read missing", [&] { return moki_read_file(d, "W.DAT", buffer, sizeof buffer, &length); },
         MOKI_NOT_FOUND},
        {"update null", [&] { return moki_update_file(d, "W.DAT", nullptr, nullptr); },
         MOKI_BAD_ARGUMENT},
        {"replace null", [&] { return moki_replace_file(d, "W.DAT", nullptr, 1); },
         MOKI_BAD_ARGUMENT},
        {"content null", [&] { return moki_content_set(nullptr, "x", 1); }, MOKI_BAD_ARGUMENT},
        {"places size", [&] { return moki_places(d, &places); }, MOKI_BAD_SIZE},
        {"places null", [&] { return moki_places(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"adjust beyond a day", [&] { return moki_adjust_time(d, 1441); }, MOKI_BAD_ARGUMENT},
        {"take beyond a day", [&] { return moki_adjust_time(d, -1441); }, MOKI_BAD_ARGUMENT},
        {"flags null", [&] { return moki_flags(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"set flags null", [&] { return moki_set_flags(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"flags", [&] { return moki_flags(d, flags); }, MOKI_OK},
    };
    // Has to be a reference into outside: the lambdas run after this loop, when a copy made for
    // one turn would be gone.
    for (const moki_box& box : outside) {
      cases.push_back({"box outside", [&] { return moki_draw_box(d, &box); }, MOKI_BAD_ARGUMENT});
      cases.push_back({"window outside", [&] { return moki_window_open(d, &box, &window); },
                       MOKI_BAD_ARGUMENT});
    }
    for (const Case& c : cases) EXPECT_EQ(c.call(), c.expected) << c.name;
    // A refused open must leave the caller's pointer as it was, so no one closes a window that
    // never opened.
    EXPECT_EQ(window, nullptr);
    EXPECT_TRUE(Cells() == before) << "something was drawn";
    // Covers the refused append, update and replace calls together: none may leave even an empty
    // file.
    EXPECT_FALSE(rt->platform.files.EntryExists("W.DAT"));
  });
}

TEST_F(CServices, NoBoxForAPlainTerminalNorOverTheStatusLine) {
  WriteNode(Config(), ExitInfo().U8(2263, 1));  // plain, status page 1
  Run([&](moki_door* d) {
    ASSERT_EQ(moki_start_session(d), MOKI_OK);
    const moki_box box = Box(1, 1, 10, 5);
    moki_window* window = nullptr;
    // This box fits the screen, so the plain terminal is the only reason to refuse it, and the
    // status differs from that of a bad argument.
    EXPECT_EQ(moki_draw_box(d, &box), MOKI_REFUSED);
    EXPECT_EQ(moki_window_open(d, &box, &window), MOKI_REFUSED);
    // Lifts the terminal's refusal in mid-session so that the next calls get as far as the check
    // of the position.
    rt->flags.ansiCaller = true;
    // Covers rows 20 to 24, which a bare 25-row screen would hold but one with a status line does
    // not.
    const moki_box low = Box(1, 20, 10, 5);
    EXPECT_EQ(moki_draw_box(d, &low), MOKI_BAD_ARGUMENT);
    EXPECT_EQ(moki_window_open(d, &low, &window), MOKI_BAD_ARGUMENT);
    EXPECT_EQ(window, nullptr);
  });
}

// Page 1 shows the level and the minutes: both follow at once.
TEST_F(CServices, TheStatusLineFollowsTheRecord) {
  WriteNode(Config(), ExitInfo().U8(675, 0x08).U8(2263, 1));
  Run([&](moki_door* d) {
    ASSERT_EQ(moki_start_session(d), MOKI_OK);
    // The space after the number makes the match exact: without it, a level that merely begins
    // with 0 would pass as well.
    ASSERT_NE(Row(25).find("Security: 0 "), std::string::npos) << Row(25);
    EXPECT_EQ(moki_load_limits(d, 200), MOKI_OK);
    EXPECT_NE(Row(25).find("Security: 200 "), std::string::npos) << Row(25);
    // The caller starts with 30 minutes: 30 + 7 gives 37, and taking 3 away then gives 34.
    EXPECT_EQ(moki_adjust_time(d, 7), MOKI_OK);
    EXPECT_NE(Row(25).find("Time: 37 mins"), std::string::npos) << Row(25);
    EXPECT_EQ(moki_adjust_time(d, -3), MOKI_OK);
    EXPECT_NE(Row(25).find("Time: 34 mins"), std::string::npos) << Row(25);
    // A zero byte in the middle and bytes with the high bit set show up any handling as text or as
    // signed numbers.
    const uint8_t flags[4] = {0x01, 0x00, 0x80, 0xFF};
    EXPECT_EQ(moki_set_flags(d, flags), MOKI_OK);
    uint8_t back[4] = {};
    EXPECT_EQ(moki_flags(d, back), MOKI_OK);
    EXPECT_EQ(std::memcmp(back, flags, 4), 0);
  });
  const std::string record = node.ReadFile("EXITINFO.BBS");
  // The length 4 is needed because the literal holds a zero byte, where the string would otherwise
  // stop.
  EXPECT_EQ(record.substr(677, 4), std::string("\x01\x00\x80\xFF", 4));
  // The level is stored low byte first: 200 is 200 + 256 * 0. The casts matter where char is
  // signed, since 200 would read as -56.
  EXPECT_EQ(static_cast<uint8_t>(record[691]) + 256 * static_cast<uint8_t>(record[692]), 200);
}

// The arguments are good ones, so the missing session is the only thing left to refuse.
TEST_F(CServices, CallsOfTheSessionAreRefusedBeforeIt) {
  Run([&](moki_door* d) {
    moki_display_outcome outcome{};
    const uint8_t flags[4] = {1, 2, 3, 4};
    EXPECT_EQ(moki_write_paged(d, "x", 1, 0, &outcome, 0), MOKI_REFUSED);
    EXPECT_EQ(moki_adjust_time(d, 5), MOKI_REFUSED);
    EXPECT_EQ(moki_set_flags(d, flags), MOKI_REFUSED);
  });
}

TEST_F(CServices, PrintfWritesWhatItFormats) {
  Run([&](moki_door* d) {
    ASSERT_EQ(moki_start_session(d), MOKI_OK);
    EXPECT_EQ(moki_printf(d, "%-6s|%3d|%c", "ab", 7, '!'), MOKI_OK);
    EXPECT_EQ(Row(1), "ab    |  7|!");
    // Longer than the first try's buffer.
    EXPECT_EQ(moki_printf(d, "\r\n%s%s", std::string(70, 'x').c_str(), std::string(8, 'y').c_str()),
              MOKI_OK);
    // 70 + 8 is 78 characters, which fit the 80 columns, so the text does not wrap and one row
    // holds it whole.
    EXPECT_EQ(Row(2), std::string(70, 'x') + std::string(8, 'y'));
  });
}

TEST(Format, FieldsAndErrors) {
  struct Case {
    std::string got, expected;
  };
  // With a bare width numbers go to the right and text to the left; < and > override that. A width
  // never cuts: "long" in 2 columns stays "long". A null C string prints as nothing.
  const Case cases[] = {
      {Format("{}-{}", 12, "ab"), "12-ab"},
      {Format("[{:5}][{:5}]", 42, "ab"), "[   42][ab   ]"},
      {Format("[{:<5}][{:>5}]", 42, "ab"), "[42   ][   ab]"},
      {Format("[{:2}]", "long"), "[long]"},
      {Format("{}{}", 'x', -7), "x-7"},
      {Format("{{}} {}", std::string("s")), "{} s"},
      {Format("none"), "none"},
      {Format("[{}]", static_cast<const char*>(nullptr)), "[]"},
      {Format("{} {}", true, std::string_view("sv")), "true sv"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.got, c.expected);
  // One argument is passed with each, so "{} {}" fails for want of a second, while the others are
  // malformed in themselves.
  for (std::string_view bad : {"{", "}", "{x}", "{:}", "{:a}", "{} {}", "{:1234}"})
    EXPECT_THROW(Format(bad, 1), FormatError) << bad;
}

TEST_F(CServices, AWindowPutsEveryCellBack) {
  Run([&](moki_door* d) {
    ASSERT_EQ(moki_start_session(d), MOKI_OK);
    for (int i = 0; i < 10; ++i) moki_printf(d, "%d: some text on row %d\r\n", i, i + 1);
    // Colours other than the box's, so the close has to bring back the current colour as well as
    // the cells.
    ASSERT_EQ(moki_set_colours(d, MOKI_LIGHT_GREEN, MOKI_BLUE), MOKI_OK);
    moki_printf(d, "green");
    const std::vector<Cell> before = Cells();
    const int column = rt->localScreen.WhereX(), row = rt->localScreen.WhereY();
    const moki_box box = Box(5, 3, 30, 6);
    moki_window* window = nullptr;
    ASSERT_EQ(moki_window_open(d, &box, &window), MOKI_OK);
    EXPECT_NE(Row(3).find(" T "), std::string::npos) << Row(3);
    // Column 5, row 3 counted from 0: the window's top left corner, in the box's own colour.
    EXPECT_EQ(rt->localScreen.video.At(4, 2).attr, 0x1E);
    // Moves the cursor and writes while the window is open, so that the close has both to undo.
    moki_move_cursor(d, 7, 5);
    moki_printf(d, "inside");
    EXPECT_EQ(moki_window_close(d, window), MOKI_OK);
    EXPECT_TRUE(Cells() == before);
    EXPECT_EQ(rt->localScreen.WhereX(), column);
    EXPECT_EQ(rt->localScreen.WhereY(), row);
    // Light green (10) on blue (1), the colours set before the window opened: the caller's side is
    // put back too.
    EXPECT_EQ(rt->out.sentAttr, 0x1A);
  });
}

// Sets content before it declines, to show that the returned status decides and the content is
// dropped.
int Declines(const char*, size_t, int, moki_content* next, void*) {
  moki_content_set(next, "lost", 4);
  return MOKI_REFUSED;
}

// Adds one "+" per call, so the file's length tells how many updates were written. The text is
// built from the length given, not from a terminator.
int Counts(const char* content, size_t length, int existed, moki_content* next, void* user) {
  *static_cast<int*>(user) = existed;
  const std::string now = std::string(content, length) + "+";
  return moki_content_set(next, now.data(), now.size());
}

TEST_F(CServices, AnUpdateWritesWhatItsFunctionSetsOrNothing) {
  Run([&](moki_door* d) {
    // Neither 0 nor 1, so a function that was never called cannot pass for one that was.
    int existed = -1;
    EXPECT_EQ(moki_update_file(d, "W.DAT", Counts, &existed), MOKI_OK);
    EXPECT_EQ(existed, 0);
    EXPECT_EQ(moki_update_file(d, "W.DAT", Counts, &existed), MOKI_OK);
    EXPECT_EQ(existed, 1);
    EXPECT_EQ(moki_update_file(d, "W.DAT", Declines, nullptr), MOKI_REFUSED);
    EXPECT_EQ(node.ReadFile("W.DAT"), "++");
    // The two bytes of "++" do not fit a buffer of two: the read wants more room than the content
    // itself, yet length still reports the content's own 2.
    char small[2];
    size_t length = 0;
    EXPECT_EQ(moki_read_file(d, "W.DAT", small, sizeof small, &length), MOKI_TOO_SMALL);
    EXPECT_EQ(length, 2u);
  });
}

// A drop file elsewhere: the node is the drop file's directory, the system
// the directory the door started in, or RA's where it is set.
TEST_F(CServices, ADropFileBbsPlaces) {
  // Removes RA's configuration from the node, so that the places have to come from the drop file.
  std::filesystem::remove(node / "Config.RA");
  std::filesystem::create_directories(node / "node2");
  node.WriteFile("node2/DOOR32.SYS",
                 "0\r\n0\r\n0\r\nBBS\r\n1\r\nAnn Caller\r\nAnn\r\n20\r\n30\r\n1\r\n2\r\n");
  for (const bool ra : {false, true}) {
    SCOPED_TRACE(ra);
    // Stays set from here on, which is why the round without RA comes first.
    if (ra) env.values["RA"] = "/srv/ra";
    // The old door refers to the old runtime, so it must be gone before the next line replaces
    // that. In the first round there is none and this does nothing.
    door.reset();
    rt = std::make_unique<Runtime>(platform);
    Run([&](moki_door* d) {
      ASSERT_EQ(moki_add_drop_file_types(d, (node / "node2/DOOR32.SYS").c_str()), MOKI_OK);
      ASSERT_EQ(moki_start_session(d), MOKI_OK);
      moki_bbs_places places{};
      places.size = sizeof places;
      ASSERT_EQ(moki_places(d, &places), MOKI_OK);
      // RA's value has no slash at its end; the place is given with one.
      EXPECT_STREQ(places.system_directory, ra ? "/srv/ra/" : Dir().c_str());
      EXPECT_EQ(places.node_directory, Dir() + "node2/");
      EXPECT_EQ(places.drop_file, Dir() + "node2/DOOR32.SYS");
      // An unknown place is an empty string and not null, which EXPECT_STREQ would tell apart.
      EXPECT_STREQ(places.text_directory, "");
      EXPECT_STREQ(places.program_directory, Dir().c_str());
    });
  }
}

}  // namespace
}  // namespace moki::testing
