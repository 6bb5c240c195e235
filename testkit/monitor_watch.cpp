// The test kit's watch on a door's monitor socket: moki-monitor's own link,
// the door's screen frames applied to a copy of its local screen by a
// thread, waits woken as frames arrive.
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "moki/testing.h"
#include "platform/cp437.h"
#include "platform/monitor/watcher_link.h"
#include "support/monitor_protocol.h"
#include "support/video_memory.h"

namespace moki::testing {

// A thread keeps a copy of the door's screen while the tests wait on it. The constructor opens the
// link, then the stop pipe, then starts Read, which applies arriving frames and wakes the waits.
// If a step before the thread fails, the link stays null, and waits and SendKeys then return false
// at once. Read ends on a byte in the stop pipe or when the link ends, and sets gone so that no
// wait sits out its deadline. The mutex guards what Read shares with the callers.
struct MonitorWatch::Impl {
  std::unique_ptr<WatcherLink> link;
  std::string failure;
  mutable std::mutex mutex;
  std::condition_variable changed;
  VideoMemory screen;
  bool gone = false;
  int stop[2] = {-1, -1};
  std::thread reader;

  void Read() {
    for (;;) {
      const WatcherLink::Woken woken = link->Wait(stop[0], -1);
      if (woken.other) break;
      if (!woken.door) continue;
      // The lock is taken for each message, not around Receive, so callers can read the screen
      // between messages.
      const bool alive = link->Receive([this](const monitor::DoorMessage& message) {
        std::lock_guard lock(mutex);
        if (message.type == monitor::MessageType::kScreen)
          monitor::ApplyScreen(message.screen, screen);
        if (message.type == monitor::MessageType::kRefused) failure = "refused: " + message.reason;
      });
      if (!alive) break;
      changed.notify_all();
    }
    {
      // Set under the lock, so a wait that has just tested gone and is about to sleep cannot miss
      // the notify.
      std::lock_guard lock(mutex);
      gone = true;
    }
    changed.notify_all();
  }

  // The caller holds the mutex and has checked that row is 1 to 25; nothing is checked here.
  std::string RowLocked(int row) const {
    std::string text;
    for (int column = 0; column < VideoMemory::kColumns; ++column)
      text.push_back(static_cast<char>(screen.At(column, row - 1).ch));
    std::string shown = Cp437ToUtf8(text, true);
    // On a blank row the search gives npos, and npos + 1 wraps to 0, so the whole row is erased.
    shown.erase(shown.find_last_not_of(' ') + 1);
    return shown;
  }
};

MonitorWatch::MonitorWatch(const DoorRun& door, bool steer) : impl_(std::make_unique<Impl>()) {
  Impl& m = *impl_;
  const std::string path = door.MonitorSocket();
  if (path.empty()) {
    m.failure = "MonitorWatch: the door has no monitor socket (RunOptions::monitor)";
    return;
  }
  m.link = std::make_unique<WatcherLink>(
      path, steer ? monitor::Role::kWatch : monitor::Role::kWatchReadOnly);
  if (!m.link->Connected()) {
    // The error text is copied before the reset destroys the link that holds it.
    m.failure = "MonitorWatch: " + m.link->Error();
    m.link.reset();
    return;
  }
  if (pipe2(m.stop, O_CLOEXEC) != 0) {
    m.failure = "MonitorWatch: no pipe";
    m.link.reset();
    return;
  }
  // Started last, since Read uses the link and the stop pipe without a check.
  m.reader = std::thread([&m] { m.Read(); });
}

MonitorWatch::~MonitorWatch() {
  Impl& m = *impl_;
  if (m.reader.joinable()) {
    const char x = 'x';
    if (write(m.stop[1], &x, 1) < 0) {
    }
    m.reader.join();
  }
  // Closed only after the join, because the thread waits on the read end.
  for (int fd : m.stop)
    if (fd >= 0) close(fd);
}

bool MonitorWatch::Connected() const {
  return impl_->link != nullptr;
}

std::string MonitorWatch::Row(int row) const {
  if (row < 1 || row > 25) return {};
  std::lock_guard lock(impl_->mutex);
  return impl_->RowLocked(row);
}

bool MonitorWatch::WaitForRow(int row, std::string_view text, std::chrono::milliseconds deadline) {
  Impl& m = *impl_;
  const std::string what = "WaitForRow(" + std::to_string(row) + ", \"" + std::string(text) + "\")";
  if (row < 1 || row > 25) {
    m.failure = "MonitorWatch::" + what + ": row " + std::to_string(row) + " is outside 1 to 25";
    return false;
  }
  if (!m.link) return false;
  std::unique_lock lock(m.mutex);
  const bool shown = m.changed.wait_for(
      lock, deadline, [&] { return m.RowLocked(row).find(text) != std::string::npos || m.gone; });
  // The text is looked for again because gone also ends the wait; a row shown before the door went
  // still counts.
  if (shown && m.RowLocked(row).find(text) != std::string::npos) return true;
  std::string screen;
  for (int r = 1; r <= 25; ++r) screen += m.RowLocked(r) + "\n";
  m.failure = "MonitorWatch::" + what + (m.gone ? ": the door went" : ": not there in time") +
              "; its screen:\n" + screen;
  return false;
}

bool MonitorWatch::SendKeys(std::string_view keys) {
  if (!impl_->link) return false;
  std::lock_guard lock(impl_->mutex);
  return impl_->link->SendKeys({reinterpret_cast<const uint8_t*>(keys.data()), keys.size()});
}

// A success does not clear the text, so it may come from an earlier wait.
std::string MonitorWatch::Failure() const {
  std::lock_guard lock(impl_->mutex);
  return impl_->failure;
}

}  // namespace moki::testing
