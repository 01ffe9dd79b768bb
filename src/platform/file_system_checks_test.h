// Checks of an open file's locks and shared mappings, for the tests of each
// host's file system (POSIX and Windows): the database's file access needs
// both to behave the same everywhere. Works on "f" in the working folder.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/file_system.h"

namespace zrp::testing {

// Locks belong to the open file: two opens of one file in one process keep
// each other out as two programs do, and closing one lets go of its locks
// only. A shared mapping and positioned writes see the same bytes.
inline void CheckLocksAndMappings(FileSystem& fs) {
  int error = 0;
  auto a = fs.Open("f", OpenMode::kUpdate, &error);
  auto b = fs.Open("f", OpenMode::kUpdate, &error);
  ASSERT_TRUE(a && b);
  struct Case {
    LockKind first, second;
    bool both;
  };
  for (const Case& c : {Case{LockKind::kShared, LockKind::kShared, true},
                        Case{LockKind::kShared, LockKind::kExclusive, false},
                        Case{LockKind::kExclusive, LockKind::kShared, false},
                        Case{LockKind::kExclusive, LockKind::kExclusive, false}}) {
    ASSERT_TRUE(a->TryLock(100, 10, c.first));
    EXPECT_EQ(b->TryLock(105, 1, c.second), c.both);
    EXPECT_TRUE(b->TryLock(110, 1, c.second));  // the next byte is free
    b->Unlock(110, 1);
    if (c.both) b->Unlock(105, 1);
    a->Unlock(100, 10);
    EXPECT_TRUE(b->TryLock(105, 1, c.second));
    b->Unlock(105, 1);
  }
  // A third open that closes does not take the first one's lock with it.
  ASSERT_TRUE(a->TryLock(0, 1, LockKind::kExclusive));
  fs.Open("f", OpenMode::kRead, &error)->Close();
  EXPECT_FALSE(b->TryLock(0, 1, LockKind::kShared));

  a->WriteAt(8191, "", 1);
  char* shared = static_cast<char*>(a->MapShared(4096, 4096));
  std::memcpy(shared + 10, "mapped", 6);
  char read[6];
  ASSERT_EQ(b->ReadAt(4096 + 10, read, sizeof read), sizeof read);
  EXPECT_EQ(std::string(read, sizeof read), "mapped");
  b->WriteAt(4096 + 20, "written", 7);
  EXPECT_EQ(std::string(shared + 20, 7), "written");
  a->Unmap(shared, 4096);
  EXPECT_EQ(b->ReadAt(8190, read, sizeof read), 2u);  // fewer only at the end
}

}  // namespace zrp::testing
