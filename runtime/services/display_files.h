// Display files: the sysop's prepared screens, in the form that suits the
// caller's terminal (.MKI, .RIP, .AVT, .ANS, .ASC), looked for in the
// language's text directory, the program's, the current one and the BBS's
// text directory, and sent through the output channel in 128-byte blocks,
// page by page with the More prompt, until a stop key ends them.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "runtime/input/input_poll.h"
#include "runtime/input/key_filters.h"
#include "runtime/screen/local_console.h"
#include "runtime/screen/output_channel.h"
#include "runtime/services/language.h"
#include "runtime/services/prompts.h"
#include "support/bbs_records.h"
#include "support/pstring.h"
#include "support/session_flags.h"

namespace moki {

// Where display files are looked for besides the language's and the
// current directory: the program's directory and the BBS's text directory.
struct DisplayPlaces {
  const PString& programDirectory;
  const ConfigRecord& config;
};

// What a display reads of the call: the caller's terminal and page, the
// prompts (the More prompt) and the language's text directory.
struct DisplayCaller {
  const SessionFlags& flags;
  const ExitInfoRecord& record;
  const Prompts& prompts;
  const LanguageRecord& language;
};

class DisplayFiles {
 public:
  static constexpr uint8_t kSentToEnd = 0;
  static constexpr uint8_t kNotFound = 1;
  static constexpr uint8_t kAnsweredNo = 2;
  static constexpr std::size_t kBlockSize = 128;
  // A display file that shows itself, or two that show each other, would
  // never end; deeper displays than this are not shown.
  static constexpr int kNestingLimit = 8;

  DisplayFiles(FileSystem& files, DisplayPlaces places, DisplayCaller caller, OutputChannel& out,
               const LocalConsole& localScreen, InputPoll& input, KeyFilters& filters)
      : files_(files),
        places_(places),
        caller_(caller),
        out_(out),
        localScreen_(localScreen),
        input_(input),
        filters_(filters) {}

  bool displayActive = false;             // DisplayActive: a top-level display runs
  bool displayPaging = false;             // DisplayPaging: the paging of the display in progress
  PString displayStopKeysDefault = "sS";  // DisplayStopKeysDefault, for a code's display
  bool displayPagingDefault = true;       // DisplayPagingDefault

  // 0 sent to its end, 1 no file found, 2 the More prompt's no answer, else
  // the stop key (or waiting key) that ended it.
  uint8_t ShowDisplayFile(const PString& name, const PString& stopKeys, bool paging);
  // The door's own text shown the same way, paged with the More prompt; a
  // top-level display unless one is already in progress. Answers as
  // ShowDisplayFile, never 1.
  uint8_t ShowText(std::string_view text, const PString& stopKeys, bool paging);
  // The file that a display of Name opens for this caller; empty when none.
  PString FindDisplayFile(const PString& name);

 private:
  class Display;
  bool OpenFirst(const PString& path, File* file, PString* found);
  void TryForms(const PString& base, File* file, PString* found);
  void TryLanguageForms(const PString& base, File* file, PString* found);
  File OpenDisplayFile(const PString& name, PString* found);
  uint8_t Show(Display& display, const PString& stopKeys, bool nested);
  void WaitSent(const PString& stopKeys);
  void EndDisplay();
  FileSystem& files_;
  DisplayPlaces places_;
  DisplayCaller caller_;
  OutputChannel& out_;
  const LocalConsole& localScreen_;
  InputPoll& input_;
  KeyFilters& filters_;
  int depth_ = 0;
};

}  // namespace moki
