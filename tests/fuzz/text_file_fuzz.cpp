// Any file read as DOS text: lines never hold a line end or Ctrl-Z, never
// exceed the length asked for, and the reader always reaches the end.
#include <sys/mman.h>
#include <unistd.h>

#include <cstdlib>

#include "platform/text_file.h"

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  // The first byte picks the longest line wanted (0 to 255).
  const size_t maxLength = data[0];
  ++data;
  --size;
  const int fd = memfd_create("text", 0);
  if (fd < 0) return 0;
  if (write(fd, data, size) != static_cast<ssize_t>(size) || lseek(fd, 0, SEEK_SET) != 0) {
    close(fd);
    return 0;
  }
  moki::File file(fd);
  moki::TextFileReader reader(file);
  moki::PString line;
  bool atEnd = false;
  size_t lines = 0;
  while (true) {
    Check(reader.ReadLine(&line, &atEnd, maxLength) == moki::dos::kOk);
    if (atEnd) break;
    Check(++lines <= size);
    Check(line.size() <= maxLength);
    for (char c : std::string_view(line)) Check(c != '\r' && c != '\n' && c != 26);
  }
  Check(reader.AtEnd());
  return 0;
}
