// The modern site's pages as files below one folder, written on threads of
// their own: making the files is most of the site's time, and the next
// pages are made meanwhile. There are a few such threads when the file
// system gives each one of its own (the host's does), else one. A page's
// path ("players/p1.html") has "/" between its folders; the folders are made
// on the way.
//
// The rules the threads keep:
// - A folder's pages always go to the same thread, so the pages of a path
//   are written in the order given (the last one given is what stays), and
//   no two threads make files in one folder.
// - At most kInFlight bytes wait; Write waits while they do.
// - The file system given is used by one thread at a time: whoever else uses
//   it while pages are written holds FileSystemLock().
// - An error stops the writers: the pages given before the one that failed
//   are still written, those given after it are dropped unless a thread had
//   written them already. The next Write (or Finish) throws that page's
//   error, after the writers have stopped; with several failing pages, the
//   one given first. Without threads a failing page's Write throws its own
//   error, so the run ends as it would with them.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/file_system.h"
#include "platform/text_writer.h"
#include "site/site_builder.h"

namespace zrp::site {

struct PageFolder {
  std::string path;  // of the folder that holds the pages, as the file system names it
  char separator = '/';
  std::string lineEnd = "\n";  // of the TextWriters that write the pages
  // Writes a page only when its bytes change (see TextWriter::SetUpdating).
  bool updating = false;
  // The writing threads: 0 as the machine's cores allow (at most
  // kMostThreads), else at most this many; fewer when the file system cannot
  // give each its own.
  unsigned threads = 0;
};

class FileSiteWriter : public SiteWriter {
 public:
  static constexpr std::size_t kInFlight = 1 << 20;
  // The folders a writer remembers having made (it makes the others again).
  static constexpr std::size_t kFoldersKept = 64;
  static constexpr unsigned kMostThreads = 3;

  // `fs` must outlive the writer. When no thread can be started, each page
  // is written by Write itself. `turn`, when given, is the lock that every
  // user of `fs` holds (the run's, which the store's and the site cache's
  // SQLite files take too, even from inside it); else the writer has its own.
  FileSiteWriter(FileSystem& fs, PageFolder folder, std::recursive_mutex* turn = nullptr);
  // Writes what is still queued (after an error elsewhere: what the run
  // made stays), without reporting errors.
  ~FileSiteWriter() override;
  FileSiteWriter(const FileSiteWriter&) = delete;
  FileSiteWriter& operator=(const FileSiteWriter&) = delete;

  // Queues the page; throws a writer's error (a RunStop) as above.
  void Write(std::string_view path, std::string_view bytes) override;
  bool Has(std::string_view path) override;
  // Only for a page that is not written in this run.
  void Remove(std::string_view path) override;

  // Waits for every page to be written; throws the error as above.
  void Finish();

  // Held by whoever else uses the file system while pages are written.
  std::recursive_mutex& FileSystemLock() { return fileSystem_; }

 private:
  struct Page {
    std::string path, bytes;
    std::uint64_t order;  // of the Write calls
  };
  // A writing thread, its pages and what it writes them with. Only the
  // first uses the file system given; the others have their own.
  struct Worker {
    Worker(const PageFolder& folder, FileSystem* files);
    FileSystem* fs;
    std::unique_ptr<FileSystem> own;  // fs, when it is its own
    TextWriter page;
    std::set<std::string> made;  // folders made or found
    std::deque<Page> queue;      // guarded by mutex_, as is idle
    bool idle = false;           // waits for pages
    std::condition_variable work;
    std::thread thread;  // last: it starts when the rest is made
  };

  void Stop();
  // Stops the writers and throws the error, when there is one.
  void StopOnError(std::unique_lock<std::mutex>& lock);
  void Work(Worker& w);
  void WriteNow(Worker& w, std::string_view path, std::string_view bytes, bool threaded);
  std::string Below(Worker* w, std::string_view path);

  FileSystem& fs_;
  const PageFolder folder_;
  std::recursive_mutex ownTurn_;      // the lock of fs_ when none is given
  std::recursive_mutex& fileSystem_;  // the lock of fs_
  std::mutex mutex_;                  // guards what follows and the writers' queues
  std::condition_variable space_;
  std::size_t waiting_ = 0;  // bytes queued and not written yet
  bool full_ = false;        // Write waits for space
  bool done_ = false;
  std::uint64_t given_ = 0;  // pages given so far
  // The first page given that failed (set under mutex_).
  std::atomic<std::uint64_t> failedAt_{UINT64_MAX};
  std::exception_ptr error_;
  bool failed_ = false;  // the writers stopped on error_ (the caller's thread alone)
  std::vector<std::unique_ptr<Worker>> workers_;  // last: their threads start when the rest is made
};

}  // namespace zrp::site
