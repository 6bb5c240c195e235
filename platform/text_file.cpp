// Line reader for DOS text files: buffered block reads, line ends of every
// DOS and Unix form, Ctrl-Z as the end of the text, long lines cut.
#include "platform/text_file.h"

#include <algorithm>
#include <cstring>

namespace moki {

namespace {
constexpr char kCtrlZ = 26;
}  // namespace

void TextFileReader::Fill() {
  pos_ = 0;
  end_ = 0;
  if (eof_) return;
  std::size_t got = 0;
  readError_ = file_.Read(buffer_, sizeof buffer_, &got);
  if (readError_ != dos::kOk || got == 0) {
    eof_ = true;
    return;
  }
  end_ = got;
  // Editors of the BBS's time mark the end with Ctrl-Z and may leave junk
  // after it; nothing beyond it is text.
  if (const void* mark = std::memchr(buffer_, kCtrlZ, got)) {
    end_ = static_cast<std::size_t>(static_cast<const char*>(mark) - buffer_);
    eof_ = true;
  }
}

bool TextFileReader::HaveByte() {
  if (pos_ == end_) Fill();
  return pos_ < end_;
}

int TextFileReader::ReadLine(PString* line, bool* atEnd, std::size_t maxLength) {
  line->clear();
  std::size_t limit = std::min(maxLength, kPStringMax);
  *atEnd = !HaveByte();
  if (*atEnd) return readError_;
  while (HaveByte()) {
    char c = buffer_[pos_++];
    if (c == '\n') return dos::kOk;
    if (c == '\r') {
      // CR LF is one line end; a lone CR (old Macintosh texts) is one too.
      if (HaveByte() && buffer_[pos_] == '\n') ++pos_;
      return readError_;
    }
    if (line->size() < limit) line->push_back(c);  // beyond it: skipped
  }
  return readError_;  // the last line had no line end
}

bool TextFileReader::AtEnd() {
  return !HaveByte();
}

}  // namespace moki
