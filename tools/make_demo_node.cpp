// make-demo-node: writes a small node directory for one caller, so the
// door can run without a BBS. By default RemoteAccess's files (Config.RA,
// Modem.RA, EXITINFO.BBS, DORINFO1.DEF, USERON.BBS, Language.Ra with its
// prompt file ENGLISH.RAL); with --bbs the drop file of another BBS alone,
// or the drop files as Envy, ENiGMA½ or Synchronet (socket or standard I/O
// mode) write them. Also the fader's own dravik.cfg and dravik.txt.
//
//   make-demo-node NODE_DIR [--bbs ra|door32|doorsys|dorinfo|envy|enigma|
//                  synchronet|synchronet-stdio] [--node N] [--socket N]
//                  [--drop-type DOOR32|DOOR|DORINFO] [--baud N]
//                  [--com N] [--user NAME] [--ansi|--plain|--avatar]
//                  [--time-left MIN] [--security N] [--language RALFILE]
//                  [--step MS] [--hold MS] [--exit-key C] [--text FILE]
//                  [--single-line] [--lines N]
#include <iostream>
#include <stdexcept>
#include <string>
#include <vector>

#include "testkit/demo_node.h"

namespace {

using moki::demo::Bbs;
using moki::demo::DropType;
using moki::demo::Emulation;
using moki::demo::NodeChoices;

Bbs BbsNamed(const std::string& name) {
  if (name == "ra") return Bbs::kRemoteAccess;
  if (name == "door32") return Bbs::kDoor32Sys;
  if (name == "doorsys") return Bbs::kDoorSys;
  if (name == "dorinfo") return Bbs::kDorInfo;
  if (name == "envy") return Bbs::kEnvy;
  if (name == "enigma") return Bbs::kEnigma;
  if (name == "synchronet") return Bbs::kSynchronet;
  if (name == "synchronet-stdio") return Bbs::kSynchronetStdio;
  throw std::runtime_error(
      "--bbs is ra, door32, doorsys, dorinfo, envy, enigma, synchronet or synchronet-stdio, "
      "not " +
      name);
}

// ENiGMA½'s names of its drop-file types.
DropType DropTypeNamed(const std::string& name) {
  if (name == "DOOR32") return DropType::kDoor32;
  if (name == "DOOR") return DropType::kDoor;
  if (name == "DORINFO") return DropType::kDorInfo;
  throw std::runtime_error("--drop-type is DOOR32, DOOR or DORINFO, not " + name);
}

bool ParseOptions(int argc, char** argv, NodeChoices* o) {
  std::vector<std::string> args(argv + 1, argv + argc);
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    auto value = [&]() -> std::string {
      if (i + 1 >= args.size()) throw std::runtime_error(a + " needs a value");
      return args[++i];
    };
    if (a == "--bbs")
      o->bbs = BbsNamed(value());
    else if (a == "--node")
      o->node = std::stoul(value());
    else if (a == "--socket")
      o->socket = std::stoi(value());
    else if (a == "--drop-type")
      o->dropType = DropTypeNamed(value());
    else if (a == "--baud")
      o->baud = std::stoul(value());
    else if (a == "--com")
      o->com = std::stoul(value());
    else if (a == "--user")
      o->user = value();
    else if (a == "--ansi")
      o->emulation = Emulation::kAnsi;
    else if (a == "--plain")
      o->emulation = Emulation::kPlain;
    else if (a == "--avatar")
      o->emulation = Emulation::kAvatar;
    else if (a == "--time-left")
      o->timeLeft = std::stoul(value());
    else if (a == "--security")
      o->security = std::stoul(value());
    else if (a == "--language")
      o->languageFile = value();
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
  return !o->nodeDir.empty();
}

}  // namespace

int main(int argc, char** argv) {
  NodeChoices o;
  try {
    if (!ParseOptions(argc, argv, &o)) {
      std::cerr << "usage: make-demo-node NODE_DIR [--bbs ra|door32|doorsys|dorinfo|envy|enigma|\n"
                   "                      synchronet|synchronet-stdio] [--node N] [--socket N]\n"
                   "                      [--drop-type DOOR32|DOOR|DORINFO] [--baud N]\n"
                   "                      [--com N] [--user NAME] [--ansi|--plain|--avatar]\n"
                   "                      [--time-left MIN] [--security N] [--language RALFILE]\n"
                   "                      [--step MS] [--hold MS] [--exit-key C] [--text FILE]\n"
                   "                      [--single-line] [--lines N]\n";
      return 2;
    }
    moki::demo::WriteDemoNode(o);
  } catch (const std::exception& e) {
    std::cerr << "make-demo-node: " << e.what() << "\n";
    return 1;
  }
  return 0;
}
