// The store's schema, as a chain of upgrade steps: step k turns a store of
// version k-1 into one of version k, in place, inside one transaction. A new
// store runs every step from version 0. The version lives in
// PRAGMA user_version (on PostgreSQL in the table schema_version). The
// steps are SQLite's SQL, which PostgreSQL runs as sql_dialect.h turns it.
// The tables are described in doc/zrp-store.5.
#pragma once

#include "store/sqlite_db.h"

namespace zrp::store {

inline constexpr int kSchemaVersion = 11;

// The version the file holds (0 for a new, empty file).
int SchemaVersion(Db& db);

// Upgrades the store to `target` (kSchemaVersion unless a test asks for an
// older one). A store newer than this program knows stops the run.
void UpgradeSchema(Db& db, int target = kSchemaVersion);

}  // namespace zrp::store
