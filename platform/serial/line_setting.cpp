// Parses the MOKI_COMn texts; see line_setting.h for the forms.
#include "platform/serial/line_setting.h"

#include <charconv>

namespace moki {
namespace {

constexpr std::string_view kFdPrefix = "fd:";
constexpr std::string_view kStdio = "stdio";
constexpr std::string_view kStdioTelnet = "stdio:telnet";
constexpr std::string_view kListenPrefix = "listen:";
constexpr std::string_view kConnectPrefix = "connect:";
constexpr std::string_view kRawSuffix = ":raw";

// A whole decimal number within [0, limit], no sign, no blanks.
std::optional<uint32_t> ParseNumber(std::string_view text, uint32_t limit) {
  if (text.empty()) return std::nullopt;
  uint32_t value = 0;
  auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc{} || end != text.data() + text.size() || value > limit) {
    return std::nullopt;
  }
  return value;
}

std::optional<LineSetting> ParseDescriptor(std::string_view rest) {
  LineSetting wanted;
  wanted.kind = LineSetting::Kind::kDescriptor;
  wanted.telnet = true;
  if (rest.ends_with(kRawSuffix)) {
    wanted.telnet = false;
    rest.remove_suffix(kRawSuffix.size());
  }
  auto fd = ParseNumber(rest, 1u << 30);
  if (!fd) return std::nullopt;
  wanted.descriptor = static_cast<int>(*fd);
  return wanted;
}

// HOST:PORT, where HOST may be empty or an IPv6 address in brackets.
std::optional<LineSetting> ParseAddress(std::string_view rest, LineSetting::Kind kind) {
  auto colon = rest.rfind(':');
  if (colon == std::string_view::npos) return std::nullopt;
  std::string_view host = rest.substr(0, colon);
  auto port = ParseNumber(rest.substr(colon + 1), 65535);
  if (!port || *port == 0) return std::nullopt;
  if (host.starts_with('[')) {
    if (!host.ends_with(']') || host.size() < 3) return std::nullopt;
    host = host.substr(1, host.size() - 2);
  } else if (host.find(':') != std::string_view::npos) {
    return std::nullopt;  // an IPv6 address needs its brackets
  }
  LineSetting wanted;
  wanted.kind = kind;
  wanted.telnet = true;
  wanted.host = std::string(host);
  wanted.tcpPort = static_cast<uint16_t>(*port);
  return wanted;
}

// HOST:PORT or HOST:PORT:raw; a connection needs a host to go to.
std::optional<LineSetting> ParseConnect(std::string_view rest) {
  const bool raw = rest.ends_with(kRawSuffix);
  if (raw) rest.remove_suffix(kRawSuffix.size());
  std::optional<LineSetting> wanted = ParseAddress(rest, LineSetting::Kind::kConnect);
  if (!wanted || wanted->host.empty()) return std::nullopt;
  wanted->telnet = !raw;
  return wanted;
}

}  // namespace

std::string LineVariable(uint32_t port) {
  return "MOKI_COM" + std::to_string(port + 1);
}

std::string DefaultLineText(uint32_t port) {
  return "/dev/ttyS" + std::to_string(port);
}

std::optional<SysopLine> SysopLineFor(const Environment& env, uint32_t port) {
  if (std::optional<std::string> text = env.Get(kLineVariable))
    return SysopLine{kLineVariable, *text};
  const std::string variable = LineVariable(port);
  if (std::optional<std::string> text = env.Get(variable)) return SysopLine{variable, *text};
  return std::nullopt;
}

std::optional<LineSetting> ParseLineSetting(std::string_view text) {
  if (text.starts_with(kFdPrefix)) return ParseDescriptor(text.substr(kFdPrefix.size()));
  if (text.starts_with(kListenPrefix)) {
    return ParseAddress(text.substr(kListenPrefix.size()), LineSetting::Kind::kListen);
  }
  if (text.starts_with(kConnectPrefix)) return ParseConnect(text.substr(kConnectPrefix.size()));
  if (text == kStdio || text == kStdioTelnet) {
    LineSetting wanted;
    wanted.kind = LineSetting::Kind::kStdio;
    wanted.telnet = text == kStdioTelnet;
    return wanted;
  }
  // A device is named by an absolute or explicitly relative path, so that a
  // mistyped keyword is reported instead of being looked for as a file.
  if (text.starts_with('/') || text.starts_with("./") || text.starts_with("../")) {
    LineSetting wanted;
    wanted.kind = LineSetting::Kind::kDevice;
    wanted.path = std::string(text);
    return wanted;
  }
  return std::nullopt;
}

}  // namespace moki
