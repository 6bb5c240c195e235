// Start-up, session start and the exit handler.
#include "runtime/session/kit.h"

#include <optional>

#include "runtime/input/hot_keys.h"
#include "runtime/input/input_poll.h"
#include "runtime/screen/local_console.h"
#include "runtime/screen/output_channel.h"
#include "runtime/screen/terminal_commands.h"
#include "runtime/serial/caller_charset.h"
#include "runtime/serial/charset_setting.h"
#include "runtime/serial/fossil.h"
#include "runtime/serial/terminal_probe.h"
#include "runtime/services/language.h"
#include "runtime/services/prompts.h"
#include "runtime/services/system_log.h"
#include "runtime/session/bbs_config.h"
#include "runtime/session/drop_files.h"
#include "runtime/session/exit_info.h"
#include "runtime/status/session_clock.h"
#include "runtime/status/status_line.h"
#include "support/exit_codes.h"
#include "support/text.h"

namespace moki {
namespace {

// Runs the door's session from start-up to the return to the BBS. KitInit sets the directories and
// defaults, StartSession finds the BBS, loads the caller's record and brings up port, screen and
// status line, and ExitHandler takes them down and has the record written back. The record in
// exitInfo is the shared state: terminal flags, local mode and status page all come from it. The
// runtimeStarted flag lets the main part of StartSession run once and tells ExitHandler whether
// there is a session to end. AVATAR is tested before ANSI because both flags can be set together.
CallerTerminal TerminalOf(const SessionFlags& flags) {
  if (flags.avatarCaller) return CallerTerminal::kAvatar;
  return flags.ansiCaller ? CallerTerminal::kAnsi : CallerTerminal::kPlain;
}

}  // namespace

PString ErrorAddressText(const ErrorSite& site) {
  auto word = [](uint16_t v) {
    return ByteToHex(static_cast<uint8_t>(v >> 8)) + ByteToHex(static_cast<uint8_t>(v));
  };
  return word(site.module) + ":" + word(site.line);
}

PString Kit::FullPath(std::string_view path) const {
  const bool absolute = !path.empty() && IsPathSeparator(path[0]);
  const bool drive = path.size() >= 2 && path[1] == ':';
  // A path with a drive letter is left alone even without a separator after the colon. Anything
  // else is taken from startDirectory, so KitInit must have run.
  if (absolute || drive) return PString(path);
  return startDirectory + PString(path);
}

void Kit::KitInit() {
  FileSystem& files = with_.files;
  programDirectory = DirectoryOf(files.ProgramPath());
  // Kept as the system gave it for ExitHandler to change back to. startDirectory is the form that
  // file names are appended to.
  initialDirectory = files.CurrentDirectory();
  startDirectory = AddBackslash(initialDirectory);
  with_.sysopKeys.InstallDefaultHotKeys();
  with_.input.hotKeysArmed = true;
  with_.sessionClock.idleWatchOn = true;
  with_.sessionClock.timeFrozen = false;
  // Slot 0 is RemoteAccess's own. WriteBackSession relies on registered types starting at 1.
  bbsTypes[0].name = "RA v2.00";
  with_.hooks.externalRunHook = nullptr;
  with_.hooks.charSentHook = nullptr;
  with_.drop.dorInfoComPort = 0;
  with_.drop.nodeNumber = 1;
}

void Kit::LoadSettings() {
  settingsLoaded_ = true;
  LoadKitSettings(*this, {with_.files, with_.env, with_.drop.dropFilePath, with_.config.detectedBbs,
                          with_.config.configRecord, with_.log.logFile, with_.tellSysop});
}

void Kit::ResetSessionRecords() {
  with_.exitInfo.record.Clear();
  ConfigRecord& config = with_.config.configRecord;
  config.Clear();
  with_.config.modemRecord.Clear();
  // In the node directory, which the sysop can write.
  config.SetLogFileName(startDirectory + "MOKI.LOG");
  config.SetU8(ConfigRecord::kStatusBackground, 7);
  config.SetU8(ConfigRecord::kWantsChatForeground, 7);
}

// Call this after OpenPromptFile, as StartSession does. The texts are kept in members, so later
// use needs no new lookup.
void Kit::FetchSessionTexts() {
  const Prompts& prompts = with_.prompts;
  chatEnterText = prompts.GetPrompt(69);
  chatLeaveText = prompts.GetPrompt(71);
  shellEnterText = CutTo("\r\n" + prompts.GetPrompt(72) + "\r\n");
  shellLeaveText = CutTo("\r\n" + prompts.GetPrompt(73) + "\r\n");
}

void Kit::StartSession() {
  SessionFlags& flags = with_.flags;
  startBegun_ = true;
  // Until the call's log is known (its settings read), what the sysop is
  // told waits for it.
  with_.log.HoldSysopNotices();
  with_.port.remoteMuted = false;
  flags.configLoaded = false;
  flags.exitInfoLoaded = false;
  with_.status.statusLineFrozen = false;
  FindBbs();
  with_.port.sendBreak = with_.config.modemRecord.SendBreak();
  if (flags.runtimeStarted) return;
  flags.runtimeStarted = true;

  with_.localScreen.currentAttr = 7;
  with_.out.sentAttr = 7;
  with_.localScreen.ClearWindow();
  LoadSettings();
  if (with_.config.detectedBbs == BbsConfig::kRemoteAccess) {
    with_.exitInfo.ReadExitInfo();
    with_.drop.ReadDropFiles();
  }
  with_.log.WriteHeldSysopNotices();
  // Known before the first status page, which shows them.
  flags.ansiCaller = with_.exitInfo.record.Attributes1() & 0x08;
  flags.avatarCaller = with_.exitInfo.record.Attributes2() & 0x02;
  with_.language.OpenPromptFile(ExpectsLanguageFiles());
  FetchSessionTexts();
  flags.localMode = with_.exitInfo.record.BaudRate() == 0;
  with_.drop.OpenRemotePort();
  if (!flags.localMode && with_.port.ComPort() != FossilPort::kNoPort) {
    // A BBS that says plain often means it does not know.
    if (with_.terminalProbe.atSessionStart && TerminalOf(flags) == CallerTerminal::kPlain)
      TerminalProbe::Apply(with_.terminalProbe.Detect(), flags);
    with_.callerCharset.Choose(ReadCharsetSetting(with_.env, Charset(), settingsPath),
                               TerminalOf(flags));
  }
  with_.out.BindChannel();
  with_.sessionClock.ClockStep();
  with_.status.ShowStatusPage(static_cast<uint8_t>(with_.exitInfo.record.StatusPage() + 10));
  with_.sysopKeys.InstallSessionHooks();
  ApplyInactivityLimit(settings, with_.hooks, with_.sysopKeys);
  with_.log.SetUserDoes("Using a door created with MOKI v3.00");
  flags.sharingActive = CheckSharing();
  startFinished_ = true;
  with_.term.ClearScreen();
}

void Kit::FindBbs() {
  with_.exitInfo.exitInfoPath = FullPath(startDirectory + "EXITINFO.BBS");
  // Must come before DetectBbs, since clearing afterwards would wipe what a detect function put
  // into the record.
  ResetSessionRecords();
  // Provisional: on the first start, StartSession replaces it from the record once that is filled.
  with_.flags.ansiCaller = true;
  with_.config.DetectBbs();
}

bool Kit::ExpectsLanguageFiles() const {
  // bbsTypeIndex is looked at only for a registered type, which says for itself whether it has
  // language files.
  return with_.config.detectedBbs != BbsConfig::kRegisteredType ||
         bbsTypes[bbsTypeIndex].languageFiles;
}

void Kit::EndSession(const ProgramEnd& end) {
  ExitInfoRecord& record = with_.exitInfo.record;
  // Page 10 takes the status line off the screen; the BBS gets its own
  // page number back.
  const uint8_t page = record.StatusPage();
  with_.status.ShowStatusPage(10);
  record.SetStatusPage(page);
  if (end.runtimeError && end.exitCode > 0)
    with_.log.WriteLog("Runtime error " + NumberToText(end.exitCode) + " at " +
                       ErrorAddressText(end.site) + " within door, back to the BBS.");
  // What follows (the write-back's complaints) is for the sysop alone, and
  // must not go through the channel's poll, which would act on the end
  // signal once more and end the program before the sysop was told.
  with_.out.RestoreConsoleStreams();
  with_.prompts.ClosePromptFile();
  // The session goes back to the BBS before the wait for the caller's
  // output: a caller who stopped reading holds that wait to its limit, and
  // a BBS or supervisor that kills the door meanwhile must still get the
  // caller's time and changes. A record never read has nothing to give.
  std::optional<ProgramEnd> handBackFailed;
  if (bbsTypeIndex >= 1 || with_.flags.exitInfoLoaded) {
    try {
      WriteBackSession();
      with_.log.ClearUserDoes();
    } catch (const ProgramEnd& failed) {
      handBackFailed = failed;
    }
  }
  if (with_.port.CarrierPresent()) {
    const bool signalled = with_.signals.EndRequested() || with_.signals.HangupReceived();
    with_.port.WaitOutputDrainedFor(signalled ? FossilPort::kEndSignalDrainMs
                                              : FossilPort::kDrainLimitMs);
  }
  if (!with_.flags.localMode) with_.port.FossilDeinit();
  if (handBackFailed) throw *handBackFailed;
}

void Kit::WriteBackSession() {
  // Index 0 or below means EXITINFO.BBS. A registered type without a writeBack function simply
  // leaves its files as they are.
  if (bbsTypeIndex < 1) {
    with_.exitInfo.WriteExitInfo();
  } else if (bbsTypes[bbsTypeIndex].writeBack) {
    bbsTypes[bbsTypeIndex].writeBack();
  }
}

void Kit::LogFailedStart(const ProgramEnd& end) {
  SystemLog& log = with_.log;
  if (log.HoldsSysopNotices()) {
    // Stopped before its settings were read: they may name the log.
    if (!settingsLoaded_) {
      try {
        LoadSettings();
      } catch (const ProgramEnd&) {
      }
    }
    log.WriteHeldSysopNotices();
  }
  if (end.exitCode == 0) return;
  const DropFiles& drop = with_.drop;
  PString place;
  if (!drop.dropFilePath.empty()) {
    place = "drop file " + drop.dropFilePath;
  } else if (!drop.dropFileGiven.empty()) {
    place = "drop file " + drop.dropFileGiven;
  } else if (with_.config.detectedBbs == BbsConfig::kRemoteAccess) {
    place = "session record " + with_.exitInfo.exitInfoPath;
  } else {
    place = "no drop file found in " + startDirectory;
  }
  const PString why = end.runtimeError ? "run-time error " + NumberToText(end.exitCode)
                                       : PString(exit_code::Meaning(end.exitCode));
  log.WriteLog("The call could not start (" + why + ", exit code " + NumberToText(end.exitCode) +
               "); " + place);
}

ProgramEnd Kit::ExitHandler(ProgramEnd end) {
  if (startBegun_ && !startFinished_) LogFailedStart(end);
  if (with_.flags.runtimeStarted) {
    // An end from inside the session work (the write-back that cannot open
    // EXITINFO.BBS) replaces the exit code and skips the remaining steps.
    try {
      EndSession(end);
    } catch (const ProgramEnd& inner) {
      end = inner;
    }
  }
  with_.files.ChangeDirectory(initialDirectory);
  return end;
}

// Open-file-description locks are part of the kernel here, so the answer to
// "is file sharing installed" is always yes; no probe file is needed.
bool Kit::CheckSharing() {
  return true;
}

void Kit::LockRegion(File& file, int32_t firstRecord, int32_t recordCount, uint32_t recordSize) {
  if (!with_.flags.sharingActive) return;
  // Record 3, count 2 and size 100 lock 200 bytes from offset 300. Both factors are widened before
  // multiplying, so offsets past 4 GB do not wrap.
  lastLockResult =
      static_cast<uint8_t>(file.LockRange(static_cast<uint64_t>(firstRecord) * recordSize,
                                          static_cast<uint64_t>(recordCount) * recordSize));
}

// Pass the same records and size as to LockRegion. The result overwrites the lock's own, so call
// TakeLockResult in between if that one matters.
void Kit::UnlockRegion(File& file, int32_t firstRecord, int32_t recordCount, uint32_t recordSize) {
  if (!with_.flags.sharingActive) return;
  lastLockResult =
      static_cast<uint8_t>(file.UnlockRange(static_cast<uint64_t>(firstRecord) * recordSize,
                                            static_cast<uint64_t>(recordCount) * recordSize));
}

uint8_t Kit::TakeLockResult() {
  const uint8_t result = lastLockResult;
  // Reading clears it: a second call gives 0 until another lock or unlock sets it.
  lastLockResult = 0;
  return result;
}

}  // namespace moki
