// The file system of the host, with paths used as they are.
#pragma once

#include "platform/file_system.h"

namespace zrp {

class PosixFileSystem : public FileSystem {
 public:
  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, int* error) override;
  int MakeDir(std::string_view path) override;
  int Remove(std::string_view path) override;
  int Rename(std::string_view from, std::string_view to) override;
  bool Exists(std::string_view path) override;
  int List(std::string_view path, std::vector<std::string>* names) override;
  void SyncDir(std::string_view path) override;
  int Stat(std::string_view path, FileStamp* stamp) override;
  // Looks many up on a few threads at once (each a plain lstat): a check of
  // the stamps of a whole site is bound by the system calls alone.
  void StatMany(std::span<const std::string> paths, std::span<FileStamp> stamps,
                std::span<int> errors) override;

  // Opens the host path `host` and reports errors under `shown`, the
  // program's spelling of it. Used by the DOS path layer.
  std::unique_ptr<File> OpenAs(std::string_view host, std::string_view shown, OpenMode mode,
                               int* error);
};

}  // namespace zrp
