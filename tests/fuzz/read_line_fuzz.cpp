// Fuzz target: keys typed at both ends while the door reads a line. The
// first byte splits the rest between the caller's line and the sysop's
// keyboard; Enter follows on both. The line read holds at most 126
// characters, none of them a control character, whatever was typed.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "fakes/fake_platform.h"
#include "runtime/runtime.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  using namespace moki::testing;
  if (size < 1) return 0;
  FakePlatform parts;
  FakeFossilDriver& line = parts.line;
  FakeConsole& console = parts.console;
  Runtime rt(parts.platform);
  rt.flags.runtimeStarted = true;
  rt.flags.ansiCaller = true;
  rt.exitInfo.record.SetTimeLeft(1000);
  rt.exitInfo.record.SetStatusPage(10);
  rt.port.SetComPort(0);
  line.Init(0);
  rt.out.BindChannel();

  std::string_view keys(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = data[0] % (keys.size() + 1);
  for (char c : keys.substr(0, split)) line.received.push_back(static_cast<uint8_t>(c));
  line.received.insert(line.received.end(), {'\r', '\r', '\r'});
  console.Type(keys.substr(split));
  console.Type("\r\r\r");
  try {
    const PString got = rt.out.ReadLine();
    Check(got.size() <= 126);
    for (char c : got) Check(static_cast<uint8_t>(c) >= 32);
  } catch (const ProgramEnd&) {
    // A hot key or a filled-up time may end the session; that is no fault.
  }
  return 0;
}
