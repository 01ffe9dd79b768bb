// The files that log rotation leaves of a followed log: beside the log (or in
// the folder ROTATEDLOGDIR names), under the log's name and a suffix, by the
// usual rotation tools' rules: "NAME.1", "NAME.2", ... (the higher, the
// older), "NAME-20270103" (a date: the later, the newer), each perhaps
// compressed ("NAME.2.gz"). Any other name that begins with the log's name
// ("NAME.old") may still hold the position of a log renamed by hand, but has
// no place in the order.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "run/context.h"

namespace zrp {

struct RotatedLog {
  std::string path;  // in the build's spelling
  std::string name;  // the file's name, for messages
  bool compressed = false;
  bool ordered = false;      // a numbered or dated rotation name
  std::uint64_t number = 0;  // N of a numbered name ("NAME.N"), else 0
};

// The rotated files of the log at LOGFILE, the ordered ones oldest first,
// then the others. A folder that cannot be listed has none.
std::vector<RotatedLog> ListRotatedLogs(RunContext& ctx);

// Opens a rotated file for reading, a compressed one through the gzip
// reader. Null when it cannot be opened, or when it is compressed and the
// build reads no compressed files (*unreadable is then set).
std::unique_ptr<File> OpenRotatedLog(RunContext& ctx, const RotatedLog& log, bool* unreadable);

}  // namespace zrp
