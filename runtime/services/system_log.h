// The BBS's system log (one line per event, appended by every node) and the
// node's who's-online activity file UserDoes.<node>.
#pragma once

#include <optional>
#include <string_view>

#include "support/pstring.h"

namespace moki {

class Runtime;

class SystemLog {
 public:
  static constexpr std::size_t kUserDoesWidth = 70;

  explicit SystemLog(Runtime& rt) : rt_(rt) {}

  // The log moki.ini names on a call without Config.RA, used as written.
  std::optional<PString> logFile;

  void WriteLog(std::string_view text);
  void SetUserDoes(std::string_view text);
  void ClearUserDoes();

  // The log's path with "*N" replaced; the line as it would be written.
  PString LogPath() const;
  PString LogLine(std::string_view text) const;
  PString UserDoesPath() const;

 private:
  void TellUnwritable();
  bool unwritableTold_ = false;
  Runtime& rt_;
};

}  // namespace moki
