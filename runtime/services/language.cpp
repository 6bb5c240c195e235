// Language.Ra, the choice of language and the fallbacks, each with its
// message for the sysop. The messages go to the local screen only: the
// caller's channel is not bound yet when this runs.
#include "runtime/services/language.h"

#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0071;
constexpr uint32_t kWarningWaitMs = 1000;

}  // namespace

bool Language::LoadLanguage(uint8_t number) {
  OpenResult opened = openBbsFile_("Language.Ra");
  if (opened.error != dos::kOk) return false;
  uint64_t size = 0;
  if (opened.file.Size(&size) != dos::kOk || number < 1 || number > size / LanguageRecord::kSize)
    return false;
  LanguageRecord read;
  if (opened.file.Seek((number - 1ull) * LanguageRecord::kSize) != dos::kOk ||
      opened.file.ReadExact(read.bytes.data(), read.bytes.size()) != dos::kOk ||
      opened.file.Close() != dos::kOk)
    return false;
  record = read;
  OpenResult prompts = files_.Open(record.PromptFileName(), Access::kRead, Sharing::kDenyWrite,
                                   Disposition::kOpenExisting);
  return prompts.error == dos::kOk && prompts.file.Close() == dos::kOk;
}

void Language::Warn(std::string_view text, bool wait) {
  if (!warn_) return;
  tellSysop_(PString(text) + "\r\n");
  if (wait) clock_.Sleep(kWarningWaitMs);
}

// Answers false when not even the default prompt file can be used.
bool Language::FallBackToDefault() {
  Warn("Unable to use language 1. Trying " + CutTo(defaultPromptFile, 80), false);
  caller_.SetLanguage(0);
  record.SetName("Default");
  record.SetPromptFileName(CutTo(StripBlanks(CutTo(defaultPromptFile, 80)), 60));
  const PString name = record.PromptFileName();
  if (!name.empty()) {
    OpenResult opened =
        files_.Open(name, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
    if (opened.error == dos::kOk) return true;
  }
  constexpr std::string_view kNoPromptFile =
      "WARNING: Unable to open any .RAL file. Some text may be suppressed!";
  Warn(kNoPromptFile, true);  // the sysop's notices reach the log as well
  return false;
}

void Language::OpenPromptFile(bool expectFile) {
  warn_ = showLanguageWarnings && expectFile;
  if (caller_.Language() == 0) caller_.SetLanguage(1);
  if (!LoadLanguage(caller_.Language())) {
    Warn("Unable to use requested .RAL file. Trying language 1.", true);
    if (!LoadLanguage(1) && !FallBackToDefault()) return;
  }
  const PString name = record.PromptFileName();
  if (name.empty()) return;
  if (int err = prompts_.OpenPromptFile(files_, name)) RunError(err, MOKI_HERE);
}

}  // namespace moki
