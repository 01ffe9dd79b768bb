/*
 * Judges a name by its last three characters alone, without opening the file.
 */
#include "platform/gzip_file.h"

namespace zrp {

bool IsGzipName(std::string_view name) {
  // For a shorter name size() - 3 would wrap around.
  if (name.size() < 3) return false;
  std::string_view tail = name.substr(name.size() - 3);
  return tail[0] == '.' && (tail[1] == 'g' || tail[1] == 'G') && (tail[2] == 'z' || tail[2] == 'Z');
}

}  // namespace zrp
