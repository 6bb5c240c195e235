// The runtime's life cycle: KitInit before the door's first statement,
// StartSession as the door's first call, ExitHandler at every end. Also the
// directories, the table of BBS types and the file-sharing check and locks.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "platform/environment.h"
#include "platform/files.h"
#include "platform/signals.h"
#include "runtime/services/bbs_setup.h"
#include "runtime/session/kit_settings.h"
#include "support/door_hooks.h"
#include "support/program_end.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

class BbsConfig;
class CallerCharset;
class TerminalProbe;
class DropFiles;
class ExitInfo;
class FossilPort;
class InputPoll;
class Language;
class LocalConsole;
class OutputChannel;
class Prompts;
class SessionClock;
class StatusLine;
class SysopHotKeys;
class SystemLog;
class TerminalCommands;

// The parts a session's start and end set up and take down, in the order
// the runtime builds them.
struct KitNeighbours {
  FileSystem& files;
  const Environment& env;
  SessionFlags& flags;
  DoorHooks& hooks;
  BbsConfig& config;
  ExitInfo& exitInfo;
  DropFiles& drop;
  FossilPort& port;
  LocalConsole& localScreen;
  OutputChannel& out;
  TerminalCommands& term;
  InputPoll& input;
  SysopHotKeys& sysopKeys;
  SessionClock& sessionClock;
  StatusLine& status;
  Prompts& prompts;
  Language& language;
  SystemLog& log;
  CallerCharset& callerCharset;
  SysopMessage tellSysop;
  // An end asked for by a signal drains the caller's output only briefly.
  const EndSignals& signals;
  TerminalProbe& terminalProbe;
};

struct BbsType {
  std::function<bool()> detect;     // true: present, drop files read
  std::function<void()> writeBack;  // hands the session back at exit
  PString name;                     // up to 16 characters
  // False for a BBS that keeps no Language.Ra: the built-in texts are then
  // what the call is meant to have, not a fallback worth a warning.
  bool languageFiles = true;
};

class Kit {
 public:
  static constexpr int kBbsTypeSlots = 21;

  explicit Kit(KitNeighbours with) : with_(std::move(with)) {}

  PString programDirectory;  // ProgramDirectory
  PString initialDirectory;  // InitialDirectory
  PString startDirectory;    // StartDirectory

  std::array<BbsType, kBbsTypeSlots> bbsTypes{};
  int16_t bbsTypeCount = 0;
  int16_t bbsTypeIndex = 0;
  uint8_t lastLockResult = 0;

  PString chatEnterText, chatLeaveText, shellEnterText, shellLeaveText;

  // The call's moki.ini, and where it was read from (empty: none).
  KitSettings settings;
  PString settingsPath;
  // The caller's character set moki.ini names (cp437, utf8 or auto).
  const std::optional<std::string>& Charset() const { return settings.charset; }

  void KitInit();
  // Finds and reads the call's moki.ini (see LoadKitSettings).
  void LoadSettings();
  void StartSession();
  // StartSession's first step: the session's records reset to their
  // defaults and the BBS detected (ending the program when there is none).
  void FindBbs();
  // Whether the call's BBS keeps Language.Ra and its prompt files.
  bool ExpectsLanguageFiles() const;
  // Runs the end of the program; answers the exit code the BBS gets.
  ProgramEnd ExitHandler(ProgramEnd end);

  // Hands the session to the BBS that started the door: EXITINFO.BBS for
  // RemoteAccess, the detected type's own write-back for any other (at the
  // end, and before a program run mid-call).
  void WriteBackSession();

  bool CheckSharing();
  void LockRegion(File& file, int32_t firstRecord, int32_t recordCount, uint32_t recordSize);
  void UnlockRegion(File& file, int32_t firstRecord, int32_t recordCount, uint32_t recordSize);
  uint8_t TakeLockResult();
  // Path made absolute against the start directory (a drive path stays).
  PString FullPath(std::string_view path) const;

 private:
  void ResetSessionRecords();
  void FetchSessionTexts();
  void EndSession(const ProgramEnd& end);
  // A start that failed still leaves the sysop's notices in the log, and a
  // line saying why the call did not start.
  void LogFailedStart(const ProgramEnd& end);
  bool settingsLoaded_ = false;
  bool startBegun_ = false;
  bool startFinished_ = false;
  KitNeighbours with_;
};

// The address of a run-time error as the log shows it: SSSS:OOOO.
PString ErrorAddressText(const ErrorSite& site);

}  // namespace moki
