// Names of the reasons a line could not be opened, for notices and tests.
#include "platform/serial/line.h"

namespace moki {

// Maps a LineError to a short phrase for notices and tests. Each phrase is a string literal, so
// the returned pointer stays valid for the whole run and must not be freed. The switch has no
// default, which lets a compiler that checks enum switches warn when a new enumerator lacks its
// phrase.
const char* LineErrorName(LineError error) {
  switch (error) {
    case LineError::kNone:
      return "none";
    case LineError::kMalformedSetting:
      return "malformed line setting";
    case LineError::kNoSuchDevice:
      return "no such device";
    case LineError::kCannotOpen:
      return "device cannot be opened";
    case LineError::kNoPermission:
      return "permission denied";
    case LineError::kNotATerminal:
      return "not a terminal";
    case LineError::kBadDescriptor:
      return "descriptor not open";
    case LineError::kNotASocket:
      return "not a socket";
    case LineError::kPortInUse:
      return "port in use";
    case LineError::kListenFailed:
      return "cannot listen";
    case LineError::kNoCaller:
      return "no caller";
    case LineError::kWaitGivenUp:
      return "the sysop gave up waiting for a caller";
    case LineError::kSetupFailed:
      return "terminal settings refused";
    case LineError::kRefused:
      return "connection refused";
    case LineError::kUnreachable:
      return "host unreachable";
    case LineError::kUnknownHost:
      return "unknown host";
    case LineError::kNoLineGiven:
      return "no line given: name the caller's line with MOKI_LINE or --line";
  }
  // Reached only by a value that matches no case, such as a number cast to LineError; the result
  // is therefore never null.
  return "unknown";
}

}  // namespace moki
