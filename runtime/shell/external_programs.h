// Running another program in the middle of a call: a command line with star
// codes, with the session handed over and taken back around it.
//
// For now nothing is run; the external-programs work fills this in.
#pragma once

#include "support/pstring.h"

namespace moki {

class Runtime;

class ExternalPrograms {
 public:
  explicit ExternalPrograms(Runtime& rt) : rt_(rt) {}

  // Runs the command line and returns when the program has ended.
  void RunExternal(const PString& commandLine);

 private:
  [[maybe_unused]] Runtime& rt_;
};

}  // namespace moki
