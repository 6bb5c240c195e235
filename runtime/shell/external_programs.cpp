// The session handed over to another program and taken back.
#include "runtime/shell/external_programs.h"

#include "support/text.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0081;
constexpr uint8_t kStatusTextWidth = 10;
constexpr uint8_t kStatusDescribedByText = 255;

bool HasDirectory(std::string_view name) {
  for (char ch : name)
    if (IsPathSeparator(ch) || ch == ':') return true;
  return false;
}

}  // namespace

StarCodeFacts ExternalPrograms::Facts() const {
  const ExitInfoRecord& rec = with_.record;
  const Environment& env = with_.env;
  StarCodeFacts facts;
  facts.baudRate = rec.BaudRate();
  for (const char* name : {"COMSPEC", "SHELL"}) {
    std::optional<std::string> value = env.Get(name);
    if (value && !value->empty()) {
      facts.commandInterpreter = CutTo(*value);
      break;
    }
  }
  if (facts.commandInterpreter.empty()) facts.commandInterpreter = "/bin/sh";
  facts.userName = rec.UserName();
  facts.ansiCaller = with_.flags.ansiCaller;
  facts.nodeNumber = with_.nodeNumber;
  facts.comPort = with_.dorInfoComPort;
  facts.rCodeNumber = rec.S16(ExitInfoRecord::kRCodeNumber);
  facts.timeLeft = rec.TimeLeft();
  return facts;
}

void ExternalPrograms::ChangeDirectory(const std::string& path) {
  if (int err = with_.files.ChangeDirectory(path)) RunError(err, MOKI_HERE);
}

void ExternalPrograms::RunExternal(const PString& commandLine) {
  UserOnRecord& userOn = with_.userOn;
  const uint8_t status = userOn.U8(UserOnRecord::kStatus);
  const PString statusText = userOn.Str(UserOnRecord::kStatusText, kStatusTextWidth);
  const ExpandedCommand command = ExpandStarCodes(commandLine, Facts());
  const SplitCommand split = SplitCommandLine(command.line);
  if (command.cut) TellSysop(split.program, "command line cut to 255 characters");

  SessionClock& clock = with_.sessionClock;
  const bool wasFrozen = clock.timeFrozen;
  clock.timeFrozen = true;
  // A BBS without EXITINFO.BBS gets its own write-back: writing one it never
  // gave would end the door instead.
  session_.writeBackSession();
  // The page comes back afterwards whether or not the record is read again
  // (a drop-file call has none to read).
  const uint8_t page = with_.record.StatusPage();
  with_.status.ShowStatusPage(10);
  const std::string directory = with_.files.CurrentDirectory();
  ChangeDirectory(with_.initialDirectory);
  session_.writeUserOn();
  // What the door wrote reaches the caller before anything the program writes.
  if (!with_.flags.localMode && with_.port.CarrierPresent()) with_.port.WaitOutputDrained();
  if (!command.keepPort) with_.port.FossilDeinit();

  if (command.useHook && with_.hooks.externalRunHook) {
    with_.hooks.externalRunHook(split.program, split.parameters);
  } else {
    Spawn(split, command.keepPort);
  }

  // The record first: whatever ends the door from here on hands the BBS
  // what the program left in it, not the door's older copy.
  ChangeDirectory(directory);
  session_.readExitInfo();
  session_.reopenPort();
  // The ticks that went by meanwhile are taken up while the clock is still
  // frozen: neither the time limit nor the idle count is charged for them.
  clock.CountTicks();
  clock.idleTicks = 0;
  with_.input.idleMark = 0;
  ExitInfoRecord& rec = with_.record;
  if (!command.keepWantsChat) rec.SetU8(ExitInfoRecord::kWantsChat, 0);
  with_.status.ShowStatusPage(static_cast<uint8_t>(page + 10));
  clock.timeFrozen = wasFrozen;
  userOn.SetU8(UserOnRecord::kStatus, status);
  if (status == kStatusDescribedByText)
    userOn.SetStr(UserOnRecord::kStatusText, kStatusTextWidth, statusText);
  session_.writeUserOn();
}

// A name without a directory is the initial directory's, which is also the
// current one while the program runs; no search path is looked at.
std::string ExternalPrograms::ProgramPath(const PString& program) const {
  const PString path = HasDirectory(program) ? program : with_.initialDirectory + program;
  return with_.files.HostPath(path).value_or("");
}

// The sysop's terminal and the caller's line are the program's while it
// runs; the local screen is drawn again afterwards.
void ExternalPrograms::Spawn(const SplitCommand& split, bool keepPort) {
  ChildRequest request;
  request.program = ProgramPath(split.program);
  request.arguments = SplitArguments(split.parameters);
  const LineHandOver line = with_.port.HandOver(keepPort);
  if (!line.variable.empty()) request.environment.emplace_back(line.variable, line.setting);
  request.descriptors = line.descriptors;

  session_.mirrorConsole();
  SysopConsole& console = with_.console;
  console.Release();
  request.terminal = console.ProgramTerminal();
  request.relayHandle = console.ProgramRelayHandle();
  request.relay = [&console] { console.RelayProgram(); };
  ChildOutcome outcome;
  if (request.program.empty()) {
    outcome.reason = "no such drive";
  } else {
    outcome = with_.processes.Run(request);
  }
  with_.port.TakeBack();
  console.Resume();
  if (outcome.kind == ChildOutcome::Kind::kNotStarted) {
    TellSysop(split.program, "cannot be run: " + outcome.reason);
  } else if (outcome.kind == ChildOutcome::Kind::kSignalled) {
    TellSysop(split.program, outcome.reason);
  }
}

// On the local screen and the notice sink, and so in the log, which
// outlasts a screen that is drawn again.
void ExternalPrograms::TellSysop(const PString& program, const std::string& what) {
  session_.consoleMessage(CutTo(program + " " + what) + "\r\n");
}

}  // namespace moki
