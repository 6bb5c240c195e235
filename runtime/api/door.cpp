// The door handle: each service of <moki/door.h> handed to the runtime part
// that does it, with the guards that make a call out of order safe.
#include <cstdlib>
#include <exception>
#include <optional>

#include "platform/text_file.h"
#include "runtime/api/door_access.h"
#include "runtime/runtime.h"
#include "runtime/services/dates.h"
#include "runtime/session/drop_file_bbs.h"
#include "support/program_end.h"
#include "support/text.h"

namespace moki {
namespace {

constexpr uint16_t kModuleId = 0x0091;

// How many calls a door may make after its session ended before the runtime
// ends it: enough for any tidying up in a catch block, few enough that a
// door looping on a swallowed end stops within milliseconds.
constexpr int kCallsAfterEnd = 1000;

// An exception's text as one line of the log: no control bytes, cut.
std::string LogSafe(std::string_view text) {
  // The cut comes before the blanking, and the blanking swaps one byte for one, so the result is
  // at most 160 bytes. Shorter text is taken whole.
  std::string line(text.substr(0, 160));
  // The cast keeps bytes from 0x80 up: where char is signed they are negative and would count as
  // below 0x20. "a\r\nb" becomes "a", two spaces, "b".
  for (char& c : line)
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = ' ';
  return line;
}

// The log line is written first because RunError does not come back. The same text goes along as
// the detail of the run-time error.
[[noreturn]] void EndByException(Runtime& rt, std::string_view what) {
  const std::string text = "Door stopped by an exception: " + LogSafe(what);
  rt.log.WriteLog(text);
  RunError(kUnhandledException, MOKI_HERE, text);
}

}  // namespace

struct DoorHandle::Impl {
  explicit Impl(Runtime& r) : rt(r) {}
  Runtime& rt;
  std::string dropFile;
  int hookDepth = 0;        // inside a hook that may not run a program
  bool inCharSent = false;  // inside the CharSentHook
  // The end that left one of this handle's calls. It stays: a door that
  // catches it and carries on still ends with it, and nothing it calls
  // afterwards acts (or polls, and so logs the hang-up again).
  std::optional<ProgramEnd> end;
  // Calls made after the end by a door that has stopped unwinding: one
  // that swallowed the end. Past kCallsAfterEnd the runtime ends it itself.
  int callsAfterEnd = 0;
  bool finishing = false;  // the body is left: the exit handler runs

  // Runs a call that may end the door, and keeps the end it raises.
  template <typename F>
  decltype(auto) Ending(F&& call) {
    try {
      return call();
    } catch (const ProgramEnd& e) {
      if (!end) end = e;
      throw;
    }
  }
  // Before the session only the sysop's keyboard gives keys; with none, a
  // wait for one would never end, and no hang-up could be seen in it.
  void NeedKeyboard() {
    if (rt.flags.runtimeStarted || rt.platform.console.Present()) return;
    rt.ConsoleMessage(
        "\xfe A key was asked for before StartSession, with no sysop console to type it: the door "
        "ends.\r\n");
    moki::Halt(0);
  }
  // After the end: counts a call of a door that no longer unwinds, and
  // ends one that will not stop. The exit handler runs here, once, and the
  // process goes with the end's exit code.
  void CountCallAfterEnd() {
    if (finishing || std::uncaught_exceptions() > 0) return;
    if (++callsAfterEnd <= kCallsAfterEnd) return;
    finishing = true;
    rt.ConsoleMessage(
        "\xfe The door went on calling after its session ended: ended by the runtime.\r\n");
    std::exit(rt.Finish(*end));
  }
};

struct TextFileHandle::Impl {
  File file;
  TextFileReader reader{file};
  Runtime& rt;
  std::optional<ProgramEnd>& end;  // the door's, kept when reading ends it
  Impl(File f, Runtime& r, std::optional<ProgramEnd>& e) : file(std::move(f)), rt(r), end(e) {}
};

TextFileHandle::TextFileHandle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
TextFileHandle::TextFileHandle(TextFileHandle&&) noexcept = default;
TextFileHandle& TextFileHandle::operator=(TextFileHandle&&) noexcept = default;
TextFileHandle::~TextFileHandle() = default;

bool TextFileHandle::ReadLine(std::string* line, ErrorAddress at) {
  bool atEnd = false;
  if (int err = impl_->reader.ReadLine(line, &atEnd)) {
    ProgramEnd failed{err, true, {at.module, at.line}, impl_->rt.platform.files.LastFailure()};
    if (!impl_->end) impl_->end = failed;
    throw failed;
  }
  return !atEnd;
}

DoorHandle DoorAccess::On(Runtime& rt, std::string dropFile) {
  auto impl = std::make_unique<DoorHandle::Impl>(rt);
  impl->dropFile = std::move(dropFile);
  return DoorHandle(std::move(impl));
}

Runtime& DoorAccess::RuntimeOf(DoorHandle& door) {
  return door.impl_->rt;
}

bool DoorAccess::InCharSentHook(DoorHandle& door) {
  return door.impl_->inCharSent;
}

// A door that swallowed its end and returned, or threw something else
// afterwards, still ends as that end: its exit code, logged once.
int DoorAccess::Run(DoorHandle& door, const HandleBody& body) {
  DoorHandle::Impl& impl = *door.impl_;
  Runtime& rt = impl.rt;
  return rt.Run([&] {
    struct Leaving {
      bool& finishing;
      ~Leaving() { finishing = true; }
    } leaving{impl.finishing};
    try {
      body(door);
    } catch (const ProgramEnd&) {
      if (impl.end) throw *impl.end;
      throw;
    } catch (const std::exception& e) {
      if (impl.end) throw *impl.end;
      EndByException(rt, e.what());
    } catch (...) {
      if (impl.end) throw *impl.end;
      EndByException(rt, "one of no known type");
    }
    if (impl.end) throw *impl.end;
  });
}

const ProgramEnd* DoorAccess::EndOf(DoorHandle& door) {
  DoorHandle::Impl& impl = *door.impl_;
  if (!impl.end) return nullptr;
  impl.CountCallAfterEnd();
  return &*impl.end;
}

void DoorAccess::KeepEnd(DoorHandle& door, const ProgramEnd& end) {
  if (!door.impl_->end) door.impl_->end = end;
}

ProgramEnd DoorAccess::Fail(DoorHandle& door, std::string_view text) {
  DoorHandle::Impl& impl = *door.impl_;
  const std::string line = LogSafe(text);
  if (!impl.end) {
    impl.rt.log.WriteLog(line);
    impl.end = ProgramEnd{kUnhandledException, true, MOKI_HERE, line};
  }
  return *impl.end;
}

int DoorAccess::TryOpenTextFile(DoorHandle& door, std::string_view path,
                                std::optional<TextFileHandle>* file) {
  DoorHandle::Impl& impl = *door.impl_;
  Runtime& rt = impl.rt;
  OpenResult opened =
      rt.platform.files.Open(path, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) return opened.error;
  file->emplace(
      TextFileHandle(std::make_unique<TextFileHandle::Impl>(std::move(opened.file), rt, impl.end)));
  return dos::kOk;
}

bool DoorAccess::RunExternal(DoorHandle& door, std::string_view commandLine) {
  return door.RunExternalNow(commandLine);
}

bool DoorAccess::MayWaitForKeys(DoorHandle& door) {
  return door.SessionStarted() && !door.Inert();
}

DoorHandle::DoorHandle(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
DoorHandle::DoorHandle(DoorHandle&&) noexcept = default;
DoorHandle& DoorHandle::operator=(DoorHandle&&) noexcept = default;
DoorHandle::~DoorHandle() = default;

// After the end, or inside the CharSentHook, a call that writes, reads or
// waits would poll again and could end the program a second time in the
// middle of the first end. The end is marked itself: a door's own exception
// in flight is no end, and a destructor it unwinds may still write.
bool DoorHandle::Inert() const {
  if (impl_->end) {
    impl_->CountCallAfterEnd();
    return true;
  }
  return impl_->inCharSent;
}

bool DoorHandle::RunsInHook() const {
  return impl_->hookDepth > 0;
}

// --- Life cycle ------------------------------------------------------------

// A second start would read the BBS's files into a cleared session record
// again and lose what the session has changed; it does nothing instead.
void DoorHandle::StartSession() {
  if (!Inert() && !SessionStarted()) impl_->Ending([&] { impl_->rt.kit.StartSession(); });
}

bool DoorHandle::SessionStarted() const {
  return impl_->rt.flags.runtimeStarted;
}

const std::string& DoorHandle::DropFileArgument() const {
  return impl_->dropFile;
}

void DoorHandle::AddDropFileTypes(std::string_view dropFile) {
  impl_->rt.dropTypes.RegisterDropFileTypes(dropFile);
}

void DoorHandle::Halt(int exitCode) {
  ProgramEnd end{exitCode, false, {}, {}};
  if (!impl_->end) impl_->end = end;
  throw end;
}

void DoorHandle::RunError(int code, ErrorAddress at, std::string detail) {
  ProgramEnd end{code, true, {at.module, at.line}, std::move(detail)};
  if (!impl_->end) impl_->end = end;
  throw end;
}

// --- Output ----------------------------------------------------------------

void DoorHandle::Write(std::string_view text) {
  if (!Inert()) impl_->Ending([&] { impl_->rt.out.Write(text); });
}

void DoorHandle::WriteLine(std::string_view text) {
  if (!Inert()) impl_->Ending([&] { impl_->rt.out.WriteLine(text); });
}

std::string DoorHandle::ReadLine() {
  if (Inert()) return {};
  return impl_->Ending([&] {
    impl_->NeedKeyboard();
    return std::string(impl_->rt.out.ReadLine());
  });
}

void DoorHandle::SetForeground(uint8_t colour) {
  if (!Inert()) impl_->Ending([&] { impl_->rt.term.SetForeground(colour); });
}
void DoorHandle::SetBackground(uint8_t colour) {
  if (!Inert()) impl_->Ending([&] { impl_->rt.term.SetBackground(colour); });
}
void DoorHandle::LowIntensity() {
  if (!Inert()) impl_->Ending([&] { impl_->rt.term.LowIntensity(); });
}
void DoorHandle::HighIntensity() {
  if (!Inert()) impl_->Ending([&] { impl_->rt.term.HighIntensity(); });
}
void DoorHandle::MoveCursor(uint8_t column, uint8_t row) {
  if (!Inert()) impl_->Ending([&] { impl_->rt.term.MoveCursor(column, row); });
}
void DoorHandle::ClearScreen() {
  if (!Inert()) impl_->Ending([&] { impl_->rt.term.ClearScreen(); });
}
void DoorHandle::ClearToEol() {
  if (!Inert()) impl_->Ending([&] { impl_->rt.term.ClearToEol(); });
}
void DoorHandle::SendRepeated(char ch, uint8_t count) {
  if (!Inert()) impl_->Ending([&] { impl_->rt.term.SendRepeated(ch, count); });
}

// --- Keys and waits --------------------------------------------------------

bool DoorHandle::PollInput() {
  return !Inert() && impl_->Ending([&] { return impl_->rt.input.PollInput(); });
}

char DoorHandle::GetKey() {
  if (Inert()) return '\0';
  return impl_->Ending([&] {
    impl_->NeedKeyboard();
    return impl_->rt.input.GetKey();
  });
}

bool DoorHandle::LastKeyLocal() const {
  return impl_->rt.input.lastKeyLocal;
}

void DoorHandle::DoorDelay(uint16_t milliseconds) {
  if (!Inert()) impl_->Ending([&] { impl_->rt.input.DoorDelay(milliseconds); });
}

// --- Services --------------------------------------------------------------

std::string DoorHandle::GetPrompt(uint16_t number) const {
  return impl_->rt.prompts.GetPrompt(number);
}

const std::string& DoorHandle::ChatEnterText() const {
  return impl_->rt.kit.chatEnterText;
}

const std::string& DoorHandle::ChatLeaveText() const {
  return impl_->rt.kit.chatLeaveText;
}

uint8_t DoorHandle::ShowDisplayFile(std::string_view name, std::string_view stopKeys, bool paging) {
  if (Inert() || !SessionStarted()) return kDisplayNotFound;
  return impl_->Ending(
      [&] { return impl_->rt.display.ShowDisplayFile(CutTo(name), CutTo(stopKeys), paging); });
}

void DoorHandle::WriteLog(std::string_view text) {
  if (impl_->end) impl_->CountCallAfterEnd();
  impl_->Ending([&] { impl_->rt.log.WriteLog(text); });
}

void DoorHandle::SetUserDoes(std::string_view text) {
  if (SessionStarted()) impl_->Ending([&] { impl_->rt.log.SetUserDoes(text); });
}

void DoorHandle::ClearUserDoes() {
  if (SessionStarted()) impl_->Ending([&] { impl_->rt.log.ClearUserDoes(); });
}

void DoorHandle::SetPageStatus(uint8_t mode) {
  if (SessionStarted()) impl_->Ending([&] { impl_->rt.paging.SetPageStatus(mode); });
}

bool DoorHandle::PagingAllowed() {
  return SessionStarted() && impl_->Ending([&] { return impl_->rt.paging.PagingAllowed(); });
}

// The status line shows the new time left and level at once.
void DoorHandle::LoadLimits(uint16_t security) {
  if (!SessionStarted()) return;
  impl_->Ending([&] {
    Runtime& rt = impl_->rt;
    rt.limits.LoadLimits(security);
    rt.status.ShowStatusPage(static_cast<uint8_t>(rt.exitInfo.record.StatusPage() + 10));
  });
}

std::string DoorHandle::FlagText(uint8_t flags) const {
  return moki::FlagText(flags);
}

std::string DoorHandle::FormatDate(std::string_view date, uint8_t format) const {
  Runtime& rt = impl_->rt;
  return moki::FormatDate(date, format, rt.exitInfo.record.DateFormat(), rt.prompts);
}

void DoorHandle::RunExternal(std::string_view commandLine) {
  RunExternalNow(commandLine);
}

bool DoorHandle::RunExternalNow(std::string_view commandLine) {
  Runtime& rt = impl_->rt;
  if (impl_->end) {
    impl_->CountCallAfterEnd();
    return false;
  }
  if (!SessionStarted() || RunsInHook() || Inert()) {
    rt.ConsoleMessage("\xfe RunExternal refused " +
                      std::string(SessionStarted() ? "inside a hook" : "before StartSession") +
                      ": " + LogSafe(commandLine) + "\r\n");
    return false;
  }
  impl_->Ending([&] { rt.shell.RunExternal(CutTo(commandLine)); });
  return true;
}

// --- The session -----------------------------------------------------------

SessionFacts DoorHandle::Facts() const {
  const Runtime& rt = impl_->rt;
  const ExitInfoRecord& r = rt.exitInfo.record;
  SessionFacts f;
  f.userName = r.UserName();
  f.handle = r.Handle();
  f.location = r.Location();
  f.security = r.Security();
  f.timeLeft = r.TimeLeft();
  f.baudRate = r.BaudRate();
  f.screenLength = r.ScreenLength();
  f.nodeNumber = rt.drop.nodeNumber;
  f.localMode = rt.flags.localMode;
  f.ansiCaller = rt.flags.ansiCaller;
  f.avatarCaller = rt.flags.avatarCaller;
  return f;
}

std::string DoorHandle::ProgramDirectory() const {
  return impl_->rt.kit.programDirectory;
}

std::string DoorHandle::StartDirectory() const {
  return impl_->rt.kit.startDirectory;
}

std::optional<std::string> DoorHandle::Environment(std::string_view name) const {
  return impl_->rt.platform.env.Get(name);
}

TextFileHandle DoorHandle::OpenTextFile(std::string_view path, ErrorAddress at) {
  Runtime& rt = impl_->rt;
  OpenResult opened =
      rt.platform.files.Open(path, Access::kRead, Sharing::kDenyWrite, Disposition::kOpenExisting);
  if (opened.error != dos::kOk) RunError(opened.error, at, rt.platform.files.LastFailure());
  return TextFileHandle(
      std::make_unique<TextFileHandle::Impl>(std::move(opened.file), rt, impl_->end));
}

bool DoorHandle::FileExists(std::string_view path) const {
  return impl_->rt.platform.files.EntryExists(path);
}

TimeOfDay DoorHandle::Now() const {
  const LocalTime t = impl_->rt.platform.clock.Now();
  return {t.year, t.month, t.day, t.weekday, t.hour, t.minute, t.second, t.hundredths};
}

uint32_t DoorHandle::BiosTicks() const {
  return impl_->rt.platform.clock.BiosTicks();
}

std::string DoorHandle::Verbatim(std::string_view text) {
  std::string shown;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) continue;
    shown += c;
    if (c == '\x60') shown += c;
  }
  return shown;
}

std::string DoorHandle::AddBackslash(std::string_view path) {
  return moki::AddBackslash(path);
}

// --- DoorHooks -------------------------------------------------------------

namespace {

// Counts the hook as running while it runs, also when it ends the program.
struct HookScope {
  int& depth;
  explicit HookScope(int& d) : depth(d) { ++depth; }
  ~HookScope() { --depth; }
};

// Sets a flag for a scope and puts back what it was, however it is left.
struct FlagScope {
  bool& flag;
  bool outer;
  // The old value is copied before the body sets the flag. A nested scope therefore saves true,
  // and leaving it does not clear the flag for the outer one.
  explicit FlagScope(bool& f) : flag(f), outer(f) { flag = true; }
  ~FlagScope() { flag = outer; }
};

// A door's hook procedure, counted as running in a hook while it runs.
template <typename R, typename... Args>
std::function<R(Args...)> Counted(int* depth, std::function<R(Args...)> proc) {
  // An empty procedure has to stay empty. Wrapped, it would look like a hook that is set, and
  // calling it would throw std::bad_function_call.
  if (!proc) return {};
  return [depth, proc = std::move(proc)](Args... args) {
    HookScope scope(*depth);
    return proc(args...);
  };
}

}  // namespace

DoorHandle::HotKeyProc DoorHandle::HotKey(uint8_t scanCode) const {
  if (scanCode >= DoorHooks::kHotKeySlots) return {};
  return impl_->rt.hooks.hotKeys[scanCode];
}

void DoorHandle::SetHotKey(uint8_t scanCode, HotKeyProc proc) {
  if (scanCode < DoorHooks::kHotKeySlots) impl_->rt.hooks.hotKeys[scanCode] = std::move(proc);
}

DoorHandle::TimeHookProc DoorHandle::TimeHook() const {
  return impl_->rt.hooks.timeHook;
}

void DoorHandle::SetTimeHook(TimeHookProc proc) {
  impl_->rt.hooks.timeHook = Counted(&impl_->hookDepth, std::move(proc));
}

DoorHandle::InactivityHookProc DoorHandle::InactivityHook() const {
  return impl_->rt.hooks.inactivityHook;
}

void DoorHandle::SetInactivityHook(InactivityHookProc proc) {
  impl_->rt.hooks.inactivityHook = Counted(&impl_->hookDepth, std::move(proc));
}

DoorHandle::ExternalRunHookProc DoorHandle::ExternalRunHook() const {
  return impl_->rt.hooks.externalRunHook;
}

void DoorHandle::SetExternalRunHook(ExternalRunHookProc proc) {
  impl_->rt.hooks.externalRunHook = Counted(&impl_->hookDepth, std::move(proc));
}

DoorHandle::CharSentHookProc DoorHandle::CharSentHook() const {
  return impl_->rt.hooks.charSentHook;
}

void DoorHandle::SetCharSentHook(CharSentHookProc proc) {
  if (!proc) {
    impl_->rt.hooks.charSentHook = nullptr;
    return;
  }
  CharSentHookProc marked = [impl = impl_.get(), proc = std::move(proc)](char ch) {
    FlagScope sending(impl->inCharSent);
    proc(ch);
  };
  impl_->rt.hooks.charSentHook = Counted(&impl_->hookDepth, std::move(marked));
}

// --- BbsTypes --------------------------------------------------------------

int DoorHandle::AddBbsType(BbsTypeEntry entry) {
  Kit& kit = impl_->rt.kit;
  if (kit.bbsTypeCount + 1 >= Kit::kBbsTypeSlots) return -1;
  const int index = ++kit.bbsTypeCount;
  kit.bbsTypes[index] = BbsType{std::move(entry.detect), std::move(entry.writeBack),
                                CutTo(entry.name, 16), entry.languageFiles};
  return index;
}

int DoorHandle::BbsTypeIndex() const {
  return impl_->rt.kit.bbsTypeIndex;
}

std::string DoorHandle::BbsTypeName() const {
  const Kit& kit = impl_->rt.kit;
  return kit.bbsTypes[kit.bbsTypeIndex].name;
}

// --- Kit options -----------------------------------------------------------

KitOptions DoorHandle::Options() const {
  const Runtime& rt = impl_->rt;
  KitOptions o;
  o.showLanguageWarnings = rt.language.showLanguageWarnings;
  o.usePromptColours = rt.prompts.usePromptColours;
  o.defaultPromptFile = rt.language.defaultPromptFile;
  o.displayStopKeysDefault = rt.display.displayStopKeysDefault;
  o.displayPagingDefault = rt.display.displayPagingDefault;
  o.forceClear = rt.term.forceClear;
  o.graveCodesEnabled = rt.codes.graveCodesEnabled;
  o.controlCodesEnabled = rt.codes.controlCodesEnabled;
  o.remoteMuted = rt.port.remoteMuted;
  o.statusLineFrozen = rt.status.statusLineFrozen;
  o.idleWatchOn = rt.sessionClock.idleWatchOn;
  o.pauseKeys = rt.input.pauseKeys;
  o.detectTerminal = rt.terminalProbe.atSessionStart;
  return o;
}

void DoorHandle::SetOptions(const KitOptions& o) {
  Runtime& rt = impl_->rt;
  rt.language.showLanguageWarnings = o.showLanguageWarnings;
  rt.prompts.usePromptColours = o.usePromptColours;
  rt.language.defaultPromptFile = CutTo(o.defaultPromptFile, 80);
  rt.display.displayStopKeysDefault = CutTo(o.displayStopKeysDefault);
  rt.display.displayPagingDefault = o.displayPagingDefault;
  rt.term.forceClear = o.forceClear;
  rt.codes.graveCodesEnabled = o.graveCodesEnabled;
  rt.codes.controlCodesEnabled = o.controlCodesEnabled;
  rt.port.remoteMuted = o.remoteMuted;
  rt.status.statusLineFrozen = o.statusLineFrozen;
  rt.sessionClock.idleWatchOn = o.idleWatchOn;
  rt.input.pauseKeys = CutTo(o.pauseKeys);
  rt.terminalProbe.atSessionStart = o.detectTerminal;
}

}  // namespace moki
