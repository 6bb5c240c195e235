// Language prompts: every worded text of the runtime, fetched by number.
// Until a prompt file is opened every prompt comes from the built-in English
// defaults; a number without a default gives the empty text.
#pragma once

#include <cstdint>

#include "support/pstring.h"

namespace moki {

class Prompts {
 public:
  // The text of prompt Number.
  PString GetPrompt(uint16_t number) const;
  // The built-in default of prompt Number, empty when there is none.
  static PString DefaultPrompt(uint16_t number);
  // Closes the prompt file, if any.
  void ClosePromptFile() { promptCount_ = 0; }
  uint16_t PromptCount() const { return promptCount_; }

 private:
  uint16_t promptCount_ = 0;
};

}  // namespace moki
