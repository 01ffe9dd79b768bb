/*
 * Checks the games database file from outside: it writes byte strings into DB/GAMES.QDB, runs the
 * probe, append, commit, open and load functions on them, and compares the resulting bytes,
 * in-memory state or stop message. Most tests build a platform, then a RunContext on it, whose
 * Database() view is passed to each call and whose ctx.database carries the counts and the open
 * file from one call to the next. A writing run goes probe, appends, commit; a reading run opens
 * the file and then loads the blocks in file order. Tests about failing or counted file operations
 * use FaultPlatform instead of the plain TestPlatform.
 */
#include "database/games_database.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "database/games_format.h"
#include "fault_file_system.h"
#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::FaultFileSystem;
using testing::FileOp;
using testing::ReadHostFile;
using testing::TestPlatform;
using testing::WriteHostFile;

// Expected for both flavors with the backslash path, unlike the file errors, whose path follows
// the flavor (DbPathShown).
const std::string kStructureChanged =
    "The internal Database structure has changed! - please delete \"DB\\GAMES.QDB\"...";

// Only a RunStop is caught; another exception type passes through to the test framework. When
// `action` returns normally the test is marked failed and the empty result makes the caller's
// comparison fail too, while `exitCode` keeps its earlier value.
std::vector<std::string> StopLines(const std::function<void()>& action, int* exitCode = nullptr) {
  try {
    action();
  } catch (const RunStop& stop) {
    if (exitCode) *exitCode = stop.exit_code();
    return stop.lines();
  }
  ADD_FAILURE() << "the run did not stop";
  return {};
}

// Low byte first, two bytes each: Header(210, 3) is D2 00 03 00. The braces build the string from
// four chars, so zero bytes are kept.
std::string Header(std::uint16_t magic, std::uint16_t count) {
  return std::string{static_cast<char>(magic & 0xFF), static_cast<char>(magic >> 8),
                     static_cast<char>(count & 0xFF), static_cast<char>(count >> 8)};
}

// A block of `players` records, as a writer of the file lays it out.
std::string Block(unsigned players, char fill = 0) {
  // Bytes not set below keep `fill`, so a filled block can be recognised after a run. Byte 0 is
  // the player count, and the first byte of record i is its slot number i: Block(3) names slots 0,
  // 1 and 2.
  std::string block(GameBlockSize(players), fill);
  block[0] = static_cast<char>(players);
  for (unsigned i = 0; i < players; ++i)
    block[kGameHeaderSize + i * kPlayerRecordSize] = static_cast<char>(i);
  return block;
}

// A game with slots 7 and 2 in use (stored in slot order 2, 7).
void MakeGame(GameRecord& game, std::string_view server) {
  // The reset clears what an earlier test step left in the record, since callers pass the same
  // ctx.game again and again.
  ResetGame(game);
  game.startTime = 10;
  game.endTime = 730;
  game.durationMinutes = 12;
  game.serverName = server;
  game.mapName = "q3dm17";
  // One character longer than what comes back from the file: the round trip test expects "100".
  game.fragLimit = "1000";
  game.captureLimit = "8";
  game.timeLimit = "n/a";
  game.gameType = "Capture the Flag";
  game.teamNames[1] = "Reds";
  game.teamNames[2] = "Blues";
  game.isCTF = true;
  game.hasChatLog = true;
  game.players[7].inUse = 1;
  game.players[7].name = "Seven";
  game.players[7].killsByMod[12] = 9;
  game.players[7].medals[6] = 1;
  game.players[2].inUse = 1;
  game.players[2].name = "Two";
  game.players[2].score = -3;
  game.players[kWorldSlot].killsByMod[1] = 4;  // never stored
}

// The parameter is the flavor, so every TEST_P below runs once for each. It changes the path that
// messages show, not the host file that the tests read and write.
class GamesDatabaseTest : public testing::ScratchDir,
                          public ::testing::WithParamInterface<const Flavor*> {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    // Needed because creating the database does not create its directory: without DB the create
    // stops with error 2, as OnlyAMissingFileIsCreated shows.
    std::filesystem::create_directory("DB");
  }
  const Flavor& flavor() const { return *GetParam(); }
  std::string DbPathShown() const { return flavor().dos ? "DB\\GAMES.QDB" : "DB/GAMES.QDB"; }
  static std::string HostFile() { return ReadHostFile("DB/GAMES.QDB"); }
};

// The lambda turns the flavor into the test name's suffix, so a failure tells which of the two it
// belongs to.
INSTANTIATE_TEST_SUITE_P(BothBuilds, GamesDatabaseTest, ::testing::ValuesIn(testing::kBothFlavors),
                         [](const auto& p) { return p.param->dos ? "Dos" : "Linux"; });

// Three states in turn: no file, a directory of that name, and a header alone. A count of 3
// without blocks is accepted here, because the probe reads the header and does not walk the
// blocks.
TEST_P(GamesDatabaseTest, ProbeReadsTheHeaderOrLeavesItZero) {
  {
    TestPlatform platform(flavor());
    RunContext ctx(platform.platform());
    ProbeGamesDatabase(ctx.Database());  // no file
    EXPECT_EQ(ctx.database.magic, 0);
    EXPECT_EQ(ctx.database.count, 0);
    EXPECT_EQ(platform.output(), "");
  }
  {
    std::filesystem::create_directory("DB/GAMES.QDB");  // a folder cannot be opened
    TestPlatform platform(flavor());
    RunContext ctx(platform.platform());
    ProbeGamesDatabase(ctx.Database());
    EXPECT_EQ(ctx.database.magic, 0);
    // The directory has to go before the next step can write a file under the same name.
    std::filesystem::remove("DB/GAMES.QDB");
  }
  {
    WriteHostFile("DB/GAMES.QDB", Header(210, 3));
    TestPlatform platform(flavor());
    RunContext ctx(platform.platform());
    ProbeGamesDatabase(ctx.Database());
    EXPECT_EQ(ctx.database.magic, 210);
    EXPECT_EQ(ctx.database.count, 3);
    // Straight after the probe the running count and the stored one agree; appends advance `count`
    // while the file still holds the old number.
    EXPECT_EQ(ctx.database.storedCount, 3);
  }
}

TEST_P(GamesDatabaseTest, ProbeStopsOnAShortFileAndOnAWrongMagic) {
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  int code = 0;
  // The explicit length 3 matters: the literal holds a zero byte, and without the length the
  // string would end after D2. Three bytes are one short of the 4-byte header.
  WriteHostFile("DB/GAMES.QDB", std::string("\xD2\x00\x01", 3));
  EXPECT_EQ(StopLines([&] { ProbeGamesDatabase(ctx.Database()); }, &code),
            std::vector<std::string>{"Runtime error 5: read " + DbPathShown()});
  EXPECT_EQ(code, 5);
  WriteHostFile("DB/GAMES.QDB", Header(211, 0));
  EXPECT_EQ(StopLines([&] { ProbeGamesDatabase(ctx.Database()); }, &code),
            (std::vector<std::string>{"", "Internal error:", kStructureChanged}));
  EXPECT_EQ(code, 1);
}

// Follows two games from append to commit and then through a separate platform and context, so
// what is compared at the end can only have come from the file.
TEST_P(GamesDatabaseTest, GamesRoundTripThroughTheFile) {
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ProbeGamesDatabase(ctx.Database());
  // Fifty characters against the 40 that the load gives back, to show that an overlong name is cut
  // and does not run into the next field.
  MakeGame(ctx.game, std::string(50, 'S'));
  AppendGame(ctx.Database(), ctx.game);
  EXPECT_EQ(platform.output(), "Creating Game Database....\n");
  ResetGame(ctx.game);  // a game without players is stored too
  ctx.game.serverName = "";
  AppendGame(ctx.Database(), ctx.game);
  EXPECT_EQ(ctx.database.count, 2);

  // Until the commit the file's count is the one before the run.
  EXPECT_EQ(HostFile().substr(0, 4), Header(210, 0));
  CommitGamesDatabase(ctx.Database());
  std::string bytes = HostFile();
  // Exact size: the header, a block with two records and a block with none. The world slot's kills
  // add no record.
  ASSERT_EQ(bytes.size(), 4 + GameBlockSize(2) + GameBlockSize(0));
  EXPECT_EQ(bytes.substr(0, 4), Header(210, 2));
  EXPECT_EQ(bytes[4 + kGameHeaderSize], 2);  // slot order: 2 before 7
  EXPECT_EQ(bytes[4 + kGameHeaderSize + kPlayerRecordSize], 7);
  EXPECT_EQ(bytes[4 + GameBlockSize(2)], 0);
  EXPECT_FALSE(std::filesystem::exists("DB/GAMES.TMP"));

  TestPlatform reader(flavor());
  RunContext back(reader.platform());
  std::unique_ptr<File> file = OpenGamesDatabase(back.Database());
  EXPECT_EQ(back.database.count, 2);
  back.game.players[30].inUse = 1;  // cleared by the load
  LoadStoredGame(back.Database(), *file, 1);
  const GameRecord& g = back.game;
  EXPECT_EQ(g.serverName, std::string(40, 'S'));
  EXPECT_EQ(g.fragLimit, "100");
  EXPECT_EQ(g.captureLimit, "8");
  EXPECT_EQ(g.mapName, "q3dm17");
  EXPECT_EQ(g.gameType, "Capture the Flag");
  EXPECT_EQ(g.teamNames[2], "Blues");
  EXPECT_EQ(g.startTime, 10);
  EXPECT_EQ(g.endTime, 730);
  EXPECT_EQ(g.durationMinutes, 12);
  EXPECT_TRUE(g.isCTF && g.hasChatLog);
  EXPECT_FALSE(g.isTournament || g.isTeamGame || g.hasScores || g.isOneFlagCTF);
  EXPECT_EQ(g.players[7].name, "Seven");
  EXPECT_EQ(g.players[7].killsByMod[12], 9);
  EXPECT_EQ(g.players[7].medals[6], 1);
  EXPECT_EQ(g.players[2].score, -3);
  EXPECT_EQ(g.players[30].inUse, 0);
  // MakeGame put 4 here, but the value was not stored and the load resets the record first, hence
  // 0.
  EXPECT_EQ(g.players[kWorldSlot].killsByMod[1], 0);
  // Loads read on from where the file stands, so game 2 is reached only because game 1 was loaded
  // before it; the number passed does not seek.
  LoadStoredGame(back.Database(), *file, 2);
  for (int slot = kFirstSlot; slot <= kLastSlot; ++slot)
    EXPECT_EQ(back.game.players[slot].inUse, 0);
  EXPECT_EQ(back.game.serverName, "");
}

// With nothing appended the commit must not create a file just to write a count of 0.
TEST_P(GamesDatabaseTest, CommitWithoutAnAppendLeavesTheFileAlone) {
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ProbeGamesDatabase(ctx.Database());
  CommitGamesDatabase(ctx.Database());
  EXPECT_FALSE(std::filesystem::exists("DB/GAMES.QDB"));
}

TEST_P(GamesDatabaseTest, AnUncommittedTailIsCutByTheNextRun) {
  // The fill 'a' makes the committed block differ from the tail's 'z', so the comparison below
  // would show any byte of it that changed.
  const std::string first = Block(1, 'a');
  // An interrupted run wrote half a block behind the committed one.
  WriteHostFile("DB/GAMES.QDB", Header(210, 1) + first + Block(3, 'z').substr(0, 900));
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ProbeGamesDatabase(ctx.Database());
  MakeGame(ctx.game, "second");
  AppendGame(ctx.Database(), ctx.game);
  MakeGame(ctx.game, "third");
  AppendGame(ctx.Database(), ctx.game);
  CommitGamesDatabase(ctx.Database());
  EXPECT_EQ(platform.output(), "");

  std::string bytes = HostFile();
  // One old block and two new ones; if the 900 tail bytes had stayed, the file would be longer and
  // game 2 would be read out of them.
  ASSERT_EQ(bytes.size(), 4 + first.size() + 2 * GameBlockSize(2));
  EXPECT_EQ(bytes.substr(0, 4 + first.size()), Header(210, 3) + first);
  std::unique_ptr<File> file = OpenGamesDatabase(ctx.Database());
  // Loaded only to move the file past the old block to the first appended one.
  LoadStoredGame(ctx.Database(), *file, 1);
  LoadStoredGame(ctx.Database(), *file, 2);
  EXPECT_EQ(ctx.game.serverName, "second");
  LoadStoredGame(ctx.Database(), *file, 3);
  EXPECT_EQ(ctx.game.serverName, "third");
  EXPECT_EQ(ctx.game.players[7].name, "Seven");
}

TEST_P(GamesDatabaseTest, ACountBeyondTheBlocksIsAShortRead) {
  const std::string content = Header(210, 2) + Block(2);
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  // The header counts two games but one block follows. The first content ends exactly where block
  // 2 should start; the second also lacks the last byte of block 1.
  for (std::string cut : {content, content.substr(0, content.size() - 1)}) {
    WriteHostFile("DB/GAMES.QDB", cut);
    // Clears the count and any file left from the previous round, so that the append opens the
    // newly written content.
    ctx.database = GamesDatabaseState{};
    ProbeGamesDatabase(ctx.Database());
    MakeGame(ctx.game, "x");
    int code = 0;
    EXPECT_EQ(StopLines([&] { AppendGame(ctx.Database(), ctx.game); }, &code),
              std::vector<std::string>{"Runtime error 5: read " + DbPathShown()});
    EXPECT_EQ(code, 5);
    // Closes any file the stopped append left open before the content is read from the host.
    ctx.database.file.reset();
    EXPECT_EQ(HostFile(), cut);  // never extended
  }
  // The file still holds the second, shortened content, so the very first block is already
  // incomplete.
  std::unique_ptr<File> file = OpenGamesDatabase(ctx.Database());
  EXPECT_EQ(StopLines([&] { LoadStoredGame(ctx.Database(), *file, 1); }),
            std::vector<std::string>{"Runtime error 5: read " + DbPathShown()});
}

TEST_P(GamesDatabaseTest, AWrongMagicStopsTheAppendAndKeepsTheFile) {
  // The magic is 'Q' then 'D', read low byte first as 0x4451, or 17489. The rest is a well-formed
  // count of 1 and an empty block, so the magic alone is at fault.
  const std::string content = std::string("QD") + Header(0, 1).substr(2) + Block(0);
  WriteHostFile("DB/GAMES.QDB", content);
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  // No probe ran, so it is the append itself that has to test the magic.
  MakeGame(ctx.game, "x");
  EXPECT_EQ(StopLines([&] { AppendGame(ctx.Database(), ctx.game); }),
            (std::vector<std::string>{"", "Internal error:", kStructureChanged}));
  EXPECT_EQ(StopLines([&] { OpenGamesDatabase(ctx.Database()); }),
            (std::vector<std::string>{"", "Internal error:", kStructureChanged}));
  ctx.database.file.reset();
  EXPECT_EQ(HostFile(), content);
}

TEST_P(GamesDatabaseTest, AFullDatabaseTakesNoMoreGames) {
  // A full count with no blocks behind it: had the append walked the blocks before testing the
  // limit, it would stop with a short read and not with the expected message.
  const std::string content = Header(210, 65535);
  WriteHostFile("DB/GAMES.QDB", content);
  const std::vector<std::string> full{"",
                                      "Internal error:", "Games database is full (65535 games)."};
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  MakeGame(ctx.game, "x");
  ctx.database.count = 65535;  // as the probe finds it
  EXPECT_EQ(StopLines([&] { AppendGame(ctx.Database(), ctx.game); }), full);
  // Now the in-memory count gives no reason to stop, so the limit has to be found in the header
  // when the append opens the file.
  ctx.database.count = 0;  // the file's own count is tested too
  EXPECT_EQ(StopLines([&] { AppendGame(ctx.Database(), ctx.game); }), full);
  ctx.database.file.reset();
  EXPECT_EQ(HostFile(), content);
}

// The probe tolerates a directory of that name, but opening and appending must not: error 21 is
// not the "missing" error 2, so no creation is tried and nothing is printed.
TEST_P(GamesDatabaseTest, OnlyAMissingFileIsCreated) {
  std::filesystem::create_directory("DB/GAMES.QDB");
  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  int code = 0;
  EXPECT_EQ(StopLines([&] { OpenGamesDatabase(ctx.Database()); }, &code),
            std::vector<std::string>{"Runtime error 21: open " + DbPathShown()});
  EXPECT_EQ(code, 21);
  MakeGame(ctx.game, "x");
  EXPECT_EQ(StopLines([&] { AppendGame(ctx.Database(), ctx.game); }),
            std::vector<std::string>{"Runtime error 21: open " + DbPathShown()});
  EXPECT_TRUE(std::filesystem::is_directory("DB/GAMES.QDB"));
  EXPECT_EQ(platform.output(), "");

  std::filesystem::remove("DB/GAMES.QDB");
  std::filesystem::remove("DB");
  TestPlatform fresh(flavor());
  RunContext noDir(fresh.platform());
  // With DB gone the open finds no file and goes on to create it, which fails in turn; the message
  // therefore names "create", not "open".
  EXPECT_EQ(StopLines([&] { OpenGamesDatabase(noDir.Database()); }, &code),
            std::vector<std::string>{"Runtime error 2: create " + DbPathShown()});
  EXPECT_EQ(code, 2);
  // This variant never creates, so the same missing file is reported by the open.
  EXPECT_EQ(StopLines([&] { OpenExistingGamesDatabase(noDir.Database()); }),
            std::vector<std::string>{"Runtime error 2: open " + DbPathShown()});
}

TEST_P(GamesDatabaseTest, ADamagedBlockStopsTheLoad) {
  struct Case {
    std::string block;
    // Handed to the load as the game's number. The second case passes 4 although its block is the
    // first in the file, which shows that the message repeats the argument.
    std::uint32_t position;
  };
  std::string tooManyPlayers = Block(0);
  // One above the highest accepted player count, 49.
  tooManyPlayers[0] = 50;
  std::string slotTooHigh = Block(1);
  // The first byte of the first record is its slot number; 49 is one above the highest accepted,
  // 48.
  slotTooHigh[kGameHeaderSize] = 49;
  for (const Case& c : {Case{tooManyPlayers, 1}, Case{slotTooHigh, 4}}) {
    // The zeros behind the block leave enough bytes for 50 records, so the load meets the bad
    // value and not the end of the file.
    WriteHostFile("DB/GAMES.QDB", Header(210, 1) + c.block + std::string(GameBlockSize(50), 0));
    TestPlatform platform(flavor());
    RunContext ctx(platform.platform());
    std::unique_ptr<File> file = OpenGamesDatabase(ctx.Database());
    EXPECT_EQ(StopLines([&] { LoadStoredGame(ctx.Database(), *file, c.position); }),
              (std::vector<std::string>{
                  "", "Internal error:",
                  "Games database is damaged: game " + std::to_string(c.position) + "."}));
  }
}

// A platform whose file system counts and fails operations.
struct FaultPlatform {
  explicit FaultPlatform(const Flavor& flavor)
      : base(flavor),
        fs(base.fs()),
        platform{flavor, fs, base.platform().console, base.platform().clock} {}
  // The declaration order is the order of construction: `fs` is built on the file system of
  // `base`, and `platform` from both, so these three must not be reordered.
  TestPlatform base;
  FaultFileSystem fs;
  Platform platform;
};

TEST_P(GamesDatabaseTest, ProbeStopsOnAFileThatIsThereButCannotBeOpened) {
  // Its count numbers the chat pages: it must not be taken as zero.
  WriteHostFile("DB/GAMES.QDB", Header(210, 3));
  FaultPlatform faults(flavor());
  // Only the first open fails. EACCES is 13, the number expected in the message and as the exit
  // code.
  faults.fs.FailNth(1, EACCES, {FileOp::kOpen});
  RunContext ctx(faults.platform);
  int code = 0;
  EXPECT_EQ(StopLines([&] { ProbeGamesDatabase(ctx.Database()); }, &code),
            std::vector<std::string>{"Runtime error 13: open " + DbPathShown()});
  EXPECT_EQ(code, EACCES);
}

TEST_P(GamesDatabaseTest, TheCountIsWrittenOnceAfterTheBlocksReachTheDisk) {
  WriteHostFile("DB/GAMES.QDB", Header(210, 0));
  FaultPlatform faults(flavor());
  RunContext ctx(faults.platform);
  ProbeGamesDatabase(ctx.Database());
  MakeGame(ctx.game, "a");
  AppendGame(ctx.Database(), ctx.game);
  MakeGame(ctx.game, "b");
  AppendGame(ctx.Database(), ctx.game);
  CommitGamesDatabase(ctx.Database());

  std::vector<FileOp> ops;
  for (const auto& record : faults.fs.journal()) {
    // The journal covers other paths as well; only operations on the database file count here.
    if (record.path == DbPathShown()) ops.push_back(record.op);
  }
  ASSERT_GE(ops.size(), 5u);
  // Two block writes, then the commit: sync, the header at offset 0, sync.
  EXPECT_EQ(std::count(ops.begin(), ops.end(), FileOp::kWrite), 3);
  EXPECT_EQ(std::count(ops.begin(), ops.end(), FileOp::kSync), 2);
  EXPECT_EQ(std::vector<FileOp>(ops.end() - 5, ops.end()),
            (std::vector<FileOp>{FileOp::kSync, FileOp::kSeek, FileOp::kWrite, FileOp::kSync,
                                 FileOp::kClose}));
  EXPECT_EQ(HostFile().substr(0, 4), Header(210, 2));
}

TEST_P(GamesDatabaseTest, AStopAfterTheCountGivesTheOldCountBack) {
  // The log's disposal runs between the count's fsync and the close; when it
  // fails, or the count's own fsync does, the header counts as before.
  struct Case {
    const char* name;
    bool failDisposal;  // else the count's fsync fails
  };
  for (const Case& c : {Case{"disposal", true}, Case{"fsync", false}}) {
    // Written anew for each case, which also removes the tail that the previous case left.
    WriteHostFile("DB/GAMES.QDB", Header(210, 0));
    FaultPlatform faults(flavor());
    RunContext ctx(faults.platform);
    ProbeGamesDatabase(ctx.Database());
    MakeGame(ctx.game, "a");
    AppendGame(ctx.Database(), ctx.game);
    bool disposed = false;
    // The second sync of the commit is the count's.
    if (!c.failDisposal) faults.fs.FailNth(2, EIO, {FileOp::kSync});
    // Runs inside the commit and sees the new count, 1, already in the file; in the first case it
    // then throws, as a failed renaming of the log would.
    auto dispose = [&] {
      EXPECT_EQ(HostFile().substr(0, 4), Header(210, 1)) << c.name;
      disposed = true;
      if (c.failDisposal) throw RunStop::FileError(EACCES, "rename", "GAMES.LOG");
    };
    EXPECT_EQ(StopLines([&] { CommitGamesDatabase(ctx.Database(), dispose); }).size(), 1u)
        << c.name;
    // When the count's sync fails, the log must not be taken away, so the disposal has to be left
    // uncalled.
    EXPECT_EQ(disposed, c.failDisposal) << c.name;
    EXPECT_EQ(HostFile().substr(0, 4), Header(210, 0)) << c.name;
    EXPECT_EQ(HostFile().size(), 4 + GameBlockSize(2)) << c.name;  // the tail the next run cuts
  }
}

TEST_P(GamesDatabaseTest, ARunThatStoppedAddsNoGameTwice) {
  WriteHostFile("DB/GAMES.QDB", Header(210, 0));
  {
    FaultPlatform faults(flavor());
    RunContext ctx(faults.platform);
    ProbeGamesDatabase(ctx.Database());
    MakeGame(ctx.game, "a");
    AppendGame(ctx.Database(), ctx.game);
    // Set after game a's append, so the write that fails is the one for game b.
    faults.fs.FailNth(1, ENOSPC, {FileOp::kWrite});
    MakeGame(ctx.game, "b");
    EXPECT_EQ(StopLines([&] { AppendGame(ctx.Database(), ctx.game); }),
              std::vector<std::string>{"Runtime error 28: write " + DbPathShown()});
  }
  EXPECT_EQ(HostFile().size(), 4 + GameBlockSize(2));  // game a, not counted
  EXPECT_EQ(HostFile().substr(0, 4), Header(210, 0));

  TestPlatform platform(flavor());
  RunContext ctx(platform.platform());
  ProbeGamesDatabase(ctx.Database());
  // The log was not taken away by the stopped run, so the next run meets both games again. Its
  // first append cuts the uncounted copy of game a.
  for (const char* server : {"a", "b"}) {
    MakeGame(ctx.game, server);
    AppendGame(ctx.Database(), ctx.game);
  }
  CommitGamesDatabase(ctx.Database());
  // Two blocks, not three: a leftover copy of game a would show in the size.
  EXPECT_EQ(HostFile().size(), 4 + 2 * GameBlockSize(2));
  std::unique_ptr<File> file = OpenGamesDatabase(ctx.Database());
  EXPECT_EQ(ctx.database.count, 2);
  LoadStoredGame(ctx.Database(), *file, 1);
  EXPECT_EQ(ctx.game.serverName, "a");
  LoadStoredGame(ctx.Database(), *file, 2);
  EXPECT_EQ(ctx.game.serverName, "b");
}

// Both ways through the file are measured, loading each game and the append's walk to the end;
// reading block by block would need at least 30 reads.
TEST_P(GamesDatabaseTest, StoredGamesAreReadInLargeBlocks) {
  std::string content = Header(210, 30);
  for (int k = 0; k < 30; ++k) content += Block(2);
  WriteHostFile("DB/GAMES.QDB", content);
  FaultPlatform faults(flavor());
  RunContext ctx(faults.platform);
  std::unique_ptr<File> file = OpenGamesDatabase(ctx.Database());
  for (std::uint32_t k = 1; k <= 30; ++k) LoadStoredGame(ctx.Database(), *file, k);
  EXPECT_LE(faults.fs.Count(FileOp::kRead), 3);
  file.reset();

  ProbeGamesDatabase(ctx.Database());
  // Taken after the probe, so that its own header read is not charged to the append.
  const long before = faults.fs.Count(FileOp::kRead);
  MakeGame(ctx.game, "x");
  AppendGame(ctx.Database(), ctx.game);  // walks the 30 blocks
  EXPECT_LE(faults.fs.Count(FileOp::kRead) - before, 4);
}

}  // namespace
}  // namespace zrp
