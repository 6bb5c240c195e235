// Fuzz target: DOOR.SYS lines of any bytes into the session record.
#include "fuzz/drop_file_fuzz.h"
#include "runtime/session/door_sys.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  moki::fuzz::ReadDropBytes(data, size, moki::kDoorSysLines, moki::ReadDoorSys);
  return 0;
}
