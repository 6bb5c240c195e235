// Sixteen bytes looked at together, with the compiler's vector extension (on
// every target GCC and Clang build for). The output path finds the end of a
// run of ordinary bytes this way: nearly every byte of a text is one, so
// most looks pass sixteen at once.
#pragma once

#include <cstdint>
#include <cstring>

namespace moki {

using ByteLanes = uint8_t __attribute__((vector_size(16)));
inline constexpr std::size_t kLaneCount = sizeof(ByteLanes);

inline ByteLanes LoadLanes(const void* at) {
  ByteLanes lanes;
  std::memcpy(&lanes, at, sizeof lanes);
  return lanes;
}

// True when any lane of a comparison's result is set.
template <typename Mask>
inline bool AnyLane(Mask mask) {
  static_assert(sizeof mask == 16);
  uint64_t halves[2];
  std::memcpy(halves, &mask, sizeof halves);
  return (halves[0] | halves[1]) != 0;
}

}  // namespace moki
