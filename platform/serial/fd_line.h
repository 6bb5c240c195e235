// A line on plain descriptors (a pipe pair, and the base of the terminal and
// socket lines): non-blocking reads and writes, readiness and hang-up from
// poll(). Descriptors handed over by the BBS are switched to non-blocking
// for the session and put back as found; only descriptors opened here are
// closed.
#pragma once

#include "platform/serial/line.h"

namespace moki {

class FdLine : public Line {
 public:
  // readFd and writeFd may be the same descriptor.
  FdLine(int readFd, int writeFd, bool owned);
  ~FdLine() override;

  int ReadHandle() const override { return readFd_; }
  int WriteHandle() const override { return writeFd_; }
  IoResult Read(std::span<uint8_t> into) override;
  IoResult Write(std::span<const uint8_t> data) override;
  Readiness Poll(bool wantRead, bool wantWrite, int timeoutMs) override;
  bool LowerDtr() override;
  void Release() override;

  // Sets O_NONBLOCK on both descriptors, remembering their flags first.
  bool MakeNonBlocking();

 protected:
  bool Released() const { return released_; }
  // Hook for subclasses: put their own settings back before the descriptors go.
  virtual void RestoreSettings() {}

  int readFd_;
  int writeFd_;

 private:
  bool owned_;
  bool released_ = false;
  int savedReadFlags_ = -1;
  int savedWriteFlags_ = -1;
};

// A descriptor is "would block" on EAGAIN and EINTR, hung up on every other
// error, as a FOSSIL line only knows carrier or no carrier.
IoResult ReadOutcome(long result, int error);
IoResult WriteOutcome(long result, int error);

// Writing to a pipe whose reader has gone must be an error, not SIGPIPE.
void IgnoreBrokenPipes();

}  // namespace moki
