#include "platform/text_writer.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <filesystem>

#include "fault_file_system.h"
#include "platform/dos_file_system.h"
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
  EXPECT_EQ(ReadHostFile("big.htm"), "");               // still in the buffer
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

// An updating writer over a file that is there: the cases of old and new
// bytes. `opensForWriting`: whether the file had to be opened for writing.
TEST_F(TextWriterTest, AnUpdatingWriterWritesOnlyWhatChanges) {
  const std::string big(TextWriter::kBufferSize + 100, 'b');
  struct Case {
    const char* name;
    std::string old;
    std::string now;
    bool opensForWriting;
  } cases[] = {
      {"the same bytes", "one\ntwo\n", "one\ntwo\n", false},
      {"an empty file, empty again", "", "", false},
      {"a changed byte inside", "one\ntwo\n", "one\ntwX\n", true},
      {"shorter: the rest cut off", "one\ntwo\n", "one\n", true},
      {"longer: the rest added", "one\n", "one\ntwo\n", true},
      {"emptied", "one\n", "", true},
      {"the same over several buffers", big + "tail", big + "tail", false},
      {"changed in the second buffer", big + "tail", big + "TAIL", true},
      {"changed in the first buffer only", "x" + big, "y" + big, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testing::WriteHostFile("page.htm", c.old);
    // An old time stamp, so that any write shows.
    std::filesystem::last_write_time("page.htm", std::filesystem::file_time_type{});
    struct stat before;
    ASSERT_EQ(::stat("page.htm", &before), 0);

    testing::FaultFileSystem counted(fs_);
    std::vector<WrittenFile> journal;
    TextWriter out("\n");
    out.SetUpdating(true);
    out.SetJournal(&journal);
    out.Create(counted, "page.htm");
    out.Write(c.now);
    out.Close();

    EXPECT_EQ(ReadHostFile("page.htm"), c.now);
    EXPECT_EQ(counted.Count(testing::FileOp::kCreate), 0) << "replaced, not updated";
    EXPECT_EQ(
        counted.Count(testing::FileOps{testing::FileOp::kWrite, testing::FileOp::kTruncate}) > 0,
        c.opensForWriting);
    struct stat after;
    ASSERT_EQ(::stat("page.htm", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
    EXPECT_EQ(after.st_mtim.tv_sec == before.st_mtim.tv_sec, !c.opensForWriting);
    // The journal has the file with the stamp it was left with.
    ASSERT_EQ(journal.size(), 1u);
    EXPECT_EQ(journal[0].path, "page.htm");
    EXPECT_TRUE(journal[0].stamped);
    EXPECT_EQ(journal[0].written, c.opensForWriting);
    FileStamp now;
    ASSERT_EQ(fs_.Stat("page.htm", &now), 0);
    EXPECT_EQ(journal[0].stamp, now);
  }
}

TEST_F(TextWriterTest, AnUpdatingWriterWritesFromTheFirstChangedByte) {
  std::string old(3 * TextWriter::kBufferSize, 'a');
  testing::WriteHostFile("page.htm", old);
  std::string now = old;
  now[2 * TextWriter::kBufferSize + 7] = 'b';
  testing::FaultFileSystem counted(fs_);
  TextWriter out("\n");
  out.SetUpdating(true);
  out.Create(counted, "page.htm");
  for (std::size_t i = 0; i < now.size(); i += 1000)
    out.Write(std::string_view(now).substr(i, 1000));
  out.Close();
  EXPECT_EQ(ReadHostFile("page.htm"), now);
  // The buffers before the change are only compared: the writes are the
  // rest of the buffer that holds it and the last buffer.
  EXPECT_EQ(counted.Count(testing::FileOp::kWrite), 2);
}

TEST_F(TextWriterTest, AnUpdatingWriterCreatesWhatIsNotThereAndReportsAsACreate) {
  TextWriter out("\n");
  out.SetUpdating(true);
  out.Create(fs_, "new.htm");
  out.Line("new");
  out.Close();
  EXPECT_EQ(ReadHostFile("new.htm"), "new\n");
  // A folder in the way: the create's error, as without updating.
  std::filesystem::create_directory("folder.htm");
  try {
    out.Create(fs_, "folder.htm");
    FAIL() << "created a file over a folder";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 21: create folder.htm"});
  }
  // A file that cannot be opened for writing when it changes.
  testing::WriteHostFile("locked.htm", "old\n");
  testing::FaultFileSystem faults(fs_);
  faults.FailNth(2, EACCES, {testing::FileOp::kOpen});
  out.Create(faults, "locked.htm");
  out.Line("new");
  try {
    out.Close();
    FAIL() << "wrote a file that cannot be opened";
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 13: create locked.htm"});
  }
  EXPECT_EQ(ReadHostFile("locked.htm"), "old\n");
}

// A page that is a hard link to a file elsewhere, written by a plain and by
// an updating writer, through the host's and the DOS build's file systems:
// the page gets its new bytes as a file of its own, the file elsewhere keeps
// its bytes, and nothing is left beside the page. A file in the way of the
// new file (a stopped run's, or a link itself) is replaced, not written.
TEST_F(TextWriterTest, AFileOfSeveralNamesIsReplacedNeverWrittenThrough) {
  const std::string big(TextWriter::kBufferSize + 100, 'b');
  struct Case {
    const char* name;
    std::string old;
    std::string now;
  } cases[] = {
      {"a changed byte inside", "one\ntwo\n", "one\ntwX\n"},
      {"shorter", "one\ntwo\n", "one\n"},
      {"longer", "one\n", "one\ntwo\n"},
      {"changed in the second buffer", big + "tail", big + "TAIL"},
      {"emptied", "one\n", ""},
  };
  DosFileSystem dos(fs_);
  for (FileSystem* files : {static_cast<FileSystem*>(&fs_), static_cast<FileSystem*>(&dos)}) {
    for (bool updating : {false, true}) {
      for (bool inTheWay : {false, true}) {
        for (const Case& c : cases) {
          SCOPED_TRACE(std::string(c.name) + (updating ? ", updating" : ", plain") +
                       (inTheWay ? ", a link in the way" : "") +
                       (files == &dos ? ", DOS" : ", host"));
          std::filesystem::remove_all("out");
          std::filesystem::remove_all("LOGS");
          std::filesystem::create_directory("out");
          std::filesystem::create_directory("LOGS");
          testing::WriteHostFile("out/victim", c.old);
          std::filesystem::create_hard_link("out/victim", "LOGS/PAGE.HTM");
          if (inTheWay) {
            testing::WriteHostFile("out/other", "other");
            std::filesystem::create_hard_link("out/other", "LOGS/PAGE.HT~");
          }
          std::vector<WrittenFile> journal;
          TextWriter out("\n");
          out.SetUpdating(updating);
          out.SetJournal(&journal);
          const std::string path = files == &dos ? "LOGS\\PAGE.HTM" : "LOGS/PAGE.HTM";
          out.Create(*files, path);
          out.Write(c.now);
          out.Close();

          EXPECT_EQ(ReadHostFile("LOGS/PAGE.HTM"), c.now);
          EXPECT_EQ(ReadHostFile("out/victim"), c.old);
          EXPECT_EQ(std::filesystem::hard_link_count("LOGS/PAGE.HTM"), 1u);
          std::vector<std::string> names;
          for (const auto& entry : std::filesystem::directory_iterator("LOGS"))
            names.push_back(entry.path().filename().string());
          EXPECT_EQ(names, std::vector<std::string>{"PAGE.HTM"});
          if (inTheWay) {
            EXPECT_EQ(ReadHostFile("out/other"), "other");
          }
          ASSERT_EQ(journal.size(), 1u);
          EXPECT_EQ(journal[0].path, path);
          EXPECT_TRUE(journal[0].written);
          FileStamp now;
          ASSERT_EQ(fs_.Stat("LOGS/PAGE.HTM", &now), 0);
          EXPECT_EQ(journal[0].stamp, now);
        }
      }
    }
  }
}

}  // namespace
}  // namespace zrp
