// Fuzz target: DORINFO1.DEF lines of any bytes into the session record.
#include "fuzz/drop_file_fuzz.h"
#include "runtime/session/dorinfo_def.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  moki::fuzz::ReadDropBytes(data, size, moki::kDorInfoLines, moki::ReadDorInfoDef);
  return 0;
}
