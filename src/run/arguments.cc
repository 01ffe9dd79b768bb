#include "run/arguments.h"

namespace zrp {

Arguments ParseArguments(std::span<const char* const> words) {
  Arguments arguments;
  for (const char* word : words) {
    if (word != nullptr && std::string_view(word) == "--rebuild") arguments.rebuild = true;
  }
  return arguments;
}

}  // namespace zrp
