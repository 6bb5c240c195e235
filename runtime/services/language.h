// The caller's language: its record of Language.Ra (466-byte records,
// numbered from 1), the prompt file it names, and the fallbacks to language 1
// and then to the default prompt file when it cannot be used.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/clock.h"
#include "platform/files.h"
#include "runtime/services/bbs_setup.h"
#include "runtime/services/prompts.h"
#include "runtime/services/system_log.h"
#include "support/bbs_records.h"
#include "support/pstring.h"
#include "support/record_bytes.h"

namespace moki {

// Opens one of the BBS's own files (Language.Ra) for reading.
using BbsFileOpener = std::function<OpenResult(std::string_view name)>;

// One record of Language.Ra; bytes no field names are carried unread.
struct LanguageRecord : RecordBytes<466> {
  enum Offset : std::size_t {
    kName = 0,
    kPromptFileName = 22,
    kTextPath = 144,
  };
  PString Name() const { return Str(kName, 20); }
  void SetName(std::string_view name) { SetStr(kName, 20, name); }
  PString PromptFileName() const { return Str(kPromptFileName, 60); }
  void SetPromptFileName(std::string_view name) { SetStr(kPromptFileName, 60, name); }
  PString TextPath() const { return Str(kTextPath); }
};

class Language {
 public:
  // Caller is the caller's record, whose language a fallback changes; the
  // chosen prompt file is opened in Prompts.
  Language(FileSystem& files, Clock& clock, ExitInfoRecord& caller, Prompts& prompts,
           BbsFileOpener openBbsFile, SysopMessage tellSysop)
      : files_(files),
        clock_(clock),
        caller_(caller),
        prompts_(prompts),
        openBbsFile_(std::move(openBbsFile)),
        tellSysop_(std::move(tellSysop)) {}

  bool showLanguageWarnings = true;           // ShowLanguageWarnings
  PString defaultPromptFile = "ENGLISH.RAL";  // DefaultPromptFile, at most 80
  LanguageRecord record;                      // the session's language

  // Chooses the caller's language at session start and opens its prompt file.
  // Without expectFile the fallbacks are taken quietly, as with the warnings off.
  void OpenPromptFile(bool expectFile = true);
  // Reads record Number of Language.Ra and checks its prompt file opens.
  bool LoadLanguage(uint8_t number);

 private:
  bool FallBackToDefault();
  void Warn(std::string_view text, bool wait);
  bool warn_ = true;  // ShowLanguageWarnings for this session start
  FileSystem& files_;
  Clock& clock_;
  ExitInfoRecord& caller_;
  Prompts& prompts_;
  BbsFileOpener openBbsFile_;
  SysopMessage tellSysop_;
};

}  // namespace moki
