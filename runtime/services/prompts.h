// Language prompts: every worded text of the runtime, fetched by number.
// The language's prompt file, once open, gives a prompt's text and colour;
// a prompt it does not hold (or any prompt before it is open) comes from the
// built-in English defaults; a number without a default gives the empty text.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/files.h"
#include "support/pstring.h"

namespace moki {

class Prompts {
 public:
  bool usePromptColours = true;  // UsePromptColours: a stored colour goes into the text

  // The text of prompt Number; empty when reading the prompt file fails.
  PString GetPrompt(uint16_t number) const;
  // The built-in default of prompt Number, empty when there is none.
  static PString DefaultPrompt(uint16_t number);
  // Opens Path as the prompt file, kept open until ClosePromptFile, and reads
  // its count of prompts. Answers a DOS error number (no file open then).
  int OpenPromptFile(FileSystem& files, std::string_view path);
  // Closes the prompt file, if any.
  void ClosePromptFile();
  uint16_t PromptCount() const { return promptCount_; }

 private:
  // Read on every call, without caching, so the reads need a file that a
  // const GetPrompt may position.
  mutable File file_;
  uint16_t promptCount_ = 0;
};

}  // namespace moki
