// The C interface on a runtime of fakes: every call's arguments checked
// (a null door, a null buffer, a size too small, a struct size of another
// version), one status for an end, hooks with their user data, a door file
// that may be missing.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <vector>

#include "fakes/node_fixture.h"
#include "moki/moki.h"
#include "runtime/api/c_door.h"
#include "runtime/api/door_access.h"

namespace moki::testing {
namespace {

// A struct of the interface, empty but for its size.
template <typename T>
T* Sized(T& s, std::size_t size) {
  // Clearing comes first, so nothing a previous call left in the struct survives. The pointer
  // returned lets a call be written in one expression.
  s = T{};
  s.size = size;
  return &s;
}

// Each test writes its node, then passes a body to Run, and checks the exit code, the log and the
// runtime's own state once Run has returned. SetUp's node has a local user; a test that has to
// lose a carrier calls WriteRemoteNode before Run.
class CApi : public NodeFixture {
 protected:
  void SetUp() override { WriteNode(); }
  // Runs a C body on the handle as moki_run_door does.
  int Run(const std::function<int(moki_door*)>& body) {
    // Held by the fixture and not by Run, so the handle is still there when the test looks at what
    // the run left behind.
    door = std::make_unique<DoorOnRuntime>(*rt);
    return DoorAccess::Run(door->handle, [&](DoorHandle& d) {
      rt->kit.programDirectory = Dir();
      // A non-zero answer counts as a failure only when no end is recorded yet. A body that
      // answers MOKI_ENDED after a lost carrier keeps that end and exit code 0; one that answers 5
      // in a live session goes through Fail and ends with 217.
      const int answer = body(&door->c);
      if (answer != 0 && DoorAccess::EndOf(d) == nullptr)
        DoorAccess::Fail(d, "Door stopped: the body answered " + std::to_string(answer));
    });
  }
  void WriteRemoteNode() {
    Bytes info = ExitInfo();
    // A baud rate of 2400 with COM1 in the drop file makes a caller on a line, which a test can
    // then cut through line.carrier. This replaces the node SetUp wrote.
    info.U16(0, 2400);
    WriteNode(Config(), info);
    node.WriteFile("DORINFO1.DEF", "BBS\r\nSys\r\nOp\r\nCOM1\r\n");
  }
  std::string Log() { return node.ReadFile("RA1.LOG"); }
  std::unique_ptr<DoorOnRuntime> door;
};

TEST_F(CApi, EveryCallChecksItsArguments) {
  char buffer[MOKI_TEXT_SIZE];
  // Four bytes hold neither the eight characters of the flag text nor "abcd" with its NUL.
  char small[4];
  size_t length = 0;
  int flag = 0;
  char key = 0;
  uint32_t ticks = 0;
  moki_proc* proc = nullptr;
  moki_text_file* file = nullptr;
  moki_display_outcome outcome{};
  Run([&](moki_door* d) {
    // The session has to be started before the table runs: calls such as moki_run_external answer
    // MOKI_REFUSED without one, which would hide the status a row expects.
    EXPECT_EQ(moki_start_session(d), MOKI_OK);
    moki_session_facts facts{};
    moki_time_of_day now{};
    moki_kit_options options{};
    moki_bbs_type type{};
    moki_hook_args args{};
    // The call is kept as a function, so nothing runs until the loop below. Rows share one struct
    // per type, and Sized sets the size inside the call; done while the table is built, the last
    // size would hold for all of them.
    struct Case {
      const char* name;
      std::function<moki_status()> call;
      moki_status expected;
    };
    // The capacity passed is what counts, not the real array: "read_line small" gives 100 for a
    // buffer of MOKI_TEXT_SIZE. "bbs type size 0" has no detect procedure either, yet expects
    // MOKI_BAD_SIZE, so the size is judged before the contents. "options past" uses 8 because
    // moki_options also takes an older, shorter struct, and a size just below the full one would
    // not prove the same.
    const Case cases[] = {
        // A null door.
        {"start_session", [&] { return moki_start_session(nullptr); }, MOKI_BAD_ARGUMENT},
        {"write", [&] { return moki_write(nullptr, "x", 1); }, MOKI_BAD_ARGUMENT},
        {"get_key", [&] { return moki_get_key(nullptr, &key); }, MOKI_BAD_ARGUMENT},
        {"facts", [&] { return moki_facts(nullptr, Sized(facts, sizeof facts)); },
         MOKI_BAD_ARGUMENT},
        {"get_prompt", [&] { return moki_get_prompt(nullptr, 1, buffer, sizeof buffer, &length); },
         MOKI_BAD_ARGUMENT},
        {"halt", [&] { return moki_halt(nullptr, 1); }, MOKI_BAD_ARGUMENT},
        {"hot_key", [&] { return moki_hot_key(nullptr, 36, &proc); }, MOKI_BAD_ARGUMENT},
        {"proc_call", [&] { return moki_proc_call(d, nullptr, nullptr); }, MOKI_BAD_ARGUMENT},
        {"text_file_read_line",
         [&] {
           // Reading takes the file and no door, so here a null file stands where the other rows
           // have a null door.
           return moki_text_file_read_line(nullptr, buffer, sizeof buffer, &length, &flag, {});
         },
         MOKI_BAD_ARGUMENT},
        // A null buffer or answer.
        {"write null text", [&] { return moki_write(d, nullptr, 3); }, MOKI_BAD_ARGUMENT},
        {"write nothing", [&] { return moki_write(d, nullptr, 0); }, MOKI_OK},
        {"read_line null", [&] { return moki_read_line(d, nullptr, 200, &length); },
         MOKI_BAD_ARGUMENT},
        {"get_key null", [&] { return moki_get_key(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"poll_input no answer", [&] { return moki_poll_input(d, nullptr); }, MOKI_OK},
        {"bios_ticks null", [&] { return moki_bios_ticks(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"bios_ticks", [&] { return moki_bios_ticks(d, &ticks); }, MOKI_OK},
        {"get_prompt null", [&] { return moki_get_prompt(d, 1, nullptr, 10, &length); },
         MOKI_BAD_ARGUMENT},
        {"show null name", [&] { return moki_show_display_file(d, nullptr, 0, 1, &outcome, 0); },
         MOKI_BAD_ARGUMENT},
        {"show null outcome", [&] { return moki_show_display_file(d, "NEWS", 0, 1, nullptr, 0); },
         MOKI_BAD_ARGUMENT},
        {"write_log null", [&] { return moki_write_log(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"run_external null", [&] { return moki_run_external(d, nullptr); }, MOKI_BAD_ARGUMENT},
        {"environment null name",
         [&] { return moki_environment(d, nullptr, buffer, sizeof buffer, &length); },
         MOKI_BAD_ARGUMENT},
        {"open null file",
         [&] {
           // The null answer must be noticed before the file is opened. Opening a missing file
           // this way ends the door, and the rows after this one would then meet an ended session.
           return moki_open_text_file(d, "x", (moki_error_address{1, 1}), nullptr);
         },
         MOKI_BAD_ARGUMENT},
        {"file_exists null", [&] { return moki_file_exists(d, "x", nullptr); }, MOKI_BAD_ARGUMENT},
        {"hot_key null", [&] { return moki_hot_key(d, 36, nullptr); }, MOKI_BAD_ARGUMENT},
        {"add_path null", [&] { return moki_add_path(nullptr, "x"); }, MOKI_BAD_ARGUMENT},
        {"verbatim null", [&] { return moki_verbatim("a", 1, nullptr, 4, &length); },
         MOKI_BAD_ARGUMENT},
        // A size too small: the length needed is told, the call can be made again.
        {"flag_text small", [&] { return moki_flag_text(d, 5, small, sizeof small, &length); },
         MOKI_TOO_SMALL},
        {"read_line small", [&] { return moki_read_line(d, buffer, 100, &length); },
         MOKI_TOO_SMALL},
        {"verbatim small", [&] { return moki_verbatim("abcd", 4, small, sizeof small, &length); },
         MOKI_TOO_SMALL},
        // A scan code past the table.
        {"hot key 151", [&] { return moki_hot_key(d, 151, &proc); }, MOKI_BAD_ARGUMENT},
        {"set hot key 151", [&] { return moki_set_hot_key(d, 151, nullptr, nullptr, nullptr); },
         MOKI_BAD_ARGUMENT},
        // A struct's size from the past or the future.
        {"facts size 0", [&] { return moki_facts(d, Sized(facts, 0)); }, MOKI_BAD_SIZE},
        {"facts size past", [&] { return moki_facts(d, Sized(facts, sizeof facts - 1)); },
         MOKI_BAD_SIZE},
        {"facts size future", [&] { return moki_facts(d, Sized(facts, sizeof facts + 8)); },
         MOKI_BAD_SIZE},
        {"facts", [&] { return moki_facts(d, Sized(facts, sizeof facts)); }, MOKI_OK},
        {"now future", [&] { return moki_now(d, Sized(now, sizeof now + 4)); }, MOKI_BAD_SIZE},
        {"options past", [&] { return moki_options(d, Sized(options, 8)); }, MOKI_BAD_SIZE},
        {"set options future",
         [&] { return moki_set_options(d, Sized(options, sizeof options + 1)); }, MOKI_BAD_SIZE},
        {"bbs type size 0", [&] { return moki_add_bbs_type(d, Sized(type, 0), nullptr); },
         MOKI_BAD_SIZE},
        {"bbs type no detect",
         [&] { return moki_add_bbs_type(d, Sized(type, sizeof type), nullptr); },
         MOKI_BAD_ARGUMENT},
    };
    for (const Case& c : cases) {
      length = 0;
      // All rows share this one line, so the name is what tells which of them failed.
      EXPECT_EQ(c.call(), c.expected) << c.name;
    }
    // The time hook's procedure takes arguments of a known size.
    EXPECT_EQ(moki_time_hook(d, &proc), MOKI_OK);
    EXPECT_NE(proc, nullptr);
    // The procedure itself is valid here, so the two answers come from the arguments alone: none
    // at all, then a struct one byte short.
    EXPECT_EQ(moki_proc_call(d, proc, nullptr), MOKI_BAD_ARGUMENT);
    EXPECT_EQ(moki_proc_call(d, proc, Sized(args, sizeof args - 1)), MOKI_BAD_SIZE);
    // The procedure handed out by moki_time_hook is given back by the one who asked for it.
    moki_proc_release(proc);
    EXPECT_EQ(moki_flag_text(d, 5, small, sizeof small, &length), MOKI_TOO_SMALL);
    // The length told leaves out the NUL: eight characters are reported, so a buffer needs nine
    // bytes.
    EXPECT_EQ(length, 8u);
    EXPECT_EQ(moki_flag_text(d, 5, buffer, sizeof buffer, &length), MOKI_OK);
    // The lowest bit comes first: 5 is 1 + 4, so the first and third places are set.
    EXPECT_STREQ(buffer, "X-X-----");
    EXPECT_EQ(file, nullptr);
    return 0;
  });
  // A door's information of no known size, or no body, starts nothing.
  moki_door_info info{};
  // It answers 0, so each 64 below comes from the checks on the arguments and not from a body that
  // ran.
  const moki_body body = [](moki_door*, void*) { return 0; };
  char name[] = "door";
  char* argv[] = {name, nullptr};
  EXPECT_EQ(moki_run_door(nullptr, 1, argv, body, nullptr), 64);
  EXPECT_EQ(moki_run_door(Sized(info, sizeof info - 1), 1, argv, body, nullptr), 64);
  // Sized clears the whole struct, so the name and version have to be filled in after it. From
  // here the information is valid, and the only fault left is the null body, then the null argv.
  Sized(info, sizeof info);
  info.name = "door";
  info.version = "1";
  EXPECT_EQ(moki_run_door(&info, 1, argv, nullptr, nullptr), 64);
  EXPECT_EQ(moki_run_door(&info, 1, nullptr, body, nullptr), 64);
  EXPECT_STREQ(moki_status_text(MOKI_ENDED), "the session has ended");
  EXPECT_STREQ(moki_status_text(static_cast<moki_status>(99)), "an unknown status");
  // The macro is fixed when the test is compiled and the function answers from the library, so
  // this ties the header to the library in use.
  EXPECT_STREQ(moki_version(), MOKI_VERSION_STRING);
  EXPECT_TRUE(MOKI_VERSION_AT_LEAST(3, 1));
  // One above the current minor version is always too new, so this line holds when the minor
  // version rises.
  EXPECT_FALSE(MOKI_VERSION_AT_LEAST(3, MOKI_VERSION_MINOR + 1));
}

// After the end every call that acts answers MOKI_ENDED at once, doing
// nothing, while what reads the session still answers (a door saves its
// state on the way out); the body's return ends the door as that end,
// logged once, written back once.
TEST_F(CApi, AfterTheEndEveryCallThatActsAnswersEndedAndTheBodyReturns) {
  WriteRemoteNode();
  std::vector<moki_status> acting;
  moki_session_facts facts{};
  facts.size = sizeof facts;
  // Both start as MOKI_ENDED, so an MOKI_OK found later can only come from the calls made after
  // the end.
  moki_status factsRead = MOKI_ENDED, logged = MOKI_ENDED;
  EXPECT_EQ(Run([&](moki_door* d) {
              EXPECT_EQ(moki_start_session(d), MOKI_OK);
              // Dropping the carrier ends nothing by itself; the write that follows is the call
              // that notices it.
              line.carrier = false;
              EXPECT_EQ(moki_write(d, "x", 1), MOKI_ENDED);
              // A mark: moki_get_key must leave it alone when it answers MOKI_ENDED.
              char key = 'k';
              char buffer[MOKI_TEXT_SIZE];
              size_t length = 0;
              // A braced list is evaluated from left to right, so the calls run in the order
              // written. The halt with code 3 comes too late to change the end: Run still gives 0.
              acting = {moki_write_line(d, "after", 5),
                        moki_get_key(d, &key),
                        moki_door_delay(d, 1000),
                        moki_clear_screen(d),
                        moki_read_line(d, buffer, sizeof buffer, &length),
                        moki_set_user_does(d, "gone"),
                        moki_run_external(d, "/bin/true"),
                        moki_halt(d, 3)};
              EXPECT_EQ(key, 'k');
              factsRead = moki_facts(d, &facts);
              logged = moki_write_log(d, "score saved");
              return MOKI_ENDED;
            }),
            0);
  for (moki_status s : acting) EXPECT_EQ(s, MOKI_ENDED);
  EXPECT_EQ(factsRead, MOKI_OK);
  EXPECT_STREQ(facts.user_name, "Ann Caller");
  EXPECT_EQ(logged, MOKI_OK);
  EXPECT_TRUE(rt->flags.exitInfoWritten);
  // The status alone would not show that /bin/true was not started; the fake's list of runs does.
  EXPECT_TRUE(processes.runs.empty());
  const std::string log = Log();
  // The first and last positions agree, so the line is not logged a second time by the later calls
  // or by the body's return.
  EXPECT_EQ(log.find("Carrier lost."), log.rfind("Carrier lost.")) << log;
  EXPECT_NE(log.find("score saved"), std::string::npos) << log;
}

// The user data shared by HotKey and Release. The test changes the answer between two key presses
// to turn a hook that succeeds into one that fails.
struct HookLog {
  std::vector<std::string> calls;
  int released = 0;
  int answer = MOKI_OK;
};

int HotKey(moki_door* d, moki_hook_args* args, void* user) {
  auto* log = static_cast<HookLog*>(user);
  // The comparison becomes "1" or "0" in the text, so the expected "hot key 1" also checks that
  // the hook got a struct of the full size.
  log->calls.push_back("hot key " + std::to_string(args->size == sizeof *args));
  // Writing from here shows that a hook may call the door again while the poll that started it is
  // still running.
  moki_write(d, "from the hook", 13);
  return log->answer;
}

void Release(void* user) {
  ++static_cast<HookLog*>(user)->released;
}

// A hook gets its user data and runs inside the call that polled; its data
// is released when the slot lets go. One that answers an error ends the door
// as run-time error 217 with the session written back.
TEST_F(CApi, HooksRunWithTheirUserDataAndAnErrorEndsTheDoor) {
  HookLog log;
  EXPECT_EQ(Run([&](moki_door* d) {
              EXPECT_EQ(moki_start_session(d), MOKI_OK);
              // A hook the call does not take is released at once.
              EXPECT_EQ(moki_set_hot_key(d, 151, HotKey, &log, Release), MOKI_BAD_ARGUMENT);
              // The refused call has already released the data, so the caller must not release it
              // again. The counter therefore starts at 1 for the hook that is accepted next.
              EXPECT_EQ(log.released, 1);
              EXPECT_EQ(moki_set_hot_key(d, MOKI_SCAN_ALT_C, HotKey, &log, Release), MOKI_OK);
              // An extended key arrives as a zero byte and then its scan code, 0x2e for Alt-C. The
              // length is given because the string would otherwise stop at the zero.
              console.Type(std::string("\0\x2e", 2));
              EXPECT_EQ(moki_poll_input(d, nullptr), MOKI_OK);
              // Still 1: running the hook does not use it up, and the slot keeps the data for the
              // next key.
              EXPECT_EQ(log.released, 1);
              log.answer = MOKI_BAD_ARGUMENT;
              console.Type(std::string("\0\x2e", 2));
              EXPECT_EQ(moki_poll_input(d, nullptr), MOKI_ENDED);
              // The body answers 0, yet Run gives 217: the end the hook caused is already recorded
              // and decides the exit code.
              return 0;
            }),
            217);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"hot key 1", "hot key 1"}));
  EXPECT_TRUE(rt->flags.exitInfoWritten);
  EXPECT_NE(Log().find("Door stopped: a hook answered 2"), std::string::npos) << Log();
  // The runtime has to go while the log still lives. Left to the fixture, it would be destroyed
  // after this function's locals, and Release would write to a log that is gone. The count of 2 is
  // the refused hook and the accepted one.
  rt.reset();
  EXPECT_EQ(log.released, 2);
}

TEST_F(CApi, ABodyThatAnswersAnErrorEndsAsRunTimeError217) {
  EXPECT_EQ(Run([&](moki_door* d) {
              EXPECT_EQ(moki_start_session(d), MOKI_OK);
              return 5;
            }),
            217);
  EXPECT_TRUE(rt->flags.exitInfoWritten);
  EXPECT_NE(Log().find("Door stopped: the body answered 5"), std::string::npos) << Log();
}

// A file that may be missing answers a status and the door goes on; the
// same file through moki_open_text_file would end it.
TEST_F(CApi, AFileThatMayBeMissingAnswersAStatus) {
  node.WriteFile("scores.txt", "Ann 10\r\nBob 7\r\n");
  std::vector<std::string> lines;
  // Neither 0 nor a real DOS error, so the 2 checked at the end (file not found) must have been
  // written by the failed open.
  int dosError = -1;
  EXPECT_EQ(Run([&](moki_door* d) {
              EXPECT_EQ(moki_start_session(d), MOKI_OK);
              moki_text_file* file = nullptr;
              EXPECT_EQ(moki_try_open_text_file(d, "missing.txt", &file, &dosError),
                        MOKI_NOT_FOUND);
              EXPECT_EQ(file, nullptr);
              // The DOS error is optional; a null pointer is accepted for it.
              EXPECT_EQ(moki_try_open_text_file(d, "scores.txt", &file, nullptr), MOKI_OK);
              char buffer[MOKI_TEXT_SIZE];
              size_t length = 0;
              int atEnd = 0;
              // The end is tested after the read, so the call that meets it adds no line: two
              // reads fill the list and the third stops the loop.
              while (moki_text_file_read_line(file, buffer, sizeof buffer, &length, &atEnd,
                                              (moki_error_address{1, 1})) == MOKI_OK &&
                     !atEnd)
                lines.emplace_back(buffer, length);
              moki_text_file_close(file);
              // This must be the last step, because it ends the door. The body then answers 0, but
              // Run gives 2, the exit code of the missing file.
              EXPECT_EQ(moki_open_text_file(d, "missing.txt", (moki_error_address{1, 1}), &file),
                        MOKI_ENDED);
              return 0;
            }),
            2);
  EXPECT_EQ(dosError, 2);
  EXPECT_EQ(lines, (std::vector<std::string>{"Ann 10", "Bob 7"}));
}

TEST_F(CApi, FactsAndOptionsGoBothWays) {
  Run([&](moki_door* d) {
    // This has to come before the session starts; the refusal is what is being tested.
    EXPECT_EQ(moki_run_external(d, "/bin/true"), MOKI_REFUSED);
    EXPECT_EQ(moki_start_session(d), MOKI_OK);
    moki_session_facts facts{};
    facts.size = sizeof facts;
    EXPECT_EQ(moki_facts(d, &facts), MOKI_OK);
    EXPECT_STREQ(facts.user_name, "Ann Caller");
    EXPECT_STREQ(facts.handle, "Annie");
    EXPECT_EQ(facts.time_left, 30);
    // SetUp's node is used unchanged here, and its user is local.
    EXPECT_EQ(facts.local_mode, 1);
    moki_kit_options options{};
    options.size = sizeof options;
    // The options are read first and only two are changed, since moki_set_options takes the whole
    // struct and a field left at zero would be set as well.
    EXPECT_EQ(moki_options(d, &options), MOKI_OK);
    EXPECT_STREQ(options.display_stop_keys_default, "sS");
    EXPECT_EQ(options.force_clear, 1);
    std::strcpy(options.pause_keys, "p");
    options.idle_watch_on = 0;
    EXPECT_EQ(moki_set_options(d, &options), MOKI_OK);
    // Read from the runtime and not through moki_options, so the values are known to have reached
    // the parts that use them.
    EXPECT_EQ(rt->input.pauseKeys, "p");
    EXPECT_FALSE(rt->sessionClock.idleWatchOn);
    return 0;
  });
}

// The page and the chat: their arguments, a refusal before the session,
// and MOKI_ENDED once the call has gone, the result left untouched.
TEST_F(CApi, PageAndChatCheckTheirArgumentsAndTheSession) {
  WriteRemoteNode();
  moki_page_result result{};
  std::vector<moki_status> before, bad, after;
  Run([&](moki_door* d) {
    // Both calls are valid apart from coming before the session, so the refusal has no other
    // cause.
    before = {moki_sysop_chat(d), moki_page_sysop(d, "x", 1, Sized(result, sizeof result))};
    EXPECT_EQ(moki_start_session(d), MOKI_OK);
    // The number after the reason is taken at 1 further down but refused here at 0 and at 61. The
    // last call has a good number and a size one byte short, which answers MOKI_BAD_SIZE instead.
    bad = {moki_sysop_chat(nullptr),
           moki_page_sysop(nullptr, "x", 1, Sized(result, sizeof result)),
           moki_page_sysop(d, "x", 1, nullptr),
           moki_page_sysop(d, "x", 0, Sized(result, sizeof result)),
           moki_page_sysop(d, "x", 61, Sized(result, sizeof result)),
           moki_page_sysop(d, "x", 1, Sized(result, sizeof result - 1))};
    // Written with the session already running, so the state is looked up when the page is made. A
    // page that is not allowed is still a call that worked: the status is MOKI_OK and the reason
    // stands in the result. The null text is accepted too.
    node.WriteFile("PageStat.RA", "2\r\n");
    EXPECT_EQ(moki_page_sysop(d, nullptr, 1, Sized(result, sizeof result)), MOKI_OK);
    EXPECT_EQ(result.outcome, MOKI_PAGE_NOT_ALLOWED);
    EXPECT_EQ(result.refusal, MOKI_PAGE_OFF);
    line.carrier = false;
    EXPECT_EQ(moki_door_delay(d, 100), MOKI_ENDED);
    // A mark that the calls after the end must not overwrite. The result is then passed as it is,
    // because Sized would clear the mark.
    result.outcome = MOKI_PAGE_ANSWERED;
    after = {moki_sysop_chat(d), moki_page_sysop(d, "x", 1, &result)};
    return MOKI_ENDED;
  });
  EXPECT_EQ(before, (std::vector<moki_status>{MOKI_REFUSED, MOKI_REFUSED}));
  EXPECT_EQ(bad, (std::vector<moki_status>{MOKI_BAD_ARGUMENT, MOKI_BAD_ARGUMENT, MOKI_BAD_ARGUMENT,
                                           MOKI_BAD_ARGUMENT, MOKI_BAD_ARGUMENT, MOKI_BAD_SIZE}));
  EXPECT_EQ(after, (std::vector<moki_status>{MOKI_ENDED, MOKI_ENDED}));
  EXPECT_EQ(result.outcome, MOKI_PAGE_ANSWERED);
}

}  // namespace
}  // namespace moki::testing
