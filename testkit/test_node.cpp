// The test kit's node: a demo node in a fresh temporary directory, its
// files read back, the session record's fields at their offsets.
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "moki/testing.h"
#include "testkit/demo_node.h"

namespace moki::testing {
namespace {

namespace fs = std::filesystem;

// EXITINFO.BBS offsets.
constexpr std::size_t kBaudRate = 0, kUserName = 241, kSecurity = 691, kTimeLeft = 1293,
                      kWantsChat = 1317, kStatusPage = 2263, kExitInfoSize = 2363;

uint16_t Word(const std::string& bytes, std::size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1])
                                                                     << 8);
}

static_assert(static_cast<int>(Bbs::kSynchronetStdio) ==
              static_cast<int>(demo::Bbs::kSynchronetStdio));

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
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make " + pattern);
  path_ = pattern;
  demo::WriteDemoNode(ChoicesFor(options_, path_));
}

TestNode::~TestNode() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::string TestNode::PathOf(std::string_view name) const {
  return (fs::path(path_) / name).string();
}

void TestNode::WriteFile(std::string_view name, std::string_view content) const {
  std::ofstream out(PathOf(name), std::ios::binary | std::ios::trunc);
  out.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!out) throw std::runtime_error("cannot write " + PathOf(name));
}

std::string TestNode::ReadFile(std::string_view name) const {
  std::ifstream in(PathOf(name), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string TestNode::Log() const {
  return ReadFile("RA1.LOG");
}

SessionRecord TestNode::Record() const {
  SessionRecord r;
  r.bytes = ReadFile("EXITINFO.BBS");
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
