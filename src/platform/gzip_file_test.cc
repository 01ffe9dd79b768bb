/*
 * Builds gzip members in memory with zlib, writes them to a scratch file and reads them back
 * through OpenGzipView. The fixture's Open and ReadAll carry that path for both file tests: one
 * compares contents, size and seeks with the plain text, the other expects a RunStop for broken
 * data. The suffix test needs no file.
 */
#include "platform/gzip_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>

#include "platform/posix_file_system.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::WriteHostFile;

// `bytes` as one gzip member.
std::string Gzip(const std::string& bytes) {
  z_stream stream{};
  EXPECT_EQ(deflateInit2(&stream, 6, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY), Z_OK);
  // Room for the whole member at once, because the single deflate call below must reach
  // Z_STREAM_END.
  std::string out(deflateBound(&stream, bytes.size()) + 32, '\0');
  stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(bytes.data()));
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = reinterpret_cast<Bytef*>(out.data());
  stream.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&stream, Z_FINISH), Z_STREAM_END);
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

class GzipFileTest : public testing::ScratchDir {
 protected:
  std::unique_ptr<File> Open(const std::string& bytes) {
    WriteHostFile("games.log.1.gz", bytes);
    return OpenGzipView(OpenOrStop(fs_, "games.log.1.gz", OpenMode::kRead));
  }
  static std::string ReadAll(File& file) {
    std::string text;
    char block[1000];
    while (std::size_t n = file.Read(block, sizeof block)) text.append(block, n);
    return text;
  }
  PosixFileSystem fs_;
};

// A log's bytes, any size of read, seeks both ways, and members joined one
// after the other (as cat joins compressed files).
TEST_F(GzipFileTest, TheDecompressedBytesReadAndSeekAsAPlainFile) {
  ASSERT_TRUE(GzipAvailable());
  std::string log;
  // Each line is 22 bytes, so the log has 110,000, more than the view's input block or skip block
  // holds.
  for (int i = 0; i < 5000; ++i) log += "  1:0" + std::to_string(i % 10) + " Kill: 0 1 7: x\n";
  const std::string second = "  0:00 InitGame: \\mapname\\q3dm17\n";
  std::unique_ptr<File> file = Open(Gzip(log) + Gzip(second));
  // Size decompresses everything first; the ReadAll after it must still begin at offset 0.
  EXPECT_EQ(file->Size(), log.size() + second.size());
  EXPECT_EQ(ReadAll(*file), log + second);
  // The first two offsets lie behind the stream and force a restart. The last, 109,998, is reached
  // forwards, and its five bytes take two from the first member and three from the second, in one
  // Read.
  for (std::uint64_t at : {std::uint64_t{70001}, std::uint64_t{3}, log.size() - 2}) {
    file->Seek(at);
    char bytes[5] = {};
    ASSERT_EQ(file->Read(bytes, sizeof bytes), sizeof bytes) << at;
    EXPECT_EQ(std::string(bytes, sizeof bytes), (log + second).substr(at, 5)) << at;
  }
  file->Seek(log.size() + second.size());
  char byte;
  EXPECT_EQ(file->Read(&byte, 1), 0u);
}

TEST_F(GzipFileTest, DamagedOrCutShortDataStopsTheRunAsAReadError) {
  const std::string whole = Gzip(std::string(20000, 'a') + "\n");
  std::string changed = whole;
  // Flipping all eight bits makes sure that the byte really changes.
  changed[whole.size() / 2] = static_cast<char>(changed[whole.size() / 2] ^ 0xFF);
  // The half file and the lone "x" run out before a member's end; the changed one has its full
  // length but wrong contents.
  for (const std::string& bytes : {whole.substr(0, whole.size() / 2), changed, std::string("x")}) {
    std::unique_ptr<File> file = Open(bytes);
    try {
      ReadAll(*file);
      ADD_FAILURE() << "no stop for " << bytes.size() << " bytes";
    } catch (const RunStop& stop) {
      ASSERT_FALSE(stop.lines().empty());
      EXPECT_NE(stop.lines().front().find("read games.log.1.gz"), std::string::npos)
          << stop.lines().front();
    }
  }
}

TEST(GzipName, OnlyTheGzSuffixInAnyCaseIsCompressed) {
  EXPECT_TRUE(IsGzipName("games.log.2.gz"));
  EXPECT_TRUE(IsGzipName("GAMES.LOG.2.GZ"));
  EXPECT_FALSE(IsGzipName("games.log.2"));
  EXPECT_FALSE(IsGzipName("gz"));
  // The last three characters are "tgz", with no dot before "gz".
  EXPECT_FALSE(IsGzipName("games.log.tgz"));
}

}  // namespace
}  // namespace zrp
