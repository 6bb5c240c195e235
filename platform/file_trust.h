// Whether a file the sysop writes (a settings file whose macros run
// commands) can be trusted: another local user must not be able to have
// written it, the way ssh and sudo judge their own files.
#pragma once

#include <string>

namespace moki {

// Empty when the host file is the door's user's or root's and not writable
// by every user (or is not there); otherwise why it is not trusted.
std::string WhyFileNotTrusted(const std::string& hostPath);

}  // namespace moki
