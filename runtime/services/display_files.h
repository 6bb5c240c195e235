// Display files: the sysop's prepared screens, in the form that suits the
// caller's terminal, sent through the output channel page by page.
//
// For now no file is ever found; the display-files work fills this in.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace moki {

class Runtime;

class DisplayFiles {
 public:
  static constexpr uint8_t kSentToEnd = 0;
  static constexpr uint8_t kNotFound = 1;
  static constexpr uint8_t kAnsweredNo = 2;

  explicit DisplayFiles(Runtime& rt) : rt_(rt) {}

  // 0 sent to its end, 1 no file found, 2 the More prompt's no answer, else
  // the stop key (or waiting key) that ended it.
  uint8_t ShowDisplayFile(const PString& name, const PString& stopKeys, bool paging);

  bool displayActive = false;             // DisplayActive: a top-level display runs
  bool displayPaging = false;             // DisplayPaging: the paging of the display in progress
  PString displayStopKeysDefault = "sS";  // DisplayStopKeysDefault, for a code's display
  bool displayPagingDefault = true;       // DisplayPagingDefault

 private:
  [[maybe_unused]] Runtime& rt_;
};

}  // namespace moki
