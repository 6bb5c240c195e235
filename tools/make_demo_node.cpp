// make-demo-node: writes a small RemoteAccess node directory for one caller
// (Config.RA, Modem.RA, EXITINFO.BBS, DORINFO1.DEF, USERON.BBS, Language.Ra
// with its prompt file ENGLISH.RAL) and the
// fader's own dravik.cfg and dravik.txt, so the door can run without a BBS.
//
//   make-demo-node NODE_DIR [--baud N] [--com N] [--user NAME] [--ansi]
//                  [--step MS] [--hold MS] [--exit-key C] [--text FILE]
//                  [--single-line] [--lines N]
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <string>
#include <vector>

#include "support/record_bytes.h"

namespace {

struct Options {
  std::string nodeDir;
  unsigned baud = 0;
  unsigned com = 0;
  std::string user = "Demo Caller";
  bool ansi = true;
  bool multiLine = true;
  int step = 120;
  int hold = 1500;
  unsigned lines = 24;  // the caller's screen length
  std::string exitKey = "q";
  std::string textFile;
};

const char* const kDemoText[] = {
    "Welcome to the fader demo",     "Every line fades in from dark grey",
    "through grey to bright white,", "holds for a moment,",
    "and fades out again to black.", "Press q to leave early.",
};

// The record offsets are the BBS's file layouts.
void WriteBytes(const std::filesystem::path& path, const void* data, std::size_t size) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(static_cast<const char*>(data), static_cast<std::streamsize>(size));
  if (!out) throw std::runtime_error("cannot write " + path.string());
}

void WriteText(const std::filesystem::path& path, const std::string& text) {
  WriteBytes(path, text.data(), text.size());
}

void WriteConfig(const Options& o) {
  moki::RecordBytes<6331> config;
  config.SetU16(0, 0x0200);  // VersionId
  std::string system = o.nodeDir + "/";
  config.SetStr(1056, 255, system);  // SystemPath
  std::string log = system + "RA*N.LOG";
  config.SetStr(1410, 60, log.size() <= 60 ? log : "RA*N.LOG");  // LogFileName
  config.SetU8(1524, 15);                                        // StatusForeground
  config.SetU8(1525, 1);                                         // StatusBackground
  config.SetU8(1538, o.multiLine ? 1 : 0);                       // MultiLine
  WriteBytes(std::filesystem::path(o.nodeDir) / "Config.RA", config.bytes.data(), config.kSize);
  moki::RecordBytes<1159> modem;
  WriteBytes(std::filesystem::path(o.nodeDir) / "Modem.RA", modem.bytes.data(), modem.kSize);
}

void WriteExitInfo(const Options& o) {
  moki::RecordBytes<2363> info;
  info.SetU16(0, static_cast<uint16_t>(o.baud));     // BaudRate
  info.SetStr(241, 35, o.user);                      // UserName
  info.SetStr(277, 25, "Linuxville");                // Location
  info.SetStr(507, 35, "Demo");                      // Handle
  info.SetU8(675, o.ansi ? 0x08 : 0x00);             // Attributes1: ANSI
  info.SetU16(691, 100);                             // Security
  info.SetU16(723, static_cast<uint16_t>(o.lines));  // ScreenLength
  info.SetU8(1156, 1);                               // Language
  info.SetU8(1157, 1);                               // DateFormat
  info.SetU16(1293, 60);                             // TimeLeft
  info.SetU8(2263, 10);                              // StatusPage: none
  WriteBytes(std::filesystem::path(o.nodeDir) / "EXITINFO.BBS", info.bytes.data(), info.kSize);
}

void WriteDropFiles(const Options& o) {
  std::string dorinfo = "Demo BBS\r\nSys\r\nOp\r\nCOM" + std::to_string(o.com) + "\r\n" +
                        std::to_string(o.baud) + " BAUD,N,8,1\r\n0\r\nDemo\r\nCaller\r\n" +
                        "Linuxville\r\n1\r\n100\r\n60\r\n";
  WriteText(std::filesystem::path(o.nodeDir) / "DORINFO1.DEF", dorinfo);
  moki::RecordBytes<214> useron;
  useron.SetStr(0, 35, o.user);   // Name
  useron.SetStr(36, 35, "Demo");  // Handle
  useron.SetU8(72, 1);            // Line
  useron.SetStr(75, 25, "Linuxville");
  WriteBytes(std::filesystem::path(o.nodeDir) / "USERON.BBS", useron.bytes.data(), useron.kSize);
}

// One language, English, whose prompt file holds the More prompt of display
// files in yellow (a key-list prompt: the colour goes after its keys).
void WriteLanguageFiles(const Options& o) {
  moki::RecordBytes<466> language;
  language.SetStr(0, 20, "English");           // Name
  language.SetStr(22, 60, "ENGLISH.RAL");      // PromptFileName, beside the door
  language.SetStr(144, 255, o.nodeDir + "/");  // TextPath
  WriteBytes(std::filesystem::path(o.nodeDir) / "Language.Ra", language.bytes.data(),
             language.kSize);
  constexpr uint16_t kMorePrompt = 68;
  const std::string more = std::string("\x0e") + "YN= Continue? [Yes/no/=]\xff";
  std::string ral(2 + 2 * kMorePrompt, '\0');
  auto word = [&](std::size_t at, std::size_t value) {
    ral[at] = static_cast<char>(value & 0xFF);
    ral[at + 1] = static_cast<char>(value >> 8);
  };
  word(0, kMorePrompt);
  // Every prompt but the last is empty (a colour byte 0 and no text); the
  // file is smaller than 255 bytes, so each stored place is its position.
  for (uint16_t n = 1; n < kMorePrompt; ++n) {
    word(2 * n, ral.size());
    ral.push_back('\0');
  }
  word(2 * kMorePrompt, ral.size());
  ral += more;
  WriteText(std::filesystem::path(o.nodeDir) / "ENGLISH.RAL", ral);
}

void WriteDoorFiles(const Options& o) {
  std::string cfg = "; dravik fader: step delay, hold delay (ms), exit key\r\n" +
                    std::to_string(o.step) + "\r\n" + std::to_string(o.hold) + "\r\n" + o.exitKey +
                    "\r\n";
  WriteText(std::filesystem::path(o.nodeDir) / "dravik.cfg", cfg);
  std::string text;
  if (o.textFile.empty()) {
    for (const char* line : kDemoText) text += std::string(line) + "\r\n";
  } else {
    std::ifstream in(o.textFile, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + o.textFile);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  WriteText(std::filesystem::path(o.nodeDir) / "dravik.txt", text);
}

bool ParseOptions(int argc, char** argv, Options* o) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
      return args[++i];
    };
    if (a == "--baud")
      o->baud = std::stoul(value());
    else if (a == "--com")
      o->com = std::stoul(value());
    else if (a == "--user")
      o->user = value();
    else if (a == "--ansi")
      o->ansi = true;
    else if (a == "--plain")
      o->ansi = false;
    else if (a == "--single-line")
      o->multiLine = false;
    else if (a == "--step")
      o->step = std::stoi(value());
    else if (a == "--hold")
      o->hold = std::stoi(value());
    else if (a == "--lines")
      o->lines = std::stoul(value());
    else if (a == "--exit-key")
      o->exitKey = value();
    else if (a == "--text")
      o->textFile = value();
    else if (!a.empty() && a[0] != '-' && o->nodeDir.empty())
      o->nodeDir = a;
    else
      return false;
  }
  if (o->nodeDir.empty()) return false;
  if (o->baud > 65535) throw std::runtime_error("--baud must fit 16 bits");
  if (o->lines > 65535) throw std::runtime_error("--lines must fit 16 bits");
  if (o->com > 9) throw std::runtime_error("--com must be 0 to 9");
  if (o->baud != 0 && o->com == 0) o->com = 1;
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  try {
    if (!ParseOptions(argc, argv, &o)) {
      std::cerr
          << "usage: make-demo-node NODE_DIR [--baud N] [--com N] [--user NAME] [--ansi|--plain]\n"
             "                      [--step MS] [--hold MS] [--exit-key C] [--text FILE]\n"
             "                      [--single-line] [--lines N]\n";
      return 2;
    }
    std::filesystem::create_directories(o.nodeDir);
    o.nodeDir = std::filesystem::absolute(o.nodeDir).lexically_normal().string();
    if (!o.nodeDir.empty() && o.nodeDir.back() == '/') o.nodeDir.pop_back();
    WriteConfig(o);
    WriteExitInfo(o);
    WriteDropFiles(o);
    WriteLanguageFiles(o);
    WriteDoorFiles(o);
  } catch (const std::exception& e) {
    std::cerr << "make-demo-node: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
