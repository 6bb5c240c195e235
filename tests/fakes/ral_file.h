// Builds the bytes of a .RAL prompt file for tests: the count, the table of
// stored places (each chosen so that V - V div 256 lands on the prompt), and
// each prompt's colour byte and text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace moki::testing {

struct StoredPrompt {
  uint8_t colour = 0;
  std::string text;
};

// The stored place whose position is P.
inline uint16_t StoredPlaceFor(uint32_t position) {
  for (uint32_t v = position; v <= 0xFFFF; ++v)
    if (v - v / 256 == position) return static_cast<uint16_t>(v);
  return 0;
}

inline void PutWord(std::string& file, std::size_t at, uint16_t value) {
  file[at] = static_cast<char>(value & 0xFF);
  file[at + 1] = static_cast<char>(value >> 8);
}

inline std::string RalFile(const std::vector<StoredPrompt>& prompts) {
  const auto count = static_cast<uint16_t>(prompts.size());
  std::string file(2 + 2 * count, '\0');
  PutWord(file, 0, count);
  for (uint16_t n = 1; n <= count; ++n) {
    PutWord(file, 2 * n, StoredPlaceFor(static_cast<uint32_t>(file.size())));
    file.push_back(static_cast<char>(prompts[n - 1].colour));
    file += prompts[n - 1].text;
  }
  return file;
}

// A file with prompt Number set and every other prompt up to it empty.
inline std::string RalFileWith(uint16_t number, StoredPrompt prompt) {
  std::vector<StoredPrompt> prompts(number);
  prompts[number - 1] = std::move(prompt);
  return RalFile(prompts);
}

}  // namespace moki::testing
