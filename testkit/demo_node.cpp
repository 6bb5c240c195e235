// Writing a demo node: the record offsets are the BBS's file layouts.
#include "testkit/demo_node.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

#include "support/record_bytes.h"

namespace moki::demo {
namespace {

namespace fs = std::filesystem;

// The default content of dravik.txt. WriteDoorFiles adds the CR LF to each entry, so the strings
// carry no line ends of their own, and NodeChoices::textFile replaces the whole list.
const char* const kDemoText[] = {
    "Welcome to the fader demo",     "Every line fades in from dark grey",
    "through grey to bright white,", "holds for a moment,",
    "and fades out again to black.", "Press q to leave early.",
};

// Replaces what an earlier run left, since trunc empties the file first. A failed open and a
// failed write both leave the stream in a failed state, so the one test after the write reports
// either with the path.
void WriteBytes(const fs::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const fs::path& path, const std::string& text) {
  WriteBytes(path, text.data(), text.size());
}

// The last line gets its CR LF too, and an empty string becomes a blank line. The drop files
// depend on that: a field is known by its line's position, so an empty one must still take up a
// line.
std::string Lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\r\n";
  return text;
}

// A name without a space comes back whole, because find then gives npos and substr takes that as
// "to the end". "Demo Caller" gives "Demo".
std::string FirstName(const std::string& user) {
  return user.substr(0, user.find(' '));
}

// Everything after the first space, so "Demo Caller Two" gives "Caller Two". The npos test is
// needed: npos + 1 wraps to 0, and a one-word name would then be returned as the last name as
// well.
std::string LastName(const std::string& user) {
  const std::size_t space = user.find(' ');
  return space == std::string::npos ? "" : user.substr(space + 1);
}

// Expects nodeDir absolute and without a slash at its end, as WriteDemoNode and WriteDemoSystem
// leave it, because the system path is made by adding one. Also used for a shared system, where
// nodeDir is the system directory.
void WriteConfig(const NodeChoices& o) {
  RecordBytes<6331> config;
  config.SetU16(0, 0x0200);  // VersionId
  std::string system = o.nodeDir + "/";
  config.SetStr(1056, 255, system);  // SystemPath
  // The field holds 60 characters and the name takes 8, so the full path fits up to a system path
  // of 52. Beyond that the bare name is stored rather than a path cut short.
  std::string log = system + "RA*N.LOG";
  config.SetStr(1410, 60, log.size() <= 60 ? log : "RA*N.LOG");  // LogFileName
  config.SetU8(1524, 15);                                        // StatusForeground
  config.SetU8(1525, 1);                                         // StatusBackground
  config.SetU8(1538, o.multiLine ? 1 : 0);                       // MultiLine
  // Seven strings of at most 5 characters, 6 bytes apart: the start hours lie at 595, 601 and so
  // on to 631, and end just before the end hours begin at 637.
  for (std::size_t day = 0; day < 7; ++day) {
    config.SetStr(595 + 6 * day, 5, o.pageStart);  // PageStart, Sunday first
    config.SetStr(637 + 6 * day, 5, o.pageEnd);    // PageEnd
  }
  WriteBytes(fs::path(o.nodeDir) / "Config.RA", config.bytes.data(), config.kSize);
  // No field of this record is set; the file is there with its full length of 1159 bytes.
  RecordBytes<1159> modem;
  WriteBytes(fs::path(o.nodeDir) / "Modem.RA", modem.bytes.data(), modem.kSize);
}

// The narrowing casts lose nothing, because Check has already refused values that do not fit 16
// bits. It must therefore run before this.
void WriteExitInfo(const NodeChoices& o) {
  RecordBytes<2363> info;
  info.SetU16(0, static_cast<uint16_t>(o.baud));                     // BaudRate
  info.SetStr(241, 35, o.user);                                      // UserName
  info.SetStr(277, 25, "Linuxville");                                // Location
  info.SetStr(507, 35, "Demo");                                      // Handle
  // The emulation is spread over two bytes, of which at most one gets its bit: a plain caller has
  // 0 in both.
  info.SetU8(675, o.emulation == Emulation::kAnsi ? 0x08 : 0x00);    // Attributes1: ANSI
  info.SetU8(676, o.emulation == Emulation::kAvatar ? 0x02 : 0x00);  // Attributes2: AVATAR
  info.SetU16(691, static_cast<uint16_t>(o.security));               // Security
  info.SetU16(723, static_cast<uint16_t>(o.lines));                  // ScreenLength
  info.SetU8(1156, 1);                                               // Language
  info.SetU8(1157, 1);                                               // DateFormat
  info.SetU16(1293, static_cast<uint16_t>(o.timeLeft));              // TimeLeft
  info.SetU8(2263, 10);                                              // StatusPage: none
  WriteBytes(fs::path(o.nodeDir) / "EXITINFO.BBS", info.bytes.data(), info.kSize);
}

// Shared by the RemoteAccess node and the lone DORINFO1.DEF. With baud 0 and no port chosen the
// port line reads COM0; a caller with a baud rate has at least COM1, since Check raises the 0.
std::string DorInfoText(const NodeChoices& o) {
  // The comparison's bool serves as the number: AVATAR gives 2, ANSI true and so 1, plain false
  // and so 0.
  const int emulation = o.emulation == Emulation::kAvatar ? 2 : o.emulation == Emulation::kAnsi;
  return Lines({"Demo BBS", "Sys", "Op", "COM" + std::to_string(o.com),
                std::to_string(o.baud) + " BAUD,N,8,1", "0", FirstName(o.user), LastName(o.user),
                "Linuxville", std::to_string(emulation), std::to_string(o.security),
                std::to_string(o.timeLeft)});
}

void WriteRemoteAccessFiles(const NodeChoices& o) {
  WriteText(fs::path(o.nodeDir) / "DORINFO1.DEF", DorInfoText(o));
  RecordBytes<214> useron;
  useron.SetStr(0, 35, o.user);                                              // Name
  useron.SetStr(36, 35, "Demo");                                             // Handle
  useron.SetU8(72, static_cast<uint8_t>(o.systemDir.empty() ? 1 : o.node));  // Line
  useron.SetStr(75, 25, "Linuxville");
  if (o.systemDir.empty()) {
    WriteBytes(fs::path(o.nodeDir) / "USERON.BBS", useron.bytes.data(), useron.kSize);
    return;
  }
  // A shared system: the record at the node's line, the file grown with
  // empty records up to it.
  const fs::path path = fs::path(o.systemDir) / "USERON.BBS";
  // Nodes count from 1 and records from 0, so node 3 starts at 2 * 214 = 428. Check refuses node
  // 0, for which the unsigned subtraction would wrap.
  const std::uintmax_t at = std::uintmax_t{o.node - 1} * useron.kSize;
  std::error_code error;
  // A file already long enough is left alone, so the other nodes' records stay. For a missing file
  // file_size returns the largest value, the resize is skipped, and the open below fails.
  if (fs::file_size(path, error) < at) fs::resize_file(path, at);
  // Opening with in as well as out keeps the content, where out alone would empty the file. This
  // mode does not create a file either, so WriteDemoSystem must have made USERON.BBS before.
  std::fstream out(path, std::ios::binary | std::ios::in | std::ios::out);
  out.seekp(static_cast<std::streamoff>(at));
  out.write(reinterpret_cast<const char*>(useron.bytes.data()), useron.kSize);
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteDoor32Sys(const NodeChoices& o) {
  const int emulation = o.emulation == Emulation::kAvatar ? 2 : o.emulation == Emulation::kAnsi;
  WriteText(fs::path(o.nodeDir) / "DOOR32.SYS",
            Lines({o.baud == 0 ? "0" : "1", "0", std::to_string(o.baud), "Demo BBS", "1", o.user,
                   "Demo", std::to_string(o.security), std::to_string(o.timeLeft),
                   std::to_string(emulation), "1"}));
}

// 52 lines whose positions matter here as well: WriteEnvyFiles and WriteEnigmaFile overwrite
// entries by index. Counted from 0, 17 is the time left in seconds, 18 the same in minutes and 19
// the graphics mode, so a line put in before them shifts what those callers change.
std::vector<std::string> DoorSysLines(const NodeChoices& o, const std::string& com,
                                      const std::string& baud, const std::string& node) {
  // clang-format off
  return {
      com, baud, "8", node, baud, "Y", "Y", "Y", "Y", o.user, "Linuxville",
      "555 0100", "555 0101", "", std::to_string(o.security), "1", "01/02/26",
      std::to_string(o.timeLeft * 60), std::to_string(o.timeLeft),
      o.emulation == Emulation::kPlain ? "NG" : "GR", std::to_string(o.lines), "N",
      "1", "1", "12/31/99", "1", "Z", "0", "0", "0", "9999", "01/01/80", "C:\\BBS\\",
      "C:\\BBS\\GEN\\", "Sysop", "Demo", "00:00", "Y", "N", "Y", "7", "0", "01/01/26",
      "12:00", "11:00", "99", "0", "0", "0", "", "0", "0"};
  // clang-format on
}

void WriteDoorSys(const NodeChoices& o) {
  WriteText(
      fs::path(o.nodeDir) / "DOOR.SYS",
      Lines(DoorSysLines(o, "COM" + std::to_string(o.com) + ":", std::to_string(o.baud), "1")));
}

// As Lines, but with the line end given by the caller, for files that end their lines with LF
// alone.
std::string Joined(const std::vector<std::string>& lines, const char* end) {
  std::string text;
  for (const std::string& line : lines) text += line + end;
  return text;
}

std::string Number(unsigned n) {
  return std::to_string(n);
}

// An AVATAR caller counts as ANSI here; plain is the one emulation that gives 0.
std::string Ansi(const NodeChoices& o) {
  return o.emulation == Emulation::kPlain ? "0" : "1";
}

// Envy: all four files on every call, lower case, CR LF; DOOR32.SYS's
// comm type 0 (the door runs on Envy's pty) and the caller's socket, which
// Envy goes on reading itself.
void WriteEnvyFiles(const NodeChoices& o) {
  const fs::path dir(o.nodeDir);
  // The sign is tested before the cast, since -1 as unsigned would print as a huge number. Without
  // a chosen socket the file names 5.
  const std::string socket = Number(o.socket < 0 ? 5 : static_cast<unsigned>(o.socket));
  WriteText(dir / "door32.sys",
            Lines({"0", socket, "38400", "Envy 1.0", "1", o.user, "Demo", Number(o.security),
                   Number(o.timeLeft), Ansi(o), Number(o.node)}));
  std::vector<std::string> doorSys = DoorSysLines(o, "COM1:", "38400", Number(o.node));
  // Set for a plain caller too, for whom DoorSysLines put NG here. The files with Ansi(o) still
  // tell the two apart.
  doorSys[19] = "GR";
  WriteText(dir / "door.sys", Lines(doorSys));
  // Not DorInfoText: the port and speed are fixed, the emulation is 1 whatever was chosen, and a
  // thirteenth line follows the time.
  WriteText(dir / "dorinfo1.def", Lines({"Demo BBS", "Sys", "Op", "COM1", "115200 BAUD,N,8,1", "0",
                                         FirstName(o.user), LastName(o.user), "Linuxville", "1",
                                         Number(o.security), Number(o.timeLeft), "-1"}));
  // The time left is in seconds in this file, while door32.sys and dorinfo1.def give minutes.
  WriteText(dir / "chain.txt", Lines({"1",
                                      "Demo",
                                      o.user,
                                      "",
                                      "0",
                                      "M",
                                      "0",
                                      "01/01/26",
                                      "80",
                                      "24",
                                      Number(o.security),
                                      "0",
                                      "0",
                                      Ansi(o),
                                      "1",
                                      Number(o.timeLeft * 60),
                                      "",
                                      "",
                                      "",
                                      "38400",
                                      Number(o.node)}));
}

// ENiGMA½'s DORINFOn.DEF: n the node, 0 for node 10, letters from a for
// the nodes above.
std::string EnigmaDorInfoName(unsigned node) {
  // Node 9 gives '9', node 10 '0', node 11 'a' and node 36 'z'. Check refuses higher nodes for
  // this drop file, as the sum would run past the letters.
  char n = node < 10    ? static_cast<char>('0' + node)
           : node == 10 ? '0'
                        : static_cast<char>('a' + node - 11);
  // The std::string comes first on purpose: a literal plus a char would move a pointer instead of
  // joining text.
  return std::string("DORINFO") + n + ".DEF";
}

// ENiGMA½: the file of the door's dropFileType; no socket to share (the
// door connects back, or runs on its pty); 546 minutes; ANSI.
void WriteEnigmaFile(const NodeChoices& o) {
  const fs::path dir(o.nodeDir);
  switch (o.dropType) {
    case DropType::kDoor32:
      WriteText(dir / "DOOR32.SYS", Lines({"2", "-1", "115200", "Demo BBS", "1", o.user, "Demo",
                                           Number(o.security), "546", "1", Number(o.node)}));
      return;
    case DropType::kDorInfo:
      // Both name lines hold "Demo"; o.user does not appear in this file.
      WriteText(dir / EnigmaDorInfoName(o.node),
                Lines({"Demo BBS", "sysop", "sysop", "COM1", "57600", "0", "Demo", "Demo",
                       "Linuxville", "2", Number(o.security), "546", "-1"}));
      return;
    case DropType::kDoor: {
      // Starts from the common lines and then replaces the minutes and the graphics mode by index,
      // so a plain caller gets GR as well.
      std::vector<std::string> doorSys = DoorSysLines(o, "COM1:", "115200", Number(o.node));
      doorSys[18] = "546";
      doorSys[19] = "GR";
      WriteText(dir / "DOOR.SYS", Lines(doorSys));
      return;
    }
  }
}

// Synchronet: DOOR32.SYS in the node directory, upper case, LF alone; comm
// type 2 with the socket of its loopback pair, or 0 and -1 in its standard
// I/O mode; ANSI also for a UTF-8 caller.
void WriteSynchronetDoor32(const NodeChoices& o, bool socketMode) {
  // In standard I/O mode a chosen o.socket is ignored and -1 written. In socket mode a negative
  // o.socket stands for 16.
  const std::string socket =
      socketMode ? Number(o.socket < 0 ? 16 : static_cast<unsigned>(o.socket)) : "-1";
  WriteText(
      fs::path(o.nodeDir) / "DOOR32.SYS",
      Joined({socketMode ? "2" : "0", socket, "38400", "Synchronet BBS for Linux  Version 3.22a",
              "1", o.user, "Demo", Number(o.security), Number(o.timeLeft), Ansi(o), Number(o.node)},
             "\n"));
}

// One language, English, whose prompt file holds the More prompt of display
// files in yellow (a key-list prompt: the colour goes after its keys).
void WriteLanguageFiles(const NodeChoices& o) {
  RecordBytes<466> language;
  language.SetStr(0, 20, "English");           // Name
  language.SetStr(22, 60, "ENGLISH.RAL");      // PromptFileName, beside the door
  language.SetStr(144, 255, o.nodeDir + "/");  // TextPath
  WriteBytes(fs::path(o.nodeDir) / "Language.Ra", language.bytes.data(), language.kSize);
  // A given prompt file is copied under the name the language record holds, and nothing is built.
  // Overwriting lets a node be written again into the same directory, where the copy would
  // otherwise throw.
  if (!o.languageFile.empty()) {
    fs::copy_file(o.languageFile, fs::path(o.nodeDir) / "ENGLISH.RAL",
                  fs::copy_options::overwrite_existing);
    return;
  }
  constexpr uint16_t kMorePrompt = 68;
  const std::string more = std::string("\x0e") + "YN= Continue? [Yes/no/=]\xff";
  // The head of the file: a count word, then one position word for each of the 68 prompts, 2 + 136
  // = 138 bytes. The prompts follow it, so the first lies at 138.
  std::string ral(2 + 2 * kMorePrompt, '\0');
  // Stores a 16-bit value low byte first, whatever the machine's own order: 205 becomes CD 00.
  auto word = [&](std::size_t at, std::size_t value) {
    ral[at] = static_cast<char>(value & 0xFF);
    ral[at + 1] = static_cast<char>(value >> 8);
  };
  word(0, kMorePrompt);
  // Every prompt but the last is empty (a colour byte 0 and no text); the
  // file is smaller than 255 bytes, so each stored place is its position.
  for (uint16_t n = 1; n < kMorePrompt; ++n) {
    // The position must be taken before the byte is added. Prompt 1 is at 138 and prompt 67 at
    // 204, one byte each.
    word(2 * n, ral.size());
    ral.push_back('\0');
  }
  // The size is now 205, where the More prompt begins. Its 26 bytes bring the file to 231.
  word(2 * kMorePrompt, ral.size());
  ral += more;
  WriteText(fs::path(o.nodeDir) / "ENGLISH.RAL", ral);
}

// Written for every kind of BBS, after that BBS's own files. The configuration is one comment line
// and then three values known by their order.
void WriteDoorFiles(const NodeChoices& o) {
  std::string cfg = "; dravik fader: step delay, hold delay (ms), exit key\r\n" +
                    std::to_string(o.step) + "\r\n" + std::to_string(o.hold) + "\r\n" + o.exitKey +
                    "\r\n";
  WriteText(fs::path(o.nodeDir) / "dravik.cfg", cfg);
  std::string text;
  if (o.textFile.empty()) {
    for (const char* line : kDemoText) text += std::string(line) + "\r\n";
  } else {
    // Read in binary, so the text's line ends and bytes reach dravik.txt unchanged. All of it is
    // in memory before WriteText empties the target, so textFile may name the node's own
    // dravik.txt.
    std::ifstream in(o.textFile, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + o.textFile);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  WriteText(fs::path(o.nodeDir) / "dravik.txt", text);
}

// Runs before anything is created, so a refused choice leaves no files. It also fills in the port,
// which is why it takes the choices by non-const reference. The numbers it limits are unsigned, so
// an upper bound is enough wherever 0 is allowed.
void Check(NodeChoices& o) {
  if (o.nodeDir.empty()) throw std::runtime_error("no node directory");
  if (o.baud > 65535) throw std::runtime_error("--baud must fit 16 bits");
  if (o.lines > 65535) throw std::runtime_error("--lines must fit 16 bits");
  if (o.timeLeft > 32767) throw std::runtime_error("--time-left must be 0 to 32767");
  if (o.security > 65535) throw std::runtime_error("--security must fit 16 bits");
  if (o.com > 9) throw std::runtime_error("--com must be 0 to 9");
  if (o.node < 1 || o.node > 255) throw std::runtime_error("--node must be 1 to 255");
  if (o.bbs == Bbs::kEnigma && o.dropType == DropType::kDorInfo && o.node > 36)
    throw std::runtime_error("ENiGMA's DORINFOn.DEF names nodes up to 36");
  // A baud rate means a caller on a line, which needs a port: baud 38400 with com 0 becomes COM1.
  // With baud 0 the port stays as given.
  if (o.baud != 0 && o.com == 0) o.com = 1;
  if (o.bbs == Bbs::kDoorSys && o.emulation == Emulation::kAvatar)
    throw std::runtime_error("DOOR.SYS has no AVATAR callers");
  // Five characters is what Config.RA's fields hold. Only the length is tested, and an empty
  // string passes as hours not set.
  for (const std::string* hours : {&o.pageStart, &o.pageEnd})
    if (hours->size() > 5) throw std::runtime_error("paging hours are HH:MM");
  if (o.pageStatus > 3) throw std::runtime_error("the paging mode is 1, 2 or 3");
}

}  // namespace

// Takes its own copy of the choices, since Check and the path steps below change it. A write that
// fails midway throws and leaves the files written so far.
void WriteDemoNode(NodeChoices o) {
  Check(o);
  fs::create_directories(o.nodeDir);
  // A path given as "nodes/1/" keeps its last slash through normalising. It is taken off here
  // because the writers add one themselves, and the stored paths would otherwise hold two.
  o.nodeDir = fs::absolute(o.nodeDir).lexically_normal().string();
  if (!o.nodeDir.empty() && o.nodeDir.back() == '/') o.nodeDir.pop_back();
  switch (o.bbs) {
    case Bbs::kRemoteAccess:
      // On a shared system these files are already in systemDir, put there by WriteDemoSystem, and
      // the node gets no copies.
      if (o.systemDir.empty()) {
        WriteConfig(o);
        WriteLanguageFiles(o);
      }
      // On a shared system the mode goes into the common directory, so it holds for all its nodes
      // and the last node written with a mode decides.
      if (o.pageStatus != 0) {
        const std::string line = std::to_string(o.pageStatus) + "\r\n";
        const fs::path dir = o.systemDir.empty() ? fs::path(o.nodeDir) : fs::path(o.systemDir);
        WriteBytes(dir / "PageStat.RA", line.data(), line.size());
      }
      WriteExitInfo(o);
      WriteRemoteAccessFiles(o);
      break;
    case Bbs::kDoor32Sys:
      WriteDoor32Sys(o);
      break;
    case Bbs::kDoorSys:
      WriteDoorSys(o);
      break;
    case Bbs::kDorInfo:
      WriteText(fs::path(o.nodeDir) / "DORINFO1.DEF", DorInfoText(o));
      break;
    case Bbs::kEnvy:
      WriteEnvyFiles(o);
      break;
    case Bbs::kEnigma:
      WriteEnigmaFile(o);
      break;
    case Bbs::kSynchronet:
    case Bbs::kSynchronetStdio:
      WriteSynchronetDoor32(o, o.bbs == Bbs::kSynchronet);
      break;
  }
  WriteDoorFiles(o);
}

// Must run before the nodes that name this directory as systemDir. Apart from the directory it
// uses the defaults of NodeChoices: multi-line, no paging hours and the demo's own prompt file.
void WriteDemoSystem(const std::string& systemDir) {
  NodeChoices o;
  o.nodeDir = systemDir;
  Check(o);
  fs::create_directories(o.nodeDir);
  o.nodeDir = fs::absolute(o.nodeDir).lexically_normal().string();
  if (!o.nodeDir.empty() && o.nodeDir.back() == '/') o.nodeDir.pop_back();
  WriteConfig(o);
  WriteLanguageFiles(o);
  // Empty but present, because a node's record is written into an existing file. Running this
  // again on a system in use drops the records of its nodes.
  WriteText(fs::path(o.nodeDir) / "USERON.BBS", "");
}

}  // namespace moki::demo
