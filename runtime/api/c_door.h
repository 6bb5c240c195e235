// The C interface's door handle: the C++ handle it forwards to. moki_run_door
// makes one for the body; tests make one over a door on fakes.
#pragma once

#include "moki/moki.h"
#include "runtime/api/door_handle.h"

struct moki_door {
  explicit moki_door(moki::DoorHandle& d) : door(d) {}
  moki::DoorHandle& door;
};
