// MOKI_COMn texts as a sysop may write them: the parser never crashes, and
// whatever it accepts is a line it can describe completely.
#include <cstdlib>
#include <string_view>

#include "platform/serial/line_spec.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using moki::LineSpec;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto spec = moki::ParseLineSpec(text);
  if (!spec) return 0;
  switch (spec->kind) {
    case LineSpec::Kind::kDevice:
      if (spec->path.empty()) std::abort();
      break;
    case LineSpec::Kind::kDescriptor:
      if (spec->descriptor < 0) std::abort();
      break;
    case LineSpec::Kind::kListen:
      if (spec->tcpPort == 0 || !spec->telnet) std::abort();
      break;
    case LineSpec::Kind::kStdio:
      break;
  }
  return 0;
}
