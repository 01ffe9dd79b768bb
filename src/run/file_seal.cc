#include "run/file_seal.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/run_stop.h"

namespace zrp {

namespace {

constexpr std::size_t kSealSize = 16;
constexpr std::size_t kBlock = 256 * 1024;

std::uint64_t Word(const unsigned char* p) {
  std::uint64_t word = 0;
  for (int k = 7; k >= 0; --k) word = word << 8 | p[k];
  return word;
}

void PutWord(unsigned char* p, std::uint64_t word) {
  for (int k = 0; k < 8; ++k) p[k] = static_cast<unsigned char>(word >> (8 * k));
}

// The size and digest of the open file, read from its start to its end.
struct Measure {
  std::uint64_t size = 0;
  std::uint64_t digest = 0;
};

Measure MeasureFile(File& file) {
  std::unique_ptr<char[]> block(new char[kBlock]);
  WordDigest digest;
  Measure measure;
  while (std::size_t got = file.Read(block.get(), kBlock)) {
    digest.Add(block.get(), got);
    measure.size += got;
  }
  measure.digest = digest.Finish();
  return measure;
}

}  // namespace

void WordDigest::FoldGroup(const unsigned char* p) {
  std::uint64_t words[4];
  std::memcpy(words, p, sizeof words);
  for (int k = 0; k < 4; ++k) lanes_[k] = (lanes_[k] ^ words[k]) * kPrime;
}

void WordDigest::Add(const char* data, std::size_t n) {
  const auto* p = reinterpret_cast<const unsigned char*>(data);
  if (tailSize_ > 0) {
    const std::size_t take = std::min(n, kGroup - tailSize_);
    std::memcpy(tail_ + tailSize_, p, take);
    tailSize_ += take;
    p += take;
    n -= take;
    if (tailSize_ < kGroup) return;
    FoldGroup(tail_);
    tailSize_ = 0;
  }
  for (; n >= kGroup; n -= kGroup, p += kGroup) FoldGroup(p);
  std::memcpy(tail_, p, n);
  tailSize_ = n;
}

std::uint64_t WordDigest::Finish() {
  if (tailSize_ > 0) {
    std::memset(tail_ + tailSize_, 0, kGroup - tailSize_);
    FoldGroup(tail_);
    tailSize_ = 0;
  }
  std::uint64_t value = lanes_[0];
  for (int k = 1; k < 4; ++k) value = (value ^ lanes_[k]) * kPrime;
  return value;
}

bool SealHolds(FileSystem& fs, std::string_view path, std::string_view seal) {
  try {
    int error = 0;
    std::unique_ptr<File> sealFile = fs.Open(seal, OpenMode::kRead, &error);
    if (!sealFile) return false;
    std::array<unsigned char, kSealSize + 1> bytes{};
    std::size_t got = 0;
    while (got < bytes.size()) {
      const std::size_t more = sealFile->Read(bytes.data() + got, bytes.size() - got);
      if (more == 0) break;
      got += more;
    }
    sealFile->Close();
    if (got != kSealSize) return false;
    std::unique_ptr<File> file = fs.Open(path, OpenMode::kRead, &error);
    if (!file) return false;
    // A file of another size is told without reading it.
    if (file->Size() != Word(bytes.data())) return false;
    const Measure measure = MeasureFile(*file);
    file->Close();
    return measure.size == Word(bytes.data()) && measure.digest == Word(bytes.data() + 8);
  } catch (const RunStop&) {
    return false;
  }
}

void WriteSeal(FileSystem& fs, std::string_view path, std::string_view seal,
               std::string_view temporary) {
  std::unique_ptr<File> file = OpenOrStop(fs, path, OpenMode::kRead);
  const Measure measure = MeasureFile(*file);
  file->Close();
  std::array<unsigned char, kSealSize> bytes{};
  PutWord(bytes.data(), measure.size);
  PutWord(bytes.data() + 8, measure.digest);
  (void)fs.Remove(temporary);
  std::unique_ptr<File> out = OpenOrStop(fs, temporary, OpenMode::kCreate);
  out->Write(bytes.data(), bytes.size());
  out->Sync();
  out->Close();
  if (int error = fs.Rename(temporary, seal)) throw RunStop::FileError(error, "rename", temporary);
}

}  // namespace zrp
