// DOOR32.SYS, DOOR.SYS and a lone DORINFO1.DEF as BBS types; see
// drop_file_bbs.h.
#include "runtime/session/drop_file_bbs.h"

#include "platform/serial/line_setting.h"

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

// Table order is search order: the types are registered in this order and tried from the lowest
// slot, so DOOR32.SYS wins over a DOOR.SYS beside it. The detect functions keep references to
// these rows, which live as long as the program.
constexpr FormatInfo kFormats[] = {
    {DropFormat::kDoor32Sys, "DOOR32.SYS", "DOOR32.SYS", kDoor32Lines, ReadDoor32Sys},
    {DropFormat::kDoorSys, "DOOR.SYS", "DOOR.SYS", kDoorSysLines, ReadDoorSys},
    {DropFormat::kDorInfo, "DORINFO1.DEF", "DORINFO1.DEF", kDorInfoLines, ReadDorInfoDef},
};

// The result points into the caller's text. Without a separator it is the whole path; after a
// trailing one it is empty.
std::string_view BaseName(std::string_view path) {
  std::size_t at = path.size();
  while (at > 0 && !IsPathSeparator(path[at - 1])) --at;
  return path.substr(at);
}

void ShowNotices(const DropFileCallPlaces& to, const std::vector<std::string>& notices) {
  for (const std::string& notice : notices) to.tellSysop(notice + "\r\n");
}

// Whether the sysop's line is the very socket the BBS hands over (fd:N of
// the same descriptor), so it overrides nothing.
bool NamesSocket(const SysopLine& sysop, const BbsLine& line) {
  const std::optional<LineSetting> setting = ParseLineSetting(sysop.text);
  return line.kind == BbsLine::Kind::kSocket && setting &&
         setting->kind == LineSetting::Kind::kDescriptor && setting->descriptor == line.descriptor;
}

// Puts what the file said into the runtime: the session record, the node,
// the port, and the line the file gives for the line driver.
void TakeCall(const DropFileCallPlaces& to, DropFileCall& call) {
  to.callerRecord = call.record;
  to.drop.nodeNumber = ReadNodeSetting(to.env, to.tellSysop).value_or(call.node);
  to.drop.dorInfoComPort = call.comPort;
  to.flags.ansiCaller = call.record.Attributes1() & 0x08;
  to.flags.avatarCaller = call.record.Attributes2() & 0x02;
  if (!call.line) return;
  const uint16_t port = static_cast<uint16_t>(call.comPort - 1);
  const std::optional<SysopLine> sysop = SysopLineFor(to.env, port);
  if (sysop && call.line->kind == BbsLine::Kind::kSocket && !NamesSocket(*sysop, *call.line))
    to.tellSysop("\xfe " + sysop->variable +
                 " is set: the caller's line is that, not the BBS's socket\r\n");
  to.port.OfferLine(port, *call.line);
}

// DORINFO2.DEF to DORINFO9.DEF name their node, and as ENiGMA names them
// DORINFO0.DEF is node 10 and DORINFOA.DEF on are 11 and on.
std::optional<uint8_t> NodeOfDorInfoName(std::string_view name) {
  if (name.size() != 12) return std::nullopt;
  const char n = UpCaseChar(name[7]);
  if (n >= '2' && n <= '9') return static_cast<uint8_t>(n - '0');
  if (n == '0') return 10;
  if (n >= 'A' && n <= 'Z') return static_cast<uint8_t>(n - 'A' + 11);
  return std::nullopt;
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
    if (found && info.format == DropFormat::kDorInfo)
      call.node = NodeOfDorInfoName(BaseName(path)).value_or(call.node);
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
    if ((n >= '0' && n <= '9') || (n >= 'A' && n <= 'Z')) return DropFormat::kDorInfo;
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
