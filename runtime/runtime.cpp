// The runtime object and the program's run from start-up to exit code.
#include "runtime/runtime.h"

#include "runtime/services/dates.h"
#include "runtime/shell/program_terminal.h"
#include "runtime/shell/shell_hot_key.h"
#include "runtime/status/node_facts.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr uint8_t kLongDateForm = 4;  // DD-Mmm-YY, as the status pages show dates

}  // namespace

// Members are built in the order the class declares them, whatever the order of this list. Many
// parts refer to each other in circles: out asks input for keys, input polls port and status, and
// term and nodeMessages hold one another. That works because a reference may be bound, and a
// lambda may capture this, before the member it leads to exists. The rule to keep is that no
// part's constructor may use such a member or call such a function while the member is still to be
// built.
Runtime::Runtime(Platform& p)
    : platform(p),
      notices(p.notices, log),
      kit({p.files,     p.env, flags,         hooks,       config,    exitInfo,     drop,   port,
           localScreen, out,   term,          input,       sysopKeys, sessionClock, status, prompts,
           language,    log,   callerCharset, TellSysop(), p.signals, terminalProbe}),
      config(p.files, p.env, kit, flags, exitInfo.exitInfoPath, TellSysop()),
      exitInfo(p.files, p.clock, notices, flags, config.detectedBbs, out, ToOutput()),
      drop({config.configRecord, config.systemDirectory, kit.startDirectory}, p.files, p.env,
           notices, flags, exitInfo.record, port, TellSysop()),
      dropTypes(kit, {p.files, p.env, exitInfo.record, drop, flags, port, TellSysop()}),
      port(p.fossil, p.clock, flags, hooks, p.signals),
      out(localScreen, port, avatar, ansi, codes, term,
          ChannelKeys{
              .pollInput = [this] { input.PollInput(); },
              .getKey = [this] { return input.GetKey(); },
              .watchChunk = [this] { return filters.WatchChunk(); },
              .dropOutput = [this] { return filters.DropOutput(); },
          }),
      avatar(
          localScreen, out.sentAttr, [this](std::string_view text) { port.SendString(text); },
          [this](std::string_view text) { out.WriteText(text); }),
      ansi(localScreen, out.sentAttr, avatar.insertMode),
      snapshots(localScreen, out.sentAttr, exitInfo.record,
                [this](uint8_t value) { status.ShowStatusPage(value); }),
      codeFacts(
          exitInfo.record, config.configRecord, drop.nodeNumber, p.files, p.clock,
          FactServices{
              .prompt = PromptByNumber(),
              .callerDate =
                  [this](std::string_view date) {
                    // Form 0 here, where the status pages ask for kLongDateForm. The record's date
                    // format is read at each call, so a record loaded after construction counts.
                    return FormatDate(date, 0, exitInfo.record.DateFormat(), prompts);
                  },
              .flagText = FlagText,
              .languageName = [this] { return language.record.Name(); },
              .openBbsFile = [this](std::string_view name) { return config.OpenBbsFile(name); },
          }),
      codeActions(
          flags, config.configRecord, localScreen, term, port, snapshots, codeFacts,
          CodeServices{
              .waitForKeyIn = [this](const PString& keys) { filters.WaitForKeyIn(keys); },
              .doorDelay = [this](uint16_t milliseconds) { input.DoorDelay(milliseconds); },
              .watchChunk = [this] { filters.WatchChunk(); },
              .prompt = PromptByNumber(),
              .displayState =
                  [this] {
                    // A copy of the four values as they stand at this call. Whoever needs the
                    // present state has to ask again rather than keep it.
                    return CodeDisplayState{
                        .active = display.displayActive,
                        .paging = display.displayPaging,
                        .stopKeysDefault = display.displayStopKeysDefault,
                        .pagingDefault = display.displayPagingDefault,
                    };
                  },
              .showDisplayFile = DisplayFileShower(),
              .runExternal = [this](const PString& commandLine) { shell.RunExternal(commandLine); },
          }),
      codes(codeActions),
      term(flags, port, localScreen, out, avatar, ansi, exitInfo.record, nodeMessages),
      nodeMessages({config.configRecord, config.systemDirectory, drop.nodeNumber}, p.files, out,
                   avatar, codes, term, [this] { filters.WaitForKeyIn("\r"); }),
      input({.flags = flags,
             .keyboard = p.console,
             .signals = p.signals,
             .clock = p.clock,
             .port = port,
             .sessionClock = sessionClock,
             .hooks = hooks,
             .status = status},
            {.mirrorConsole = ToMirror(),
             .mirrorWhenDue = [this] { MirrorWhenDue(); },
             .writeLog = ToLog()}),
      filters(input, port, flags),
      macros(config.configRecord, term, ToOutput(), PromptByNumber(), DisplayFileShower(),
             {.refused =
                  [this] {
                    // Decided at the time of asking, with kit.settings as they are then, not as
                    // they were at construction.
                    return ProgramRefused(platform.console, status, ToMirror(),
                                          kit.settings.groupStartsPrograms);
                  },
              .runExternal = [this](const PString& line) { shell.RunExternal(line); }}),
      sysopKeys({.hooks = hooks,
                 .keyboard = p.console,
                 .signals = p.signals,
                 .clock = p.clock,
                 .flags = flags,
                 .port = port,
                 .record = exitInfo.record,
                 .status = status,
                 .input = input,
                 .term = term,
                 .sessionClock = sessionClock,
                 .macros = macros},
                {.writeOutput = ToOutput(),
                 .mirrorConsole = ToMirror(),
                 .prompt = PromptByNumber(),
                 .showDisplayFile = DisplayFileShower(),
                 .writeLog = ToLog(),
                 .setPageStatus = [this](uint8_t mode) { paging.SetPageStatus(mode); },
                 .loadLimits = [this](uint16_t security) { limits.LoadLimits(security); },
                 .shellHotKey =
                     [this] {
                       // The parts are gathered anew at each call, so the texts and the setting
                       // from kit are the current ones.
                       ShellHotKey({.console = platform.console,
                                    .status = status,
                                    .port = port,
                                    .snapshots = snapshots,
                                    .localScreen = localScreen,
                                    .config = config.configRecord,
                                    .enterText = kit.shellEnterText,
                                    .leaveText = kit.shellLeaveText,
                                    .shell = shell,
                                    .writeOutput = ToOutput(),
                                    .mirrorConsole = ToMirror(),
                                    .groupStartsPrograms = kit.settings.groupStartsPrograms});
                     }}),
      sessionClock(p.clock, flags, port, exitInfo.record, hooks, status, localScreen, ToLog()),
      status(localScreen, config.configRecord, exitInfo.record,
             [this] { return CurrentStatusFacts(); }),
      language(
          p.files, p.clock, exitInfo.record, prompts,
          [this](std::string_view name) { return config.OpenBbsFile(name); }, TellSysop()),
      log(Setup(), p.files, p.clock, prompts, TellSysop()),
      paging(Setup(), p.files, p.clock),
      limits(Setup(), p.files, exitInfo.record),
      display(p.files, {kit.programDirectory, config.configRecord},
              {flags, exitInfo.record, prompts, language.record}, out, localScreen, input, filters),
      shell({.env = p.env,
             .files = p.files,
             .console = p.console,
             .processes = p.processes,
             .flags = flags,
             .hooks = hooks,
             .port = port,
             .sessionClock = sessionClock,
             .status = status,
             .input = input,
             .log = log,
             .record = exitInfo.record,
             .userOn = drop.userOnRecord,
             .nodeNumber = drop.nodeNumber,
             .dorInfoComPort = drop.dorInfoComPort,
             .initialDirectory = kit.initialDirectory},
            {.writeBackSession = [this] { kit.WriteBackSession(); },
             .readExitInfo = [this] { exitInfo.ReadExitInfo(); },
             .writeUserOn = [this] { drop.WriteUserOn(); },
             .reopenPort = [this] { drop.OpenRemotePort(true); },
             .mirrorConsole = ToMirror(),
             .consoleMessage = TellSysop()}),
      callerWait(p.console,
                 [this](std::string_view text) {
                   // Goes to the local screen past out, so it is not sent to the caller, and is
                   // mirrored at once instead of waiting for a poll to do it.
                   localScreen.WriteText(text);
                   MirrorConsole();
                 }),
      callerCharset(port, p.clock, notices, ToLog()),
      chat({term, input, kit.chatEnterText, kit.chatLeaveText, sysopCall}, ToOutput(),
           [this](std::string_view text) { out.WriteLine(text); }),
      page({paging, status, localScreen, input, hooks, exitInfo.record, p.console, p.clock, chat,
            sysopCall},
           ToOutput()),
      terminalProbe(port, p.clock, ToLog()) {
  // The port driver now holds the address of a member, so this object must stay where it is until
  // the destructor takes the address back.
  platform.fossil.SetCallerWait(&callerWait);
}

// log, paging and limits are all built from this one set, so they work from the same
// configuration, directories and node.
BbsSetup Runtime::Setup() {
  return {config.configRecord, config.systemDirectory, kit.startDirectory, drop.nodeNumber};
}

// This and the helpers below return functions that hold only this and find their member when
// called. The constructor can therefore hand them out early, but none may be called once the
// Runtime is gone.
std::function<void(std::string_view)> Runtime::TellSysop() {
  return [this](std::string_view text) { ConsoleMessage(text); };
}

// The route is chosen by WriteOutput at each call, so a function handed out before the channel is
// bound starts to reach it afterwards.
std::function<void(std::string_view)> Runtime::ToOutput() {
  return [this](std::string_view text) { WriteOutput(text); };
}

std::function<void(std::string_view)> Runtime::ToLog() {
  return [this](std::string_view text) { log.WriteLog(text); };
}

// Mirrors unconditionally, for callers whose text must be seen now. Polling has MirrorWhenDue for
// the cheaper way.
std::function<void()> Runtime::ToMirror() {
  return [this] { MirrorConsole(); };
}

// The number is looked up at each call, so prompts loaded or changed after construction are the
// ones answered.
std::function<PString(uint16_t)> Runtime::PromptByNumber() {
  return [this](uint16_t number) { return prompts.GetPrompt(number); };
}

// Inside the lambda, paging is the bool parameter and hides the member of that name.
std::function<uint8_t(const PString&, const PString&, bool)> Runtime::DisplayFileShower() {
  return [this](const PString& name, const PString& stopKeys, bool paging) {
    return display.ShowDisplayFile(name, stopKeys, paging);
  };
}

// Built afresh each time status asks. The time, language name, node and caller flags are fixed at
// that moment, while longDate and pagingAllowed are functions and do their work only when called.
StatusFacts Runtime::CurrentStatusFacts() {
  return StatusFacts{
      .record = exitInfo.record,
      .longDate =
          [this](std::string_view date) {
            return FormatDate(date, kLongDateForm, exitInfo.record.DateFormat(), prompts);
          },
      .now = platform.clock.Now(),
      .errorFreeSuffix = config.modemRecord.Str(ModemRecord::kErrorFreeSuffix),
      .languageName = language.record.Name(),
      .nodeNumber = drop.nodeNumber,
      .ansiCaller = flags.ansiCaller,
      .avatarCaller = flags.avatarCaller,
      .pagingAllowed = [this] { return paging.PagingAllowed(); },
  };
}

// This body runs before any member is destroyed, so the driver never holds the address of a
// callerWait that is gone.
Runtime::~Runtime() {
  platform.fossil.SetCallerWait(nullptr);
}

// Start-up lies inside the try as well, so a ProgramEnd thrown by KitInit takes the same way out
// as one thrown by the door. A door that simply returns leaves end at its initial value and goes
// through Finish too. An exception of another type is not caught here and passes Finish by.
int Runtime::Run(const std::function<void()>& door) {
  ProgramEnd end{};
  try {
    kit.KitInit();
    door();
  } catch (const ProgramEnd& e) {
    end = e;
  }
  return Finish(end);
}

int Runtime::Finish(ProgramEnd end) {
  // The session's end logged its run-time error line itself.
  const bool errorLogged = flags.runtimeStarted;
  // errorLogged was read before this call, so it tells how things stood when the program ended,
  // whatever the handler does to the flag. The handler's answer replaces end: the error reported
  // below and the exit code come from it.
  end = kit.ExitHandler(end);
  if (end.runtimeError) {
    const PString text = "Runtime error " + NumberToText(end.exitCode) + " at " +
                         ErrorAddressText(end.site) + ".\r\n";
    // An error already logged goes to platform.notices directly, because the notices member is
    // tied to the log and would enter it twice. Otherwise ConsoleMessage takes it through that
    // member.
    if (errorLogged) {
      localScreen.WriteText(text);
      platform.notices.Notice(text);
    } else {
      ConsoleMessage(text);
    }
    // What failed and why: in the log too when the session's end did not
    // log the error (a door's exception has logged its text itself).
    if (!end.detail.empty())
      (errorLogged ? platform.notices : notices).Notice("\xfe " + end.detail + "\r\n");
  }
  // The lines above have only reached localScreen. No poll follows that could mirror them, so
  // without this the console would miss the last message.
  MirrorConsole();
  return end.exitCode;
}

// Does not go through out, so it works before the channel is bound. It does not mirror either: the
// text shows on the console at the next MirrorConsole.
void Runtime::ConsoleMessage(std::string_view text) {
  localScreen.WriteText(text);
  notices.Notice(text);
}

// Until the channel is bound there is no caller to write to, so the text goes to the sysop instead
// of being lost.
void Runtime::WriteOutput(std::string_view text) {
  if (out.Bound()) {
    out.Write(text);
  } else {
    ConsoleMessage(text);
  }
}

void Runtime::MirrorConsole() {
  // Noted for direct calls too, so a MirrorWhenDue later in the same tick does not repeat the
  // work.
  lastMirrorTick_ = platform.clock.BiosTicks();
  // The node is known once the channel is bound.
  if (flags.runtimeStarted && out.Bound()) {
    platform.console.Describe(
        GatherNodeFacts({flags, port, exitInfo.record, drop.nodeNumber, sessionClock, sysopCall}));
  }
  // Done whether or not the session has started, so start-up messages and the final error are
  // shown as well.
  platform.console.Mirror(localScreen.video);
}

// After a mirror at tick 100, polls during tick 100 skip it and the first at 101 mirrors again.
// The test is for unequal, not greater, so a count that starts again from zero, as the BIOS one
// does at midnight, does not stop the mirroring.
void Runtime::MirrorWhenDue() {
  if (platform.clock.BiosTicks() != lastMirrorTick_) MirrorConsole();
}

}  // namespace moki
