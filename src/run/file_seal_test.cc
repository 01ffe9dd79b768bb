#include "run/file_seal.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "platform/posix_file_system.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::ReadHostFile;
using testing::WriteHostFile;

class FileSealTest : public testing::ScratchDir {
 protected:
  PosixFileSystem fs_;
};

// Bytes of no regular pattern, longer than one read block and not a whole
// number of words.
std::string Bytes() {
  std::string bytes;
  std::uint32_t x = 12345;
  for (int k = 0; k < 70001; ++k) {
    x = x * 1103515245 + 12345;
    bytes += static_cast<char>(x >> 16);
  }
  return bytes;
}

TEST_F(FileSealTest, AnyByteChangedOrAnyLengthChangedBreaksTheSeal) {
  const std::string bytes = Bytes();
  WriteHostFile("CACHE", bytes);
  WriteSeal(fs_, "CACHE", "CACHE.SUM", "CACHE.TMP");
  EXPECT_TRUE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
  EXPECT_FALSE(std::filesystem::exists("CACHE.TMP"));

  // Every bit of a byte in each word position, at the start, in the middle,
  // across the block boundary and in the last, partial word.
  for (std::size_t at : {std::size_t{0}, std::size_t{7}, std::size_t{8}, std::size_t{4099},
                         std::size_t{65535}, std::size_t{65536}, bytes.size() - 1}) {
    for (int bit = 0; bit < 8; ++bit) {
      std::string changed = bytes;
      changed[at] = static_cast<char>(changed[at] ^ (1 << bit));
      WriteHostFile("CACHE", changed);
      EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM")) << at << " bit " << bit;
    }
  }
  // Cut short, grown by a zero byte (the padding of the last word), or empty.
  for (const std::string& other :
       {bytes.substr(0, bytes.size() - 1), bytes + std::string(1, '\0'), std::string()}) {
    WriteHostFile("CACHE", other);
    EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM")) << other.size();
  }
  WriteHostFile("CACHE", bytes);
  EXPECT_TRUE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
}

TEST_F(FileSealTest, AMissingOrDamagedSealOrFileDoesNotHold) {
  WriteHostFile("CACHE", "some cache bytes");
  EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
  WriteSeal(fs_, "CACHE", "CACHE.SUM", "CACHE.TMP");
  const std::string seal = ReadHostFile("CACHE.SUM");
  ASSERT_EQ(seal.size(), 48u);
  for (const std::string& bad :
       {seal.substr(0, 47), seal.substr(0, 15), seal + "x", std::string()}) {
    WriteHostFile("CACHE.SUM", bad);
    EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM")) << bad.size();
  }
  WriteHostFile("CACHE.SUM", seal);
  EXPECT_TRUE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
  std::filesystem::remove("CACHE");
  EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
}

// The first 16 bytes of a seal: the size and the digest.
std::string SizeAndDigest(const std::string& seal) { return seal.substr(0, 16); }

TEST_F(FileSealTest, TheTrackedDigestIsTheDigestOfTheWrittenFile) {
  const std::string bytes = Bytes();
  WriteHostFile("CACHE", bytes);
  WriteSeal(fs_, "CACHE", "CACHE.SUM", "CACHE.TMP");
  const SealCheck check = CheckSeal(fs_, "CACHE", "CACHE.SUM");
  ASSERT_TRUE(check.holds);
  SealTracker tracker(fs_, "CACHE", check);
  {
    std::unique_ptr<File> file = OpenOrStop(tracker.fs(), "CACHE", OpenMode::kReadWrite);
    // Within one block, across two, past the end with a gap, a cut inside a
    // block, a growth by zeros, and a cut back to a whole block.
    file->WriteAt(10, "abc", 3);
    file->WriteAt(4094, "across", 6);
    file->WriteAt(bytes.size() + 5000, "far", 3);
    file->Truncate(bytes.size() - 100);
    file->Truncate(bytes.size() + 9000);
    file->WriteAt(0, std::string(5000, 'z').data(), 5000);
    file->Truncate(3 * kSealBlock);
    file->Close();
  }
  ASSERT_TRUE(tracker.Known());
  WriteSeal(fs_, "CACHE", "TRACKED.SUM", "CACHE.TMP", &tracker);
  WriteSeal(fs_, "CACHE", "READ.SUM", "CACHE.TMP");
  EXPECT_EQ(SizeAndDigest(ReadHostFile("TRACKED.SUM")), SizeAndDigest(ReadHostFile("READ.SUM")));

  // A file opened afresh starts from the empty file's digest.
  SealTracker fresh(fs_, "NEW", SealCheck{});
  EXPECT_FALSE(fresh.Known());
  {
    std::unique_ptr<File> file = OpenOrStop(fresh.fs(), "NEW", OpenMode::kUpdate);
    file->WriteAt(0, bytes.data(), bytes.size());
    file->Close();
  }
  WriteSeal(fs_, "NEW", "TRACKED.SUM", "CACHE.TMP", &fresh);
  WriteSeal(fs_, "NEW", "READ.SUM", "CACHE.TMP");
  EXPECT_EQ(SizeAndDigest(ReadHostFile("TRACKED.SUM")), SizeAndDigest(ReadHostFile("READ.SUM")));
}

TEST_F(FileSealTest, BlocksWrittenAgainAndAgainOverSeveralOpensAreCountedOnce) {
  const std::string bytes = Bytes();
  SealTracker tracker(fs_, "CACHE", SealCheck{});
  for (int round = 0; round < 3; ++round) {
    std::unique_ptr<File> file = OpenOrStop(tracker.fs(), "CACHE", OpenMode::kUpdate);
    if (round == 0) file->WriteAt(0, bytes.data(), bytes.size());
    // The same blocks, whole and in part, once more in every round; the
    // last round drops the file without a Close.
    for (int again = 0; again < 3; ++again) {
      const std::string mark(kSealBlock, static_cast<char>('a' + round + again));
      file->WriteAt(kSealBlock, mark.data(), mark.size());
      file->WriteAt(2 * kSealBlock + 7, mark.data(), 100);
      file->WriteAt(bytes.size() + round * 10, mark.data(), 3);
    }
    // What is still open and changed is not known yet.
    EXPECT_FALSE(tracker.Known()) << round;
    if (round < 2) file->Close();
  }
  ASSERT_TRUE(tracker.Known());
  WriteSeal(fs_, "CACHE", "TRACKED.SUM", "CACHE.TMP", &tracker);
  WriteSeal(fs_, "CACHE", "READ.SUM", "CACHE.TMP");
  EXPECT_EQ(SizeAndDigest(ReadHostFile("TRACKED.SUM")), SizeAndDigest(ReadHostFile("READ.SUM")));
}

TEST_F(FileSealTest, AStampAsSealedIsTrustedForSomeRunsThenTheFileIsReadWhole) {
  WriteHostFile("CACHE", Bytes());
  WriteSeal(fs_, "CACHE", "CACHE.SUM", "CACHE.TMP");
  std::uint32_t lastRuns = 0;
  bool readWhole = false;
  for (std::uint32_t run = 1; run <= kSealFullCheckEvery; ++run) {
    const SealCheck check = CheckSeal(fs_, "CACHE", "CACHE.SUM");
    ASSERT_TRUE(check.holds) << run;
    if (check.runs == 0) readWhole = true;
    lastRuns = check.runs;
    SealTracker tracker(fs_, "CACHE", check);
    WriteSeal(fs_, "CACHE", "CACHE.SUM", "CACHE.TMP", &tracker);
  }
  // Some runs took the stamp alone; within kSealFullCheckEvery runs one read
  // the file whole.
  EXPECT_TRUE(readWhole);
  EXPECT_LT(lastRuns, kSealFullCheckEvery);
  // A damage that left the stamp as it was (the seal's stamp set to the
  // file's, as a disk's fault would leave it) is caught by the whole read.
  std::string changed = Bytes();
  changed[30000] = static_cast<char>(changed[30000] ^ 1);
  WriteHostFile("CACHE", changed);
  WriteSeal(fs_, "CACHE", "NOW.SUM", "CACHE.TMP");
  std::string seal = ReadHostFile("CACHE.SUM");
  const std::string now = ReadHostFile("NOW.SUM");
  seal.replace(16, 24, now.substr(16, 24));  // the stamp of the damaged file
  seal[40] = static_cast<char>(kSealFullCheckEvery - 1);
  seal.replace(41, 7, std::string(7, '\0'));
  WriteHostFile("CACHE.SUM", seal);
  EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
}

TEST_F(FileSealTest, AnOlderSealOfSizeAndWholeDigestStillHolds) {
  const std::string bytes = Bytes();
  WriteHostFile("CACHE", bytes);
  WordDigest digest;
  digest.Add(bytes.data(), bytes.size());
  std::string seal(16, '\0');
  const std::uint64_t words[2] = {bytes.size(), digest.Finish()};
  for (int w = 0; w < 2; ++w) {
    for (int k = 0; k < 8; ++k) seal[8 * w + k] = static_cast<char>(words[w] >> (8 * k));
  }
  WriteHostFile("CACHE.SUM", seal);
  EXPECT_TRUE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
  seal[9] = static_cast<char>(seal[9] ^ 1);
  WriteHostFile("CACHE.SUM", seal);
  EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
}

}  // namespace
}  // namespace zrp
