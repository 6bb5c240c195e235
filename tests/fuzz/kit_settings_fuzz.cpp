// Any bytes as moki.ini, one line per line end: every setting kept within
// its range, and every complaint naming the file and a line.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "runtime/session/kit_settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  std::string_view text(reinterpret_cast<const char*>(data), size);
  std::vector<PString> lines;
  // Empty lines between others are kept, so a notice's line can match the input: "a\n\nb" gives
  // "a", "" and "b", while "a\n" gives just "a".
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    // With no line feed left, end is npos, the largest size_t, so the limit is kPStringMax; a
    // longer line loses its tail.
    lines.emplace_back(text.substr(0, std::min<std::size_t>(end, kPStringMax)));
    // npos + 1 wraps to 0, so going on would remove nothing and loop forever.
    if (end == std::string_view::npos) break;
    text.remove_prefix(end + 1);
  }
  std::vector<std::string> notices;
  const KitSettings s = ParseKitSettings("moki.ini", lines, notices);
  for (const auto& macro : s.macros)
    if (macro && macro->size() > KitSettings::kMacroWidth) __builtin_trap();
  // An unset value passes; the range binds only what was set.
  if (s.inactivityMinutes && *s.inactivityMinutes > KitSettings::kMostInactivityMinutes)
    __builtin_trap();
  if (s.statusForeground && *s.statusForeground > 15) __builtin_trap();
  if (s.statusBackground && *s.statusBackground > 7) __builtin_trap();
  if (s.charset && *s.charset != "cp437" && *s.charset != "utf8" && *s.charset != "auto")
    __builtin_trap();
  for (const std::string& notice : notices)
    if (!notice.starts_with("\xfe moki.ini line ")) __builtin_trap();
  return 0;
}
