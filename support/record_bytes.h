// Fixed-size binary records of the BBS's files: a byte image with
// little-endian numbers and length-prefixed strings at fixed offsets. The
// image is carried whole, so bytes no field names survive a read and write.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "support/pstring.h"

namespace moki {

template <std::size_t N>
struct RecordBytes {
  static constexpr std::size_t kSize = N;
  std::array<uint8_t, N> bytes{};

  uint8_t U8(std::size_t at) const { return bytes[at]; }
  void SetU8(std::size_t at, uint8_t v) { bytes[at] = v; }
  uint16_t U16(std::size_t at) const {
    return static_cast<uint16_t>(bytes[at] | (bytes[at + 1] << 8));
  }
  void SetU16(std::size_t at, uint16_t v) {
    bytes[at] = static_cast<uint8_t>(v);
    bytes[at + 1] = static_cast<uint8_t>(v >> 8);
  }
  int16_t S16(std::size_t at) const { return static_cast<int16_t>(U16(at)); }
  void SetS16(std::size_t at, int16_t v) { SetU16(at, static_cast<uint16_t>(v)); }
  int32_t S32(std::size_t at) const {
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | bytes[at + i];
    return static_cast<int32_t>(v);
  }
  void SetS32(std::size_t at, int32_t value) {
    auto v = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  // A string field: its length byte, capped by the room the field has (and
  // by the record's end for a field whose width is not fixed).
  PString Str(std::size_t at, std::size_t width = kPStringMax) const {
    std::size_t length = bytes[at];
    if (length > width) length = width;
    if (at + 1 + length > N) length = N - at - 1;
    return PString(reinterpret_cast<const char*>(&bytes[at + 1]), length);
  }
  // Stores Text cut to the field's width; the bytes after it are left alone.
  void SetStr(std::size_t at, std::size_t width, std::string_view text) {
    if (text.size() > width) text = text.substr(0, width);
    bytes[at] = static_cast<uint8_t>(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) bytes[at + 1 + i] = Byte(text[i]);
  }
  void Clear() { bytes.fill(0); }
  friend bool operator==(const RecordBytes&, const RecordBytes&) = default;
};

}  // namespace moki
