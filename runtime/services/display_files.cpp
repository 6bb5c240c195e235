// Finding and sending display files.
//
// The file is read in large blocks, to keep system calls few, but handed to
// the channel 128 bytes at a time (or less, where a page ends), so stop keys
// and paging see the same blocks as always.
#include "runtime/services/display_files.h"

#include <algorithm>
#include <vector>

#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0072;
constexpr uint16_t kMorePrompt = 68;
constexpr std::size_t kMorePromptMax = 80;
constexpr std::size_t kReadAhead = 64 * 1024;
constexpr uint8_t kLineColumns = 80;

bool NamesAFile(const PString& name) {
  return name.find_first_of("\\/.") != PString::npos;
}

}  // namespace

// One display in progress: the open file, the unsent bytes and the page
// counters.
class DisplayFiles::Display {
 public:
  Display(DisplayFiles& owner, File file, bool paging)
      : owner_(owner), file_(std::move(file)), paging_(paging) {
    Begin();
  }
  // A text of the door's own in place of a file: all of it read ahead.
  Display(DisplayFiles& owner, std::string_view text, bool paging)
      : owner_(owner), paging_(paging), read_(text.begin(), text.end()), fileEnded_(true) {
    Begin();
  }

  void Begin() {
    more_ = CutTo(owner_.caller_.prompts.GetPrompt(kMorePrompt), kMorePromptMax);
    // An empty prompt has no key to answer with; a short one keeps the
    // keys it has (Enter always answers with the first).
    if (more_.empty()) more_ = Prompts::DefaultPrompt(kMorePrompt);
    screenLength_ = owner_.caller_.record.ScreenLength();
    // With a page of less than two rows the counter starts at its end.
    if (screenLength_ < 2) paging_ = false;
  }

  // Sends the file; false when the caller answered no at a More prompt.
  bool Send(const PString& stopKeys) {
    for (;;) {
      if (AtEnd() && pending_.empty()) return true;
      if (!stopKeys.empty() && owner_.filters_.StopKeyHit()) return true;
      if (pending_.empty()) pending_ = NextBlock();
      if (!paging_) {
        owner_.out_.Write(pending_);
        pending_.clear();
        continue;
      }
      const std::size_t walked = WalkPage();
      owner_.out_.Write(std::string_view(pending_).substr(0, walked));
      pending_.erase(0, walked);
      if (row_ == screenLength_ && !MorePrompt()) return false;
    }
  }

  void Close() {
    if (!file_.IsOpen()) return;
    if (int err = file_.Close()) RunError(err, MOKI_HERE);
  }

 private:
  bool AtEnd() {
    if (readAt_ < read_.size()) return false;
    if (fileEnded_) return true;
    read_.resize(kReadAhead);
    std::size_t got = 0;
    if (int err = file_.Read(read_.data(), read_.size(), &got)) RunError(err, MOKI_HERE);
    read_.resize(got);
    readAt_ = 0;
    fileEnded_ = got == 0;
    return fileEnded_;
  }

  PString NextBlock() {
    if (AtEnd()) return {};
    const std::size_t n = std::min(kBlockSize, read_.size() - readAt_);
    PString block(read_.data() + readAt_, n);
    readAt_ += n;
    return block;
  }

  // Counts rows and columns over the unsent bytes up to the end of the page;
  // answers how many bytes belong to this page.
  std::size_t WalkPage() {
    std::size_t i = 0;
    while (i < pending_.size() && row_ < screenLength_) {
      const char c = pending_[i++];
      if (column_ == kLineColumns) {
        ++row_;
        column_ = 0;
        continue;
      }
      switch (c) {
        case '\a':
          break;
        case '\b':
          if (column_ > 1) --column_;
          break;
        case '\n':
          ++row_;
          break;
        case '\f':
          row_ = 0;
          column_ = 0;
          break;
        case '\r':
          column_ = 1;
          break;
        default:
          ++column_;
          break;
      }
    }
    return i;
  }

  // Answers false for the no answer.
  bool MorePrompt() {
    const uint8_t saved = owner_.localScreen_.currentAttr;
    owner_.out_.Write(
        "\x60"
        "A7:" +
        (more_.size() > 4 ? more_.substr(4) : PString()));
    // Yes, no, non-stop: as many of them as the prompt has.
    const PString keys = UpCaseText(more_.substr(0, 3));
    auto is = [&keys](std::size_t answer, char key) {
      return answer < keys.size() && keys[answer] == key;
    };
    char key = 0;
    for (;;) {
      key = UpCaseChar(owner_.input_.GetKey());
      if (key == '\0') {
        owner_.input_.GetKey();
        continue;
      }
      if (key == '\r') key = keys[0];
      if (is(0, key)) row_ = 1;
      if (is(2, key)) paging_ = false;
      if (keys.find(key) != PString::npos) break;
    }
    owner_.out_.Write(
        "\x60"
        "A" +
        NumberToText(saved) + ":");
    PString rubOut;
    for (std::size_t i = 4; i < more_.size(); ++i) rubOut += "\b \b";
    if (!rubOut.empty()) owner_.out_.Write(rubOut);
    return !is(1, key);
  }

  DisplayFiles& owner_;
  File file_;
  bool paging_;
  PString more_;
  uint16_t screenLength_ = 0;
  uint8_t row_ = 1, column_ = 1;
  PString pending_;
  std::vector<char> read_;
  std::size_t readAt_ = 0;
  bool fileEnded_ = false;
};

bool DisplayFiles::OpenFirst(const PString& path, File* file, PString* found) {
  OpenResult opened =
      files_.Open(path, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return false;
  *file = std::move(opened.file);
  *found = path;
  return true;
}

// The four forms of every directory after the first, each tried only while
// nothing is open.
void DisplayFiles::TryForms(const PString& base, File* file, PString* found) {
  const SessionFlags& f = caller_.flags;
  if (file->IsOpen()) return;
  if (OpenFirst(base + ".MKI", file, found)) return;
  if (f.avatarCaller && OpenFirst(base + ".AVT", file, found)) return;
  if (f.ansiCaller && OpenFirst(base + ".ANS", file, found)) return;
  OpenFirst(base + ".ASC", file, found);
}

// In the language's directory a RIP form, and for a plain caller the ASCII
// form, win over a form found before them; where they are missing, the form
// found before is kept.
void DisplayFiles::TryLanguageForms(const PString& base, File* file, PString* found) {
  const SessionFlags& f = caller_.flags;
  File later;
  PString laterName;
  OpenFirst(base + ".MKI", file, found);
  if (caller_.record.RipMode() && OpenFirst(base + ".RIP", &later, &laterName)) {
    *file = std::move(later);
    *found = laterName;
  }
  if (!file->IsOpen() && f.avatarCaller) OpenFirst(base + ".AVT", file, found);
  if (!file->IsOpen() && f.ansiCaller) OpenFirst(base + ".ANS", file, found);
  if (!file->IsOpen() || (!f.ansiCaller && !f.avatarCaller)) {
    if (OpenFirst(base + ".ASC", &later, &laterName)) {
      *file = std::move(later);
      *found = laterName;
    }
  }
}

File DisplayFiles::OpenDisplayFile(const PString& name, PString* found) {
  File file;
  found->clear();
  if (NamesAFile(name)) {
    OpenFirst(name, &file, found);
    return file;
  }
  TryLanguageForms(AddBackslash(caller_.language.TextPath()) + name, &file, found);
  TryForms(places_.programDirectory + name, &file, found);
  TryForms(name, &file, found);
  TryForms(AddBackslash(places_.config.TextPath()) + name, &file, found);
  if (!file.IsOpen()) OpenFirst(name, &file, found);
  return file;
}

PString DisplayFiles::FindDisplayFile(const PString& name) {
  PString found;
  OpenDisplayFile(name, &found);
  return found;
}

void DisplayFiles::EndDisplay() {
  filters_.SetStopKeys("");
  input_.FlushKeys();
  displayActive = false;
}

// Until the caller has all of it, or a stop key comes. Without stop keys
// the wait still polls, so the keys it takes in cannot keep it awake.
void DisplayFiles::WaitSent(const PString& stopKeys) {
  if (caller_.flags.localMode) return;
  while (input_.ReleaseWhileSending()) {
    if (stopKeys.empty()) {
      input_.PollInput();
    } else if (filters_.StopKeyHit()) {
      return;
    }
  }
}

uint8_t DisplayFiles::ShowDisplayFile(const PString& name, const PString& stopKeys, bool paging) {
  if (depth_ >= kNestingLimit) return kNotFound;
  const bool nested = displayActive;
  displayActive = true;
  displayPaging = paging;
  PString found;
  File file = OpenDisplayFile(name, &found);
  if (!file.IsOpen()) {
    displayActive = nested;
    return kNotFound;
  }
  Display display(*this, std::move(file), paging);
  return Show(display, stopKeys, nested);
}

uint8_t DisplayFiles::ShowText(std::string_view text, const PString& stopKeys, bool paging) {
  if (depth_ >= kNestingLimit) return kSentToEnd;
  const bool nested = displayActive;
  displayActive = true;
  displayPaging = paging;
  Display display(*this, text, paging);
  return Show(display, stopKeys, nested);
}

uint8_t DisplayFiles::Show(Display& display, const PString& stopKeys, bool nested) {
  if (!nested) filters_.SetStopKeys(stopKeys);
  bool toTheEnd = false;
  {
    struct Depth {
      int& depth;
      explicit Depth(int& d) : depth(d) { ++depth; }
      ~Depth() { --depth; }
    } level(depth_);
    toTheEnd = display.Send(stopKeys);
  }
  display.Close();
  if (!toTheEnd) {
    if (!nested) EndDisplay();
    return kAnsweredNo;
  }
  if (nested) return kSentToEnd;
  KeyFilters& filters = filters_;
  uint8_t result = kSentToEnd;
  if (!stopKeys.empty() && filters.StopKeyHit())
    result = static_cast<uint8_t>(filters.WaitStopKey());
  WaitSent(stopKeys);
  if (filters.StopKeyHit()) result = static_cast<uint8_t>(filters.WaitStopKey());
  EndDisplay();
  return result;
}

}  // namespace moki
