// The file system of a Windows host, through the Win32 API. Its path rules
// are the DOS build's own: "\" and "/" both separate, names are found in any
// letter case, and a file or folder that the program makes gets its name in
// capitals (a-z only), as the DOS path layer of the POSIX build gives it.
//
// Names are converted from the program's bytes by WideName; a path that no
// Windows file can have (see windows_names.h) is reported as missing
// (ENOENT), never handed to Windows, so that "NUL" or "GAMES.LOG." cannot name
// a device or another file. A long path (from kLongPath characters on) is
// made absolute and given the "\\?\" prefix, so that it is not cut at 260.
//
// Files are opened sharing reading, writing and deleting with others: the
// game server may be writing the log that the program reads, and a web
// server may be reading a page that the program replaces. Errors are given
// as the errno values of the POSIX build.
//
// Links below the folder of RefuseLinksBelow are reparse points (symbolic
// links, junctions): every folder on the way to a path below it is opened
// without following one and held open, so that it cannot be swapped for a
// link while the operation runs (those of the last one stay held until
// another folder is walked, one of them is moved, or the file system ends);
// a file there is opened with
// FILE_FLAG_OPEN_REPARSE_POINT. Only files on the disk open: a pipe or a
// device fails as a FIFO does in the POSIX build.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace zrp {

class WindowsFileSystem : public FileSystem {
 public:
  // Paths of this many wide characters and more get the "\\?\" prefix.
  static constexpr std::size_t kLongPath = 240;

  WindowsFileSystem() = default;
  ~WindowsFileSystem() override;
  WindowsFileSystem(const WindowsFileSystem&) = delete;
  WindowsFileSystem& operator=(const WindowsFileSystem&) = delete;

  std::unique_ptr<File> Open(std::string_view path, OpenMode mode, int* error) override;
  int MakeDir(std::string_view path) override;
  int Remove(std::string_view path) override;
  int Rename(std::string_view from, std::string_view to) override;
  bool Exists(std::string_view path) override;
  int List(std::string_view path, std::vector<std::string>* names) override;
  void SyncDir(std::string_view path) override;
  // The stamp's mtime is the last write time, its ctime the creation time (a
  // file put in a page's place is a new file); the inode is not known (0).
  int Stat(std::string_view path, FileStamp* stamp) override;
  int RenameNoReplace(std::string_view from, std::string_view to) override;
  void RefuseLinksBelow(std::string_view root) override;
  bool IsLink(std::string_view path) override;
  std::string_view FileKind(std::string_view path) override;

 private:
  class Walk;
  // Rename (`replace` true) and RenameNoReplace.
  int Move(std::string_view from, std::string_view to, bool replace);
  // The parts of the folder of RefuseLinksBelow ("." and empty ones left
  // out); none when links are followed everywhere.
  std::vector<std::string> root_;
  bool rootAtTop_ = false;  // the root starts with a separator
  // The folders of the last walk below the root, held open (see Walk).
  std::vector<void*> held_;
  std::string heldFolder_;
  void ForgetFolders();
  void LetGoOf(std::string_view path);
};

// The errno value of the POSIX build that stands for Win32 error `code`.
int ErrnoOf(unsigned long code);

}  // namespace zrp
