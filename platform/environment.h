// Environment variables, looked up by name. Tests use a map instead.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace moki {

// Lets code read variables without knowing their source: the process or a map filled by hand. Get
// returns nullopt for an unset name and an empty string for one set to nothing, so callers can
// tell them apart.
class Environment {
 public:
  virtual ~Environment() = default;
  virtual std::optional<std::string> Get(std::string_view name) const = 0;
};

class ProcessEnvironment final : public Environment {
 public:
  std::optional<std::string> Get(std::string_view name) const override;
};

class MapEnvironment final : public Environment {
 public:
  // std::less<> lets find take the string_view without building a string.
  std::map<std::string, std::string, std::less<>> values;
  std::optional<std::string> Get(std::string_view name) const override {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
};

}  // namespace moki
