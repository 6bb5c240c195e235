// The facts the ^F and ^K codes stand for: the caller's record, the system's
// counts and names, today's date and time. Only reads: message counts from
// MsgInfo.Bbs, the number of users from Users.Bbs, group names from
// FGROUPS.RA and MGROUPS.RA, each opened deny-write and closed at once.
#pragma once

#include "support/pstring.h"

namespace moki {

class Runtime;

class CodeFacts {
 public:
  explicit CodeFacts(Runtime& rt) : rt_(rt) {}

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
  Runtime& rt_;
};

}  // namespace moki
