// The code translator; pass-through until the text codes are built.
#include "runtime/screen/code_translator.h"

namespace moki {

PString CodeTranslator::TranslateChar(char ch) {
  return PString(1, ch);
}

PString CodeTranslator::CodeText(char, char) const {
  return PString();
}

}  // namespace moki
