// The fader door program.
#include "door/fader.h"

#include <random>

#include "door/door_directory.h"
#include "platform/text_file.h"
#include "runtime/session/drop_file_bbs.h"
#include "support/text.h"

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

// Opens a file of the door's own; one that cannot be opened ends the program
// through the run-time error path with the system's error number, at the
// caller's own site so the log tells the files apart.
File OpenDoorFile(Runtime& rt, const PString& directory, std::string_view name, ErrorSite site) {
  OpenResult opened = rt.platform.files.Open(directory + PString(name), Access::kRead,
                                             Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) RunError(opened.error, site, rt.platform.files.LastFailure());
  return std::move(opened.file);
}

// Reads the next line, or ends the program on a read error.
bool NextLine(Runtime& rt, TextFileReader& reader, PString* line, ErrorSite site) {
  bool atEnd = false;
  if (int err = reader.ReadLine(line, &atEnd)) RunError(err, site, rt.platform.files.LastFailure());
  return !atEnd;
}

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

Fader::Fader(Runtime& rt) : rt_(rt) {
  rollDie = [this] {
    const LocalTime now = rt_.platform.clock.Now();
    std::minstd_rand generator(rt_.platform.clock.BiosTicks() * 100u + now.hundredths + 1u);
    return static_cast<int>(std::uniform_int_distribution<int>(0, 4)(generator));
  };
}

void Fader::TakeConfigLine(int dataLine, const PString& line) {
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
  File file = OpenDoorFile(rt_, DoorDirectory(), "dravik.cfg", MOKI_HERE);
  TextFileReader reader(file);
  PString line;
  int dataLine = 0;
  while (NextLine(rt_, reader, &line, MOKI_HERE)) {
    if (!line.empty() && line[0] == ';') continue;
    TakeConfigLine(++dataLine, line);
  }
}

void Fader::Delay(int16_t milliseconds) {
  rt_.input.DoorDelay(static_cast<uint16_t>(milliseconds));
}

void Fader::FadeLine(std::string_view text) {
  // Centred on an 80-column screen; a line too long for that starts at the
  // left edge.
  const int half = static_cast<int>((text.size() + 1) / 2);
  const auto column = static_cast<uint8_t>(40 - half >= 1 ? 40 - half : 1);
  for (const FadeStep& step : kFadeSteps) {
    rt_.term.SetForeground(step.colour);
    rt_.term.MoveCursor(column, kCentreRow);
    rt_.out.Write(text);
    Delay(step.hold ? holdDelay : stepDelay);
  }
}

bool Fader::ExitKeyPressed() {
  if (!rt_.input.PollInput()) return false;
  return rt_.input.GetKey() == exitKey;
}

PString Fader::DoorDirectory() const {
  return FindDoorDirectory(
      rt_.platform.env.Get("DRAVIK_DIR"), rt_.kit.programDirectory,
      [this](const PString& path) { return rt_.platform.files.EntryExists(path); });
}

void Fader::Main() {
  RegisterDropFileTypes(rt_, dropFile);
  rt_.kit.StartSession();
  ReadConfig();
  File file = OpenDoorFile(rt_, DoorDirectory(), "dravik.txt", MOKI_HERE);
  TextFileReader reader(file);
  PString line;
  while (NextLine(rt_, reader, &line, MOKI_HERE)) {
    rt_.term.SetForeground(8);
    rt_.term.SetBackground(0);
    rt_.term.MoveCursor(1, 1);
    rt_.out.Write(kHeaderCredit);
    FadeLine(line);
    if (ExitKeyPressed()) Halt(0);
  }
  if (rollDie() == 2) {
    holdDelay = 2500;
    FadeLine(kClosingCredit);
  }
  Delay(700);
}

}  // namespace moki
