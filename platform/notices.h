// Where text meant for the sysop alone goes besides the local screen: the
// program's standard error, unless that is the caller's line.
#pragma once

#include <string_view>

namespace moki {

class NoticeSink {
 public:
  virtual ~NoticeSink() = default;
  // Text in code page 437, line ends as "\r\n".
  virtual void Notice(std::string_view text) = 0;
};

class NullNotices final : public NoticeSink {
 public:
  void Notice(std::string_view) override {}
};

}  // namespace moki
