// Display files: the sysop's prepared screens, in the form that suits the
// caller's terminal (.MKI, .RIP, .AVT, .ANS, .ASC), looked for in the
// language's text directory, the program's, the current one and the BBS's
// text directory, and sent through the output channel in 128-byte blocks,
// page by page with the More prompt, until a stop key ends them.
#pragma once

#include <cstdint>

#include "platform/files.h"
#include "support/pstring.h"

namespace moki {

class Runtime;

class DisplayFiles {
 public:
  static constexpr uint8_t kSentToEnd = 0;
  static constexpr uint8_t kNotFound = 1;
  static constexpr uint8_t kAnsweredNo = 2;
  static constexpr std::size_t kBlockSize = 128;
  // A display file that shows itself, or two that show each other, would
  // never end; deeper displays than this are not shown.
  static constexpr int kNestingLimit = 8;

  explicit DisplayFiles(Runtime& rt) : rt_(rt) {}

  bool displayActive = false;             // DisplayActive: a top-level display runs
  bool displayPaging = false;             // DisplayPaging: the paging of the display in progress
  PString displayStopKeysDefault = "sS";  // DisplayStopKeysDefault, for a code's display
  bool displayPagingDefault = true;       // DisplayPagingDefault

  // 0 sent to its end, 1 no file found, 2 the More prompt's no answer, else
  // the stop key (or waiting key) that ended it.
  uint8_t ShowDisplayFile(const PString& name, const PString& stopKeys, bool paging);
  // The file that a display of Name opens for this caller; empty when none.
  PString FindDisplayFile(const PString& name);

 private:
  class Display;
  bool OpenFirst(const PString& path, File* file, PString* found);
  void TryForms(const PString& base, File* file, PString* found);
  void TryLanguageForms(const PString& base, File* file, PString* found);
  File OpenDisplayFile(const PString& name, PString* found);
  void WaitSent(const PString& stopKeys);
  void EndDisplay();
  Runtime& rt_;
  int depth_ = 0;
};

}  // namespace moki
