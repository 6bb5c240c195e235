// Shared by the output benchmarks: a door's runtime on the real platform
// parts, left as a session start leaves it for an ANSI caller on COM1 with
// the output channel bound, so a benchmark times only what it writes.
#pragma once

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <string_view>

#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/notices.h"
#include "platform/posix_clock.h"
#include "platform/process.h"
#include "platform/serial/line_driver.h"
#include "platform/serial/line_fixture.h"
#include "platform/signals.h"
#include "runtime/runtime.h"

namespace moki {

struct BenchDoor {
  MapEnvironment env;
  NoSignals signals;
  PosixClock clock;
  FileSystem files{env};
  LineDriver line{env, signals};
  NullNotices notices;
  PosixProcessRunner processes{signals};
  // Before the runtime, so it goes after it.
  std::unique_ptr<SysopConsole> console = std::make_unique<NoConsole>();
  std::unique_ptr<Platform> platform;
  std::unique_ptr<Runtime> rt;

  // The caller's line is what MOKI_COM1 names, in the caller's character set.
  void Start(const std::string& lineText, LineCharset charset = LineCharset::kCp437) {
    env.values["MOKI_COM1"] = lineText;
    platform = std::make_unique<Platform>(
        Platform{clock, *console, env, files, line, notices, signals, processes});
    rt = std::make_unique<Runtime>(*platform);
    rt->flags.runtimeStarted = true;
    rt->flags.ansiCaller = true;
    rt->exitInfo.record.SetTimeLeft(600);
    rt->exitInfo.record.SetStatusPage(10);
    rt->port.SetComPort(0);
    rt->port.FossilInit(
        [](std::string_view text) { std::fputs(std::string(text).c_str(), stderr); });
    rt->port.SetCharset(charset);
    rt->out.BindChannel();
  }
};

// Writes Text the way a door shows a file: one write per line of at most
// 255 bytes.
inline void WriteAsFileLines(Runtime& rt, std::string_view text) {
  for (size_t at = 0; at < text.size();) {
    size_t end = text.find('\n', at);
    end = end == std::string::npos ? text.size() : end + 1;
    end = std::min(end, at + 255);
    rt.out.Write(text.substr(at, end - at));
    at = end;
  }
}

}  // namespace moki
