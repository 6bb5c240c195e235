// Fuzz target: any bytes as this node's NODE1.RA, shown at a clear screen to
// a caller on fakes, both screens drawn. The first byte picks the caller's
// emulation and whether ^X is enabled; the rest is the file. Another user
// wrote it, so whatever it holds: no program runs, no display file is
// opened, no wait lasts longer than its own ^W codes ask, and every ESC that
// reaches the caller begins a whole colour, cursor-move or clearing sequence
// of the runtime's own kind.
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "fakes/fake_platform.h"
#include "runtime/runtime.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

std::string& Node() {
  static std::string node;
  return node;
}

bool DisplayFileName(std::string_view hostPath) {
  if (hostPath.size() < 4) return false;
  std::string tail(hostPath.substr(hostPath.size() - 4));
  for (char& c : tail) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return tail == ".MKI" || tail == ".AVT" || tail == ".ANS" || tail == ".ASC";
}

// ESC [ digits and ";" then a colour, a move, or the clears the runtime's
// own codes send (ESC[2J, ESC[K). Answers the bytes it takes, 0 for none.
std::size_t AllowedSequence(std::string_view at) {
  if (at.size() < 3 || at[1] != '[') return 0;
  std::size_t n = 2;
  while (n < at.size() && ((at[n] >= '0' && at[n] <= '9') || at[n] == ';')) ++n;
  if (n == at.size()) return 0;
  const char final = at[n];
  const bool ok = final == 'm' || (final >= 'A' && final <= 'D') || final == 'H' || final == 'f' ||
                  final == 'J' || final == 'K';
  return ok ? n + 1 : 0;
}

// An AVATAR caller also gets the commands' own bytes, where any value
// (27 too) is a parameter: they are stepped over whole.
std::size_t AvatarCommand(std::string_view at) {
  static constexpr uint8_t kLength[] = {0, 3, 2, 2, 2, 2, 2, 2, 4, 2, 7, 7, 5, 6, 2};
  if (at[0] == '\x19') return std::min<std::size_t>(3, at.size());
  if (at[0] != '\x16' || at.size() < 2) return 0;
  const auto kind = static_cast<uint8_t>(at[1]);
  if (kind == 0 || kind >= sizeof kLength) return 0;
  return std::min<std::size_t>(kLength[kind], at.size());
}

void CheckSent(std::string_view sent, bool avatar) {
  for (std::size_t i = 0; i < sent.size();) {
    if (avatar) {
      if (const std::size_t n = AvatarCommand(sent.substr(i))) {
        i += n;
        continue;
      }
    }
    if (sent[i] != '\x1b') {
      ++i;
      continue;
    }
    const std::size_t n = AllowedSequence(sent.substr(i));
    Check(n != 0);
    i += n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  std::string pattern =
      (std::filesystem::temp_directory_path() / "moki-node-message-fuzz-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  Node() = pattern;
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  if (size < 1) return 0;
  const uint8_t options = data[0];
  const std::string_view message(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::string path = Node() + "/NODE1.RA";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << message;

  testing::FakePlatform parts;
  parts.files.SetFaultHook([](std::string_view op, std::string_view hostPath) {
    Check(!(op == "open" && DisplayFileName(hostPath)));
    return 0;
  });
  // The message's own waits (each may end a tick late), and a second over
  // them for the rest.
  const auto ownWaits = std::count(message.begin(), message.end(), '\x17');
  const int64_t allowedMs = 1100 * ownWaits + 1000;
  const int64_t start = parts.clock.msSinceMidnight;
  parts.clock.onWait = [&] { Check(parts.clock.msSinceMidnight - start <= allowedMs); };
  // Enter for every pause the message can ask for.
  const auto pauses = std::count(message.begin(), message.end(), '\x01');
  parts.line.received.assign(static_cast<std::size_t>(pauses) + 1, '\r');

  const std::filesystem::path started = std::filesystem::current_path();
  if (chdir(Node().c_str()) != 0) std::abort();
  const int emulation = options % 3;  // plain, ANSI, AVATAR
  {
    Runtime rt(parts.platform);
    rt.flags.runtimeStarted = true;
    rt.flags.ansiCaller = emulation == 1;
    rt.flags.avatarCaller = emulation == 2;
    rt.port.SetComPort(0);
    parts.line.Init(0);
    rt.exitInfo.record.SetStatusPage(10);
    rt.exitInfo.record.SetTimeLeft(60);
    rt.config.configRecord.SetU8(ConfigRecord::kMultiLine, 1);
    rt.config.configRecord.SetU8(ConfigRecord::kControlXEnabled, (options & 4) ? 1 : 0);
    rt.config.systemDirectory = Node() + "/";
    rt.drop.nodeNumber = 1;
    rt.out.BindChannel();
    try {
      rt.term.ClearScreen();
    } catch (const ProgramEnd&) {
      // A hang-up code in the message ends the call: that is allowed.
    }
    rt.port.Flush();
    Check(parts.processes.runs.empty());
    CheckSent(parts.line.transmitted, emulation == 2);
  }
  std::filesystem::remove(path);
  if (chdir(started.c_str()) != 0) std::abort();
  return 0;
}
