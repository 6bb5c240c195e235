// Fuzz target: any bytes as a .RAL prompt file, every prompt number read
// with and without colours, and the same bytes as a Language.Ra record.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>

#include "runtime/services/language.h"
#include "runtime/services/prompt_file.h"

namespace {

// Reads come straight out of the fuzzer's buffer. Only the pointer is kept, so the buffer must
// outlive the object.
class MemorySource final : public moki::PromptSource {
 public:
  MemorySource(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  int ReadAt(uint64_t position, void* buffer, std::size_t n) override {
    // Testing the position first keeps the subtraction from wrapping. With 10 bytes, position 8
    // and n 3, 3 > 2 answers 100 and nothing is copied.
    if (position > size_ || n > size_ - position) return 100;
    std::memcpy(buffer, data_ + position, n);
    return 0;
  }
  int Size(uint64_t* size) override {
    *size = size_;
    return 0;
  }

 private:
  const uint8_t* data_;
  std::size_t size_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MemorySource source(data, size);
  uint8_t countBytes[2] = {0, 0};
  if (source.ReadAt(0, countBytes, 2) == 0) {
    const uint16_t count = static_cast<uint16_t>(countBytes[0] | (countBytes[1] << 8));
    // Goes one number past the count, to try a prompt the file does not claim. A count of 65535 is
    // capped at 4096, so n still fits in 16 bits.
    const uint32_t last = std::min<uint32_t>(count + 1u, 4096u);
    for (uint32_t n = 0; n <= last; ++n) {
      for (bool colours : {false, true}) {
        moki::PString text;
        const int err =
            moki::ReadStoredPrompt(source, count, static_cast<uint16_t>(n), colours, &text);
        // A failed read must leave no half-read text behind.
        if (err != 0 && !text.empty()) __builtin_trap();
        if (text.size() > moki::kPStringMax) __builtin_trap();
      }
    }
  }
  moki::LanguageRecord record;
  // The smaller size wins: long input is cut to the record, short input fills only its beginning.
  std::memcpy(record.bytes.data(), data, std::min(size, record.bytes.size()));
  const std::size_t total =
      record.Name().size() + record.PromptFileName().size() + record.TextPath().size();
  if (total > 20 + 60 + 255) __builtin_trap();
  return 0;
}
