// A whole session from fuzzed files: Config.RA, Modem.RA, EXITINFO.BBS,
// DORINFO1.DEF, USERON.BBS, dravik.cfg, dravik.txt, DOOR32.SYS and DOOR.SYS
// are written from the input, then the fader runs on fakes (clock, console,
// line) with the rest of the input as the caller's keys. Every end must come back as an exit
// code through the exit handler; a show that goes on too long is ended as
// by the sysop's end signal.
//
// Input: each file in turn as a length-delimited string of FuzzedDataProvider
// (a backslash ends it, two stand for one), the caller's bytes after them.
// The file layer is confined to the scratch node, which is also drive N:
// (tests/fuzz/pack-node makes seeds that use it): any open or delete
// elsewhere is refused, since the fuzzed paths name host paths too.
#include <fuzzer/FuzzedDataProvider.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "door/fader.h"
#include "fakes/fake_platform.h"
#include "runtime/api/door_access.h"
#include "runtime/runtime.h"

namespace {

constexpr const char* kFiles[] = {"Config.RA",    "Modem.RA",   "EXITINFO.BBS",
                                  "DORINFO1.DEF", "USERON.BBS", "dravik.cfg",
                                  "dravik.txt",   "DOOR32.SYS", "DOOR.SYS"};
constexpr size_t kLongestFile = 8192;
// Fuzzed delays can make a show last for hours of fake time; past this many
// waits the sysop asks the door to end, as SIGTERM would.
constexpr int kWaitsBeforeEnd = 20000;

std::string& Node() {
  static std::string node;
  return node;
}

bool InsideNode(std::string_view hostPath) {
  if (hostPath.find("..") != std::string_view::npos) return false;
  return !hostPath.starts_with('/') || hostPath.starts_with(Node() + "/");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "moki-session-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  Node() = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  FuzzedDataProvider input(data, size);
  std::error_code ignored;
  for (const auto& entry : std::filesystem::directory_iterator(Node(), ignored)) {
    std::filesystem::remove_all(entry.path(), ignored);
  }
  for (const char* name : kFiles) {
    // An empty string is a file that is not there.
    const std::string content = input.ConsumeRandomLengthString(kLongestFile);
    if (!content.empty()) std::ofstream(Node() + "/" + name, std::ios::binary) << content;
  }

  testing::FakePlatform parts;
  parts.env.values["MOKI_DRIVE_N"] = Node();
  parts.files.SetFaultHook([](std::string_view, std::string_view hostPath) {
    return InsideNode(hostPath) ? 0 : EACCES;
  });
  testing::FakeClock& clock = parts.clock;
  testing::FakeFossilDriver& line = parts.line;
  testing::FakeEndSignals& signals = parts.signals;
  clock.onWait = [&] {
    if (clock.waits >= kWaitsBeforeEnd) signals.end = true;
    line.ownLog.clear();  // the fake's call log would grow with the show
  };
  const std::string keys = input.ConsumeRemainingBytesAsString();
  line.received.assign(keys.begin(), keys.end());
  // The door starts in its node directory; the fuzzer's own paths (the
  // corpus given on its command line) are relative to where it started.
  const std::filesystem::path started = std::filesystem::current_path();
  if (chdir(Node().c_str()) != 0) std::abort();
  int exitCode = 0;
  {
    Runtime rt(parts.platform);
    DoorOnRuntime door(rt);
    Fader fader(door.door);
    exitCode = door.Run([&](Door&) {
      rt.kit.programDirectory = Node() + "/";
      fader.Main();
    });
  }
  if (chdir(started.c_str()) != 0 || exitCode < 0 || exitCode > 255) std::abort();
  return 0;
}
