#include "run/store_run.h"

#include <cstdio>

#include "database/games_database.h"
#include "platform/run_stop.h"
#include "store/aliases.h"
#include "store/game_reader.h"
#include "store/pg_db.h"
#include "store/store_sink.h"

namespace zrp {

namespace {

constexpr std::string_view kStoreName = "STORE.DB";
constexpr std::string_view kAliasesName = "ALIASES.TXT";

std::string ReadWhole(RunContext& ctx, std::string_view path) {
  int error = 0;
  std::unique_ptr<File> file = ctx.fs.Open(path, OpenMode::kRead, &error);
  if (!file) return {};
  std::string text;
  char buffer[4096];
  while (std::size_t n = file->Read(buffer, sizeof buffer)) text.append(buffer, n);
  file->Close();
  return text;
}

std::string ClockText(const LocalTime& now) {
  char text[32];
  std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", now.year, now.month, now.day,
                now.hour, now.minute);
  return text;
}

// The counted games that the store lacks, read from GAMES.QDB in a context of
// their own (the run's game record stays as it was).
void ImportMissing(RunContext& ctx, store::Store& store) {
  const std::uint32_t last = store.LastGame();
  const std::uint32_t count = ctx.database.storedCount;
  if (last >= count) return;
  RunContext scratch(Platform{ctx.flavor, ctx.fs, ctx.console, ctx.clock});
  std::unique_ptr<File> file = OpenExistingGamesDatabase(scratch.Database());
  store.Begin();
  for (std::uint32_t k = 1; k <= count; ++k) {
    LoadStoredGame(scratch.Database(), *file, k);
    if (k > last) store.AddGame(scratch.game, k, nullptr, std::nullopt);
  }
  store.Commit();
  file->Close();
}

// SQLite says only "unable to open database file" when the store cannot be
// opened or made: the same open through the run's file system finds the
// system's reason, so that the run stops with the file error, as for every
// other file. Returns normally when that open works (another reason).
void ExplainStoreOpenFailure(RunContext& ctx, const std::string& path) {
  const bool exists = ctx.fs.Exists(path);
  int error = 0;
  std::unique_ptr<File> file =
      ctx.fs.Open(path, exists ? OpenMode::kReadWrite : OpenMode::kCreate, &error);
  if (!file) throw OpenError(ctx.fs, error, exists ? "open" : "create", path);
  file->Close();
  if (!exists) (void)ctx.fs.Remove(path);
}

std::unique_ptr<store::Store> OpenStoreFile(RunContext& ctx) {
  if (StoreOnPostgres(ctx)) {
    const std::string connection = StorePath(ctx);
    return std::make_unique<store::Store>(std::make_unique<store::PgDb>(connection),
                                          StoreShown(ctx));
  }
  try {
    // Its files go through the run's file system, shared with the modern
    // site's page writer.
    return std::make_unique<store::Store>(ctx.fs, StorePath(ctx), &ctx.fsTurn);
  } catch (const RunStop&) {
    ExplainStoreOpenFailure(ctx, StorePath(ctx));
    throw;
  }
}

// A missing games database while the store holds games: the store is the
// fuller record (it may hold the games of logs that are gone), so the games
// database is written again from it rather than the store cut back to an
// empty count.
void RebuildMissingGamesDatabase(RunContext& ctx, store::Store& store) {
  const std::uint32_t last = store.LastGame();
  if (last == 0 || ctx.database.storedCount != 0 || ctx.fs.Exists(DatabasePath(ctx.Database())))
    return;
  ctx.console.Line(DatabasePath(ctx.Database()) + " is missing: it is written again from the " +
                   std::to_string(last) + " games of the store.");
  RunContext scratch(Platform{ctx.flavor, ctx.fs, ctx.console, ctx.clock});
  scratch.settings = ctx.settings;
  // A repeated game was counted again by the games database: it is written
  // again there, as the game it repeats.
  const std::vector<store::Store::Repeat> repeats = store.Repeats(1, last);
  auto repeat = repeats.begin();
  auto appendRepeatsBelow = [&](std::uint32_t number) {
    for (; repeat != repeats.end() && repeat->number < number; ++repeat) {
      store::GameReader same(store, repeat->sameAs, repeat->sameAs);
      store::StoredGame game;
      if (same.Next(game)) AppendGame(scratch.Database(), game.record);
    }
  };
  store::GameReader reader(store, last);
  store::StoredGame game;
  while (reader.Next(game)) {
    appendRepeatsBelow(game.number);
    AppendGame(scratch.Database(), game.record);
  }
  appendRepeatsBelow(last + 1);
  CommitGamesDatabase(scratch.Database());
  ProbeGamesDatabase(ctx.Database());
}

}  // namespace

std::string StorePath(const RunContext& ctx) {
  if (!ctx.settings.storePath.empty()) return std::string(ctx.settings.storePath.view());
  std::string path = "DB";
  path += ctx.sep();
  path += kStoreName;
  return path;
}

bool StoreOnPostgres(const RunContext& ctx) {
  return store::IsConnectionString(ctx.settings.storePath.view());
}

std::unique_ptr<store::Store> OpenStoreOfRun(RunContext& ctx) { return OpenStoreFile(ctx); }

std::string StoreShown(const RunContext& ctx) {
  return StoreOnPostgres(ctx) ? store::ConnectionForMessages(ctx.settings.storePath.view())
                              : StorePath(ctx);
}

namespace {

// A store left by a run that did not close it (its write-ahead log is still
// there: a clean close removes it), or one that a --rebuild is about to
// build on, is checked first; a damaged one stops the run before anything
// is stored in it.
void CheckStore(RunContext& ctx) {
  // A database server keeps its own files whole.
  if (StoreOnPostgres(ctx)) return;
  const std::string path = StorePath(ctx);
  // A shared store's log of changes is there while any run has it open.
  const bool shared = !ctx.settings.storePath.empty();
  if (!ctx.rebuild && (shared || !ctx.fs.Exists(path + "-wal"))) return;
  if (!ctx.fs.Exists(path)) return;
  std::string problem = store::QuickCheck(ctx.fs, path, &ctx.fsTurn);
  if (problem.empty()) return;
  if (problem.size() > 200) problem.resize(200);
  const std::string first = "The store " + path + " is damaged; nothing was stored.";
  const std::string found = "Its check found: " + problem;
  const std::string what = "Move " + path +
                           " away and run again: a new store is made from the games database "
                           "(without the kill events and chat of the old one).";
  throw RunStop::Refusal({first, found, what}, RunStop::kInternalExit);
}

}  // namespace

std::string ServerKey(RunContext& ctx) {
  if (!ctx.settings.serverKey.empty()) return std::string(ctx.settings.serverKey.view());
  const std::string folder = ctx.fs.WorkingFolder();
  const std::size_t cut = folder.find_last_of("/\\");
  std::string key = cut == std::string::npos ? folder : folder.substr(cut + 1);
  if (key.size() > 64) key.resize(64);
  for (char& c : key) {
    const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
    if (!letter && !(c >= '0' && c <= '9') && c != '-') c = '_';
  }
  return key.empty() ? std::string("server") : key;
}

namespace {

// Two folders writing one server's games into one store would cut back and
// number each other's games: the second folder of a key is refused.
void RegisterServer(RunContext& ctx, store::Store& store) {
  const std::string folder = ctx.fs.WorkingFolder();
  const std::string noted = store.RegisterServer(folder, ClockText(ctx.clock.Now()));
  if (noted == folder) return;
  ctx.notes.serverKeyFolder = noted;
  throw RunStop::ConfigError(
      "SERVERKEY " + store.serverKey() + " is another folder's in the store " + StoreShown(ctx) +
          "!",
      ctx.settings.serverKeyLine != 0 ? ctx.settings.serverKeyLine : ctx.settings.storePathLine);
}

}  // namespace

void OpenStore(RunContext& ctx) {
  if (!ctx.settings.sqlDatabase) return;
  CheckStore(ctx);
  auto sink = std::make_shared<store::StoreSink>(OpenStoreFile(ctx));
  store::Store& store = sink->store();
  const bool shared = !ctx.settings.storePath.empty();
  store.SetServer(ServerKey(ctx), shared);
  if (shared) RegisterServer(ctx, store);
  // The public chat goes into the store as it goes onto the chat pages.
  sink->KeepChat(ctx.settings.processChatLogs);
  RebuildMissingGamesDatabase(ctx, store);
  store.DeleteGamesAbove(ctx.database.storedCount);
  ImportMissing(ctx, store);
  std::string aliasesPath = "DB";
  aliasesPath += ctx.sep();
  aliasesPath += kAliasesName;
  // The merges of a shared store are those of the last folder that has an
  // aliases file: one without leaves them as they are.
  if (!shared || ctx.fs.Exists(aliasesPath)) {
    store.ApplyAliases(store::ParseAliases(ReadWhole(ctx, aliasesPath)));
  }
  if (!ctx.settings.logMissing) {
    store.Begin();
    int error = 0;
    std::uint64_t size = 0;
    FileIdentity identity;
    if (auto log = ctx.fs.Open(ctx.settings.logFile.view(), OpenMode::kRead, &error)) {
      size = log->Size();
      identity = log->Identity();
      log->Close();
    }
    // The clock dates games only of a live log: followed, and written to
    // within minutes of the clock (a clock that cannot tell dates none).
    const long long now = ctx.clock.Now().epochSeconds;
    FileStamp stamp;
    if (ctx.settings.followLog && now != 0 &&
        ctx.fs.Stat(ctx.settings.logFile.view(), &stamp) == 0) {
      const long long written = stamp.mtimeNs / 1000000000;
      const long long window = store::StoreSink::kClockDateMinutes * 60LL;
      sink->SetLiveClock(written <= now + 60 && now - written <= window);
    }
    sink->SetLog(
        store.AddLog(ctx.settings.logFile.view(), size, ClockText(ctx.clock.Now()), identity));
  }
  ctx.store = std::move(sink);
}

void CommitStore(RunContext& ctx) {
  if (ctx.store) ctx.store->store().Commit();
}

}  // namespace zrp
