// Accepting and checking watchers, reading their keys, writing their frames.
#include "platform/monitor/monitor_hub.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/monitor/peer_check.h"

namespace moki {

using monitor::MessageType;
using monitor::Role;

struct MonitorHub::Watcher {
  int fd = -1;
  uint64_t id = 0;
  bool owner = false;    // the door's own user or root
  uint32_t arrived = 0;  // the tick it connected at
  bool helloed = false;
  Role role = Role::kList;
  bool greeted = false;
  bool writesWanted = false;
  bool gone = false;  // closed; removed once nothing is using it
  monitor::WatcherStreamDecoder decoder;
  std::string out;  // what the socket has not taken yet
  VideoMemory sent;
  bool sentAny = false;
  uint64_t sentGeneration = 0;
};

namespace {

constexpr std::size_t kReadSize = 4096;
constexpr int kEventsAtOnce = 16;
// While a watcher has this much of a program's output unsent, the program's
// pty is not read: the program waits for the watcher rather than lose bytes.
constexpr std::size_t kProgramBacklog = 64 * 1024;

bool Watches(Role role) {
  return role == Role::kWatch || role == Role::kWatchReadOnly;
}

}  // namespace

MonitorHub::MonitorHub(int listenFd, const std::string& path, gid_t group, Clock& clock,
                       NoticeSink& notices)
    : listenFd_(listenFd), group_(group), clock_(clock), notices_(notices), remover_(path) {
  epollFd_ = epoll_create1(EPOLL_CLOEXEC);
  waitFd_ = epoll_create1(EPOLL_CLOEXEC);
  if (epollFd_ >= 0 && waitFd_ >= 0) {
    epoll_event event{};
    event.events = EPOLLIN;
    event.data.fd = epollFd_;
    if (epoll_ctl(waitFd_, EPOLL_CTL_ADD, epollFd_, &event) == 0) {
      SetListening(true);
      return;
    }
  }
  // Without its descriptors the hub answers nobody; the door runs on.
  if (waitFd_ >= 0) close(waitFd_);
  if (epollFd_ >= 0) close(epollFd_);
  waitFd_ = epollFd_ = -1;
}

MonitorHub::~MonitorHub() {
  EndProgram();
  for (const auto& watcher : watchers_) close(watcher->fd);
  close(listenFd_);
  if (waitFd_ >= 0) close(waitFd_);
  if (epollFd_ >= 0) close(epollFd_);
}

void MonitorHub::SetListening(bool on) {
  if (on == listening_ || epollFd_ < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = listenFd_;
  epoll_ctl(epollFd_, on ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, listenFd_, &event);
  listening_ = on;
}

void MonitorHub::WatchAlso(int fd) {
  if (fd == alsoFd_ || waitFd_ < 0) return;
  if (alsoFd_ >= 0) epoll_ctl(waitFd_, EPOLL_CTL_DEL, alsoFd_, nullptr);
  alsoFd_ = fd;
  if (fd < 0) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  epoll_ctl(waitFd_, EPOLL_CTL_ADD, fd, &event);
}

int MonitorHub::Watching() const {
  return static_cast<int>(std::count_if(watchers_.begin(), watchers_.end(), [](const auto& w) {
    return !w->gone && w->greeted && Watches(w->role);
  }));
}

uint8_t MonitorHub::ReadKey() {
  if (keys_.empty()) return 0;
  const Key key = keys_.front();
  keys_.pop_front();
  readFrom_ = key.from;
  return key.key;
}

ProgramAsker MonitorHub::KeyReadFrom() const {
  const Watcher* watcher = WithId(readFrom_);
  return watcher && watcher->owner ? ProgramAsker::kOwner : ProgramAsker::kGroup;
}

MonitorHub::Watcher* MonitorHub::WithId(uint64_t id) const {
  for (const auto& watcher : watchers_) {
    if (watcher->id == id && !watcher->gone) return watcher.get();
  }
  return nullptr;
}

MonitorHub::Watcher* MonitorHub::Find(int fd) {
  for (const auto& watcher : watchers_) {
    if (watcher->fd == fd && !watcher->gone) return watcher.get();
  }
  return nullptr;
}

void MonitorHub::Service() {
  if (epollFd_ < 0) return;
  epoll_event events[kEventsAtOnce];
  CloseSilent();
  const int count = epoll_wait(epollFd_, events, kEventsAtOnce, 0);
  for (int i = 0; i < count; ++i) {
    const int fd = events[i].data.fd;
    if (fd == listenFd_) {
      Accept();
    } else if (relay_.master >= 0 && fd == relay_.master) {
      ReadProgram();
    } else if (Watcher* watcher = Find(fd)) {
      if (events[i].events & EPOLLOUT) Flush(*watcher);
      if (!watcher->gone && (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR))) Read(*watcher);
    }
  }
  FollowProgramRoom();
  Sweep();
}

void MonitorHub::Accept() {
  for (;;) {
    const int fd = accept4(listenFd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd >= 0) {
      Admit(fd);
      continue;
    }
    if (errno == EINTR || errno == ECONNABORTED) continue;
    // Out of descriptors, say: stop listening until a watcher leaves rather
    // than find the socket readable at every wait.
    if (errno != EAGAIN && errno != EWOULDBLOCK) SetListening(false);
    return;
  }
}

void MonitorHub::Admit(int fd) {
  const std::optional<PeerCredentials> peer = PeerOf(fd);
  std::string refusal = "the peer's credentials cannot be read";
  if (peer) refusal = PeerRefusal(*peer, geteuid(), MemberOfGroup(*peer, group_));
  if (refusal.empty() && static_cast<int>(watchers_.size()) >= kMostWatchers) {
    CloseSilent();
    Sweep();
  }
  if (refusal.empty() && static_cast<int>(watchers_.size()) >= kMostWatchers)
    refusal = "too many watchers already";
  if (!refusal.empty()) {
    notices_.Notice("\xfe The monitor refused a watcher: " + refusal + "\r\n");
    std::string bytes;
    monitor::AppendRefusal(bytes, refusal);
    SendAndClose(fd, bytes);
    return;
  }
  auto watcher = std::make_unique<Watcher>();
  watcher->fd = fd;
  watcher->id = ++lastId_;
  watcher->owner = PeerIsOwner(*peer, geteuid());
  watcher->arrived = clock_.BiosTicks();
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = fd;
  epoll_ctl(epollFd_, EPOLL_CTL_ADD, fd, &event);
  watchers_.push_back(std::move(watcher));
}

void MonitorHub::Read(Watcher& watcher) {
  uint8_t buffer[kReadSize];
  const ssize_t n = recv(watcher.fd, buffer, sizeof buffer, MSG_DONTWAIT);
  if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR)) return;
  bool keep = n > 0;
  if (keep) {
    keep = watcher.decoder.Feed({buffer, static_cast<std::size_t>(n)},
                                [&](const monitor::WatcherMessage& m) {
                                  if (!watcher.gone) Take(watcher, m);
                                });
  }
  // Gone, or said something malformed: that watcher alone is let go.
  if (!keep) Drop(watcher);
}

void MonitorHub::Take(Watcher& watcher, const monitor::WatcherMessage& message) {
  if (message.type == MessageType::kHello) {
    watcher.helloed = true;
    Greet(watcher, message);
    return;
  }
  if (watcher.role != Role::kWatch) return;
  if (message.type == MessageType::kProgramKeys) {
    // Best effort, as a terminal's keys are; only the program's own watcher.
    if (relay_.master >= 0 && watcher.fd == relay_.watcherFd)
      (void)!write(relay_.master, message.keys.data(), message.keys.size());
    return;
  }
  if (keys_.size() + message.keys.size() > kKeyRoom) return;
  for (uint8_t key : message.keys) keys_.push_back({key, watcher.id});
}

MonitorHub::Watcher* MonitorHub::KeysFrom() const {
  Watcher* watcher = WithId(readFrom_);
  return watcher && watcher->role == Role::kWatch ? watcher : nullptr;
}

bool MonitorHub::CanRelayProgram() const {
  return KeysFrom() != nullptr;
}

namespace {

// A new pty: its master, non-blocking, and its terminal side, as large as
// the door's screen.
bool OpenProgramPty(int& master, int& terminal) {
  master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  if (master < 0) return false;
  const winsize size{VideoMemory::kRows, VideoMemory::kColumns, 0, 0};
  ioctl(master, TIOCSWINSZ, &size);
  const char* name = grantpt(master) == 0 && unlockpt(master) == 0 ? ptsname(master) : nullptr;
  terminal = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (terminal >= 0) return true;
  close(master);
  master = -1;
  return false;
}

}  // namespace

int MonitorHub::StartProgram() {
  Watcher* watcher = KeysFrom();
  if (!watcher || relay_.running || !OpenProgramPty(relay_.master, relay_.terminal)) return -1;
  relay_.running = true;
  relay_.watcherFd = watcher->fd;
  monitor::AppendProgramStart(watcher->out);
  Flush(*watcher);
  FollowProgramRoom();
  return relay_.terminal;
}

// The program's output, for its watcher alone.
void MonitorHub::ReadProgram() {
  Watcher* watcher = relay_.watcherFd < 0 ? nullptr : Find(relay_.watcherFd);
  char buffer[monitor::kMostProgramBytes];
  ssize_t n;
  while ((n = read(relay_.master, buffer, sizeof buffer)) > 0) {
    if (!watcher) continue;  // its watcher has gone: the output goes nowhere
    monitor::AppendProgramOutput(watcher->out, {buffer, static_cast<std::size_t>(n)});
    if (watcher->out.size() >= kProgramBacklog) break;
  }
  if (watcher) Flush(*watcher);
}

// The pty is read while its watcher has room, or is gone.
void MonitorHub::FollowProgramRoom() {
  if (relay_.master < 0) return;
  const Watcher* watcher = relay_.watcherFd < 0 ? nullptr : Find(relay_.watcherFd);
  const bool read = !watcher || watcher->out.size() < kProgramBacklog;
  if (read == relay_.reading) return;
  epoll_event event{};
  event.events = EPOLLIN;
  event.data.fd = relay_.master;
  epoll_ctl(epollFd_, read ? EPOLL_CTL_ADD : EPOLL_CTL_DEL, relay_.master, &event);
  relay_.reading = read;
}

// Its watcher gone, the program's terminal hangs up, as a line that drops:
// nobody is left to type to it, and the call must go on.
void MonitorHub::HangUpProgram() {
  if (relay_.master < 0) return;
  if (relay_.reading) epoll_ctl(epollFd_, EPOLL_CTL_DEL, relay_.master, nullptr);
  relay_.reading = false;
  close(relay_.master);
  relay_.master = -1;
}

void MonitorHub::EndProgram() {
  if (!relay_.running) return;
  close(relay_.terminal);
  if (relay_.master >= 0) ReadProgram();
  HangUpProgram();
  if (Watcher* watcher = relay_.watcherFd < 0 ? nullptr : Find(relay_.watcherFd)) {
    monitor::AppendProgramEnd(watcher->out);
    watcher->sentAny = false;  // the door's screen goes whole again
    Flush(*watcher);
  }
  relay_ = Relay{};
}

void MonitorHub::Greet(Watcher& watcher, const monitor::WatcherMessage& hello) {
  watcher.role = hello.role;
  std::string bytes;
  if (hello.version != monitor::kVersion) {
    monitor::AppendRefusal(
        bytes, "this door speaks monitor protocol version " + std::to_string(monitor::kVersion));
    watcher.out += bytes;
    watcher.role = Role::kList;  // sent what it is owed, it goes
  } else {
    watcher.greeted = true;
    monitor::NodeFacts facts = facts_;
    facts.watchers = static_cast<uint8_t>(Watching());
    monitor::AppendDoorHello(bytes, facts.node);
    monitor::AppendFacts(bytes, facts);
    watcher.out += bytes;
  }
  Flush(watcher);
}

void MonitorHub::Flush(Watcher& watcher) {
  while (!watcher.out.empty()) {
    const ssize_t n =
        send(watcher.fd, watcher.out.data(), watcher.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) break;
    if (n <= 0) {
      Drop(watcher);
      return;
    }
    watcher.out.erase(0, static_cast<std::size_t>(n));
  }
  // A list connection, or one refused by version, goes once it has its answer.
  if (watcher.out.empty() && !Watches(watcher.role)) {
    Drop(watcher);
    return;
  }
  WantWrites(watcher, !watcher.out.empty());
}

void MonitorHub::WantWrites(Watcher& watcher, bool want) {
  if (want == watcher.writesWanted) return;
  epoll_event event{};
  event.events = want ? EPOLLIN | EPOLLOUT : EPOLLIN;
  event.data.fd = watcher.fd;
  epoll_ctl(epollFd_, EPOLL_CTL_MOD, watcher.fd, &event);
  watcher.writesWanted = want;
}

void MonitorHub::Publish(const VideoMemory& screen) {
  for (const auto& each : watchers_) {
    Watcher& watcher = *each;
    if (watcher.gone || !watcher.greeted || !Watches(watcher.role) || !watcher.out.empty() ||
        (relay_.running && watcher.fd == relay_.watcherFd))
      continue;
    if (watcher.sentAny && watcher.sentGeneration == screen.Generation()) continue;
    monitor::AppendScreen(watcher.out, screen, watcher.sentAny ? &watcher.sent : nullptr);
    watcher.sent = screen;
    watcher.sentAny = true;
    watcher.sentGeneration = screen.Generation();
    Flush(watcher);
  }
  Sweep();
}

void MonitorHub::SendAndClose(int fd, const std::string& bytes) {
  // Best effort: a refusal is small enough for any socket buffer.
  [[maybe_unused]] const ssize_t n =
      send(fd, bytes.data(), bytes.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
  close(fd);
}

void MonitorHub::Drop(Watcher& watcher) {
  if (watcher.gone) return;
  if (relay_.running && watcher.fd == relay_.watcherFd) {
    relay_.watcherFd = -1;
    HangUpProgram();
  }
  epoll_ctl(epollFd_, EPOLL_CTL_DEL, watcher.fd, nullptr);
  close(watcher.fd);
  watcher.gone = true;
}

// A connection that has not said hello in its time only holds a slot. It
// goes at the next look, and always before a newcomer is turned away.
void MonitorHub::CloseSilent() {
  const uint32_t now = clock_.BiosTicks();
  for (const auto& watcher : watchers_) {
    if (watcher->gone || watcher->helloed) continue;
    if ((now + kTicksPerDay - watcher->arrived) % kTicksPerDay >= kHelloDueTicks) Drop(*watcher);
  }
}

void MonitorHub::Sweep() {
  const auto before = watchers_.size();
  std::erase_if(watchers_, [](const auto& w) { return w->gone; });
  if (watchers_.size() < before) SetListening(true);
}

}  // namespace moki
