// Fuzz target: any text through the code translator under every setting of
// its options. The first byte picks the options; the rest is the text, fed
// in two writes split where the second byte says. Untrusted text must never
// run a command, show a file or repeat an ESC.
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "runtime/screen/code_translator.h"

namespace {

class Actions final : public moki::CodeActions {
 public:
  bool colourCaller = false, controlX = false, mayRun = true;
  int column = 1, row = 1;
  bool ColourCaller() const override { return colourCaller; }
  void SetAttribute(uint8_t) override {}
  void SetForeground(uint8_t) override {}
  void SetBackground(uint8_t) override {}
  void HighIntensity() override {}
  void LowIntensity() override {}
  void ClearToEol() override {}
  void ClearScreen() override {}
  int CursorColumn() const override { return column; }
  int CursorRow() const override { return row; }
  void MoveCursor(uint8_t c, uint8_t r) override {
    if (c == 0 || r == 0) std::abort();
    column = c;
    row = r;
  }
  // Untrusted text repeats no ESC: it would begin a sequence unlooked-at.
  void SendRepeated(char ch, uint8_t) override {
    if (!mayRun && ch == '\x1b') std::abort();
  }
  void WaitForEnter() override {}
  void BeepCaller() override {}
  void WaitOneSecond() override {}
  void HangUp() override {}
  bool ControlXEnabled() const override { return controlX; }
  void ShowDisplayFile(const moki::PString& name) override {
    if (!mayRun || name.size() > 80) std::abort();
  }
  void RunCommand(const moki::PString& line) override {
    if (!mayRun || line.size() > 80) std::abort();
  }
  moki::PString Prompt(uint16_t) override { return "prompt"; }
  moki::PString FactText(char, char ch) const override { return moki::PString(3, ch); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint8_t options = data[0];
  const std::size_t split = data[1];
  std::string_view text(reinterpret_cast<const char*>(data + 2), size - 2);
  Actions actions;
  actions.colourCaller = options & 1;
  actions.controlX = options & 2;
  moki::CodeTranslator translator(actions);
  translator.graveCodesEnabled = options & 4;
  translator.controlCodesEnabled = options & 8;
  const bool trusted = options & 16;
  translator.SetTrusted(trusted);
  actions.mayRun = trusted;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Options that flip trust halfway test the hand-over between texts.
    if ((options & 32) && i == split) {
      translator.SetTrusted(!translator.Trusted());
      actions.mayRun = translator.Trusted();
    }
    const moki::PString out = translator.TranslateChar(text[i]);
    if (out.size() > moki::kPStringMax) std::abort();
    (void)translator.CodeText(moki::CodeTranslator::kFactK, text[i]);
  }
  return 0;
}
