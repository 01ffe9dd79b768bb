// The file system of the host, with paths used as they are.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace zrp {

class PosixFileSystem : public FileSystem {
 public:
  PosixFileSystem() = default;
  ~PosixFileSystem() override;
  PosixFileSystem(const PosixFileSystem&) = delete;
  PosixFileSystem& operator=(const PosixFileSystem&) = delete;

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
  int RenameNoReplace(std::string_view from, std::string_view to) override;
  void RefuseLinksBelow(std::string_view root) override;
  bool IsLink(std::string_view path) override;
  std::string_view FileKind(std::string_view path) override;
  std::unique_ptr<FileSystem> ForAnotherThread() override;
  std::string WorkingFolder() override;

  // Opens the host path `host` and reports errors under `shown`, the
  // program's spelling of it. Used by the DOS path layer.
  std::unique_ptr<File> OpenAs(std::string_view host, std::string_view shown, OpenMode mode,
                               int* error);

 private:
  class Place;
  // `path` without "." parts and doubled or final separators ("." when empty).
  static std::string Plain(std::string_view path);
  // Opens the directory `path` for reading: a descriptor, or -1 and *error.
  int OpenDir(std::string_view path, int* error);

  // Closes the folder handles kept for the root and the last folder.
  void ForgetFolders();

  std::string root_;    // see RefuseLinksBelow; empty: none
  int rootFd_ = -1;     // the root, opened at first use
  std::string folder_;  // the folder below the root used last, and its handle
  int folderFd_ = -1;
};

}  // namespace zrp
