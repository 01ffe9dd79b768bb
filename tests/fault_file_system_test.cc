#include "fault_file_system.h"

#include <gtest/gtest.h>

#include <cerrno>

#include "platform/posix_file_system.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp::testing {
namespace {

class FaultFileSystemTest : public ScratchDir {
 protected:
  PosixFileSystem host_;
  FaultFileSystem fs_{host_};
};

TEST_F(FaultFileSystemTest, ForwardsAndCountsEveryOperation) {
  auto out = OpenOrStop(fs_, "a.txt", OpenMode::kCreate);
  out->Write("ab", 2);
  out->Write("cd", 2);
  out->Sync();
  out->Close();
  EXPECT_EQ(fs_.MakeDir("d"), 0);
  EXPECT_EQ(fs_.Rename("a.txt", "d/b.txt"), 0);
  EXPECT_TRUE(fs_.Exists("d/b.txt"));
  auto in = OpenOrStop(fs_, "d/b.txt", OpenMode::kRead);
  char got[4];
  in->ReadExactly(got, 4);
  EXPECT_EQ(std::string(got, 4), "abcd");
  in.reset();  // closed by the destructor: not counted
  EXPECT_EQ(fs_.Remove("d/b.txt"), 0);

  EXPECT_EQ(fs_.Count(FileOp::kCreate), 1);
  EXPECT_EQ(fs_.Count(FileOp::kWrite), 2);
  EXPECT_EQ(fs_.Count(FileOp::kOpen), 1);
  EXPECT_EQ(fs_.Count(FileOp::kClose), 1);
  EXPECT_EQ(fs_.Count(FileOps::Changing()), 8);  // all but the open, exists and read
  EXPECT_EQ(fs_.journal().size(), 11u);
  EXPECT_EQ(fs_.journal()[6].path, "a.txt");  // the rename names its source
  EXPECT_EQ(fs_.failures(), 0);
}

TEST_F(FaultFileSystemTest, FailsTheNthOperationAsTheHostWould) {
  // The second write fails; the first reached the file, the third passes.
  fs_.FailNth(2, ENOSPC, {FileOp::kWrite});
  auto out = OpenOrStop(fs_, "a.txt", OpenMode::kCreate);
  out->Write("1", 1);
  try {
    out->Write("2", 1);
    FAIL();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 28: write a.txt"});
    EXPECT_EQ(stop.exit_code(), ENOSPC);
  }
  out->Write("3", 1);
  out->Close();
  EXPECT_EQ(ReadHostFile("a.txt"), "13");
  EXPECT_EQ(fs_.failures(), 1);

  // The third changing operation from now on, and every later one.
  fs_.FailNth(3, EIO, FileOps::Changing(), /*andAfter=*/true);
  EXPECT_EQ(fs_.MakeDir("d"), 0);
  EXPECT_TRUE(fs_.Exists("d"));  // not a changing operation
  int error = 0;
  auto file = fs_.Open("d/f", OpenMode::kCreate, &error);
  ASSERT_NE(file, nullptr);
  EXPECT_EQ(fs_.Rename("a.txt", "d/a.txt"), EIO);
  EXPECT_EQ(fs_.Remove("a.txt"), EIO);
  EXPECT_THROW(file->Close(), RunStop);
  EXPECT_NO_THROW(file->Close());  // the failed close let go of the file
  EXPECT_EQ(fs_.Open("b", OpenMode::kCreate, &error), nullptr);
  EXPECT_EQ(error, EIO);
  EXPECT_TRUE(fs_.journal().back().failed);
  EXPECT_TRUE(fs_.Exists("a.txt"));
  EXPECT_EQ(fs_.failures(), 5);

  fs_.Heal();
  EXPECT_EQ(fs_.Remove("a.txt"), 0);

  // Failures of the kinds that report no errno.
  fs_.FailNth(1, EIO, {FileOp::kExists, FileOp::kOpen});
  EXPECT_FALSE(fs_.Exists("d"));
  EXPECT_TRUE(fs_.Exists("d"));
  fs_.FailNth(1, EACCES);
  EXPECT_FALSE(CanOpen(fs_, "d/f"));
}

TEST_F(FaultFileSystemTest, FreezesAfterTheNthChangingOperationAsAKillWould) {
  fs_.FreezeAfter(2);
  auto out = OpenOrStop(fs_, "a.txt", OpenMode::kCreate);  // changing 1
  EXPECT_TRUE(fs_.Exists("a.txt"));                        // not changing: passes
  out->Write("ab", 2);                                     // changing 2
  EXPECT_FALSE(fs_.frozen());
  EXPECT_THROW(out->Write("cd", 2), RunStop);  // the freeze strikes here
  EXPECT_TRUE(fs_.frozen());
  // From now on nothing passes, reads included, and nothing reaches the disk.
  EXPECT_FALSE(fs_.Exists("a.txt"));
  int error = 0;
  EXPECT_EQ(fs_.Open("a.txt", OpenMode::kRead, &error), nullptr);
  EXPECT_EQ(error, EIO);
  EXPECT_EQ(fs_.MakeDir("d"), EIO);
  EXPECT_EQ(fs_.Rename("a.txt", "b.txt"), EIO);
  EXPECT_THROW(out->Close(), RunStop);
  EXPECT_EQ(ReadHostFile("a.txt"), "ab");
  EXPECT_FALSE(std::filesystem::exists("d"));
  EXPECT_FALSE(std::filesystem::exists("b.txt"));

  fs_.Heal();
  EXPECT_TRUE(fs_.Exists("a.txt"));
  // A freeze after no operation at all stops the first changing one.
  fs_.FreezeAfter(0);
  EXPECT_TRUE(fs_.Exists("a.txt"));
  EXPECT_EQ(fs_.Remove("a.txt"), EIO);
  EXPECT_TRUE(std::filesystem::exists("a.txt"));
}

}  // namespace
}  // namespace zrp::testing
