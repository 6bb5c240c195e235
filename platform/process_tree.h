// The processes a program run mid-call started, so that none outlives it.
//
// A shell with job control puts each job in a process group of its own,
// and a program may start a daemon in a session of its own; ending the
// program's group alone leaves those running, holding the caller's line or
// the sysop's terminal. While a program runs the door is a child subreaper:
// whatever the program leaves behind becomes the door's child instead of
// init's, and is found here through /proc. Only the door's own children
// are signalled (a child's number cannot be taken by another process until
// it is reaped); their children come back to the door in turn as they end.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <set>
#include <vector>

namespace moki {

class ProgramTree {
 public:
  // Makes the door a subreaper and notes the children it already has,
  // which are never counted as the program's.
  ProgramTree();
  ~ProgramTree();
  ProgramTree(const ProgramTree&) = delete;
  ProgramTree& operator=(const ProgramTree&) = delete;

  // The door's live children since: the program, and what it left behind.
  std::vector<pid_t> Children() const;
  // Sends the signal to each of them.
  void Signal(int signo) const;
  // Once the program itself has ended: what it left behind gets SIGHUP (and
  // SIGCONT, should it be stopped), and SIGKILL when it is still there
  // graceMs later; returns when none is left, every one reaped.
  void EndLeftovers(int64_t graceMs);

 private:
  // Reaps those of the door's new children that have ended.
  void ReapEnded() const;
  std::vector<pid_t> NewChildren(bool live) const;
  std::set<pid_t> before_;
  int wasSubreaper_ = 0;
};

}  // namespace moki
