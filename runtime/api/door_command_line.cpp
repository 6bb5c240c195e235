// The door's command line, as a table of options; see door_command_line.h.
#include "runtime/api/door_command_line.h"

#include <optional>

namespace moki {
namespace {

// Turns the arguments into one DoorCommandLine in a single pass. Parse looks each option up in
// kOptions, and the entry's Value picks how Take checks and stores what was given. Bare arguments
// are only collected on the way and judged after the last one, because whether a number is a node
// depends on a -D that may come later. The first error ends the work, and --help, --version and
// --check become an action only once everything else has passed.
enum class Value { kDropFile, kNode, kSocket, kSetting };

struct OptionInfo {
  std::string_view name;
  Value value;
  // Null for kDropFile, whose case in Take never reads it.
  const char* setting;  // the environment setting it becomes
};

// -S and --line both write MOKI_LINE, so the later of the two on the command line stands.
constexpr OptionInfo kOptions[] = {
    {"-D", Value::kDropFile, nullptr},
    {"-N", Value::kNode, "MOKI_NODE"},
    {"-S", Value::kSocket, "MOKI_LINE"},
    {"--line", Value::kSetting, "MOKI_LINE"},
    {"--charset", Value::kSetting, "MOKI_CHARSET"},
    {"--console", Value::kSetting, "MOKI_CONSOLE"},
    {"--config", Value::kSetting, "MOKI_CONFIG"},
};

// Five digits at most keep std::stoi within int, so callers test this before converting. "00002"
// passes; "123456" and empty text do not.
bool AllDigits(std::string_view text) {
  if (text.empty() || text.size() > 5) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

const OptionInfo* Named(std::string_view name) {
  for (const OptionInfo& info : kOptions)
    if (info.name == name) return &info;
  return nullptr;
}

// Keeps references to the arguments and the file test, so it must not outlive the call that made
// it.
class Parser {
 public:
  Parser(const std::vector<std::string>& args, const PathThere& there)
      : args_(args), there_(there) {}

  DoorCommandLine Parse() {
    bool optionsEnd = false;
    // The index is a member because Option moves it on when it takes the next argument as a value.
    for (i_ = 0; i_ < args_.size() && result_.action != DoorCommandLine::Action::kBad; ++i_) {
      const std::string& arg = args_[i_];
      if (optionsEnd || arg.empty() || arg[0] != '-' || arg == "-") {
        Positional(arg);
      } else if (arg == "--") {
        optionsEnd = true;
      } else if (arg == "--help") {
        help_ = true;
      } else if (arg == "--version") {
        version_ = true;
      } else if (arg == "--check") {
        check_ = true;
      } else {
        Option(arg);
      }
    }
    // An error outranks --help: "--help --bogus" answers kBad.
    if (result_.action == DoorCommandLine::Action::kBad) return result_;
    TakePositionals();
    if (result_.action == DoorCommandLine::Action::kBad) return result_;
    if (help_) {
      result_.action = DoorCommandLine::Action::kHelp;
    } else if (version_) {
      result_.action = DoorCommandLine::Action::kVersion;
    } else if (check_) {
      result_.action = DoorCommandLine::Action::kCheck;
    }
    return result_;
  }

 private:
  void Option(const std::string& arg) {
    std::string name = arg;
    std::optional<std::string> value;
    // Split at the first "=", so "--line=a=b" has the value "a=b". "--line=" has an empty value,
    // which still counts as given and leaves the next argument alone.
    if (const std::size_t equals = arg.find('='); arg.starts_with("--") && equals != arg.npos) {
      name = arg.substr(0, equals);
      value = arg.substr(equals + 1);
    } else if (!arg.starts_with("--") && arg.size() > 2) {
      name = arg.substr(0, 2);  // -N2, or -N=2
      value = arg.substr(arg[2] == '=' ? 3 : 2);
    }
    const OptionInfo* info = Named(name);
    if (info == nullptr) {
      Bad("unknown option '" + name + "'");
      return;
    }
    if (!value) {
      if (i_ + 1 >= args_.size()) {
        Bad(name + " needs a value");
        return;
      }
      // The next argument is taken whatever it looks like: in "-N --check" the value is "--check",
      // which Take then refuses as a node.
      value = args_[++i_];
    }
    Take(*info, *value);
  }

  void Take(const OptionInfo& info, const std::string& value) {
    const std::string name(info.name);
    switch (info.value) {
      case Value::kDropFile:
        if (value.empty()) return Bad(name + " needs a drop file's path");
        // The same path given twice is accepted; the comparison is of the text alone.
        if (!dropFile_.empty() && dropFile_ != value) return Bad("two drop files named");
        dropFile_ = value;
        return;
      case Value::kNode:
        if (!AllDigits(value) || std::stoi(value) < 1 || std::stoi(value) > 255)
          return Bad(name + " takes a node number from 1 to 255, not '" + value + "'");
        // Converting to a number and back drops leading zeros, so "007" is stored as "7". A
        // repeated -N overwrites the one before.
        result_.settings[info.setting] = std::to_string(std::stoi(value));
        return;
      case Value::kSocket:
        if (!AllDigits(value)) return Bad(name + " takes a descriptor number, not '" + value + "'");
        result_.settings[info.setting] = "fd:" + std::to_string(std::stoi(value));
        return;
      case Value::kSetting:
        result_.settings[info.setting] = value;
        return;
    }
  }

  void Positional(const std::string& arg) { positionals_.push_back(arg); }

  // One drop file's path, or a bare node number where no file of that name
  // is: Envy starts a door with the node as its only argument.
  void TakePositionals() {
    if (positionals_.size() > 1)
      return Bad("more than one drop file named ('" + positionals_[1] + "')");
    if (positionals_.empty()) {
      result_.dropFile = dropFile_;
      return;
    }
    const std::string& arg = positionals_[0];
    // With -D given, a bare number is not tried as a node; it is compared with the -D path as a
    // second drop file. A node found here leaves result_.dropFile empty.
    if (dropFile_.empty() && AllDigits(arg) && !there_(arg)) {
      const int node = std::stoi(arg);
      if (node < 1 || node > 255) return Bad("node number " + arg + " is not from 1 to 255");
      result_.settings.emplace("MOKI_NODE", std::to_string(node));  // -N wins
      return;
    }
    if (!dropFile_.empty() && dropFile_ != arg) return Bad("two drop files named");
    result_.dropFile = arg;
  }

  void Bad(std::string error) {
    result_.action = DoorCommandLine::Action::kBad;
    result_.error = std::move(error);
  }

  const std::vector<std::string>& args_;
  const PathThere& there_;
  std::size_t i_ = 0;
  std::vector<std::string> positionals_;
  std::string dropFile_;
  bool help_ = false, version_ = false, check_ = false;
  DoorCommandLine result_;
};

}  // namespace

// The extern declaration in the header gives this constant external linkage; a namespace-scope
// const would otherwise be private to this source.
const std::string_view kDoorOptionsHelp =
    "  -D FILE             the drop file (the same as DROPFILE)\n"
    "  -N NUMBER           the node number (the same as a bare NODE)\n"
    "  -S HANDLE           the caller's line is this inherited socket\n"
    "  --line SETTING      the caller's line, as MOKI_COMn takes it\n"
    "  --charset NAME      the caller's character set: cp437, utf8 or auto\n"
    "  --console DEVICE    the sysop's terminal, or none\n"
    "  --config FILE       the settings file (moki.ini)\n"
    "Each option also as --opt=VALUE; they win over the environment.\n";

DoorCommandLine ParseDoorCommandLine(const std::vector<std::string>& args, const PathThere& there) {
  return Parser(args, there).Parse();
}

}  // namespace moki
