/*
 * Checks PosixFileSystem against real files, links and FIFOs, along with the texts and exit codes
 * of RunStop. A test prepares its state with host calls such as symlink, mkfifo or WriteHostFile,
 * acts through fs_, and compares the returned errno with what the host then shows. Both sides use
 * the same relative paths, so they must share one working folder. Errors arrive in two ways: fs_
 * returns them as numbers, while OpenOrStop throws them as a RunStop, which StopOf turns back into
 * a value. Steps within a test often build on files left by earlier steps, so their order matters.
 */
#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/file_system_checks_test.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::ReadHostFile;
using testing::WriteHostFile;

class PosixFileSystemTest : public testing::ScratchDir {
 protected:
  // GoogleTest makes a new fixture for each test, so a root set with RefuseLinksBelow and the
  // folder handles kept for it never reach the next test.
  PosixFileSystem fs_;
};

// Runs `f` and returns the RunStop it throws, so that its lines and exit code can be compared.
// When nothing is thrown the test is marked as failed, but a placeholder is still returned and the
// caller's remaining checks run. An exception of another type passes through.
template <typename F>
RunStop StopOf(F&& f) {
  try {
    f();
  } catch (const RunStop& stop) {
    return stop;
  }
  ADD_FAILURE() << "no RunStop";
  return RunStop::InternalError("none");
}

// A directory gives EISDIR in every mode, even for reading, where the host's own open would
// succeed. OpenOrStop turns the same number into the message and the exit code.
TEST_F(PosixFileSystemTest, ADirectoryIsAFileThatCannotBeOpened) {
  std::filesystem::create_directory("dir");
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate}) {
    int error = 0;
    EXPECT_EQ(fs_.Open("dir", mode, &error), nullptr);
    EXPECT_EQ(error, EISDIR);
  }
  EXPECT_FALSE(CanOpen(fs_, "dir"));
  EXPECT_EQ(StopOf([&] { OpenOrStop(fs_, "dir", OpenMode::kRead); }).lines(),
            std::vector<std::string>{"Runtime error 21: open dir"});
  EXPECT_EQ(StopOf([&] { OpenOrStop(fs_, "dir", OpenMode::kCreate); }).exit_code(), EISDIR);
  // kReadWrite does not create a missing file: the result is ENOENT, which is 2 in both the
  // message and the exit code.
  RunStop missing = StopOf([&] { OpenOrStop(fs_, "none.qdb", OpenMode::kReadWrite); });
  EXPECT_EQ(missing.lines(), std::vector<std::string>{"Runtime error 2: open none.qdb"});
  EXPECT_EQ(missing.exit_code(), 2);
}

TEST_F(PosixFileSystemTest, ReadWriteSeekSizeAndAShortRead) {
  auto out = OpenOrStop(fs_, "data.bin", OpenMode::kCreate);
  out->Write("abcdef", 6);
  out->Close();
  // Closing twice is allowed: the second call must not throw.
  out->Close();
  auto file = OpenOrStop(fs_, "data.bin", OpenMode::kReadWrite);
  EXPECT_EQ(file->Size(), 6u);
  file->Seek(4);
  // Writing three bytes at offset 4 overwrites "ef" and grows the file by one, giving "abcdXY!".
  // Four bytes from offset 1 are then "bcdX".
  file->Write("XY!", 3);
  file->Seek(1);
  char got[5] = {};
  file->ReadExactly(got, 4);
  EXPECT_EQ(std::string(got, 4), "bcdX");
  file->Truncate(3);
  EXPECT_EQ(file->Size(), 3u);
  // The read left the position at 5, past the new end at 3, so it is set back first. Asking for 4
  // bytes where 3 remain must stop the run instead of returning a partial result.
  file->Seek(0);
  RunStop shortRead = StopOf([&] { file->ReadExactly(got, 4); });
  EXPECT_EQ(shortRead.lines(), std::vector<std::string>{"Runtime error 5: read data.bin"});
  EXPECT_EQ(shortRead.exit_code(), 5);
  file->Close();
  EXPECT_EQ(ReadHostFile("data.bin"), "abc");
  EXPECT_TRUE(CanOpen(fs_, "data.bin"));
}

TEST_F(PosixFileSystemTest, DirectoryOperationsReturnTheErrno) {
  EXPECT_EQ(fs_.MakeDir("d"), 0);
  EXPECT_EQ(fs_.MakeDir("d"), EEXIST);
  EXPECT_EQ(fs_.MakeDir("missing/d"), ENOENT);
  WriteHostFile("f", "x");
  // This moves "f" away, which is why the next rename of the same name finds nothing and gives
  // ENOENT.
  EXPECT_EQ(fs_.Rename("f", "d/g"), 0);
  EXPECT_EQ(fs_.Rename("f", "d/h"), ENOENT);
  EXPECT_EQ(fs_.Remove("d/g"), 0);
  EXPECT_EQ(fs_.Remove("d/g"), ENOENT);
  // The errno for unlinking a directory differs between hosts (EISDIR on Linux, EPERM in POSIX),
  // so any nonzero value passes.
  EXPECT_NE(fs_.Remove("d"), 0);  // Remove erases files only

  // Exists sees entries of every kind, a dangling link included.
  ASSERT_EQ(::symlink("nowhere", "link"), 0);
  WriteHostFile("d/file", "");
  EXPECT_TRUE(fs_.Exists("d"));
  EXPECT_TRUE(fs_.Exists("d/file"));
  EXPECT_TRUE(fs_.Exists("link"));
  EXPECT_FALSE(fs_.Exists("nothing"));

  std::vector<std::string> names;
  // An empty path lists the working folder. The names come in no fixed order, hence the sort, and
  // "." and ".." are not among them. "d/file" is absent because List does not descend.
  EXPECT_EQ(fs_.List("", &names), 0);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"d", "link"}));
  EXPECT_EQ(fs_.List("nothing", &names), ENOENT);
  fs_.SyncDir("d");  // best effort, no result
}

// Stat and StatMany agree, however many paths (enough for several threads),
// and a file written through an open handle shows its new stamp.
TEST_F(PosixFileSystemTest, StampsOfOneAndOfManyAgree) {
  std::vector<std::string> paths;
  for (int i = 0; i < 1000; ++i) {
    paths.push_back("f" + std::to_string(i));
    // File i holds i bytes, so its size reveals a stamp stored in the wrong slot. Every seventh
    // file from f3 on (f3, f10, f17) is left out, which mixes failures among the successes.
    if (i % 7 != 3) WriteHostFile(paths.back(), std::string(static_cast<std::size_t>(i), 'x'));
  }
  // An empty path is looked up as well and must give ENOENT, not the stamp of the working folder.
  paths.push_back("");
  std::vector<FileStamp> stamps(paths.size());
  // -1 is no errno, so a slot that StatMany leaves unwritten cannot pass for a result.
  std::vector<int> errors(paths.size(), -1);
  fs_.StatMany(paths, stamps, errors);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    FileStamp one;
    int error = fs_.Stat(paths[i], &one);
    EXPECT_EQ(errors[i], error) << paths[i];
    if (error == 0) {
      EXPECT_EQ(stamps[i], one) << paths[i];
      EXPECT_EQ(one.size, i) << paths[i];
    } else {
      EXPECT_EQ(error, ENOENT) << paths[i];
    }
  }
  auto file = OpenOrStop(fs_, "f0", OpenMode::kReadWrite);
  file->Write("abc", 3);
  FileStamp open, closed;
  // The stamp is taken before Close and must already count the three bytes written to the empty
  // "f0". It has to equal the one found by path afterwards.
  ASSERT_TRUE(file->Stamp(&open));
  file->Close();
  ASSERT_EQ(fs_.Stat("f0", &closed), 0);
  EXPECT_EQ(open, closed);
  EXPECT_EQ(open.size, 3u);

  // Below the root of RefuseLinksBelow neither follows a link.
  std::filesystem::create_directories("site/LOGS/G0");
  std::filesystem::create_directories("outside");
  WriteHostFile("site/LOGS/G0/a", "a");
  WriteHostFile("site/LOGS/G0/b", "bb");
  WriteHostFile("outside/x", "x");
  // A link target is resolved from the folder that holds the link, so from site/LOGS this leads to
  // the "outside" folder made above.
  ASSERT_EQ(::symlink("../../outside", "site/LOGS/G1"), 0);
  fs_.RefuseLinksBelow("site/LOGS");
  // The refused G1 stands between lookups in G0, so a failure must not spoil the entries after it.
  // One path appears twice and both slots must be filled. "f1" lies outside the root and is still
  // there from the first part.
  std::vector<std::string> below = {"site/LOGS/G0/a",    "site/LOGS/G0/b", "site/LOGS/G1/x",
                                    "site/LOGS/G0/none", "site/LOGS/G0/a", "f1"};
  std::vector<int> wanted = {0, 0, ELOOP, ENOENT, 0, 0};
  stamps.assign(below.size(), FileStamp());
  errors.assign(below.size(), -1);
  fs_.StatMany(below, std::span<FileStamp>(stamps.data(), below.size()),
               std::span<int>(errors.data(), below.size()));
  for (std::size_t i = 0; i < below.size(); ++i) {
    FileStamp one;
    EXPECT_EQ(fs_.Stat(below[i], &one), wanted[i]) << below[i];
    EXPECT_EQ(errors[i], wanted[i]) << below[i];
    if (wanted[i] == 0) {
      EXPECT_EQ(stamps[i], one) << below[i];
    }
  }
}

// Below the root of RefuseLinksBelow no operation follows a link, whether
// the link is the last part or a folder on the way; the root itself may be
// a link, and paths outside it follow links as ever.
TEST_F(PosixFileSystemTest, NoLinkIsFollowedBelowTheRoot) {
  std::filesystem::create_directories("real/G0");
  std::filesystem::create_directories("outside/dir");
  std::filesystem::create_directories("site");
  WriteHostFile("outside/victim", "keep");
  WriteHostFile("outside/dir/v", "keep");
  ASSERT_EQ(::symlink("../real", "site/LOGS"), 0);
  ASSERT_EQ(::symlink("../../outside/victim", "real/IN.HTM"), 0);
  ASSERT_EQ(::symlink("../../outside/dir", "real/G1"), 0);
  ASSERT_EQ(::symlink("outside/victim", "outlink"), 0);
  // The root is given with a final separator, while the paths below are spelled without one or
  // with doubled ones. All must be recognised as below the same root.
  fs_.RefuseLinksBelow("site/LOGS/");

  int error = 0;
  EXPECT_NE(fs_.Open("site/LOGS/G0/A.HTM", OpenMode::kCreate, &error), nullptr);
  EXPECT_EQ(fs_.MakeDir("site/LOGS/G2"), 0);
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate}) {
    EXPECT_EQ(fs_.Open("site/LOGS/IN.HTM", mode, &error), nullptr);
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(fs_.Open("site/LOGS/G1/v", mode, &error), nullptr);
    EXPECT_EQ(error, ELOOP);
    EXPECT_EQ(fs_.Open("site//LOGS//G1//NEW", mode, &error), nullptr);
    EXPECT_EQ(error, ELOOP);
  }
  EXPECT_EQ(fs_.MakeDir("site/LOGS/G1/D"), ELOOP);
  EXPECT_EQ(fs_.Remove("site/LOGS/G1/v"), ELOOP);
  // Both refused renames must leave G0/A.HTM in place, because the rename into G2 further down
  // still needs it.
  EXPECT_EQ(fs_.Rename("site/LOGS/G0/A.HTM", "site/LOGS/G1/A.HTM"), ELOOP);
  EXPECT_EQ(fs_.RenameNoReplace("site/LOGS/G0/A.HTM", "site/LOGS/G1/A.HTM"), ELOOP);
  std::vector<std::string> names;
  EXPECT_EQ(fs_.List("site/LOGS/G1", &names), ELOOP);
  EXPECT_FALSE(fs_.Exists("site/LOGS/G1/v"));
  // IsLink looks at the last part itself, so it answers for a link below the root and for the
  // root, which is a link here.
  EXPECT_TRUE(fs_.IsLink("site/LOGS/IN.HTM"));
  EXPECT_TRUE(fs_.IsLink("site/LOGS"));
  // Renames between two folders below the root, each kept in turn.
  EXPECT_EQ(fs_.Rename("site/LOGS/G0/A.HTM", "site/LOGS/G2/B.HTM"), 0);
  EXPECT_EQ(fs_.RenameNoReplace("site/LOGS/G2/B.HTM", "site/LOGS/G0/C.HTM"), 0);
  EXPECT_TRUE(std::filesystem::exists("real/G0/C.HTM"));
  // The renames used both G2 and G0. A folder handle kept from the wrong one would put D.HTM into
  // G0, which the host's view of real/G2 would reveal.
  EXPECT_NE(fs_.Open("site/LOGS/G2/D.HTM", OpenMode::kCreate, &error), nullptr);
  EXPECT_TRUE(std::filesystem::exists("real/G2/D.HTM"));
  // Outside the root a link is followed.
  EXPECT_NE(fs_.Open("outlink", OpenMode::kRead, &error), nullptr);
  // Removing a link below the root removes the link.
  EXPECT_EQ(fs_.Remove("site/LOGS/IN.HTM"), 0);
  EXPECT_EQ(ReadHostFile("outside/victim"), "keep");
  EXPECT_EQ(ReadHostFile("outside/dir/v"), "keep");
  EXPECT_FALSE(std::filesystem::exists("outside/dir/D"));
  EXPECT_FALSE(std::filesystem::exists("outside/dir/A.HTM"));

  // The message names the path and what is wrong with it.
  RunStop stop = StopOf([&] { OpenOrStop(fs_, "site/LOGS/G1/v", OpenMode::kCreate); });
  // 40 is ELOOP on Linux, and "create" instead of "open" follows from the mode. The explanation is
  // a second line, so the first keeps the usual form.
  EXPECT_EQ(
      stop.lines(),
      (std::vector<std::string>{
          "Runtime error 40: create site/LOGS/G1/v",
          "site/LOGS/G1/v goes through a symbolic link below LOGS, which is never followed"}));
}

// A FIFO, a socket or a device never opens (and never blocks the open); the
// message says what it is.
TEST_F(PosixFileSystemTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(::mkfifo("fifo", 0600), 0);
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate}) {
    int error = 0;
    // Nobody holds the other end of the FIFO, so an ordinary blocking open for reading would hang
    // the test here.
    EXPECT_EQ(fs_.Open("fifo", mode, &error), nullptr);
    EXPECT_EQ(error, kNotRegularFile);
    EXPECT_EQ(fs_.Open("/dev/null", mode, &error), nullptr);
    EXPECT_EQ(error, kNotRegularFile);
  }
  EXPECT_EQ(fs_.FileKind("fifo"), "a FIFO");
  EXPECT_EQ(fs_.FileKind("/dev/null"), "a device");
  EXPECT_EQ(fs_.FileKind("missing"), "");
  RunStop stop = StopOf([&] { OpenOrStop(fs_, "fifo", OpenMode::kRead); });
  EXPECT_EQ(stop.lines(), (std::vector<std::string>{"Runtime error 6: open fifo",
                                                    "fifo is a FIFO, not a regular file"}));
  EXPECT_EQ(stop.exit_code(), 6);
}

// A plain rename would silently replace "b". Here the call must fail and leave both files with
// their contents.
TEST_F(PosixFileSystemTest, RenameNoReplaceNeverReplaces) {
  WriteHostFile("a", "first");
  WriteHostFile("b", "second");
  EXPECT_EQ(fs_.RenameNoReplace("a", "b"), EEXIST);
  EXPECT_EQ(ReadHostFile("a"), "first");
  EXPECT_EQ(ReadHostFile("b"), "second");
  ASSERT_EQ(::symlink("nowhere", "dangling"), 0);
  // A dangling link still occupies its name. A check that follows links would take the name for
  // free and lose the link.
  EXPECT_EQ(fs_.RenameNoReplace("a", "dangling"), EEXIST);
  EXPECT_EQ(fs_.RenameNoReplace("a", "c"), 0);
  EXPECT_EQ(ReadHostFile("c"), "first");
  EXPECT_FALSE(std::filesystem::exists("a"));
  // "a" has become "c" by now, so the missing source is reported even though the target name is
  // free.
  EXPECT_EQ(fs_.RenameNoReplace("a", "d"), ENOENT);
}

TEST(RunStopTest, MessagesAndExitCodes) {
  struct Case {
    RunStop stop;
    std::vector<std::string> lines;
    int exit;
  } cases[] = {
      {RunStop::ConfigError("Values TRUE and FALSE allowed!", 3),
       {"Config error, line 3:", "Values TRUE and FALSE allowed!"},
       78},
      {RunStop::InternalError("Nothing to do..."), {"", "Internal error:", "Nothing to do..."}, 1},
      {RunStop::InternalError(std::string(300, 'm')),
       {"", "Internal error:", std::string(255, 'm')},
       1},
      {RunStop::FileError(2, "open", "GAMES.LOG"), {"Runtime error 2: open GAMES.LOG"}, 2},
      {RunStop::FileError(13, "rename", "D:\\SERVER\\GAMES.LOG"),
       {"Runtime error 13: rename D:\\SERVER\\GAMES.LOG"},
       13},
      {RunStop::ShortRead("DB\\GAMES.QDB"), {"Runtime error 5: read DB\\GAMES.QDB"}, 5},
      {RunStop::Overflow(), {"Runtime error 215"}, 215},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.stop.lines(), c.lines);
    EXPECT_EQ(c.stop.exit_code(), c.exit);
    // what() gives the last line, so for a config error it is the message and not the heading with
    // the line number.
    EXPECT_EQ(std::string(c.stop.what()), c.lines.back());
  }
  // A long path of a file error is kept whole.
  std::string path(400, 'p');
  EXPECT_EQ(RunStop::FileError(2, "open", path).lines()[0], "Runtime error 2: open " + path);
}

// Locks belong to the open file, not to the process (see the checks).
TEST_F(PosixFileSystemTest, OpenFilesLockAndMapTheSameBytes) {
  testing::CheckLocksAndMappings(fs_);
}

}  // namespace
}  // namespace zrp
