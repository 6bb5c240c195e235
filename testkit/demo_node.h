// A small node directory for one caller, for demos and tests: the BBS's
// files as the chosen kind of BBS leaves them (RemoteAccess: Config.RA,
// Modem.RA, EXITINFO.BBS, DORINFO1.DEF, USERON.BBS, Language.Ra and
// ENGLISH.RAL; otherwise DOOR32.SYS, DOOR.SYS or a lone DORINFO1.DEF, or
// the drop files exactly as Envy, ENiGMA½ or Synchronet write them), and
// the fader's own dravik.cfg and dravik.txt. make-demo-node and the door
// authors' test kit both write nodes with it.
#pragma once

#include <cstdint>
#include <string>

namespace moki::demo {

// The order is the test kit's public moki::testing::Bbs.
enum class Bbs {
  kRemoteAccess,
  kDoor32Sys,
  kDoorSys,
  kDorInfo,
  kEnvy,             // door32.sys, door.sys, dorinfo1.def, chain.txt; a pty's local call
  kEnigma,           // the drop file of dropType, no socket
  kSynchronet,       // DOOR32.SYS with the socket handed over, LF line ends
  kSynchronetStdio,  // DOOR32.SYS of its standard I/O mode
};
// ENiGMA½'s dropFileType.
enum class DropType { kDoor32, kDoor, kDorInfo };
enum class Emulation { kPlain, kAnsi, kAvatar };

struct NodeChoices {
  std::string nodeDir;
  Bbs bbs = Bbs::kRemoteAccess;
  unsigned baud = 0;  // 0: the caller at the local keyboard
  unsigned com = 0;   // the caller's COM port; 1 when a baud rate is given
  std::string user = "Demo Caller";
  Emulation emulation = Emulation::kAnsi;
  bool multiLine = true;
  unsigned timeLeft = 60;   // minutes
  unsigned security = 100;  // level
  unsigned lines = 24;      // the caller's screen length
  unsigned node = 1;
  // The socket a drop file names (Envy's caller, Synchronet's pair); -1:
  // the number that BBS's demo uses.
  int socket = -1;
  DropType dropType = DropType::kDoor32;  // for ENiGMA½
  // A .RAL prompt file to use as ENGLISH.RAL instead of the demo's own.
  std::string languageFile;
  // The fader's files.
  int step = 120;
  int hold = 1500;
  std::string exitKey = "q";
  std::string textFile;  // dravik.txt's content from here; empty: the demo text
  // Config.RA's paging hours for every weekday, HH:MM; empty: never set.
  std::string pageStart, pageEnd;
  // PageStat.RA's paging mode (1 by the hours, 2 off, 3 on); 0: no file.
  unsigned pageStatus = 0;
  // RemoteAccess: the system directory WriteDemoSystem wrote, shared with
  // other nodes; empty: the node is a system of its own.
  std::string systemDir;
};

// Checks the choices (throws std::runtime_error naming the one that is
// wrong) and writes the node; the directory is made when it is not there.
void WriteDemoNode(NodeChoices choices);

// A RemoteAccess system directory for several nodes: Config.RA naming it,
// Modem.RA, the language files and a USERON.BBS with no one on line. A node
// written on it (NodeChoices::systemDir) gets its caller's record there,
// at its line, and only its own files (DORINFO1.DEF, EXITINFO.BBS).
void WriteDemoSystem(const std::string& systemDir);

}  // namespace moki::demo
