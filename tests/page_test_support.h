// A scratch site for the page writers' tests: a run context of either build
// over a fresh working directory holding "LOGS", and the helpers to build a
// game by hand and to read back what was written.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

#include "run/context.h"
#include "test_support.h"

namespace zrp::testing {

class PageTest : public ScratchDir, public ::testing::WithParamInterface<const Flavor*> {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    std::filesystem::create_directory("LOGS");
  }

  // The context, made on first use so that a test can lay out host files
  // before the DOS path layer lists a directory.
  RunContext& ctx() {
    if (!ctx_) {
      platform_ = std::make_unique<TestPlatform>(flavor());
      ctx_ = std::make_unique<RunContext>(platform_->platform());
    }
    return *ctx_;
  }
  const Flavor& flavor() const { return *GetParam(); }

  // Marks `slot` in use with a name and its begin and leave times.
  PlayerRecord& Player(int slot, std::string_view name, std::uint16_t begin = 0,
                       std::uint16_t leave = 0) {
    PlayerRecord& p = ctx().game.players[slot];
    p.inUse = 1;
    p.name = name;
    p.beginTime = begin;
    p.leaveTime = leave;
    return p;
  }

  // `text` written with LF line ends, in the line ends of the build under test.
  std::string InLineEnds(std::string_view text) const {
    std::string out;
    for (char c : text) {
      if (c == '\n') {
        out += flavor().lineEnd;
      } else {
        out += c;
      }
    }
    return out;
  }

  // The build's path of `hostPath` ("LOGS/CHATLOG.1") under the output directory.
  std::string SitePath(std::string_view hostPath) {
    std::string tail(hostPath);
    for (char& c : tail) {
      if (c == '/') c = flavor().separator;
    }
    return ctx().SitePath(tail);
  }

 private:
  std::unique_ptr<TestPlatform> platform_;
  std::unique_ptr<RunContext> ctx_;
};

inline std::string FlavorName(const ::testing::TestParamInfo<const Flavor*>& info) {
  return info.param->dos ? "Dos" : "Linux";
}

// The four head lines of a page in a game directory with `title`.
inline std::string PageHead(std::string_view title) {
  std::string head =
      "<html><head><meta http-equiv=\"Content-Type\" content=\"text/html; charset=iso-8859-1\">\n"
      "<link REL=\"stylesheet\" HREF=\"../../DATA/DEFAULTS.DAT\" TYPE=\"text/css\">\n"
      "<title>";
  head += title;
  head += "</title>\n</head><body background=\"\" class=bck><center>\n";
  return head;
}

}  // namespace zrp::testing
