// The store in the run (SQLDATABASE=TRUE): opened after the settings, made
// to hold exactly the games that GAMES.QDB counts, fed every finished game,
// and committed right before GAMES.QDB's count.
#pragma once

#include <memory>
#include <string>

#include "run/context.h"
#include "store/store.h"

namespace zrp {

// The STORE setting, or "DB\STORE.DB" or "DB/STORE.DB".
std::string StorePath(const RunContext& ctx);
// Whether the STORE setting names a PostgreSQL database.
bool StoreOnPostgres(const RunContext& ctx);
// The store as messages name it: its path, or a database's connection.
std::string StoreShown(const RunContext& ctx);

// The SERVERKEY setting, or the working folder's name with every character
// but letters, digits and '-' made '_' ("server" when the host does not tell).
std::string ServerKey(RunContext& ctx);

// When the setting is on: opens the store (ctx.store), deletes the games it
// holds beyond GAMES.QDB's count (a run that stopped between the two
// commits), imports the counted games it lacks from GAMES.QDB (marked
// imported), applies DB\ALIASES.TXT and, when a log is to be read, opens
// the run's transaction with the log's row.
void OpenStore(RunContext& ctx);
// The store that the settings name (an SQLite file or a PostgreSQL
// database), opened and brought to the current schema.
std::unique_ptr<store::Store> OpenStoreOfRun(RunContext& ctx);

// Commits the run's games to the store; nothing when the store is off.
void CommitStore(RunContext& ctx);

}  // namespace zrp
