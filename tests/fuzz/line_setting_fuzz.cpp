// MOKI_COMn texts as a sysop may write them: the parser never crashes, and
// whatever it accepts is a line it can describe completely.
#include <cstdlib>
#include <string_view>

#include "platform/serial/line_setting.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using moki::LineSetting;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto line = moki::ParseLineSetting(text);
  if (!line) return 0;
  switch (line->kind) {
    case LineSetting::Kind::kDevice:
      if (line->path.empty()) std::abort();
      break;
    case LineSetting::Kind::kDescriptor:
      if (line->descriptor < 0) std::abort();
      break;
    case LineSetting::Kind::kListen:
      if (line->tcpPort == 0 || !line->telnet) std::abort();
      break;
    case LineSetting::Kind::kConnect:
      if (line->tcpPort == 0 || line->host.empty()) std::abort();
      if (line->telnet == text.ends_with(":raw")) std::abort();
      break;
    case LineSetting::Kind::kStdio:
      break;
  }
  return 0;
}
