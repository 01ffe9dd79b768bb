// A throwaway PostgreSQL cluster for tests, in the test's own folder: its
// socket there and no TCP port; skipped where the server programs (Debian's
// postgresql) or the build's libpq are missing.
#pragma once

#include <gtest/gtest.h>
#include <pwd.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "store/pg_db.h"
#include "test_support.h"

namespace zrp::testing {

// The password of the cluster's superuser.
inline constexpr const char* kSecret = "s3cret-Pw";

// The server programs of Debian's postgresql package, empty when missing.
inline std::filesystem::path ServerPrograms() {
  const std::filesystem::path root = "/usr/lib/postgresql";
  std::error_code error;
  if (!std::filesystem::is_directory(root, error)) return {};
  for (const auto& version : std::filesystem::directory_iterator(root, error)) {
    if (std::filesystem::exists(version.path() / "bin" / "pg_ctl")) return version.path() / "bin";
  }
  return {};
}

// A throwaway cluster in the test's folder: its socket there, no TCP port,
// the superuser "zrp" with the password kSecret (scram). PostgreSQL runs as
// no root: under root its files belong to, and it runs as, the user
// "postgres". Stopped (immediately) at the end.
class PgCluster : public ScratchDir {
 protected:
  void SetUp() override {
    ScratchDir::SetUp();
    bin_ = ServerPrograms();
    if (bin_.empty() || !store::PostgresBuilt()) GTEST_SKIP() << "no PostgreSQL here";
    if (::geteuid() == 0) {
      const passwd* user = ::getpwnam("postgres");
      if (!user) GTEST_SKIP() << "root, and no user postgres to run PostgreSQL";
      as_ = "runuser -u postgres -- ";
      std::filesystem::permissions(dir(), std::filesystem::perms::all);
      uid_ = user->pw_uid;
      gid_ = user->pw_gid;
    }
    WriteHostFile("pw", kSecret);
    Own("pw");
    ASSERT_EQ(Shell("initdb -D data -U zrp -A scram-sha-256 --pwfile=pw --no-sync "
                    "--no-instructions"),
              0)
        << Log();
    Start();
  }
  void TearDown() override {
    if (started_) (void)Shell("pg_ctl -D data -m immediate -w stop");
    ScratchDir::TearDown();
  }
  void Start() {
    ASSERT_EQ(Shell("pg_ctl -D data -l server.log -w -o \"-c listen_addresses='' -k " +
                    dir().string() + " -c fsync=off\" start"),
              0)
        << Log();
    started_ = true;
  }
  void Stop() {
    ASSERT_EQ(Shell("pg_ctl -D data -m immediate -w stop"), 0) << Log();
    started_ = false;
  }
  std::string Connection() const { return "host=" + dir().string() + " dbname=postgres user=zrp"; }

 private:
  int Shell(const std::string& command) {
    Own(".");
    const std::string line = "cd '" + dir().string() + "' && " + as_ + (bin_ / "").string() +
                             command + " >>commands.log 2>&1";
    return std::system(line.c_str());
  }
  void Own(const std::filesystem::path& path) {
    if (uid_ != 0 && ::chown(path.c_str(), uid_, gid_) != 0) ADD_FAILURE() << "chown " << path;
  }
  std::string Log() const { return testing::ReadHostFile(dir() / "commands.log"); }

  std::filesystem::path bin_;
  std::string as_;
  uid_t uid_ = 0;
  gid_t gid_ = 0;
  bool started_ = false;
};

}  // namespace zrp::testing
