// Internode messages: text that users and the sysop on other nodes leave for
// this node's caller in NODE<n>.RA. Shown at every clear screen on a
// multi-line system, through the whole output channel, then deleted so it
// is shown once.
//
// The text is another user's, so while it passes the code translator is
// told not to trust it: codes that run a program or show a file stay inert,
// and only colour and cursor-move escape sequences reach the caller.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>
#include <utility>

#include "support/pstring.h"

namespace moki {

class AvatarFilter;
class CodeTranslator;
class File;
class FileSystem;
class OutputChannel;
class TerminalCommands;
struct ConfigRecord;

class NodeMessages {
 public:
  // Text beyond this is not shown: a message is a few lines, not a file.
  static constexpr uint64_t kShownLimit = 64 * 1024;

  // Where the file is: the node path of the configuration (else the
  // system directory) and the node's number.
  struct Place {
    const ConfigRecord& config;
    const PString& systemDirectory;
    const uint8_t& nodeNumber;
  };
  // The keys are read above the screen: ^A's wait comes through this.
  using WaitForEnterFn = std::function<void()>;

  NodeMessages(Place place, FileSystem& files, OutputChannel& out, AvatarFilter& avatar,
               CodeTranslator& codes, TerminalCommands& term, WaitForEnterFn waitForEnter)
      : place_(place),
        files_(files),
        out_(out),
        avatar_(avatar),
        codes_(codes),
        term_(term),
        waitForEnter_(std::move(waitForEnter)) {}

  void ShowNodeMessages();
  PString MessagePath() const;

 private:
  // ^A in a line waits for Enter at either end.
  void WaitForEnter();
  void ShowLines(File& file);
  void WriteSieved(std::string_view passed);
  Place place_;
  FileSystem& files_;
  OutputChannel& out_;
  AvatarFilter& avatar_;
  CodeTranslator& codes_;
  TerminalCommands& term_;
  WaitForEnterFn waitForEnter_;
  bool showing_ = false;
};

}  // namespace moki
