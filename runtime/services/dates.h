// Dates of the caller's record (MM-DD-YY) in the BBS's four date forms:
// 1 DD-MM-YY, 2 MM-DD-YY, 3 YY-MM-DD, 4 DD-Mmm-YY with the language's month
// abbreviation. An unusable date reads "Invalid  ". Also the eight-character
// picture of one of the caller's flag bytes.
#pragma once

#include <cstdint>
#include <string_view>

#include "runtime/services/prompts.h"
#include "support/pstring.h"
#include "support/text.h"

namespace moki {

// Format 0 means the caller's own form, callerFormat; a form outside 1 to 4
// is taken as 4.
PString FormatDate(std::string_view date, uint8_t format, uint8_t callerFormat,
                   const Prompts& prompts);

// FlagText, a plain text helper the status pages share, is in support/text.h.

}  // namespace moki
