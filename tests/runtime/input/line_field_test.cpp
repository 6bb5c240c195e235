// Line input in a field: the editing keys out of the key stream, what a
// field takes and shows, scrolling, and options that cannot make a field.
#include "runtime/input/line_field.h"

#include <gtest/gtest.h>

#include <vector>

#include "fakes/field_screen.h"
#include "runtime/input/edit_keys.h"

namespace moki {
namespace {

using testing::FieldScreen;

// Feeds the keys one at a time and tells the decoder whether another is waiting. That is how an
// Esc at the very end counts as the Esc key, while one with keys behind it starts a sequence.
// Bytes that complete nothing give kNone and are left out.
std::vector<EditEvent> Decode(std::string_view keys) {
  EditKeyDecoder decoder;
  std::vector<EditEvent> events;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    const EditEvent e = decoder.Feed(keys[i], i + 1 < keys.size());
    if (e.key != EditKey::kNone) events.push_back(e);
  }
  return events;
}

TEST(EditKeys, FromThePcStreamAndTheCallersSequences) {
  using enum EditKey;
  // The views that begin with a zero carry their length, since a plain literal would end at that
  // zero. Several spellings lead to one key, Home for instance as 1~, 7~ or OH, and a modifier as
  // in 1;5C still gives Right.
  struct {
    std::string_view keys;
    EditKey key;
  } const cases[] = {
      {{"\0H", 2}, kUp},    {{"\0P", 2}, kDown}, {{"\0K", 2}, kLeft},   {{"\0M", 2}, kRight},
      {{"\0G", 2}, kHome},  {{"\0O", 2}, kEnd},  {{"\0S", 2}, kDelete}, {"\x1b", kEscape},
      {"\x1b[3~", kDelete}, {"\x1b[1~", kHome},  {"\x1b[4~", kEnd},     {"\x1b[7~", kHome},
      {"\x1b[8~", kEnd},    {"\x1bOH", kHome},   {"\x1bOF", kEnd},      {"\x1b[1;5C", kRight},
      {"\x1b[F", kEnd},     {"\r", kEnter},      {"\b", kBackspace},
  };
  for (const auto& c : cases) {
    const std::vector<EditEvent> events = Decode(c.keys);
    // The keys hold control bytes, so they are printed escaped.
    ASSERT_EQ(events.size(), 1u) << ::testing::PrintToString(c.keys);
    EXPECT_EQ(events[0].key, c.key) << ::testing::PrintToString(c.keys);
  }
}

// An Esc with a key behind it is a sequence, not Esc: nothing cancels,
// and what follows a sequence it does not know is typed as usual.
TEST(EditKeys, SequencesNoEditingKeyTakesArePassedOver) {
  const std::string_view passed[] = {"\x1bx", "\x1b[2~", "\x1b[15~", "\x1bOP", {"\0;", 2}};
  for (std::string_view keys : passed) {
    EXPECT_TRUE(Decode(keys).empty()) << ::testing::PrintToString(keys);
  }
  // The unknown sequence is swallowed up to and including its '~', so only the 'a' is left as a
  // typed character.
  const std::vector<EditEvent> events = Decode("\x1b[2~a");
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], (EditEvent{EditKey::kChar, 'a'}));
  // DEL comes as Del from the poll; other controls are named for who wants them.
  EXPECT_EQ(Decode("\x1a\x7f"), std::vector<EditEvent>{(EditEvent{EditKey::kControl, '\x1a'})});
}

// What a run of keys leaves behind: the field's own text, the cells on the screen, the cursor's
// column counted from 0, and whether the field is still being edited.
struct Typed {
  std::string text;
  std::string shown;
  int cursor;
  LineField::Outcome outcome;
};

// Runs the keys through decoder and field onto a fake screen, and stops at the first key that ends
// the editing; keys after it are not fed. Each run also checks that nothing was drawn outside the
// field and that the screen's cursor stands where the field believes it is.
Typed Type(const FieldOptions& options, std::string_view keys) {
  // A width of 0 means the field is shown over its whole length.
  FieldScreen screen(options.width ? options.width : options.maxLength);
  LineField field(options, [&](std::string_view b) { screen.Draw(b); });
  field.Start();
  EditKeyDecoder decoder;
  LineField::Outcome outcome = LineField::Outcome::kEditing;
  for (std::size_t i = 0; i < keys.size() && outcome == LineField::Outcome::kEditing; ++i) {
    outcome = field.Key(decoder.Feed(keys[i], i + 1 < keys.size()));
  }
  EXPECT_FALSE(screen.strayed);
  EXPECT_EQ(screen.cursor, field.CursorColumn());
  return {field.Text(), screen.cells, screen.cursor, outcome};
}

FieldOptions Options(uint8_t maxLength, uint8_t width = 0) {
  FieldOptions o;
  o.maxLength = maxLength;
  o.width = width;
  return o;
}

TEST(LineField, WhatItTakesAndShows) {
  using enum LineField::Outcome;
  // Characters a class does not take are passed over without ending the input: "a1b2", a high
  // letter and "3" leave "123".
  FieldOptions digits = Options(6);
  digits.chars = FieldChars::kDigits;
  FieldOptions letters = Options(6);
  letters.chars = FieldChars::kLetters;
  // Upper-casing reaches beyond ASCII: \x84 is stored as \x8e.
  FieldOptions upper = Options(6);
  upper.upperCase = true;
  // The set holds capitals only, so a typed 'y' gets in only because it is upper-cased before the
  // set is asked; 'x' is refused even as 'X'.
  FieldOptions yesNo = Options(3);
  yesNo.upperCase = true;
  yesNo.allowedSet = "YN";
  // The mask changes what is shown, never the text: "pw", Backspace and "x" give "px" behind two
  // stars.
  FieldOptions password = Options(6);
  password.mask = '*';
  // The cursor starts behind the default text, so two Backspaces and a 'p' make "help". With Home,
  // Delete, Right, Delete the text goes from "hello" to "ello" and then "elo", the cursor on
  // column 1.
  FieldOptions withDefault = Options(8);
  withDefault.defaultText = "hello";
  struct {
    const char* name;
    FieldOptions options;
    std::string_view keys;
    Typed expected;
  } const cases[] = {
      {"typed", Options(5), "abc\r", {"abc", "abc  ", 3, kEntered}},
      {"no further than its length", Options(3), "abcd", {"abc", "abc", 3, kEditing}},
      {"digits",
       digits,
       "a1b2\x8e"
       "3",
       {"123", "123   ", 3, kEditing}},
      {"letters", letters, "a1\x84-Z", {"a\x84Z", "a\x84Z   ", 3, kEditing}},
      {"upper-cased", upper, "ab\x84", {"AB\x8e", "AB\x8e   ", 3, kEditing}},
      {"a set, after upper-casing", yesNo, "yxn", {"YN", "YN ", 2, kEditing}},
      {"masked", password, "pw\bx", {"px", "**    ", 2, kEditing}},
      {"a default edited", withDefault, "\b\bp", {"help", "help    ", 4, kEditing}},
      {"Home and insert",
       withDefault,
       std::string_view("\0GX", 3),
       {"Xhello", "Xhello  ", 1, kEditing}},
      {"Delete under the cursor",
       withDefault,
       std::string_view("\0G\0S\0M\0S", 8),
       {"elo", "elo     ", 1, kEditing}},
      {"Backspace at the start does nothing", Options(4), "\b\ba", {"a", "a   ", 1, kEditing}},
      {"Enter puts the cursor after the text",
       withDefault,
       std::string_view("\0G\r", 3),
       {"hello", "hello   ", 5, kEntered}},
      {"Esc gives up", withDefault, "ab\x1b", {"helloab", "helloab ", 7, kCancelled}},
      {"a grave accent is a character", Options(3), "\x60", {"\x60", "\x60  ", 1, kEditing}},
  };
  for (const auto& c : cases) {
    // Each case gets a new field and screen, so none depends on the one before.
    const Typed got = Type(c.options, c.keys);
    EXPECT_EQ(got.text, c.expected.text) << c.name;
    EXPECT_EQ(got.shown, c.expected.shown) << c.name;
    EXPECT_EQ(got.cursor, c.expected.cursor) << c.name;
    EXPECT_EQ(got.outcome, c.expected.outcome) << c.name;
  }
}

TEST(LineField, ALongerTextScrollsInItsColumns) {
  // Eight characters in four columns: the cursor needs the last column for itself, which leaves
  // three for the end of the text.
  const Typed typed = Type(Options(10, 4), "abcdefgh");
  EXPECT_EQ(typed.text, "abcdefgh");
  EXPECT_EQ(typed.shown, "fgh ");  // the cursor stays on the field's last column
  EXPECT_EQ(typed.cursor, 3);
  const Typed home = Type(Options(10, 4), std::string_view("abcdefgh\0G", 10));
  EXPECT_EQ(home.shown, "abcd");
  EXPECT_EQ(home.cursor, 0);
  // Home and End scroll to the start and back, then five Backspaces cut eight characters to three.
  // The view has to scroll back with them, or the remaining text would lie out of sight to the
  // left.
  const Typed back = Type(Options(10, 4), std::string_view("abcdefgh\0G\0O\b\b\b\b\b", 17));
  EXPECT_EQ(back.text, "abc");
  EXPECT_EQ(back.shown, "abc ");
}

// Each key sends only what changed: typing at the end is the character
// alone, not the field again.
TEST(LineField, AKeySendsWhatChangedOnly) {
  std::string drawn;
  // The raw bytes are collected here, because on a screen a field drawn anew would look just like
  // one that sent a single character.
  LineField field(Options(10), [&](std::string_view b) { drawn += b; });
  field.Start();
  // Start blanks all ten columns, which also clears what stood there, and steps back to the first.
  EXPECT_EQ(drawn, std::string(10, ' ') + std::string(10, '\b'));
  drawn.clear();
  field.Key({EditKey::kChar, 'a'});
  EXPECT_EQ(drawn, "a");
  drawn.clear();
  field.Key({EditKey::kBackspace, 0});
  // Step left, blank the character, and step left again, as writing the blank moved the cursor on.
  EXPECT_EQ(drawn, "\b \b");
}

TEST(LineField, OptionsThatMakeNoField) {
  using enum FieldProblem;
  // The faulty options are all tried at column 1 with a length of 3, where there is room, so only
  // the option itself can be the reason for the refusal.
  FieldOptions longDefault = Options(3);
  longDefault.defaultText = "abcd";
  FieldOptions wrongDefault = Options(3);
  // The default has to pass the same test as typed characters, and its 'a' is no digit.
  wrongDefault.chars = FieldChars::kDigits;
  wrongDefault.defaultText = "1a";
  FieldOptions controlMask = Options(3);
  // An Esc sent as the mask would start a sequence on the terminal instead of filling a cell.
  controlMask.mask = '\x1b';
  FieldOptions badClass = Options(3);
  // No named class has this value; only a cast can bring it in.
  badClass.chars = static_cast<FieldChars>(9);
  struct {
    const char* name;
    FieldOptions options;
    int column;
    FieldProblem expected;
  } const cases[] = {
      {"no length", Options(0), 1, kBadOption},
      {"a default too long", longDefault, 1, kBadOption},
      {"a default the field does not take", wrongDefault, 1, kBadOption},
      {"a control as the mask", controlMask, 1, kBadOption},
      {"a class out of range", badClass, 1, kBadOption},
      {"to column 79, the cursor on 80", Options(10), 70, kNone},
      {"one column too far", Options(10), 71, kNoRoom},
      {"a whole row", Options(80), 1, kNoRoom},
      {"255 long in 79 columns", Options(255, 79), 1, kNone},
      {"255 long shown whole", Options(255), 1, kNoRoom},
  };
  // Room includes one column behind the field for the cursor: ten characters from column 70 end on
  // 79 and leave 80 for it, while from 71 they fill 80 and leave none. What counts is the width
  // shown, so a length of 255 fits in 79 columns.
  for (const auto& c : cases) EXPECT_EQ(CheckField(c.options, c.column), c.expected) << c.name;
}

}  // namespace
}  // namespace moki
