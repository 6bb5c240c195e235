// The session's flags, shared by every subsystem.
#pragma once

namespace moki {

struct SessionFlags {
  bool runtimeStarted = false;  // session start has passed BBS detection
  bool localMode = false;       // the caller sits at the local console
  bool ansiCaller = false;
  bool avatarCaller = false;
  bool configLoaded = false;
  bool exitInfoLoaded = false;
  bool exitInfoWritten = false;
  bool sharingActive = false;
};

}  // namespace moki
