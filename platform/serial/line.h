// One open line to the caller, whatever its kind: the descriptors to read
// and write, and what the kind of line can do about modem lines, the output
// queue, purging, break and hanging up. All its system calls are counted, so
// a benchmark can show what sending costs.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace moki {

// Why a line could not be opened.
enum class LineError {
  kNone,
  kMalformedSetting,  // MOKI_COMn is not one of the known forms
  kNoSuchDevice,      // the device path does not exist
  kCannotOpen,        // the device exists but open() failed
  kNoPermission,      // the device exists but the door may not open it
  kNotATerminal,      // the path or descriptor is not a terminal (or socket, or pipe)
  kBadDescriptor,     // fd:N names a descriptor that is not open
  kNotASocket,        // the BBS's socket handle is open but not a socket
  kPortInUse,         // another program holds the device, or the address is taken
  kListenFailed,      // the listening address cannot be set up
  kNoCaller,          // the wait for a caller (or for the BBS's socket) was ended by a signal
  kWaitGivenUp,       // the sysop gave up the wait for a caller with a key
  kSetupFailed,       // the terminal refused its settings
  kRefused,           // connect: nothing listens at the address, even after the retries
  kUnreachable,       // connect: the address cannot be reached, or does not answer
  kUnknownHost,       // connect: the host name is not known
  kNoLineGiven,       // the drop file gives no line and the sysop names none
};

const char* LineErrorName(LineError error);

enum class IoOutcome { kDone, kWouldBlock, kHungUp };

struct IoResult {
  IoOutcome outcome = IoOutcome::kWouldBlock;
  size_t bytes = 0;
};

struct Readiness {
  bool readable = false;
  bool writable = false;
  bool hungUp = false;
};

class Line {
 public:
  virtual ~Line() = default;
  virtual int ReadHandle() const = 0;
  // The descriptor that turns writable when the line takes more.
  virtual int WriteHandle() const = 0;
  // Never blocks. A read of nothing is kWouldBlock; end of file is kHungUp.
  virtual IoResult Read(std::span<uint8_t> into) = 0;
  // Never blocks; writes what the line takes now.
  virtual IoResult Write(std::span<const uint8_t> data) = 0;
  // Waits at most timeoutMs (0: just asks) for the wanted readiness.
  virtual Readiness Poll(bool wantRead, bool wantWrite, int timeoutMs) = 0;

  // A serial port with modem control lines reports carrier as DCD; other
  // lines have carrier while they are connected.
  virtual bool HasModemLines() const { return false; }
  virtual bool ModemCarrier() { return true; }
  // Bytes the operating system still holds that have not gone onto the
  // line yet.
  virtual size_t QueuedOutput() { return 0; }
  virtual void PurgeOutput() {}
  virtual void SetBreak(bool) {}
  // Lowers DTR. True when that has ended the connection for good (the line
  // was closed or shut down); a modem instead hangs up and drops DCD.
  virtual bool LowerDtr() = 0;
  virtual void RaiseDtr() {}
  // Puts the line back as it was found and closes what was opened here.
  // Safe to call more than once.
  virtual void Release() = 0;

  uint64_t SystemCalls() const { return calls_; }

 protected:
  uint64_t calls_ = 0;
};

}  // namespace moki
