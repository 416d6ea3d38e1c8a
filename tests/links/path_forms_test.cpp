// The path forms: the long-path prefix, NT substitute names, volume names.
#include "links/path_forms.h"

#include <gtest/gtest.h>

#include <string>

#include "tests/links/path_predicate_test.h"
#include "tests/links/path_styles.h"
#include "tests/support/case_name.h"

namespace tnv {
namespace {

using test::kPosix;
using test::kWin;
// Pins down how a full path becomes the NT name that link data stores, and how the long-path
// prefix and volume names are recognised. The yes-or-no functions are put as rows into the shared
// PathPredicateTest, each row carrying a pointer to the function it asks. The conversions compare
// whole strings in tests of their own. The style is an argument throughout, so Windows rules and
// Posix rules are checked in the same run.
const std::u16string kGuid = u"{01234567-89ab-cdef-0123-456789abcdef}";

using test::PathPredicateTest;
using test::PredicateCase;

// The prefix needs all four characters.
INSTANTIATE_TEST_SUITE_P(LongPathPrefix, PathPredicateTest,
                         ::testing::Values(PredicateCase{&HasLongPathPrefix, u"\\\\?", kWin, false},
                                           PredicateCase{&HasLongPathPrefix, u"", kWin, false},
                                           PredicateCase{&HasLongPathPrefix, u"\\\\.\\C:\\x", kWin, false},
                                           PredicateCase{&HasLongPathPrefix, u"\\??\\C:\\x", kWin, false},
                                           PredicateCase{&HasLongPathPrefix, u"\\\\?\\C:\\x", kWin, true},
                                           PredicateCase{&HasLongPathPrefix, u"\\\\?\\", kWin, true}),
    [](const auto& row) { return ::tnv::test::PredicateCaseName(row); });

// Volume names are recognised at the start or after the prefix.
INSTANTIATE_TEST_SUITE_P(
    BeginsWithVolumeName, PathPredicateTest,
    ::testing::Values(PredicateCase{&BeginsWithVolumeName, u"Volume" + kGuid + u"\\x", kWin, true},
                      PredicateCase{&BeginsWithVolumeName, u"\\\\?\\Volume" + kGuid + u"\\", kWin, true},
                      PredicateCase{&BeginsWithVolumeName, u"C:\\Volume" + kGuid, kWin, false},
                      PredicateCase{&BeginsWithVolumeName, u"Volume" + kGuid, kPosix, false}),
    [](const auto& row) { return ::tnv::test::PredicateCaseName(row); });

// Only the complete root counts: prefix, volume name and closing backslash, with nothing after it.
// Without that backslash Windows takes the text as the volume device, not as its root directory.
INSTANTIATE_TEST_SUITE_P(
    IsVolumeGuidRoot, PathPredicateTest,
    ::testing::Values(PredicateCase{&IsVolumeGuidRoot, u"\\\\?\\Volume" + kGuid + u"\\", kWin, true},
                      PredicateCase{&IsVolumeGuidRoot, u"\\\\?\\Volume" + kGuid + u"\\x", kWin, false},
                      PredicateCase{&IsVolumeGuidRoot, u"\\\\?\\Volume" + kGuid, kWin, false}),
    [](const auto& row) { return ::tnv::test::PredicateCaseName(row); });

// In the Posix style backslashes and question marks are ordinary characters, so the same text that
// has a prefix under kWin has none here.
TEST(LongPathPrefix, NeverOccursInThePosixStyle) {
  EXPECT_FALSE(HasLongPathPrefix(u"\\\\?\\C:\\x", kPosix));
  std::u16string out = u"old";
  // `out` starts with other text to show that it is overwritten even when there is nothing to
  // strip.
  StripLongPathPrefix(out, u"/srv/data", kPosix);
  EXPECT_EQ(out, u"/srv/data");
}

// Four characters go from the front and no others: "\\?\C:\x" becomes "C:\x", the same four in the
// middle of a path stay, and three of them are not yet a prefix.
TEST(LongPathPrefix, StripLeavesOutOnlyALeadingPrefix) {
  std::u16string out;
  StripLongPathPrefix(out, u"\\\\?\\C:\\x", kWin);
  EXPECT_EQ(out, u"C:\\x");
  StripLongPathPrefix(out, u"C:\\x\\\\?\\y", kWin);
  EXPECT_EQ(out, u"C:\\x\\\\?\\y");
  StripLongPathPrefix(out, u"\\\\?", kWin);
  EXPECT_EQ(out, u"\\\\?");
}

// One full path and its NT name under one trailing rule. The test body supplies the Windows style,
// so the rows carry none.
struct NtCase {
  const char16_t* m_FullPath;
  TrailingRule m_Rule;
  const char16_t* m_Expected;
};

class NtSubstituteNameTest : public ::testing::TestWithParam<NtCase> {};

TEST_P(NtSubstituteNameTest, WindowsStyle) {
  EXPECT_EQ(ToNtSubstituteName(GetParam().m_FullPath, GetParam().m_Rule, kWin), GetParam().m_Expected);
}

INSTANTIATE_TEST_SUITE_P(
    Forms, NtSubstituteNameTest,
    ::testing::Values(NtCase{u"C:\\data\\", TrailingRule::Junction, u"\\??\\C:\\data"},
                      NtCase{u"C:\\data", TrailingRule::Junction, u"\\??\\C:\\data"},
                      NtCase{u"D:\\", TrailingRule::Junction, u"\\??\\D:\\"},
                      NtCase{u"D:\\", TrailingRule::SymbolicLink, u"\\??\\D:\\"},
                      NtCase{u"\\\\?\\C:\\x\\t", TrailingRule::Junction, u"\\??\\C:\\x\\t"},
                      NtCase{u"\\\\srv\\share\\d", TrailingRule::Junction, u"\\??\\UNC\\srv\\share\\d"},
                      NtCase{u"\\\\srv\\share\\d\\", TrailingRule::SymbolicLink, u"\\??\\UNC\\srv\\share\\d"},
                      // A volume GUID root keeps its backslash for a junction only.
                      NtCase{u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", TrailingRule::Junction,
                             u"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\"},
                      NtCase{u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}\\", TrailingRule::SymbolicLink,
                             u"\\??\\Volume{01234567-89ab-cdef-0123-456789abcdef}"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_FullPath, row.param.m_Rule == TrailingRule::Junction ? "junction" : "symlink"); });

// The leading "/" becomes "/./", which still leads to the same place but marks the text as a
// junction. A closing slash is dropped as on Windows, except for "/" itself, which has to stay a
// root and gives "/./".
TEST(NtSubstituteName, PosixStyleIsTheJunctionText) {
  EXPECT_EQ(ToNtSubstituteName(u"/srv/data", TrailingRule::Junction, kPosix), u"/./srv/data");
  EXPECT_EQ(ToNtSubstituteName(u"/srv/data/", TrailingRule::Junction, kPosix), u"/./srv/data");
  EXPECT_EQ(ToNtSubstituteName(u"/", TrailingRule::Junction, kPosix), u"/./");
}

}  // namespace
}  // namespace tnv
