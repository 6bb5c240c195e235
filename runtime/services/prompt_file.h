// The compiled prompt file of a language (.RAL): a count of prompts, a table
// of stored places, then for each prompt a colour byte and its text.
//
//   0        u16  number of prompts, numbered 1 to the count
//   2 * n    u16  stored place V of prompt n; the prompt is at V - V div 256
//   start    u8   colour attribute, 0 for none
//   start+1  ...  text, up to the next prompt's start (the last one to the
//                 file's end), its length taken modulo 256
//
// A byte 255 anywhere in a text marks a key-list prompt: its first word is a
// list of answer keys and the colour goes after that word. Trailing bytes 0
// and 255 are padding, not text.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace moki {

// Positioned reads of a prompt file, so the reader runs on a real file and on
// bytes in memory alike. Each answers a DOS error number.
class PromptSource {
 public:
  virtual ~PromptSource() = default;
  // Exactly n bytes at Position, or 100 when the file ends before them.
  virtual int ReadAt(uint64_t position, void* buffer, std::size_t n) = 0;
  virtual int Size(uint64_t* size) = 0;
};

// The file position of a stored place.
inline uint32_t PromptPosition(uint16_t stored) {
  return stored - stored / 256u;
}

// The stored text of prompt Number (1 to Count), with its colour put in as a
// colour code when UseColours is set. An empty text means the file holds none
// for it. Answers a DOS error number; on an error Text is left empty.
int ReadStoredPrompt(PromptSource& source, uint16_t count, uint16_t number, bool useColours,
                     PString* text);

}  // namespace moki
