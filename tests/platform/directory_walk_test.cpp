// The native directory listing on real folders: names, identities, sizes,
// link counts and times, checked against what the system's own calls
// (tests/support/file_facts.h) say.
#include "platform/directory_walk.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "platform/text.h"
#include "tests/support/file_facts.h"
#include "tests/support/test_support.h"
#include "tests/support/wine.h"

namespace tnv::platform {
namespace {

namespace fs = std::filesystem;
using NativeString = std::basic_string<NativeChar>;

// A listing's name as UTF-8, and an ASCII name in the listing's own units.
[[maybe_unused]] std::string NameOf(const char* name, std::size_t length) { return std::string(name, length); }
// NativeChar decides which overload the tests call, so the other goes uncalled in that build and
// both carry maybe_unused.
[[maybe_unused]] std::string NameOf(const char16_t* name, std::size_t length) {
  return U8(std::u16string_view(name, length));
}
// Copies unit by unit without decoding, so it holds for ASCII only: each byte of a longer UTF-8
// character would become a unit of its own. Callers pass c_str() of the temporary, which lives
// until the end of the full call expression.
NativeString Native(std::string_view ascii) { return NativeString(ascii.begin(), ascii.end()); }

// The attributes as far as they tell the item's kind. Windows sets bits of
// its own beside them (archive, not indexed); Linux sets exactly these.
std::uint32_t Kind(std::uint32_t attributes) {
#ifdef _WIN32
  // A plain file that carries only the archive bit masks to 0 and is turned into kAttrNormal, so
  // tests can compare with the same constant on both systems.
  const std::uint32_t kind = attributes & (kAttrDirectory | kAttrReparsePoint);
  return kind != 0 ? kind : kAttrNormal;
#else
  return attributes;
#endif
}

// The assertion leaves only this helper: after a failed link the calling test goes on. A relative
// text is resolved from the link's own folder, not from the current one.
void Symlink(const std::string& text, const fs::path& link, bool directory = false) {
  ASSERT_FALSE(test::MakeSymlink(text, link, directory)) << link;
}

// Checks with EXPECT because ASSERT needs a function that returns void. The map is keyed by name,
// so its size counts distinct names.
std::map<std::string, ItemStatus> ListAll(const fs::path& dir) {
  DirectoryListing listing;
  EXPECT_EQ(listing.Open(U16(dir.string())), kErrSuccess);
  std::map<std::string, ItemStatus> items;
  const NativeChar* name = nullptr;
  std::size_t length = 0;
  ErrorCode error = kErrSuccess;
  while (listing.Next(name, length, error)) {
    ItemStatus status;
    EXPECT_EQ(listing.Status(name, status), kErrSuccess);
    items[NameOf(name, length)] = status;
  }
  // Next returns false at the end of the listing and on a failure alike. Only the error tells the
  // two apart, so it is checked after the loop.
  EXPECT_EQ(error, kErrSuccess);
  return items;
}

TEST(DirectoryListingTest, ListsItemsWithTheirIdentityWithoutDotEntries) {
  test::TempDir temp;
  test::WriteBytes(temp / "file", "12345");
  ASSERT_FALSE(test::MakeHardLink(temp / "file", temp / "twin"));
  fs::create_directory(temp / "dir");
  const bool withLinks = !test::RunningUnderWine();  // Wine fakes symbolic links
  if (withLinks) {
    Symlink("dir", temp / "dirlink", true);
    Symlink("file", temp / "filelink");
    Symlink("missing", temp / "dangling");
  }

  const auto items = ListAll(temp.Path());
  // file, twin and dir make three; the three links make six. Dot entries would push the count to
  // eight or five.
  ASSERT_EQ(items.size(), withLinks ? 6u : 3u);
  const test::ItemFacts facts = test::QueryItem(temp / "file", test::Follow::Yes);
  ASSERT_TRUE(facts.m_Exists);
  const ItemStatus& file = items.at("file");
  EXPECT_EQ(Kind(file.m_Attributes), kAttrNormal);
  EXPECT_EQ(file.m_FileId, facts.m_Id);
  EXPECT_EQ(file.m_Size, 5u);
#ifndef _WIN32  // the Windows directory query gives no link count; opening the item does
  EXPECT_EQ(file.m_LinkCount, 2u);
#endif
  // The fact is one count of nanoseconds, split here into whole seconds and the rest:
  // 1700000000123456789 becomes 1700000000 and 123456789.
  EXPECT_EQ(file.m_LastWriteTime, FileTimeFromUnix(facts.m_MTimeNs / 1000000000,
                                                   static_cast<std::uint32_t>(facts.m_MTimeNs % 1000000000)));
  // A hard link is a second name of the same file, so both names must report one identity.
  EXPECT_EQ(items.at("twin").m_FileId, facts.m_Id);
  EXPECT_EQ(Kind(items.at("dir").m_Attributes), kAttrDirectory);
  if (!withLinks) return;
  // Compared without Kind, so any further bit fails. A link carries the directory bit only when it
  // leads to a folder; the dangling one has the bare reparse bit, like a link to a file.
  EXPECT_EQ(items.at("dirlink").m_Attributes, kAttrReparsePoint | kAttrDirectory);
  EXPECT_EQ(items.at("filelink").m_Attributes, kAttrReparsePoint);
  EXPECT_EQ(items.at("dangling").m_Attributes, kAttrReparsePoint);
  EXPECT_TRUE(items.at("dangling").m_IsSymlink);
}

// The names are 25 to 28 characters long, 54,890 in all, so that the listing is large. An item
// lost between two reads would lower the count.
TEST(DirectoryListingTest, ListsALargeDirectoryAcrossSeveralReads) {
  test::TempDir temp;
  for (int i = 0; i < 2000; ++i) test::WriteBytes(temp / ("a-rather-long-file-name-" + std::to_string(i)), "");
  EXPECT_EQ(ListAll(temp.Path()).size(), 2000u);
}

TEST(DirectoryListingTest, OpensBelowItsParentAndRefusesALink) {
  test::TempDir temp;
  fs::create_directory(temp / "sub");
  test::WriteBytes(temp / "sub" / "x", "");
  const bool withLink = !test::RunningUnderWine();  // Wine fakes symbolic links
  if (withLink) Symlink("sub", temp / "link", true);
  DirectoryListing parent;
  ASSERT_EQ(parent.Open(U16(temp.Str())), kErrSuccess);
  DirectoryListing child;
  ASSERT_EQ(child.OpenAt(parent, Native("sub").c_str()), kErrSuccess);
  const NativeChar* name = nullptr;
  std::size_t length = 0;
  ErrorCode error = kErrSuccess;
  ASSERT_TRUE(child.Next(name, length, error));
  EXPECT_EQ(NameOf(name, length), "x");
  if (withLink) {
    // The link leads to "sub", which has just opened under its own name, so the refusal is due to
    // the link and not to the folder. The exact code is left open.
    EXPECT_NE(child.OpenAt(parent, Native("link").c_str()), kErrSuccess);
  }
#ifdef _WIN32  // the system's own answer for a missing name under an open folder
  EXPECT_EQ(child.OpenAt(parent, Native("none").c_str()), kErrFileNotFound);
#else
  // StatusByOpening reports kErrFileNotFound for a missing name, while OpenAt gives the path code
  // here. Callers that test for a missing item must know which call they made.
  EXPECT_EQ(child.OpenAt(parent, Native("none").c_str()), kErrPathNotFound);
#endif
}

TEST(StatusOfPathTest, FollowsOnlyWhenAsked) {
  TNV_SKIP_UNDER_WINE("symbolic links");
  test::TempDir temp;
  fs::create_directory(temp / "dir");
  Symlink("dir", temp / "link", true);
  ItemStatus status;
  ASSERT_EQ(StatusOfPath(U16((temp / "link").string()), false, status), kErrSuccess);
  EXPECT_TRUE(status.m_IsSymlink);
  ASSERT_EQ(StatusOfPath(U16((temp / "link").string()), true, status), kErrSuccess);
  // Kind keeps the reparse bit on Windows, so equality with the bare directory bit shows that the
  // link was really followed.
  EXPECT_EQ(Kind(status.m_Attributes), kAttrDirectory);
  EXPECT_NE(StatusOfPath(U16((temp / "none").string()), true, status), kErrSuccess);
}

#ifndef _WIN32  // the Windows forms: win32_backend_test.cpp
// In the first path "." is dropped, ".." takes "b" away and the trailing separator goes, which
// leaves /a/c. None of these folders has to exist. At the root ".." has nothing to remove, and the
// root keeps its separator.
TEST(AbsolutePathTest, ResolvesDotsTextually) {
  std::u16string out;
  ASSERT_EQ(AbsolutePath(u"/a/./b/../c/", out), kErrSuccess);
  EXPECT_EQ(out, u"/a/c");
  ASSERT_EQ(AbsolutePath(u"/..", out), kErrSuccess);
  EXPECT_EQ(out, u"/");
  ASSERT_EQ(AbsolutePath(u"rel", out), kErrSuccess);
  EXPECT_EQ(out, U16(fs::current_path().string()) + u"/rel");
}
#endif

}  // namespace
}  // namespace tnv::platform

namespace tnv::platform {
namespace {

TEST(DirectoryListingTest, StatusByOpeningTakesTheLinkOrWhatItLeadsTo) {
  TNV_SKIP_UNDER_WINE("symbolic links");
  test::TempDir temp;
  test::WriteBytes(temp / "file", "abc");
  Symlink("file", temp / "link");
  DirectoryListing listing;
  ASSERT_EQ(listing.Open(U16(temp.Str())), kErrSuccess);
  ItemStatus status;
  ASSERT_EQ(listing.StatusByOpening(Native("link").c_str(), true, status), kErrSuccess);
  // Three is the length of "abc". The link's own text, "file", has four characters, so its size
  // could not pass for the target's.
  EXPECT_EQ(status.m_Size, 3u);
  EXPECT_EQ(Kind(status.m_Attributes), kAttrNormal);
  ASSERT_EQ(listing.StatusByOpening(Native("link").c_str(), false, status), kErrSuccess);
  EXPECT_TRUE(status.m_IsSymlink);
  EXPECT_EQ(listing.StatusByOpening(Native("none").c_str(), true, status), kErrFileNotFound);
}

}  // namespace
}  // namespace tnv::platform
