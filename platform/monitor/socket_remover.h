// Removes a node socket's file however the door ends: the owner's
// destructor on a normal end, and on exit() or a fatal signal (SIGSEGV,
// SIGABRT, SIGBUS, SIGFPE, SIGILL) this safety net, so no dead door's
// socket is left for the list to show.
#pragma once

#include <string>

namespace moki {

class SocketRemover {
 public:
  explicit SocketRemover(const std::string& path);
  ~SocketRemover();  // removes the file
  SocketRemover(const SocketRemover&) = delete;
  SocketRemover& operator=(const SocketRemover&) = delete;
};

}  // namespace moki
