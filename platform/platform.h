// The platform parts one runtime runs on. The door's main builds the real
// ones; a test builds fakes and hands the same bundle to a fresh runtime.
#pragma once

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/fossil_driver.h"
#include "platform/notices.h"
#include "platform/process.h"
#include "platform/signals.h"

namespace moki {

struct Platform {
  Clock& clock;
  SysopConsole& console;
  Environment& env;
  FileSystem& files;
  FossilDriver& fossil;
  NoticeSink& notices;
  EndSignals& signals;
  ProcessRunner& processes;
};

}  // namespace moki
