// The sysop's choice of the caller's character set: MOKI_CHARSET, else the
// settings file's charset, one of cp437 (the door's bytes as they are), utf8
// or auto (the caller's terminal is asked at session start). Set nowhere,
// the line decides: auto on a socket handed over or a telnet line, cp437 on
// a serial line, a pty or a connect-back line.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/environment.h"

namespace moki {

enum class CharsetChoice { kCp437, kUtf8, kAuto };

struct CharsetSetting {
  // Empty when the sysop set none.
  std::optional<CharsetChoice> choice;
  // The setting as written when it names none of the three (then cp437).
  std::string unknown;
  // Where it was set, for the sysop's notices: "MOKI_CHARSET=utf8" or
  // "charset = utf8 in /srv/bbs/moki.ini".
  std::string source;
};

// The one reader of a charset's name, wherever it is written: blanks around
// it and case are not looked at, and "utf-8" is taken for utf8.
std::optional<CharsetChoice> ParseCharsetName(std::string_view text);

// The environment wins over the settings file (fromFile: its charset key,
// already checked; filePath: the file it was read from).
CharsetSetting ReadCharsetSetting(const Environment& env,
                                  const std::optional<std::string>& fromFile = std::nullopt,
                                  std::string_view filePath = {});

// The choice in force: the sysop's, else what the line calls for
// (socketOrTelnet: the caller is on a socket handed over or a telnet line).
CharsetChoice ChoiceInForce(const CharsetSetting& setting, bool socketOrTelnet);

}  // namespace moki
