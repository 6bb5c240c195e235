// Reads the caller's character set setting; see charset_setting.h.
#include "runtime/serial/charset_setting.h"

#include <algorithm>
#include <cctype>
#include <optional>

namespace moki {
namespace {

// Works on its own copy, so the caller's text keeps its case; the match is exact, so "utf8 " with
// a trailing space gives nullopt.
std::optional<CharsetChoice> ParseCharset(std::string text) {
  // Through unsigned char, since tolower is undefined for the negative values a signed char gives
  // bytes above 127.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (text == "cp437") return CharsetChoice::kCp437;
  if (text == "utf8" || text == "utf-8") return CharsetChoice::kUtf8;
  if (text == "auto") return CharsetChoice::kAuto;
  return std::nullopt;
}

}  // namespace

CharsetSetting ReadCharsetSetting(const Environment& env,
                                  const std::optional<std::string>& fromFile) {
  CharsetSetting setting;
  std::optional<std::string> text = env.Get("MOKI_CHARSET");
  // A variable set but empty counts as unset.
  if (!text || text->empty()) text = fromFile;
  if (!text || text->empty()) return setting;
  if (std::optional<CharsetChoice> choice = ParseCharset(*text)) {
    setting.choice = *choice;
  } else {
    // The choice stays kCp437, and Choose quotes this text in its notice.
    setting.unknown = *text;
  }
  return setting;
}

}  // namespace moki
