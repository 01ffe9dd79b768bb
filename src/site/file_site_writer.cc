#include "site/file_site_writer.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <system_error>
#include <utility>

#include "platform/run_stop.h"

namespace zrp::site {

namespace {

// Makes the folder `path` unless it is there. A folder that cannot be made
// stops the run with that error, not with the later one of a page that
// cannot be made in it.
void MakeFolder(FileSystem& fs, const std::string& path) {
  const int error = fs.MakeDir(path);
  if (error != 0 && error != EEXIST && !fs.Exists(path)) {
    throw RunStop::FileError(error, "create", path);
  }
}

}  // namespace

FileSiteWriter::Worker::Worker(const PageFolder& folder, FileSystem* files)
    : fs(files), page(folder.lineEnd) {
  page.SetUpdating(folder.updating);
}

FileSiteWriter::FileSiteWriter(FileSystem& fs, PageFolder folder, std::recursive_mutex* turn)
    : fs_(fs), folder_(std::move(folder)), fileSystem_(turn ? *turn : ownTurn_) {
  // Beside the thread that makes the pages; one on a machine of two cores.
  unsigned wanted = folder_.threads;
  if (wanted == 0) {
    const unsigned cores = std::thread::hardware_concurrency();
    wanted = cores > 2 ? std::min(cores - 1, kMostThreads) : 1;
  }
  workers_.push_back(std::make_unique<Worker>(folder_, &fs_));
  while (workers_.size() < wanted) {
    std::unique_ptr<FileSystem> own = fs_.ForAnotherThread();
    if (!own) break;
    workers_.push_back(std::make_unique<Worker>(folder_, own.get()));
    workers_.back()->own = std::move(own);
  }
  try {
    for (auto& worker : workers_) {
      Worker* w = worker.get();
      w->thread = std::thread([this, w] { Work(*w); });
    }
  } catch (const std::system_error&) {
    // No threads to be had: the pages are written as they come.
    Stop();
    workers_.resize(1);
    done_ = false;
  }
}

FileSiteWriter::~FileSiteWriter() { Stop(); }

void FileSiteWriter::Write(std::string_view path, std::string_view bytes) {
  if (failed_) std::rethrow_exception(error_);
  // A folder's pages go to one thread: threads that make files in one
  // folder wait on each other for its lock in the kernel.
  const std::size_t slash = path.rfind('/');
  const std::string_view folder = path.substr(0, slash == std::string_view::npos ? 0 : slash);
  Worker& w =
      *workers_[workers_.size() == 1 ? 0 : std::hash<std::string_view>{}(folder) % workers_.size()];
  if (!w.thread.joinable()) {
    WriteNow(w, path, bytes, false);
    return;
  }
  Page page{std::string(path), std::string(bytes), 0};
  std::unique_lock<std::mutex> lock(mutex_);
  if (waiting_ >= kInFlight) {
    // Full: on until the writers have taken all but a half.
    full_ = true;
    space_.wait(lock, [&] { return !full_ || error_; });
  }
  StopOnError(lock);
  waiting_ += page.bytes.size();
  page.order = given_++;
  w.queue.push_back(std::move(page));
  // A writer is woken only when it has nothing left to write.
  const bool wake = w.idle;
  w.idle = false;
  lock.unlock();
  if (wake) w.work.notify_one();
}

bool FileSiteWriter::Has(std::string_view path) {
  std::lock_guard files(fileSystem_);
  return fs_.Exists(Below(nullptr, path));
}

void FileSiteWriter::Remove(std::string_view path) {
  std::lock_guard files(fileSystem_);
  (void)fs_.Remove(Below(nullptr, path));
}

void FileSiteWriter::Finish() {
  Stop();
  if (error_) {
    failed_ = true;
    std::rethrow_exception(error_);
  }
}

void FileSiteWriter::Stop() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    done_ = true;
  }
  for (auto& w : workers_) w->work.notify_one();
  for (auto& w : workers_) {
    if (w->thread.joinable()) w->thread.join();
  }
}

void FileSiteWriter::StopOnError(std::unique_lock<std::mutex>& lock) {
  if (!error_) return;
  // The writers still write the pages given before the one that failed: a
  // page given earlier may fail too, and its error is the one to report.
  lock.unlock();
  Stop();
  failed_ = true;
  std::rethrow_exception(error_);
}

// After an error every writer still writes the pages given before the one
// that failed, and drops the others.
void FileSiteWriter::Work(Worker& w) {
  std::deque<Page> pages;
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (w.queue.empty()) {
      if (done_) return;
      w.idle = true;
      w.work.wait(lock, [&] { return !w.queue.empty() || done_; });
      continue;
    }
    // All that waits, taken at once.
    pages.swap(w.queue);
    lock.unlock();
    std::size_t written = 0;
    for (Page& page : pages) {
      written += page.bytes.size();
      if (page.order > failedAt_.load()) continue;
      try {
        WriteNow(w, page.path, page.bytes, true);
      } catch (...) {
        lock.lock();
        // The error of the first page given that failed is the run's.
        if (page.order < failedAt_.load()) {
          failedAt_.store(page.order);
          error_ = std::current_exception();
        }
        space_.notify_all();
        lock.unlock();
      }
      page = Page();
    }
    pages.clear();
    lock.lock();
    waiting_ -= written;
    if (full_ && waiting_ < kInFlight / 2) {
      full_ = false;
      space_.notify_all();
    }
  }
}

// `threaded`: written by w's thread while others use the file system given.
// An updating writer uses it while it writes (it reads the old file); else
// only to make the file. A file system of its own is w's alone.
void FileSiteWriter::WriteNow(Worker& w, std::string_view path, std::string_view bytes,
                              bool threaded) {
  const bool shared = threaded && !w.own;
  std::unique_lock files(fileSystem_, std::defer_lock);
  if (shared) files.lock();
  w.page.Create(*w.fs, Below(&w, path));
  if (shared && !w.page.updating()) files.unlock();
  w.page.Write(bytes);
  w.page.Close();
}

// The page's path below the folder with the file system's separators; with a
// writer, its folders are made on the way (by that writer).
std::string FileSiteWriter::Below(Worker* w, std::string_view path) {
  std::string full = folder_.path;
  std::size_t from = 0;
  for (std::size_t slash = path.find('/'); slash != std::string_view::npos;
       slash = path.find('/', from)) {
    full += folder_.separator;
    full.append(path.substr(from, slash - from));
    if (w && !w->made.contains(full)) {
      MakeFolder(*w->fs, full);
      // The folders come one after another (a game's pages are given
      // together): those of the last few are enough to remember.
      if (w->made.size() >= kFoldersKept) w->made.clear();
      w->made.insert(full);
    }
    from = slash + 1;
  }
  full += folder_.separator;
  full.append(path.substr(from));
  return full;
}

}  // namespace zrp::site
