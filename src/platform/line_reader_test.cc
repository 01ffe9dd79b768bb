/*
 * Checks how LineReader cuts a byte stream into lines under the DOS and Linux rules. Small inputs
 * go through an in-memory file whose reads are cut to a chosen size, and ReadAll collects the
 * lines for comparison with a table. Longer inputs call the reader directly, to check the kept
 * text against the full length, and a real file on disk is streamed from end to end. The in-memory
 * file also records the requests it gets, which shows how the reader uses its buffer.
 */
#include "platform/line_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

// A file held in memory that hands out at most `chunk` bytes per Read, so
// that line ends fall on every possible buffer boundary.
class StringFile : public File {
 public:
  StringFile(std::string bytes, std::size_t chunk)
      : File("mem"), bytes_(std::move(bytes)), chunk_(chunk) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    ++reads;
    // Taken before the cut to chunk_, so this is what the caller asked for, not what it got.
    largestRequest = std::max(largestRequest, n);
    // The subtraction cannot wrap, because at_ never passes the end: Seek clamps it and Read adds
    // at most what is left. At the end take is 0, the end-of-file answer. Five bytes with a chunk
    // of 2 come as 2, 2, 1, 0.
    std::size_t take = std::min({n, chunk_, bytes_.size() - at_});
    std::memcpy(buffer, bytes_.data() + at_, take);
    at_ += take;
    return take;
  }
  void Write(const void*, std::size_t) override {}
  void Seek(std::uint64_t offset) override { at_ = std::min<std::size_t>(offset, bytes_.size()); }
  std::uint64_t Size() override { return bytes_.size(); }
  void Truncate(std::uint64_t) override {}
  void Sync() override {}
  void Close() override {}

  long reads = 0;
  std::size_t largestRequest = 0;

 private:
  std::string bytes_;
  std::size_t chunk_;
  std::size_t at_ = 0;
};

struct Line {
  std::string text;
  bool terminated;
  // The flag counts too: an ended "b" and an unended "b" are different results.
  bool operator==(const Line&) const = default;
};

// Lets a failed comparison print control characters escaped, for example "a"+end.
std::ostream& operator<<(std::ostream& out, const Line& line) {
  return out << ::testing::PrintToString(line.text) << (line.terminated ? "+end" : "-end");
}

// N is the capacity of the line buffer, so a longer line would come back cut to N bytes.
template <std::size_t N = 255>
std::vector<Line> ReadAll(File& file, LineRules rules) {
  LineReader reader(file, rules);
  std::vector<Line> lines;
  ShortString<N> line;
  bool terminated;
  while (reader.Next(line, &terminated)) lines.push_back({std::string(line.view()), terminated});
  // The end stays the end.
  EXPECT_FALSE(reader.Next(line, &terminated));
  // The failing call must also clear the buffer, so no text of the last line stays in it.
  EXPECT_TRUE(line.empty());
  return lines;
}

struct Case {
  LineRules rules;
  std::string input;
  std::vector<Line> lines;
};

TEST(LineReader, SplitsByEitherBuildsRulesOnEveryBufferBoundary) {
  const LineRules kDos = LineRules::kDos, kLinux = LineRules::kLinux;
  // Input that stops right after a line end adds no empty last line, while text without an end is
  // reported with false. In "ab", 26, CR, LF the 26 already ends the file, so "ab" counts as
  // unended.
  const Case cases[] = {
      {kDos, "", {}},
      {kDos, "a\rb\r\nc\n d\r", {{"a", true}, {"b", true}, {"c\n d", true}}},
      {kDos, "x\r\r\ny", {{"x", true}, {"", true}, {"y", false}}},
      {kDos, "\r\n\r\n", {{"", true}, {"", true}}},
      {kDos, "\n\r\n", {{"\n", true}}},  // a lone LF is a character
      {kDos, "\n", {{"\n", false}}},
      {kDos, "a\r\n\nb\r", {{"a", true}, {"\nb", true}}},  // only one LF joins the CR
      // A byte 26 ends the file only when nothing but 26, CR and LF follows it.
      {kDos,
       "ab\x1a"
       "cd\r",
       {{"ab\x1a"
         "cd",
         true}}},
      {kDos,
       "ab\r\x1a"
       "cd\r",
       {{"ab", true},
        {"\x1a"
         "cd",
         true}}},
      {kDos, "ab\r\n\x1a", {{"ab", true}}},
      {kDos, "ab\r\n\x1a\r\n\x1a\x1a", {{"ab", true}}},
      {kDos, "ab\x1a\r\n", {{"ab", false}}},
      {kDos, "a\r\n\r\x1a\n", {{"a", true}, {"", true}}},
      {kDos,
       "\x1a"
       "ab\r",
       {{"\x1a"
         "ab",
         true}}},
      {kDos, "a\r\x1a\x1a\r\nb\r\x1a", {{"a", true}, {"\x1a\x1a", true}, {"b", true}}},
      {kDos, "\x1a", {}},
      {kDos, "a\rb", {{"a", true}, {"b", false}}},
      {kLinux, "", {}},
      {kLinux,
       "a\r\nb\x1a"
       "c\n\nd",
       {{"a\r", true},
        {"b\x1a"
         "c",
         true},
        {"", true},
        {"d", false}}},
      {kLinux, "a\rb\r", {{"a\rb\r", false}}},
      {kLinux, "\n", {{"", true}}},
  };
  for (const Case& c : cases) {
    // A chunk of 1 parts every CR from its LF; the full buffer size delivers each of these short
    // inputs in one read.
    for (std::size_t chunk :
         {std::size_t{1}, std::size_t{2}, std::size_t{3}, LineReader::kBufferSize}) {
      StringFile file(c.input, chunk);
      EXPECT_EQ(ReadAll(file, c.rules), c.lines) << ::testing::PrintToString(c.input) << " chunk "
                                                 << chunk << (c.rules == kDos ? " dos" : " linux");
    }
  }
}

TEST(LineReader, CrLfIsOneLineEndAcrossTheBufferBoundary) {
  // The CR is the last byte of the first buffer, the LF the first of the next.
  std::string input(LineReader::kBufferSize - 1, 'a');
  // Were the LF not joined to the CR before it, the second line would be "\nb" with length 2.
  input += "\r\nb\r\n";
  StringFile file(input, LineReader::kBufferSize);
  LineReader reader(file, LineRules::kDos);
  Text line;
  bool terminated;
  std::size_t length;
  ASSERT_TRUE(reader.Next(line, &terminated, &length));
  // The length counts the whole line without its end, although only 255 bytes are kept.
  EXPECT_EQ(length, LineReader::kBufferSize - 1);
  EXPECT_EQ(line, std::string(255, 'a'));
  ASSERT_TRUE(reader.Next(line, &terminated, &length));
  EXPECT_EQ(line, "b");
  EXPECT_EQ(length, 1u);
  EXPECT_FALSE(reader.Next(line, &terminated));
}

TEST(LineReader, KeepsTheCapacityAndSkipsTheRestOfALongLine) {
  // A line of 200,000 bytes spans several refills; its first bytes are kept
  // in order and nothing of its rest leaks into the next line.
  std::string longLine;
  for (int i = 0; i < 200000; ++i) longLine += static_cast<char>('a' + i % 26);
  for (LineRules rules : {LineRules::kDos, LineRules::kLinux}) {
    const char* end = rules == LineRules::kDos ? "\r" : "\n";
    // Reads of 7000 bytes split the long line over 29 of them.
    StringFile file("abcdefgh" + std::string(end) + longLine + end + "xy" + end, 7000);
    LineReader reader(file, rules);
    ShortString<5> shortLine;
    bool terminated;
    std::size_t length;
    ASSERT_TRUE(reader.Next(shortLine, &terminated, &length));
    EXPECT_EQ(shortLine, "abcde");
    // Eight bytes read against five kept is how a caller can tell that the line was cut.
    EXPECT_EQ(length, 8u);
    Text line;
    ASSERT_TRUE(reader.Next(line, &terminated, &length));
    EXPECT_EQ(line, longLine.substr(0, 255));
    EXPECT_EQ(length, longLine.size());
    EXPECT_TRUE(terminated);
    ASSERT_TRUE(reader.Next(line, &terminated, &length));
    EXPECT_EQ(line, "xy");
    EXPECT_FALSE(reader.Next(line, &terminated));
  }
}

TEST(LineReader, AnUnendedLongFinalPieceIsReportedUnterminated) {
  StringFile file(std::string(100000, 'z'), 4096);
  LineReader reader(file, LineRules::kDos);
  Text line;
  // Starts as true so that the check below proves Next wrote the flag.
  bool terminated = true;
  std::size_t length;
  ASSERT_TRUE(reader.Next(line, &terminated, &length));
  EXPECT_FALSE(terminated);
  EXPECT_EQ(line.size(), 255u);
  EXPECT_EQ(length, 100000u);
  EXPECT_FALSE(reader.Next(line, &terminated));
}

class LineReaderFile : public testing::ScratchDir {};

TEST_F(LineReaderFile, StreamsAFileOfManyMegabytesThroughItsOneBuffer) {
  // 8 MiB of numbered lines; the reader never asks for more than its buffer.
  std::string bytes;
  const int kLines = 400000;
  for (int i = 0; i < kLines; ++i) bytes += "line " + std::to_string(i) + " of the log\r\n";
  testing::WriteHostFile("big.log", bytes);
  PosixFileSystem fs;
  auto file = OpenOrStop(fs, "big.log", OpenMode::kRead);
  LineReader reader(*file, LineRules::kDos);
  Text line;
  bool terminated;
  int count = 0;
  while (reader.Next(line, &terminated)) {
    if (line != "line " + std::to_string(count) + " of the log") {
      // FAIL leaves the test at the first wrong line, rather than reporting each one after it.
      FAIL() << "line " << count << ": " << line.view();
    }
    ++count;
  }
  // Catches a reader that stops early, which the loop alone would not notice.
  EXPECT_EQ(count, kLines);

  // The chunk is the whole content, so only the reader's own requests limit the size of a read.
  StringFile counted(bytes, bytes.size());
  ReadAll(counted, LineRules::kLinux);
  EXPECT_LE(counted.largestRequest, LineReader::kBufferSize);
  EXPECT_GE(counted.reads, static_cast<long>(bytes.size() / LineReader::kBufferSize));
}

}  // namespace
}  // namespace zrp
