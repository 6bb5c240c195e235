// BBS detection and the two configuration records.
#include "runtime/session/bbs_config.h"

#include "runtime/runtime.h"
#include "runtime/session/record_file.h"
#include "support/text.h"

namespace moki {
namespace {
constexpr uint16_t kModuleId = 0x0062;
}  // namespace

bool BbsConfig::FindBbsFile(std::string_view fileName, std::string_view variableName) {
  FileSystem& files = rt_.platform.files;
  if (files.EntryExists(fileName)) return true;
  auto dir = rt_.platform.env.Get(UpCaseText(variableName));
  if (!dir) return false;
  return files.EntryExists(AddBackslash(*dir) + PString(fileName));
}

template <std::size_t N>
static bool ReadFirstOf(Runtime& rt, const PString& first, const PString& second,
                        RecordBytes<N>& record) {
  FileSystem& files = rt.platform.files;
  OpenResult opened =
      files.Open(first, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk)
    opened = files.Open(second, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return false;
  if (int err = ReadRecordPrefix(opened.file, record)) RunError(err, MOKI_HERE);
  if (int err = opened.file.Close()) RunError(err, MOKI_HERE);
  return true;
}

bool BbsConfig::ReadConfigFile() {
  return ReadFirstOf(rt_, rt_.kit.startDirectory + "Config.Ra", systemDirectory + "Config.RA",
                     configRecord);
}

void BbsConfig::ReadModemFile() {
  if (!ReadFirstOf(rt_, rt_.kit.startDirectory + "Modem.Ra", systemDirectory + "Modem.RA",
                   modemRecord))
    rt_.ConsoleMessage("\xfe Error opening MODEM.RA\r\n");
}

void BbsConfig::LoadConfiguration() {
  auto ra = rt_.platform.env.Get("RA");
  systemDirectory = ra && !ra->empty() ? AddBackslash(*ra) : PString();
  if (ReadConfigFile()) {
    rt_.flags.configLoaded = true;
  } else {
    rt_.ConsoleMessage("\xfe Error opening CONFIG.RA!\r\n");
  }
  systemDirectory = AddBackslash(configRecord.SystemPath());
  if (!configRecord.MultiLine())
    rt_.exitInfo.exitInfoPath = rt_.kit.FullPath(systemDirectory + "EXITINFO.BBS");
  if (configRecord.VersionId() < kMinimumVersion) {
    detectedBbs = kNone;
    return;
  }
  ReadModemFile();
}

void BbsConfig::DetectBbs() {
  detectedBbs = kNone;
  if (FindBbsFile("Config.RA", "RA")) {
    detectedBbs = kRemoteAccess;
    LoadConfiguration();
  }
  Kit& kit = rt_.kit;
  while (detectedBbs == kNone && kit.bbsTypeIndex < kit.bbsTypeCount &&
         kit.bbsTypeIndex < Kit::kBbsTypeSlots - 1) {
    ++kit.bbsTypeIndex;
    auto& detect = kit.bbsTypes[kit.bbsTypeIndex].detect;
    if (detect && detect()) detectedBbs = kRegisteredType;
  }
  if (detectedBbs != kNone) return;
  kit.bbsTypeIndex = 0;
  rt_.ConsoleMessage(rt_.flags.configLoaded ? " \xfe Incompatible Remote Access version\r\n"
                                            : " \xfe No BBS system detected, halting !\r\n");
  Halt(0);
}

OpenResult BbsConfig::OpenBbsFile(std::string_view name) {
  FileSystem& files = rt_.platform.files;
  OpenResult opened = files.Open(rt_.kit.startDirectory + PString(name), Access::kRead,
                                 Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk)
    opened = files.Open(systemDirectory + PString(name), Access::kRead, Sharing::kDenyWrite,
                        Disposition::kOpenExisting);
  return opened;
}

}  // namespace moki
