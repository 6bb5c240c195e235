// PString: the BBS's length-prefixed string, at most 255 bytes of code page 437.
// Held as a std::string of raw bytes; operations that build one cut it to 255.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace moki {

using PString = std::string;

inline constexpr std::size_t kPStringMax = 255;

// Cuts Text to Width bytes (and never beyond the PString limit).
inline PString CutTo(std::string_view text, std::size_t width = kPStringMax) {
  if (width > kPStringMax) width = kPStringMax;
  return PString(text.substr(0, width));
}

inline uint8_t Byte(char c) {
  return static_cast<uint8_t>(c);
}

}  // namespace moki
