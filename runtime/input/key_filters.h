// Stop keys and key filters on top of the key reading. While watched output
// runs, a key of the stop set ends it and waits in its queue for whoever
// asked; every other key is thrown away. WaitForKeyIn waits for one key of
// a set and ignores the rest.
//
// The stop set lives in InputPoll::stopKeys. A NUL in front of it is the
// stop mark: a stop key was hit, and the rest of the output is dropped until
// the set is given again.
#pragma once

#include "runtime/input/input_poll.h"
#include "support/pstring.h"

namespace moki {

class FossilPort;
struct SessionFlags;

class KeyFilters {
 public:
  KeyFilters(InputPoll& input, FossilPort& port, const SessionFlags& flags)
      : input_(input), port_(port), flags_(flags) {}

  // Makes Keys the stop keys (empty: nothing is watched); on a remote call
  // it first lets the caller's output drain.
  void SetStopKeys(const PString& keys);
  // True when a stop key waits (any key, with no stop keys set).
  bool StopKeyHit();
  // Waits for a stop key, answers it and ends the watching.
  char WaitStopKey();
  // Waits for a key in Allowed; an extended key counts as NUL.
  char WaitForKeyIn(const PString& allowed);
  // The output channel's look for a stop key, once before each chunk and
  // after a wait inside one: true when it caught one now. The chunk's first
  // byte still goes out; the stop mark then drops the rest.
  bool WatchChunk() { return !input_.stopKeys.empty() && input_.stopKeys[0] != '\0' && Watch(); }
  // The check before each byte: true when a stop key has been hit and the
  // byte is to be dropped.
  bool DropOutput() const { return !input_.stopKeys.empty() && input_.stopKeys[0] == '\0'; }

 private:
  bool Watch();
  bool TakeWaitingStopKey();
  bool TakeStopKey();
  InputPoll& input_;
  FossilPort& port_;
  const SessionFlags& flags_;
};

}  // namespace moki
