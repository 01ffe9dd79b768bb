#include "platform/text_writer.h"

#include <gtest/gtest.h>

#include "platform/posix_file_system.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::ReadHostFile;

class TextWriterTest : public testing::ScratchDir {
 protected:
  PosixFileSystem fs_;
};

TEST_F(TextWriterTest, WritesPiecesNumbersAndTheBuildsLineEnd) {
  for (const Flavor* flavor : testing::kBothFlavors) {
    TextWriter out(flavor->lineEnd);
    out.Create(fs_, "page.htm");
    out.Write("a").Write("").Num(-42).EndLine().Line("b").Num(0);
    out.Close();
    EXPECT_FALSE(out.IsOpen());
    std::string end(flavor->lineEnd);
    EXPECT_EQ(ReadHostFile("page.htm"), "a-42" + end + "b" + end + "0");
  }
}

TEST_F(TextWriterTest, BuffersUntilFullAndKeepsTheOrderOfLargePieces) {
  TextWriter out("\n");
  out.Create(fs_, "big.htm");
  out.Line("first");
  EXPECT_EQ(ReadHostFile("big.htm"), "");  // still in the buffer
  std::string huge(TextWriter::kBufferSize + 10, 'h');  // larger than the buffer
  std::string expected = "first\n";
  for (int i = 0; i < 3; ++i) {
    out.Write(huge).Line("x");
    expected += huge + "x\n";
  }
  std::string filler(1000, 'f');
  for (int i = 0; i < 200; ++i) {
    out.Line(filler);
    expected += filler + "\n";
  }
  EXPECT_GE(ReadHostFile("big.htm").size(), 3 * huge.size());
  out.Close();
  EXPECT_EQ(ReadHostFile("big.htm"), expected);
}

TEST_F(TextWriterTest, SyncCloseAndTheDestructorWriteOutTheBuffer) {
  {
    TextWriter out("\r\n");
    out.Create(fs_, "synced.htm");
    out.Line("one");
    out.Sync();
    EXPECT_EQ(ReadHostFile("synced.htm"), "one\r\n");
    out.Line("two");
  }  // the destructor flushes and closes
  EXPECT_EQ(ReadHostFile("synced.htm"), "one\r\ntwo\r\n");

  // Create replaces an existing file and first closes the one still open.
  TextWriter out("\n");
  out.Create(fs_, "a.htm");
  out.Line("to a");
  out.Create(fs_, "synced.htm");
  EXPECT_EQ(ReadHostFile("a.htm"), "to a\n");
  EXPECT_EQ(out.path(), "synced.htm");
  out.Line("new");
  out.Close();
  out.Close();  // a second Close does nothing
  EXPECT_EQ(ReadHostFile("synced.htm"), "new\n");
}

TEST_F(TextWriterTest, FailuresStopTheRunWithTheFileError) {
  TextWriter out("\n");
  try {
    out.Create(fs_, "nodir/x.htm");
    FAIL() << "created a file in a missing directory";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 2: create nodir/x.htm"});
    EXPECT_EQ(stop.exit_code(), 2);
  }
  EXPECT_FALSE(out.IsOpen());
  try {
    out.Line("lost");
    FAIL() << "wrote with no file open";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 9: write "});
  }
  // Nothing written while closed reaches the next file.
  out.Create(fs_, "later.htm");
  out.Close();
  EXPECT_EQ(ReadHostFile("later.htm"), "");
}

TEST_F(TextWriterTest, CreateNamesThePathAsTheProgramSpellsIt) {
  testing::TestPlatform dos(Flavor::Dos());
  TextWriter out("\r\n");
  try {
    out.Create(dos.fs(), "LOGS\\00000001.LOG\\GLOBALS.HTM");
    FAIL();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines(),
              std::vector<std::string>{"Runtime error 2: create LOGS\\00000001.LOG\\GLOBALS.HTM"});
  }
}

}  // namespace
}  // namespace zrp
