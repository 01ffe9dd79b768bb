// The Windows platform layer on the host's file system (under Wine in CI).
// Each test works in a fresh folder, which is also the working folder.
#include "platform/windows/windows_file_system.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/file_system_checks_test.h"
#include "platform/native.h"
#include "platform/run_stop.h"
#include "platform/windows_names.h"
#include "run/program.h"

namespace zrp {
namespace {

class WindowsFileSystemTest : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    ASSERT_GT(::GetTempPathW(MAX_PATH, temp), 0u);
    wchar_t name[MAX_PATH];
    ASSERT_NE(::GetTempFileNameW(temp, L"zrp", 0, name), 0u);
    dir_ = name;
    ASSERT_TRUE(::DeleteFileW(dir_.c_str()));
    ASSERT_TRUE(::CreateDirectoryW(dir_.c_str(), nullptr));
    wchar_t here[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, here);
    before_ = here;
    ASSERT_TRUE(::SetCurrentDirectoryW(dir_.c_str()));
  }
  void TearDown() override {
    ::SetCurrentDirectoryW(before_.c_str());
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }

  void Write(std::string_view path, std::string_view bytes) {
    int error = -1;
    auto file = fs_.Open(path, OpenMode::kCreate, &error);
    ASSERT_TRUE(file) << path << ": " << error;
    file->Write(bytes.data(), bytes.size());
    file->Sync();
    file->Close();
  }
  std::string Read(std::string_view path) {
    int error = -1;
    auto file = fs_.Open(path, OpenMode::kRead, &error);
    if (!file) return "<error " + std::to_string(error) + ">";
    std::string bytes(static_cast<std::size_t>(file->Size()), '\0');
    file->ReadExactly(bytes.data(), bytes.size());
    return bytes;
  }
  std::vector<std::string> Names(std::string_view path) {
    std::vector<std::string> names;
    EXPECT_EQ(fs_.List(path, &names), 0);
    std::sort(names.begin(), names.end());
    return names;
  }
  // Removes what the test made (files, then their folders).
  void Clean(const std::vector<std::string>& files, const std::vector<std::string>& dirs) {
    for (const auto& f : files) EXPECT_EQ(fs_.Remove(f), 0) << f;
    for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) {
      std::u16string wide16 = WideName(*it);
      EXPECT_TRUE(::RemoveDirectoryW(std::wstring(wide16.begin(), wide16.end()).c_str())) << *it;
    }
  }

  WindowsFileSystem fs_;
  std::wstring dir_;
  std::wstring before_;
};

TEST_F(WindowsFileSystemTest, NamesAreFoundInAnyCaseAndMadeInCapitals) {
  ASSERT_EQ(fs_.MakeDir("logs"), 0);
  Write("logs\\index.htm", "page");
  Write("Logs/zrplog.tmp", "copy");
  EXPECT_EQ(Names(""), std::vector<std::string>{"LOGS"});
  EXPECT_EQ(Names("LOGS"), (std::vector<std::string>{"INDEX.HTM", "ZRPLOG.TMP"}));
  EXPECT_EQ(Read("LOGS\\INDEX.HTM"), "page");
  EXPECT_EQ(Read(".\\lOgS\\..\\logs\\Index.Htm"), "page");
  EXPECT_TRUE(fs_.Exists("logs/index.HTM"));
  EXPECT_EQ(fs_.MakeDir("LOGS"), EEXIST);
  // A folder along the way that is missing fails the operation, as on DOS.
  int error = 0;
  EXPECT_FALSE(fs_.Open("MISSING\\X.HTM", OpenMode::kCreate, &error));
  EXPECT_EQ(error, ENOENT);
  EXPECT_FALSE(fs_.Open("LOGS", OpenMode::kRead, &error));
  EXPECT_EQ(error, EISDIR);
  EXPECT_FALSE(fs_.Open("NOPE.LOG", OpenMode::kRead, &error));
  EXPECT_EQ(error, ENOENT);
  Clean({"LOGS\\INDEX.HTM", "LOGS\\ZRPLOG.TMP"}, {"LOGS"});
}

TEST_F(WindowsFileSystemTest, NamesThatWindowsTakesOtherwiseAreMissing) {
  Write("GAMES.LOG", "the log");
  for (const char* path : {"NUL", "CON", "nul.log", "LOGS\\AUX", "GAMES.LOG.", "GAMES.LOG ",
                           "GAMES.LOG::$DATA", "GAM?S.LOG"}) {
    SCOPED_TRACE(path);
    int error = 0;
    EXPECT_FALSE(fs_.Open(path, OpenMode::kRead, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(fs_.Open(path, OpenMode::kCreate, &error));
    EXPECT_EQ(error, ENOENT);
    EXPECT_FALSE(fs_.Exists(path));
    EXPECT_EQ(fs_.Rename("GAMES.LOG", path), ENOENT);
    EXPECT_EQ(fs_.MakeDir(path), ENOENT);
  }
  EXPECT_EQ(Names(""), std::vector<std::string>{"GAMES.LOG"});
  EXPECT_EQ(Read("GAMES.LOG"), "the log");
  Clean({"GAMES.LOG"}, {});
}

TEST_F(WindowsFileSystemTest, RenameReplacesAndFilesKeepTheirBytes) {
  Write("PAGE.TMP", "new\r\n");
  Write("PAGE.HTM", "old\r\n");
  EXPECT_EQ(fs_.Rename("page.tmp", "page.htm"), 0);
  EXPECT_EQ(Names(""), std::vector<std::string>{"PAGE.HTM"});
  EXPECT_EQ(Read("PAGE.HTM"), "new\r\n");
  EXPECT_EQ(fs_.Rename("GONE.TMP", "PAGE.HTM"), ENOENT);

  // Read and write in place; a truncate keeps the position.
  int error = 0;
  auto file = fs_.Open("PAGE.HTM", OpenMode::kReadWrite, &error);
  ASSERT_TRUE(file);
  file->Seek(3);
  file->Truncate(1);
  EXPECT_EQ(file->Size(), 1u);
  file->Write("xy", 2);
  file->Close();
  file->Close();
  EXPECT_EQ(Read("PAGE.HTM"), std::string("n\0\0xy", 5));
  fs_.SyncDir("");
  Clean({"PAGE.HTM"}, {});
}

// A file is known by its identity whatever its name: the same file opened
// twice (by another spelling of its name, too), and after a rename, is the
// same; another file with the same bytes is not.
TEST_F(WindowsFileSystemTest, AFileKeepsItsIdentityWhenRenamed) {
  Write("GAMES.LOG", "line\r\n");
  Write("COPY.LOG", "line\r\n");
  int error = 0;
  auto first = fs_.Open("GAMES.LOG", OpenMode::kRead, &error);
  auto again = fs_.Open("games.log", OpenMode::kRead, &error);
  auto other = fs_.Open("COPY.LOG", OpenMode::kRead, &error);
  ASSERT_TRUE(first && again && other);
  const FileIdentity log = first->Identity();
  EXPECT_TRUE(log.known);
  EXPECT_TRUE(log.SameFileAs(again->Identity()));
  EXPECT_FALSE(log.SameFileAs(other->Identity()));
  first->Close();
  again->Close();
  other->Close();
  EXPECT_FALSE(first->Identity().known);

  // A rotation by renaming: the old file keeps its identity under its new
  // name, and the new log is another file.
  ASSERT_EQ(fs_.Rename("GAMES.LOG", "GAMES.LOG.1"), 0);
  Write("GAMES.LOG", "line\r\n");
  auto renamed = fs_.Open("GAMES.LOG.1", OpenMode::kRead, &error);
  auto fresh = fs_.Open("GAMES.LOG", OpenMode::kRead, &error);
  ASSERT_TRUE(renamed && fresh);
  EXPECT_TRUE(log.SameFileAs(renamed->Identity()));
  EXPECT_FALSE(log.SameFileAs(fresh->Identity()));
  renamed->Close();
  fresh->Close();
  Clean({"GAMES.LOG", "GAMES.LOG.1", "COPY.LOG"}, {});
}

TEST_F(WindowsFileSystemTest, ALongPathWorks) {
  std::string path;
  std::vector<std::string> dirs;
  for (int i = 0; i < 12; ++i) {
    path += std::string(30, static_cast<char>('A' + i));
    ASSERT_EQ(fs_.MakeDir(path), 0) << path.size();
    dirs.push_back(path);
    path += '\\';
  }
  path += "GAMES.LOG";
  ASSERT_GT(path.size(), 300u);
  Write(path, "deep");
  EXPECT_EQ(Read(path), "deep");
  EXPECT_EQ(Names(dirs.back()), std::vector<std::string>{"GAMES.LOG"});
  Clean({path}, dirs);
}

TEST_F(WindowsFileSystemTest, TheLogIsReadWhileTheServerWritesIt) {
  // The game server's C library opens its log sharing reading and writing only.
  HANDLE server = ::CreateFileW(L"GAMES.LOG", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);
  DWORD put = 0;
  ASSERT_TRUE(::WriteFile(server, "0:00 InitGame:\n", 15, &put, nullptr));
  EXPECT_EQ(Read("games.log"), "0:00 InitGame:\n");
  // While the server holds it, it can be neither moved nor deleted: the run
  // says so instead of losing what the server writes after.
  Write("OTHER.LOG", "x");
  EXPECT_EQ(fs_.Rename("GAMES.LOG", "GAMES.001"), EACCES);
  EXPECT_EQ(fs_.Remove("GAMES.LOG"), EACCES);
  ::CloseHandle(server);
  EXPECT_EQ(fs_.Rename("GAMES.LOG", "GAMES.001"), 0);
  Clean({"GAMES.001", "OTHER.LOG"}, {});
}

TEST_F(WindowsFileSystemTest, OneRunAtATimeAndNoLockFileLeftBehind) {
  {
    RunLock first;
    EXPECT_FALSE(first.busy());
    EXPECT_TRUE(fs_.Exists("ZRP.LCK"));
    RunLock second;
    EXPECT_TRUE(second.busy());
  }
  EXPECT_FALSE(fs_.Exists("ZRP.LCK"));
  RunLock again;
  EXPECT_FALSE(again.busy());
}

// Another run that works in another folder but shares this DB folder (through
// a link) holds DB\ZRP.LCK: this run is kept out as by a run in its own folder.
TEST_F(WindowsFileSystemTest, TheLockCoversTheDatabaseFolder) {
  ASSERT_EQ(fs_.MakeDir("DB"), 0);
  {
    RunLock first;
    EXPECT_FALSE(first.busy());
    EXPECT_TRUE(fs_.Exists("DB\\ZRP.LCK"));
  }
  EXPECT_EQ(Names("DB"), std::vector<std::string>{});
  HANDLE other =
      ::CreateFileW(L"DB\\ZRP.LCK", GENERIC_READ | GENERIC_WRITE | DELETE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_ALWAYS,
                    FILE_ATTRIBUTE_NORMAL | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  OVERLAPPED at{};
  ASSERT_TRUE(
      ::LockFileEx(other, LOCKFILE_EXCLUSIVE_LOCK | LOCKFILE_FAIL_IMMEDIATELY, 0, 1, 0, &at));
  {
    RunLock blocked;
    EXPECT_TRUE(blocked.busy());
  }
  ::CloseHandle(other);
  {
    RunLock free;
    EXPECT_FALSE(free.busy());
  }
  EXPECT_FALSE(fs_.Exists("ZRP.LCK"));
  EXPECT_EQ(Names("DB"), std::vector<std::string>{});
  Clean({}, {"DB"});
}

// An archive never replaces a file, whatever the letter case of the names:
// the rename fails with EEXIST (the run then takes the next number) and both
// files keep their bytes.
TEST_F(WindowsFileSystemTest, RenameNoReplaceNeverReplaces) {
  ASSERT_EQ(fs_.MakeDir("OLDLOGS.ZRP"), 0);
  Write("GAMES.LOG", "second");
  Write("OLDLOGS.ZRP\\GAMES.001", "first");
  EXPECT_EQ(fs_.RenameNoReplace("GAMES.LOG", "OLDLOGS.ZRP\\GAMES.001"), EEXIST);
  EXPECT_EQ(fs_.RenameNoReplace("games.log", "oldlogs.zrp\\games.001"), EEXIST);
  EXPECT_EQ(Read("GAMES.LOG"), "second");
  EXPECT_EQ(Read("OLDLOGS.ZRP\\GAMES.001"), "first");
  EXPECT_EQ(fs_.RenameNoReplace("games.log", "oldlogs.zrp\\games.002"), 0);
  EXPECT_EQ(Names("OLDLOGS.ZRP"), (std::vector<std::string>{"GAMES.001", "GAMES.002"}));
  EXPECT_EQ(Read("OLDLOGS.ZRP\\GAMES.002"), "second");
  EXPECT_EQ(fs_.RenameNoReplace("GONE.LOG", "OLDLOGS.ZRP\\GAMES.003"), ENOENT);
  Clean({"OLDLOGS.ZRP\\GAMES.001", "OLDLOGS.ZRP\\GAMES.002"}, {"OLDLOGS.ZRP"});
}

// Only files on the disk open. A folder is EISDIR; a device (Wine's view of
// /dev/null, where there is one) opens without blocking and is refused as a
// FIFO is in the POSIX build, and the message says what it is.
TEST_F(WindowsFileSystemTest, OnlyRegularFilesOpen) {
  ASSERT_EQ(fs_.MakeDir("LOGS"), 0);
  Write("GAMES.LOG", "log");
  EXPECT_EQ(fs_.FileKind("GAMES.LOG"), "");
  EXPECT_EQ(fs_.FileKind("LOGS"), "a directory");
  EXPECT_EQ(fs_.FileKind("MISSING.LOG"), "");
  int error = 0;
  EXPECT_FALSE(fs_.Open("logs", OpenMode::kRead, &error));
  EXPECT_EQ(error, EISDIR);
  Clean({"GAMES.LOG"}, {"LOGS"});

  const char* device = "Z:\\dev\\null";
  if (::GetFileAttributesW(L"Z:\\dev") == INVALID_FILE_ATTRIBUTES) {
    GTEST_SKIP() << "no Z:\\dev (not under Wine)";
  }
  for (OpenMode mode : {OpenMode::kRead, OpenMode::kReadWrite, OpenMode::kCreate}) {
    EXPECT_FALSE(fs_.Open(device, mode, &error));
    EXPECT_EQ(error, kNotRegularFile);
  }
  EXPECT_EQ(fs_.FileKind(device), "a device");
  RunStop stop = OpenError(fs_, kNotRegularFile, "open", device);
  EXPECT_EQ(stop.exit_code(), kNotRegularFile);
  EXPECT_EQ(stop.lines(),
            (std::vector<std::string>{"Runtime error 6: open Z:\\dev\\null",
                                      "Z:\\dev\\null is a device, not a regular file"}));
}

// Below LOGS every folder on the way is checked and held while an operation
// runs: pages, game folders, renames in them and a folder's rename all work
// as before, and LOGS itself may be reached in any spelling.
TEST_F(WindowsFileSystemTest, RefusingLinksBelowLogsKeepsPlainFoldersWorking) {
  ASSERT_EQ(fs_.MakeDir("LOGS"), 0);
  fs_.RefuseLinksBelow(".\\LOGS");
  ASSERT_EQ(fs_.MakeDir("logs\\00000001.LOG"), 0);
  Write("LOGS\\00000001.LOG\\GLOBALS.TMP", "page");
  EXPECT_EQ(fs_.Rename("logs/00000001.log/globals.tmp", ".\\LOGS\\00000001.LOG\\GLOBALS.HTM"), 0);
  EXPECT_EQ(fs_.RenameNoReplace("LOGS\\00000001.LOG", "LOGS\\00000002.LOG"), 0);
  EXPECT_EQ(Read("LOGS\\00000002.LOG\\GLOBALS.HTM"), "page");
  EXPECT_EQ(Names("LOGS\\00000002.LOG"), std::vector<std::string>{"GLOBALS.HTM"});
  EXPECT_TRUE(fs_.Exists("LOGS\\00000002.LOG\\GLOBALS.HTM"));
  EXPECT_FALSE(fs_.IsLink("LOGS\\00000002.LOG"));
  fs_.SyncDir("LOGS\\00000002.LOG");
  int error = 0;
  EXPECT_FALSE(fs_.Open("LOGS\\00000002.LOG\\GLOBALS.HTM\\X", OpenMode::kCreate, &error));
  EXPECT_EQ(error, ENOTDIR);
  EXPECT_FALSE(fs_.Open("LOGS\\MISSING\\X", OpenMode::kCreate, &error));
  EXPECT_EQ(error, ENOENT);
  // The folder walked last is held: another program cannot rename it away.
  EXPECT_FALSE(::MoveFileExW(L"LOGS\\00000002.LOG", L"LOGS\\ELSEWHERE", 0));
  fs_.RefuseLinksBelow("");  // lets it go
  Clean({"LOGS\\00000002.LOG\\GLOBALS.HTM"}, {"LOGS", "LOGS\\00000002.LOG"});
}

// A symbolic link below LOGS, to a file or to a folder, is never followed;
// LOGS itself may be one. Wine cannot make a Windows symbolic link (it
// reports success and makes nothing): the end-to-end tests plant Linux links
// for zrp.exe under Wine instead, which Wine shows as links for folders only.
TEST_F(WindowsFileSystemTest, LinksBelowLogsAreNeverFollowed) {
  constexpr DWORD kUnprivileged = 0x2;  // SYMBOLIC_LINK_FLAG_ALLOW_UNPRIVILEGED_CREATE
  ASSERT_EQ(fs_.MakeDir("SITE"), 0);
  ASSERT_EQ(fs_.MakeDir("OUTSIDE"), 0);
  Write("OUTSIDE\\VICTIM", "keep");
  ::CreateSymbolicLinkW(L"LOGS", L"SITE", SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged);
  if (!fs_.IsLink("LOGS")) {
    Clean({"OUTSIDE\\VICTIM"}, {"OUTSIDE", "SITE"});
    GTEST_SKIP() << "this host makes no symbolic links";
  }
  ASSERT_TRUE(::CreateSymbolicLinkW(L"SITE\\INDEX.HTM", L"..\\OUTSIDE\\VICTIM", kUnprivileged));
  ASSERT_TRUE(::CreateSymbolicLinkW(L"SITE\\00000001.LOG", L"..\\OUTSIDE",
                                    SYMBOLIC_LINK_FLAG_DIRECTORY | kUnprivileged));
  fs_.RefuseLinksBelow("LOGS");
  Write("LOGS\\CHATLOG.1", "through LOGS, a link itself");
  int error = 0;
  for (const char* path : {"LOGS\\INDEX.HTM", "logs\\00000001.log\\GLOBALS.HTM"}) {
    SCOPED_TRACE(path);
    for (OpenMode mode : {OpenMode::kRead, OpenMode::kCreate}) {
      EXPECT_FALSE(fs_.Open(path, mode, &error));
      EXPECT_EQ(error, kLinkRefused);
    }
  }
  EXPECT_EQ(fs_.FileKind("LOGS\\INDEX.HTM"), "a symbolic link");
  EXPECT_EQ(fs_.MakeDir("LOGS\\00000001.LOG\\D"), kLinkRefused);
  std::vector<std::string> names;
  EXPECT_EQ(fs_.List("LOGS\\00000001.LOG", &names), kLinkRefused);
  EXPECT_EQ(fs_.Rename("LOGS\\CHATLOG.1", "LOGS\\00000001.LOG\\CHATLOG.1"), kLinkRefused);
  EXPECT_EQ(Read("OUTSIDE\\VICTIM"), "keep");
  EXPECT_EQ(Names("OUTSIDE"), std::vector<std::string>{"VICTIM"});
  EXPECT_EQ(fs_.Remove("LOGS\\INDEX.HTM"), 0);
  fs_.RefuseLinksBelow("");
  ::RemoveDirectoryW(L"SITE\\00000001.LOG");
  ::RemoveDirectoryW(L"LOGS");
  Clean({"SITE\\CHATLOG.1", "OUTSIDE\\VICTIM"}, {"OUTSIDE", "SITE"});
}

// Locks belong to the handle: two opens of one file keep each other out, as
// SQLite's own file access on Windows has them; mappings see the file's bytes.
TEST_F(WindowsFileSystemTest, OpenFilesLockAndMapTheSameBytes) {
  testing::CheckLocksAndMappings(fs_);
}

TEST(WindowsErrors, AreThePosixBuildsNumbers) {
  EXPECT_EQ(ErrnoOf(ERROR_FILE_NOT_FOUND), 2);
  EXPECT_EQ(ErrnoOf(ERROR_PATH_NOT_FOUND), 2);
  EXPECT_EQ(ErrnoOf(ERROR_ACCESS_DENIED), 13);
  EXPECT_EQ(ErrnoOf(ERROR_SHARING_VIOLATION), 13);
  EXPECT_EQ(ErrnoOf(ERROR_ALREADY_EXISTS), 17);
  EXPECT_EQ(ErrnoOf(ERROR_DISK_FULL), 28);
  EXPECT_EQ(ErrnoOf(ERROR_CRC), 5);
}

}  // namespace
}  // namespace zrp

namespace zrp {
namespace {

std::string SourceFile(const std::string& relative) {
  std::ifstream in(std::string(ZRP_SOURCE_DIR_FOR_WINDOWS) + "/" + relative, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The count of stored games in DB\GAMES.QDB (bytes 2 and 3).
int StoredGames(WindowsFileSystem& fs) {
  int error = 0;
  auto file = fs.Open("DB\\GAMES.QDB", OpenMode::kRead, &error);
  if (!file) return -1;
  unsigned char header[4];
  file->ReadExactly(header, 4);
  return header[2] | header[3] << 8;
}

// The whole program on a log that the game server holds open: the move of
// the log fails, the run says so and stores nothing; once the server has let
// go, the next run stores the games and moves the log.
TEST_F(WindowsFileSystemTest, ALogThatTheServerHoldsStaysAndItsGamesAreNotStoredTwice) {
  const std::string log = SourceFile("tests/golden/database/runs/1/GAMES.LOG");
  ASSERT_GT(log.size(), 128u);
  Write("GAMES.LOG", log);
  Write("zrp.cfg", "LOCALDATABASE=TRUE\r\n");
  ASSERT_EQ(fs_.MakeDir("LOGS"), 0);
  ASSERT_EQ(fs_.MakeDir("DB"), 0);
  HANDLE server = ::CreateFileW(L"GAMES.LOG", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(server, INVALID_HANDLE_VALUE);

  std::ostringstream console;
  std::streambuf* before = std::cout.rdbuf(console.rdbuf());
  int held = RunNative();
  const int storedWhileHeld = StoredGames(fs_);
  ::CloseHandle(server);
  std::ostringstream second;
  std::cout.rdbuf(second.rdbuf());
  int free = RunNative();
  std::cout.rdbuf(before);

  EXPECT_EQ(held, 13) << console.str();
  EXPECT_TRUE(console.str().ends_with("Runtime error 13: rename GAMES.LOG\n")) << console.str();
  EXPECT_EQ(storedWhileHeld, 0);
  EXPECT_EQ(free, 0) << second.str();
  EXPECT_TRUE(second.str().ends_with("finished.\n")) << second.str();
  EXPECT_FALSE(fs_.Exists("GAMES.LOG"));
  EXPECT_EQ(Read("OLDLOGS.ZRP\\GAMES.001"), log);
  EXPECT_EQ(StoredGames(fs_), 2);
}

// Following a log on Windows: a log rotated by renaming (the old file beside
// the new one under another name) is finished first, then the new one is
// read from its start; every game is stored once.
TEST_F(WindowsFileSystemTest, AFollowedLogRenamedByARotationIsFinishedFirst) {
  const std::string first = SourceFile("tests/golden/database/runs/1/GAMES.LOG");
  const std::string second = SourceFile("tests/golden/database/runs/2/GAMES.LOG");
  ASSERT_GT(second.size(), 128u);
  Write("GAMES.LOG", first);
  Write("zrp.cfg", "LOCALDATABASE=TRUE\r\nFOLLOWLOG=TRUE\r\n");
  ASSERT_EQ(fs_.MakeDir("LOGS"), 0);
  ASSERT_EQ(fs_.MakeDir("DB"), 0);

  std::ostringstream console;
  std::streambuf* before = std::cout.rdbuf(console.rdbuf());
  const int one = RunNative();
  const int storedFirst = StoredGames(fs_);
  {
    int error = 0;
    auto log = fs_.Open("GAMES.LOG", OpenMode::kReadWrite, &error);
    ASSERT_TRUE(log);
    log->Seek(log->Size());
    log->Write(second.data(), second.size());
    log->Close();
  }
  EXPECT_EQ(fs_.Rename("GAMES.LOG", "GAMES.LOG.1"), 0);
  Write("GAMES.LOG", second);
  std::ostringstream after;
  std::cout.rdbuf(after.rdbuf());
  const int two = RunNative();
  std::cout.rdbuf(before);

  EXPECT_EQ(one, 0) << console.str();
  EXPECT_EQ(storedFirst, 2);
  EXPECT_EQ(two, 0) << after.str();
  EXPECT_NE(after.str().find("The log has been rotated: the rest of GAMES.LOG.1 is read first."),
            std::string::npos)
      << after.str();
  EXPECT_EQ(StoredGames(fs_), 4);
  EXPECT_EQ(Read("GAMES.LOG"), second);
}

}  // namespace
}  // namespace zrp
