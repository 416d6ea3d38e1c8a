// Names at the Linux system-call boundary: a UTF-16 name with an unpaired
// surrogate that is no escaped byte has no Linux form of its own and is
// refused with 123, so that two UTF-16 names never map to one file.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <ostream>
#include <string>

#include "platform/directory_walk.h"
#include "platform/file.h"
#include "platform/links.h"
#include "platform/remove_directory.h"
#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv::platform {
namespace {

namespace fs = std::filesystem;

// A lone U+DC80 to U+DCFF stands for an escaped byte and does not count as unpaired.
struct SurrogateCase {
  // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
  // digits and underscores.
  const char* name;
  std::u16string text;
  bool unpaired;
};

// GoogleTest finds this overload by the argument's type, so it has to stay in the type's
// namespace. Without it a failure would print the raw bytes of the case.
void PrintTo(const SurrogateCase& c, std::ostream* os) { *os << c.name; }

class UnpairedSurrogate : public ::testing::TestWithParam<SurrogateCase> {};

TEST_P(UnpairedSurrogate, IsFound) { EXPECT_EQ(HasUnpairedSurrogate(GetParam().text), GetParam().unpaired); }

// U+DC7F and U+DD00 lie one step outside the escape range on either side. In "two_highs" the
// second high surrogate pairs with U+DC00, but the first is followed by another high one and stays
// alone, so the search must not be satisfied by the later pair.
INSTANTIATE_TEST_SUITE_P(
    Texts, UnpairedSurrogate,
    ::testing::Values(SurrogateCase{"plain", u"abc\u00e4", false},
                      SurrogateCase{"pair", u"a\xD83D\xDE00z", false},
                      SurrogateCase{"escaped_bytes", u"a\xDC80\xDCFF", false},
                      SurrogateCase{"lone_high", u"a\xD800z", true},
                      SurrogateCase{"high_at_the_end", u"a\xDBFF", true},
                      SurrogateCase{"lone_low_below_the_escapes", u"a\xDC7F", true},
                      SurrogateCase{"lone_low_above_the_escapes", u"\xDD00", true},
                      SurrogateCase{"two_highs", u"\xD800\xD800\xDC00", true}),
    [](const auto& p) { return std::string(p.param.name); });

// Every operation that makes or opens a name, on a name that holds U+D800.
struct BoundaryCase {
  const char* name;
  // Gets an existing folder that holds "file", and the full path of the refused name inside it.
  // The result must be the operation's own error code, since the test compares it with
  // kErrInvalidName.
  std::function<ErrorCode(const std::u16string& folder, const std::u16string& bad)> call;
};

void PrintTo(const BoundaryCase& c, std::ostream* os) { *os << c.name; }

class NameWithUnpairedSurrogate : public ::testing::TestWithParam<BoundaryCase> {};

TEST_P(NameWithUnpairedSurrogate, IsRefusedWith123AndMakesNothing) {
  test::TempDir dir;
  test::WriteBytes(dir / "file", "x");
  const std::u16string folder = U16(dir.Str());
  // U+D800 written as UTF-8 would be ED A0 80: the name of the file whose
  // UTF-16 name is the escaped bytes U+DCED U+DCA0 U+DC80.
  const std::u16string bad = folder + u"/n\xD800";
  EXPECT_EQ(GetParam().call(folder, bad), kErrInvalidName);
  // Counts entries instead of looking for the bad name, because an item made under some substitute
  // spelling would otherwise go unseen.
  std::size_t entries = 0;
  for (const auto& entry : fs::directory_iterator(dir.Path())) {
    (void)entry;  // only counted
    ++entries;
  }
  EXPECT_EQ(entries, 1u);  // only "file"
}

INSTANTIATE_TEST_SUITE_P(
    Operations, NameWithUnpairedSurrogate,
    ::testing::Values(
        BoundaryCase{"OpenFileToWrite",
                     [](const std::u16string&, const std::u16string& bad) {
                       FileHandle file;
                       return OpenFile(bad, OpenMode::WriteTruncate, file);
                     }},
        BoundaryCase{"MakeDirectory", [](const std::u16string&, const std::u16string& bad) { return MakeDirectory(bad); }},
        BoundaryCase{"MakeHardLink",
                     [](const std::u16string& folder, const std::u16string& bad) {
                       // The existing file comes first and the new name second, the reverse of
                       // CreateSymbolicLink below. The source exists, so only the new name can be
                       // the ground for refusal.
                       return MakeHardLink(folder + u"/file", bad);
                     }},
        BoundaryCase{"CreateSymbolicLink",
                     [](const std::u16string& folder, const std::u16string& bad) {
                       return CreateSymbolicLink(bad, folder + u"/file", false, true);
                     }},
        BoundaryCase{"WriteJunction",
                     [](const std::u16string& folder, const std::u16string& bad) {
                       // The target is the folder with "/." in front: /tmp/x becomes /./tmp/x,
                       // which resolves to the same folder.
                       return WriteJunction(bad, u"/." + folder, folder);
                     }},
        BoundaryCase{"QueryFileIdentity",
                     [](const std::u16string&, const std::u16string& bad) {
                       FileIdentity identity;
                       // Looking up is refused with the same code as making: an answer of "not
                       // found" would hide that the name can have no file at all.
                       return QueryFileIdentity(bad, identity);
                     }},
        BoundaryCase{"RemoveDirectory",
                     [](const std::u16string&, const std::u16string& bad) { return RemoveDirectory(bad); }},
        BoundaryCase{"ListDirectory",
                     [](const std::u16string&, const std::u16string& bad) {
                       DirectoryListing listing;
                       return listing.Open(bad, false);
                     }}),
    [](const auto& p) { return std::string(p.param.name); });

// The parameterized tests run under the prefix "Operations/", so these plain tests can share the
// suite name without mixing fixtures.
TEST(NameWithUnpairedSurrogate, TheEscapedBytesStillNameTheirFile) {
  test::TempDir dir;
  // Raw bytes that are not valid UTF-8. Each comes back as U+DC00 plus its value: ED as U+DCED, A0
  // as U+DCA0, 80 as U+DC80.
  test::WriteBytes(dir / "n\xED\xA0\x80", "bytes");
  const std::u16string escaped = U16(dir.Str()) + u"/n\xDCED\xDCA0\xDC80";
  EXPECT_TRUE(NameExists(escaped));
  // Encoding U+D800 without a check would give exactly the bytes of the existing file and find it.
  // This line keeps the two names apart.
  EXPECT_FALSE(NameExists(U16(dir.Str()) + u"/n\xD800"));
  FileHandle file;
  EXPECT_EQ(OpenFile(U16(dir.Str()) + u"/n\xD800", OpenMode::Read, file), kErrInvalidName);
  EXPECT_EQ(OpenFile(escaped, OpenMode::Read, file), 0u);
}

TEST(NameWithUnpairedSurrogate, NeverReadsTheLinkOfTheEscapedName) {
  test::TempDir dir;
  // The target does not exist, so the form has to come from the link itself. The unpaired name
  // must yield no link data, though its unchecked encoding would match this link.
  fs::create_symlink("target", dir / "n\xED\xA0\x80");
  EXPECT_EQ(ReadLinkData(U16(dir.Str()) + u"/n\xDCED\xDCA0\xDC80").m_Form, LinkData::Form::SymbolicLink);
  EXPECT_EQ(ReadLinkData(U16(dir.Str()) + u"/n\xD800").m_Form, LinkData::Form::None);
}

}  // namespace
}  // namespace tnv::platform
