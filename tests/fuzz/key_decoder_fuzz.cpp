// Terminal bytes, with time passing between some of them, through the key
// decoder: every extended key arrives whole, the queue never overflows, and
// once the last Esc has timed out the decoder is back in its ground state.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstdlib>

#include "platform/key_decoder.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Takes every ready key; an extended key's NUL is always followed by its scan code.
void Drain(moki::KeyDecoder& decoder, bool& afterNul) {
  while (decoder.KeyReady()) {
    const uint8_t key = decoder.NextKey();
    if (afterNul) {
      Check(key != 0);
      afterNul = false;
    } else {
      afterNul = key == 0;
    }
  }
  Check(!afterNul);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  moki::KeyDecoder decoder;
  bool afterNul = false;
  int64_t now = 0;
  while (input.remaining_bytes() > 0) {
    const uint8_t byte = input.ConsumeIntegral<uint8_t>();
    // Now and then the terminal pauses longer than an Esc waits.
    if (input.ConsumeBool()) now += moki::KeyDecoder::kEscTimeoutMs + 10;
    if (decoder.Pending() && now >= decoder.Deadline()) decoder.Expire(now);
    Drain(decoder, afterNul);
    Check(decoder.HasRoom());
    decoder.Feed(byte, now);
    Drain(decoder, afterNul);
  }
  now += moki::KeyDecoder::kEscTimeoutMs + 10;
  decoder.Expire(now);
  Drain(decoder, afterNul);
  Check(!decoder.Pending());
  decoder.Feed('O', now);
  decoder.Feed('K', now);
  Check(decoder.NextKey() == 'O' && decoder.NextKey() == 'K' && !decoder.KeyReady());
  return 0;
}
