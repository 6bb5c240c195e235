// The sysop's choice of the caller's character set: MOKI_CHARSET, one of
// cp437 (the default: the door's bytes as they are), utf8 or auto (the
// caller's terminal is asked at session start).
#pragma once

#include <string>

#include "platform/environment.h"

namespace moki {

enum class CharsetChoice { kCp437, kUtf8, kAuto };

struct CharsetSetting {
  CharsetChoice choice = CharsetChoice::kCp437;
  // The setting as written when it names none of the three (then cp437).
  std::string unknown;
};

// Case is not looked at; "utf-8" is taken for utf8.
CharsetSetting ReadCharsetSetting(const Environment& env);

}  // namespace moki
