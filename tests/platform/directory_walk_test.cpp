#include "platform/directory_walk.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::platform {
namespace {

namespace fs = std::filesystem;

std::map<std::string, ItemStatus> ListAll(const fs::path& dir) {
  DirectoryListing listing;
  EXPECT_EQ(listing.Open(U16(dir.string())), kErrSuccess);
  std::map<std::string, ItemStatus> items;
  const char* name = nullptr;
  std::size_t length = 0;
  ErrorCode error = kErrSuccess;
  while (listing.Next(name, length, error)) {
    ItemStatus status;
    EXPECT_EQ(listing.Status(name, status), kErrSuccess);
    items[std::string(name, length)] = status;
  }
  EXPECT_EQ(error, kErrSuccess);
  return items;
}

TEST(DirectoryListingTest, ListsItemsWithTheirIdentityWithoutDotEntries) {
  test::TempDir temp;
  test::WriteBytes(temp / "file", "12345");
  fs::create_hard_link(temp / "file", temp / "twin");
  fs::create_directory(temp / "dir");
  fs::create_symlink("dir", temp / "dirlink");
  fs::create_symlink("file", temp / "filelink");
  fs::create_symlink("missing", temp / "dangling");

  const auto items = ListAll(temp.Path());
  ASSERT_EQ(items.size(), 6u);
  struct stat st;
  ASSERT_EQ(stat((temp / "file").c_str(), &st), 0);
  const ItemStatus& file = items.at("file");
  EXPECT_EQ(file.m_Attributes, kAttrNormal);
  EXPECT_EQ(file.m_FileId, st.st_ino);
  EXPECT_EQ(file.m_Size, 5u);
  EXPECT_EQ(file.m_LinkCount, 2u);
  EXPECT_EQ(file.m_LastWriteTime, FileTimeFromUnix(st.st_mtim.tv_sec, static_cast<std::uint32_t>(st.st_mtim.tv_nsec)));
  EXPECT_EQ(items.at("twin").m_FileId, st.st_ino);
  EXPECT_EQ(items.at("dir").m_Attributes, kAttrDirectory);
  EXPECT_EQ(items.at("dirlink").m_Attributes, kAttrReparsePoint | kAttrDirectory);
  EXPECT_EQ(items.at("filelink").m_Attributes, kAttrReparsePoint);
  EXPECT_EQ(items.at("dangling").m_Attributes, kAttrReparsePoint);
  EXPECT_TRUE(items.at("dangling").m_IsSymlink);
}

TEST(DirectoryListingTest, ListsALargeDirectoryAcrossSeveralReads) {
  test::TempDir temp;
  for (int i = 0; i < 2000; ++i) test::WriteBytes(temp / ("a-rather-long-file-name-" + std::to_string(i)), "");
  EXPECT_EQ(ListAll(temp.Path()).size(), 2000u);
}

TEST(DirectoryListingTest, OpensBelowItsParentAndRefusesALink) {
  test::TempDir temp;
  fs::create_directory(temp / "sub");
  test::WriteBytes(temp / "sub" / "x", "");
  fs::create_symlink("sub", temp / "link");
  DirectoryListing parent;
  ASSERT_EQ(parent.Open(U16(temp.Str())), kErrSuccess);
  DirectoryListing child;
  ASSERT_EQ(child.OpenAt(parent, "sub"), kErrSuccess);
  const char* name = nullptr;
  std::size_t length = 0;
  ErrorCode error = kErrSuccess;
  ASSERT_TRUE(child.Next(name, length, error));
  EXPECT_EQ(std::string(name, length), "x");
  EXPECT_NE(child.OpenAt(parent, "link"), kErrSuccess);
  EXPECT_EQ(child.OpenAt(parent, "none"), kErrPathNotFound);
}

TEST(StatusOfPathTest, FollowsOnlyWhenAsked) {
  test::TempDir temp;
  fs::create_directory(temp / "dir");
  fs::create_symlink("dir", temp / "link");
  ItemStatus status;
  ASSERT_EQ(StatusOfPath(U16((temp / "link").string()), false, status), kErrSuccess);
  EXPECT_TRUE(status.m_IsSymlink);
  ASSERT_EQ(StatusOfPath(U16((temp / "link").string()), true, status), kErrSuccess);
  EXPECT_EQ(status.m_Attributes, kAttrDirectory);
  EXPECT_NE(StatusOfPath(U16((temp / "none").string()), true, status), kErrSuccess);
}

TEST(AbsolutePathTest, ResolvesDotsTextually) {
  std::u16string out;
  ASSERT_EQ(AbsolutePath(u"/a/./b/../c/", out), kErrSuccess);
  EXPECT_EQ(out, u"/a/c");
  ASSERT_EQ(AbsolutePath(u"/..", out), kErrSuccess);
  EXPECT_EQ(out, u"/");
  ASSERT_EQ(AbsolutePath(u"rel", out), kErrSuccess);
  EXPECT_EQ(out, U16(fs::current_path().string()) + u"/rel");
}

}  // namespace
}  // namespace tnv::platform

namespace tnv::platform {
namespace {

TEST(DirectoryListingTest, StatusByOpeningTakesTheLinkOrWhatItLeadsTo) {
  test::TempDir temp;
  test::WriteBytes(temp / "file", "abc");
  std::filesystem::create_symlink("file", temp / "link");
  DirectoryListing listing;
  ASSERT_EQ(listing.Open(U16(temp.Str())), kErrSuccess);
  ItemStatus status;
  ASSERT_EQ(listing.StatusByOpening("link", true, status), kErrSuccess);
  EXPECT_EQ(status.m_Size, 3u);
  EXPECT_EQ(status.m_Attributes, kAttrNormal);
  ASSERT_EQ(listing.StatusByOpening("link", false, status), kErrSuccess);
  EXPECT_TRUE(status.m_IsSymlink);
  EXPECT_EQ(listing.StatusByOpening("none", true, status), kErrFileNotFound);
}

}  // namespace
}  // namespace tnv::platform
