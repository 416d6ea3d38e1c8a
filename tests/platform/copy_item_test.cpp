// The copier's opens, asked for in the layer's words: what each disposition
// does to a missing or existing file, what an access set lets the open do,
// links opened as themselves or replaced, and the error codes of the
// security calls. Files are prepared and checked with std::filesystem.
#include "platform/copy_item.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/file_facts.h"
#include "tests/support/test_support.h"
#include "tests/support/wine.h"

namespace tnv::platform {
namespace {

namespace fs = std::filesystem;

// One row holds the file before the open, the open itself and the file afterwards. The optional
// contents keep "no file" apart from an empty file: std::nullopt against "".
struct DispositionCase {
  const char* m_Name;
  std::optional<std::string> m_Before;  // the file's content before the open; none: no file
  ItemAccess m_Access;
  CreationDisposition m_Disposition;
  ErrorCode m_Result;
  ErrorCode m_Note;                    // m_OpenNote after a successful open
  std::optional<std::string> m_After;  // the file's content after the open is closed; none: no file
};

class CopyItemDispositionTest : public ::testing::TestWithParam<DispositionCase> {};

// The file is prepared, opened and closed, and only then compared with the row, so the row
// describes what stays on disk.
TEST_P(CopyItemDispositionTest, OpensAsTheDispositionSays) {
  const DispositionCase& c = GetParam();
  test::TempDir dir;
  const fs::path file = dir / "file";
  if (c.m_Before) test::WriteBytes(file, *c.m_Before);
  {
    // The inner scope ends the item's life before the content is read below.
    CopyItem item;
    ASSERT_EQ(OpenCopyItem(U16(file.string()), c.m_Access, c.m_Disposition, OpenOptions::None, item), c.m_Result);
    // After a refused open the item is not looked at, so the note in such a row has no effect.
    if (c.m_Result == kErrSuccess) {
      EXPECT_TRUE(item.IsOpen());
      // An open can succeed and still carry a note: OpenAlways and CreateAlways report
      // kErrAlreadyExists here when the file was there before, while OpenExisting leaves
      // kErrSuccess.
      EXPECT_EQ(item.m_OpenNote, c.m_Note);
      EXPECT_EQ(item.m_Kind, CopyItemKind::File);
    }
  }
  // Presence is asserted first, so the content is read only when the file is there as expected.
  ASSERT_EQ(test::Exists(file), c.m_After.has_value());
  if (c.m_After) {
    EXPECT_EQ(test::ReadBytes(file), *c.m_After);
  }
}

// On an existing "abc", OpenAlways and CreateAlways give the same result and the same note; only
// the content left behind, "abc" against "", tells them apart. On a missing file both leave an
// empty one.
INSTANTIATE_TEST_SUITE_P(
    Dispositions, CopyItemDispositionTest,
    ::testing::Values(
        DispositionCase{"OpenExistingFindsNoFile", std::nullopt, ItemAccess::Read, CreationDisposition::OpenExisting,
                        kErrFileNotFound, kErrSuccess, std::nullopt},
        DispositionCase{"OpenExistingKeepsTheContent", "abc", ItemAccess::Write, CreationDisposition::OpenExisting,
                        kErrSuccess, kErrSuccess, "abc"},
        DispositionCase{"OpenAlwaysMakesAFile", std::nullopt, ItemAccess::Write, CreationDisposition::OpenAlways,
                        kErrSuccess, kErrSuccess, ""},
        DispositionCase{"OpenAlwaysNotesAnExistingFileAndKeepsIt", "abc", ItemAccess::Write,
                        CreationDisposition::OpenAlways, kErrSuccess, kErrAlreadyExists, "abc"},
        DispositionCase{"CreateAlwaysMakesAFile", std::nullopt, ItemAccess::Write, CreationDisposition::CreateAlways,
                        kErrSuccess, kErrSuccess, ""},
        DispositionCase{"CreateAlwaysEmptiesAnExistingFile", "abc", ItemAccess::Write,
                        CreationDisposition::CreateAlways, kErrSuccess, kErrAlreadyExists, ""}),
    [](const ::testing::TestParamInfo<DispositionCase>& p) { return std::string(p.param.m_Name); });

// What an access set lets an open of an existing file do: change its size,
// read its attribute word.
struct AccessCase {
  const char* m_Name;
  ItemAccess m_Access;
  bool m_MayResize;
};

class CopyItemAccessTest : public ::testing::TestWithParam<AccessCase> {};

// Each row must open the file and answer the attribute query; only the right to change the size
// differs between rows.
TEST_P(CopyItemAccessTest, GrantsWhatTheWordsSay) {
  const AccessCase& c = GetParam();
  test::TempDir dir;
  const fs::path file = dir / "file";
  test::WriteBytes(file, "abcdef");
  {
    CopyItem item;
    ASSERT_EQ(OpenCopyItem(U16(file.string()), c.m_Access, CreationDisposition::OpenExisting, OpenOptions::None, item),
              kErrSuccess);
    BasicInformation info;
    ASSERT_EQ(QueryBasicInformation(item, info), kErrSuccess);
    EXPECT_EQ(info.m_Attributes & kAttrDirectory, 0u);
    const ErrorCode resized = SetFileSize(item, 2);
    // Only success or failure is compared. The code of a refused resize is printed if the check
    // fails but is not fixed by the test.
    EXPECT_EQ(resized == kErrSuccess, c.m_MayResize) << resized;
  }
  // Cutting the six bytes to 2 leaves "ab"; a refused resize must leave all six. This is read
  // after the item's scope has ended.
  EXPECT_EQ(test::ReadBytes(file), c.m_MayResize ? "ab" : "abcdef");
}

// The last row puts its access together from single words, which shows that WriteContent is enough
// for a resize without the combined Write. Read alone must not allow it.
INSTANTIATE_TEST_SUITE_P(
    Accesses, CopyItemAccessTest,
    ::testing::Values(AccessCase{"AttributesOnly", ItemAccess::ReadAttributes, false},
                      AccessCase{"ReadingTheWhole", ItemAccess::Read, false},
                      AccessCase{"ReadingAndWritingContent",
                                 ItemAccess::ReadAttributes | ItemAccess::ReadContent | ItemAccess::WriteContent, true}),
    [](const ::testing::TestParamInfo<AccessCase>& p) { return std::string(p.param.m_Name); });

// The target exists and is a plain file, so an open that followed the link would report File
// instead of Link.
TEST(CopyItemTest, ALinkOpenedAsItselfIsTheLink) {
  TNV_SKIP_UNDER_WINE("symbolic links");
  test::TempDir dir;
  test::WriteBytes(dir / "target", "abc");
  // The helper's result converts to false on success, hence ASSERT_FALSE.
  ASSERT_FALSE(test::MakeSymlink("target", dir / "link", false));
  CopyItem item;
  ASSERT_EQ(OpenCopyItem(U16((dir / "link").string()), ItemAccess::ReadAttributes, CreationDisposition::OpenExisting,
                         OpenOptions::LinkItself | OpenOptions::BackupSemantics, item),
            kErrSuccess);
  EXPECT_EQ(item.m_Kind, CopyItemKind::Link);
}

// Here LinkItself is not given, and still the open must not pass through the link: the name gets a
// new file of its own. Otherwise writing to a destination name would empty a file somewhere else.
TEST(CopyItemTest, WritingContentAtALinkReplacesTheLinkAndNeverItsTarget) {
  TNV_SKIP_UNDER_WINE("symbolic links");
  test::TempDir dir;
  test::WriteBytes(dir / "target", "abc");
  ASSERT_FALSE(test::MakeSymlink("target", dir / "link", false));
  {
    CopyItem item;
    ASSERT_EQ(OpenCopyItem(U16((dir / "link").string()), ItemAccess::Write, CreationDisposition::CreateAlways,
                           OpenOptions::None, item),
              kErrSuccess);
    // The item stands for the new regular file, not for the link that had the name.
    EXPECT_EQ(item.m_Kind, CopyItemKind::File);
  }
  EXPECT_FALSE(test::IsSymlink(dir / "link"));
  // The name now holds an empty file, while "abc" below is still in the target.
  EXPECT_EQ(test::ReadBytes(dir / "link"), "");
  EXPECT_EQ(test::ReadBytes(dir / "target"), "abc");
}

// The descriptor is asked for its size first, as the copier does, and a
// record that is not one is refused with the same code on every platform.
TEST(CopyItemTest, SecurityCallsAnswerWithErrorCodes) {
  TNV_SKIP_UNDER_WINE("security descriptors");
  test::TempDir dir;
  test::WriteBytes(dir / "from", "abc");
  test::WriteBytes(dir / "to", "xyz");
  CopyItem from;
  // Reading the descriptor is asked for with ReadSecurity and SystemSecurity on top of Read; the
  // second open uses WriteSecurity in the same way.
  ASSERT_EQ(OpenCopyItem(U16((dir / "from").string()),
                         ItemAccess::Read | ItemAccess::ReadSecurity | ItemAccess::SystemSecurity,
                         CreationDisposition::OpenExisting, OpenOptions::BackupSemantics, from),
            kErrSuccess);
  std::uint32_t needed = 0;
  // With no buffer and size 0 the call fails with kErrInsufficientBuffer, yet fills in the size to
  // allocate.
  ASSERT_EQ(QuerySecurityObject(from, nullptr, 0, needed), kErrInsufficientBuffer);
  // A zero size would make the buffers below empty and the later checks meaningless.
  ASSERT_GT(needed, 0u);
  std::vector<unsigned char> descriptor(needed);
  std::uint32_t again = 0;
  // A buffer of exactly the reported size must be enough.
  ASSERT_EQ(QuerySecurityObject(from, descriptor.data(), needed, again), kErrSuccess);

  CopyItem to;
  ASSERT_EQ(OpenCopyItem(U16((dir / "to").string()),
                         ItemAccess::Write | ItemAccess::WriteSecurity | ItemAccess::SystemSecurity,
                         CreationDisposition::OpenExisting, OpenOptions::BackupSemantics, to),
            kErrSuccess);
  // The record goes to the other file just as it was read, with no change of form in between.
  EXPECT_EQ(SetSecurityObject(to, descriptor.data(), needed), kErrSuccess);
  // The garbage has the same length as the accepted record, so the refusal must come from its
  // content and not from its size.
  std::vector<unsigned char> garbage(needed, 0xEE);
  EXPECT_EQ(SetSecurityObject(to, garbage.data(), needed), kErrInvalidSecurityDescr);
}

TEST(CopyItemTest, AnItemWithoutExtendedAttributesListsNone) {
  TNV_SKIP_UNDER_WINE("extended attributes");
  test::TempDir dir;
  test::WriteBytes(dir / "file", "abc");
  CopyItem item;
  ASSERT_EQ(OpenCopyItem(U16((dir / "file").string()), ItemAccess::Read, CreationDisposition::OpenExisting,
                         OpenOptions::None, item),
            kErrSuccess);
  std::vector<unsigned char> buffer(64);
  // Starts at 1 so that the 0 expected below must have been written by the call.
  std::uint32_t returned = 1;
  EXPECT_EQ(QueryExtendedAttributes(item, buffer, returned), kErrSuccess);
  EXPECT_EQ(returned, 0u);
}

}  // namespace
}  // namespace tnv::platform
