// BBS detection and the two configuration records.
#include "runtime/session/bbs_config.h"

#include "runtime/session/record_file.h"
#include "support/exit_codes.h"
#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {
constexpr uint16_t kModuleId = 0x0062;
}  // namespace

// Tries the name as given, then the directory held by the variable, whose name is upper-cased for
// the lookup. An unset variable means not found.
bool BbsConfig::FindBbsFile(std::string_view fileName, std::string_view variableName) {
  if (files_.EntryExists(fileName)) return true;
  auto dir = env_.Get(UpCaseText(variableName));
  if (!dir) return false;
  return files_.EntryExists(AddBackslash(*dir) + PString(fileName));
}

template <std::size_t N>
static bool ReadFirstOf(FileSystem& files, const PString& first, const PString& second,
                        RecordBytes<N>& record) {
  // Any error on the first open, not just a missing file, leads to the second path. False
  // therefore means that neither could be opened; read and close errors go to RunError instead.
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
  return ReadFirstOf(files_, kit_.startDirectory + "Config.Ra", systemDirectory + "Config.RA",
                     configRecord);
}

// Runs after LoadConfiguration has replaced systemDirectory, so the second place is the path from
// Config.RA, not the RA variable. A failed open costs only a message.
void BbsConfig::ReadModemFile() {
  if (!ReadFirstOf(files_, kit_.startDirectory + "Modem.Ra", systemDirectory + "Modem.RA",
                   modemRecord))
    sysopMessage_("\xfe Error opening MODEM.RA\r\n");
}

void BbsConfig::LoadConfiguration() {
  auto ra = env_.Get("RA");
  // At first this is only where RA points, enough to find Config.RA; the path inside that record
  // replaces it below.
  systemDirectory = ra && !ra->empty() ? AddBackslash(*ra) : PString();
  if (ReadConfigFile()) {
    flags_.configLoaded = true;
  } else {
    sysopMessage_("\xfe Error opening CONFIG.RA!\r\n");
  }
  systemDirectory = AddBackslash(configRecord.SystemPath());
  // A multi-line system keeps the path set before.
  if (!configRecord.MultiLine()) exitInfoPath_ = kit_.FullPath(systemDirectory + "EXITINFO.BBS");
  if (configRecord.VersionId() < kMinimumVersion) {
    // Back at kNone, DetectBbs goes on to the registered types; configLoaded stays true and picks
    // its message if they fail too.
    detectedBbs = kNone;
    return;
  }
  ReadModemFile();
}

void BbsConfig::DetectBbs() {
  detectedBbs = kNone;
  const bool configFound = FindBbsFile("Config.RA", "RA");
  if (configFound) {
    detectedBbs = kRemoteAccess;
    LoadConfiguration();
  }
  while (detectedBbs == kNone && kit_.bbsTypeIndex < kit_.bbsTypeCount &&
         kit_.bbsTypeIndex < Kit::kBbsTypeSlots - 1) {
    ++kit_.bbsTypeIndex;
    auto& detect = kit_.bbsTypes[kit_.bbsTypeIndex].detect;
    if (detect && detect()) detectedBbs = kRegisteredType;
  }
  if (detectedBbs != kNone) return;
  kit_.bbsTypeIndex = 0;
  sysopMessage_(flags_.configLoaded ? " \xfe Incompatible Remote Access version\r\n"
                                    : " \xfe No BBS system detected, halting !\r\n");
  // A Config.RA that is there but cannot be used is the sysop's to mend.
  Halt(configFound ? exit_code::kBadConfiguration : exit_code::kNoCall);
}

OpenResult BbsConfig::OpenBbsFile(std::string_view name) {
  OpenResult opened = files_.Open(kit_.startDirectory + PString(name), Access::kRead,
                                  Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk)
    opened = files_.Open(systemDirectory + PString(name), Access::kRead, Sharing::kDenyWrite,
                         Disposition::kOpenExisting);
  return opened;
}

}  // namespace moki
