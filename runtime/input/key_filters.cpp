// Stop keys and the wait for one key of a set.
#include "runtime/input/key_filters.h"

#include "runtime/input/input_poll.h"
#include "runtime/serial/fossil.h"
#include "support/session_flags.h"

namespace moki {
namespace {

// Both queues full, and as much again from the line and the keyboard.
constexpr int kMostKeysPerLook = 4 * InputPoll::kQueueLimit;

}  // namespace

void KeyFilters::SetStopKeys(const PString& keys) {
  input_.stopKeys = keys;
  if (!flags_.localMode) port_.WaitOutputDrained();
}

// Reads the waiting key. A stop key goes back to the front of the queue it
// came from, so the next GetKey answers it; any other key, and an extended
// key whole, is dropped.
bool KeyFilters::TakeStopKey() {
  const char key = input_.GetKey();
  if (key == '\0') {
    input_.GetKey();
    return false;
  }
  if (input_.stopKeys.find(key) == PString::npos) return false;
  PString& queue = input_.lastKeyLocal ? input_.localKeys : input_.remoteKeys;
  queue.insert(queue.begin(), key);
  return true;
}

// A look a chunk, not one a byte: a poll costs a clock read and a push to
// the line, many times what sending the byte does, and a key that comes a
// chunk later is all the caller can tell. Each look takes every key that
// waits, so a stop key typed behind others is not a chunk late for each.
bool KeyFilters::Watch() {
  if (!TakeWaitingStopKey()) return false;
  input_.stopKeys.insert(input_.stopKeys.begin(), '\0');
  return true;
}

// A caller who keeps the line full of other keys cannot hold the look (and
// so the output) up for ever.
bool KeyFilters::TakeWaitingStopKey() {
  for (int taken = 0; taken < kMostKeysPerLook && input_.PollInput(); ++taken) {
    if (TakeStopKey()) return true;
  }
  return false;
}

bool KeyFilters::StopKeyHit() {
  const PString& stop = input_.stopKeys;
  if (stop.empty()) return input_.PollInput();
  if (stop[0] == '\0') return true;
  return TakeWaitingStopKey();
}

char KeyFilters::WaitStopKey() {
  while (!StopKeyHit()) input_.ReleaseTimeSlice();
  const char key = input_.GetKey();
  if (!flags_.localMode) port_.PurgeOutput();
  input_.stopKeys.clear();
  return key;
}

char KeyFilters::WaitForKeyIn(const PString& allowed) {
  for (;;) {
    const char key = input_.GetKey();
    if (key == '\0') input_.GetKey();
    if (allowed.find(key) != PString::npos) return key;
  }
}

}  // namespace moki
