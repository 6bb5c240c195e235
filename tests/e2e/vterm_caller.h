// A caller's terminal on a socket, through libvterm: what the door sends is
// collected and fed to the terminal, and what the terminal answers (to the
// cursor-position request) goes back, as a UTF-8 terminal or as one that
// takes a column a byte.
#pragma once

#include <unistd.h>
#include <vterm.h>

#include <memory>
#include <string>

#include "e2e/collector.h"

namespace moki::e2e {

class VtermCaller {
 public:
  VtermCaller(int fd, bool utf8) : fd_(fd), vt_(vterm_new(25, 80)) {
    vterm_set_utf8(vt_, utf8 ? 1 : 0);
    vterm_screen_reset(vterm_obtain_screen(vt_), 1);
    vterm_output_set_callback(vt_, &VtermCaller::Answer, this);
    received_ = std::make_unique<Collector>(
        fd, [this](const char* bytes, size_t length) { vterm_input_write(vt_, bytes, length); });
  }
  ~VtermCaller() {
    received_.reset();
    vterm_free(vt_);
  }
  std::string Text() { return received_->Text(); }
  bool WaitFor(const std::string& wanted) { return received_->WaitFor(wanted); }

 private:
  static void Answer(const char* bytes, size_t length, void* self) {
    if (write(static_cast<VtermCaller*>(self)->fd_, bytes, length) < 0) return;
  }

  int fd_;
  VTerm* vt_;
  std::unique_ptr<Collector> received_;
};

}  // namespace moki::e2e
