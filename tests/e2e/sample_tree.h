// Small builders for the trees the end-to-end tests of the tree operations
// start from, made with plain POSIX calls and nothing of the code under test;
// the trees are read back with the tree oracle (tests/support/tree_oracle.h),
// which this header brings along.
#pragma once

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/test_support.h"
#include "tests/support/tree_oracle.h"

namespace tnv::test {

// 2020-01-02 03:04:05 UTC plus `offset` seconds.
inline timespec TestTime(long offset) {
  timespec t{};
  t.tv_sec = 1577934245 + offset;
  t.tv_nsec = 123456700;
  return t;
}

inline void SetTime(const std::filesystem::path& path, timespec when) {
  const timespec times[2] = {when, when};
  ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0) << path;
}

inline void MakeFile(const std::filesystem::path& path, const std::string& content, unsigned mode = 0644,
                     long timeOffset = 0) {
  std::filesystem::create_directories(path.parent_path());
  WriteBytes(path, content);
  ASSERT_EQ(::chmod(path.c_str(), mode), 0);
  SetTime(path, TestTime(timeOffset));
}

// Named apart from file_facts.h's MakeHardLink, which gives its error instead
// of failing the test.
inline void AddHardLink(const std::filesystem::path& existing, const std::filesystem::path& link) {
  std::filesystem::create_directories(link.parent_path());
  ASSERT_EQ(::link(existing.c_str(), link.c_str()), 0) << link;
}

inline void MakeSymlink(const std::string& target, const std::filesystem::path& link) {
  std::filesystem::create_directories(link.parent_path());
  ASSERT_EQ(::symlink(target.c_str(), link.c_str()), 0) << link;
}

// Gives every directory below and at `root` a fixed time, deepest first, so
// that a copy's directory times can be compared.
inline void FixDirectoryTimes(const std::filesystem::path& root) {
  std::vector<std::filesystem::path> dirs{root};
  for (const auto& entry : std::filesystem::recursive_directory_iterator(root))
    if (entry.is_directory() && !entry.is_symlink()) dirs.push_back(entry.path());
  for (auto it = dirs.rbegin(); it != dirs.rend(); ++it) SetTime(*it, TestTime(-3600));
}

// The source tree most tests start from: nested folders, a script that must
// stay executable, a read-only file, a group of three hard links across
// folders, a second group of two, an empty folder, a relative symbolic link
// inside the tree and one to a folder, and names with spaces and non-ASCII
// letters.
inline void MakeSampleTree(const std::filesystem::path& root) {
  MakeFile(root / "a.txt", "alpha\n");
  MakeFile(root / "bin" / "run.sh", "#!/bin/sh\necho run\n", 0755, 10);
  MakeFile(root / "docs" / "read only.md", "cannot write me\n", 0444, 20);
  MakeFile(root / "docs" / "sub" / "deep.txt", std::string(70000, 'd'), 0640, 30);
  MakeFile(root / "h1.bin", std::string(5000, 'h'), 0600, 40);
  AddHardLink(root / "h1.bin", root / "docs" / "h2.bin");
  AddHardLink(root / "h1.bin", root / "docs" / "sub" / "h3.bin");
  MakeFile(root / "pair" / "x.dat", "pair member\n", 0644, 50);
  AddHardLink(root / "pair" / "x.dat", root / "pair" / "y.dat");
  MakeFile(root / "Zürich café.txt", "non-ascii name\n", 0644, 60);
  std::filesystem::create_directories(root / "empty");
  MakeSymlink("../a.txt", root / "docs" / "to-a");
  MakeSymlink("sub", root / "docs" / "sub-link");
  FixDirectoryTimes(root);
}

}  // namespace tnv::test
