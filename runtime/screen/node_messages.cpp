// Showing and deleting this node's message file; see node_messages.h.
#include "runtime/screen/node_messages.h"

#include "platform/files.h"
#include "platform/text_file.h"
#include "runtime/screen/avatar_filter.h"
#include "runtime/screen/code_translator.h"
#include "runtime/screen/escape_sieve.h"
#include "runtime/screen/output_channel.h"
#include "runtime/screen/terminal_commands.h"
#include "support/bbs_records.h"
#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0056;
constexpr char kPauseMark = '\x01';
// Long enough to cover any message; only asks whether a writer holds it.
constexpr uint64_t kWholeFile = uint64_t{1} << 40;

// The translator's trust is given back however the showing ends.
class UntrustedText {
 public:
  explicit UntrustedText(CodeTranslator& codes) : codes_(codes), before_(codes.Trusted()) {
    codes_.SetTrusted(false);
  }
  ~UntrustedText() { codes_.SetTrusted(before_); }
  UntrustedText(const UntrustedText&) = delete;
  UntrustedText& operator=(const UntrustedText&) = delete;

 private:
  CodeTranslator& codes_;
  bool before_;
};

// Marks a showing under way for as long as it lasts, however it ends.
class Showing {
 public:
  explicit Showing(bool& flag) : flag_(flag) { flag_ = true; }
  ~Showing() { flag_ = false; }
  Showing(const Showing&) = delete;
  Showing& operator=(const Showing&) = delete;

 private:
  bool& flag_;
};

// Another node still writing its message holds a lock on it; the message
// waits for the next clear screen.
bool BeingWritten(File& file) {
  if (file.LockRange(0, kWholeFile) == dos::kLockViolation) return true;
  file.UnlockRange(0, kWholeFile);
  return false;
}

}  // namespace

PString NodeMessages::MessagePath() const {
  const PString nodePath = place_.config.NodeFilePath();
  const PString dir = nodePath.empty() ? place_.systemDirectory : AddBackslash(nodePath);
  return dir + "NODE" + NumberToText(place_.nodeNumber) + ".RA";
}

// An extended key is read whole, so a scan code of 13 is no Enter.
void NodeMessages::WaitForEnter() {
  waitForEnter_();
}

// A code in a message may clear the screen, which comes back here while the
// message is still on show: showing never re-enters itself, or the same
// file would be shown again and again without end.
void NodeMessages::ShowNodeMessages() {
  if (showing_ || !place_.config.MultiLine()) return;
  const PString path = MessagePath();
  OpenResult opened =
      files_.Open(path, Access::kRead, Sharing::kDenyNone, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return;
  if (BeingWritten(opened.file)) return;
  {
    const Showing showing(showing_);
    UntrustedText untrusted(codes_);
    ShowLines(opened.file);
  }
  opened.file.Close();
  // A message that stayed would be shown again at every clear screen; one
  // already gone (a program run at a pause took it) is what was wanted.
  const int err = files_.Delete(path);
  if (err != dos::kOk && err != dos::kFileNotFound) RunError(err, MOKI_HERE);
  term_.ClearScreen();
}

void NodeMessages::ShowLines(File& file) {
  TextFileReader reader(file);
  uint64_t shown = 0;
  PString line;
  bool atEnd = false;
  EscapeSieve sieve;
  while (shown < kShownLimit) {
    if (int err = reader.ReadLine(&line, &atEnd)) RunError(err, MOKI_HERE);
    if (atEnd) break;
    shown += line.size() + 2;
    for (char ch : line) {
      if (ch == kPauseMark) {
        WaitForEnter();
      } else {
        WriteSieved(sieve.Take(ch));
      }
    }
    // A sequence does not run on into the next line.
    sieve.Reset();
    out_.Write("\r\n");
  }
}

// A sequence goes as one write of text, and only while the AVATAR filter
// holds nothing: a command still gathering (a repeat, a pattern) would take
// its ESC as a character of its own, and pass it on where no sieve looks.
// The translator never sees it, or a code open before it (a grave accent,
// ^K) would take its ESC or its parameters as its own and give back a part.
void NodeMessages::WriteSieved(std::string_view passed) {
  if (passed.empty()) return;
  if (passed.size() == 1) {
    out_.Write(passed);
  } else if (!avatar_.Holding()) {
    out_.WriteText(passed);
  }
}

}  // namespace moki
