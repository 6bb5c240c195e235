// Notices on standard error: the text form, and silence on the caller's line.
#include "platform/stderr_notices.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>

namespace moki {
namespace {

// Notices go in through StderrNotices and come out of a real pipe, so the tests compare the bytes
// that a reader of standard error would get. Both pipe ends stay in this process, hence
// O_NONBLOCK: once the pipe is empty, read fails and Drain returns instead of waiting for more.
// The destructor skips negative descriptors, so a test that closes an end itself must set it to
// -1.
struct Pipe {
  int fds[2] = {-1, -1};
  Pipe() { EXPECT_EQ(pipe2(fds, O_NONBLOCK | O_CLOEXEC), 0); }
  ~Pipe() {
    for (int fd : fds)
      if (fd >= 0) close(fd);
  }
  int Reader() const { return fds[0]; }
  int Writer() const { return fds[1]; }
  std::string Drain() const {
    std::string text;
    char buffer[256];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) text.append(buffer, n);
    return text;
  }
};

TEST(StderrNotices, TextForTheLog) {
  struct {
    const char* name;
    std::string cp437;
    std::string utf8;
  } const cases[] = {
      {"CrLfBecomesLf", "one\r\ntwo\r\n", "one\ntwo\n"},
      {"LoneCrAndLfKept", "a\rb\nc", "a\rb\nc"},
      {"BellKept", "\aRing", "\aRing"},
      {"FehMarkerAsGlyph", "\xfe No Config.RA", "■ No Config.RA"},
      {"BoxAndAccents", "\xc9\xcd\xbb \x82t\x82", "╔═╗ été"},
      {"EscapeDefused", "\x1b[2J", "←[2J"},
  };
  for (const auto& c : cases) EXPECT_EQ(NoticeText(c.cp437), c.utf8) << c.name;
}

TEST(StderrNotices, WritesNotice) {
  Pipe out, caller;
  StderrNotices notices(true, out.Writer(), {caller.Reader(), caller.Writer()});
  EXPECT_FALSE(notices.Silent());
  notices.Notice("Runtime error 2 at 0031:0042.\r\n");
  EXPECT_EQ(out.Drain(), "Runtime error 2 at 0031:0042.\n");
}

TEST(StderrNotices, SilentOnlyOnTheCallersLine) {
  Pipe out, other;
  // A duplicate has another number but the same pipe behind it, so comparing descriptor numbers
  // would not find the match.
  const int outCopy = dup(out.Writer());
  struct {
    const char* name;
    bool callerOnStdio;
    std::array<int, 2> callerFds;
    bool silent;
  } const cases[] = {
      {"CallerOnStdioSameAsInput", true, {outCopy, other.Writer()}, true},
      {"CallerOnStdioSameAsOutput", true, {other.Reader(), outCopy}, true},
      {"CallerOnStdioElsewhere", true, {other.Reader(), other.Writer()}, false},
      {"CallerOnSerialLine", false, {outCopy, outCopy}, false},
  };
  for (const auto& c : cases) {
    // Each round builds a new object on the same write end, so StderrNotices must leave the
    // descriptor open when it goes.
    StderrNotices notices(c.callerOnStdio, out.Writer(), c.callerFds);
    EXPECT_EQ(notices.Silent(), c.silent) << c.name;
    notices.Notice("x");
    EXPECT_EQ(out.Drain(), c.silent ? "" : "x") << c.name;
  }
  close(outCopy);
}

// Synchronet's standard I/O mode: the door's standard error is the pty the
// caller is on, whatever said the line is standard input and output. Once
// the line has been that file, nothing more goes there, even after it was
// let go (the run-time error notice comes last).
TEST(StderrNotices, SilentOnceTheLineIsStandardErrorsFile) {
  Pipe out, other;
  const int outCopy = dup(out.Writer());
  int handle = -1;
  StderrNotices notices(false, out.Writer(), {-1, -1});
  notices.SilentOnLine([&] { return handle; });
  notices.Notice("before\r\n");
  EXPECT_EQ(out.Drain(), "before\n") << "no line yet";
  handle = other.Reader();
  notices.Notice("elsewhere\r\n");
  EXPECT_EQ(out.Drain(), "elsewhere\n") << "a line of another file";
  handle = outCopy;
  notices.Notice("on the line\r\n");
  handle = -1;
  notices.Notice("Runtime error 2 at 0001:0059.\r\n");
  EXPECT_EQ(out.Drain(), "");
  EXPECT_TRUE(notices.Silent());
  close(outCopy);
}

// Standard error shares its file with standard input: what is told before
// the line opens waits, and goes out only when the line is another file.
TEST(StderrNotices, BesideStandardInputNoticesWaitForTheLine) {
  for (const bool lineIsStderr : {true, false}) {
    Pipe out, other;
    const int outCopy = dup(out.Writer());
    int handle = -1;
    StderrNotices notices(false, out.Writer(), {outCopy, other.Writer()});
    notices.SilentOnLine([&] { return handle; });
    notices.Notice("\xfe DOOR32.SYS line 1\r\n");
    EXPECT_EQ(out.Drain(), "") << "not yet known whose it is";
    handle = lineIsStderr ? outCopy : other.Reader();
    notices.Notice("later\r\n");
    notices.WriteHeld();
    EXPECT_EQ(out.Drain(), lineIsStderr ? "" : "\xe2\x96\xa0 DOOR32.SYS line 1\nlater\n")
        << lineIsStderr;
    close(outCopy);
  }
  // No line at all (a local call): told at the end.
  Pipe out, other;
  const int outCopy = dup(out.Writer());
  StderrNotices notices(false, out.Writer(), {outCopy, other.Writer()});
  notices.SilentOnLine([] { return -1; });
  notices.Notice("x\r\n");
  EXPECT_EQ(out.Drain(), "");
  notices.WriteHeld();
  EXPECT_EQ(out.Drain(), "x\n");
  close(outCopy);
}

TEST(StderrNotices, ClosedDescriptorStaysSilent) {
  int fds[2];
  ASSERT_EQ(pipe(fds), 0);
  close(fds[0]);
  close(fds[1]);
  StderrNotices notices(false, fds[1], {-1, -1});
  EXPECT_TRUE(notices.Silent());
}

// Standard error piped to a logger that went away must not end the door.
TEST(StderrNotices, ReaderGoneIsNotFatal) {
  Pipe out;
  close(out.fds[0]);
  out.fds[0] = -1;
  StderrNotices notices(false, out.Writer(), {-1, -1});
  notices.Notice("nobody listens\r\n");
  sigset_t pending;
  // A write with no reader raises SIGPIPE, which by default ends the process. Getting here shows
  // it was not delivered; the pending set shows it was not merely blocked and left for later.
  sigpending(&pending);
  EXPECT_EQ(sigismember(&pending, SIGPIPE), 0);
}

}  // namespace
}  // namespace moki
