#include "site/file_site_writer.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/posix_file_system.h"
#include "platform/run_stop.h"

namespace zrp::site {
namespace {

namespace fs = std::filesystem;

std::string Read(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

// A folder of its own per test, on the host's file system, which gives each
// writing thread a file system of its own.
class FileSiteWriterTest : public ::testing::TestWithParam<unsigned> {
 protected:
  void SetUp() override {
    static int counter = 0;
    root_ = fs::temp_directory_path() /
            ("zrp-pages-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  PageFolder Folder() const {
    PageFolder folder;
    folder.path = root_.string();
    folder.threads = GetParam();
    return folder;
  }
  // Gives `pages` in order, then finishes; the error that stopped the
  // writers, if any (the run stops at the first one thrown).
  std::optional<RunStop> WriteAll(FileSiteWriter& writer,
                                  const std::vector<std::pair<std::string, std::string>>& pages) {
    try {
      for (const auto& [path, bytes] : pages) writer.Write(path, bytes);
      writer.Finish();
    } catch (const RunStop& stop) {
      return stop;
    }
    return std::nullopt;
  }

  PosixFileSystem host_;
  fs::path root_;
};

// Many versions of many pages, given round and round: each file holds the
// version given last, whatever thread wrote it, in folders made on the way.
TEST_P(FileSiteWriterTest, ThePagesOfAPathAreWrittenInTheOrderGiven) {
  std::vector<std::pair<std::string, std::string>> pages;
  for (int version = 0; version < 6; ++version) {
    for (int page = 0; page < 80; ++page) {
      const std::string path = "games/" + std::to_string(page % 7) + "/p" + std::to_string(page);
      pages.emplace_back(path + ".html", path + " v" + std::to_string(version) +
                                             std::string(static_cast<std::size_t>(page * 50), 'x'));
    }
  }
  FileSiteWriter writer(host_, Folder());
  EXPECT_FALSE(WriteAll(writer, pages).has_value());
  for (int page = 0; page < 80; ++page) {
    const std::string path = "games/" + std::to_string(page % 7) + "/p" + std::to_string(page);
    EXPECT_EQ(Read(root_ / (path + ".html")),
              path + " v5" + std::string(static_cast<std::size_t>(page * 50), 'x'));
  }
  EXPECT_TRUE(writer.Has("games/3/p10.html"));
  writer.Remove("games/3/p10.html");
  EXPECT_FALSE(writer.Has("games/3/p10.html"));
  EXPECT_FALSE(fs::exists(root_ / "games/3/p10.html"));
}

// Two pages that cannot be made (their folder is a file): the writers stop,
// the error is that of the failing page given first, every page given before
// it is written, and the writer refuses pages after it.
TEST_P(FileSiteWriterTest, AnErrorStopsTheWritersAfterThePagesGivenBeforeIt) {
  { std::ofstream(root_ / "blocked") << "a file, not a folder"; }
  std::vector<std::pair<std::string, std::string>> pages;
  for (int page = 0; page < 120; ++page) {
    std::string path = "ok/p" + std::to_string(page) + ".html";
    if (page == 40) path = "blocked/first.html";
    if (page == 70) path = "blocked/second.html";
    pages.emplace_back(path, "page " + std::to_string(page));
  }
  FileSiteWriter writer(host_, Folder());
  const std::optional<RunStop> stop = WriteAll(writer, pages);
  ASSERT_TRUE(stop.has_value());
  ASSERT_FALSE(stop->lines().empty());
  EXPECT_NE(stop->lines()[0].find("create "), std::string::npos) << stop->lines()[0];
  EXPECT_NE(stop->lines()[0].find("first.html"), std::string::npos) << stop->lines()[0];
  for (int page = 0; page < 40; ++page) {
    EXPECT_EQ(Read(root_ / ("ok/p" + std::to_string(page) + ".html")),
              "page " + std::to_string(page));
  }
  if (GetParam() == 1) {
    // One thread writes in the order given: nothing after the failure.
    for (int page = 41; page < 120; ++page) {
      EXPECT_FALSE(fs::exists(root_ / ("ok/p" + std::to_string(page) + ".html"))) << page;
    }
  }
  EXPECT_THROW(writer.Write("ok/later.html", "later"), RunStop);
  EXPECT_THROW(writer.Finish(), RunStop);
  EXPECT_FALSE(fs::exists(root_ / "ok/later.html"));
}

INSTANTIATE_TEST_SUITE_P(Threads, FileSiteWriterTest, ::testing::Values(1u, 3u),
                         [](const ::testing::TestParamInfo<unsigned>& param) {
                           return std::to_string(param.param) + "Threads";
                         });

}  // namespace
}  // namespace zrp::site
