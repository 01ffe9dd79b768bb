#include "run/log_identity.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/posix_file_system.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::WriteHostFile;

class LogIdentityTest : public testing::ScratchDir {
 protected:
  LogIdentity Identify(const std::string& path, std::uint64_t position) {
    return IdentifyLog(*OpenOrStop(fs_, path, OpenMode::kRead), position);
  }
  LogMatch Match(const std::string& path, const LogIdentity& known) {
    return MatchLog(*OpenOrStop(fs_, path, OpenMode::kRead), known);
  }
  PosixFileSystem fs_;
};

TEST_F(LogIdentityTest, AGrownLogIsTheSameAndEveryOtherChangeIsSeen) {
  const std::string start(6000, 'a');
  WriteHostFile("games.log", start + "tail\n");
  const LogIdentity known = Identify("games.log", start.size());
  EXPECT_TRUE(known.file.known);
  EXPECT_EQ(known.position, start.size());
  EXPECT_EQ(known.size, start.size() + 5);

  // Growing behind the position.
  WriteHostFile("games.log", start + "tail\nmore lines\n");
  EXPECT_EQ(Match("games.log", known), LogMatch::kSame);

  // Rewritten in place (same inode): a byte inside the window, or cut short.
  {
    std::string changed = start;
    changed[start.size() - 10] = 'b';
    WriteHostFile("games.log", changed + "tail\n");
    EXPECT_EQ(Match("games.log", known), LogMatch::kChanged);
  }
  WriteHostFile("games.log", "a\n");
  EXPECT_EQ(Match("games.log", known), LogMatch::kChanged);

  // A byte before the window is not covered: the hash looks at the window only.
  {
    std::string early = start;
    early[0] = 'z';
    WriteHostFile("games.log", early + "tail\n");
    EXPECT_EQ(Match("games.log", known), LogMatch::kSame);
  }

  // Another file with the same bytes, renamed over the log.
  WriteHostFile("copy.log", start + "tail\n");
  std::filesystem::rename("copy.log", "games.log");
  EXPECT_EQ(Match("games.log", known), LogMatch::kOther);
}

TEST_F(LogIdentityTest, APositionPastTheEndIsTheEndAndPositionZeroKnowsTheFirstBytes) {
  WriteHostFile("games.log", "abc\n");
  const LogIdentity end = Identify("games.log", 100);
  EXPECT_EQ(end.position, 4u);
  const LogIdentity zero = Identify("games.log", 0);
  EXPECT_EQ(zero.position, 0u);
  // Grown behind the bytes seen: the same log.
  WriteHostFile("games.log", "abc\nmore\n");
  EXPECT_EQ(Match("games.log", zero), LogMatch::kSame);
  // Cut to nothing and written again (a rotation by copying): not the bytes
  // seen at position 0, though the position itself is still there.
  WriteHostFile("games.log", "");
  EXPECT_EQ(Match("games.log", zero), LogMatch::kChanged);
  EXPECT_EQ(Match("games.log", end), LogMatch::kChanged);
  WriteHostFile("games.log", "xyz\nmore\n");
  EXPECT_EQ(Match("games.log", zero), LogMatch::kChanged);
  // A copy of the bytes seen is known by them; an empty log seen says nothing.
  WriteHostFile("games.log.1", "abc\nmore\n");
  EXPECT_TRUE(SameBytes(*OpenOrStop(fs_, "games.log.1", OpenMode::kRead), zero));
  WriteHostFile("empty.log", "");
  const LogIdentity empty = Identify("empty.log", 0);
  EXPECT_FALSE(SameBytes(*OpenOrStop(fs_, "games.log.1", OpenMode::kRead), empty));
  WriteHostFile("empty.log", "abc\n");
  EXPECT_EQ(Match("empty.log", empty), LogMatch::kSame);
}

}  // namespace
}  // namespace zrp
