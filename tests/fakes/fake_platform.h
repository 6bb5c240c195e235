// One runtime's platform parts as fakes (the file layer is the real one),
// bundled the way the door's main bundles the real ones. No gtest here, so
// the fuzz targets build their runtimes on it too.
#pragma once

#include "fakes/fake_clock.h"
#include "fakes/fake_console.h"
#include "fakes/fake_fossil_driver.h"
#include "fakes/fake_process_runner.h"
#include "fakes/fake_signals.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/platform.h"

namespace moki::testing {

struct FakePlatform {
  FakePlatform() {
    console.now = [this] { return clock.msSinceMidnight; };
  }
  MapEnvironment env;
  FileSystem files{env};
  FakeClock clock;
  FakeConsole console;
  RecordingNotices notices;
  FakeFossilDriver line;
  FakeEndSignals signals;
  FakeProcessRunner processes;
  Platform platform{clock, console, env, files, line, notices, signals, processes};
};

}  // namespace moki::testing
