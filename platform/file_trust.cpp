// The owner and mode of a file, against the door's own user.
#include "platform/file_trust.h"

#include <sys/stat.h>
#include <unistd.h>

namespace moki {

std::string WhyFileNotTrusted(const std::string& hostPath) {
  struct stat st {};
  if (stat(hostPath.c_str(), &st) != 0) return {};
  if (st.st_uid != geteuid() && st.st_uid != 0) return "it belongs to another user";
  // A group may be the sysops' own; everyone is too many.
  if (st.st_mode & S_IWOTH) return "every user can write it";
  return {};
}

}  // namespace moki
