// The process's own environment variables, read through getenv.
#include "platform/environment.h"

#include <cstdlib>

namespace moki {

std::optional<std::string> ProcessEnvironment::Get(std::string_view name) const {
  // getenv needs a terminated name; string_view gives no such promise.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace moki
