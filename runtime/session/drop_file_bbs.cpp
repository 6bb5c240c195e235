// DOOR32.SYS, DOOR.SYS and a lone DORINFO1.DEF as BBS types; see
// drop_file_bbs.h.
#include "runtime/session/drop_file_bbs.h"

#include "runtime/session/door32_sys.h"
#include "runtime/session/door_sys.h"
#include "runtime/session/dorinfo_def.h"
#include "support/text.h"

namespace moki {
namespace {

struct FormatInfo {
  DropFormat format;
  const char* fileName;  // as the BBSes spell it
  const char* bbsName;   // the BbsTypes entry's name
  std::size_t lines;     // read at most this many
  bool (*read)(DropFileLines&, DropFileCall&);
};

constexpr FormatInfo kFormats[] = {
    {DropFormat::kDoor32Sys, "DOOR32.SYS", "DOOR32.SYS", kDoor32Lines, ReadDoor32Sys},
    {DropFormat::kDoorSys, "DOOR.SYS", "DOOR.SYS", kDoorSysLines, ReadDoorSys},
    {DropFormat::kDorInfo, "DORINFO1.DEF", "DORINFO1.DEF", kDorInfoLines, ReadDorInfoDef},
};

std::string_view BaseName(std::string_view path) {
  std::size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  return path.substr(at);
}

void ShowNotices(const DropFileCallPlaces& to, const std::vector<std::string>& notices) {
  for (const std::string& notice : notices) to.tellSysop(notice + "\r\n");
}

// Puts what the file said into the runtime: the session record, the node,
// the port, and the BBS's socket for the line driver.
void TakeCall(const DropFileCallPlaces& to, DropFileCall& call) {
  to.callerRecord = call.record;
  to.drop.nodeNumber = call.node;
  to.drop.dorInfoComPort = call.comPort;
  to.flags.ansiCaller = call.record.Attributes1() & 0x08;
  to.flags.avatarCaller = call.record.Attributes2() & 0x02;
  if (call.socket < 0) return;
  const uint16_t port = static_cast<uint16_t>(call.comPort - 1);
  if (to.env.Get("MOKI_COM" + std::to_string(call.comPort)))
    to.tellSysop("\xfe MOKI_COM" + std::to_string(call.comPort) +
                 " is set: the caller's line is that, not the BBS's socket\r\n");
  to.port.OfferSocket(port, call.socket);
}

bool Detect(const DropFileCallPlaces& to, const FormatInfo& info, const PString& path,
            bool fromArgument) {
  DropFileCall call;
  std::optional<std::vector<PString>> lines =
      LoadDropFile(to.files, path, info.fileName, info.lines, !fromArgument, call.notices);
  bool found = false;
  if (lines) {
    DropFileLines reader(info.fileName, std::move(*lines), call);
    found = info.read(reader, call);
    // DORINFO2.DEF to DORINFO9.DEF, then DORINFOA.DEF for 10 and on,
    // name their node.
    const std::string_view name = BaseName(path);
    if (found && info.format == DropFormat::kDorInfo && name.size() == 12) {
      const char n = UpCaseChar(name[7]);
      if (n >= '2' && n <= '9') call.node = static_cast<uint8_t>(n - '0');
      if (n >= 'A' && n <= 'Z') call.node = static_cast<uint8_t>(n - 'A' + 10);
    }
  }
  ShowNotices(to, call.notices);
  if (found) {
    TakeCall(to, call);
    to.drop.dropFilePath = path;
  }
  return found;
}

}  // namespace

std::optional<DropFormat> DropFormatOfName(std::string_view path) {
  const PString name = UpCaseText(BaseName(path));
  if (name == "DOOR32.SYS") return DropFormat::kDoor32Sys;
  if (name == "DOOR.SYS") return DropFormat::kDoorSys;
  if (name.size() == 12 && name.starts_with("DORINFO") && name.ends_with(".DEF")) {
    const char n = name[7];
    if ((n >= '1' && n <= '9') || (n >= 'A' && n <= 'Z')) return DropFormat::kDorInfo;
  }
  return std::nullopt;
}

void DropFileTypes::RegisterDropFileTypes(std::string_view dropFile) {
  const PString argument(dropFile);
  if (!argument.empty()) places_.drop.dropFileGiven = kit_.FullPath(argument);
  const std::optional<DropFormat> named = DropFormatOfName(argument);
  bool first = true;
  for (const FormatInfo& info : kFormats) {
    if (kit_.bbsTypeCount >= Kit::kBbsTypeSlots - 1) return;
    BbsType& type = kit_.bbsTypes[++kit_.bbsTypeCount];
    type.name = info.bbsName;
    type.writeBack = [] {};  // these BBSes read nothing back
    type.languageFiles = false;
    type.detect = [this, &info, argument, named, first] {
      if (argument.empty()) {
        return Detect(places_, info, kit_.startDirectory + info.fileName, false);
      }
      if (!named && first)
        places_.tellSysop("\xfe " + argument +
                          ": not a drop file of a known name (DOOR32.SYS, DOOR.SYS, "
                          "DORINFO1.DEF)\r\n");
      return named == info.format && Detect(places_, info, argument, true);
    };
    first = false;
  }
}

}  // namespace moki
