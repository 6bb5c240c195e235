// Dates in the caller's chosen form, and the picture of a flag byte.
// A date is checked piece by piece, but its pieces are then copied as they
// stand, separators included, so "03/05/24" keeps its slashes in the DD-Mmm-YY
// form.
#include "runtime/services/dates.h"

#include "support/text.h"

namespace moki {
namespace {

constexpr uint8_t kDayFirst = 1;
constexpr uint8_t kMonthFirst = 2;
constexpr uint8_t kYearFirst = 3;
constexpr uint8_t kMonthName = 4;

// Month abbreviations are prompts 384 to 395, January first.
constexpr uint16_t kMonthPromptBase = 383;

// The pieces of an MM-DD-YY text, each two characters (shorter near the end
// of a short text), with the values they spell.
struct DatePieces {
  std::string_view month, day, year;
  uint8_t monthValue, dayValue, yearValue;
};

std::string_view Piece(std::string_view date, std::size_t start, std::size_t length) {
  return start < date.size() ? date.substr(start, length) : std::string_view{};
}

// Only the low byte of each number counts, so a negative piece such as "-1"
// lands far out of range instead of slipping through.
uint8_t PieceValue(std::string_view piece) {
  return static_cast<uint8_t>(TextToNumber(piece) & 0xFF);
}

DatePieces SplitDate(std::string_view date) {
  DatePieces pieces{Piece(date, 0, 2), Piece(date, 3, 2), Piece(date, 6, 2), 0, 0, 0};
  pieces.monthValue = PieceValue(pieces.month);
  pieces.dayValue = PieceValue(pieces.day);
  pieces.yearValue = PieceValue(pieces.year);
  return pieces;
}

// The day is not checked against its month's length: the BBS never did.
bool IsUsable(const DatePieces& pieces) {
  return pieces.monthValue >= 1 && pieces.monthValue <= 12 && pieces.dayValue >= 1 &&
         pieces.dayValue <= 31 && pieces.yearValue <= 99;
}

uint8_t ChosenForm(uint8_t format, uint8_t callerFormat) {
  const uint8_t form = format == 0 ? callerFormat : format;
  return form >= kDayFirst && form <= kMonthName ? form : kMonthName;
}

PString Joined(std::string_view first, std::string_view second, std::string_view third) {
  return PString(first) + "-" + PString(second) + "-" + PString(third) + " ";
}

}  // namespace

PString FormatDate(std::string_view date, uint8_t format, uint8_t callerFormat,
                   const Prompts& prompts) {
  date = date.substr(0, 8);
  const DatePieces pieces = SplitDate(date);
  if (!IsUsable(pieces)) return "Invalid  ";
  switch (ChosenForm(format, callerFormat)) {
    case kDayFirst:
      return Joined(pieces.day, pieces.month, pieces.year);
    case kMonthFirst:
      return Joined(pieces.month, pieces.day, pieces.year);
    case kYearFirst:
      return Joined(pieces.year, pieces.month, pieces.day);
    default:
      // Day and its separator, the month's name, then separator and year.
      return CutTo(PString(Piece(date, 3, 3)) +
                   prompts.GetPrompt(kMonthPromptBase + pieces.monthValue) +
                   PString(Piece(date, 5, 3)));
  }
}

}  // namespace moki
