// The sysop's choice of the caller's character set: MOKI_CHARSET, else the
// settings file's charset, one of cp437 (the default: the door's bytes as
// they are), utf8 or auto (the caller's terminal is asked at session start).
#pragma once

#include <optional>
#include <string>

#include "platform/environment.h"

namespace moki {

enum class CharsetChoice { kCp437, kUtf8, kAuto };

struct CharsetSetting {
  CharsetChoice choice = CharsetChoice::kCp437;
  // The setting as written when it names none of the three (then cp437).
  std::string unknown;
};

// Case is not looked at; "utf-8" is taken for utf8. The environment wins
// over the settings file (fromFile: its charset key, already checked).
CharsetSetting ReadCharsetSetting(const Environment& env,
                                  const std::optional<std::string>& fromFile = std::nullopt);

}  // namespace moki
