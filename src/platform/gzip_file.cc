/*
 * Presents a gzip file as a read-only file of its decompressed bytes. Seek only notes the wanted
 * offset; the next Read compares it with the count of bytes produced so far and either starts over
 * or decompresses and discards up to it. Inflate does all the decompressing: it refills the input
 * block from the raw file, passes from one member to the next and keeps that count. The view owns
 * the raw file, whose position it moves, so nothing else may read through it.
 */
#include "platform/gzip_file.h"

#include <zlib.h>

#include <algorithm>
#include <cstring>
#include <optional>

#include "platform/run_stop.h"

namespace zrp {

namespace {

constexpr std::size_t kInBlock = 64 * 1024;
constexpr std::size_t kSkipBlock = 16 * 1024;
constexpr int kGzipWindow = 15 + 16;  // zlib: a gzip header, the largest window

class GzipView : public File {
 public:
  explicit GzipView(std::unique_ptr<File> raw)
      : File(raw->path()), raw_(std::move(raw)), in_(new unsigned char[kInBlock]) {
    Restart();
  }
  ~GzipView() override { inflateEnd(&stream_); }
  GzipView(const GzipView&) = delete;
  GzipView& operator=(const GzipView&) = delete;

  std::size_t Read(void* buffer, std::size_t n) override {
    // The stream only runs forward. With 70,006 bytes produced and offset 3 wanted, it starts
    // again from 0 and skips 3 bytes.
    if (wanted_ < produced_) Restart();
    // A seek forward is reached by decompressing up to it.
    while (produced_ < wanted_) {
      unsigned char skip[kSkipBlock];
      const auto take =
          static_cast<std::size_t>(std::min<std::uint64_t>(kSkipBlock, wanted_ - produced_));
      // The offset lies past the end; wanted_ stays as it is, so later reads give 0 too.
      if (Inflate(skip, take) == 0) return 0;
    }
    const std::size_t got = Inflate(static_cast<unsigned char*>(buffer), n);
    wanted_ = produced_;
    return got;
  }
  void Write(const void*, std::size_t) override { ReadOnly(); }
  void Seek(std::uint64_t offset) override { wanted_ = offset; }
  std::uint64_t Size() override {
    if (!size_) {
      const std::uint64_t at = wanted_;
      // Lets the loop below go on from where the stream stands, with no restart and no skipping.
      wanted_ = produced_;
      unsigned char block[kSkipBlock];
      while (Read(block, sizeof block) != 0) {
      }
      size_ = produced_;
      // The stream is now at its end, so the next Read restarts if this offset lies before it.
      wanted_ = at;
    }
    return *size_;
  }
  void Truncate(std::uint64_t) override { ReadOnly(); }
  void Sync() override { ReadOnly(); }
  void Close() override { raw_->Close(); }
  FileIdentity Identity() override { return raw_->Identity(); }

 private:
  [[noreturn]] void ReadOnly() const {
    throw RunStop::InternalError("A compressed log is read only.");
  }
  [[noreturn]] void Damaged() const {
    throw RunStop::FileError(RunStop::kShortReadErrno, "read", path(),
                             "The compressed file is damaged.");
  }

  void Restart() {
    if (started_) inflateEnd(&stream_);
    // Also sets avail_in to 0, which discards input left from the old position; the next Inflate
    // then reads the raw file from its start.
    std::memset(&stream_, 0, sizeof stream_);
    if (inflateInit2(&stream_, kGzipWindow) != Z_OK) Damaged();
    started_ = true;
    raw_->Seek(0);
    produced_ = 0;
    ended_ = false;
  }

  // Decompresses up to `n` bytes into `out`; 0 at the end of the data.
  std::size_t Inflate(unsigned char* out, std::size_t n) {
    stream_.next_out = out;
    // zlib counts in uInt, so a larger request is cut to 1 GiB and comes back short, as Read
    // allows.
    stream_.avail_out = static_cast<uInt>(std::min<std::size_t>(n, 1u << 30));
    while (stream_.avail_out > 0 && !ended_) {
      if (stream_.avail_in == 0) {
        stream_.avail_in = static_cast<uInt>(raw_->Read(in_.get(), kInBlock));
        stream_.next_in = in_.get();
        if (stream_.avail_in == 0) {
          // The raw file ended: at a member's end that is the end, else the
          // file was cut short.
          if (!atMemberEnd_) Damaged();
          ended_ = true;
          break;
        }
      }
      // There is input to decode, so the raw file may not end again until this member does.
      atMemberEnd_ = false;
      const int status = inflate(&stream_, Z_NO_FLUSH);
      if (status == Z_STREAM_END) {
        // Another member may follow (files joined by cat).
        atMemberEnd_ = true;
        // The reset keeps next_in and avail_in, so the bytes left in the block are read as the
        // next member's header.
        if (inflateReset(&stream_) != Z_OK) Damaged();
      } else if (status != Z_OK && status != Z_BUF_ERROR) {
        Damaged();
      }
    }
    const std::size_t got = static_cast<std::size_t>(stream_.next_out - out);
    produced_ += got;
    return got;
  }

  std::unique_ptr<File> raw_;
  std::unique_ptr<unsigned char[]> in_;
  z_stream stream_{};
  bool started_ = false;
  bool ended_ = false;
  bool atMemberEnd_ = false;
  std::uint64_t produced_ = 0;  // decompressed bytes handed out since the start
  std::uint64_t wanted_ = 0;    // where the next read begins
  // Empty until the first Size, which has to decompress to the end; later calls reuse the result.
  std::optional<std::uint64_t> size_;
};

}  // namespace

bool GzipAvailable() { return true; }

std::unique_ptr<File> OpenGzipView(std::unique_ptr<File> raw) {
  return std::make_unique<GzipView>(std::move(raw));
}

}  // namespace zrp
