// The failure lines of the operation log: one code per kind, 183 skipped,
// unknown kinds in hexadecimal, the first error written as the result.
#include <gtest/gtest.h>

#include <string>

#include "report/operation_log.h"
#include "tests/report/log_file_support.h"
#include "tests/support/case_name.h"

namespace tnv {
namespace {

// Writes `failures` into a fresh log and gives the text after the byte-order
// mark, with LF for CR LF so that expectations read as the lines do.
std::u16string FailureText(const FailureList& failures, ErrorCode* first = nullptr) {
  test::TempDir dir;
  Utf16Writer log;
  EXPECT_EQ(Utf16Writer::Open((dir.Path() / "log").u16string(), Utf16Writer::Form::Text, false, log), 0u);
  const ErrorCode rc = WriteFailures(log, failures);
  if (first != nullptr) *first = rc;
  // The log is closed before the file is read back, so the comparison sees its final content.
  EXPECT_EQ(log.Close(), 0u);
  const std::u16string units = test::ReadUtf16Units(dir.Path() / "log");
  std::u16string text;
  // Starts at 1 to step over the byte-order mark, whose value is not checked here; an empty file
  // gives an empty text. Only a CR directly before an LF is dropped, so a stray CR stays in the
  // text and fails the comparison.
  for (std::size_t i = 1; i < units.size(); ++i) {
    if (units[i] == u'\r' && i + 1 < units.size() && units[i + 1] == u'\n') continue;
    text += units[i];
  }
  return text;
}

// One row of the table below: the kind number and the code its line has to start with.
struct KindCase {
  std::uint32_t m_Kind;
  std::u16string_view m_Prefix;  // what the line begins with, up to "(0x"
};

class FailureCode : public ::testing::TestWithParam<KindCase> {};

TEST_P(FailureCode, LineHasTheKindsCodeErrorAndPath) {
  const KindCase& c = GetParam();
  // This error fills all eight hexadecimal digits; the tests further down use small errors, which
  // show the padding with zeros.
  const std::u16string text = FailureText({PathNameStatus(c.m_Kind, u"C:\\dst\\item", 0x80070005)});
  EXPECT_EQ(text, std::u16string(c.m_Prefix) + u"(0x80070005) C:\\dst\\item\n");
}

// Kinds 0 to 33 each have a row, so a code swapped with its neighbour is caught. From 34 on the
// number itself takes the place of the code: 34 is 0x22 and gives !22, 0x123 gives three digits,
// and the largest 32-bit value gives eight.
INSTANTIATE_TEST_SUITE_P(
    EveryKind, FailureCode,
    ::testing::Values(KindCase{0, u"!nop"}, KindCase{1, u"!+f"}, KindCase{2, u"!*h"}, KindCase{3, u"!+d"},
                      KindCase{4, u"!+j"}, KindCase{5, u"!+s"}, KindCase{6, u"!+h"}, KindCase{7, u"!+r"},
                      KindCase{8, u"!-j"}, KindCase{9, u"!-m"}, KindCase{10, u"!-s"}, KindCase{11, u"!-d"},
                      KindCase{12, u"!-f"}, KindCase{13, u"!=f"}, KindCase{14, u"!=d"}, KindCase{15, u"!=j"},
                      KindCase{16, u"!=s"}, KindCase{17, u"!=h"}, KindCase{18, u"!?d"}, KindCase{19, u"!?j"},
                      KindCase{20, u"!?m"}, KindCase{21, u"!?s"}, KindCase{22, u"!?f"}, KindCase{23, u"!?r"},
                      KindCase{24, u"!&j"}, KindCase{25, u"!&m"}, KindCase{26, u"!\\f"}, KindCase{27, u"!/f"},
                      KindCase{28, u"!%f"}, KindCase{29, u"!%d"}, KindCase{30, u"!+t"}, KindCase{31, u"!+e"},
                      KindCase{32, u"!+p"}, KindCase{33, u"!\u00B0f"},
                      // Kinds without a code: two or more hexadecimal digits.
                      KindCase{34, u"!22"}, KindCase{40, u"!28"}, KindCase{255, u"!ff"},
                      KindCase{0x123, u"!123"}, KindCase{0xFFFFFFFF, u"!ffffffff"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, "kind", row.param.m_Kind); });

TEST(WriteFailures, AccessDeniedOnRemovingAFile) {
  const std::u16string text = FailureText({PathNameStatus(kFailRemoveFile, u"C:\\d\\f.txt", kErrAccessDenied)});
  EXPECT_EQ(text, u"!-f(0x00000005) C:\\d\\f.txt\n");
}

TEST(WriteFailures, AlreadyExistsIsNoFailureAndTheFirstWrittenErrorIsGiven) {
  // 99 is the error of no record below, so it cannot be mistaken for a result.
  ErrorCode first = 99;
  const std::u16string text = FailureText(
      {PathNameStatus(kFailCopyFile, u"a", kErrAlreadyExists), PathNameStatus(kFailSymlink, u"b", kErrPathNotFound),
       PathNameStatus(kFailHardlink, u"c", kErrAlreadyExists), PathNameStatus(kFailHardlink, u"d", 1142)},
      &first);
  // Records a and c carry the already-exists error and leave no line, whatever their kind. Of the
  // two that remain, b has error 3 and d has 1142, which is 0x476 and is padded to 00000476.
  EXPECT_EQ(text, u"!+s(0x00000003) b\n!*h(0x00000476) d\n");
  // The result comes from b, the first record that was written, not from the skipped a before it
  // nor from the later d.
  EXPECT_EQ(first, kErrPathNotFound);
}

TEST(WriteFailures, NothingWrittenGivesZero) {
  ErrorCode first = 99;
  // An empty list and a list of nothing but skipped records have to look the same to the caller:
  // no text and a result of 0.
  EXPECT_EQ(FailureText({}, &first), u"");
  EXPECT_EQ(first, 0u);
  EXPECT_EQ(FailureText({PathNameStatus(kFailCopyFile, u"a", kErrAlreadyExists)}, &first), u"");
  EXPECT_EQ(first, 0u);
}

TEST(WriteFailures, RecordsKeepTheirOrder) {
  // Both the paths (z, a) and the errors (5, 2) run downwards, so sorting by either one would swap
  // the lines.
  const std::u16string text = FailureText({PathNameStatus(kFailWalkDirectory, u"z", 5),
                                           PathNameStatus(kFailWalkDirectory, u"a", 2)});
  EXPECT_EQ(text, u"!?d(0x00000005) z\n!?d(0x00000002) a\n");
}

}  // namespace
}  // namespace tnv
