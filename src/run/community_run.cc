#include "run/community_run.h"

#include <array>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "database/games_database.h"
#include "database/games_format.h"
#include "run/site_run.h"
#include "run/store_run.h"
#include "store/server_view.h"
#include "store/store.h"

namespace zrp {

namespace {

// The count of games that the games database of a server's folder holds
// committed; none when it cannot be read here (a folder on another machine,
// or none noted).
std::optional<std::uint32_t> CommittedCount(RunContext& ctx, const std::string& folder) {
  if (folder.empty()) return std::nullopt;
  std::string path = folder;
  path += ctx.sep();
  path += "DB";
  path += ctx.sep();
  path += "GAMES.QDB";
  int error = 0;
  std::unique_ptr<File> file = ctx.fs.Open(path, OpenMode::kRead, &error);
  if (!file) {
    // A folder whose games database is not there (yet) has committed none.
    if (error == ENOENT && ctx.fs.Exists(folder)) return 0;
    return std::nullopt;
  }
  std::array<std::uint8_t, kFileHeaderSize> bytes{};
  const std::size_t got = file->Read(bytes.data(), bytes.size());
  file->Close();
  if (got != bytes.size()) return std::nullopt;
  const FileHeader header = DecodeFileHeader(bytes);
  if (header.magic != kDatabaseMagic) return std::nullopt;
  return header.count;
}

}  // namespace

void CommunityRun(RunContext& ctx) {
  ctx.console.Line("Reading the community's store " + StoreShown(ctx) + "...");
  std::unique_ptr<store::Store> store = OpenStoreOfRun(ctx);
  const std::vector<store::StoredServer> servers = store::StoredServers(*store);
  std::vector<std::optional<std::uint32_t>> committed;
  std::vector<std::string> keys;
  for (const store::StoredServer& server : servers) {
    committed.push_back(CommittedCount(ctx, server.folder));
    keys.push_back(server.key);
  }
  const std::uint32_t last = store::CommittedRows(*store, servers, committed);
  WriteCommunitySite(ctx, *store, last, keys);
  ctx.console.Line("finished.");
}

}  // namespace zrp
