// The fader door program.
#include "door/fader.h"

#include <random>

#include "door/door_directory.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0001;
constexpr uint8_t kCentreRow = 12;

struct FadeStep {
  uint8_t colour;
  bool hold;  // the wait after it is HoldDelay rather than StepDelay
};
constexpr FadeStep kFadeSteps[] = {
    {8, false}, {7, false}, {15, true}, {7, false}, {8, false}, {0, false},
};

bool IsDigit(char c) {
  return c >= '0' && c <= '9';
}

int HexValue(char c) {
  if (IsDigit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The address of a run-time error in this file, for the line it is on.
#define HERE MOKI_ERROR_ADDRESS(kModuleId)

}  // namespace

int16_t ParseConfigNumber(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  const bool hex = i < line.size() && line[i] == '$';
  if (hex) ++i;
  if (i == line.size()) return 0;  // no digits at all
  // Only the low 16 bits are kept, so the sum may wrap as it goes.
  uint16_t value = 0;
  for (; i < line.size(); ++i) {
    const int digit = hex ? HexValue(line[i]) : (IsDigit(line[i]) ? line[i] - '0' : -1);
    if (digit < 0) return 0;
    value = static_cast<uint16_t>(value * (hex ? 16 : 10) + digit);
  }
  if (negative) value = static_cast<uint16_t>(-value);
  return static_cast<int16_t>(value);
}

Fader::Fader(Door& door) : door_(door) {
  rollDie = [this] {
    const TimeOfDay now = door_.Now();
    std::minstd_rand generator(door_.BiosTicks() * 100u + now.hundredths + 1u);
    return static_cast<int>(std::uniform_int_distribution<int>(0, 4)(generator));
  };
}

void Fader::TakeConfigLine(int dataLine, const std::string& line) {
  switch (dataLine) {
    case 1:
      stepDelay = ParseConfigNumber(line);
      break;
    case 2:
      holdDelay = ParseConfigNumber(line);
      break;
    case 3:
      // An empty third line names no key and leaves the default.
      if (!line.empty()) exitKey = line[0];
      break;
    default:
      break;
  }
}

void Fader::ReadConfig() {
  TextFile file = door_.OpenTextFile(DoorDirectory() + "dravik.cfg", HERE);
  std::string line;
  int dataLine = 0;
  while (file.ReadLine(&line, HERE)) {
    if (!line.empty() && line[0] == ';') continue;
    TakeConfigLine(++dataLine, line);
  }
}

void Fader::Delay(int16_t milliseconds) {
  door_.DoorDelay(static_cast<uint16_t>(milliseconds));
}

void Fader::FadeLine(std::string_view text) {
  // Centred on an 80-column screen; a line too long for that starts at the
  // left edge.
  const int half = static_cast<int>((text.size() + 1) / 2);
  const auto column = static_cast<uint8_t>(40 - half >= 1 ? 40 - half : 1);
  for (const FadeStep& step : kFadeSteps) {
    door_.SetForeground(step.colour);
    door_.MoveCursor(column, kCentreRow);
    door_.Write(text);
    Delay(step.hold ? holdDelay : stepDelay);
  }
}

bool Fader::ExitKeyPressed() {
  if (!door_.PollInput()) return false;
  return door_.GetKey() == exitKey;
}

std::vector<std::string> Fader::DoorFiles() const {
  return {DoorDirectory() + "dravik.cfg", DoorDirectory() + "dravik.txt"};
}

std::string Fader::DoorDirectory() const {
  return FindDoorDirectory(door_.Environment("DRAVIK_DIR"), door_.StartDirectory(),
                           door_.ProgramDirectory(),
                           [this](const std::string& path) { return door_.FileExists(path); });
}

void Fader::Main() {
  door_.AddDropFileTypes(dropFile);
  door_.StartSession();
  ReadConfig();
  TextFile file = door_.OpenTextFile(DoorDirectory() + "dravik.txt", HERE);
  std::string line;
  while (file.ReadLine(&line, HERE)) {
    door_.SetForeground(8);
    door_.SetBackground(0);
    door_.MoveCursor(1, 1);
    door_.Write(kHeaderCredit);
    FadeLine(line);
    if (ExitKeyPressed()) door_.Halt(0);
  }
  if (rollDie() == 2) {
    holdDelay = 2500;
    FadeLine(kClosingCredit);
  }
  Delay(700);
}

}  // namespace moki
