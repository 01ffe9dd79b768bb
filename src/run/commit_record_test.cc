#include "run/commit_record.h"

#include <gtest/gtest.h>

#include <string>

namespace zrp {
namespace {

CommitRecord Sample() {
  CommitRecord record;
  record.kind = CommitRecord::Kind::kFollow;
  record.countBefore = 65534;
  record.countAfter = 65535;
  record.before.present = true;
  record.before.log =
      LogIdentity{{true, 0x0102030405060708ull, 42}, 100, 90, 0xFEDCBA9876543210ull};
  record.before.lineNumber = 7;
  record.after = record.before;
  record.after.log.position = 100;
  record.after.lineNumber = -1;
  record.after.carry.mapName = "q3dm17";
  record.after.carry.serverName = std::string(255, 's');
  record.after.carry.startTime = 65535;
  record.after.carry.fullStartTime = 70000;
  record.after.carry.endTime = 65535;
  record.after.carry.fullEndTime = 4000000000u;
  record.folder = "/srv/q3/one";
  return record;
}

void AddSum(std::string& bytes) {
  std::uint64_t hash = 14695981039346656037ull;
  for (char c : bytes) {
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  for (int i = 0; i < 8; ++i) bytes += static_cast<char>((hash >> (8 * i)) & 0xFF);
}

// The bytes of `record` as an older version wrote them: version 2 without
// the full times of the marks, version 1 without the folder too.
std::string InOldVersion(const CommitRecord& record, char version) {
  std::string bytes = EncodeCommitRecord(record);
  bytes.resize(bytes.size() - 8);
  // A mark: flags, identity and line number (46 bytes), three 16-bit times,
  // then the two full ones and the texts.
  constexpr std::size_t kFullTimes = 46 + 6;
  std::size_t texts = 0;
  ForEachCarriedField(
      record.before.carry, [](std::uint16_t) {}, [](std::uint32_t) {},
      [&](const Text& text) { texts += 1 + text.size(); });
  const std::size_t first = 10, second = first + kFullTimes + 8 + texts;
  bytes.erase(second + kFullTimes, 8);
  bytes.erase(first + kFullTimes, 8);
  if (version == 1) bytes.resize(bytes.size() - 2 - record.folder.size());
  bytes[4] = version;
  AddSum(bytes);
  return bytes;
}

TEST(CommitRecordTest, ARecordReadsBackAsWrittenAndAnyDamageIsSeen) {
  const CommitRecord record = Sample();
  const std::string bytes = EncodeCommitRecord(record);
  ASSERT_EQ(bytes.substr(0, 4), "ZRPC");
  EXPECT_EQ(DecodeCommitRecord(bytes), record);

  // Every byte changed, and every shorter or longer file, is refused.
  for (std::size_t at = 0; at < bytes.size(); ++at) {
    std::string changed = bytes;
    changed[at] = static_cast<char>(changed[at] ^ 0x01);
    EXPECT_FALSE(DecodeCommitRecord(changed).has_value()) << "byte " << at;
  }
  for (std::size_t length = 0; length < bytes.size(); ++length) {
    EXPECT_FALSE(DecodeCommitRecord(std::string_view(bytes).substr(0, length)).has_value())
        << "length " << length;
  }
  // The fields and the sum are still intact here; the test that all input was used refuses the
  // extra byte.
  EXPECT_FALSE(DecodeCommitRecord(bytes + '\0').has_value());
}

TEST(CommitRecordTest, OlderVersionsReadWithTheirSixteenBitTimesAsTheFullOnes) {
  CommitRecord record = Sample();
  // Version 2 kept the 16-bit times alone.
  const std::string second = InOldVersion(record, 2);
  record.after.carry.fullStartTime = record.after.carry.startTime;
  record.after.carry.fullEndTime = record.after.carry.endTime;
  EXPECT_EQ(DecodeCommitRecord(second), record);
  // Version 1: no folder field either.
  const std::string first = InOldVersion(record, 1);
  record.folder.clear();
  EXPECT_EQ(DecodeCommitRecord(first), record);
}

}  // namespace
}  // namespace zrp
