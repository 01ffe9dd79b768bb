#include "store/sqlite_vfs.h"

#include <sqlite3.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/file_system.h"
#include "platform/run_stop.h"

namespace zrp::store {

namespace {

// The bytes of a database file that SQLite's own file access locks (the
// page that holds them is never used): one to announce a writer that waits
// for the readers to go, one for the writer, and a range for the readers.
constexpr std::uint64_t kPendingByte = 0x40000000;
constexpr std::uint64_t kReservedByte = kPendingByte + 1;
constexpr std::uint64_t kSharedFirst = kPendingByte + 2;
constexpr std::uint64_t kSharedSize = 510;

// The bytes of the "-shm" file that it locks: one per lock of the WAL, and
// after them the one that tells whether any connection has the file open
// (whoever finds it unlocked is the first and clears the file).
constexpr std::uint64_t kShmLockBase = (22 + SQLITE_SHM_NLOCK) * 4;
constexpr std::uint64_t kShmInUse = kShmLockBase + SQLITE_SHM_NLOCK;

// The pages in which the "-shm" file grows: each gets a byte written, so
// that a full disk fails the write rather than a later touch of the memory.
constexpr std::uint64_t kShmPage = 4096;

constexpr int kMaxPath = 1024;

struct Context {
  FileSystem* fs = nullptr;
  std::recursive_mutex* turn = nullptr;  // held around each use of fs, when set
  sqlite3_vfs* host = nullptr;           // SQLite's own, for temporary files, time and sleep
  std::string name;
  sqlite3_vfs vfs{};
};

Context& ContextOf(sqlite3_vfs* vfs) { return *static_cast<Context*>(vfs->pAppData); }

// Holds the context's turn, when it has one.
class Turn {
 public:
  explicit Turn(Context& context) : turn_(context.turn) {
    if (turn_) turn_->lock();
  }
  ~Turn() {
    if (turn_) turn_->unlock();
  }
  Turn(const Turn&) = delete;
  Turn& operator=(const Turn&) = delete;

 private:
  std::recursive_mutex* turn_;
};

// The WAL's shared memory of one connection: its own open "-shm" file and
// the regions mapped so far. Each connection locks through its own open
// file, so connections of one process keep each other out as programs do.
struct SharedMemory {
  std::unique_ptr<File> file;
  std::string path;
  std::size_t regionSize = 0;
  std::vector<void*> regions;
  unsigned shared = 0;  // the locks held, one bit each
  unsigned exclusive = 0;
};

// What the VFS keeps of one open file.
struct OpenState {
  Context* context = nullptr;
  std::unique_ptr<File> file;
  std::string path;
  bool deleteOnClose = false;
  int level = SQLITE_LOCK_NONE;  // as SQLite asked for it
  bool pending = false;          // the locks held on the database's lock bytes
  bool reserved = false;
  bool sharedRange = false;
  bool exclusiveRange = false;
  std::unique_ptr<SharedMemory> shm;
};

// The object SQLite allocates for an open file (szOsFile bytes); its
// methods reach the state through it.
struct Handle {
  sqlite3_file base;
  OpenState* state;
};
static_assert(std::is_standard_layout_v<Handle>);

OpenState& StateOf(sqlite3_file* file) { return *reinterpret_cast<Handle*>(file)->state; }

// Runs `f`, turning what it throws into SQLite's code: `failure`, or
// SQLITE_FULL for a full disk. Nothing may be thrown through SQLite.
template <typename F>
int Guarded(int failure, F&& f) {
  try {
    return f();
  } catch (const RunStop& stop) {
    return stop.exit_code() == ENOSPC ? SQLITE_FULL : failure;
  } catch (const std::bad_alloc&) {
    return SQLITE_NOMEM;
  } catch (...) {
    return failure;
  }
}

void LetGo(File& file, bool& held, std::uint64_t offset, std::uint64_t length) {
  if (!held) return;
  file.Unlock(offset, length);
  held = false;
}

// The database file's locks, in the order of SQLite's own file access: a
// reader passes the pending byte to take the readers' range; a writer takes
// the reserved byte; a commit takes the pending byte and then the whole
// readers' range, once every reader has gone.
int Lock(sqlite3_file* handle, int level) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_LOCK, [&] {
    if (s.level >= level) return SQLITE_OK;
    File& file = *s.file;
    if (level == SQLITE_LOCK_SHARED) {
      if (!file.TryLock(kPendingByte, 1, LockKind::kShared)) return SQLITE_BUSY;
      const bool got = file.TryLock(kSharedFirst, kSharedSize, LockKind::kShared);
      file.Unlock(kPendingByte, 1);
      if (!got) return SQLITE_BUSY;
      s.sharedRange = true;
      s.level = SQLITE_LOCK_SHARED;
      return SQLITE_OK;
    }
    if (level == SQLITE_LOCK_RESERVED) {
      if (!file.TryLock(kReservedByte, 1, LockKind::kExclusive)) return SQLITE_BUSY;
      s.reserved = true;
      s.level = SQLITE_LOCK_RESERVED;
      return SQLITE_OK;
    }
    // EXCLUSIVE (SQLite asks for PENDING only through it).
    if (!s.pending) {
      if (!file.TryLock(kPendingByte, 1, LockKind::kExclusive)) return SQLITE_BUSY;
      s.pending = true;
      s.level = SQLITE_LOCK_PENDING;
    }
    // No new reader passes the pending byte now; the range changes from
    // shared to exclusive in two steps, as some systems need.
    LetGo(file, s.sharedRange, kSharedFirst, kSharedSize);
    if (file.TryLock(kSharedFirst, kSharedSize, LockKind::kExclusive)) {
      s.exclusiveRange = true;
      s.level = SQLITE_LOCK_EXCLUSIVE;
      return SQLITE_OK;
    }
    if (!file.TryLock(kSharedFirst, kSharedSize, LockKind::kShared)) return SQLITE_IOERR_LOCK;
    s.sharedRange = true;
    return SQLITE_BUSY;
  });
}

int Unlock(sqlite3_file* handle, int level) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_UNLOCK, [&] {
    if (s.level <= level) return SQLITE_OK;
    File& file = *s.file;
    if (level == SQLITE_LOCK_SHARED && s.exclusiveRange) {
      LetGo(file, s.exclusiveRange, kSharedFirst, kSharedSize);
      if (!file.TryLock(kSharedFirst, kSharedSize, LockKind::kShared)) return SQLITE_IOERR_RDLOCK;
      s.sharedRange = true;
    }
    LetGo(file, s.pending, kPendingByte, 1);
    LetGo(file, s.reserved, kReservedByte, 1);
    if (level == SQLITE_LOCK_NONE) {
      LetGo(file, s.sharedRange, kSharedFirst, kSharedSize);
      LetGo(file, s.exclusiveRange, kSharedFirst, kSharedSize);
    }
    s.level = level;
    return SQLITE_OK;
  });
}

// Whether any connection holds the reserved byte: a journal left beside the
// file with no writer is one to roll back.
int CheckReservedLock(sqlite3_file* handle, int* out) {
  OpenState& s = StateOf(handle);
  *out = 0;
  return Guarded(SQLITE_IOERR_CHECKRESERVEDLOCK, [&] {
    if (s.reserved || s.level >= SQLITE_LOCK_RESERVED) {
      *out = 1;
    } else if (s.file->TryLock(kReservedByte, 1, LockKind::kShared)) {
      s.file->Unlock(kReservedByte, 1);
    } else {
      *out = 1;
    }
    return SQLITE_OK;
  });
}

int Read(sqlite3_file* handle, void* buffer, int amount, sqlite3_int64 offset) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_READ, [&] {
    const auto want = static_cast<std::size_t>(amount);
    std::size_t got = s.file->ReadAt(static_cast<std::uint64_t>(offset), buffer, want);
    if (got == want) return SQLITE_OK;
    // SQLite reads past the end on purpose and expects zeros there.
    std::memset(static_cast<char*>(buffer) + got, 0, want - got);
    return SQLITE_IOERR_SHORT_READ;
  });
}

int Write(sqlite3_file* handle, const void* data, int amount, sqlite3_int64 offset) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_WRITE, [&] {
    s.file->WriteAt(static_cast<std::uint64_t>(offset), data, static_cast<std::size_t>(amount));
    return SQLITE_OK;
  });
}

int Truncate(sqlite3_file* handle, sqlite3_int64 size) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_TRUNCATE, [&] {
    s.file->Truncate(static_cast<std::uint64_t>(size));
    return SQLITE_OK;
  });
}

int Sync(sqlite3_file* handle, int /*flags*/) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_FSYNC, [&] {
    s.file->Sync();
    return SQLITE_OK;
  });
}

int FileSize(sqlite3_file* handle, sqlite3_int64* size) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_FSTAT, [&] {
    *size = static_cast<sqlite3_int64>(s.file->Size());
    return SQLITE_OK;
  });
}

int FileControl(sqlite3_file* /*handle*/, int /*op*/, void* /*arg*/) { return SQLITE_NOTFOUND; }

// As SQLite's own file access says of a host's disk.
int SectorSize(sqlite3_file* /*handle*/) { return 4096; }
int DeviceCharacteristics(sqlite3_file* /*handle*/) { return SQLITE_IOCAP_POWERSAFE_OVERWRITE; }

// Opens the connection's "-shm" file. The first connection of all (the
// in-use byte unlocked) clears what an earlier one left: the WAL's index
// is then built again from the WAL.
int OpenSharedMemory(OpenState& s) {
  auto shm = std::make_unique<SharedMemory>();
  shm->path = s.path + "-shm";
  {
    Turn turn(*s.context);
    shm->file = OpenOrStop(*s.context->fs, shm->path, OpenMode::kUpdate);
  }
  File& file = *shm->file;
  if (file.TryLock(kShmInUse, 1, LockKind::kExclusive)) {
    file.Truncate(0);
    file.Unlock(kShmInUse, 1);
  }
  if (!file.TryLock(kShmInUse, 1, LockKind::kShared)) return SQLITE_BUSY;
  s.shm = std::move(shm);
  return SQLITE_OK;
}

int ShmMap(sqlite3_file* handle, int region, int regionSize, int extend, void volatile** out) {
  OpenState& s = StateOf(handle);
  *out = nullptr;
  return Guarded(SQLITE_IOERR_SHMMAP, [&] {
    if (!s.shm) {
      if (int code = OpenSharedMemory(s); code != SQLITE_OK) return code;
      s.shm->regionSize = static_cast<std::size_t>(regionSize);
    }
    SharedMemory& shm = *s.shm;
    const auto index = static_cast<std::size_t>(region);
    if (index < shm.regions.size()) {
      *out = shm.regions[index];
      return SQLITE_OK;
    }
    const std::uint64_t needed = static_cast<std::uint64_t>(index + 1) * shm.regionSize;
    const std::uint64_t size = shm.file->Size();
    if (size < needed) {
      if (!extend) return SQLITE_OK;
      for (std::uint64_t page = size / kShmPage; page < needed / kShmPage; ++page) {
        shm.file->WriteAt(page * kShmPage + kShmPage - 1, "", 1);
      }
    }
    while (shm.regions.size() <= index) {
      const std::uint64_t at = static_cast<std::uint64_t>(shm.regions.size()) * shm.regionSize;
      shm.regions.push_back(shm.file->MapShared(at, shm.regionSize));
    }
    *out = shm.regions[index];
    return SQLITE_OK;
  });
}

int ShmLock(sqlite3_file* handle, int offset, int n, int flags) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_SHMLOCK, [&] {
    if (!s.shm) return SQLITE_IOERR_SHMLOCK;
    SharedMemory& shm = *s.shm;
    File& file = *shm.file;
    const auto slot = [](int i) { return kShmLockBase + static_cast<std::uint64_t>(i); };
    if (flags & SQLITE_SHM_UNLOCK) {
      for (int i = offset; i < offset + n; ++i) {
        const unsigned bit = 1u << i;
        if ((shm.shared | shm.exclusive) & bit) file.Unlock(slot(i), 1);
        shm.shared &= ~bit;
        shm.exclusive &= ~bit;
      }
      return SQLITE_OK;
    }
    const bool exclusive = (flags & SQLITE_SHM_EXCLUSIVE) != 0;
    unsigned& held = exclusive ? shm.exclusive : shm.shared;
    unsigned& other = exclusive ? shm.shared : shm.exclusive;
    unsigned taken = 0;
    for (int i = offset; i < offset + n; ++i) {
      const unsigned bit = 1u << i;
      if (held & bit) continue;
      if (other & bit) {
        file.Unlock(slot(i), 1);
        other &= ~bit;
      }
      if (!file.TryLock(slot(i), 1, exclusive ? LockKind::kExclusive : LockKind::kShared)) {
        // All of them or none.
        for (int j = offset; j < i; ++j) {
          if (taken & (1u << j)) file.Unlock(slot(j), 1);
        }
        held &= ~taken;
        return SQLITE_BUSY;
      }
      taken |= bit;
      held |= bit;
    }
    return SQLITE_OK;
  });
}

void ShmBarrier(sqlite3_file* /*handle*/) { std::atomic_thread_fence(std::memory_order_seq_cst); }

void DropSharedMemory(OpenState& s) {
  if (!s.shm) return;
  std::unique_ptr<SharedMemory> shm = std::move(s.shm);
  for (void* region : shm->regions) shm->file->Unmap(region, shm->regionSize);
  shm->file->Close();  // lets go of its locks
}

int ShmUnmap(sqlite3_file* handle, int deleteFile) {
  OpenState& s = StateOf(handle);
  return Guarded(SQLITE_IOERR_SHMMAP, [&] {
    if (!s.shm) return SQLITE_OK;
    std::string path = s.shm->path;
    DropSharedMemory(s);
    // SQLite asks for it only when it holds the database alone.
    if (deleteFile) {
      Turn turn(*s.context);
      s.context->fs->Remove(path);
    }
    return SQLITE_OK;
  });
}

int Close(sqlite3_file* handle) {
  auto* h = reinterpret_cast<Handle*>(handle);
  std::unique_ptr<OpenState> s(h->state);
  h->state = nullptr;
  h->base.pMethods = nullptr;
  return Guarded(SQLITE_IOERR_CLOSE, [&] {
    int code = SQLITE_OK;
    try {
      DropSharedMemory(*s);
    } catch (...) {
      code = SQLITE_IOERR_CLOSE;
    }
    s->file->Close();
    if (s->deleteOnClose) {
      Turn turn(*s->context);
      s->context->fs->Remove(s->path);
    }
    return code;
  });
}

constexpr sqlite3_io_methods kMethods = {
    2,  // with shared memory, without memory-mapped reads
    Close,       Read,       Write,
    Truncate,    Sync,       FileSize,
    Lock,        Unlock,     CheckReservedLock,
    FileControl, SectorSize, DeviceCharacteristics,
    ShmMap,      ShmLock,    ShmBarrier,
    ShmUnmap,    nullptr,    nullptr,
};

int Open(sqlite3_vfs* vfs, const char* name, sqlite3_file* file, int flags, int* outFlags) {
  Context& context = ContextOf(vfs);
  file->pMethods = nullptr;
  if (!name) return context.host->xOpen(context.host, name, file, flags, outFlags);
  return Guarded(SQLITE_CANTOPEN, [&] {
    OpenMode mode = (flags & SQLITE_OPEN_READONLY) ? OpenMode::kRead
                    : (flags & SQLITE_OPEN_CREATE) ? OpenMode::kUpdate
                                                   : OpenMode::kReadWrite;
    Turn turn(context);
    if ((flags & SQLITE_OPEN_EXCLUSIVE) && context.fs->Exists(name)) return SQLITE_CANTOPEN;
    int error = 0;
    std::unique_ptr<File> opened = context.fs->Open(name, mode, &error);
    if (!opened) return SQLITE_CANTOPEN;
    auto state = std::make_unique<OpenState>();
    state->context = &context;
    state->file = std::move(opened);
    state->path = name;
    state->deleteOnClose = (flags & SQLITE_OPEN_DELETEONCLOSE) != 0;
    auto* h = reinterpret_cast<Handle*>(file);
    h->state = state.release();
    h->base.pMethods = &kMethods;
    if (outFlags) *outFlags = flags;
    return SQLITE_OK;
  });
}

std::string_view FolderOf(std::string_view path) {
  const std::size_t end = path.find_last_of("/\\");
  if (end == std::string_view::npos) return ".";
  return end == 0 ? path.substr(0, 1) : path.substr(0, end);
}

int Delete(sqlite3_vfs* vfs, const char* name, int syncFolder) {
  Context& context = ContextOf(vfs);
  return Guarded(SQLITE_IOERR_DELETE, [&] {
    Turn turn(context);
    int error = context.fs->Remove(name);
    if (error == ENOENT) return SQLITE_IOERR_DELETE_NOENT;
    if (error != 0) return SQLITE_IOERR_DELETE;
    if (syncFolder) context.fs->SyncDir(FolderOf(name));
    return SQLITE_OK;
  });
}

// An empty file counts as none, as SQLite's own file access has it (a
// journal truncated to nothing is no journal).
int Access(sqlite3_vfs* vfs, const char* name, int flags, int* out) {
  Context& context = ContextOf(vfs);
  *out = 0;
  return Guarded(SQLITE_IOERR_ACCESS, [&] {
    Turn turn(context);
    FileStamp stamp;
    if (context.fs->Stat(name, &stamp) != 0) return SQLITE_OK;
    *out = flags == SQLITE_ACCESS_EXISTS ? stamp.size > 0 : 1;
    return SQLITE_OK;
  });
}

// The path as the program spells it: the FileSystem resolves it.
int FullPathname(sqlite3_vfs* /*vfs*/, const char* name, int size, char* out) {
  const std::size_t length = std::strlen(name);
  if (length + 1 > static_cast<std::size_t>(size)) return SQLITE_CANTOPEN;
  std::memcpy(out, name, length + 1);
  return SQLITE_OK;
}

void* DlOpen(sqlite3_vfs* vfs, const char* name) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  return host->xDlOpen(host, name);
}
void DlError(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  host->xDlError(host, size, out);
}
void (*DlSym(sqlite3_vfs* vfs, void* library, const char* symbol))(void) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  return host->xDlSym(host, library, symbol);
}
void DlClose(sqlite3_vfs* vfs, void* library) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  host->xDlClose(host, library);
}
int Randomness(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  return host->xRandomness(host, size, out);
}
int SleepFor(sqlite3_vfs* vfs, int microseconds) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  return host->xSleep(host, microseconds);
}
int CurrentTime(sqlite3_vfs* vfs, double* now) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  return host->xCurrentTime(host, now);
}
int LastError(sqlite3_vfs* vfs, int size, char* out) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  return host->xGetLastError ? host->xGetLastError(host, size, out) : 0;
}
int CurrentTimeInt64(sqlite3_vfs* vfs, sqlite3_int64* now) {
  sqlite3_vfs* host = ContextOf(vfs).host;
  if (host->iVersion >= 2 && host->xCurrentTimeInt64) return host->xCurrentTimeInt64(host, now);
  double days = 0;
  int code = host->xCurrentTime(host, &days);
  *now = static_cast<sqlite3_int64>(days * 86400000.0);
  return code;
}

std::atomic<unsigned> vfsCount{0};

}  // namespace

struct FileSystemVfs::Impl {
  Context context;
};

FileSystemVfs::FileSystemVfs(FileSystem& fs, std::recursive_mutex* turn)
    : impl_(std::make_unique<Impl>()) {
  Context& c = impl_->context;
  c.fs = &fs;
  c.turn = turn;
  c.host = sqlite3_vfs_find(nullptr);
  if (!c.host) throw RunStop::InternalError("Store error: SQLite has no file access");
  c.name = "zrp-fs-" + std::to_string(++vfsCount);
  sqlite3_vfs& v = c.vfs;
  v.iVersion = 2;
  // Room for SQLite's own temporary files, which use the same object.
  v.szOsFile = std::max(static_cast<int>(sizeof(Handle)), c.host->szOsFile);
  v.mxPathname = kMaxPath;
  v.zName = c.name.c_str();
  v.pAppData = &c;
  v.xOpen = Open;
  v.xDelete = Delete;
  v.xAccess = Access;
  v.xFullPathname = FullPathname;
  v.xDlOpen = DlOpen;
  v.xDlError = DlError;
  v.xDlSym = DlSym;
  v.xDlClose = DlClose;
  v.xRandomness = Randomness;
  v.xSleep = SleepFor;
  v.xCurrentTime = CurrentTime;
  v.xGetLastError = LastError;
  v.xCurrentTimeInt64 = CurrentTimeInt64;
  if (int code = sqlite3_vfs_register(&v, 0); code != SQLITE_OK) {
    throw RunStop::InternalError(std::string("Store error: ") + sqlite3_errstr(code));
  }
}

FileSystemVfs::~FileSystemVfs() { sqlite3_vfs_unregister(&impl_->context.vfs); }

const char* FileSystemVfs::name() const { return impl_->context.name.c_str(); }

}  // namespace zrp::store
