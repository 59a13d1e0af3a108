/*
 * Checks how text files are read, written and replaced, with real files in a scratch directory.
 * The functions take no handle: an open call selects the file, writeText, endLine or readLine work
 * on it, and a close call ends its use. A rewrite has to leave the old contents in place until it
 * is closed, and failures are compared by the message that errorOf returns. Work that needs
 * another user, a foreign lock, a killed writer or a failing system call runs in a child process,
 * so its effects end with the child.
 */
#include "runtime/textfile.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "runtime/services.h"
#include "support/child.h"
#include "support/files.h"
#include "support/runtime_error.h"
#include "support/special_files.h"
#include "support/syscall_fault.h"

namespace {

namespace fs = std::filesystem;

// Sorted, because a directory lists its entries in no fixed order. Names with a leading dot are
// included, so new files left behind by a rewrite show up in the comparisons.
std::vector<std::string> namesIn(const fs::path& directory) {
  std::vector<std::string> names;
  for (const auto& item : fs::directory_iterator(directory))
    names.push_back(item.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

// A child process that does `start` (which says whether it worked), holds what
// it took while the claimant lives, then does `finish`.
class Claimant {
 public:
  explicit Claimant(
      const std::function<bool()>& start, const std::function<void()>& finish = [] {}) {
    // The child reports through ready_ and waits on release_. If a pipe cannot be made there is no
    // child, and ready() stays false.
    if (pipe(ready_) != 0 || pipe(release_) != 0) return;
    child_ = fork();
    if (child_ == 0) {
      // The child must drop its own copy of the writing end. Otherwise its read below would never
      // see the end of the pipe, and the destructor would wait for it forever.
      close(release_[1]);
      const char status = start() ? 'y' : 'n';
      char done;
      // Nothing is ever sent through release_. The read blocks until the parent closes its end and
      // then returns 0, so only a negative result is a failure.
      if (write(ready_[1], &status, 1) != 1 || read(release_[0], &done, 1) < 0) _exit(1);
      finish();
      // Leaves without running exit handlers or the destructors of objects copied by the fork,
      // which belong to the parent.
      _exit(0);
    }
    // With this end closed in the parent, the read below returns 0 rather than blocking if the
    // child dies before it answers.
    close(ready_[1]);
    close(release_[0]);
    char status = 0;
    ready_ok_ = read(ready_[0], &status, 1) == 1 && status == 'y';
  }
  ~Claimant() {
    // Closing comes before waiting: it is what lets the child go on to its finish step. Once
    // waitpid returns, that step is done and what the process held is released.
    close(release_[1]);
    // After a failed fork child_ is -1, which waitpid would take to mean any child.
    if (child_ > 0) waitpid(child_, nullptr, 0);
    close(ready_[0]);
  }
  bool ready() const { return ready_ok_; }

 private:
  int ready_[2] = {-1, -1};
  int release_[2] = {-1, -1};
  pid_t child_ = -1;
  bool ready_ok_ = false;
};

class TextFileTest : public ::testing::Test {
 protected:
  // Everyone may write here, so that a child running as nobody can create files too.
  void SetUp() override { fs::permissions(directory, fs::perms::all); }
  void TearDown() override {
    // The open file belongs to the runtime, not to the test, and several tests end with one still
    // open; it must not reach the next test.
    closeAllFiles();
    fs::permissions(directory, fs::perms::all);
  }

  std::string path(const std::string& name) const { return (directory / name).string(); }

  // Has to be declared before directory, whose initialiser uses it.
  ScratchDirectory scratch;
  fs::path directory = scratch.path();
};

TEST_F(TextFileTest, WriteTextAddsNothingAndEndLineAddsCrLf) {
  openForWriting(path("hi.dat"));
  writeText("ab");
  endLine();
  closeFile();
  EXPECT_EQ(readFile(path("hi.dat")), "ab\r\n");
}

TEST_F(TextFileTest, LinesComeBackAsWritten) {
  // An empty line, one longer than several buffers, and blanks at both ends, all of which must
  // come back unchanged.
  const std::vector<std::string> lines = {"first", "", std::string(1500, 'x'), "  last  "};
  openForWriting(path("lines.txt"));
  for (const auto& line : lines) {
    writeText(line);
    endLine();
  }
  closeFile();
  openForReading(path("lines.txt"));
  for (const auto& line : lines) EXPECT_EQ(readLine(), line);
  EXPECT_EQ(errorOf([] { readLine(); }), "Input past end of file");
  closeFile();
}

TEST_F(TextFileTest, RewriteReplacesTheOldFileOnlyWhenClosed) {
  writeFile(path("hi.dat"), "old table\r\n");
  fs::permissions(path("hi.dat"), fs::perms::owner_read | fs::perms::owner_write);
  openForWriting(path("hi.dat"));
  // More than three buffers of 512 bytes, so bytes have reached the disk before the close, yet the
  // name must still lead to the old table.
  writeText(std::string(2000, 'n'));  // several buffers written out
  EXPECT_EQ(readFile(path("hi.dat")), "old table\r\n");
  closeFile();
  EXPECT_EQ(readFile(path("hi.dat")), std::string(2000, 'n'));
  // The replacement takes over the mode of the old file, 0600, and not the 0644 that a new file
  // gets in the next test.
  EXPECT_EQ(fs::status(path("hi.dat")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"hi.dat"});
}

TEST_F(TextFileTest, OpeningAndClosingLeavesAnEmptyFile) {
  writeFile(path("hi.dat"), "old");
  openForWriting(path("hi.dat"));
  closeFile();
  EXPECT_EQ(readFile(path("hi.dat")), "");
  openForWriting(path("new.dat"));
  // closeAllFiles completes a rewrite just as closeFile does, even if nothing was written.
  closeAllFiles();
  EXPECT_TRUE(fs::exists(path("new.dat")));
  EXPECT_EQ(fs::status(path("new.dat")).permissions(),
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                fs::perms::others_read);
}

TEST_F(TextFileTest, RewriteThroughASymbolicLinkKeepsTheLink) {
  writeFile(path("real.dat"), "old");
  fs::create_symlink(path("real.dat"), path("hi.dat"));
  openForWriting(path("hi.dat"));
  writeText("new");
  closeFile();
  // A rename onto the link's own name would turn it into a regular file and leave real.dat with
  // the old text; the file behind the link is the one to replace.
  EXPECT_TRUE(fs::is_symlink(path("hi.dat")));
  EXPECT_EQ(readFile(path("real.dat")), "new");
}

struct ReadCase {
  const char* name;
  std::string bytes;
  std::vector<std::string> lines;  // then "Input past end of file"
};

class ReadLineTest : public TextFileTest, public ::testing::WithParamInterface<ReadCase> {};

// A carriage return ends a line and takes a line feed right after it along. A line feed without
// one before it is text, and so is a carriage return straight after such a line feed.
TEST_P(ReadLineTest, SplitsLinesAtCarriageReturns) {
  writeFile(path("in.txt"), GetParam().bytes);
  openForReading(path("in.txt"));
  for (const auto& line : GetParam().lines) EXPECT_EQ(readLine(), line);
  EXPECT_EQ(errorOf([] { readLine(); }), "Input past end of file");
  // Asked again, because the end of the file must stay the end.
  EXPECT_EQ(errorOf([] { readLine(); }), "Input past end of file");
}

// A line ends after 32767 bytes at the latest, and dropped zero bytes count: ten zeros and 32767
// letters give 32757 letters, then the other ten. 40000 zeros give two empty lines. A break right
// at the limit belongs to the full line and adds no empty one. In the case of 511 characters the
// carriage return is byte 512, the last of a buffer, so its line feed has to be looked for in the
// next.
INSTANTIATE_TEST_SUITE_P(
    Files, ReadLineTest,
    ::testing::Values(
        ReadCase{"Empty", "", {}}, ReadCase{"CrLf", "ab\r\ncd\r\n", {"ab", "cd"}},
        ReadCase{"LastLineWithoutBreak", "ab\r\ncd", {"ab", "cd"}},
        ReadCase{"CarriageReturnsOnly", "ab\rcd\r", {"ab", "cd"}},
        ReadCase{"EmptyLines", "\r\n\r\r\n", {"", "", ""}},
        ReadCase{"LineFeedsOnly", "ab\ncd\n", {"ab\ncd\n"}},
        ReadCase{"CarriageReturnAfterALoneLineFeed", "a\n\rb\rc", {"a\n\rb", "c"}},
        ReadCase{"ZeroBytesDropped", std::string("a\0b\r\n\0", 6), {"ab", ""}},
        ReadCase{"CtrlZEndsTheFile", "ab\r\ncd\x1a\r\nef\r\n", {"ab", "cd"}},
        ReadCase{"CtrlZFirst",
                 "\x1a"
                 "ab",
                 {}},
        ReadCase{"LineFeedInTheNextBuffer",
                 std::string(511, 'x') + "\r\ny",
                 {std::string(511, 'x'), "y"}},
        ReadCase{"LongLine", std::string(5000, 'z') + "\r\n", {std::string(5000, 'z')}},
        ReadCase{"LineOfTheTextLimit",
                 std::string(32767, 'z') + "\r\ny\r\n",
                 {std::string(32767, 'z'), "y"}},
        ReadCase{"ZeroBytesCountTowardsTheTextLimit", std::string(40000, '\0'), {"", ""}},
        ReadCase{"ZeroBytesInALineOfTheTextLimit",
                 std::string(10, '\0') + std::string(32757, 'z') + "\r\ny",
                 {std::string(32757, 'z'), "y"}},
        ReadCase{"ZeroBytesInALineBeyondTheTextLimit",
                 std::string(10, '\0') + std::string(32767, 'z'),
                 {std::string(32757, 'z'), std::string(10, 'z')}},
        ReadCase{"LoneLineFeedAtTheTextLimit",
                 std::string(32766, 'z') + "\n\r",
                 {std::string(32766, 'z') + "\n"}}),
    [](const auto& info) { return std::string(info.param.name); });

struct OpenCase {
  const char* name;
  bool forWriting;
  // Inside the test directory, which holds the file "file" and the names of
  // makeSpecialFiles.
  const char* target;
  const char* message;
};

class OpenErrorTest : public TextFileTest, public ::testing::WithParamInterface<OpenCase> {};

TEST_P(OpenErrorTest, RaisesTheMessageAndLeavesFilesAlone) {
  writeFile(path("file"), "whole\r\n");
  std::vector<std::string> names = makeSpecialFiles(directory);
  const std::string wanted = GetParam().target;
  // makeSpecialFiles returns the names it managed to make. Sockets and block devices may be
  // missing from them, and the case is then skipped, not failed.
  if ((wanted == "socket" || wanted == "block") &&
      std::find(names.begin(), names.end(), wanted) == names.end()) {
    GTEST_SKIP() << "this user cannot make a " << wanted;
  }
  const std::string target = path(wanted);
  // From here on names is the full expected listing, so a new file left by a failed open would
  // show below.
  names.push_back("file");
  std::sort(names.begin(), names.end());
  const auto open = GetParam().forWriting ? openForWriting : openForReading;
  EXPECT_EQ(errorOf([&] { open(target); }), GetParam().message);
  EXPECT_EQ(readFile(path("file")), "whole\r\n");
  EXPECT_EQ(namesIn(directory), names);
  EXPECT_TRUE(fs::is_empty(path("dir")));
  // A device must not be replaced by a regular file of the same name.
  EXPECT_TRUE(fs::is_character_file(fs::status(path("chardev"))));
}

// "File not found" is for a missing last part of the path, "Path not found" for anything wrong
// before it, including a regular file used as a directory.
INSTANTIATE_TEST_SUITE_P(
    Situations, OpenErrorTest,
    ::testing::Values(OpenCase{"ReadMissingFile", false, "missing", "File not found"},
                      OpenCase{"ReadInMissingDirectory", false, "nowhere/file", "Path not found"},
                      OpenCase{"ReadBelowAFile", false, "file/file", "Path not found"},
                      OpenCase{"ReadADirectory", false, "dir", "Path/File access error"},
                      OpenCase{"ReadAFifo", false, "fifo", "Path/File access error"},
                      OpenCase{"ReadASocket", false, "socket", "Path/File access error"},
                      OpenCase{"ReadACharacterDevice", false, "zero", "Path/File access error"},
                      OpenCase{"ReadABlockDevice", false, "block", "Path/File access error"},
                      OpenCase{"WriteInMissingDirectory", true, "nowhere/file", "Path not found"},
                      OpenCase{"WriteADirectory", true, "dir", "Path/File access error"},
                      OpenCase{"WriteAFifo", true, "fifo", "Path/File access error"},
                      OpenCase{"WriteASocket", true, "socket", "Path/File access error"},
                      OpenCase{"WriteACharacterDevice", true, "chardev", "Path/File access error"},
                      OpenCase{"WriteABlockDevice", true, "block", "Path/File access error"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFileTest, AReadThatTheSystemRefusesIsPathFileAccessError) {
  // Opens as a regular file, but its first bytes cannot be read.
  openForReading("/proc/self/mem");
  // The open must succeed, as it stands outside errorOf. The error comes with the first read,
  // because nothing is mapped at address 0 of the process.
  EXPECT_EQ(errorOf([] { readLine(); }), "Path/File access error");
}

// The access checks mean nothing to root, so they run as nobody.
std::string asNobody(const std::function<std::string()>& call) {
  // Only the message of errorOf comes back from the child. The text returned by call is dropped,
  // which is why the callers return "".
  return inChildAsNobody([&] { return errorOf([&] { call(); }); });
}

TEST_F(TextFileTest, RefusedAccessKeepsTheOldFile) {
  writeFile(path("readonly.dat"), "whole\r\n");
  // The directory is writable for everyone, so a rename could replace this file although its mode
  // forbids writing; the open must refuse all the same.
  fs::permissions(path("readonly.dat"),
                  fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  EXPECT_EQ(asNobody([&] {
              openForWriting(path("readonly.dat"));
              return "";
            }),
            "Path/File access error");
  EXPECT_EQ(readFile(path("readonly.dat")), "whole\r\n");

  writeFile(path("secret.dat"), "x");
  // Readable for its owner only, and the child is not the owner.
  fs::permissions(path("secret.dat"), fs::perms::owner_read);
  EXPECT_EQ(asNobody([&] {
              openForReading(path("secret.dat"));
              return "";
            }),
            "Path/File access error");

  EXPECT_EQ(namesIn(directory), (std::vector<std::string>{"readonly.dat", "secret.dat"}));
}

TEST_F(TextFileTest, LockOfAnotherProcessIsPermissionDenied) {
  writeFile(path("hi.dat"), "whole\r\n");
  std::string writing, reading;
  {
    // The lock needs a process of its own, since record locks of one process do not conflict with
    // each other.
    const Claimant other([&] {
      const int handle = open(path("hi.dat").c_str(), O_RDWR);
      // Start and length stay 0, which claims the whole file. The handle is left open on purpose:
      // closing it would give up the lock.
      struct flock claim {};
      claim.l_type = F_WRLCK;
      claim.l_whence = SEEK_SET;
      return fcntl(handle, F_SETLK, &claim) == 0;
    });
    ASSERT_TRUE(other.ready());
    // The messages are only collected while the lock is held; they are checked once the other
    // process has ended.
    writing = errorOf([&] { openForWriting(path("hi.dat")); });
    reading = errorOf([&] { openForReading(path("hi.dat")); });
  }
  EXPECT_EQ(writing, "Permission denied");
  EXPECT_EQ(reading, "Permission denied");
  EXPECT_EQ(readFile(path("hi.dat")), "whole\r\n");
  EXPECT_EQ(namesIn(directory), std::vector<std::string>{"hi.dat"});
  // With the claimant gone the same open succeeds, so the lock alone was the reason for the
  // refusal.
  openForReading(path("hi.dat"));
  EXPECT_EQ(readLine(), "whole");
}

// Who owns the file, and who writes it, decide whether a rename keeps all of
// it; where it would not, the file is written over in place. Either way its
// mode, owner, group and other names stay.
struct PlacementCase {
  const char* name;
  bool byNobody;       // the writer (else the test's own user)
  bool ownedByNobody;  // the file's owner (else the test's own user)
  bool groupOfNobody;  // the file's group (else the test's own group)
  mode_t fileMode;
  mode_t directoryMode;
  bool secondName;  // a hard link "other.dat" to the file
  bool renamed;     // a new file takes the name; else the same file is written over
};

class RewritePlacementTest : public TextFileTest,
                             public ::testing::WithParamInterface<PlacementCase> {};

TEST_P(RewritePlacementTest, KeepsModeOwnerGroupAndLinks) {
  const PlacementCase& c = GetParam();
  // Giving files to another user and becoming that user both take root, so without it only the
  // cases with no part for nobody run.
  const bool needsRoot = c.byNobody || c.ownedByNobody || c.groupOfNobody;
  if (needsRoot && geteuid() != 0) GTEST_SKIP() << "other owners and writers need root";
  const std::string table = path("hi.dat");
  // Longer than the new text, so that writing in place without cutting the file would leave a tail
  // behind.
  writeFile(table, "old table, longer than the new one\r\n");
  const uid_t owner = c.ownedByNobody ? NOBODY : geteuid();
  const gid_t group = c.groupOfNobody ? NOBODY : getegid();
  ASSERT_EQ(chown(table.c_str(), owner, group), 0);
  ASSERT_EQ(chmod(table.c_str(), c.fileMode), 0);
  if (c.secondName) fs::create_hard_link(table, path("other.dat"));
  // Taken after the hard link is made, so the link count to be kept includes it.
  struct stat before {};
  ASSERT_EQ(stat(table.c_str(), &before), 0);
  ASSERT_EQ(chmod(directory.c_str(), c.directoryMode), 0);

  // Giving up root cannot be undone, so the rewrite is done in a child even when the user stays
  // the same.
  const std::string message = inChild([&] {
    if (c.byNobody && !becomeNobody()) return std::string("cannot drop privileges");
    return errorOf([&] {
      openForWriting(table);
      writeText("new");
      endLine();
      closeFile();
    });
  });
  EXPECT_EQ(message, "");
  struct stat after {};
  ASSERT_EQ(stat(table.c_str(), &after), 0);
  EXPECT_EQ(readFile(table), "new\r\n");
  // A file keeps its inode number when written in place, while a rename brings another file under
  // the name.
  EXPECT_EQ(after.st_ino != before.st_ino, c.renamed);
  EXPECT_EQ(after.st_mode & 07777, c.fileMode);
  EXPECT_EQ(after.st_uid, owner);
  EXPECT_EQ(after.st_gid, group);
  EXPECT_EQ(after.st_nlink, before.st_nlink);
  std::vector<std::string> names{"hi.dat"};
  if (c.secondName) {
    // After a rename this name would still lead to the old table.
    EXPECT_EQ(readFile(path("other.dat")), "new\r\n");
    names.push_back("other.dat");
  }
  EXPECT_EQ(namesIn(directory), names);
}

constexpr mode_t ANYONE_WRITES = 0777;
// With this mode nobody cannot create a file next to the old one, which leaves writing in place as
// the only way.
constexpr mode_t OWNER_WRITES = 0755;

// The rename is expected only where the writer owns the file, can give the new one the same group,
// and the file has a single name. In the last case nobody owns the file but is not in its group,
// so a new file could not be given that group.
INSTANTIATE_TEST_SUITE_P(
    Owners, RewritePlacementTest,
    ::testing::Values(
        PlacementCase{"OwnFile", false, false, false, 0640, ANYONE_WRITES, false, true},
        PlacementCase{"OwnFileOfAnotherGroup", false, false, true, 0664, ANYONE_WRITES, false,
                      true},
        PlacementCase{"SecondName", false, false, false, 0644, ANYONE_WRITES, true, false},
        PlacementCase{"AnotherUsersFile", false, true, false, 0666, ANYONE_WRITES, false, false},
        PlacementCase{"AnotherUsersFileWrittenByNobody", true, false, false, 0666, ANYONE_WRITES,
                      false, false},
        PlacementCase{"DirectoryNobodyMayNotWrite", true, true, true, 0644, OWNER_WRITES, false,
                      false},
        PlacementCase{"OwnFileOfAGroupNobodyIsNotIn", true, true, false, 0664, ANYONE_WRITES, false,
                      false}),
    [](const auto& info) { return std::string(info.param.name); });

// The new file of a rewrite that was killed before its rename is removed by the
// next open of the file, never the new file of a rewrite that is still under way.
class LeftoverTest : public TextFileTest, public ::testing::WithParamInterface<bool> {};

TEST_P(LeftoverTest, ANewFileNobodyHoldsIsRemovedAtTheNextOpen) {
  const bool rewrite = GetParam();
  const std::string table = path("hi.dat");
  writeFile(table, "old\r\n");
  // Names that only look like a new file of hi.dat, and a second name of a file.
  writeFile(path(".hi.dat.short"), "");
  // Six characters after the name, but one is a hyphen; the name before has only five. The two
  // that follow lack the leading dot or belong to another file.
  writeFile(path(".hi.dat.Ab12C-"), "");
  writeFile(path("hi.dat.Ab12Cd"), "");
  writeFile(path(".other.dat.Ab12Cd"), "");
  writeFile(path("linked.dat"), "");
  // The form of the name fits, but the file has a second name. The directory below fits as well
  // and must also stay.
  fs::create_hard_link(path("linked.dat"), path(".hi.dat.Lnk123"));
  fs::create_directory(path(".hi.dat.Dir123"));
  const std::vector<std::string> decoys = namesIn(directory);

  // A rewrite still under way, of the file that this name led to before it
  // was replaced.
  const Claimant writer(
      [&] {
        openForWriting(table);
        writeText("from the slow writer\r\n");
        return true;
      },
      [] { closeFile(); });
  ASSERT_TRUE(writer.ready());
  std::vector<std::string> withWriter = namesIn(directory);
  ASSERT_EQ(withWriter.size(), decoys.size() + 1);
  writeFile(path("fresh"), "replaced\r\n");
  // The name now leads to another file than the one the slow writer opened, so the opens below do
  // not meet that writer's file.
  fs::rename(path("fresh"), table);
  // A rewrite killed before its rename.
  inChild([&] {
    openForWriting(table);
    writeText("killed");
    // SIGKILL cannot be caught, so no clean-up runs and the unfinished new file stays. The return
    // below only gives the function its type.
    kill(getpid(), SIGKILL);
    return std::string();
  });
  const std::vector<std::string> withBoth = namesIn(directory);
  // Makes sure that the killed rewrite did leave a file; without one the check of its removal
  // would prove nothing.
  ASSERT_EQ(withBoth.size(), decoys.size() + 2);

  EXPECT_EQ(errorOf([&] {
              if (rewrite) {
                openForWriting(table);
                writeText("new\r\n");
              } else {
                openForReading(table);
              }
              closeFile();
            }),
            "");
  // Exactly one file is gone, that of the killed rewrite; the slow writer's file and the decoys
  // remain.
  EXPECT_EQ(namesIn(directory), withWriter);
  EXPECT_EQ(readFile(table), rewrite ? "new\r\n" : "replaced\r\n");
}

INSTANTIATE_TEST_SUITE_P(Opens, LeftoverTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Writing" : "Reading"; });

TEST_F(TextFileTest, NoHandleLeftIsTooManyFiles) {
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
  rlimit low = saved;
  // Only the soft limit is lowered, so it can be raised again without special rights.
  low.rlim_cur = 64;
  ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
  std::vector<int> taken;
  // Copies handle 0 until the system refuses, which leaves none free whatever number was open
  // before.
  for (int handle; (handle = dup(0)) >= 0;) taken.push_back(handle);
  const std::string message = errorOf([&] { openForWriting(path("hi.dat")); });
  // The handles and the limit are given back before anything is checked, as the checks need
  // handles themselves.
  for (int handle : taken) close(handle);
  setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(message, "Too many files");
  EXPECT_TRUE(fs::is_empty(directory));
}

// The rewrite runs out of room: on a small file system that it fills, or out of
// quota at one of its calls. A rewrite by rename, or one in place (the file has
// a second name).
struct RewriteFault {
  const char* name;
  bool inPlace;
  bool smallDisk;
  // Empty where the small disk alone causes the failure.
  SyscallFault fault;
  const char* message;
};

class RewriteFaultTest : public TextFileTest, public ::testing::WithParamInterface<RewriteFault> {};

TEST_P(RewriteFaultTest, GivesItsMessageAndKeepsTheOldFile) {
  const RewriteFault& c = GetParam();
  if (c.smallDisk && geteuid() != 0) GTEST_SKIP() << "a small file system needs root to mount";
  // The mounts and the system call filter cannot simply be taken back, so they are confined to a
  // child. Its findings return as one text, because a failed check inside the child would not
  // count in the parent.
  const std::string result = inChild([&]() -> std::string {
    if (c.smallDisk) {
      if (unshare(CLONE_NEWNS) != 0) return "skip: no mount namespace";
      // Without this step the new mount could spread from here to the rest of the system.
      if (mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
          mount("tmpfs", directory.c_str(), "tmpfs", 0, "size=64k") != 0) {
        return "skip: cannot mount a tmpfs";
      }
    }
    // Written after the mount, which hides what the directory held, and before the fault is set,
    // so that preparing the file cannot fail from it.
    writeFile(path("hi.dat"), "whole\r\n");
    std::vector<std::string> names{"hi.dat"};
    if (c.inPlace) {
      fs::create_hard_link(path("hi.dat"), path("other.dat"));
      names.push_back("other.dat");
    }
    if (!injectFault(c.fault)) return "skip: no seccomp filter";
    const std::string message = errorOf([&] {
      openForWriting(path("hi.dat"));
      // 200000 bytes in all, about three times the 64k of the small disk. The open, a write or the
      // close may raise the error, so all of them stand inside errorOf.
      for (int i = 0; i < 1000; ++i) writeText(std::string(200, 'x'));
      closeFile();
    });
    const bool whole = readFile(path("hi.dat")) == "whole\r\n";
    const bool alone = namesIn(directory) == names;
    return message + (whole ? " whole" : " damaged") + (alone ? " alone" : " litter");
  });
  // Skipping has to happen in the parent, so the child only sends the reason.
  if (result.rfind("skip:", 0) == 0) GTEST_SKIP() << result;
  EXPECT_EQ(result, std::string(c.message) + " whole alone");
}

// A write of the whole buffer, and of the whole table at once (in place).
constexpr std::uint32_t BUFFER_WRITE = 512;
// The 1000 pieces of 200 characters that the test writes.
constexpr std::uint32_t TABLE_WRITE = 200000;

// By rename the failure strikes the new file, which then has to disappear. In place it threatens
// the old bytes themselves, so the faults hit both the claim of room that comes first and the
// write after it.
INSTANTIATE_TEST_SUITE_P(
    Faults, RewriteFaultTest,
    ::testing::Values(
        RewriteFault{"FullDiskByRename", false, true, {}, "Disk full"},
        RewriteFault{"FullDiskInPlace", true, true, {}, "Disk full"},
        // A file system that cannot claim room: the disk fills half way through
        // the write, and the old bytes go back.
        RewriteFault{
            "FullDiskInPlaceWithoutAClaim", true, true, {SYS_fallocate, EOPNOTSUPP}, "Disk full"},
        RewriteFault{"QuotaAtCreate", false, false, {SYS_openat, EDQUOT, 2, O_EXCL}, "Disk full"},
        RewriteFault{
            "QuotaAtWrite", false, false, {SYS_write, EDQUOT, 2, 0, BUFFER_WRITE}, "Disk full"},
        RewriteFault{"QuotaAtTheClaimInPlace", true, false, {SYS_fallocate, EDQUOT}, "Disk full"},
        RewriteFault{"QuotaAtTheWriteInPlace",
                     true,
                     false,
                     {SYS_write, EDQUOT, 2, 0, TABLE_WRITE},
                     "Disk full"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(TextFileTest, TheFileInUseIsNamedUntilItIsClosed) {
  writeFile(path("hi.dat"), "one\r\n");
  openForReading(path("hi.dat"));
  readLine();
  EXPECT_EQ(errorOf([] { readLine(); }), "Input past end of file");
  // Reading past the end is an error but does not close the file, so its name stays.
  EXPECT_EQ(FileInUse, path("hi.dat"));
  closeFile();
  EXPECT_EQ(FileInUse, "");
  EXPECT_EQ(errorOf([&] { openForReading(path("missing.dat")); }), "File not found");
  // A failed open leaves its name behind too, although no file is open.
  EXPECT_EQ(FileInUse, path("missing.dat"));
  // Clears the name even with nothing open to close.
  closeAllFiles();
  EXPECT_EQ(FileInUse, "");
  openForWriting(path("hi.dat"));
  EXPECT_EQ(FileInUse, path("hi.dat"));
  closeAllFiles();
  EXPECT_EQ(FileInUse, "");
}

}  // namespace
