// Reading a binary record of the BBS as the first N bytes of its file: a
// shorter file fills only the record's beginning, the rest keeps its value.
#pragma once

#include <array>
#include <cstring>

#include "platform/files.h"
#include "support/record_bytes.h"

namespace moki {

// Answers a DOS error number (0 when the bytes that are there were read).
template <std::size_t N>
int ReadRecordPrefix(File& file, RecordBytes<N>& record) {
  std::array<uint8_t, N> buffer;
  std::size_t total = 0;
  while (total < N) {
    std::size_t got = 0;
    if (int err = file.Read(buffer.data() + total, N - total, &got)) return err;
    if (got == 0) break;
    total += got;
  }
  std::memcpy(record.bytes.data(), buffer.data(), total);
  return 0;
}

}  // namespace moki
