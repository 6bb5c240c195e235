// Reading one prompt record of a .RAL file.
#include "runtime/services/prompt_file.h"

#include "support/text.h"

namespace moki {
namespace {

constexpr char kKeyListMark = '\xff';

int ReadWord(PromptSource& source, uint64_t position, uint16_t* value) {
  uint8_t bytes[2];
  if (int err = source.ReadAt(position, bytes, 2)) return err;
  *value = static_cast<uint16_t>(bytes[0] | (bytes[1] << 8));
  return 0;
}

int PromptBounds(PromptSource& source, uint16_t count, uint16_t number, uint64_t* start,
                 uint64_t* end) {
  uint16_t stored = 0;
  if (int err = ReadWord(source, 2ull * number, &stored)) return err;
  *start = PromptPosition(stored);
  if (number == count) return source.Size(end);
  if (int err = ReadWord(source, 2ull * number + 2, &stored)) return err;
  *end = PromptPosition(stored);
  return 0;
}

// The colour goes after a key list's first word (its first space), or in
// front of an ordinary text.
PString WithColour(const PString& text, uint8_t colour, bool keyList) {
  const PString code =
      "\x60"
      "A" +
      NumberToText(colour) + ":";
  std::size_t at = 0;
  if (keyList) {
    const std::size_t space = text.find(' ');
    at = space == PString::npos ? 0 : space + 1;
  }
  return CutTo(text.substr(0, at) + code + text.substr(at));
}

}  // namespace

int ReadStoredPrompt(PromptSource& source, uint16_t count, uint16_t number, bool useColours,
                     PString* text) {
  text->clear();
  if (number < 1 || number > count) return 0;
  uint64_t start = 0, end = 0;
  if (int err = PromptBounds(source, count, number, &start, &end)) return err;
  uint8_t colour = 0;
  if (int err = source.ReadAt(start, &colour, 1)) return err;
  // The length wraps like the byte it was stored in; an end before the start
  // wraps too.
  const std::size_t length = static_cast<std::size_t>(end - start - 1) & 0xFF;
  PString stored(length, '\0');
  if (length > 0) {
    if (int err = source.ReadAt(start + 1, stored.data(), length)) return err;
  }
  const bool keyList = stored.find(kKeyListMark) != PString::npos;
  while (!stored.empty() && (stored.back() == '\0' || stored.back() == kKeyListMark))
    stored.pop_back();
  *text = useColours && colour != 0 ? WithColour(stored, colour, keyList) : stored;
  return 0;
}

}  // namespace moki
