// Start-up, session start and the exit handler.
#include "runtime/session/kit.h"

#include "runtime/runtime.h"
#include "runtime/session/charset_setting.h"
#include "support/text.h"

namespace moki {
namespace {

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
  if (absolute || drive) return PString(path);
  return startDirectory + PString(path);
}

void Kit::KitInit() {
  FileSystem& files = rt_.platform.files;
  programDirectory = DirectoryOf(files.ProgramPath());
  initialDirectory = files.CurrentDirectory();
  startDirectory = AddBackslash(initialDirectory);
  rt_.sysopKeys.InstallDefaultHotKeys();
  rt_.input.hotKeysArmed = true;
  rt_.sessionClock.idleWatchOn = true;
  rt_.sessionClock.timeFrozen = false;
  bbsTypes[0].name = "RA v2.00";
  rt_.hooks.externalRunHook = nullptr;
  rt_.hooks.charSentHook = nullptr;
  rt_.drop.dorInfoComPort = 0;
  rt_.drop.nodeNumber = 1;
}

void Kit::LoadSettings() {
  LoadKitSettings(*this, {rt_.platform.files, rt_.platform.env, rt_.drop.dropFilePath,
                          rt_.config.detectedBbs, rt_.config.configRecord, rt_.log.logFile,
                          [this](std::string_view text) { rt_.ConsoleMessage(text); }});
}

void Kit::ResetSessionRecords() {
  rt_.exitInfo.record.Clear();
  ConfigRecord& config = rt_.config.configRecord;
  config.Clear();
  rt_.config.modemRecord.Clear();
  config.SetLogFileName(programDirectory + "MOKI.LOG");
  config.SetU8(ConfigRecord::kStatusBackground, 7);
  config.SetU8(ConfigRecord::kWantsChatForeground, 7);
}

void Kit::FetchSessionTexts() {
  const Prompts& prompts = rt_.prompts;
  chatEnterText = prompts.GetPrompt(69);
  chatLeaveText = prompts.GetPrompt(71);
  shellEnterText = CutTo("\r\n" + prompts.GetPrompt(72) + "\r\n");
  shellLeaveText = CutTo("\r\n" + prompts.GetPrompt(73) + "\r\n");
}

void Kit::StartSession() {
  SessionFlags& flags = rt_.flags;
  rt_.port.remoteMuted = false;
  flags.configLoaded = false;
  flags.exitInfoLoaded = false;
  rt_.status.statusLineFrozen = false;
  FindBbs();
  rt_.port.sendBreak = rt_.config.modemRecord.SendBreak();
  if (flags.runtimeStarted) return;
  flags.runtimeStarted = true;

  rt_.localScreen.currentAttr = 7;
  rt_.out.sentAttr = 7;
  rt_.localScreen.ClearWindow();
  LoadSettings();
  if (rt_.config.detectedBbs == BbsConfig::kRemoteAccess) {
    rt_.exitInfo.ReadExitInfo();
    rt_.drop.ReadDropFiles();
  }
  // Known before the first status page, which shows them.
  flags.ansiCaller = rt_.exitInfo.record.Attributes1() & 0x08;
  flags.avatarCaller = rt_.exitInfo.record.Attributes2() & 0x02;
  rt_.language.OpenPromptFile(ExpectsLanguageFiles());
  FetchSessionTexts();
  flags.localMode = rt_.exitInfo.record.BaudRate() == 0;
  rt_.drop.OpenRemotePort();
  if (!flags.localMode && rt_.port.ComPort() != FossilPort::kNoPort) {
    rt_.callerCharset.Choose(ReadCharsetSetting(rt_.platform.env, Charset()), TerminalOf(flags));
  }
  rt_.out.BindChannel();
  rt_.sessionClock.ClockStep();
  rt_.status.ShowStatusPage(static_cast<uint8_t>(rt_.exitInfo.record.StatusPage() + 10));
  rt_.sysopKeys.InstallSessionHooks();
  ApplyInactivityLimit(settings, rt_.hooks, rt_.sysopKeys);
  rt_.log.SetUserDoes("Using a door created with MOKI v3.00");
  flags.sharingActive = CheckSharing();
  rt_.term.ClearScreen();
}

void Kit::FindBbs() {
  rt_.exitInfo.exitInfoPath = FullPath(startDirectory + "EXITINFO.BBS");
  ResetSessionRecords();
  rt_.flags.ansiCaller = true;
  rt_.config.DetectBbs();
}

bool Kit::ExpectsLanguageFiles() const {
  return rt_.config.detectedBbs != BbsConfig::kRegisteredType ||
         bbsTypes[bbsTypeIndex].languageFiles;
}

void Kit::EndSession(const ProgramEnd& end) {
  ExitInfoRecord& record = rt_.exitInfo.record;
  // Page 10 takes the status line off the screen; the BBS gets its own
  // page number back.
  const uint8_t page = record.StatusPage();
  rt_.status.ShowStatusPage(10);
  record.SetStatusPage(page);
  if (end.runtimeError && end.exitCode > 0)
    rt_.log.WriteLog("Runtime error " + NumberToText(end.exitCode) + " at " +
                     ErrorAddressText(end.site) + " within door, back to the BBS.");
  if (rt_.port.CarrierPresent()) rt_.port.WaitOutputDrained();
  if (!rt_.flags.localMode) rt_.port.FossilDeinit();
  // The caller is gone: what follows (the write-back's complaints) is for
  // the sysop alone, and must not go through the channel's poll, which
  // would take the closed port for lost carrier or act on the end signal
  // once more and end the program before the sysop was told.
  rt_.out.RestoreConsoleStreams();
  rt_.prompts.ClosePromptFile();
  WriteBackSession();
  rt_.log.ClearUserDoes();
}

void Kit::WriteBackSession() {
  if (bbsTypeIndex < 1) {
    rt_.exitInfo.WriteExitInfo();
  } else if (bbsTypes[bbsTypeIndex].writeBack) {
    bbsTypes[bbsTypeIndex].writeBack();
  }
}

ProgramEnd Kit::ExitHandler(ProgramEnd end) {
  if (rt_.flags.runtimeStarted) {
    // An end from inside the session work (the write-back that cannot open
    // EXITINFO.BBS) replaces the exit code and skips the remaining steps.
    try {
      EndSession(end);
    } catch (const ProgramEnd& inner) {
      end = inner;
    }
  }
  rt_.platform.files.ChangeDirectory(initialDirectory);
  return end;
}

// Open-file-description locks are part of the kernel here, so the answer to
// "is file sharing installed" is always yes; no probe file is needed.
bool Kit::CheckSharing() {
  return true;
}

void Kit::LockRegion(File& file, int32_t firstRecord, int32_t recordCount, uint32_t recordSize) {
  if (!rt_.flags.sharingActive) return;
  lastLockResult =
      static_cast<uint8_t>(file.LockRange(static_cast<uint64_t>(firstRecord) * recordSize,
                                          static_cast<uint64_t>(recordCount) * recordSize));
}

void Kit::UnlockRegion(File& file, int32_t firstRecord, int32_t recordCount, uint32_t recordSize) {
  if (!rt_.flags.sharingActive) return;
  lastLockResult =
      static_cast<uint8_t>(file.UnlockRange(static_cast<uint64_t>(firstRecord) * recordSize,
                                            static_cast<uint64_t>(recordCount) * recordSize));
}

uint8_t Kit::TakeLockResult() {
  const uint8_t result = lastLockResult;
  lastLockResult = 0;
  return result;
}

}  // namespace moki
