// Fuzz target: any bytes through the sieve that another user's text passes.
// A line feed in the input stands for a line's end (the sieve is reset
// there). What comes out is only ever bytes that went in, in order; no ESC
// comes out but at the start of a whole colour or cursor-move sequence,
// handed on at once; and after a reset text passes again.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "runtime/screen/escape_sieve.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// ESC [ decimal parameters and ";" ] then one of A B C D H f m.
bool ColourOrMove(std::string_view seq) {
  if (seq.size() < 3 || seq.size() > moki::EscapeSieve::kLongestSequence) return false;
  if (seq[0] != '\x1b' || seq[1] != '[') return false;
  for (char c : seq.substr(2, seq.size() - 3))
    if (!((c >= '0' && c <= '9') || c == ';')) return false;
  const char final = seq.back();
  return final == 'm' || (final >= 'A' && final <= 'D') || final == 'H' || final == 'f';
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  moki::EscapeSieve sieve;
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '\n') {
      sieve.Reset();
      continue;
    }
    const std::string_view passed = sieve.Take(in[i]);
    if (passed.size() == 1) Check(passed[0] == in[i] && passed[0] != '\x1b');
    if (passed.size() > 1) {
      Check(ColourOrMove(passed));
      // The sequence is the bytes just taken, whole.
      Check(passed.size() <= i + 1 && in.substr(i + 1 - passed.size(), passed.size()) == passed);
    }
    out += passed;
  }
  // Never a byte that was not there: the output is a subsequence of the input.
  std::size_t at = 0;
  for (char c : out) {
    at = in.find(c, at);
    Check(at != std::string_view::npos);
    ++at;
  }
  sieve.Reset();
  Check(sieve.Take('A') == "A");
  return 0;
}
