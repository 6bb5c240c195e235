// Showing and deleting this node's message file; see node_messages.h.
#include "runtime/screen/node_messages.h"

#include "platform/text_file.h"
#include "runtime/runtime.h"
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

// Another node still writing its message holds a lock on it; the message
// waits for the next clear screen.
bool BeingWritten(File& file) {
  if (file.LockRange(0, kWholeFile) == dos::kLockViolation) return true;
  file.UnlockRange(0, kWholeFile);
  return false;
}

}  // namespace

PString NodeMessages::MessagePath() const {
  const PString nodePath = rt_.config.configRecord.NodeFilePath();
  const PString dir = nodePath.empty() ? rt_.config.systemDirectory : AddBackslash(nodePath);
  return dir + "NODE" + NumberToText(rt_.drop.nodeNumber) + ".RA";
}

// An extended key is read whole, so a scan code of 13 is no Enter.
void NodeMessages::WaitForEnter() {
  rt_.filters.WaitForKeyIn("\r");
}

void NodeMessages::ShowNodeMessages() {
  if (!rt_.config.configRecord.MultiLine()) return;
  const PString path = MessagePath();
  OpenResult opened =
      rt_.platform.files.Open(path, Access::kRead, Sharing::kDenyNone, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return;
  if (BeingWritten(opened.file)) return;
  {
    UntrustedText untrusted(rt_.codes);
    TextFileReader reader(opened.file);
    uint64_t shown = 0;
    PString line;
    bool atEnd = false;
    while (shown < kShownLimit) {
      if (int err = reader.ReadLine(&line, &atEnd)) RunError(err, MOKI_HERE);
      if (atEnd) break;
      shown += line.size() + 2;
      for (char ch : line) {
        if (ch == kPauseMark) {
          WaitForEnter();
        } else {
          rt_.out.Write(std::string_view(&ch, 1));
        }
      }
      rt_.out.Write("\r\n");
    }
  }
  opened.file.Close();
  // A message that stayed would be shown again at every clear screen.
  if (int err = rt_.platform.files.Delete(path)) RunError(err, MOKI_HERE);
  rt_.term.ClearScreen();
}

}  // namespace moki
