// The built door on a call it cannot take, or cannot hand back: each ends
// with its exit code (never 0, which a BBS reads as a call that ran), tells
// the sysop on standard error, and leaves the same in the log with the drop
// file and the reason, for a BBS that drops the door's standard error.
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <functional>

#include "e2e/door_node.h"
#include "e2e/file_wait.h"
#include "support/exit_codes.h"

namespace moki::e2e {
namespace {

// A loopback socket bound to a port of its own, listening or not.
struct BoundPort {
  explicit BoundPort(bool listening) {
    fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in at{};
    at.sin_family = AF_INET;
    at.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof at;
    if (bind(fd, reinterpret_cast<sockaddr*>(&at), size) != 0) ADD_FAILURE() << "bind";
    if (listening && listen(fd, 1) != 0) ADD_FAILURE() << "listen";
    getsockname(fd, reinterpret_cast<sockaddr*>(&at), &size);
    port = ntohs(at.sin_port);
  }
  ~BoundPort() { close(fd); }
  int fd = -1;
  uint16_t port = 0;
};

class StartFailure : public DoorNodeTest {
 protected:
  DoorProcess Start(std::vector<std::string> args, std::map<std::string, std::string> env) {
    env.emplace("MOKI_CONSOLE", "none");
    env.emplace("PATH", "/usr/bin:/bin");
    args.insert(args.begin(), node / "dravik");
    return DoorProcess(node.path(), args, env);
  }
  void SetConfigVersion(uint16_t version) {
    std::string config = node.ReadFile("Config.RA");
    config[0] = static_cast<char>(version & 0xFF);
    config[1] = static_cast<char>(version >> 8);
    node.WriteFile("Config.RA", config);
  }
  // A node with the fader's files and a DOOR32.SYS, no RemoteAccess.
  void Door32Node(const std::string& door32) {
    MakeNode();
    for (const char* name : {"Config.RA", "Modem.RA", "EXITINFO.BBS", "DORINFO1.DEF", "USERON.BBS"})
      std::filesystem::remove(node / name);
    node.WriteFile("DOOR32.SYS", door32);
  }
};

// A descriptor no process here has open.
constexpr const char* kDoor32Socket987 =
    "2\r\n987\r\n38400\r\nSome BBS\r\n3\r\nAnn Caller\r\nAnnie\r\n110\r\n45\r\n1\r\n2\r\n";
const std::string kNoCallWhy =
    "no BBS found, or its drop file or session record unreadable, exit code 66";
const std::string kLineWhy = "the caller's line cannot be opened, exit code 69";
const std::string kConfigWhy = "a configuration that cannot be used, exit code 78";

TEST_F(StartFailure, EachEndsWithItsCodeAndLeavesItsLineInTheLog) {
  BoundPort listening(true);
  BoundPort closed(false);
  struct Case {
    const char* title;
    std::function<void()> make;
    std::vector<std::string> args;
    std::map<std::string, std::string> env;
    int exitCode;
    std::string message;  // on standard error and in the log
    std::string log;      // the log file's name in the node
    std::string why;      // the log's last line, after "The call could not start ("
  };
  const std::string rec = "session record " + node / "EXITINFO.BBS";
  const std::string door32 = "drop file " + node / "DOOR32.SYS";
  const Case cases[] = {
      {"no BBS at all",
       [] {},
       {},
       {},
       exit_code::kNoCall,
       "No BBS system detected, halting !",
       "MOKI.LOG",
       kNoCallWhy + "); no drop file found in " + node.path() + "/"},
      {"a drop file named but missing",
       [] {},
       {"/nowhere/DOOR32.SYS"},
       {},
       exit_code::kNoCall,
       "Error opening DOOR32.SYS!",
       "MOKI.LOG",
       kNoCallWhy + "); drop file /nowhere/DOOR32.SYS"},
      {"an incompatible Config.RA",
       [&] {
         MakeNode();
         SetConfigVersion(0x100);
         std::filesystem::remove(node / "DORINFO1.DEF");
       },
       {},
       {},
       exit_code::kBadConfiguration,
       "Incompatible Remote Access version",
       "MOKI.LOG",  // a Config.RA of another version names no log to trust
       kConfigWhy + "); no drop file found in " + node.path() + "/"},
      {"a Config.RA that cannot be opened",
       [&] {
         MakeNode();
         std::filesystem::remove(node / "Config.RA");
         std::filesystem::remove(node / "DORINFO1.DEF");
         std::filesystem::create_directory(node / "Config.RA");
       },
       {},
       {},
       exit_code::kBadConfiguration,
       "Error opening CONFIG.RA!",
       "MOKI.LOG",
       kConfigWhy + "); no drop file found in " + node.path() + "/"},
      {"no EXITINFO.BBS",
       [&] {
         MakeNode();
         std::filesystem::remove(node / "EXITINFO.BBS");
       },
       {},
       {},
       exit_code::kNoCall,
       "Error opening EXITINFO.BBS! (READ)",
       "RA1.LOG",
       kNoCallWhy + "); " + rec},
      {"a device that is not there",
       [&] {
         MakeNode({"--baud", "38400", "--com", "1"});
       },
       {},
       {{"MOKI_COM1", "/nonexistent/tty"}},
       exit_code::kLineUnavailable,
       "MOKI_COM1=/nonexistent/tty: no such device",
       "RA1.LOG",
       kLineWhy + "); " + rec},
      {"a device that is no terminal",
       [&] {
         MakeNode({"--baud", "38400", "--com", "1"});
       },
       {},
       {{"MOKI_COM1", "/dev/null"}},
       exit_code::kLineUnavailable,
       "MOKI_COM1=/dev/null: not a terminal",
       "RA1.LOG",
       kLineWhy + "); " + rec},
      {"a malformed line setting",
       [&] {
         MakeNode({"--baud", "38400", "--com", "1"});
       },
       {},
       {{"MOKI_COM1", "serial-port-one"}},
       exit_code::kBadConfiguration,
       "MOKI_COM1=serial-port-one: malformed line setting",
       "RA1.LOG",
       kConfigWhy + "); " + rec},
      {"a DOOR32.SYS socket not inherited",
       [&] { Door32Node(kDoor32Socket987); },
       {},
       {},
       exit_code::kLineUnavailable,
       "the BBS's socket 987: descriptor not open",
       "MOKI.LOG",
       kLineWhy + "); " + door32},
      {"a port in use",
       [&] {
         MakeNode({"--baud", "38400", "--com", "1"});
       },
       {},
       {{"MOKI_COM1", "listen:127.0.0.1:" + std::to_string(listening.port)}},
       exit_code::kLineUnavailable,
       ": port in use",
       "RA1.LOG",
       kLineWhy + "); " + rec},
      {"a connection refused",
       [&] {
         MakeNode({"--baud", "38400", "--com", "1"});
       },
       {},
       {{"MOKI_COM1", "connect:127.0.0.1:" + std::to_string(closed.port)}},
       exit_code::kLineUnavailable,
       ": connection refused",
       "RA1.LOG",
       kLineWhy + "); " + rec},
      {"an unknown host",
       [&] {
         MakeNode({"--baud", "38400", "--com", "1"});
       },
       {},
       {{"MOKI_COM1", "connect:no-such-host.invalid:23"}},
       exit_code::kLineUnavailable,
       ": unknown host",
       "RA1.LOG",
       kLineWhy + "); " + rec},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.title);
    std::filesystem::remove_all(node.path());
    std::filesystem::create_directories(node.path());
    std::filesystem::copy_file(DRAVIK_BINARY, node / "dravik");
    c.make();
    DoorProcess door = Start(c.args, c.env);
    EXPECT_EQ(door.Wait(), c.exitCode) << door.Stderr();
    EXPECT_NE(door.Stderr().find(c.message), std::string::npos) << door.Stderr();
    const std::string log = node.ReadFile(c.log);
    EXPECT_NE(log.find(c.message), std::string::npos) << log;
    EXPECT_TRUE(log.ends_with(" The call could not start (" + c.why + "\r\n")) << log;
  }
}

// The caller's time and changes are lost: the BBS must not read the end as
// a call handed back.
TEST_F(StartFailure, ARecordThatCannotBeWrittenBackEndsWith74) {
  MakeNode({"--step", "300", "--hold", "300"});
  DoorProcess door = Start({}, {});
  ASSERT_TRUE(WaitForFileIn(node.path(), "UserDoes.1"));
  std::filesystem::remove(node / "EXITINFO.BBS");
  door.Signal(SIGTERM);
  EXPECT_EQ(door.Wait(), exit_code::kRecordNotWritten) << door.Stderr();
  const std::string message = "Error while opening: " + node / "EXITINFO.BBS" + " (Write)";
  EXPECT_NE(door.Stderr().find(message), std::string::npos) << door.Stderr();
  EXPECT_NE(node.ReadFile("RA1.LOG").find(message), std::string::npos) << node.ReadFile("RA1.LOG");
}

}  // namespace
}  // namespace moki::e2e
