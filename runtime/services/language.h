// The caller's language: its record of Language.Ra (466-byte records,
// numbered from 1), the prompt file it names, and the fallbacks to language 1
// and then to the default prompt file when it cannot be used.
#pragma once

#include <cstdint>

#include "support/pstring.h"
#include "support/record_bytes.h"

namespace moki {

class Runtime;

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
  explicit Language(Runtime& rt) : rt_(rt) {}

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
  Runtime& rt_;
};

}  // namespace moki
