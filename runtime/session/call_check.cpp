// The dry run of a call; see call_check.h. It runs the runtime's own
// readers on a runtime of its own, whose console, line and programs are
// stand-ins that take nothing, and whose notices it keeps for the report.
#include "runtime/session/call_check.h"

#include "platform/serial/line_setting.h"
#include "runtime/runtime.h"
#include "runtime/serial/charset_setting.h"
#include "runtime/session/drop_file_bbs.h"
#include "support/text.h"

namespace moki {
namespace {

// Waits are skipped: a dry run has no caller to give time to read.
class NoWaitClock final : public Clock {
 public:
  explicit NoWaitClock(Clock& clock) : clock_(clock) {}
  LocalTime Now() override { return clock_.Now(); }
  uint32_t BiosTicks() override { return clock_.BiosTicks(); }
  int MillisecondsToNextTick() override { return clock_.MillisecondsToNextTick(); }
  void Sleep(uint32_t) override {}
  void WaitForInput(std::span<const int>, int) override {}
  void WaitForInputOrRoom(std::span<const int>, int, int) override {}

 private:
  Clock& clock_;
};

// A line that is never opened; the line a drop file gives is kept.
class OfferedLine final : public AbsentFossilDriver {
 public:
  void OfferLine(uint16_t, const BbsLine& line) override { offered = line; }
  std::optional<BbsLine> offered;
};

class NoPrograms final : public ProcessRunner {
 public:
  ChildOutcome Run(const ChildRequest&) override { return {}; }
};

// The list only grows during a check. Step relies on this: it remembers the size before its work
// and takes whatever lies beyond it as that step's own messages.
class KeptNotices final : public NoticeSink {
 public:
  void Notice(std::string_view text) override { kept.emplace_back(StripLineEnd(text)); }
  std::vector<std::string> kept;

 private:
  // Runtime messages end in "\r\n", while the report adds its own "\n"; without the cut each one
  // would break its report line.
  static std::string_view StripLineEnd(std::string_view text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.remove_suffix(1);
    return text;
  }
};

class Checker {
 public:
  Checker(Runtime& rt, KeptNotices& notices, CallProbe& probe, OfferedLine& line)
      : rt_(rt), notices_(notices), probe_(probe), line_(line) {}

  // Each step of the call in its order; one that would stop the call ends
  // the check there.
  void Run(std::string_view dropFile, const DoorFileList& doorFiles) {
    // What was reported before the stop stays in report and problems, so CheckCall can still close
    // the report with its count.
    try {
      RunSteps(dropFile, doorFiles);
    } catch (const Stopped&) {
    }
  }

  std::string report;
  int problems = 0;
  int notes = 0;

 private:
  void Say(std::string_view what, std::string_view text) {
    if (what == "note") ++notes;
    report += PadRightSpaces(std::string(what) + ":", 10) + std::string(text) + "\n";
  }
  // What stops the call is a problem; what the call runs on without, at a
  // loss (a log line, a setting), is a note with its fix.
  void Problem(std::string_view text, std::string_view fix) {
    ++problems;
    report += "PROBLEM:  " + std::string(text) + "\n          fix: " + std::string(fix) + "\n";
  }
  void Note(std::string_view text, std::string_view fix) {
    Say("note", text);
    report += "          fix: " + std::string(fix) + "\n";
  }

  // Runs one step of the call; what the runtime said meanwhile is a note
  // (with the fix, where the step names one for what runs at a loss), or,
  // when the step stopped the call, the problem.
  enum class Notes { kAreNotes, kAreNotesWithFix };
  template <typename Work>
  void Step(Notes notes, std::string_view fix, Work work) {
    const std::size_t before = notices_.kept.size();
    bool stopped = false;
    try {
      work();
    } catch (const ProgramEnd& end) {
      stopped = true;
      if (end.runtimeError)
        notices_.kept.push_back("Runtime error " + NumberToText(end.exitCode) +
                                (end.detail.empty() ? "" : ": " + end.detail));
    }
    for (std::size_t i = before; i < notices_.kept.size(); ++i) {
      const std::string text = StripBlanks(notices_.kept[i]);
      if (stopped) {
        Problem(text, fix);
      } else if (notes == Notes::kAreNotesWithFix) {
        Note(text, fix);
      } else {
        Say("note", text);
      }
    }
    if (stopped) throw Stopped{};
  }

  struct Stopped {};

  void RunSteps(std::string_view dropFile, const DoorFileList& doorFiles) {
    Say("node", rt_.kit.startDirectory);
    rt_.dropTypes.RegisterDropFileTypes(dropFile);
    Step(Notes::kAreNotes,
         "Start the door in the node directory, or give the drop file's path; check that the BBS "
         "writes one (RemoteAccess: Config.RA here or in $RA)",
         [&] { rt_.kit.FindBbs(); });
    SayBbs();
    if (rt_.config.detectedBbs == BbsConfig::kRemoteAccess) ReadRemoteAccessCall();
    SayCaller();
    // The call runs without a settings line or file it cannot take.
    Step(Notes::kAreNotesWithFix, "Mend the settings file, or MOKI_CONFIG, as the message says",
         [&] { rt_.kit.LoadSettings(); });
    if (!rt_.kit.settingsPath.empty()) Say("settings", rt_.kit.settingsPath);
    CheckCharset();
    CheckLog();
    Step(Notes::kAreNotes, "Check RemoteAccess's language setup", [&] { ReadLanguage(); });
    for (const PString& path : doorFiles(rt_)) CheckDoorFile(path);
    CheckLine();
  }

  void SayBbs() {
    const Kit& kit = rt_.kit;
    if (rt_.config.detectedBbs == BbsConfig::kRemoteAccess) {
      Say("BBS", "RemoteAccess 2.00, system directory " + rt_.config.systemDirectory);
    } else {
      // Relies on DetectBbs leaving bbsTypeIndex at the type that matched.
      Say("BBS", kit.bbsTypes[kit.bbsTypeIndex].name + " " + rt_.drop.dropFilePath);
    }
  }

  void ReadRemoteAccessCall() {
    Step(Notes::kAreNotes,
         "Start the door from RemoteAccess, in the node directory (a single-line system keeps "
         "EXITINFO.BBS in the system directory)",
         [&] { rt_.exitInfo.ReadExitInfo(); });
    // Reached only when the step succeeded, since a stopped step throws.
    Say("read", rt_.exitInfo.exitInfoPath);
    Step(Notes::kAreNotes, "Check DORINFO1.DEF and USERON.BBS in the node and system directories",
         [&] { rt_.drop.ReadDropFiles(); });
  }

  void SayCaller() {
    const ExitInfoRecord& record = rt_.exitInfo.record;
    const uint16_t baud = record.BaudRate();
    Say("caller", record.UserName() + ", node " + NumberToText(rt_.drop.nodeNumber) + ", " +
                      NumberToText(record.TimeLeft()) + " minutes left, " +
                      (baud == 0 ? PString("a local call") : NumberToText(baud) + " bps"));
  }

  // A misspelt MOKI_CHARSET would give a UTF-8 caller CP437 without a word
  // to the caller; the call only tells it on the sysop's screen. The call
  // runs all the same. A local call has no line to speak it on. Said as the
  // call would choose it.
  void CheckCharset() {
    if (rt_.exitInfo.record.BaudRate() == 0) return;
    const CharsetSetting setting =
        ReadCharsetSetting(rt_.platform.env, rt_.kit.Charset(), rt_.kit.settingsPath);
    if (!setting.unknown.empty()) {
      Note(setting.source + " is not cp437, utf8 or auto: the caller would get CP437",
           "write cp437, utf8 or auto");
      return;
    }
    const ExitInfoRecord& record = rt_.exitInfo.record;
    const bool avatar = record.Attributes2() & 0x02;
    const bool ansi = record.Attributes1() & 0x08;
    const LineProbe line =
        probe_.ProbeLine(static_cast<uint16_t>(rt_.drop.dorInfoComPort - 1), line_.offered);
    const std::string why = setting.choice ? std::string()
                            : line.socketOrTelnet
                                ? " (the default on a socket or telnet line)"
                                : " (the default on a serial line, a pty or a connect-back line)";
    switch (ChoiceInForce(setting, line.socketOrTelnet)) {
      case CharsetChoice::kCp437:
        Say("charset", "cp437" + why);
        break;
      case CharsetChoice::kUtf8:
        Say("charset",
            avatar ? "cp437: AVATAR has no UTF-8 form, so this AVATAR caller gets CP437" : "utf8");
        break;
      case CharsetChoice::kAuto:
        Say("charset", !avatar && ansi ? "auto" + why + ": the caller's terminal is asked"
                                       : "cp437: auto asks only an ANSI caller's terminal");
        break;
    }
  }

  // The call's log is found but never written: the check adds no line to it.
  // A log that cannot be written loses its lines; the call runs.
  void CheckLog() {
    const PString path = rt_.log.LogPath();
    rt_.log.logFile = PString();
    if (path.empty()) {
      Say("log", "none");
      return;
    }
    const std::optional<std::string> host = rt_.platform.files.HostPath(path);
    Say("log", host ? PString(*host) : path);
    const std::string problem =
        host ? probe_.WriteProblem(*host) : path + ": its drive is not mapped";
    if (!problem.empty())
      Note("the log cannot be written (" + problem + "): its lines would be lost",
           "set log in moki.ini, or make the directory writable for the door's user");
  }

  void ReadLanguage() {
    // Opened only to learn which language the caller gets; the file is closed again before its
    // name is reported.
    rt_.language.OpenPromptFile(rt_.kit.ExpectsLanguageFiles());
    rt_.prompts.ClosePromptFile();
    const PString name = rt_.language.record.Name();
    Say("language", name.empty() ? PString("the built-in texts") : name);
  }

  void CheckDoorFile(const PString& path) {
    FileSystem& files = rt_.platform.files;
    OpenResult opened =
        files.Open(path, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
    if (opened.error != dos::kOk) {
      // Reported directly and not through Step, so one file that cannot be opened does not hide
      // the state of the next. LastFailure is read before any other file call.
      Problem(files.LastFailure() + " (run-time error " + NumberToText(opened.error) + ")",
              "put the door's files beside the program or in $DRAVIK_DIR");
      return;
    }
    opened.file.Close();
    Say("read", path);
  }

  void CheckLine() {
    bool callerOnStdio = false;
    if (rt_.exitInfo.record.BaudRate() == 0) {
      Say("line", "none: a local call");
      // The call tells the sysop of a line setting it does not use.
      rt_.flags.localMode = true;
      Step(Notes::kAreNotesWithFix,
           "Unset it, or have the BBS write a remote call into the drop file",
           [&] { rt_.drop.OpenRemotePort(); });
    } else {
      const uint8_t com = rt_.drop.dorInfoComPort;
      const LineProbe probe = probe_.ProbeLine(static_cast<uint16_t>(com - 1), line_.offered);
      Say("line", "COM" + NumberToText(com) + ": " + probe.line);
      if (!probe.problem.empty()) Problem(probe.problem, probe.fix);
      callerOnStdio = probe.stdio;
    }
    CheckConsole(callerOnStdio);
  }

  // The sysop's terminal must never be the caller's: they would see the
  // status line and their keys would be the sysop's hot keys.
  void CheckConsole(bool callerOnStdio) {
    const ConsoleProbe console = probe_.ProbeConsole(callerOnStdio);
    Say("console", console.console);
    if (!console.problem.empty()) Problem(console.problem, console.fix);
  }

  Runtime& rt_;
  KeptNotices& notices_;
  CallProbe& probe_;
  OfferedLine& line_;
};

}  // namespace

bool CallerLineIsStdio(const CallPreviewParts& parts, std::string_view dropFile) {
  NoWaitClock clock(parts.clock);
  NoConsole console;
  OfferedLine line;
  KeptNotices notices;
  NoSignals signals;
  NoPrograms programs;
  Platform platform{clock, console, parts.env, parts.files, line, notices, signals, programs};
  Runtime rt(platform);
  bool onStdio = false;
  rt.Run([&] {
    rt.dropTypes.RegisterDropFileTypes(dropFile);
    rt.kit.FindBbs();
    if (rt.config.detectedBbs == BbsConfig::kRemoteAccess) return;
    const uint16_t port = static_cast<uint16_t>(rt.drop.dorInfoComPort - 1);
    if (const std::optional<SysopLine> sysop = SysopLineFor(parts.env, port)) {
      const std::optional<LineSetting> setting = ParseLineSetting(sysop->text);
      onStdio = setting && setting->kind == LineSetting::Kind::kStdio;
    } else {
      onStdio = line.offered && line.offered->kind == BbsLine::Kind::kStdio;
    }
  });
  return onStdio;
}

CallCheck CheckCall(const CallCheckParts& parts, std::string_view dropFile,
                    const DoorFileList& doorFiles) {
  NoWaitClock clock(parts.clock);
  NoConsole console;
  OfferedLine line;
  KeptNotices notices;
  NoSignals signals;
  NoPrograms programs;
  Platform platform{clock, console, parts.env, parts.files, line, notices, signals, programs};
  Runtime rt(platform);
  Checker checker(rt, notices, parts.probe, line);
  rt.Run([&] { checker.Run(dropFile, doorFiles); });
  CallCheck check{checker.report, checker.problems};
  if (checker.problems > 0) {
    check.report +=
        NumberToText(checker.problems) + " problem(s): the call would not run as it stands\n";
  } else if (checker.notes > 0) {
    check.report += "ready, with " + NumberToText(checker.notes) +
                    " note(s): the call would run, at the loss the notes say\n";
  } else {
    check.report += "ready: no problems found\n";
  }
  return check;
}

}  // namespace moki
