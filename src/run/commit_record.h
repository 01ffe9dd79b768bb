// The commit record "DB\COMMIT.REC": which log a commit of the games database
// takes its games from, written atomically before the commit writes the game
// count, with the count before and after the commit. A run that finds it
// knows whether the log at LOGFILE has been committed already.
//
// Two kinds:
//   kWholeLog  a run that reads the whole log and then moves, erases or keeps
//              it. `after` is the log's identity at its end. The record is
//              removed once the log's disposal is done.
//   kFollow    a run that follows a live log. `before` is where the run
//              started, `after` where it stopped (a safe resume point); the
//              record stays as the next run's starting point. Whichever of
//              the two counts GAMES.QDB holds says which mark is committed.
//
// Byte layout, little-endian:
//   0   4  magic "ZRPC"
//   4   1  version (3; versions 2 and 1 are read as well)
//   5   1  kind (1 kWholeLog, 2 kFollow)
//   6   2  count before the commit
//   8   2  count the commit writes
//   10     mark before, mark after, each:
//            1  present (0/1)
//            1  identity known (0/1)
//            8  device          8  inode
//            8  size            8  position       8  hash
//            4  line number at the position
//            the carried fields of the game (GameCarry, in the order of
//            ForEachCarriedField): each 16-bit time 2 bytes (start time, end
//            time, duration in minutes), each full time 4 bytes (start time,
//            end time; versions 1 and 2 have none: the 16-bit ones are
//            taken), then each text 1 length byte and that many bytes (map
//            name, frag, capture and time limit, game type, server name)
//   ..  2  length of the working folder's path, and that many bytes (up to
//          4096; version 1 has neither)
//   ..  8  FNV-1a of every byte before it
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "model/game_record.h"
#include "platform/text.h"
#include "run/context.h"
#include "run/log_identity.h"

namespace zrp {

// A position in a log, with what the read loop needs to go on from it as if
// it had read the log from its first byte.
struct LogMark {
  bool present = false;
  LogIdentity log;
  std::int32_t lineNumber = 0;
  GameCarry carry;

  friend bool operator==(const LogMark&, const LogMark&) = default;
};

struct CommitRecord {
  enum class Kind : std::uint8_t { kWholeLog = 1, kFollow = 2 };
  Kind kind = Kind::kWholeLog;
  std::uint16_t countBefore = 0;
  std::uint16_t countAfter = 0;
  LogMark before;
  LogMark after;
  // The working folder of the run that wrote the record (empty where the
  // host does not tell): a follow position belongs to one working folder.
  std::string folder;

  friend bool operator==(const CommitRecord&, const CommitRecord&) = default;
};

// "DB\COMMIT.REC" or "DB/COMMIT.REC".
std::string CommitRecordPath(const RunContext& ctx);

// Reads the record; nullopt when there is none. A record that is there but
// damaged stops the run (InternalError naming it): it may be the only thing
// that keeps a log's games from being stored twice.
std::optional<CommitRecord> ReadCommitRecord(RunContext& ctx);
// Writes the record atomically (a temporary file, synced, renamed over the
// record, the folder synced). Failures are file errors.
void WriteCommitRecord(RunContext& ctx, const CommitRecord& record);
// Removes the record (if there) and syncs the folder.
void RemoveCommitRecord(RunContext& ctx);

// The encoding, for tests.
std::string EncodeCommitRecord(const CommitRecord& record);
std::optional<CommitRecord> DecodeCommitRecord(std::string_view bytes);

}  // namespace zrp
