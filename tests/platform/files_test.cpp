// The file layer against a real scratch directory: path translation, open
// dispositions and errors, sharing locks, region locks, appends, the errno
// table and the fault hook.
#include "platform/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "fakes/fake_signals.h"
#include "scratch_dir.h"
#include "support/text.h"

namespace moki {
namespace {

using platform_tests::ScratchDir;

// Puts the working directory back however the test ends, so later tests do
// not run inside a removed scratch directory.
class CurrentDirectoryGuard {
 public:
  // A guard in a test body is destroyed before the fixture's members, so the process has left the
  // scratch directory by the time that goes away.
  ~CurrentDirectoryGuard() { std::filesystem::current_path(saved_); }

 private:
  // Taken when the guard is constructed, so a test must declare the guard before its first
  // ChangeDirectory.
  std::filesystem::path saved_ = std::filesystem::current_path();
};

// Only drive C is mapped, to a fresh scratch directory for each test. Tests use D: and Q: as
// drives that do not exist, so mapping those letters here would break their expectations.
class FilesTest : public ::testing::Test {
 protected:
  // This runs after files has been built on env, so the mapping counts only because the file layer
  // looks the variable up when a path is translated.
  FilesTest() { env.values["MOKI_DRIVE_C"] = dir.path(); }

  OpenResult OpenFile(std::string_view path, Access access, Sharing sharing,
                      Disposition disposition = Disposition::kOpenExisting) {
    return files.Open(path, access, sharing, disposition);
  }

  // The order of these members matters: files is initialised from env, so env has to come first,
  // and dir, being first, is destroyed last.
  ScratchDir dir;
  MapEnvironment env;
  FileSystem files{env};
};

// ---------------------------------------------------------------------------
// Path translation

class FilesPathTest : public FilesTest {
 protected:
  // Both.txt and BOTH.TXT differ only in case, so these tests need a scratch directory on a
  // case-sensitive file system. On another kind the second write would replace the first.
  FilesPathTest() {
    dir.MakeDirectory("Ra/Nodes/Node1");
    dir.WriteFile("Ra/Config.RA", "cfg");
    dir.WriteFile("Ra/Both.txt", "mixed");
    dir.WriteFile("Ra/BOTH.TXT", "upper");
  }
};

TEST_F(FilesPathTest, TranslatesDosPaths) {
  struct Case {
    const char* dosPath;
    // No value means that HostPath gives no answer at all, as for an unmapped drive. An empty
    // string means the drive's own directory, as for "C:".
    std::optional<std::string> underDrive;  // expected host path below the drive's directory
  };
  // Names that exist take the spelling on disk, and from the first missing name on the text stays
  // as given, with its separators turned. Runs of separators shrink to one, but a trailing one is
  // kept. For both.Txt the twins first differ at the second letter, where 'O' (0x4F) sorts before
  // 'o' (0x6F), so BOTH.TXT wins.
  const Case cases[] = {
      {"C:\\RA\\CONFIG.RA", "/Ra/Config.RA"},
      {"c:/ra\\config.ra", "/Ra/Config.RA"},
      {"C:\\\\RA//\\Config.Ra", "/Ra/Config.RA"},
      {"C:\\ra\\nodes\\NODE1\\", "/Ra/Nodes/Node1/"},
      {"C:\\RA\\BOTH.TXT", "/Ra/BOTH.TXT"},
      {"C:\\RA\\Both.txt", "/Ra/Both.txt"},
      {"C:\\RA\\both.Txt", "/Ra/BOTH.TXT"},  // two twins, none exact: the smaller in byte order
      {"C:\\ra\\NewFile.Dat", "/Ra/NewFile.Dat"},
      {"C:\\MISSING\\Sub\\File", "/MISSING/Sub/File"},
      {"C:", ""},
      {"D:\\RA\\CONFIG.RA", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dosPath);
    std::optional<std::string> expected;
    if (c.underDrive) expected = dir.path() + *c.underDrive;
    EXPECT_EQ(files.HostPath(c.dosPath), expected);
  }
}

// A path without a drive letter is taken as a host path, yet gets the same treatment: the
// backslash is turned and /RA/config.ra finds /Ra/Config.RA.
TEST_F(FilesPathTest, MatchesHostPathsIgnoringCaseToo) {
  EXPECT_EQ(files.HostPath(dir.path() + "/RA\\config.ra"), dir.path() + "/Ra/Config.RA");
}

// The answer is matched against the current directory but gets no prefix, so it is valid only
// while that directory stays current.
TEST_F(FilesPathTest, KeepsRelativePathsRelative) {
  CurrentDirectoryGuard guard;
  ASSERT_EQ(files.ChangeDirectory(dir.path()), dos::kOk);
  EXPECT_EQ(files.HostPath("ra\\nodes\\node1"), "Ra/Nodes/Node1");
  EXPECT_TRUE(files.EntryExists("RA\\CONFIG.RA"));
}

// The letter of the path is raised before the variable is looked up, so "c:" asks for MOKI_DRIVE_C
// and never sees the lower-case variable. The fixture's own mapping has to be erased first, or it
// would answer.
TEST_F(FilesPathTest, DriveVariableIsNamedInUpperCase) {
  env.values.erase("MOKI_DRIVE_C");
  env.values["MOKI_DRIVE_c"] = dir.path();
  EXPECT_EQ(files.HostPath("c:\\ra"), std::nullopt);
}

// Creating goes through the same case-blind match as opening. Without it the host would end up
// with Config.RA and CONFIG.ra side by side, and DOS programs could not tell which one they get.
TEST_F(FilesPathTest, CreatingReusesAnotherCaseTwin) {
  OpenResult created = OpenFile("C:\\ra\\CONFIG.ra", Access::kWrite, Sharing::kDenyNone,
                                Disposition::kCreateTruncate);
  ASSERT_EQ(created.error, dos::kOk);
  ASSERT_EQ(created.file.Write("new", 3), dos::kOk);
  created.file.Close();
  EXPECT_EQ(dir.ReadFile("Ra/Config.RA"), "new");
  EXPECT_FALSE(std::filesystem::exists(dir / "Ra/CONFIG.ra"));
}

// Only the directory takes the disk's spelling here, RA becoming Ra. The new file has no twin, so
// its name is written as the caller gave it.
TEST_F(FilesPathTest, CreatingKeepsTheGivenSpelling) {
  OpenResult created = OpenFile("C:\\RA\\UserDoes.1", Access::kWrite, Sharing::kDenyNone,
                                Disposition::kCreateTruncate);
  ASSERT_EQ(created.error, dos::kOk);
  EXPECT_TRUE(std::filesystem::exists(dir / "Ra/UserDoes.1"));
}

// ---------------------------------------------------------------------------
// Entries, deletion, directories

TEST_F(FilesPathTest, EntryExistsForEveryKindOfEntry) {
  EXPECT_TRUE(files.EntryExists("C:\\RA"));
  EXPECT_TRUE(files.EntryExists("c:\\ra\\config.ra"));
  EXPECT_TRUE(files.EntryExists("C:"));
  EXPECT_FALSE(files.EntryExists("C:\\RA\\NONE.RA"));
  // An unmapped drive is a plain false, not an error the caller has to handle.
  EXPECT_FALSE(files.EntryExists("Q:\\RA"));
}

TEST_F(FilesPathTest, DeleteAnswersDosErrors) {
  struct Case {
    const char* path;
    int expected;
  };
  // The cases share one tree and run in order, so the second depends on the first having deleted
  // the file. A missing name in an existing directory is "file not found", a missing directory or
  // drive is "path not found", and a directory is refused because Delete removes files only.
  const Case cases[] = {
      {"c:\\ra\\config.ra", dos::kOk},
      {"C:\\RA\\CONFIG.RA", dos::kFileNotFound},  // gone after the first case
      {"C:\\NODIR\\X.BBS", dos::kPathNotFound},
      {"Q:\\X.BBS", dos::kPathNotFound},
      {"C:\\RA\\NODES", dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(files.Delete(c.path), c.expected);
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "Ra/Config.RA"));
}

TEST_F(FilesPathTest, ChangesAndReportsTheCurrentDirectory) {
  CurrentDirectoryGuard guard;
  ASSERT_EQ(files.ChangeDirectory("c:\\ra\\nodes"), dos::kOk);
  // The system reports the working directory with symbolic links resolved, and the temporary
  // directory may lie behind one, so the expected path is made canonical. CurrentDirectory ends
  // its answer with a slash, which lets callers append a file name directly.
  std::string expected = std::filesystem::canonical(dir / "Ra/Nodes").string() + "/";
  EXPECT_EQ(files.CurrentDirectory(), expected);
  EXPECT_EQ(files.ChangeDirectory("C:\\NOWHERE"), dos::kPathNotFound);
  EXPECT_EQ(files.ChangeDirectory("C:\\RA\\CONFIG.RA"), dos::kPathNotFound);
  EXPECT_EQ(files.ChangeDirectory("Q:\\"), dos::kPathNotFound);
  // The three refused changes, to a missing directory, a file and an unmapped drive, must leave
  // the process where it was.
  EXPECT_EQ(files.CurrentDirectory(), expected);
}

// DOS paths are CP437 (0x81 ü, 0x9A Ü, 0x84 ä, 0x8E Ä), host names UTF-8.
class FilesCodePageTest : public FilesTest {
 protected:
  FilesCodePageTest() {
    dir.MakeDirectory("Tür");
    dir.WriteFile("Tür/Äpfel.txt", "a");
  }
};

TEST_F(FilesCodePageTest, Cp437NamesMeetTheirUtf8HostNames) {
  // A hex escape runs on for as long as hex digits follow, so each one here is followed by a
  // character that is not a hex digit. A new name such as "\x81b" would need the literal split in
  // two.
  const std::pair<const char*, const char*> cases[] = {
      {"C:\\T\x81r\\\x8Epfel.txt", "/Tür/Äpfel.txt"},  // as spelled
      {"C:\\T\x9AR\\\x8EPFEL.TXT", "/Tür/Äpfel.txt"},  // upper case
      {"C:\\t\x81r\\\x84pfel.txt", "/Tür/Äpfel.txt"},  // lower case
      {"C:\\T\x81r\\Neu\x84.log", "/Tür/Neuä.log"},    // a new file
      {"C:\\Tür\\Äpfel.txt", "/Tür/Äpfel.txt"},        // already a host name
  };
  for (const auto& [dosPath, underDrive] : cases) {
    SCOPED_TRACE(dosPath);
    EXPECT_EQ(files.HostPath(dosPath), dir.path() + underDrive);
  }
}

// A log path in a directory with a ü, upper-cased by the runtime, once
// named no file at all and every log line was lost.
TEST_F(FilesCodePageTest, TheCurrentDirectoryComesBackInCp437) {
  CurrentDirectoryGuard guard;
  ASSERT_EQ(files.ChangeDirectory(dir.path() + "/Tür"), dos::kOk);
  const std::string current = files.CurrentDirectory();
  EXPECT_TRUE(current.ends_with("/T\x81r/")) << current;
  // The whole path is upper-cased, scratch directory included, so each directory in it has to be
  // found again by the case-blind match.
  OpenResult log = files.Open(UpCaseText(current + "ra1.log"), Access::kWrite, Sharing::kDenyNone,
                              Disposition::kAppend);
  ASSERT_EQ(log.error, dos::kOk);
  EXPECT_TRUE(std::filesystem::exists(dir / "Tür/RA1.LOG"));
  // What CurrentDirectory returns must be accepted again as a path, although its bytes are CP437
  // and the host's name is UTF-8.
  EXPECT_EQ(files.ChangeDirectory(current), dos::kOk);
}

TEST_F(FilesTest, ProgramPathIsTheRunningBinary) {
  std::string program = files.ProgramPath();
  ASSERT_FALSE(program.empty());
  EXPECT_EQ(program.front(), '/');
  EXPECT_TRUE(files.EntryExists(program));
}

// ---------------------------------------------------------------------------
// Opening and I/O

TEST_F(FilesPathTest, OpenFailuresHaveDosNumbers) {
  struct Case {
    const char* path;
    Access access;
    Disposition disposition;
    int expected;
  };
  // A file used as a directory counts as a missing path, and a directory cannot be opened as a
  // file. Creating with read access only is refused, even though the file exists.
  const Case cases[] = {
      {"C:\\RA\\NOFILE.BBS", Access::kRead, Disposition::kOpenExisting, dos::kFileNotFound},
      {"C:\\NODIR\\X.BBS", Access::kRead, Disposition::kOpenExisting, dos::kPathNotFound},
      {"C:\\NODIR\\X.BBS", Access::kWrite, Disposition::kCreateTruncate, dos::kPathNotFound},
      {"C:\\RA\\CONFIG.RA\\X", Access::kRead, Disposition::kOpenExisting, dos::kPathNotFound},
      {"Q:\\X.BBS", Access::kRead, Disposition::kOpenExisting, dos::kPathNotFound},
      {"C:\\RA", Access::kRead, Disposition::kOpenExisting, dos::kAccessDenied},
      {"C:\\RA\\CONFIG.RA", Access::kRead, Disposition::kCreateTruncate, dos::kAccessDenied},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    OpenResult result = OpenFile(c.path, c.access, Sharing::kDenyNone, c.disposition);
    EXPECT_EQ(result.error, c.expected);
    EXPECT_FALSE(result.file.IsOpen());
  }
  // The last case asked for truncation, so this shows that the refusal comes before anything is
  // emptied.
  EXPECT_EQ(dir.ReadFile("Ra/Config.RA"), "cfg");
}

// Opened in a child that an alarm ends, so an open that blocks fails the
// test instead of hanging it. Answers the DOS error, or -1 when it blocked.
int OpenInChild(FileSystem& files, std::string_view path, Access access) {
  const pid_t child = fork();
  if (child == 0) {
    // SIGALRM kills the child after five seconds if the open is still waiting. WIFEXITED is then
    // false and the parent gets -1.
    alarm(5);
    // _exit skips the exit handlers and the output buffers copied from the parent, which would
    // otherwise run or print twice. An exit status carries only 8 bits, so this works for DOS
    // numbers below 256.
    _exit(files.Open(path, access, Sharing::kDenyNone, Disposition::kOpenExisting).error);
  }
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A FIFO in place of a BBS file once hung the door in open() for good.
TEST_F(FilesTest, OnlyRegularFilesAreOpened) {
  ASSERT_EQ(mkfifo((dir / "DORINFO1.DEF").c_str(), 0600), 0);
  // The link itself looks harmless, so the test for a regular file has to be made on what it
  // points to, here a device.
  ASSERT_EQ(symlink("/dev/null", (dir / "USERON.BBS").c_str()), 0);
  for (const char* path : {"C:\\DORINFO1.DEF", "C:\\USERON.BBS"}) {
    // Each way of opening is tried because a FIFO treats them differently: reading waits for a
    // writer and writing waits for a reader.
    for (Access access : {Access::kRead, Access::kWrite, Access::kReadWrite}) {
      SCOPED_TRACE(path);
      EXPECT_EQ(OpenInChild(files, path, access), dos::kAccessDenied);
    }
  }
}

TEST_F(FilesTest, InterruptedCallsAreRetriedUntilTheProgramIsToEnd) {
  dir.WriteFile("EXITINFO.BBS", "record");
  testing::FakeEndSignals signals;
  FileSystem ending(env, &signals);
  int interruptions = 0;
  // The first three calls fail with EINTR and the fourth goes through, so an open that retries
  // reaches the hook exactly four times.
  ending.SetFaultHook(
      [&](std::string_view, std::string_view) { return ++interruptions <= 3 ? EINTR : 0; });
  EXPECT_EQ(
      ending.Open("C:\\EXITINFO.BBS", Access::kRead, Sharing::kDenyNone, Disposition::kOpenExisting)
          .error,
      dos::kOk);
  EXPECT_EQ(interruptions, 4);

  // Once the end is signalled, the first EINTR is final. Without that, a door being told to end
  // could go on retrying a blocked call. The counter is reset so that the hook interrupts again.
  signals.end = true;
  interruptions = 0;
  EXPECT_NE(
      ending.Open("C:\\EXITINFO.BBS", Access::kRead, Sharing::kDenyNone, Disposition::kOpenExisting)
          .error,
      dos::kOk);
  EXPECT_EQ(interruptions, 1);
}

// Opening an existing file must not shorten it: 2 bytes written over 8 leave the other 6. Record
// files can be longer than the part a program knows, and the rest has to survive.
TEST_F(FilesTest, RecordWriteBackKeepsTheTail) {
  dir.WriteFile("EXITINFO.BBS", "ABCDEFGH");
  OpenResult exitInfo = OpenFile("C:\\EXITINFO.BBS", Access::kReadWrite, Sharing::kDenyAll);
  ASSERT_EQ(exitInfo.error, dos::kOk);
  ASSERT_EQ(exitInfo.file.Write("xy", 2), dos::kOk);
  ASSERT_EQ(exitInfo.file.Close(), dos::kOk);
  EXPECT_EQ(dir.ReadFile("EXITINFO.BBS"), "xyCDEFGH");
}

TEST_F(FilesTest, ShortRecordFileReadsItsBeginning) {
  dir.WriteFile("LIMITS.RA", "12345");
  OpenResult limits = OpenFile("C:\\LIMITS.RA", Access::kRead, Sharing::kDenyWrite);
  ASSERT_EQ(limits.error, dos::kOk);
  char record[80] = {};
  // Starts at a value that the read cannot produce, so the 5 below must come from Read itself.
  std::size_t got = 99;
  // Asking for 80 bytes of a 5-byte file is no error for Read, which reports the shorter count.
  // ReadExact is the strict one and fails when it cannot fill the whole request.
  EXPECT_EQ(limits.file.Read(record, sizeof record, &got), dos::kOk);
  EXPECT_EQ(got, 5u);
  EXPECT_EQ(std::string(record, got), "12345");
  uint64_t size = 0;
  EXPECT_EQ(limits.file.Size(&size), dos::kOk);
  EXPECT_EQ(size, 5u);
  // From offset 3 of "12345" two bytes remain. The first ReadExact takes both, and the next has
  // nothing left to read.
  ASSERT_EQ(limits.file.Seek(3), dos::kOk);
  EXPECT_EQ(limits.file.ReadExact(record, 2), dos::kOk);
  EXPECT_EQ(std::string(record, 2), "45");
  EXPECT_EQ(limits.file.ReadExact(record, 1), dos::kReadPastEnd);
}

// kOpenOrCreate appears twice, once on a file whose content must stay and once on a name that is
// not there yet. kCreateTruncate is the one that empties.
TEST_F(FilesTest, DispositionsCreateKeepOrEmpty) {
  dir.WriteFile("KEEP.TXT", "kept");
  dir.WriteFile("EMPTY.TXT", "gone");
  EXPECT_EQ(
      OpenFile("C:\\keep.txt", Access::kReadWrite, Sharing::kDenyNone, Disposition::kOpenOrCreate)
          .error,
      dos::kOk);
  EXPECT_EQ(
      OpenFile("C:\\empty.txt", Access::kWrite, Sharing::kDenyNone, Disposition::kCreateTruncate)
          .error,
      dos::kOk);
  EXPECT_EQ(
      OpenFile("C:\\Fresh.txt", Access::kWrite, Sharing::kDenyNone, Disposition::kOpenOrCreate)
          .error,
      dos::kOk);
  EXPECT_EQ(dir.ReadFile("KEEP.TXT"), "kept");
  EXPECT_EQ(dir.ReadFile("EMPTY.TXT"), "");
  EXPECT_TRUE(std::filesystem::exists(dir / "Fresh.txt"));
}

TEST_F(FilesTest, ClosedFileAnswersFileNotOpen) {
  File file;
  char byte = 0;
  // Set to 7 to show that a failed Read still clears the count, so a caller who looks only at the
  // count sees no data.
  std::size_t got = 7;
  uint64_t size = 7;
  EXPECT_EQ(file.Read(&byte, 1, &got), dos::kFileNotOpen);
  EXPECT_EQ(got, 0u);
  EXPECT_EQ(file.ReadExact(&byte, 1), dos::kFileNotOpen);
  EXPECT_EQ(file.Write(&byte, 1), dos::kFileNotOpen);
  EXPECT_EQ(file.Seek(0), dos::kFileNotOpen);
  EXPECT_EQ(file.Size(&size), dos::kFileNotOpen);
  EXPECT_EQ(file.Close(), dos::kFileNotOpen);
  // Region locks answer with the handle error, unlike the other calls on a closed file.
  EXPECT_EQ(file.LockRange(0, 1), dos::kInvalidHandle);
}

TEST_F(FilesTest, AppendsFromTwoOpenersInterleaveWholeLines) {
  auto openLog = [&] {
    // The ".." is resolved by the host, so the RA directory has to exist before the first open,
    // although the log is not inside it.
    return OpenFile("C:\\RA\\..\\RA.LOG", Access::kWrite, Sharing::kDenyNone, Disposition::kAppend);
  };
  dir.MakeDirectory("RA");
  dir.WriteFile("RA.LOG", "> earlier\r\n");
  // Both are opened before anything is written, when the log is 11 bytes long. If each kept its
  // own position, node 2 would write at 11 over node 1's first line; in append mode every write
  // goes to the current end.
  OpenResult node1 = openLog();
  OpenResult node2 = openLog();
  ASSERT_EQ(node1.error, dos::kOk);
  ASSERT_EQ(node2.error, dos::kOk);
  std::string expected = "> earlier\r\n";
  for (int i = 0; i < 3; ++i) {
    std::string line1 = "> node 1 line " + std::to_string(i) + "\r\n";
    std::string line2 = "> node 2 line " + std::to_string(i) + "\r\n";
    ASSERT_EQ(node1.file.Write(line1.data(), line1.size()), dos::kOk);
    ASSERT_EQ(node2.file.Write(line2.data(), line2.size()), dos::kOk);
    expected += line1 + line2;
  }
  EXPECT_EQ(dir.ReadFile("RA.LOG"), expected);
}

// ---------------------------------------------------------------------------
// Sharing: OFD locks conflict between two opens of one process, so two opens
// here stand for two programs.

TEST_F(FilesTest, SharingModesAdmitOrRefuseASecondOpen) {
  struct Opener {
    Access access;
    Sharing sharing;
  };
  struct Case {
    const char* name;
    Opener first;
    Opener second;
    // The result of the second open; the first is expected to succeed in each case.
    int expected;
  };
  const Case cases[] = {
      {"readers denying write coexist",
       {Access::kRead, Sharing::kDenyWrite},
       {Access::kRead, Sharing::kDenyWrite},
       dos::kOk},
      {"exclusive writer refused while read",
       {Access::kRead, Sharing::kDenyWrite},
       {Access::kReadWrite, Sharing::kDenyAll},
       dos::kSharingViolation},
      {"reader refused while held exclusively",
       {Access::kReadWrite, Sharing::kDenyAll},
       {Access::kRead, Sharing::kDenyWrite},
       dos::kSharingViolation},
      {"two exclusive writers",
       {Access::kReadWrite, Sharing::kDenyAll},
       {Access::kReadWrite, Sharing::kDenyAll},
       dos::kSharingViolation},
      {"full sharing takes no lock",
       {Access::kReadWrite, Sharing::kDenyAll},
       {Access::kReadWrite, Sharing::kDenyNone},
       dos::kOk},
      {"exclusive writer after a fully shared reader",
       {Access::kRead, Sharing::kDenyNone},
       {Access::kReadWrite, Sharing::kDenyAll},
       dos::kOk},
      {"read-only deny-all still keeps writers out",
       {Access::kRead, Sharing::kDenyAll},
       {Access::kReadWrite, Sharing::kDenyAll},
       dos::kSharingViolation},
      {"read-only deny-all lets readers in",
       {Access::kRead, Sharing::kDenyAll},
       {Access::kRead, Sharing::kDenyWrite},
       dos::kOk},
      {"write-only deny-write keeps readers out",
       {Access::kWrite, Sharing::kDenyWrite},
       {Access::kRead, Sharing::kDenyWrite},
       dos::kSharingViolation},
  };
  dir.WriteFile("EXITINFO.BBS", "record");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Nothing is closed by hand, so each case relies on both files giving up their locks at the
    // end of the loop body. A lock left over would make the next case fail.
    OpenResult first = OpenFile("C:\\EXITINFO.BBS", c.first.access, c.first.sharing);
    ASSERT_EQ(first.error, dos::kOk);
    // Spelled in another case on purpose: the lock belongs to the file found, not to the path
    // given.
    OpenResult second = OpenFile("C:\\exitinfo.bbs", c.second.access, c.second.sharing);
    EXPECT_EQ(second.error, c.expected);
    EXPECT_EQ(second.file.IsOpen(), c.expected == dos::kOk);
  }
}

TEST_F(FilesTest, RefusedOpenSucceedsOnceTheHolderCloses) {
  dir.WriteFile("CONFIG.RA", "cfg");
  OpenResult reader = OpenFile("C:\\Config.Ra", Access::kRead, Sharing::kDenyWrite);
  ASSERT_EQ(reader.error, dos::kOk);
  // The refused open must leave no lock behind, or the final open would fail even after the reader
  // has closed.
  EXPECT_EQ(OpenFile("C:\\Config.RA", Access::kReadWrite, Sharing::kDenyAll).error,
            dos::kSharingViolation);
  reader.file.Close();
  EXPECT_EQ(OpenFile("C:\\Config.RA", Access::kReadWrite, Sharing::kDenyAll).error, dos::kOk);
}

// The lock has to be won before the file is emptied. Truncating as part of the host's open call
// would wipe the holder's data and only then report the violation.
TEST_F(FilesTest, RefusedCreateLeavesTheHoldersContent) {
  dir.WriteFile("USERDOES.1", "in use");
  OpenResult holder = OpenFile("C:\\USERDOES.1", Access::kReadWrite, Sharing::kDenyAll);
  ASSERT_EQ(holder.error, dos::kOk);
  EXPECT_EQ(
      OpenFile("C:\\USERDOES.1", Access::kWrite, Sharing::kDenyAll, Disposition::kCreateTruncate)
          .error,
      dos::kSharingViolation);
  EXPECT_EQ(dir.ReadFile("USERDOES.1"), "in use");
}

TEST_F(FilesTest, RegionLocksConflictOnlyWhereTheyOverlap) {
  dir.WriteFile("USERON.BBS", std::string(400, '\0'));
  // All three deny nothing, so no whole-file lock is taken and the conflicts below come from the
  // regions alone.
  OpenResult node1 = OpenFile("C:\\USERON.BBS", Access::kReadWrite, Sharing::kDenyNone);
  OpenResult node2 = OpenFile("C:\\USERON.BBS", Access::kReadWrite, Sharing::kDenyNone);
  OpenResult viewer = OpenFile("C:\\USERON.BBS", Access::kRead, Sharing::kDenyNone);
  ASSERT_EQ(node1.error, dos::kOk);
  ASSERT_EQ(node2.error, dos::kOk);
  ASSERT_EQ(viewer.error, dos::kOk);

  // The arguments are start and length, so this covers bytes 0 to 213. A range from 200 overlaps
  // it in 14 bytes and is refused, while one from 214 begins just after it and is granted.
  EXPECT_EQ(node1.file.LockRange(0, 214), dos::kOk);
  EXPECT_EQ(node2.file.LockRange(200, 214), dos::kLockViolation);
  EXPECT_EQ(node2.file.LockRange(214, 214), dos::kOk);
  EXPECT_EQ(node1.file.UnlockRange(0, 214), dos::kOk);
  // Node 2 already holds 214 to 427 and now adds the range that node 1 gave up, so one opener can
  // hold several regions.
  EXPECT_EQ(node2.file.LockRange(0, 214), dos::kOk);
  // A read-only opener can hold a shared lock, which still keeps writers out.
  EXPECT_EQ(viewer.file.LockRange(500, 10), dos::kOk);
  // Byte 505 lies in the viewer's range 500 to 509, beyond the end of the 400-byte file. Locks go
  // by position, whether or not there is data there.
  EXPECT_EQ(node1.file.LockRange(505, 1), dos::kLockViolation);
}

// ---------------------------------------------------------------------------
// Error numbers and the fault hook

TEST(FilesErrnoTest, MapsErrnoToDosNumbers) {
  // Some callers need a finer answer than this table. ENOENT gives "file not found" here, yet
  // opening in a missing directory must give "path not found", and EAGAIN gives a sharing
  // violation, while a refused region lock must answer kLockViolation.
  const std::pair<int, int> cases[] = {
      {0, dos::kOk},
      {ENOENT, dos::kFileNotFound},
      {ENOTDIR, dos::kPathNotFound},
      {EMFILE, dos::kTooManyOpenFiles},
      {EACCES, dos::kAccessDenied},
      {EPERM, dos::kAccessDenied},
      {EROFS, dos::kAccessDenied},
      {EISDIR, dos::kAccessDenied},
      {EBADF, dos::kInvalidHandle},
      {EAGAIN, dos::kSharingViolation},
      {ENOSPC, dos::kDiskWrite},
      {EFBIG, dos::kDiskWrite},
      {EIO, dos::kDiskWrite},
      {ENOLCK, dos::kInvalidFunction},
      {EXDEV, dos::kGeneralFailure},
  };
  for (const auto& [err, expected] : cases) {
    SCOPED_TRACE(err);
    EXPECT_EQ(DosErrorFromErrno(err), expected);
  }
}

TEST_F(FilesTest, FaultHookFailsTheOpenItNames) {
  dir.WriteFile("EXITINFO.BBS", "record");
  dir.WriteFile("CONFIG.RA", "cfg");
  std::vector<std::pair<std::string, std::string>> calls;
  files.SetFaultHook([&](std::string_view op, std::string_view hostPath) {
    // Both arguments are views, so they are copied into strings before being kept past the call.
    calls.emplace_back(op, hostPath);
    bool exitInfo = hostPath.ends_with("/EXITINFO.BBS");
    return op == "open" && exitInfo ? EACCES : 0;
  });
  OpenResult exitInfo = OpenFile("C:\\exitinfo.bbs", Access::kReadWrite, Sharing::kDenyAll);
  EXPECT_EQ(exitInfo.error, dos::kAccessDenied);
  EXPECT_FALSE(exitInfo.file.IsOpen());
  EXPECT_EQ(OpenFile("C:\\CONFIG.RA", Access::kRead, Sharing::kDenyWrite).error, dos::kOk);
  // One call for each open, whether it fails or succeeds; taking the sharing lock adds none.
  ASSERT_EQ(calls.size(), 2u);
  // The hook sees the translated host path with the spelling on disk, so a fault has to be aimed
  // at that and not at the DOS path the caller used.
  EXPECT_EQ(calls[0], std::make_pair(std::string("open"), dir / "EXITINFO.BBS"));
}

TEST_F(FilesTest, FaultHookFailsReadsWritesAndDeletes) {
  dir.WriteFile("MODEM.RA", "modem");
  OpenResult modem = OpenFile("C:\\MODEM.RA", Access::kReadWrite, Sharing::kDenyNone);
  ASSERT_EQ(modem.error, dos::kOk);
  // Set after the open: files already open follow the current hook.
  files.SetFaultHook([](std::string_view op, std::string_view) {
    if (op == "read") return EIO;
    if (op == "write") return ENOSPC;
    if (op == "delete") return EACCES;
    return 0;
  });
  char buffer[5];
  std::size_t got = 0;
  // The file holds exactly the 5 bytes asked for, so only the hook can make this fail. EIO would
  // be kDiskWrite by the errno table, but a failed read answers as if the file had ended.
  EXPECT_EQ(modem.file.Read(buffer, sizeof buffer, &got), dos::kReadPastEnd);
  EXPECT_EQ(modem.file.ReadExact(buffer, sizeof buffer), dos::kReadPastEnd);
  EXPECT_EQ(modem.file.Write("x", 1), dos::kDiskWrite);
  EXPECT_EQ(files.Delete("C:\\MODEM.RA"), dos::kAccessDenied);
  // The faults strike before the host is touched: the refused write changed no byte and the
  // refused delete left the file there.
  EXPECT_EQ(dir.ReadFile("MODEM.RA"), "modem");
}

TEST(FilesEnvironmentTest, ReadsTheProcessEnvironment) {
  ProcessEnvironment env;
  ASSERT_EQ(setenv("MOKI_FILES_TEST_VALUE", "C:\\RA", 1), 0);
  // The value comes back as it was set, without translation of the DOS path in it.
  EXPECT_EQ(env.Get("MOKI_FILES_TEST_VALUE"), "C:\\RA");
  unsetenv("MOKI_FILES_TEST_VALUE");
  // A variable that is not set gives no value, which callers can tell from one set to an empty
  // string.
  EXPECT_EQ(env.Get("MOKI_FILES_TEST_VALUE"), std::nullopt);
}

}  // namespace
}  // namespace moki
