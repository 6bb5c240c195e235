// Line-by-line reading of a DOS text file: lines end in CR LF, LF or a lone
// CR; Ctrl-Z (26) ends the file. A line longer than the limit is cut and the
// rest of it skipped, as the BBS's own readers do.
#pragma once

#include <cstddef>
#include <string>

#include "platform/files.h"
#include "support/pstring.h"

namespace moki {

class TextFileReader {
 public:
  explicit TextFileReader(File& file) : file_(file) {}
  // Reads the next line into *line (cut to maxLength). Returns a DOS error
  // number; *atEnd is true when there was no line left to read. A read error
  // ends the text: it is returned by this and every later call.
  int ReadLine(PString* line, bool* atEnd, std::size_t maxLength = kPStringMax);
  bool AtEnd();

 private:
  void Fill();
  bool HaveByte();
  File& file_;
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool eof_ = false;
  int readError_ = dos::kOk;
};

}  // namespace moki
