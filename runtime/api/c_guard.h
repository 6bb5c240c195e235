// What every part of the C interface shares around a call: the guard that
// keeps C++ exceptions on this side, and texts cut into a struct's fields.
#pragma once

#include <cstring>
#include <exception>
#include <string>
#include <string_view>

#include "moki/moki.h"
#include "runtime/api/c_door.h"
#include "runtime/api/door_access.h"
#include "support/program_end.h"

namespace moki::c_api {

// A call's work on the handle, for every part of the C interface: an end met
// inside is kept by the handle and answers MOKI_ENDED; any other exception
// out of the runtime ends the door as the runtime's own failure. No C++
// exception crosses into the door.
template <typename F>
moki_status Guarded(moki_door* d, F&& work) {
  try {
    return work();
  } catch (const ProgramEnd& end) {
    DoorAccess::KeepEnd(d->door, end);
  } catch (const std::exception& e) {
    DoorAccess::Fail(d->door, std::string("Door stopped by an exception: ") + e.what());
  } catch (...) {
    DoorAccess::Fail(d->door, "Door stopped by an exception: one of no known type");
  }
  return MOKI_ENDED;
}

// A text into a fixed field of a struct, cut to fit, with its NUL.
template <std::size_t N>
void Field(char (&field)[N], std::string_view text) {
  const std::size_t n = text.size() < N ? text.size() : N - 1;
  std::memcpy(field, text.data(), n);
  field[n] = '\0';
}

}  // namespace moki::c_api
