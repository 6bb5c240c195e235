// Fuzz target: DOOR32.SYS lines of any bytes into the session record.
#include "fuzz/drop_file_fuzz.h"
#include "runtime/session/door32_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  moki::fuzz::ReadDropBytes(data, size, moki::kDoor32Lines, moki::ReadDoor32Sys);
  return 0;
}
