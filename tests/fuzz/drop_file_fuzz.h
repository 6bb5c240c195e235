// Shared by the drop-file fuzz targets: the bytes become a file read by the
// same line reader the door uses, and the reader must answer without a
// crash and leave the record's fields within their widths.
#pragma once

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "platform/text_file.h"
#include "runtime/session/drop_file_lines.h"

namespace moki::fuzz {

inline void ReadDropBytes(const uint8_t* data, size_t size, std::size_t maxLines,
                          bool (*read)(DropFileLines&, DropFileCall&)) {
  int fd = memfd_create("drop", 0);
  if (fd < 0) return;
  if (size > 0 && write(fd, data, size) != static_cast<ssize_t>(size)) {
    close(fd);
    return;
  }
  lseek(fd, 0, SEEK_SET);
  File file(fd);
  TextFileReader reader(file);
  std::vector<PString> lines;
  PString line;
  bool atEnd = false;
  while (lines.size() < maxLines && reader.ReadLine(&line, &atEnd) == 0 && !atEnd)
    lines.push_back(line);
  DropFileCall call;
  DropFileLines dropLines("FUZZ", std::move(lines), call);
  if (read(dropLines, call)) {
    if (call.record.U8(ExitInfoRecord::kUserName) > 35 || call.record.UserName().empty()) abort();
    if (call.record.TimeLeft() == 0 || call.record.TimeLeft() > 32767) abort();
    // Dates and times are whole or empty.
    for (std::size_t at : {ExitInfoRecord::kLastCallDate, ExitInfoRecord::kBirthDate}) {
      const std::size_t n = call.record.U8(at);
      if (n != 0 && n != 8) abort();
    }
    const std::size_t time = call.record.U8(ExitInfoRecord::kLastCallTime);
    if (time != 0 && time != 5) abort();
    // A line the file gives is for COM1 of a call that is not local.
    if (call.line && (call.comPort != 1 || call.record.BaudRate() == 0)) abort();
    if (call.line && call.line->kind == BbsLine::Kind::kSocket && call.line->descriptor < 0)
      abort();
  }
}

}  // namespace moki::fuzz
