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
  ASSERT_EQ(seal.size(), 16u);
  for (const std::string& bad : {seal.substr(0, 15), seal + "x", std::string()}) {
    WriteHostFile("CACHE.SUM", bad);
    EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM")) << bad.size();
  }
  WriteHostFile("CACHE.SUM", seal);
  EXPECT_TRUE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
  std::filesystem::remove("CACHE");
  EXPECT_FALSE(SealHolds(fs_, "CACHE", "CACHE.SUM"));
}

}  // namespace
}  // namespace zrp
