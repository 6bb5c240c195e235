// The write path: chunking, centring, stop keys, and each byte through the
// AVATAR filter and the code translator to both screens; and the line read.
#include "runtime/screen/output_channel.h"

#include <algorithm>
#include <array>

#include "runtime/screen/ansi_renderer.h"
#include "runtime/screen/avatar_filter.h"
#include "runtime/screen/code_translator.h"
#include "runtime/screen/local_console.h"
#include "runtime/screen/terminal_commands.h"
#include "runtime/serial/fossil.h"
#include "support/byte_lanes.h"

namespace moki {
namespace {

constexpr char kGrave = '\x60';

// The bytes that start neither an AVATAR command nor a text code.
constexpr std::array<bool, 256> kPlain = [] {
  std::array<bool, 256> plain{};
  for (int b = 0; b < 256; ++b)
    plain[b] = AvatarFilter::PlainByte(static_cast<uint8_t>(b)) &&
               CodeTranslator::PlainChar(static_cast<char>(b));
  return plain;
}();

bool StartsWithCentring(std::string_view chunk) {
  return chunk.size() >= 3 && chunk[0] == kGrave && (chunk[1] == 'C' || chunk[1] == 'c') &&
         chunk[2] == ':';
}

// The characters that may follow a grave accent as part of its code.
bool GraveCodeChar(char c) {
  if (c == '+' || c == ',' || c == '-' || (c >= '0' && c <= '9')) return true;
  const char u = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
  return (u >= 'A' && u <= 'H') || u == 'L' || u == 'S' || u == 'X' || u == 'Y';
}

// The sixteen-byte look stops at any control but ESC and at a grave
// accent, a few more than start a code; the table decides those.
constexpr bool MaybeACode(int b) {
  return (b < 0x20 && b != 0x1b) || b == 0x60;
}
constexpr bool LanesSeeEveryCode() {
  for (int b = 0; b < 256; ++b)
    if (!kPlain[b] && !MaybeACode(b)) return false;
  return true;
}
static_assert(LanesSeeEveryCode(), "a byte that starts a code must stop the sixteen-byte look");

bool MayStartACode(const char* at) {
  const ByteLanes v = LoadLanes(at);
  return AnyLane(((v < 0x20) & (v != 0x1b)) | (v == kGrave));
}

}  // namespace

void OutputChannel::Write(std::string_view text) {
  WriteThrough(text, Codes::kRead);
}

void OutputChannel::WriteText(std::string_view text) {
  WriteThrough(text, Codes::kNotRead);
}

void OutputChannel::WriteThrough(std::string_view text, Codes codes) {
  if (!bound_) {
    screen_.WriteText(text);
    return;
  }
  // A write statement always reaches the driver at least once, so even an
  // empty one polls.
  do {
    std::string_view chunk = text.substr(0, kChunkSize);
    text.remove_prefix(chunk.size());
    ChannelTransfer(chunk, codes);
  } while (!text.empty());
}

void OutputChannel::WriteLine(std::string_view text) {
  PString line(text);
  line += "\r\n";
  Write(line);
}

void OutputChannel::ChannelTransfer(std::string_view chunk, Codes codes) {
  WriteChunk(chunk, codes);
  keys_.pollInput();
}

std::size_t OutputChannel::VisibleLength(std::string_view chunk) const {
  PString text(chunk);
  // Grave codes show nothing; a doubled accent counts as nothing either.
  for (std::size_t at; (at = text.find(kGrave)) != PString::npos;) {
    std::size_t end = at + 1;
    while (end < text.size() && GraveCodeChar(text[end])) ++end;
    if (end < text.size() && text[end] == ':') ++end;
    text.erase(at, end - at);
  }
  // ^F and ^K codes count as the text they stand for.
  PString shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\x06' || c == '\x0b') {
      if (i + 1 < text.size()) shown += codes_.CodeText(c, text[i + 1]);
      ++i;
      continue;
    }
    shown.push_back(c);
  }
  std::string_view line(shown);
  line = line.substr(0, line.find('\n'));
  line = line.substr(0, line.find('\r'));
  return line.size();
}

void OutputChannel::CentreLine(std::string_view chunk) {
  const std::size_t length = VisibleLength(chunk);
  const int column = length > 80 ? 1 : 41 - static_cast<int>(length / 2);
  term_.MoveCursor(static_cast<uint8_t>(column), static_cast<uint8_t>(screen_.WhereY()));
}

// What the filter let through: translated, sent, then drawn.
void OutputChannel::PassOn(std::string_view filtered, Codes codes) {
  if (codes == Codes::kNotRead) {
    Show(filtered);
    return;
  }
  PString shown;
  for (char c : filtered) shown += codes_.TranslateChar(c);
  Show(shown);
}

void OutputChannel::Show(std::string_view shown) {
  port_.SendString(shown);
  for (char c : shown) ansi_.RenderLocal(static_cast<uint8_t>(c));
}

// How many bytes from the start of Bytes go to the caller and the screen as
// they are: none while the filter holds a command or a code is open.
std::size_t OutputChannel::PlainRun(std::string_view bytes, Codes codes) const {
  if (avatar_.Holding() || (codes == Codes::kRead && !codes_.Idle())) return 0;
  std::size_t n = 0;
  while (n + kLaneCount <= bytes.size() && !MayStartACode(bytes.data() + n)) n += kLaneCount;
  while (n < bytes.size() && kPlain[static_cast<uint8_t>(bytes[n])]) ++n;
  return n;
}

// One byte the filter or the translator has something to do with.
void OutputChannel::PassOneByte(char b, Codes codes) {
  const AvatarFilter::PassOn filtered = avatar_.FilterAvatar(static_cast<uint8_t>(b));
  if (filtered.size != 0) PassOn(filtered.View(), codes);
}

// Each chunk is a fresh copy, so text written while it is processed (hot
// keys, prompts, a repeated pattern) runs through a nested call before this
// one goes on. Write hands on at most kChunkSize bytes.
void OutputChannel::WriteChunk(std::string_view chunk, Codes codes) {
  std::array<char, kChunkSize> copy;
  const std::size_t size = std::min(chunk.size(), copy.size());
  std::copy_n(chunk.begin(), size, copy.begin());
  std::string_view bytes(copy.data(), size);
  struct Held {
    FossilPort& port;
    explicit Held(FossilPort& p) : port(p) { port.HoldSends(); }
    ~Held() { port.ReleaseSends(); }
  } held(port_);
  if (codes == Codes::kRead && StartsWithCentring(bytes)) CentreLine(bytes);
  // The byte a stop key came with still goes out.
  if (keys_.watchChunk() && !bytes.empty()) {
    PassOneByte(bytes[0], codes);
    return;
  }
  while (!bytes.empty() && !keys_.dropOutput()) {
    // Most bytes are plain text that neither the filter nor the translator
    // holds or changes: straight to the caller and the screen, a run at a
    // time.
    const std::string_view run = bytes.substr(0, PlainRun(bytes, codes));
    if (run.empty()) {
      PassOneByte(bytes[0], codes);
      bytes.remove_prefix(1);
      continue;
    }
    port_.SendString(run);
    ansi_.RenderRun(run);
    bytes.remove_prefix(run.size());
  }
}

PString OutputChannel::ReadLine() {
  PString line;
  for (;;) {
    const char ch = keys_.getKey();
    const uint8_t code = static_cast<uint8_t>(ch);
    if (ch == '\0') {
      keys_.getKey();  // an extended key is read whole and ignored
    } else if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        Write("\b \b");
      }
    } else if (ch == '\r') {
      Write("\r\n");
      return line;
    } else if (code >= 32 && line.size() < kLineLimit) {
      // A grave accent is written twice, so the translator shows one
      // instead of starting a code.
      Write(ch == kGrave ? std::string_view("\x60\x60") : std::string_view(&ch, 1));
      line.push_back(ch);
    }
  }
}

}  // namespace moki
