/*
 * Fingerprints a log by the bytes just before a position, so that later growth leaves the
 * fingerprint intact while a cut or a rewrite near that position shows.
 */
#include "run/log_identity.h"

#include <array>

namespace zrp {

namespace {

constexpr std::uint64_t kFnvOffset = 14695981039346656037ull;
constexpr std::uint64_t kFnvPrime = 1099511628211ull;

std::uint64_t HashBefore(File& file, std::uint64_t position) {
  // Position 5000 hashes bytes 904 to 4999; position 100 starts at 0, where the unsigned
  // subtraction would wrap.
  const std::uint64_t start = position > kHashWindow ? position - kHashWindow : 0;
  std::array<unsigned char, kHashWindow> bytes;
  const auto length = static_cast<std::size_t>(position - start);
  std::uint64_t hash = kFnvOffset;
  if (length == 0) return hash;
  file.Seek(start);
  file.ReadExactly(bytes.data(), length);
  for (std::size_t i = 0; i < length; ++i) {
    hash ^= bytes[i];
    hash *= kFnvPrime;
  }
  return hash;
}

}  // namespace

LogIdentity IdentifyLog(File& file, std::uint64_t position) {
  LogIdentity identity;
  identity.file = file.Identity();
  identity.size = file.Size();
  identity.position = position < identity.size ? position : identity.size;
  identity.hash = HashBefore(file, identity.position);
  return identity;
}

LogMatch MatchLog(File& file, const LogIdentity& known) {
  if (!file.Identity().SameFileAs(known.file)) return LogMatch::kOther;
  // Checked before hashing, which needs every byte up to the position; an equal size passes, as
  // nothing was cut.
  if (file.Size() < known.position) return LogMatch::kChanged;
  return HashBefore(file, known.position) == known.hash ? LogMatch::kSame : LogMatch::kChanged;
}

bool SameBytes(File& file, const LogIdentity& known) {
  // At position 0 the hash is the bare offset basis for every file, so equality would prove
  // nothing.
  return known.position > 0 && file.Size() >= known.position &&
         HashBefore(file, known.position) == known.hash;
}

}  // namespace zrp
