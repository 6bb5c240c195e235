// Language prompts: the built-in English defaults, and GetPrompt on top of
// them. The defaults are data, a table sorted by number and searched by
// halving; texts are byte for byte what callers of the BBS are used to, so
// trailing spaces and column spacing matter.
#include "runtime/services/prompts.h"

#include "runtime/services/prompt_file.h"

#include <algorithm>
#include <iterator>
#include <string_view>

namespace moki {
namespace {

struct DefaultText {
  uint16_t number;
  std::string_view text;
};

constexpr DefaultText kDefaults[] = {
    {1, "Y Yes"},
    {2, "N No"},
    {37, "Sorry, but your access to this system has been suspended by the sysop."},
    {40, "minutes"},
    {64, "Sorry, daily time limit exceeded -- call back tomorrow."},
    {65, "WARNING -- Time remaining:"},
    {66, "* User Inactivity Timeout, Disconnecting *"},
    {67, "You are about to be disconnected for inactivity!"},
    {68, "YN= Continue? [Yes/no/=]"},
    {69, "Sysop breaking in for a chat:"},
    {71, "Sysop chat mode ended"},
    {98, "Choose a user (enter the line number): "},
    {99, "Sorry, there isn't anyone on that line"},
    {100, "doesn't wish to be disturbed."},
    {102, "Message to"},
    {104, "Aborted."},
    {105, "Processing..."},
    {106, "Message sent"},
    {117, "ON "},
    {118, "OFF"},
    {168, "Callers On-Line to"},
    // The heading of the who's-online list: its columns line up with the rows.
    {169, "Name                         Line   BaudRate   Status     Location"},
    {170, "Browsing"},
    {171, "File Xfer"},
    {172, "Messages"},
    {173, "Door"},
    {174, "Sysop Chat"},
    {175, "Quest'naire"},
    // Weekdays, Sunday first.
    {251, "Sunday"},
    {252, "Monday"},
    {253, "Tuesday"},
    {254, "Wednesday"},
    {255, "Thursday"},
    {256, "Friday"},
    {257, "Saturday"},
    {258, "Press (Enter) to continue:"},
    {272, "There is no message text!"},
    {273, "Delete starting at line #"},
    {274, "Delete ending   at line #"},
    {275, "Enter line # to edit"},
    {276, "Maximum length exceeded!"},
    // Spelled as the BBS has always spelled it.
    {283, "Begin your message now. Words are wrapped automaticaly."},
    {284, "Maximum of"},
    {285, "lines"},
    {286, "characters per line"},
    {287, "Functions available:"},
    {288, "lines in text"},
    {289, "D Delete"},
    {290, "E Edit line"},
    {291, "R Replace"},
    {292, "I Insert"},
    {293, "H Help"},
    {294, "C Continue"},
    {295, "L List text"},
    {296, "S Save"},
    {297, "Q Quit"},
    {298, "Select:"},
    {299, "Are you sure"},
    {301, "Saving message to disk ..."},
    {302, "Subject :"},
    {303, "Enter the name to use :"},
    {304, "Verifying user ..."},
    {305, "You can't use another user's name!"},
    {306, "You can't use that name, try another"},
    {307, "To      :"},
    {322, "From    :"},
    {332, "Private"},
    // Month abbreviations, January first; dates in the DD-Mmm-YY form use them.
    {384, "Jan"},
    {385, "Feb"},
    {386, "Mar"},
    {387, "Apr"},
    {388, "May"},
    {389, "Jun"},
    {390, "Jul"},
    {391, "Aug"},
    {392, "Sep"},
    {393, "Oct"},
    {394, "Nov"},
    {395, "Dec"},
    // Names of the four date forms.
    {477, "DD-MM-YY"},
    {478, "MM-DD-YY"},
    {479, "YY-MM-DD"},
    {480, "DD-Mmm-YY"},
    {489, "Nobody"},
    {651, "Unknown"},
    {652, "Male"},
    {653, "Female"},
};

constexpr bool ByNumber(const DefaultText& a, const DefaultText& b) {
  return a.number < b.number;
}

// The lookup halves the table, so a misplaced entry would silently vanish.
static_assert(std::is_sorted(std::begin(kDefaults), std::end(kDefaults), ByNumber));
static_assert(std::adjacent_find(std::begin(kDefaults), std::end(kDefaults),
                                 [](const DefaultText& a, const DefaultText& b) {
                                   return a.number == b.number;
                                 }) == std::end(kDefaults));

}  // namespace

PString Prompts::DefaultPrompt(uint16_t number) {
  const auto* found = std::lower_bound(std::begin(kDefaults), std::end(kDefaults),
                                       DefaultText{number, {}}, ByNumber);
  if (found == std::end(kDefaults) || found->number != number) return {};
  return PString(found->text);
}

namespace {

class FilePromptSource final : public PromptSource {
 public:
  explicit FilePromptSource(File& file) : file_(file) {}
  int ReadAt(uint64_t position, void* buffer, std::size_t n) override {
    if (int err = file_.Seek(position)) return err;
    return file_.ReadExact(buffer, n);
  }
  int Size(uint64_t* size) override { return file_.Size(size); }

 private:
  File& file_;
};

}  // namespace

PString Prompts::GetPrompt(uint16_t number) const {
  PString text;
  int err = 0;
  if (promptCount_ > 0) {
    FilePromptSource source(file_);
    err = ReadStoredPrompt(source, promptCount_, number, usePromptColours, &text);
  }
  if (err != 0) return {};
  if (text.empty()) text = DefaultPrompt(number);
  return text;
}

int Prompts::OpenPromptFile(FileSystem& files, std::string_view path) {
  ClosePromptFile();
  OpenResult opened =
      files.Open(path, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return opened.error;
  uint8_t count[2];
  if (int err = opened.file.ReadExact(count, 2)) return err;
  file_ = std::move(opened.file);
  promptCount_ = static_cast<uint16_t>(count[0] | (count[1] << 8));
  return 0;
}

void Prompts::ClosePromptFile() {
  if (promptCount_ > 0) file_.Close();
  file_ = File();
  promptCount_ = 0;
}

}  // namespace moki
