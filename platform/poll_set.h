// The descriptors one wait of a clock looks at: each handle for input (an
// unset one, -1, left out; at most kMostInputs), then the line's room for
// output when there is one, then whatever the clock itself adds. Shared by
// the real clock and the test kit's, so both wait on the same set.
#pragma once

#include <poll.h>

#include <span>

namespace moki {

struct PollSet {
  static constexpr int kMostInputs = 8;

  PollSet(std::span<const int> handles, int roomHandle) {
    for (int fd : handles) {
      if (fd < 0 || count == kMostInputs) continue;
      Add(fd, POLLIN);
    }
    inputs = count;
    if (roomHandle >= 0) Add(roomHandle, POLLOUT);
  }
  void Add(int fd, short events) { fds[count++] = pollfd{fd, events, 0}; }

  pollfd fds[kMostInputs + 2];
  nfds_t count = 0;
  nfds_t inputs = 0;  // the first this many are the input handles
};

}  // namespace moki
