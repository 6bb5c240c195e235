// One door runtime: every subsystem's state in one object, built on the
// platform parts it is given. A test builds a fresh one with fakes.
#pragma once

#include <cstdint>
#include <functional>
#include <string_view>

#include "platform/platform.h"
#include "runtime/input/function_key_macros.h"
#include "runtime/input/hot_keys.h"
#include "runtime/input/input_poll.h"
#include "runtime/input/key_filters.h"
#include "runtime/screen/ansi_renderer.h"
#include "runtime/screen/avatar_filter.h"
#include "runtime/screen/code_actions.h"
#include "runtime/screen/code_translator.h"
#include "runtime/screen/local_console.h"
#include "runtime/screen/node_messages.h"
#include "runtime/screen/output_channel.h"
#include "runtime/screen/snapshots.h"
#include "runtime/screen/terminal_commands.h"
#include "runtime/serial/caller_charset.h"
#include "runtime/serial/caller_wait.h"
#include "runtime/serial/fossil.h"
#include "runtime/serial/terminal_probe.h"
#include "runtime/services/display_files.h"
#include "runtime/services/language.h"
#include "runtime/services/paging_hours.h"
#include "runtime/services/prompts.h"
#include "runtime/services/sysop_chat.h"
#include "runtime/services/sysop_notices.h"
#include "runtime/services/sysop_page.h"
#include "runtime/services/system_log.h"
#include "runtime/services/user_limits.h"
#include "runtime/session/bbs_config.h"
#include "runtime/session/drop_file_bbs.h"
#include "runtime/session/drop_files.h"
#include "runtime/session/exit_info.h"
#include "runtime/session/kit.h"
#include "runtime/shell/external_programs.h"
#include "runtime/status/session_clock.h"
#include "runtime/status/status_line.h"
#include "support/door_hooks.h"
#include "support/session_flags.h"

namespace moki {

class Runtime {
 public:
  explicit Runtime(Platform& platform);
  ~Runtime();
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  Platform& platform;
  // The platform's notices, and the log's once a session has one.
  SysopNotices notices;
  SessionFlags flags;
  DoorHooks hooks;
  Kit kit;
  BbsConfig config;
  ExitInfo exitInfo;
  DropFiles drop;
  DropFileTypes dropTypes;
  FossilPort port;
  LocalConsole localScreen;
  OutputChannel out;
  AvatarFilter avatar;
  AnsiRenderer ansi;
  Snapshots snapshots;
  CodeFacts codeFacts;
  RuntimeCodeActions codeActions;
  CodeTranslator codes;
  TerminalCommands term;
  NodeMessages nodeMessages;
  InputPoll input;
  KeyFilters filters;
  FunctionKeyMacros macros;
  SysopHotKeys sysopKeys;
  SessionClock sessionClock;
  StatusLine status;
  Prompts prompts;
  Language language;
  SystemLog log;
  PagingHours paging;
  UserLimits limits;
  DisplayFiles display;
  ExternalPrograms shell;
  SysopCallerWait callerWait;
  CallerCharset callerCharset;
  // The caller's calls for the sysop: what the monitor is told, the chat
  // and the page that may open it.
  monitor::SysopCallNow sysopCall;
  SysopChat chat;
  SysopPage page;
  TerminalProbe terminalProbe;

  // Runs a door: start-up, the door's body, and the exit handler exactly
  // once however the body ends. Answers the program's exit code.
  int Run(const std::function<void()>& door);
  // The exit handler and the sysop's last messages for an end; answers the
  // exit code. Run ends with it; a door that has to be ended from inside
  // one of its own calls uses it too.
  int Finish(ProgramEnd end);

  // Text for the sysop alone: the local screen and the notice sink.
  void ConsoleMessage(std::string_view text);
  // The door's standard output (the channel once bound, else the console).
  void WriteOutput(std::string_view text);
  // Shows the local screen on the sysop's terminal.
  void MirrorConsole();
  // The same at most once a tick, so a door that writes much redraws the
  // sysop's screen a few times a second, not for every write.
  void MirrorWhenDue();

 private:
  // The node's configuration and places, as the services read them.
  BbsSetup Setup();
  // What the status pages show, gathered at the moment of drawing.
  StatusFacts CurrentStatusFacts();
  // The runtime's own operations as the functions its parts are given for
  // what sits above them.
  std::function<void(std::string_view)> TellSysop();
  std::function<void(std::string_view)> ToOutput();
  std::function<void(std::string_view)> ToLog();
  std::function<void()> ToMirror();
  std::function<PString(uint16_t)> PromptByNumber();
  std::function<uint8_t(const PString&, const PString&, bool)> DisplayFileShower();
  uint32_t lastMirrorTick_ = UINT32_MAX;
};

}  // namespace moki
