#include "platform/posix_file_system.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>

#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::ReadHostFile;
using testing::WriteHostFile;

class PosixFileSystemTest : public testing::ScratchDir {
 protected:
  PosixFileSystem fs_;
};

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
  RunStop missing = StopOf([&] { OpenOrStop(fs_, "none.qdb", OpenMode::kReadWrite); });
  EXPECT_EQ(missing.lines(), std::vector<std::string>{"Runtime error 2: open none.qdb"});
  EXPECT_EQ(missing.exit_code(), 2);
}

TEST_F(PosixFileSystemTest, ReadWriteSeekSizeAndAShortRead) {
  auto out = OpenOrStop(fs_, "data.bin", OpenMode::kCreate);
  out->Write("abcdef", 6);
  out->Close();
  out->Close();
  auto file = OpenOrStop(fs_, "data.bin", OpenMode::kReadWrite);
  EXPECT_EQ(file->Size(), 6u);
  file->Seek(4);
  file->Write("XY!", 3);
  file->Seek(1);
  char got[5] = {};
  file->ReadExactly(got, 4);
  EXPECT_EQ(std::string(got, 4), "bcdX");
  file->Truncate(3);
  EXPECT_EQ(file->Size(), 3u);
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
  EXPECT_EQ(fs_.Rename("f", "d/g"), 0);
  EXPECT_EQ(fs_.Rename("f", "d/h"), ENOENT);
  EXPECT_EQ(fs_.Remove("d/g"), 0);
  EXPECT_EQ(fs_.Remove("d/g"), ENOENT);
  EXPECT_NE(fs_.Remove("d"), 0);  // Remove erases files only

  // Exists sees entries of every kind, a dangling link included.
  ASSERT_EQ(::symlink("nowhere", "link"), 0);
  WriteHostFile("d/file", "");
  EXPECT_TRUE(fs_.Exists("d"));
  EXPECT_TRUE(fs_.Exists("d/file"));
  EXPECT_TRUE(fs_.Exists("link"));
  EXPECT_FALSE(fs_.Exists("nothing"));

  std::vector<std::string> names;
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
    if (i % 7 != 3) WriteHostFile(paths.back(), std::string(static_cast<std::size_t>(i), 'x'));
  }
  paths.push_back("");
  std::vector<FileStamp> stamps(paths.size());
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
  ASSERT_TRUE(file->Stamp(&open));
  file->Close();
  ASSERT_EQ(fs_.Stat("f0", &closed), 0);
  EXPECT_EQ(open, closed);
  EXPECT_EQ(open.size, 3u);
}

TEST(RunStopTest, MessagesAndExitCodes) {
  struct Case {
    RunStop stop;
    std::vector<std::string> lines;
    int exit;
  } cases[] = {
      {RunStop::ConfigError("Values TRUE and FALSE allowed!", 3),
       {"Config error, line 3:", "Values TRUE and FALSE allowed!"}, 78},
      {RunStop::InternalError("Nothing to do..."), {"", "Internal error:", "Nothing to do..."}, 1},
      {RunStop::InternalError(std::string(300, 'm')), {"", "Internal error:", std::string(255, 'm')}, 1},
      {RunStop::FileError(2, "open", "GAMES.LOG"), {"Runtime error 2: open GAMES.LOG"}, 2},
      {RunStop::FileError(13, "rename", "D:\\SERVER\\GAMES.LOG"),
       {"Runtime error 13: rename D:\\SERVER\\GAMES.LOG"}, 13},
      {RunStop::ShortRead("DB\\GAMES.QDB"), {"Runtime error 5: read DB\\GAMES.QDB"}, 5},
      {RunStop::Overflow(), {"Runtime error 215"}, 215},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.stop.lines(), c.lines);
    EXPECT_EQ(c.stop.exit_code(), c.exit);
    EXPECT_EQ(std::string(c.stop.what()), c.lines.back());
  }
  // A long path of a file error is kept whole.
  std::string path(400, 'p');
  EXPECT_EQ(RunStop::FileError(2, "open", path).lines()[0], "Runtime error 2: open " + path);
}

}  // namespace
}  // namespace zrp
