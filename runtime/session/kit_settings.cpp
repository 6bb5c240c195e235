// moki.ini: the parser, where the file is looked for, and its settings put
// into the session; see kit_settings.h.
#include "runtime/session/kit_settings.h"

#include <cctype>
#include <filesystem>

#include "platform/file_trust.h"
#include "runtime/input/hot_keys.h"
#include "runtime/serial/charset_setting.h"
#include "runtime/session/bbs_config.h"
#include "runtime/session/drop_file_lines.h"
#include "runtime/session/kit.h"
#include "support/text.h"

namespace moki {
namespace {

// CMake gives the install's etc/ as a path from its bin/; a build without
// it looks no further than beside the program.
#ifndef MOKI_SYSCONF_FROM_BIN
#define MOKI_SYSCONF_FROM_BIN ""
#endif

// Turns the lines of a small text file into optional settings and puts them into the session.
// LoadKitSettings tries the candidate places in order, has SettingsReader parse the lines it loads
// and leaves the result in kit.settings. A value that was not given stays unset all the way, so
// what the session already had stands. The log, macros and colours go into force during the load;
// the inactivity limit waits for ApplyInactivityLimit, which has to come after the default hooks
// or they would replace it.
constexpr char kFileName[] = "moki.ini";
constexpr std::size_t kMaxLines = 500;
// A macro slot takes one byte more than its text, so slot i begins i * 61 bytes into the macro
// area: macro3, index 2, at 122.
constexpr std::size_t kMacroSize = KitSettings::kMacroWidth + 1;

std::string LowerCase(std::string text) {
  for (char& ch : text) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  return text;
}

class SettingsReader {
 public:
  SettingsReader(std::string_view fileName, std::vector<std::string>& notices)
      : fileName_(fileName), notices_(notices) {}

  void TakeLine(int n, const PString& line) {
    const PString text = StripBlanks(line);
    if (text.empty() || text[0] == ';' || text[0] == '#') return;
    // The first '=' divides, so a value may hold more of them: "macro1 = A=B" gives "A=B". The key
    // is lowered, but the value keeps its case.
    const std::size_t equals = text.find('=');
    if (equals == PString::npos) {
      Notice(n, "", "'" + text + "' is not KEY = VALUE, ignored");
      return;
    }
    Take(n, LowerCase(StripBlanks(text.substr(0, equals))), StripBlanks(text.substr(equals + 1)));
  }

  KitSettings settings;

 private:
  void Take(int n, const std::string& key, const PString& value) {
    if (key == "log") {
      settings.logFile = value;
    } else if (key == "inactivity") {
      if (auto minutes = Number(n, key, value, 0, KitSettings::kMostInactivityMinutes))
        settings.inactivityMinutes = static_cast<uint16_t>(*minutes);
    } else if (key == "status_foreground") {
      if (auto colour = Number(n, key, value, 0, 15))
        settings.statusForeground = static_cast<uint8_t>(*colour);
    } else if (key == "status_background") {
      if (auto colour = Number(n, key, value, 0, 7))
        settings.statusBackground = static_cast<uint8_t>(*colour);
    } else if (key == "charset") {
      TakeCharset(n, value);
    } else if (key == "monitor_programs") {
      TakeMonitorPrograms(n, value);
    } else if (key == "dropfile") {
      settings.dropFile = value;
    } else if (auto macro = MacroNumber(key)) {
      TakeMacro(n, key, *macro, value);
    } else {
      Notice(n, "", "unknown setting '" + key + "', ignored");
    }
  }

  // "macro1" to "macro10": the index 0 to 9.
  static std::optional<std::size_t> MacroNumber(std::string_view key) {
    if (!key.starts_with("macro")) return std::nullopt;
    const std::optional<int64_t> n = ParseDropNumber(key.substr(5));
    // A digit has to follow the prefix directly, which refuses a bare "macro" and a sign or blank
    // before the number, whatever the number parser would accept. macro0 and macro11 are out of
    // range and end up as unknown settings.
    if (key.size() < 6 || !std::isdigit(static_cast<unsigned char>(key[5])) || !n || *n < 1 ||
        *n > static_cast<int64_t>(KitSettings::kMacros))
      return std::nullopt;
    return static_cast<std::size_t>(*n - 1);
  }

  void TakeMacro(int n, std::string_view key, std::size_t index, const PString& value) {
    if (value.size() > KitSettings::kMacroWidth) Notice(n, key, "longer than 60 characters, cut");
    settings.macros[index] = value.substr(0, KitSettings::kMacroWidth);
  }

  void TakeCharset(int n, const PString& value) {
    static constexpr const char* kNames[] = {"cp437", "utf8", "auto"};
    const std::optional<CharsetChoice> choice = ParseCharsetName(value);
    if (!choice) {
      Notice(n, "charset", "'" + value + "' is not cp437, utf8 or auto, ignored");
      return;
    }
    settings.charset = kNames[static_cast<int>(*choice)];
  }

  void TakeMonitorPrograms(int n, const PString& value) {
    const std::string name = LowerCase(value);
    if (name != "owner" && name != "group") {
      Notice(n, "monitor_programs", "'" + value + "' is not owner or group, ignored");
      return;
    }
    settings.groupStartsPrograms = name == "group";
  }

  std::optional<int64_t> Number(int n, std::string_view key, const PString& value, int64_t low,
                                int64_t high) {
    const std::optional<int64_t> number = ParseDropNumber(value);
    // The range is checked on the 64-bit number, before the callers narrow it: a colour of 256 is
    // refused here instead of becoming 0 in eight bits. Nothing is stored then, so an earlier
    // valid line with the same key stays in force.
    if (number && *number >= low && *number <= high) return number;
    Notice(n, key,
           "'" + value + "' is not a number from " + std::to_string(low) + " to " +
               std::to_string(high) + ", ignored");
    return std::nullopt;
  }

  void Notice(int n, std::string_view key, std::string_view text) {
    std::string line = "\xfe " + fileName_ + " line " + std::to_string(n);
    if (!key.empty()) line += " (" + std::string(key) + ")";
    notices_.push_back(line + ": " + std::string(text));
  }

  std::string fileName_;
  std::vector<std::string>& notices_;
};

void ShowNotices(const SysopMessage& tellSysop, const std::vector<std::string>& notices) {
  for (const std::string& notice : notices) tellSysop(notice + "\r\n");
}

// The keys Config.RA has its own place for, on a call that has none.
void FillWhatConfigLacks(const KitSettingsNeighbours& with, const KitSettings& settings,
                         const PString& startDirectory) {
  ConfigRecord& config = with.config;
  // The node directory is the sysop's to write; the program's often is not.
  with.logFile = settings.logFile ? *settings.logFile : startDirectory + "MOKI.LOG";
  for (std::size_t i = 0; i < KitSettings::kMacros; ++i) {
    if (settings.macros[i])
      config.SetStr(ConfigRecord::kFunctionKeyMacros + i * kMacroSize, KitSettings::kMacroWidth,
                    *settings.macros[i]);
  }
  if (settings.statusForeground)
    config.SetU8(ConfigRecord::kStatusForeground, *settings.statusForeground);
  if (settings.statusBackground)
    config.SetU8(ConfigRecord::kStatusBackground, *settings.statusBackground);
}

// Its macros run commands and its log names a file to write: a file another
// local user could have written is not taken.
bool Trusted(FileSystem& files, const SysopMessage& tellSysop, const PString& path) {
  const std::optional<std::string> host = files.HostPath(path);
  const std::string why = host ? WhyFileNotTrusted(*host) : std::string();
  if (why.empty()) return true;
  tellSysop("\xfe " + path + " is not used: " + why + " (chmod o-w, or chown)\r\n");
  return false;
}

}  // namespace

KitSettings ParseKitSettings(std::string_view fileName, const std::vector<PString>& lines,
                             std::vector<std::string>& notices) {
  SettingsReader reader(fileName, notices);
  for (std::size_t i = 0; i < lines.size(); ++i) reader.TakeLine(static_cast<int>(i + 1), lines[i]);
  return reader.settings;
}

namespace {

// The places after the drop file's own directory.
void AddCommonPlaces(std::vector<KitSettingsPlace>& places, const PString& startDirectory,
                     const PString& programDirectory) {
  places.push_back({startDirectory + kFileName, false});
  if (programDirectory.empty()) return;
  if (programDirectory != startDirectory) places.push_back({programDirectory + kFileName, false});
  const std::string_view fromBin = MOKI_SYSCONF_FROM_BIN;
  if (!fromBin.empty()) {
    const std::filesystem::path etc =
        (std::filesystem::path(std::string(programDirectory)) / fromBin).lexically_normal();
    places.push_back({AddBackslash(etc.string()) + kFileName, false});
  }
}

struct FoundSettings {
  KitSettings settings;
  PString path;  // empty: none read
};

// The first settings file of the places, with what was wrong in it.
FoundSettings ReadFirstSettings(FileSystem& files, const std::vector<KitSettingsPlace>& places,
                                const SysopMessage& tellSysop) {
  FoundSettings found;
  for (const KitSettingsPlace& place : places) {
    if (!Trusted(files, tellSysop, place.path)) break;
    std::vector<std::string> notices;
    const PString name = place.path.substr(DirectoryOf(place.path).size());
    std::optional<std::vector<PString>> lines =
        LoadDropFile(files, place.path, name, kMaxLines, !place.named, notices);
    if (lines) {
      found.settings = ParseKitSettings(std::string(place.path), *lines, notices);
      found.path = place.path;
    }
    ShowNotices(tellSysop, notices);
    if (lines || place.named || !notices.empty()) break;
  }
  return found;
}

std::vector<KitSettingsPlace> NamedPlace(const Environment& env) {
  const std::optional<std::string> named = env.Get("MOKI_CONFIG");
  if (named && !named->empty()) return {{PString(*named), true}};
  return {};
}

}  // namespace

std::vector<KitSettingsPlace> KitSettingsPlaces(const Environment& env, const Kit& kit,
                                                const PString& dropFilePath) {
  std::vector<KitSettingsPlace> places = NamedPlace(env);
  if (!places.empty()) return places;
  const PString dropDirectory = DirectoryOf(dropFilePath);
  if (!dropDirectory.empty() && kit.FullPath(dropDirectory) != kit.startDirectory)
    places.push_back({kit.FullPath(dropDirectory) + kFileName, false});
  AddCommonPlaces(places, kit.startDirectory, kit.programDirectory);
  return places;
}

std::optional<PString> DropFileFromSettings(FileSystem& files, const Environment& env,
                                            const PString& startDirectory,
                                            const PString& programDirectory,
                                            const SysopMessage& tellSysop) {
  std::vector<KitSettingsPlace> places = NamedPlace(env);
  if (places.empty()) AddCommonPlaces(places, startDirectory, programDirectory);
  // The session reads the file again and tells what is wrong in it then.
  const FoundSettings found = ReadFirstSettings(files, places, [](std::string_view) {});
  if (!found.settings.dropFile || found.settings.dropFile->empty()) return std::nullopt;
  PString path = *found.settings.dropFile;
  for (std::size_t at;
       (at = path.find("*N")) != PString::npos || (at = path.find("*n")) != PString::npos;) {
    const std::optional<std::string> node = env.Get("MOKI_NODE");
    const std::optional<int64_t> number = node ? ParseDropNumber(*node) : std::nullopt;
    if (!number || *number < 1 || *number > 255) {
      tellSysop("\xfe " + found.path +
                ": dropfile names the node (*N), but no node number was "
                "given (-N NUMBER, or the number as the only argument)\r\n");
      return std::nullopt;
    }
    path.replace(at, 2, NumberToText(static_cast<int32_t>(*number)));
  }
  return path;
}

void LoadKitSettings(Kit& kit, const KitSettingsNeighbours& with) {
  const FoundSettings found = ReadFirstSettings(
      with.files, KitSettingsPlaces(with.env, kit, with.dropFilePath), with.tellSysop);
  kit.settings = found.settings;
  kit.settingsPath = found.path;
  if (with.detectedBbs != BbsConfig::kRemoteAccess)
    FillWhatConfigLacks(with, kit.settings, kit.startDirectory);
}

void ApplyInactivityLimit(const KitSettings& settings, DoorHooks& hooks, SysopHotKeys& keys) {
  const std::optional<uint16_t> limit = settings.inactivityMinutes;
  if (!limit) return;
  // The default warnings, their last minute moved to the limit: a warning
  // a minute before, then the disconnection.
  hooks.inactivityHook = [&keys, limit = *limit](uint16_t idleMinutes) {
    // The hook holds its own copy of the limit but only a reference to keys, which has to outlive
    // it. Zero is answered before the comparisons because idleMinutes >= 0 would hold at once and
    // disconnect the caller.
    if (limit == 0) return false;
    // With a limit of 10, idle minute 9 gives warning 3, and minute 10 or later gives 4.
    if (idleMinutes + 1 == limit) return keys.InactivityWarning(3);
    if (idleMinutes >= limit) return keys.InactivityWarning(4);
    return false;
  };
}

}  // namespace moki
