// Waiting for a file to appear in a directory, woken by the kernel as
// entries are made there (inotify) rather than by looking again and again.
#pragma once

#include <poll.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace moki::e2e {

// True once `directory/name` exists; false after the guard time.
inline bool WaitForFileIn(const std::string& directory, const std::string& name,
                          std::chrono::milliseconds guard = std::chrono::seconds(20)) {
  const std::filesystem::path path = std::filesystem::path(directory) / name;
  const int watch = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (watch >= 0) inotify_add_watch(watch, directory.c_str(), IN_CREATE | IN_MOVED_TO);
  const auto end = std::chrono::steady_clock::now() + guard;
  bool there = std::filesystem::exists(path);
  while (!there && watch >= 0) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
        end - std::chrono::steady_clock::now());
    if (left.count() <= 0) break;
    pollfd ready{watch, POLLIN, 0};
    if (poll(&ready, 1, static_cast<int>(left.count())) > 0) {
      char events[4096];
      while (read(watch, events, sizeof events) > 0) {
      }
    }
    there = std::filesystem::exists(path);
  }
  if (watch >= 0) close(watch);
  return there;
}

}  // namespace moki::e2e
