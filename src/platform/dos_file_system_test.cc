#include "platform/dos_file_system.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>

#include "platform/run_stop.h"
#include "test_support.h"

namespace zrp {
namespace {

using testing::ReadHostFile;
using testing::WriteHostFile;

// The host file system, counting how often each directory is listed.
class CountingHost : public PosixFileSystem {
 public:
  int List(std::string_view path, std::vector<std::string>* names) override {
    ++lists[std::string(path)];
    return PosixFileSystem::List(path, names);
  }
  long total() const {
    long n = 0;
    for (const auto& [path, count] : lists) n += count;
    return n;
  }
  std::map<std::string, long> lists;
};

std::vector<std::string> HostNames(const std::filesystem::path& dir) {
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    names.push_back(entry.path().filename().string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

void Touch(DosFileSystem& fs, std::string_view path, std::string_view bytes = "") {
  auto file = OpenOrStop(fs, path, OpenMode::kCreate);
  file->Write(bytes.data(), bytes.size());
  file->Close();
}

std::string Slurp(DosFileSystem& fs, std::string_view path) {
  auto file = OpenOrStop(fs, path, OpenMode::kRead);
  std::string bytes(file->Size(), '\0');
  file->ReadExactly(bytes.data(), bytes.size());
  return bytes;
}

class DosFileSystemTest : public testing::ScratchDir {
 protected:
  CountingHost host_;
  DosFileSystem fs_{host_};
};

TEST_F(DosFileSystemTest, ResolvesEachPartToAnEntryEqualIgnoringTheCaseOfAtoZ) {
  for (const char* name : {"abc", "ABC", "Abc", "mIx", "miX", "Mix", "caf\xc3\xa9"}) {
    WriteHostFile(name, "");
  }
  WriteHostFile("logs/index.htm", "");
  struct Case {
    const char* dos;
    bool forCreate;
    const char* host;
  } cases[] = {
      {"abc", false, "./abc"},  // the exact spelling first
      {"Abc", false, "./Abc"},
      {"aBC", false, "./ABC"},  // then the all-capitals one
      {"MIX", false, "./Mix"},  // then the first in byte order
      {"mix", true, "./Mix"},
      {"CAF\xc3\x89", false, "./CAF\xc3\x89"},  // only a-z fold
      {"CAF\xc3\x89", true, "./CAF\xc3\x89"},
      {"LOGS\\INDEX.HTM", false, "./logs/index.htm"},
      {"logs/INDEX.htm", false, "./logs/index.htm"},       // "/" splits too
      {"LOGS\\\\INDEX.HTM\\", false, "./logs/index.htm"},  // empty parts skipped
      {".\\LOGS\\..\\Logs\\index.htm", false, "././logs/../logs/index.htm"},
      {"logs\\new.htm", false, "./logs/new.htm"},  // missing, as given
      {"logs\\new.htm", true, "./logs/NEW.HTM"},   // missing, to be created
      {"nodir\\x.htm", true, "./nodir/x.htm"},     // missing directory: the rest as given
      {"", false, "."},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fs_.Resolve(c.dos, c.forCreate), c.host) << c.dos;
  }
  // A leading separator is the root.
  std::string absolute = std::filesystem::current_path().string();
  std::string dos = absolute;
  for (char& c : dos) c = c == '/' ? '\\' : UpperAZ(c);
  EXPECT_EQ(fs_.Resolve(dos + "\\LOGS\\INDEX.HTM", false), absolute + "/logs/index.htm");
}

TEST_F(DosFileSystemTest, CreatedNamesGetCapitalsAndEverySpellingNamesOneFile) {
  WriteHostFile("logs/index.htm", "old");
  Touch(fs_, "LOGS\\INDEX.HTM", "new");  // replaces the existing file
  EXPECT_EQ(Slurp(fs_, "logs\\index.htm"), "new");
  Touch(fs_, "logs\\chatlog.1", "chat");
  EXPECT_EQ(fs_.MakeDir("logs\\00000001.log"), 0);
  EXPECT_EQ(fs_.MakeDir("LOGS\\00000001.LOG"), EEXIST);
  EXPECT_EQ(fs_.Rename("Logs\\ChatLog.1", "logs\\00000001.log\\chatlog.htm"), 0);
  EXPECT_EQ(HostNames("logs"), (std::vector<std::string>{"00000001.LOG", "index.htm"}));
  EXPECT_EQ(HostNames("logs/00000001.LOG"), std::vector<std::string>{"CHATLOG.HTM"});
  EXPECT_TRUE(fs_.Exists("LOGS\\00000001.LOG\\CHATLOG.HTM"));
  EXPECT_EQ(ReadHostFile("logs/00000001.LOG/CHATLOG.HTM"), "chat");
  std::vector<std::string> names;
  EXPECT_EQ(fs_.List("LOGS", &names), 0);
  EXPECT_EQ(names.size(), 2u);

  // A missing directory on the way fails with ENOENT and makes nothing.
  int error = 0;
  EXPECT_EQ(fs_.Open("NODIR\\X.HTM", OpenMode::kCreate, &error), nullptr);
  EXPECT_EQ(error, ENOENT);
  EXPECT_EQ(fs_.MakeDir("nodir\\sub"), ENOENT);
  EXPECT_EQ(fs_.Rename("LOGS\\INDEX.HTM", "nodir\\index.htm"), ENOENT);
  EXPECT_EQ(fs_.Open("logs\\index.htm\\x.htm", OpenMode::kCreate, &error), nullptr);
  EXPECT_EQ(error, ENOTDIR);  // a file is no directory
  EXPECT_EQ(HostNames("."), std::vector<std::string>{"logs"});
  // Errors name the path as the program spells it.
  try {
    OpenOrStop(fs_, "NoDir\\X.HTM", OpenMode::kRead);
    FAIL();
  } catch (const RunStop& stop) {
    EXPECT_EQ(stop.lines(), std::vector<std::string>{"Runtime error 2: open NoDir\\X.HTM"});
  }
  auto file = OpenOrStop(fs_, "logs\\INDEX.htm", OpenMode::kRead);
  EXPECT_EQ(file->path(), "logs\\INDEX.htm");

  // An update makes a missing file under its name as spelled (a database's
  // companion, which other programs look for by the host's rules), finds an
  // existing one in any case, and never truncates.
  OpenOrStop(fs_, "LOGS\\INDEX.HTM-wal", OpenMode::kUpdate)->Write("w", 1);
  auto update = OpenOrStop(fs_, "logs\\index.htm", OpenMode::kUpdate);
  EXPECT_EQ(update->Size(), 3u);
  EXPECT_EQ(HostNames("logs"),
            (std::vector<std::string>{"00000001.LOG", "INDEX.HTM-wal", "index.htm"}));
  EXPECT_TRUE(fs_.Exists("logs\\index.htm-WAL"));
}

TEST_F(DosFileSystemTest, ListingsStayTrueAsEntriesAreCreatedRenamedAndRemoved) {
  WriteHostFile("OLD/INNER/file.txt", "");
  std::filesystem::create_directory("logs");
  EXPECT_FALSE(fs_.Exists("logs\\a.htm"));  // the listing of logs is read now
  Touch(fs_, "logs\\a.htm");
  EXPECT_TRUE(fs_.Exists("LOGS\\A.HTM"));
  Touch(fs_, "Logs\\A.htm");  // the same file again, not a second one
  EXPECT_EQ(HostNames("logs"), std::vector<std::string>{"A.HTM"});

  EXPECT_EQ(fs_.Rename("LOGS\\A.HTM", "logs\\b.htm"), 0);
  EXPECT_FALSE(fs_.Exists("logs\\a.htm"));
  EXPECT_TRUE(fs_.Exists("logs\\b.htm"));
  Touch(fs_, "logs\\a.htm");
  EXPECT_EQ(fs_.Remove("logs\\b.htm"), 0);
  EXPECT_EQ(fs_.Remove("logs\\b.htm"), ENOENT);
  Touch(fs_, "logs\\B.htm");
  EXPECT_EQ(HostNames("logs"), (std::vector<std::string>{"A.HTM", "B.HTM"}));

  // A directory reached by another spelling is the same directory.
  EXPECT_FALSE(fs_.Exists("newfile"));
  Touch(fs_, "LOGS\\..\\newfile", "n");
  EXPECT_TRUE(fs_.Exists("NewFile"));
  EXPECT_EQ(Slurp(fs_, ".\\NEWFILE"), "n");

  // A renamed directory takes its listing along; a new one of the old name
  // starts empty.
  EXPECT_TRUE(fs_.Exists("OLD\\INNER\\FILE.TXT"));
  EXPECT_EQ(fs_.Rename("old", "new"), 0);
  EXPECT_EQ(fs_.MakeDir("old"), 0);
  EXPECT_EQ(fs_.MakeDir("old\\inner"), 0);
  Touch(fs_, "old\\inner\\file.txt");
  EXPECT_EQ(HostNames("OLD/INNER"), std::vector<std::string>{"FILE.TXT"});
  EXPECT_EQ(fs_.Resolve("new\\inner\\FILE.TXT", false), "./NEW/INNER/file.txt");
}

TEST_F(DosFileSystemTest, ListsADirectoryOnceHoweverManyNamesItResolves) {
  // 50,000 entries spelled in small letters: every lookup in capitals, hit
  // or miss, needs the case-insensitive match.
  const int kEntries = 50000;
  std::filesystem::create_directory("big");
  auto numbered = [](int i) { return std::string(ZeroPadded(static_cast<unsigned>(i), 5).view()); };
  for (int i = 0; i < kEntries; ++i) {
    int fd = ::open(("big/f" + numbered(i) + ".htm").c_str(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);
  }
  for (int i = 0; i < kEntries; i += 7) {
    ASSERT_TRUE(fs_.Exists("BIG\\F" + numbered(i) + ".HTM")) << i;
  }
  for (int i = 0; i < 1000; ++i) {
    ASSERT_FALSE(fs_.Exists("BIG\\G" + std::to_string(i) + ".HTM"));
  }
  Touch(fs_, "big\\new.htm");
  EXPECT_TRUE(fs_.Exists("BIG\\NEW.HTM"));
  EXPECT_EQ(host_.lists["./big"], 1);
  EXPECT_EQ(host_.lists["."], 1);

  // A directory the layer makes is known to be empty: it is never listed.
  EXPECT_EQ(fs_.MakeDir("big\\sub"), 0);
  for (int i = 0; i < 100; ++i) Touch(fs_, "big\\sub\\p" + std::to_string(i) + ".htm");
  EXPECT_TRUE(fs_.Exists("big\\sub\\p7.HTM"));
  EXPECT_EQ(host_.total(), 2);
  EXPECT_EQ(HostNames("big/SUB").size(), 100u);
}

TEST_F(DosFileSystemTest, HoldsABoundedNumberOfListingsAndListsALetGoDirectoryAgain) {
  // Game folders as a long run makes them, each with a file whose name the
  // host spells in small letters.
  const int kDirs = static_cast<int>(DosFileSystem::kMaxListings) * 3;
  std::filesystem::create_directory("logs");
  for (int i = 0; i < kDirs; ++i) {
    std::string dir = "LOGS\\D" + std::to_string(i);
    ASSERT_EQ(fs_.MakeDir(dir), 0);
    Touch(fs_, dir + "\\PAGE.HTM", "p");
    WriteHostFile("logs/D" + std::to_string(i) + "/other.htm", "o");  // past the layer
    ASSERT_LE(fs_.listingCount(), DosFileSystem::kMaxListings);
  }
  EXPECT_EQ(host_.total(), 2);  // "." and "logs"; the new folders never
  // The first folders' listings were let go: they are listed again, and then
  // show what the host holds.
  EXPECT_TRUE(fs_.Exists("logs\\d0\\OTHER.HTM"));
  EXPECT_EQ(fs_.Resolve("LOGS\\D0\\OTHER.HTM", false), "./logs/D0/other.htm");
  EXPECT_EQ(host_.lists["./logs/D0"], 1);
  EXPECT_EQ(Slurp(fs_, "LOGS\\D0\\page.htm"), "p");
  // The folder used most recently is still held.
  EXPECT_EQ(fs_.Resolve("LOGS\\D" + std::to_string(kDirs - 1) + "\\OTHER.HTM", false),
            "./logs/D" + std::to_string(kDirs - 1) + "/OTHER.HTM");
  // A name created in a folder whose listing was let go is found after it is listed again.
  Touch(fs_, "logs\\d1\\new.htm", "n");
  EXPECT_EQ(HostNames("logs/D1"), (std::vector<std::string>{"NEW.HTM", "PAGE.HTM", "other.htm"}));
  EXPECT_EQ(Slurp(fs_, "Logs\\D1\\New.Htm"), "n");
}

TEST_F(DosFileSystemTest, RememberedDirectoriesFollowRenamesAndNewSpellings) {
  WriteHostFile("Site/logs/a.htm", "a");
  EXPECT_EQ(fs_.Resolve("SITE\\LOGS\\A.HTM", false), "./Site/logs/a.htm");
  EXPECT_EQ(fs_.Resolve("site\\logs\\A.HTM", false), "./Site/logs/a.htm");
  // A folder renamed through the layer: the old spelling no longer leads into it.
  EXPECT_EQ(fs_.Rename("site\\logs", "site\\old"), 0);
  EXPECT_EQ(fs_.Resolve("SITE\\LOGS\\A.HTM", false), "./Site/LOGS/A.HTM");
  EXPECT_FALSE(fs_.Exists("SITE\\LOGS\\A.HTM"));
  EXPECT_EQ(Slurp(fs_, "SITE\\OLD\\A.HTM"), "a");
  EXPECT_EQ(fs_.MakeDir("site\\logs"), 0);
  Touch(fs_, "site\\logs\\b.htm", "b");
  EXPECT_EQ(HostNames("Site/LOGS"), std::vector<std::string>{"B.HTM"});
  // A path through a file, and through a folder that is missing, resolves as before.
  EXPECT_EQ(fs_.Resolve("site\\old\\a.htm\\x", true), "./Site/OLD/a.htm/X");
  EXPECT_EQ(fs_.Resolve("site\\none\\x\\y", true), "./Site/none/x/y");
  EXPECT_EQ(fs_.MakeDir("site\\none"), 0);
  EXPECT_EQ(fs_.Resolve("site\\none\\x\\y", true), "./Site/NONE/x/y");
  EXPECT_EQ(fs_.MakeDir("site\\none\\x"), 0);
  EXPECT_EQ(fs_.Resolve("site\\none\\x\\y", true), "./Site/NONE/X/Y");
}

// A stamp is had under any spelling of the name, the one as created without
// listing its folder; many at once give what one at a time gives.
TEST_F(DosFileSystemTest, StampsUnderAnySpellingAndManyAtOnce) {
  std::filesystem::create_directories("logs/Game");
  WriteHostFile("logs/Game/PAGE.HTM", "page");
  WriteHostFile("logs/Game/other.htm", "other!");
  FileStamp stamp;
  ASSERT_EQ(fs_.Stat("LOGS\\GAME\\PAGE.HTM", &stamp), 0);
  EXPECT_EQ(stamp.size, 4u);
  EXPECT_EQ(host_.lists.count("./logs/Game"), 0u) << "listed the folder for a name as created";
  ASSERT_EQ(fs_.Stat("logs\\game\\OTHER.HTM", &stamp), 0);
  EXPECT_EQ(stamp.size, 6u);
  EXPECT_EQ(fs_.Stat("LOGS\\GAME\\NONE.HTM", &stamp), ENOENT);
  EXPECT_EQ(fs_.Stat("NOWHERE\\PAGE.HTM", &stamp), ENOENT);

  std::vector<std::string> paths = {
      "LOGS\\GAME\\PAGE.HTM", "logs\\game\\OTHER.HTM", "LOGS\\GAME\\NONE.HTM", "LOGS", "",
      "LOGS\\GAME\\.."};
  std::vector<FileStamp> stamps(paths.size());
  std::vector<int> errors(paths.size());
  fs_.StatMany(paths, stamps, errors);
  for (std::size_t i = 0; i < paths.size(); ++i) {
    FileStamp one;
    EXPECT_EQ(errors[i], fs_.Stat(paths[i], &one)) << paths[i];
    if (errors[i] == 0) {
      EXPECT_EQ(stamps[i], one) << paths[i];
    }
  }
}

// The safety rules of the host hold for every DOS spelling of a path: links
// below LOGS are refused, a rename that must not replace does not, and a
// FIFO is named as such.
TEST_F(DosFileSystemTest, KeepsTheHostsSafetyRulesForEverySpelling) {
  std::filesystem::create_directories("logs");
  std::filesystem::create_directories("outside");
  WriteHostFile("outside/victim", "keep");
  ASSERT_EQ(::symlink("../outside/victim", "logs/INDEX.HTM"), 0);
  ASSERT_EQ(::symlink("../outside", "logs/00000001.LOG"), 0);
  fs_.RefuseLinksBelow("LOGS");
  for (std::string_view path : {"logs\\index.htm", "LOGS\\INDEX.HTM", ".\\Logs/Index.htm",
                                "LOGS\\00000001.LOG\\GLOBALS.HTM"}) {
    int error = 0;
    EXPECT_EQ(fs_.Open(path, OpenMode::kCreate, &error), nullptr) << path;
    EXPECT_EQ(error, ELOOP) << path;
  }
  EXPECT_TRUE(fs_.IsLink("logs\\index.htm"));
  EXPECT_EQ(ReadHostFile("outside/victim"), "keep");
  EXPECT_EQ(HostNames("outside"), std::vector<std::string>{"victim"});

  Touch(fs_, "A.TXT", "a");
  Touch(fs_, "B.TXT", "b");
  EXPECT_EQ(fs_.RenameNoReplace("a.txt", "b.txt"), EEXIST);
  EXPECT_EQ(fs_.RenameNoReplace("a.txt", "c.txt"), 0);
  EXPECT_EQ(Slurp(fs_, "C.TXT"), "a");
  EXPECT_EQ(Slurp(fs_, "b.txt"), "b");

  ASSERT_EQ(::mkfifo("FIFO", 0600), 0);
  EXPECT_EQ(fs_.FileKind("FIFO"), "a FIFO");
}

}  // namespace
}  // namespace zrp
