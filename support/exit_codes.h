// The exit codes of a call that could not start, or could not be handed
// back, taken from sysexits.h so a BBS's log tells them from a door's own
// codes and from run-time errors (DOS error numbers, 217, 255: none of these).
// Every end where the call ran and was handed back is 0.
#pragma once

namespace moki::exit_code {

// EX_USAGE: the door's command line cannot be read.
inline constexpr int kBadCommandLine = 64;
// EX_NOINPUT: no BBS found, or its drop file or EXITINFO.BBS unreadable.
inline constexpr int kNoCall = 66;
// EX_UNAVAILABLE: the caller's line cannot be opened (no device, a socket
// not inherited, a port in use, refused, an unknown host).
inline constexpr int kLineUnavailable = 69;
// EX_IOERR: the session record could not be written back to the BBS.
inline constexpr int kRecordNotWritten = 74;
// EX_CONFIG: a configuration that cannot be used (Config.RA incompatible or
// unopenable, a malformed line setting).
inline constexpr int kBadConfiguration = 78;

// What a start-up failure's code says, for the log.
inline constexpr const char* Meaning(int code) {
  switch (code) {
    case kBadCommandLine:
      return "a bad command line";
    case kNoCall:
      return "no BBS found, or its drop file or session record unreadable";
    case kLineUnavailable:
      return "the caller's line cannot be opened";
    case kRecordNotWritten:
      return "the session record cannot be written back";
    case kBadConfiguration:
      return "a configuration that cannot be used";
  }
  return "the door ended";
}

inline constexpr int kAll[] = {kBadCommandLine, kNoCall, kLineUnavailable, kRecordNotWritten,
                               kBadConfiguration};

}  // namespace moki::exit_code
