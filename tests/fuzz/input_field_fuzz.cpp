// Fuzz target: any keys into a field of any options. The first bytes make
// the options (length, width, class, upper-casing, mask, a set, a default);
// the rest are keys through the editing-key decoder. Whatever comes, the
// text is never longer than the field's length and holds only what the
// field takes, and nothing is drawn outside the field's columns.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fakes/field_screen.h"
#include "runtime/input/edit_keys.h"
#include "runtime/input/line_field.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  if (size < 6) return 0;
  FieldOptions options;
  options.maxLength = data[0];
  options.width = data[1] % 80;
  options.chars = static_cast<FieldChars>(data[2] % 5);
  options.upperCase = (data[3] & 1) != 0;
  options.mask = (data[3] & 2) != 0 ? static_cast<char>(data[4]) : '\0';
  const size_t setLength = data[5] % 8;
  std::string_view rest(reinterpret_cast<const char*>(data) + 6, size - 6);
  if (rest.size() < setLength) return 0;
  options.allowedSet = std::string(rest.substr(0, setLength));
  rest.remove_prefix(setLength);
  // A default of up to 8 bytes when the next byte asks for one.
  if (!rest.empty() && static_cast<uint8_t>(rest[0]) < 9 &&
      rest.size() > static_cast<uint8_t>(rest[0])) {
    options.defaultText = std::string(rest.substr(1, static_cast<uint8_t>(rest[0])));
    rest.remove_prefix(1 + options.defaultText.size());
  }
  if (CheckField(options, 1) != FieldProblem::kNone) return 0;

  const int width = options.width != 0 ? options.width : options.maxLength;
  moki::testing::FieldScreen screen(width);
  LineField field(options, [&](std::string_view bytes) { screen.Draw(bytes); });
  field.Start();
  EditKeyDecoder decoder;
  for (size_t i = 0; i < rest.size(); ++i) {
    if (field.Key(decoder.Feed(rest[i], i + 1 < rest.size())) != LineField::Outcome::kEditing)
      break;
    Check(!screen.strayed);
    Check(screen.cursor == field.CursorColumn());
  }
  const std::string& text = field.Text();
  Check(text.size() <= options.maxLength);
  for (char ch : text) Check(FieldTakes(options, ch));
  Check(!screen.strayed);
  return 0;
}
