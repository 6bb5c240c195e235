// SO_PEERCRED and the group database.
#include "platform/monitor/peer_check.h"

#include <errno.h>
#include <grp.h>
#include <pwd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <vector>

namespace moki {

// Identifies the process at the other end of a local socket from what the kernel recorded about
// it, and decides whether it may watch. The group test works on the credentials PeerOf gathers,
// and PeerRefusal takes that test's answer as an argument, so the test has to be run first.
std::optional<PeerCredentials> PeerOf(int fd) {
  ucred credentials{};
  socklen_t length = sizeof credentials;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0) return std::nullopt;
  PeerCredentials peer{credentials.pid, credentials.uid, credentials.gid, {}};
#ifdef SO_PEERGROUPS
  // The groups the peer's process held when it connected: a member whose
  // membership the group database does not show (a service user, a
  // container) still counts.
  std::vector<gid_t> groups(64);
  for (int attempt = 0; attempt < 2; ++attempt) {
    socklen_t size = static_cast<socklen_t>(groups.size() * sizeof(gid_t));
    if (getsockopt(fd, SOL_SOCKET, SO_PEERGROUPS, groups.data(), &size) == 0) {
      groups.resize(size / sizeof(gid_t));
      peer.groups = std::move(groups);
      break;
    }
    if (errno != ERANGE) break;
    // On ERANGE the kernel has put the number of bytes it needs in size. A peer with 100 groups
    // overflows the 64 entries, gets 400 bytes reported, and the second try has room for 101.
    groups.resize(size / sizeof(gid_t) + 1);
  }
#endif
  return peer;
}

bool MemberOfGroup(uid_t uid, gid_t gid, gid_t group) {
  // A group's member list usually leaves out users who have it as their primary group, so gid is
  // compared first.
  if (gid == group) return true;
  std::vector<char> buffer(16384);
  passwd user{};
  passwd* userFound = nullptr;
  if (getpwuid_r(uid, &user, buffer.data(), buffer.size(), &userFound) != 0 || !userFound)
    return false;
  // Copied out because pw_name points into buffer, which the group lookup below overwrites.
  const std::string name = user.pw_name;
  ::group entry{};
  ::group* groupFound = nullptr;
  if (getgrgid_r(group, &entry, buffer.data(), buffer.size(), &groupFound) != 0 || !groupFound)
    return false;
  for (char** member = entry.gr_mem; *member != nullptr; ++member) {
    if (name == *member) return true;
  }
  return false;
}

bool MemberOfGroup(const PeerCredentials& peer, gid_t group) {
  for (gid_t held : peer.groups) {
    if (held == group) return true;
  }
  return MemberOfGroup(peer.uid, peer.gid, group);
}

std::string PeerRefusal(const PeerCredentials& peer, uid_t owner, bool memberOfGroup) {
  if (peer.uid == owner || peer.uid == 0 || memberOfGroup) return {};
  return "uid " + std::to_string(peer.uid) +
         " is not the door's user, root, or in the monitor directory's group";
}

}  // namespace moki
