// Who may watch a door: its own user, root, or a member of the monitor
// directory's group, as the kernel vouches for the peer of the connection
// (not as the socket file's modes would have it).
#pragma once

#include <sys/types.h>

#include <optional>
#include <string>

namespace moki {

struct PeerCredentials {
  pid_t pid = 0;
  uid_t uid = 0;
  gid_t gid = 0;
};

std::optional<PeerCredentials> PeerOf(int fd);

// Whether the user with Uid and primary group Gid belongs to Group.
bool MemberOfGroup(uid_t uid, gid_t gid, gid_t group);

// Empty when Peer may watch, else the reason it is told.
std::string PeerRefusal(const PeerCredentials& peer, uid_t owner, bool memberOfGroup);

}  // namespace moki
