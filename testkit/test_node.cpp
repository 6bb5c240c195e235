// The test kit's node: a demo node in a fresh temporary directory, its
// files read back, the session record's fields at their offsets.
#include <stdlib.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>

#include "moki/testing.h"
#include "testkit/demo_node.h"

namespace moki::testing {
namespace {

namespace fs = std::filesystem;

// EXITINFO.BBS offsets.
constexpr std::size_t kBaudRate = 0, kUserName = 241, kSecurity = 691, kTimeLeft = 1293,
                      kWantsChat = 1317, kStatusPage = 2263, kExitInfoSize = 2363;

// Reads a 16-bit value with its low byte first: bytes 2C 01 give 0x2C + 0x100 = 300. The casts
// through uint8_t keep a byte of 0x80 or more from sign-extending into the high half. There is no
// bounds check, so at + 1 must lie inside bytes; Record checks the file's size before it calls.
uint16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

// ChoicesFor converts this enum to the demo's by number. An enumerator added ahead of
// kSynchronetStdio in just one of the two stops the build here.
static_assert(static_cast<int>(Bbs::kSynchronetStdio) ==
              static_cast<int>(demo::Bbs::kSynchronetStdio));

// Leaves the node number and system directory at their defaults, which suit a node that stands
// alone; the constructor for a system's node sets both afterwards.
demo::NodeChoices ChoicesFor(const NodeOptions& o, const std::string& path) {
  demo::NodeChoices c;
  c.nodeDir = path;
  c.bbs = static_cast<demo::Bbs>(o.bbs);
  c.emulation = static_cast<demo::Emulation>(o.terminal);
  c.user = o.userName;
  c.timeLeft = o.timeLeft;
  c.security = o.security;
  c.lines = o.screenLength;
  c.languageFile = o.languageFile;
  // A remote caller is 38400 baud on COM port 1; zero in both fields stands for a local one.
  c.baud = o.remoteCaller ? 38400 : 0;
  c.com = o.remoteCaller ? 1 : 0;
  c.pageStart = o.pageStart;
  c.pageEnd = o.pageEnd;
  c.pageStatus = o.pageStatus;
  return c;
}

}  // namespace

TestNode::TestNode(const NodeOptions& options) : options_(options) {
  std::string pattern = (fs::temp_directory_path() / "moki-node-XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so path_ can be taken from pattern only after
  // this call.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
  demo::WriteDemoNode(ChoicesFor(options_, path_));
}

// Adds a node to an existing system. Every check comes before the first write, so a refused node
// leaves no files behind. The node keeps a pointer to the system and uses it again in Log and in
// the destructor, so the system must outlive it.
TestNode::TestNode(TestSystem& system, int number, const NodeOptions& options)
    : options_(options), systemPath_(system.Path()), number_(number), system_(&system) {
  if (number < 1 || number > 255)
    throw std::invalid_argument("node " + std::to_string(number) + " is outside 1 to 255");
  if (system.nodes_.count(number) != 0)
    throw std::invalid_argument("node " + std::to_string(number) + " is taken on this system");
  if (options.bbs != Bbs::kRemoteAccess)
    throw std::invalid_argument("a system's nodes are RemoteAccess nodes");
  // No two nodes of one system may have the same caller; nodes_ maps each node number to its
  // caller's name for this check.
  for (const auto& [other, name] : system.nodes_) {
    if (name == options.userName)
      throw std::invalid_argument("node " + std::to_string(other) + "'s caller is " + name +
                                  " too; give node " + std::to_string(number) +
                                  "'s another userName");
  }
  path_ = (fs::path(systemPath_) / ("node" + std::to_string(number))).string();
  demo::NodeChoices choices = ChoicesFor(options_, path_);
  choices.node = static_cast<unsigned>(number);
  choices.systemDir = systemPath_;
  demo::WriteDemoNode(choices);
  // Registered last: if writing the node throws, the destructor doesn't run, and an earlier entry
  // would keep the number and name taken.
  system.nodes_[number] = options.userName;
}

TestNode::~TestNode() {
  std::error_code ignored;
  // The error_code overload reports failure without throwing, which a destructor must not do.
  fs::remove_all(path_, ignored);
  if (system_ != nullptr) system_->nodes_.erase(number_);
}

std::string TestNode::PathOf(std::string_view name) const {
  return (fs::path(path_) / name).string();
}

void TestNode::WriteFile(std::string_view name, std::string_view content) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

// A file that can't be opened reads as an empty string, not an error. Log and Record build on
// this.
std::string TestNode::ReadFile(std::string_view name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TestNode::Log() const {
  // Nodes of a system log in the system's directory under their own number, so node 3 has RA3.LOG.
  if (system_ != nullptr) return system_->ReadFile("RA" + std::to_string(number_) + ".LOG");
  if (options_.bbs == Bbs::kRemoteAccess) return ReadFile("RA1.LOG");
  // Another BBS's node: the log moki.ini names (from the node directory
  // when not whole), or the runtime's own beside the drop file.
  std::istringstream settings(ReadFile("moki.ini"));
  std::string line;
  while (std::getline(settings, line)) {
    const std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    // For blank text the first erase removes everything, and the second then starts at npos + 1,
    // which is 0, and does nothing.
    auto trim = [](std::string text) {
      const char* blanks = " \t\r";
      text.erase(0, text.find_first_not_of(blanks));
      text.erase(text.find_last_not_of(blanks) + 1);
      return text;
    };
    std::string key = trim(line.substr(0, equals));
    for (char& c : key) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string value = trim(line.substr(equals + 1));
    // The first log line with a value decides. " Log = my.log\r" gives the key "log" and the value
    // "my.log"; "log =" is passed over and the search goes on.
    if (key != "log" || value.empty()) continue;
    // Joining with an absolute value drops path_, so a whole path is used as it stands.
    std::ifstream in(fs::path(path_) / value, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  return ReadFile("MOKI.LOG");
}

TestSystem::TestSystem() {
  std::string pattern = (fs::temp_directory_path() / "moki-system-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
  demo::WriteDemoSystem(path_);
}

// Removes everything below the system's directory, including the directories of nodes still in it.
TestSystem::~TestSystem() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TestSystem::PathOf(std::string_view name) const {
  return (fs::path(path_) / name).string();
}

void TestSystem::WriteFile(std::string_view name, std::string_view content) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

std::string TestSystem::ReadFile(std::string_view name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TestSystem::WhoIsOn(int node) const {
  // USERON.BBS: 214-byte records, the name a string of 35 with its length
  // first, the line at offset 72.
  constexpr std::size_t kRecord = 214, kLine = 72;
  const std::string bytes = ReadFile("USERON.BBS");
  // Whole records only: 428 bytes give records at 0 and 214, and a shorter tail is ignored. A
  // missing file is empty, so the answer is then "".
  for (std::size_t at = 0; at + kRecord <= bytes.size(); at += kRecord) {
    if (static_cast<uint8_t>(bytes[at + kLine]) != node) continue;
    // Caps a length byte above 35 so that the name never runs into the record's next fields.
    const std::size_t length = std::min<std::size_t>(static_cast<uint8_t>(bytes[at]), 35);
    return bytes.substr(at + 1, length);
  }
  return "";
}

// Strips the line ends at the end of the text only; those between lines and trailing blanks stay.
std::string TestSystem::UserDoes(int node) const {
  std::string text = ReadFile("UserDoes." + std::to_string(node));
  while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
  return text;
}

SessionRecord TestNode::Record() const {
  SessionRecord r;
  r.bytes = ReadFile("EXITINFO.BBS");
  // A missing or short file returns early with just bytes filled in. Past this check all the
  // offsets used below are inside the file, the highest being 2263 of at least 2363 bytes.
  if (r.bytes.size() < kExitInfoSize) return r;
  const std::size_t nameLength = static_cast<uint8_t>(r.bytes[kUserName]);
  r.userName = r.bytes.substr(kUserName + 1, std::min<std::size_t>(nameLength, 35));
  r.baudRate = Word(r.bytes, kBaudRate);
  r.security = Word(r.bytes, kSecurity);
  r.timeLeft = Word(r.bytes, kTimeLeft);
  r.statusPage = static_cast<uint8_t>(r.bytes[kStatusPage]);
  r.wantsChat = r.bytes[kWantsChat] != 0;
  return r;
}

}  // namespace moki::testing
