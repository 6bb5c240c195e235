// The door kit's own small settings file, moki.ini, for what a BBS without
// Config.RA cannot say: the log, the sysop's Alt-F1 to Alt-F10 macros, the
// inactivity limit, the status colours, the caller's character set, who
// may start programs from a monitor's watcher, and the drop file of a door
// started with none. One "key = value" a line; ";" and "#" start comments.
// The file is optional; MOKI_CONFIG names one, otherwise moki.ini is looked
// for beside the drop file, in the node directory, beside the program, and
// in the install's etc/. On a RemoteAccess call Config.RA wins: only the
// keys it has no place for (inactivity, charset) are taken.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/environment.h"
#include "platform/files.h"
#include "runtime/services/bbs_setup.h"
#include "support/bbs_records.h"
#include "support/door_hooks.h"
#include "support/pstring.h"

namespace moki {

class Kit;
class SysopHotKeys;

struct KitSettings {
  static constexpr std::size_t kMacros = 10;
  static constexpr std::size_t kMacroWidth = 60;  // as in Config.RA
  // The idle count is kept in 16-bit ticks, which last an hour.
  static constexpr int kMostInactivityMinutes = 59;

  std::optional<PString> logFile;  // empty: no log
  std::array<std::optional<PString>, kMacros> macros;
  std::optional<uint16_t> inactivityMinutes;  // 0: no limit
  std::optional<uint8_t> statusForeground;    // 0 to 15
  std::optional<uint8_t> statusBackground;    // 0 to 7
  std::optional<std::string> charset;         // cp437, utf8 or auto
  // monitor_programs = group: the monitor directory's group may start
  // programs from a watcher, not only the door's own user and root.
  bool groupStartsPrograms = false;
  std::optional<PString> dropFile;  // *N the node

  bool operator==(const KitSettings&) const = default;
};

// The lines of a settings file. A line that cannot be taken is left out,
// with a notice naming the file and the line.
KitSettings ParseKitSettings(std::string_view fileName, const std::vector<PString>& lines,
                             std::vector<std::string>& notices);

// Where the call's settings file is: MOKI_CONFIG when set (then it must be
// there), else moki.ini beside the drop file, else in the start directory,
// else beside the program, else in the install's etc/ (etc/ beside the
// program's bin/, or /etc for /usr/bin).
struct KitSettingsPlace {
  PString path;
  bool named = false;  // by MOKI_CONFIG
};
std::vector<KitSettingsPlace> KitSettingsPlaces(const Environment& env, const Kit& kit,
                                                const PString& dropFilePath);

// The drop file the settings name (`dropfile`, its *N the node that
// MOKI_NODE gives), for a door started without one; looked for in the
// places above but beside a drop file. Nothing when no settings file names
// one; a *N with no node known is told.
std::optional<PString> DropFileFromSettings(FileSystem& files, const Environment& env,
                                            const PString& startDirectory,
                                            const PString& programDirectory,
                                            const SysopMessage& tellSysop);

// What the settings are read from and put into besides the kit.
struct KitSettingsNeighbours {
  FileSystem& files;
  const Environment& env;
  const PString& dropFilePath;  // the drop file the call was read from
  const uint8_t& detectedBbs;
  ConfigRecord& config;
  std::optional<PString>& logFile;  // the system log's
  SysopMessage tellSysop;
};

// Finds and reads the call's settings into kit.settings, with notices for
// the sysop (the file read is kit.settingsPath), and on a call without
// Config.RA puts the log, the macros and the status colours in force.
// Called once the BBS is known.
void LoadKitSettings(Kit& kit, const KitSettingsNeighbours& with);
// The inactivity limit, once the session's default hooks are in.
void ApplyInactivityLimit(const KitSettings& settings, DoorHooks& hooks, SysopHotKeys& keys);

}  // namespace moki
