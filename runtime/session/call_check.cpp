// The dry run of a call; see call_check.h. It runs the runtime's own
// readers on a runtime of its own, whose console, line and programs are
// stand-ins that take nothing, and whose notices it keeps for the report.
#include "runtime/session/call_check.h"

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

// A line that is never opened; the socket a drop file hands over is kept.
class OfferedLine final : public AbsentFossilDriver {
 public:
  void OfferSocket(uint16_t, int descriptor) override { socket = descriptor; }
  int socket = -1;
};

class NoPrograms final : public ProcessRunner {
 public:
  ChildOutcome Run(const ChildRequest&) override { return {}; }
};

class KeptNotices final : public NoticeSink {
 public:
  void Notice(std::string_view text) override { kept.emplace_back(StripLineEnd(text)); }
  std::vector<std::string> kept;

 private:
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
    try {
      RunSteps(dropFile, doorFiles);
    } catch (const Stopped&) {
    }
  }

  std::string report;
  int problems = 0;

 private:
  void Say(std::string_view what, std::string_view text) {
    report += PadRightSpaces(std::string(what) + ":", 10) + std::string(text) + "\n";
  }
  void Problem(std::string_view text, std::string_view fix) {
    ++problems;
    report += "PROBLEM:  " + std::string(text) + "\n          fix: " + std::string(fix) + "\n";
  }

  // Runs one step of the call; what the runtime said meanwhile is a note,
  // or, when the step stopped the call, the problem.
  enum class Notes { kAreNotes, kAreProblems };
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
      if (stopped || notes == Notes::kAreProblems) {
        Problem(text, fix);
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
    Step(Notes::kAreProblems, "Mend the settings file, or MOKI_CONFIG, as the message says",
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
      Say("BBS", kit.bbsTypes[kit.bbsTypeIndex].name + " " + rt_.drop.dropFilePath);
    }
  }

  void ReadRemoteAccessCall() {
    Step(Notes::kAreNotes,
         "Start the door from RemoteAccess, in the node directory (a single-line system keeps "
         "EXITINFO.BBS in the system directory)",
         [&] { rt_.exitInfo.ReadExitInfo(); });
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
  // to the caller; the call only tells it on the sysop's screen. A local
  // call has no line to speak it on.
  void CheckCharset() {
    if (rt_.exitInfo.record.BaudRate() == 0) return;
    const CharsetSetting setting = ReadCharsetSetting(rt_.platform.env, rt_.kit.Charset());
    if (!setting.unknown.empty()) {
      Problem("MOKI_CHARSET=" + setting.unknown +
                  " is not cp437, utf8 or auto: the caller would get CP437",
              "write cp437, utf8 or auto");
      return;
    }
    const bool avatar = rt_.exitInfo.record.Attributes2() & 0x02;
    if (avatar && setting.choice == CharsetChoice::kUtf8) {
      Say("charset", "cp437: AVATAR has no UTF-8 form, so this AVATAR caller gets CP437");
      return;
    }
    static constexpr const char* kNames[] = {"cp437", "utf8",
                                             "auto (an ANSI caller's terminal is asked)"};
    Say("charset", kNames[static_cast<int>(setting.choice)]);
  }

  // The call's log is found but never written: the check adds no line to it.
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
      Problem("the log cannot be written (" + problem + ")",
              "set log in moki.ini, or make the directory writable for the door's user");
  }

  void ReadLanguage() {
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
      Problem(files.LastFailure() + " (run-time error " + NumberToText(opened.error) + ")",
              "put the door's files beside the program or in $DRAVIK_DIR");
      return;
    }
    opened.file.Close();
    Say("read", path);
  }

  void CheckLine() {
    if (rt_.exitInfo.record.BaudRate() == 0) {
      Say("line", "none: a local call");
      return;
    }
    const uint8_t com = rt_.drop.dorInfoComPort;
    const LineProbe probe = probe_.ProbeLine(static_cast<uint16_t>(com - 1), line_.socket);
    Say("line", "COM" + NumberToText(com) + ": " + probe.line);
    if (!probe.problem.empty()) Problem(probe.problem, probe.fix);
  }

  Runtime& rt_;
  KeptNotices& notices_;
  CallProbe& probe_;
  OfferedLine& line_;
};

}  // namespace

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
  check.report += checker.problems == 0 ? "ready: no problems found\n"
                                        : NumberToText(checker.problems) +
                                              " problem(s): the call would not run as "
                                              "it stands\n";
  return check;
}

}  // namespace moki
