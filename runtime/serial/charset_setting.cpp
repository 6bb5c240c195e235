// Reads the caller's character set setting; see charset_setting.h.
#include "runtime/serial/charset_setting.h"

#include <algorithm>
#include <cctype>

#include "support/text.h"

namespace moki {

// Turns the sysop's written setting into a choice. ReadCharsetSetting picks the source and has
// ParseCharsetName judge its text; ChoiceInForce then settles an unset choice by the kind of line.
// A name that is not known is reported nowhere here: it travels in the result beside the source.
std::optional<CharsetChoice> ParseCharsetName(std::string_view text) {
  std::string name = StripBlanks(text);
  std::transform(name.begin(), name.end(), name.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (name == "cp437") return CharsetChoice::kCp437;
  if (name == "utf8" || name == "utf-8") return CharsetChoice::kUtf8;
  if (name == "auto") return CharsetChoice::kAuto;
  return std::nullopt;
}

CharsetSetting ReadCharsetSetting(const Environment& env,
                                  const std::optional<std::string>& fromFile,
                                  std::string_view filePath) {
  CharsetSetting setting;
  std::optional<std::string> text = env.Get("MOKI_CHARSET");
  // A variable holding blanks alone counts as unset, so the file's value still gets its turn.
  if (text && !StripBlanks(*text).empty()) {
    setting.source = "MOKI_CHARSET=" + StripBlanks(*text);
  } else if (fromFile && !fromFile->empty()) {
    text = fromFile;
    setting.source = "charset = " + *fromFile;
    if (!filePath.empty()) setting.source += " in " + std::string(filePath);
  } else {
    return setting;
  }
  if (std::optional<CharsetChoice> choice = ParseCharsetName(*text)) {
    setting.choice = *choice;
  } else {
    // A misspelt name still counts as a choice, so ChoiceInForce gives CP437 even on a telnet
    // line, where no setting would mean auto.
    setting.choice = CharsetChoice::kCp437;
    setting.unknown = StripBlanks(*text);
  }
  return setting;
}

CharsetChoice ChoiceInForce(const CharsetSetting& setting, bool socketOrTelnet) {
  if (setting.choice) return *setting.choice;
  return socketOrTelnet ? CharsetChoice::kAuto : CharsetChoice::kCp437;
}

}  // namespace moki
