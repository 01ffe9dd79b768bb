// Reading gzip-compressed files (a rotated log that logrotate compressed).
// A build without zlib (the Windows program) reads none: GzipAvailable says
// so, and OpenGzipView gives nothing.
#pragma once

#include <memory>

#include "platform/file_system.h"

namespace zrp {

// True when this build can read gzip-compressed files.
bool GzipAvailable();

// True when `name` ends in ".gz" (in any case).
bool IsGzipName(std::string_view name);

// The decompressed bytes of `raw` (a gzip file of one or more members) as a
// read-only file: Read, Seek and Size work on the decompressed bytes (Size
// reads the whole file once), Identity is the raw file's. A seek backwards
// decompresses from the start again. Damaged data stops the run with the
// file error "read". Null when the build has no gzip.
std::unique_ptr<File> OpenGzipView(std::unique_ptr<File> raw);

}  // namespace zrp
