// Queries of the store for tests: rows as text.
#pragma once

#include <string>
#include <vector>

#include "store/sqlite_db.h"

namespace zrp::testing {

// Each row of `sql` as its columns joined by '|' (NULL as "-").
inline std::vector<std::string> Rows(store::Db& db, const std::string& sql) {
  store::Statement query(db, sql);
  std::vector<std::string> rows;
  while (query.Step()) {
    std::string row;
    for (int c = 0; c < query.Columns(); ++c) {
      if (c > 0) row += '|';
      row += query.IsNull(c) ? std::string("-") : query.Text(c);
    }
    rows.push_back(row);
  }
  return rows;
}

// The first row of `sql`, or "<none>".
inline std::string One(store::Db& db, const std::string& sql) {
  std::vector<std::string> rows = Rows(db, sql);
  return rows.empty() ? std::string("<none>") : rows.front();
}

}  // namespace zrp::testing
