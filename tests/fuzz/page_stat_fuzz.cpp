// Any bytes as PageStat.RA, read through the text-file reader the way the
// paging mode is read: the first line, then the mode from it.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

#include "platform/text_file.h"
#include "runtime/services/paging_hours.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace moki;
  FILE* scratch = tmpfile();
  if (!scratch) return 0;
  if (size > 0 && fwrite(data, 1, size, scratch) != size) {
    fclose(scratch);
    return 0;
  }
  fflush(scratch);
  File file(dup(fileno(scratch)));
  fclose(scratch);
  file.Seek(0);
  TextFileReader reader(file);
  PString line;
  bool atEnd = false;
  if (reader.ReadLine(&line, &atEnd) == 0 && !atEnd) {
    const uint8_t mode = PageStatusFromText(line);
    // A plain decimal reads as its low byte.
    if (!line.empty() && line.size() <= 6 &&
        line.find_first_not_of("0123456789") == PString::npos &&
        mode != static_cast<uint8_t>(std::stoul(line)))
      __builtin_trap();
  }
  // The hours comparison with texts made of the same bytes.
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::size_t third = size / 3;
  WithinPagingHours(text.substr(0, third), text.substr(third, third), text.substr(2 * third));
  return 0;
}
