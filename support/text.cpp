// Text and number formatting: the pure PString operations of support/text.h.
// Every result is cut to the PString limit; nothing here can fail, so a text
// that spells no number simply reads as 0.
#include "support/text.h"

#include <optional>

namespace moki {
namespace {

// Value of a hexadecimal digit (either case), or nothing for any other byte.
std::optional<uint8_t> HexDigitValue(char ch) {
  if (ch >= '0' && ch <= '9') return static_cast<uint8_t>(ch - '0');
  if (ch >= 'A' && ch <= 'F') return static_cast<uint8_t>(ch - 'A' + 10);
  if (ch >= 'a' && ch <= 'f') return static_cast<uint8_t>(ch - 'a' + 10);
  return std::nullopt;
}

// Magnitudes are gathered in 64 bits and refused past this, so a long run of
// digits can never wrap back into range.
constexpr uint64_t kMagnitudeLimit = 0xFFFFFFFFull;

// Decimal digits, the whole text; nothing when empty, not digits, or too big.
std::optional<uint64_t> DecimalMagnitude(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char ch : digits) {
    if (ch < '0' || ch > '9') return std::nullopt;
    value = value * 10 + static_cast<uint64_t>(ch - '0');
    if (value > kMagnitudeLimit) return std::nullopt;
  }
  return value;
}

// Hexadecimal digits, the whole text; nothing when empty, not hex, or > 32 bits.
std::optional<uint64_t> HexMagnitude(std::string_view digits) {
  if (digits.empty()) return std::nullopt;
  uint64_t value = 0;
  for (char ch : digits) {
    auto digit = HexDigitValue(ch);
    if (!digit) return std::nullopt;
    value = value * 16 + *digit;
    if (value > kMagnitudeLimit) return std::nullopt;
  }
  return value;
}

// A hexadecimal number is a 32-bit pattern; the sign then negates the pattern
// with wrap-around, so "-$80000000" stays the most negative number.
int32_t SignedPattern(uint64_t magnitude, bool negative) {
  uint32_t pattern = static_cast<uint32_t>(magnitude);
  if (negative) pattern = 0u - pattern;
  return static_cast<int32_t>(pattern);
}

// A decimal number must lie in the signed 32-bit range as written with its sign.
std::optional<int32_t> SignedDecimal(uint64_t magnitude, bool negative) {
  constexpr uint64_t kMaxPositive = 2147483647ull;
  constexpr uint64_t kMaxNegative = 2147483648ull;
  if (magnitude > (negative ? kMaxNegative : kMaxPositive)) return std::nullopt;
  return SignedPattern(magnitude, negative);
}

PString TwoDigits(int value) {
  return PadLeft(NumberToText(value), 2, '0');
}

}  // namespace

PString NumberToText(int32_t value) {
  PString digits;
  while (value > 0) {
    digits.insert(digits.begin(), static_cast<char>('0' + value % 10));
    value /= 10;
  }
  return digits.empty() ? PString("0") : digits;
}

PString RepeatChar(char ch, uint8_t count) {
  return PString(count, ch);
}

PString PadLeft(std::string_view text, uint8_t width, char fill) {
  if (text.size() >= width) return CutTo(text);
  return RepeatChar(fill, static_cast<uint8_t>(width - text.size())) + PString(text);
}

PString PadLeftSpaces(std::string_view text, uint8_t width) {
  return PadLeft(text, width, ' ');
}

PString PadRight(std::string_view text, uint8_t width, char fill) {
  if (text.size() >= width) return CutTo(text);
  return PString(text) + RepeatChar(fill, static_cast<uint8_t>(width - text.size()));
}

PString FlagText(uint8_t flags) {
  PString text;
  for (unsigned rest = flags; rest > 0; rest >>= 1) text += (rest & 1) ? 'X' : '-';
  return PadRight(text, 8, '-');
}

PString PadRightSpaces(std::string_view text, uint8_t width) {
  return PadRight(text, width, ' ');
}

char LastChar(std::string_view text) {
  return text.empty() ? '\0' : text.back();
}

bool IsBlankChar(char ch) {
  const uint8_t b = Byte(ch);
  return b == 0 || b == 9 || b == 32 || b == 255;
}

PString StripLeading(std::string_view text) {
  std::size_t first = 0;
  while (first < text.size() && IsBlankChar(text[first])) ++first;
  return CutTo(text.substr(first));
}

PString StripTrailing(std::string_view text) {
  std::size_t end = text.size();
  while (end > 0 && IsBlankChar(text[end - 1])) --end;
  return CutTo(text.substr(0, end));
}

PString StripBlanks(std::string_view text) {
  return StripLeading(StripTrailing(text));
}

PString AddBackslash(std::string_view path) {
  PString dir = StripBlanks(path);
  if (dir.empty()) return dir;
  const char last = dir.back();
  if (last == ':' || IsPathSeparator(last)) return dir;
  const bool hostStyle = dir.find('/') != PString::npos && dir.find('\\') == PString::npos;
  dir.push_back(hostStyle ? '/' : '\\');
  return CutTo(dir);
}

char UpCaseChar(char ch) {
  // The national letters of code page 437 that have a capital in the set.
  struct CasePair {
    uint8_t lower;
    uint8_t upper;
  };
  static constexpr CasePair kNational[] = {
      {129, 154}, {130, 144}, {132, 142}, {134, 143},
      {135, 128}, {145, 146}, {148, 153}, {164, 165},
  };
  const uint8_t b = Byte(ch);
  if (b >= 'a' && b <= 'z') return static_cast<char>(b - 32);
  for (const auto& pair : kNational) {
    if (pair.lower == b) return static_cast<char>(pair.upper);
  }
  return ch;
}

PString UpCaseText(std::string_view text) {
  PString upper = CutTo(text);
  for (char& ch : upper) ch = UpCaseChar(ch);
  return upper;
}

int32_t TextToNumber(std::string_view text) {
  const PString stripped = StripBlanks(text);
  std::string_view rest = stripped;
  bool negative = false;
  if (!rest.empty() && (rest.front() == '+' || rest.front() == '-')) {
    negative = rest.front() == '-';
    rest.remove_prefix(1);
  }
  if (!rest.empty() && rest.front() == '$') {
    auto magnitude = HexMagnitude(rest.substr(1));
    return magnitude ? SignedPattern(*magnitude, negative) : 0;
  }
  auto magnitude = DecimalMagnitude(rest);
  if (!magnitude) return 0;
  return SignedDecimal(*magnitude, negative).value_or(0);
}

PString ByteToHex(uint8_t value) {
  return PString{kHexDigits[value >> 4], kHexDigits[value & 0x0F]};
}

uint8_t HexToByte(std::string_view text) {
  uint8_t value = 0;
  for (char ch : UpCaseText(text)) {
    auto digit = HexDigitValue(ch);
    if (digit) value = static_cast<uint8_t>(value * 16 + *digit);
  }
  return value;
}

PString TodayText(const LocalTime& now) {
  return TwoDigits(now.month) + "-" + TwoDigits(now.day) + "-" + TwoDigits(now.year % 100);
}

PString ClockText(const LocalTime& now, bool withSeconds, bool withHundredths) {
  PString clock = TwoDigits(now.hour) + ":" + TwoDigits(now.minute);
  if (withSeconds) clock += ":" + TwoDigits(now.second);
  if (withHundredths) clock += "." + TwoDigits(now.hundredths);
  return clock;
}

}  // namespace moki
