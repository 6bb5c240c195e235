// One path kept as plain data, since at a fatal signal it may only be
// unlink(2)ed.
#include "platform/monitor/socket_remover.h"

#include <unistd.h>

#include <atomic>
#include <cstring>

#include "platform/fatal_end.h"

namespace moki {
namespace {

char socketPath[128];
std::atomic<bool> armed{false};

void RemoveSocket() {
  if (armed.exchange(false)) unlink(socketPath);
}

}  // namespace

SocketRemover::SocketRemover(const std::string& path) {
  if (path.size() >= sizeof socketPath) return;  // never bound: too long for a socket
  std::memcpy(socketPath, path.c_str(), path.size() + 1);
  armed.store(true);
  OnFatalEnd(RemoveSocket);
}

SocketRemover::~SocketRemover() {
  RemoveSocket();
}

}  // namespace moki
