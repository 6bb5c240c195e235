// The records of the BBS's binary files, with the fields the runtime uses.
// Offsets are those of the files; every other byte is carried unchanged.
#pragma once

#include <cstdint>

#include "support/record_bytes.h"

namespace moki {

// EXITINFO.BBS: the call's state, handed over by the BBS and written back.
struct ExitInfoRecord : RecordBytes<2363> {
  // Byte positions from the start of the record, not a running sequence; the gaps are fields
  // without a name here. A text takes one byte more than its longest length: kUserName at 241
  // holds 35 characters, so the next field starts at 241 + 36 = 277.
  enum Offset : std::size_t {
    kBaudRate = 0,
    kSystemCalls = 2,
    kLastCaller = 6,
    kUserName = 241,
    kLocation = 277,
    kAddress1 = 354,
    kAddress2 = 405,
    kAddress3 = 456,
    kHandle = 507,
    kComment = 543,
    kDataPhone = 628,
    kVoicePhone = 644,
    kLastCallTime = 660,
    kLastCallDate = 666,
    kAttributes1 = 675,
    kAttributes2 = 676,
    // Four consecutive bytes, 677 to 680, one for each flag set.
    kFlags = 677,
    kNetmailCredit = 681,
    kMessagesPosted = 689,
    kSecurity = 691,
    kHighRead = 693,
    kTimesCalled = 697,
    kUploads = 701,
    kDownloads = 705,
    kUploadKb = 709,
    kDownloadKb = 713,
    kTimeUsedToday = 721,
    kScreenLength = 723,
    kGroup = 726,
    kFirstCallDate = 1128,
    kBirthDate = 1137,
    kExtraDate = 1146,
    kLanguage = 1156,
    kDateFormat = 1157,
    kForwardTo = 1158,
    kKCode1Number = 1194,
    kKCode2Number = 1196,
    kFCodeLetter = 1198,
    kFileGroup = 1199,
    kSex = 1202,
    kMessageGroup = 1207,
    kEventStatus = 1257,
    kEventStartTime = 1258,
    kEventErrorLevel = 1264,
    kTimeLeft = 1293,
    kRCodeNumber = 1299,
    kKCodeFNumber = 1303,
    kDownloadLimit = 1305,
    kWriteTime = 1307,
    kWantsChat = 1317,
    kErrorFreeConnect = 1971,
    kSysopNext = 1972,
    kEmsiSession = 1973,
    kEmsiInfo1 = 2097,
    kEmsiInfo2 = 2138,
    // Holds the page on show, with 10 for none. StatusLine compares against it to skip needless
    // redraws and stores the new page after drawing.
    kStatusPage = 2263,
    kRipMode = 2276,
  };

  uint16_t BaudRate() const { return U16(kBaudRate); }
  PString UserName() const { return Str(kUserName, 35); }
  PString Handle() const { return Str(kHandle, 35); }
  PString Location() const { return Str(kLocation); }
  uint8_t Attributes1() const { return U8(kAttributes1); }
  uint8_t Attributes2() const { return U8(kAttributes2); }
  uint16_t Security() const { return U16(kSecurity); }
  // Flag sets A to D are 0 to 3.
  uint8_t Flags(std::size_t set) const { return U8(kFlags + set); }
  // Set is added to the offset as it is, so it must be 0 to 3; a 4 would write into the first byte
  // of kNetmailCredit at 681.
  void SetFlags(std::size_t set, uint8_t v) { SetU8(kFlags + set, v); }
  // Signed, because SessionClock::AdjustTime lowers it for each minute it gives the caller, which
  // can take it below 0.
  int16_t TimeUsedToday() const { return S16(kTimeUsedToday); }
  void SetTimeUsedToday(int16_t v) { SetS16(kTimeUsedToday, v); }
  uint8_t Language() const { return U8(kLanguage); }
  void SetLanguage(uint8_t v) { SetU8(kLanguage, v); }
  uint16_t ScreenLength() const { return U16(kScreenLength); }
  bool RipMode() const { return U8(kRipMode) != 0; }
  uint8_t DateFormat() const { return U8(kDateFormat); }
  // Unsigned, so taking 1 from 0 gives 65535. SessionClock therefore tests for 0 before it charges
  // a minute and treats values above 60000 as time gone below zero.
  uint16_t TimeLeft() const { return U16(kTimeLeft); }
  void SetTimeLeft(uint16_t v) { SetU16(kTimeLeft, v); }
  void SetWriteTime(std::string_view hhmm) { SetStr(kWriteTime, 5, hhmm); }
  bool WantsChat() const { return U8(kWantsChat) != 0; }
  uint8_t StatusPage() const { return U8(kStatusPage); }
  void SetStatusPage(uint8_t page) { SetU8(kStatusPage, page); }
};

// Config.RA: the BBS's system configuration, read once, never written.
struct ConfigRecord : RecordBytes<6331> {
  // These offsets count from the start of Config.RA and have nothing to do with those of
  // ExitInfoRecord, though both enums are called Offset. An offset used on the wrong record would
  // read an unrelated field.
  enum Offset : std::size_t {
    kVersionId = 0,
    kPageStart = 595,
    kPageEnd = 637,
    kTextPath = 812,
    kMessageBasePath = 995,
    kSystemPath = 1056,
    kLogFileName = 1410,
    kUseDirectVideo = 1475,
    kSnowCheck = 1476,
    kControlXEnabled = 1496,
    // Foreground and background are separate bytes. StatusLine packs them into one attribute as
    // foreground + 16 * background, so 15 on 1 becomes 31; the wants-chat pair gets 128 on top for
    // blinking.
    kStatusForeground = 1524,
    kStatusBackground = 1525,
    kWantsChatForeground = 1528,
    kWantsChatBackground = 1529,
    kMultiLine = 1538,
    kLogShortForm = 1547,
    kFunctionKeyMacros = 1552,
    kShellUsesHook = 3026,
    kNodeFilePath = 3027,
  };

  uint16_t VersionId() const { return U16(kVersionId); }
  PString SystemPath() const { return Str(kSystemPath); }
  PString LogFileName() const { return Str(kLogFileName, 60); }
  // Uses the same limit of 60 as LogFileName(), so reading and writing agree on the field's size.
  void SetLogFileName(std::string_view name) { SetStr(kLogFileName, 60, name); }
  bool MultiLine() const { return U8(kMultiLine) != 0; }
  bool LogShortForm() const { return U8(kLogShortForm) != 0; }
  PString NodeFilePath() const { return Str(kNodeFilePath); }
  PString TextPath() const { return Str(kTextPath); }
  PString MessageBasePath() const { return Str(kMessageBasePath); }
  bool ControlXEnabled() const { return U8(kControlXEnabled) != 0; }
};

// Modem.RA: the modem configuration.
struct ModemRecord : RecordBytes<1159> {
  enum Offset : std::size_t {
    kSendBreak = 10,
    kErrorFreeSuffix = 843,
  };
  bool SendBreak() const { return U8(kSendBreak) != 0; }
};

// One node's record of USERON.BBS.
struct UserOnRecord : RecordBytes<214> {
  // kName and kHandle take 36 bytes each for 35 characters, which puts kLine at 2 * 36 = 72.
  enum Offset : std::size_t {
    kName = 0,
    kHandle = 36,
    kLine = 72,
    kCity = 75,
    kStatus = 101,
    kStatusText = 103,
  };
  PString Name() const { return Str(kName, 35); }
  uint8_t Line() const { return U8(kLine); }
};

}  // namespace moki
