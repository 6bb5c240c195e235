// moki-monitor's end of a node socket: connecting with its hello, waiting
// for the door or the terminal, reading the door's messages, sending keys.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <string>

#include "support/monitor_protocol.h"

namespace moki {

class WatcherLink {
 public:
  // Waits up to two seconds for a busy door to take the connection.
  WatcherLink(const std::string& path, monitor::Role role);
  ~WatcherLink();
  WatcherLink(const WatcherLink&) = delete;
  WatcherLink& operator=(const WatcherLink&) = delete;

  bool Connected() const { return fd_ >= 0; }
  // A socket file nobody answers on: its door died without removing it.
  bool Stale() const { return stale_; }
  // Why the connection failed, for the sysop.
  const std::string& Error() const { return error_; }
  // The door is there but took no connection in time.
  bool Busy() const { return busy_; }

  // Waits up to TimeoutMs (-1: no limit) for the door or for Other (the
  // terminal's keys, -1 for none); a signal cuts the wait short.
  struct Woken {
    bool door = false;
    bool other = false;
  };
  Woken Wait(int other, int timeoutMs) const;
  // Takes what the door sent; false once it has gone or sent something
  // malformed.
  bool Receive(const std::function<void(const monitor::DoorMessage&)>& each);
  // Keys in the PC key stream; false when the door is gone.
  bool SendKeys(std::span<const uint8_t> keys);
  // The terminal's bytes for the program the door runs for this watcher.
  bool SendProgramKeys(const std::string& bytes);

 private:
  bool SendAll(const std::string& bytes);
  int fd_ = -1;
  bool stale_ = false;
  bool busy_ = false;
  std::string error_;
  monitor::DoorStreamDecoder decoder_;
};

}  // namespace moki

namespace moki {

// The terminal moki-monitor draws on: its own standard input and output
// when both are a terminal (nothing is opened by name, so after su or
// runuser, where the pty's device belongs to the other user, it still
// works), else the controlling terminal. Error says why there is none.
struct WatcherTerminal {
  int in = -1;
  int out = -1;
  std::string error;
};
WatcherTerminal OpenWatcherTerminal();

// A resize of the terminal cuts the wait short, so the screen follows it.
void WakeOnResize();

// The watcher's terminal handed to a program the door runs for it: raw, its
// bytes passed through both ways; its mode restored when this goes.
class ProgramPassThrough {
 public:
  // On the terminal open as In and Out, which stay open afterwards.
  ProgramPassThrough(int in, int out);
  ~ProgramPassThrough();
  ProgramPassThrough(const ProgramPassThrough&) = delete;
  ProgramPassThrough& operator=(const ProgramPassThrough&) = delete;

  // Readable when the terminal has keys.
  int WaitHandle() const { return in_; }
  std::string ReadKeys();
  void Show(std::span<const uint8_t> bytes);
  // The terminal hung up or cannot be read: nothing more will come.
  bool Lost() const { return lost_; }

 private:
  int in_ = -1;   // looked at before each read: it may be shared and blocking
  int out_ = -1;  // blocking
  bool saved_ = false;
  bool lost_ = false;
  struct Mode;
  std::unique_ptr<Mode> mode_;
};

}  // namespace moki
