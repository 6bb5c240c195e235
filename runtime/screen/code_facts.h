// The facts the ^F and ^K codes stand for: the caller's record, the system's
// counts and names, today's date and time. Only reads: message counts from
// MsgInfo.Bbs, the number of users from Users.Bbs, group names from
// FGROUPS.RA and MGROUPS.RA, each opened deny-write and closed at once.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "platform/files.h"
#include "support/pstring.h"

namespace moki {

class Clock;
struct ConfigRecord;
struct ExitInfoRecord;

// What the facts read of the services and the session above the screen.
struct FactServices {
  std::function<PString(uint16_t number)> prompt;
  // A date as the records keep it, in the caller's own form.
  std::function<PString(std::string_view date)> callerDate;
  // A byte of flags as "X" and "-", bit 0 first.
  std::function<PString(uint8_t flags)> flagText;
  std::function<PString()> languageName;
  // A file of the BBS's system directory (the group files).
  std::function<OpenResult(std::string_view name)> openBbsFile;
};

class CodeFacts {
 public:
  CodeFacts(const ExitInfoRecord& record, const ConfigRecord& config, const uint8_t& nodeNumber,
            FileSystem& files, Clock& clock, FactServices services)
      : record_(record),
        config_(config),
        nodeNumber_(nodeNumber),
        files_(files),
        clock_(clock),
        services_(std::move(services)) {}

  // The text of ^F Ch (caller) or ^K Ch (system); empty for no fact.
  PString CallerFact(char ch) const;
  PString SystemFact(char ch) const;

 private:
  PString OnOff(bool on) const;
  PString CallerDate(std::size_t offset) const;
  PString WeekdayName() const;
  PString MessageInfo(std::size_t offset) const;
  PString UserCount() const;
  PString GroupName(char letter, uint16_t group) const;
  const ExitInfoRecord& record_;
  const ConfigRecord& config_;
  const uint8_t& nodeNumber_;
  FileSystem& files_;
  Clock& clock_;
  FactServices services_;
};

}  // namespace moki
