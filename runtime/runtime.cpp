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

Runtime::Runtime(Platform& p)
    : platform(p),
      kit({p.files,       p.env,
           flags,         hooks,
           config,        exitInfo,
           drop,          port,
           localScreen,   out,
           term,          input,
           sysopKeys,     sessionClock,
           status,        prompts,
           language,      log,
           callerCharset, [this](std::string_view text) { ConsoleMessage(text); }}),
      config(p.files, p.env, kit, flags, exitInfo.exitInfoPath,
             [this](std::string_view text) { ConsoleMessage(text); }),
      exitInfo(p.files, p.clock, p.notices, flags, config.detectedBbs, out,
               [this](std::string_view text) { WriteOutput(text); }),
      drop({config.configRecord, config.systemDirectory, kit.startDirectory}, p.files, p.env,
           p.notices, flags, exitInfo.record, port,
           [this](std::string_view text) { ConsoleMessage(text); }),
      dropTypes(kit, {p.files, p.env, exitInfo.record, drop, flags, port,
                      [this](std::string_view text) { ConsoleMessage(text); }}),
      port(p.fossil, p.clock, flags, hooks),
      out(localScreen, port, avatar, ansi, codes, term,
          ChannelKeys{
              .pollInput = [this] { input.PollInput(); },
              .getKey = [this] { return input.GetKey(); },
              .watchChunk = [this] { return filters.WatchChunk(); },
              .dropOutput = [this] { return filters.DropOutput(); },
          }),
      avatar(
          localScreen, out.sentAttr, [this](std::string_view text) { port.SendString(text); },
          [this](std::string_view text) { out.Write(text); }),
      ansi(localScreen, out.sentAttr, avatar.insertMode),
      snapshots(localScreen, out.sentAttr, exitInfo.record,
                [this](uint8_t value) { status.ShowStatusPage(value); }),
      codeFacts(
          exitInfo.record, config.configRecord, drop.nodeNumber, p.files, p.clock,
          FactServices{
              .prompt = [this](uint16_t number) { return prompts.GetPrompt(number); },
              .callerDate =
                  [this](std::string_view date) {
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
              .prompt = [this](uint16_t number) { return prompts.GetPrompt(number); },
              .displayState =
                  [this] {
                    return CodeDisplayState{
                        .active = display.displayActive,
                        .paging = display.displayPaging,
                        .stopKeysDefault = display.displayStopKeysDefault,
                        .pagingDefault = display.displayPagingDefault,
                    };
                  },
              .showDisplayFile =
                  [this](const PString& name, const PString& stopKeys, bool paging) {
                    display.ShowDisplayFile(name, stopKeys, paging);
                  },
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
            {.mirrorConsole = [this] { MirrorConsole(); },
             .mirrorWhenDue = [this] { MirrorWhenDue(); },
             .writeLog = [this](std::string_view text) { log.WriteLog(text); }}),
      filters(input, port, flags),
      macros(
          config.configRecord, term, [this](std::string_view text) { WriteOutput(text); },
          [this](uint16_t number) { return prompts.GetPrompt(number); },
          [this](const PString& name, const PString& stopKeys, bool paging) {
            return display.ShowDisplayFile(name, stopKeys, paging);
          },
          {.refused =
               [this] {
                 return ProgramRefused(platform.console, status, [this] { MirrorConsole(); });
               },
           .runExternal = [this](const PString& line) { shell.RunExternal(line); }}),
      sysopKeys(
          {.hooks = hooks,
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
          {.writeOutput = [this](std::string_view text) { WriteOutput(text); },
           .mirrorConsole = [this] { MirrorConsole(); },
           .prompt = [this](uint16_t number) { return prompts.GetPrompt(number); },
           .showDisplayFile =
               [this](const PString& name, const PString& stopKeys, bool paging) {
                 return display.ShowDisplayFile(name, stopKeys, paging);
               },
           .writeLog = [this](std::string_view text) { log.WriteLog(text); },
           .setPageStatus = [this](uint8_t mode) { paging.SetPageStatus(mode); },
           .loadLimits = [this](uint16_t security) { limits.LoadLimits(security); },
           .shellHotKey =
               [this] {
                 ShellHotKey({.console = platform.console,
                              .status = status,
                              .port = port,
                              .snapshots = snapshots,
                              .localScreen = localScreen,
                              .config = config.configRecord,
                              .enterText = kit.shellEnterText,
                              .leaveText = kit.shellLeaveText,
                              .shell = shell,
                              .writeOutput = [this](std::string_view text) { WriteOutput(text); },
                              .mirrorConsole = [this] { MirrorConsole(); }});
               }}),
      sessionClock(p.clock, flags, port, exitInfo.record, hooks, status, localScreen,
                   [this](std::string_view text) { log.WriteLog(text); }),
      status(localScreen, config.configRecord, exitInfo.record,
             [this] { return CurrentStatusFacts(); }),
      language(
          p.files, p.clock, exitInfo.record, prompts, log,
          [this](std::string_view name) { return config.OpenBbsFile(name); },
          [this](std::string_view text) { ConsoleMessage(text); }),
      log(Setup(), p.files, p.clock, prompts,
          [this](std::string_view text) { ConsoleMessage(text); }),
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
             .mirrorConsole = [this] { MirrorConsole(); },
             .consoleMessage = [this](std::string_view text) { ConsoleMessage(text); }}),
      callerWait(p.console,
                 [this](std::string_view text) {
                   localScreen.WriteText(text);
                   MirrorConsole();
                 }),
      callerCharset(port, p.clock, p.notices,
                    [this](std::string_view text) { log.WriteLog(text); }) {
  platform.fossil.SetCallerWait(&callerWait);
}

BbsSetup Runtime::Setup() {
  return {config.configRecord, config.systemDirectory, kit.startDirectory, drop.nodeNumber};
}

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

Runtime::~Runtime() {
  platform.fossil.SetCallerWait(nullptr);
}

int Runtime::Run(const std::function<void()>& door) {
  ProgramEnd end{};
  try {
    kit.KitInit();
    door();
  } catch (const ProgramEnd& e) {
    end = e;
  }
  end = kit.ExitHandler(end);
  if (end.runtimeError) {
    ConsoleMessage("Runtime error " + NumberToText(end.exitCode) + " at " +
                   ErrorAddressText(end.site) + ".\r\n");
    if (!end.detail.empty()) platform.notices.Notice("\xfe " + end.detail + "\r\n");
  }
  MirrorConsole();
  return end.exitCode;
}

void Runtime::ConsoleMessage(std::string_view text) {
  localScreen.WriteText(text);
  platform.notices.Notice(text);
}

void Runtime::WriteOutput(std::string_view text) {
  if (out.Bound()) {
    out.Write(text);
  } else {
    ConsoleMessage(text);
  }
}

void Runtime::MirrorConsole() {
  lastMirrorTick_ = platform.clock.BiosTicks();
  // The node is known once the channel is bound.
  if (flags.runtimeStarted && out.Bound()) {
    platform.console.Describe(
        GatherNodeFacts({flags, port, exitInfo.record, drop.nodeNumber, sessionClock}));
  }
  platform.console.Mirror(localScreen.video);
}

void Runtime::MirrorWhenDue() {
  if (platform.clock.BiosTicks() != lastMirrorTick_) MirrorConsole();
}

}  // namespace moki
