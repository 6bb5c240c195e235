// Who may watch a door: its own user, root, or a member of the monitor
// directory's group, as the kernel vouches for the peer of the connection
// (not as the socket file's modes would have it). Only the door's own user
// and root may also start programs from a watcher; the group's members may
// when the sysop's settings say so.
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

namespace moki {

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
  std::vector<gid_t> groups;  // the supplementary groups, where the kernel tells them
};

std::optional<PeerCredentials> PeerOf(int fd);

// Whether the user with Uid and primary group Gid belongs to Group.
bool MemberOfGroup(uid_t uid, gid_t gid, gid_t group);
// Whether Peer belongs to Group: its primary group, the groups its process
// holds, or the group database.
bool MemberOfGroup(const PeerCredentials& peer, gid_t group);

// Empty when Peer may watch, else the reason it is told.
std::string PeerRefusal(const PeerCredentials& peer, uid_t owner, bool memberOfGroup);

// The door's own user or root: the watchers whose keys may start programs.
inline bool PeerIsOwner(const PeerCredentials& peer, uid_t owner) {
  return peer.uid == owner || peer.uid == 0;
}

}  // namespace moki
