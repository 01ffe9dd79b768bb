#include "database/regenerate.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "database/game_index.h"
#include "database/games_database.h"
#include "database/games_format.h"
#include "database/overall_page.h"
#include "database/page_manifest.h"
#include "model/parsers.h"
#include "platform/run_stop.h"
#include "report/chat_page.h"
#include "report/page_frame.h"
#include "report/player_pages.h"
#include "report/summary_page.h"

namespace zrp {

namespace {

// Reads through to another file and keeps a digest of the bytes read.
class DigestingFile : public File {
 public:
  explicit DigestingFile(File& target) : File(target.path()), target_(target) {}
  std::size_t Read(void* buffer, std::size_t n) override {
    std::size_t got = target_.Read(buffer, n);
    digest_.Add(buffer, got);
    count_ += got;
    return got;
  }
  void Write(const void* data, std::size_t n) override { target_.Write(data, n); }
  void Seek(std::uint64_t offset) override { target_.Seek(offset); }
  std::uint64_t Size() override { return target_.Size(); }
  void Truncate(std::uint64_t size) override { target_.Truncate(size); }
  void Sync() override { target_.Sync(); }
  void Close() override {}  // the target stays open

  std::uint64_t digest() const { return digest_.value(); }
  std::uint64_t count() const { return count_; }

 private:
  File& target_;
  Digest digest_;
  std::uint64_t count_ = 0;
};

std::string DbPath(const DatabaseContext& ctx, std::string_view name) {
  std::string path("DB");
  path += ctx.sep();
  path += name;
  return path;
}

// The regeneration's use of the page record: reads the old one entry by
// entry along the games, says which games are as they were, and writes the
// new one when anything in it changes. No fault of the record stops the run:
// it only makes games count as changed.
class PageRecord {
 public:
  // `count`: the games the regeneration writes.
  PageRecord(const DatabaseContext& ctx, std::uint32_t count)
      : ctx_(ctx),
        path_(DbPath(ctx, "PAGES.MAN")),
        key_(SettingsKey(ctx.flavor, ctx.program, ctx.settings)),
        count_(count) {
    if (ctx.rebuild || !reader_.Open(ctx.fs, path_)) return;
    haveOld_ = true;
    const ManifestHeader& old = reader_.header();
    sameSettings_ = old.settingsKey == key_;
    // The games of the record are the database's first ones as long as the
    // file is the one the record saw: this run only appended behind them.
    if (ctx.database.stampKnown && ctx.database.stampAtStart == old.database &&
        old.count <= ctx.database.count) {
      trusted_ = old.count;
    }
    if (sameSettings_ && old.checkFrom < count_) checkFrom_ = old.checkFrom;
  }

  // Entry k of the old record, or null; called for k = 1, 2, ... in order.
  const ManifestEntry* Old(std::uint32_t k) {
    if (next_ == window_.size()) Fill(k);
    if (next_ == window_.size()) {
      entryStart_ = consumedEnd_;
      return nullptr;
    }
    Ahead& ahead = window_[next_++];
    entryStart_ = ahead.start;
    consumedEnd_ = ahead.end;
    stampsHold_ = ahead.stampsHold;
    return &ahead.entry;
  }
  // Game k's block is the one the record describes, unread.
  bool Trusted(std::uint32_t k) const { return k <= trusted_; }
  // Where adding up the totals may begin.
  const OverallStart* Start() {
    if (trusted_ == 0) return nullptr;
    start_.totals = reader_.header().totals;
    start_.games = trusted_;
    start_.offset = reader_.header().endOffset;
    return &start_;
  }

  // True when game k's pages are all there as the record left them and would
  // come out the same (the block is known to be the same). `entry` is the
  // one Old(k) gave.
  bool Clean(const ManifestEntry& entry, std::uint32_t k) {
    if (!sameSettings_ || !stampsHold_) return false;
    if (ctx_.settings.linkLevelShots && LevelShot(entry.map) != entry.levelShot) return false;
    return !(entry.hasChatLog && Checked(k) && ChatFileWaits(k));
  }

  // Whether the map has a level shot now (asked once per map and run).
  bool LevelShot(std::string_view map) {
    auto it = shots_.find(std::string(map));
    if (it != shots_.end()) return it->second;
    if (shots_.size() >= kMaxShots) shots_.clear();
    bool found = !FindLevelShot(ctx_, map).empty();
    shots_.emplace(std::string(map), found);
    return found;
  }

  // Entry k is the old one.
  void Keep(const ManifestEntry& entry) {
    if (writer_.started()) Write(entry);
  }
  // Entry k as made again; `old` is the one Old(k) gave. An entry that comes
  // out as it was is kept (its pages were only looked at).
  void Put(const ManifestEntry& entry, const ManifestEntry* old) {
    if (old && old->SameAs(entry)) {
      // Its pages may have been left in the clock tick of the record: the
      // record is given a newer stamp, so that the next run can trust them.
      touched_ = true;
      Keep(entry);
      return;
    }
    if (broken_) return;
    if (!writer_.started()) Begin(entryStart_);
    Write(entry);
  }

  // Brings the record on disk up to date with `count` games whose blocks end
  // at `endOffset`, totals `totals`.
  void Finish(std::uint32_t count, std::uint64_t endOffset, const OverallTotals& totals) {
    if (broken_) return;
    ManifestHeader header;
    header.settingsKey = key_;
    header.count = count;
    header.endOffset = endOffset;
    header.totals = totals;
    header.checkFrom = count_ <= kCheckedPerRun ? 0 : (checkFrom_ + kCheckedPerRun) % count_;
    if (ctx_.fs.Stat(DatabasePath(ctx_), &header.database) != 0) header.database = FileStamp();
    if (!writer_.started()) {
      const ManifestHeader& old = reader_.header();
      bool same = reader_.stamp().size != 0 && !ctx_.rebuild && old.settingsKey == key_ &&
                  old.database == header.database && old.count == count &&
                  old.endOffset == endOffset && SameTotals(old.totals, totals) &&
                  old.checkFrom == header.checkFrom && !touched_;
      if (same) {
        // A new record that a stopped run left half written goes.
        (void)ctx_.fs.Remove(DbPath(ctx_, "PAGES.TMP"));
        return;
      }
      // Only the header changed (or the record lost games): the entries so
      // far are copied.
      Begin(consumedEnd_);
    }
    if (broken_) return;
    reader_.Close();
    try {
      writer_.Finish(header, path_);
      if (writer_.appending()) (void)ctx_.fs.Remove(DbPath(ctx_, "PAGES.TMP"));
    } catch (const RunStop&) {
      writer_.Abandon();
    }
  }

 private:
  static constexpr std::size_t kMaxShots = 1024;
  // The stored games whose pages' stamps a run looks at, from checkFrom_ on
  // and round: a run costs the same at any size of the site, and a page
  // changed by hand is found within count / kCheckedPerRun runs (at once on
  // a site of up to this many games; --rebuild looks at every page).
  static constexpr std::uint32_t kCheckedPerRun = 256;
  // Entries read ahead, so that their pages' stamps are looked up together.
  static constexpr std::size_t kWindow = 512;

  struct Ahead {
    ManifestEntry entry;
    std::uint64_t start = 0;  // where the entry begins and ends in the old record
    std::uint64_t end = 0;
    bool stampsHold = false;  // every page has the stamp the record gives it
  };

  // Reads the entries of games k, k + 1, ... (as many as the window holds)
  // and looks up the stamps of their pages.
  void Fill(std::uint32_t k) {
    window_.resize(kWindow);
    std::size_t filled = 0;
    while (haveOld_ && filled < kWindow && k + filled <= count_) {
      Ahead& ahead = window_[filled];
      ahead.start = reader_.offset();
      if (!reader_.Next(&ahead.entry)) {
        haveOld_ = false;
        break;
      }
      ahead.end = reader_.offset();
      ++filled;
    }
    window_.resize(filled);
    next_ = 0;
    paths_.clear();
    // Under other settings no page can be as it was: no stamp is looked up.
    for (std::size_t i = 0; i < filled && sameSettings_; ++i) {
      if (!Checked(k + static_cast<std::uint32_t>(i))) continue;
      std::string dir("LOGS");
      dir += ctx_.sep();
      dir += ZeroPadded(k + i, 8).view();
      dir += ".LOG";
      dir += ctx_.sep();
      dir = ctx_.SitePath(dir);
      for (const ManifestPage& page : window_[i].entry.pages) {
        std::string& path = paths_.emplace_back(dir);
        if (page.slot == kSummarySlot) {
          path += "GLOBALS.HTM";
        } else {
          path += Dec(page.slot).view();
          path += "D.HTM";
        }
      }
    }
    stamps_.assign(paths_.size(), FileStamp());
    errors_.assign(paths_.size(), 0);
    ctx_.fs.StatMany(paths_, stamps_, errors_);
    std::size_t p = 0;
    for (std::size_t i = 0; i < filled; ++i) {
      Ahead& ahead = window_[i];
      ahead.stampsHold = sameSettings_ && !ahead.entry.pages.empty();
      if (!sameSettings_) continue;
      const bool looked = Checked(k + static_cast<std::uint32_t>(i));
      for (const ManifestPage& page : ahead.entry.pages) {
        // A page changed in the clock tick in which the record was written
        // may show the recorded stamp: only older ones prove anything.
        if (page.stamp.mtimeNs >= reader_.stamp().mtimeNs) ahead.stampsHold = false;
        if (!looked) continue;
        const FileStamp& now = stamps_[p];
        if (errors_[p] != 0 || now.size != page.stamp.size || now.mtimeNs != page.stamp.mtimeNs ||
            now.ctimeNs != page.stamp.ctimeNs) {
          ahead.stampsHold = false;
        }
        ++p;
      }
    }
  }

  // Whether this run looks at the stamps of game k's pages.
  bool Checked(std::uint32_t k) const {
    if (count_ <= kCheckedPerRun) return true;
    return (k - 1 + count_ - checkFrom_) % count_ < kCheckedPerRun;
  }

  static bool SameTotals(const OverallTotals& a, const OverallTotals& b) {
    if (a.kills != b.kills || a.suicides != b.suicides || a.flagTakes != b.flagTakes ||
        a.flagCaptures != b.flagCaptures || a.flagSaves != b.flagSaves) {
      return false;
    }
    for (int k = 1; k <= kItemCount; ++k) {
      if (a.items[k] != b.items[k]) return false;
    }
    for (int k = 1; k <= kMedalCount; ++k) {
      if (a.medals[k] != b.medals[k]) return false;
    }
    return true;
  }

  void Begin(std::uint64_t copyUpTo) {
    try {
      if (!ctx_.rebuild && reader_.AllRead() && copyUpTo == reader_.offset()) {
        // Every old entry stays: the new ones go behind them.
        reader_.Close();
        writer_.StartAppend(ctx_.fs, path_, copyUpTo);
        return;
      }
      // Entries are copied only from a record whose header was read.
      writer_.Start(ctx_.fs, DbPath(ctx_, "PAGES.TMP"), path_,
                    reader_.stamp().size != 0 && !ctx_.rebuild ? copyUpTo : 0);
    } catch (const RunStop&) {
      broken_ = true;
      writer_.Abandon();
    }
  }

  void Write(const ManifestEntry& entry) {
    if (broken_) return;
    try {
      writer_.Put(entry);
    } catch (const RunStop&) {
      broken_ = true;
      writer_.Abandon();
    }
  }

  // A chat file of game k waits in LOGS to be moved into its folder. LOGS is
  // listed once, when the first game that may have one asks.
  // Looked up for the games whose stamps this run checks (a few hundred at
  // most), not by listing LOGS, which holds a folder for every game.
  bool ChatFileWaits(std::uint32_t k) { return ctx_.fs.Exists(ChatFilePath(ctx_, k)); }

  const DatabaseContext& ctx_;
  std::string path_;
  std::uint64_t key_;
  ManifestReader reader_;
  bool haveOld_ = false;
  bool sameSettings_ = false;
  std::uint32_t trusted_ = 0;
  std::uint32_t count_;
  std::uint32_t checkFrom_ = 0;
  bool touched_ = false;
  std::vector<Ahead> window_;
  std::size_t next_ = 0;
  std::vector<std::string> paths_;
  std::vector<FileStamp> stamps_;
  std::vector<int> errors_;
  bool stampsHold_ = false;
  std::uint64_t entryStart_ = 0;                     // where the entry of the game at hand begins
  std::uint64_t consumedEnd_ = kManifestHeaderSize;  // where the last entry given out ends
  OverallStart start_;
  ManifestWriter writer_;
  bool broken_ = false;
  std::unordered_map<std::string, bool> shots_;
};

// The record of the game just written, from the pages its writer closed.
// A page that the record cannot name or whose stamp is unknown leaves the
// entry without pages, which never counts as clean.
void RecordPages(const std::vector<WrittenFile>& journal, ManifestEntry* entry) {
  entry->pages.clear();
  for (const WrittenFile& file : journal) {
    std::size_t cut = file.path.find_last_of("/\\");
    std::string_view name =
        std::string_view(file.path).substr(cut == std::string::npos ? 0 : cut + 1);
    ManifestPage page;
    page.stamp = file.stamp;
    page.stamp.inode = 0;
    if (name == "GLOBALS.HTM") {
      page.slot = kSummarySlot;
    } else if (name.size() >= 6 && name.size() <= 7 && name.ends_with("D.HTM") && name[0] >= '0' &&
               name[0] <= '9' &&
               (name.size() == 6 || (name[1] >= '0' && name[1] <= '9' && name[0] != '0'))) {
      page.slot = static_cast<std::uint8_t>(
          name.size() == 6 ? name[0] - '0' : (name[0] - '0') * 10 + (name[1] - '0'));
    } else {
      entry->pages.clear();
      return;
    }
    if (!file.stamped) {
      entry->pages.clear();
      return;
    }
    entry->pages.push_back(page);
  }
}

// Points the page writer at a journal for as long as it lives (a stop of the
// run must not leave the writer with a journal that is gone).
class JournalScope {
 public:
  JournalScope(TextWriter& writer, std::vector<WrittenFile>* journal) : writer_(writer) {
    writer_.SetJournal(journal);
  }
  ~JournalScope() { writer_.SetJournal(nullptr); }
  JournalScope(const JournalScope&) = delete;
  JournalScope& operator=(const JournalScope&) = delete;

 private:
  TextWriter& writer_;
};

}  // namespace

// The settings that change a stored game's pages, and the program that makes
// them (its version, and which file of that version: a new build may make
// other pages under the same version). LINKDOCS, LOCALDATABASE
// and PROCESSCHATLOGS change none of them (the chat link follows the stored
// flag); the index and the overall page are made every run.
std::uint64_t SettingsKey(const Flavor& flavor, std::string_view program,
                          const PageSettings& settings) {
  Digest key;
  key.Add(flavor.version);
  key.Add(program);
  key.Add(flavor.dos ? "dos" : "linux");
  key.Add(flavor.lineEnd);
  key.Add(settings.htmlOutput.view());
  key.Add(settings.linkLevelShots ? "shots" : "no shots");
  return key.value();
}

void NoteDatabaseAtStart(const DatabaseContext& ctx) {
  ctx.database.stampKnown = ctx.fs.Stat(DatabasePath(ctx), &ctx.database.stampAtStart) == 0;
}

void RegenerateFromDatabase(const DatabaseContext& ctx) {
  ctx.console.Line("Writing STATS from GDB...");
  std::unique_ptr<File> database = OpenGamesDatabase(ctx);
  ctx.gameNumber = 0;
  PageRecord record(ctx, ctx.database.count);

  // The control file is a text file of the build, like the pages.
  TextWriter control(ctx.flavor.lineEnd);
  control.Create(ctx.fs, kControlFile);
  const std::uint32_t count = ctx.database.count;
  std::vector<WrittenFile> journal;
  ManifestEntry entry;
  std::uint64_t offset = file_layout::kFirstBlock;  // where game k's block begins
  bool inPlace = true;                              // the file stands at `offset`
  for (std::uint32_t k = 1; k <= count; ++k) {
    const ManifestEntry* old = record.Old(k);
    if (old && record.Trusted(k) && record.Clean(*old, k)) {
      // Nothing of this game changes: its pages stay as they are.
      ctx.gameNumber = k;
      control.Line(old->server);
      control.Line(old->map);
      record.Keep(*old);
      offset += old->blockSize;
      inPlace = false;
      ctx.console.Progress("game", k, count);
      continue;
    }
    if (!inPlace) database->Seek(offset);
    DigestingFile block(*database);
    LoadStoredGame(ctx, block, k);
    offset += block.count();
    inPlace = true;
    if (old && !record.Trusted(k) && old->digest == block.digest() &&
        old->blockSize == block.count() && record.Clean(*old, k)) {
      ctx.gameNumber = k;
      control.Line(old->server);
      control.Line(old->map);
      record.Keep(*old);
      ctx.console.Progress("game", k, count);
      continue;
    }
    AwardMedals(ctx.game);
    journal.clear();
    ctx.gameNumber = k;
    bool levelShotLinked = false;
    {
      JournalScope scope(ctx.page, &journal);
      const GameDirectory dir = BeginSummaryPage(ctx, ctx.game, ctx.gameNumber);
      levelShotLinked = WriteSummaryBody(ctx, ctx.game, ctx.gameNumber, dir);
      WritePageFoot(ctx.page);
      WritePlayerPages(ctx, ctx.game, dir);
    }

    entry.digest = block.digest();
    entry.blockSize = static_cast<std::uint32_t>(block.count());
    entry.hasChatLog = ctx.game.hasChatLog;
    // What the page found, not a second look (which may find otherwise).
    entry.levelShot = levelShotLinked;
    entry.server = ctx.game.serverName.view();
    entry.map = ctx.game.mapName.view();
    RecordPages(journal, &entry);
    record.Put(entry, old);

    control.Line(ctx.game.serverName);
    control.Line(ctx.game.mapName);
    ctx.console.Progress("game", k, count);
  }
  control.Close();
  database->Close();

  WriteGameIndex(ctx);
  const OverallTotals totals = WriteOverallPage(ctx, record.Start());
  record.Finish(count, offset, totals);
}

}  // namespace zrp
