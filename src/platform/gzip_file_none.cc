// The gzip reader of a build without zlib: none.
#include "platform/gzip_file.h"

namespace zrp {

bool GzipAvailable() { return false; }

std::unique_ptr<File> OpenGzipView(std::unique_ptr<File>) { return nullptr; }

}  // namespace zrp
