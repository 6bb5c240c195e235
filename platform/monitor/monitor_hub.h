// The door's end of the monitor: the node socket, the watchers on it, and
// one epoll descriptor that stands for all of them (and for the real
// console's keys) in the door's wait, so the wait's poll set keeps its size.
// Inside it a second one holds the monitor's own connections alone: the
// door's wait keeps watching that one while it takes no keys, so a full key
// queue never stops the monitor taking and answering watchers.
//
// A connection owes its hello within a couple of seconds (by the door's
// clock); one that stays silent is closed before it can keep a watcher out.
//
// Nothing here blocks. Each watcher has one frame at most in hand beyond
// what its socket took; while that is unsent, newer screens are not queued
// but diffed against what it was last sent once it reads again, so a
// watcher that stops reading costs the door nothing and gets the latest
// screen when it comes back.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/console.h"
#include "platform/monitor/socket_remover.h"
#include "platform/notices.h"
#include "support/monitor_protocol.h"
#include "support/video_memory.h"

namespace moki {

class MonitorHub {
 public:
  static constexpr int kMostWatchers = 16;
  static constexpr std::size_t kKeyRoom = 256;
  // How long a connection may take to say hello, in BIOS ticks (2 s).
  static constexpr uint32_t kHelloDueTicks = 37;

  // Takes the listening descriptor of Path; Group's members may watch.
  MonitorHub(int listenFd, const std::string& path, gid_t group, Clock& clock, NoticeSink& notices);
  ~MonitorHub();
  MonitorHub(const MonitorHub&) = delete;
  MonitorHub& operator=(const MonitorHub&) = delete;

  // Readable when anything here (or the added descriptor) wants a look.
  int WaitHandle() const { return waitFd_; }
  // Readable when the connections want a look, whatever the added one has.
  int ServiceHandle() const { return epollFd_; }
  // The real console's key descriptor joins (or leaves, with -1) the wait.
  void WatchAlso(int fd);

  // Takes in new watchers and what they sent, and sends what is owed.
  void Service();
  // Sends each watcher the screen's changes, when it has room for them.
  void Publish(const VideoMemory& screen);
  void SetFacts(const monitor::NodeFacts& facts) { facts_ = facts; }
  // Connections of any kind, lists included: while there are some, the
  // door looks at them each time it mirrors the screen.
  bool Connected() const { return !watchers_.empty(); }
  int Watching() const;

  // Keys from watchers, whole PC keys in the order they came.
  bool KeyWaiting() const { return !keys_.empty(); }
  uint8_t ReadKey();
  // Who sent the key read last: kOwner for the door's own user or root;
  // kGroup for a member of the group, and for a watcher that has gone.
  ProgramAsker KeyReadFrom() const;

  // A program for the watcher whose key was read last, on a pty relayed to it:
  // whether one could have it (a watcher with keys, still here); the pty,
  // opened, its terminal side answered (-1 when none could be had); the
  // relay's turn, whenever the wait handle is readable while it runs; and
  // its end, the rest of its output sent and the screen owed whole again.
  bool CanRelayProgram() const;
  int StartProgram();
  void RelayProgram() { Service(); }
  void EndProgram();

 private:
  struct Watcher;
  void Accept();
  void Admit(int fd);
  void Read(Watcher& watcher);
  void Take(Watcher& watcher, const monitor::WatcherMessage& message);
  void Greet(Watcher& watcher, const monitor::WatcherMessage& hello);
  void Flush(Watcher& watcher);
  void SendAndClose(int fd, const std::string& bytes);
  void Drop(Watcher& watcher);
  void Sweep();
  void CloseSilent();
  void WantWrites(Watcher& watcher, bool want);
  void SetListening(bool on);
  Watcher* Find(int fd);
  Watcher* KeysFrom() const;
  Watcher* WithId(uint64_t id) const;
  void ReadProgram();
  void FollowProgramRoom();
  void HangUpProgram();

  int listenFd_;
  int epollFd_ = -1;  // the connections
  int waitFd_ = -1;   // the connections and the added descriptor
  int alsoFd_ = -1;
  bool listening_ = false;
  gid_t group_;
  Clock& clock_;
  NoticeSink& notices_;
  SocketRemover remover_;
  monitor::NodeFacts facts_;
  std::vector<std::unique_ptr<Watcher>> watchers_;
  uint64_t lastId_ = 0;  // watchers are told apart by number, not by descriptor
  struct Key {
    uint8_t key;
    uint64_t from;
  };
  std::deque<Key> keys_;
  uint64_t readFrom_ = 0;  // the watcher whose key was read last
  struct Relay {
    bool running = false;
    int watcherFd = -1;  // -1 once that watcher has gone
    int master = -1;
    int terminal = -1;
    bool reading = false;  // the master is in the wait
  } relay_;
};

}  // namespace moki
