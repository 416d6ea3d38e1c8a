// The container's item log: item lines go into the driver's log, filtered by
// level, and the container remembers across calls whether a JSON record was
// written. Lines held back for a copy thread are written later as they would
// have been at once.
#include <gtest/gtest.h>

#include <functional>

#include "engine/model/file_info_container.h"
#include "platform/text.h"
#include "report/log_codes.h"
#include "report/operation_log.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

std::string Logged(const std::function<void(FileInfoContainer&)>& run) {
  test::TempDir dir;
  const auto path = dir / "Tarnvell.log";
  Utf16Writer log;
  EXPECT_EQ(Utf16Writer::Open(U16(path.string()), Utf16Writer::Form::Text, true, log), 0u);
  FileInfoContainer c;
  c.m_Log = &log;
  run(c);
  EXPECT_EQ(log.Close(), 0u);
  return test::ReadBytes(path);
}

const std::string kBom("\xFF\xFE", 2);

// The container's item log as a job with the option word `flags` has it.
LogSink ItemLogWith(FileInfoContainer& c, std::uint32_t flags) {
  c.m_Options = JobOptions::Decode(flags, 0);
  return c.ItemLog();
}

TEST(ContainerLogItem, WritesWhenTheLevelReachesTheThreshold) {
  const std::string bytes = Logged([](FileInfoContainer& c) {
    ItemLogWith(c, 0x10).Item(kLogFileUnchanged, u"C:\\a", kLogLevelInfo);  // below the threshold
    ItemLogWith(c, 0x10).Item(kLogFileCopied, u"C:\\b", kLogLevelChange);
  });
  EXPECT_EQ(bytes, kBom + test::Utf16LeBytes("+f C:\\b\r\n"));
}

TEST(ContainerLogItem, JsonRecordsAreSeparatedAcrossCalls) {
  bool firstJsonLine = false;
  const std::string bytes = Logged([&](FileInfoContainer& c) {
    ItemLogWith(c, 0x2000).Item(kLogFileCopied, u"a", kLogLevelChange);
    ItemLogWith(c, 0x2000).Item(kLogDirCreated, u"b", kLogLevelChange);
    firstJsonLine = c.m_FirstJsonLine;
  });
  EXPECT_TRUE(firstJsonLine);
  EXPECT_EQ(bytes, kBom + test::Utf16LeBytes("{\"op\":\"+\",\"er\":0,\"ty\":\"f\",\"pa\":\"a\"},\r\n"
                                             "{\"op\":\"+\",\"er\":0,\"ty\":\"d\",\"pa\":\"b\"}"));
}

TEST(ContainerLogItem, WithoutALogNothingHappens) {
  FileInfoContainer c;
  ItemLogWith(c, 0).Item(kLogFileCopied, u"x", kLogLevelChange);
  EXPECT_FALSE(c.m_FirstJsonLine);
}

// Held-back lines are exactly those the log would have taken, and they are
// written in their order, after what was written directly meanwhile.
TEST(ContainerLogItem, HeldLinesAreWrittenLaterAsTheyWouldHaveBeen) {
  LogCapture held;
  const std::string bytes = Logged([&held](FileInfoContainer& c) {
    const LogSink log = ItemLogWith(c, 0x10);
    const LogSink holding = LogSink::HoldingInto(held, log);
    holding.Item(kLogFileCopied, u"1", kLogLevelChange);
    holding.Item(kLogFileUnchanged, u"below", kLogLevelInfo);
    holding.Item(kLogDirCreated, u"2", kLogLevelChange);
    log.Item(kLogFileCopied, u"direct", kLogLevelChange);
    log.Write(held);
  });
  EXPECT_EQ(held.size(), 2u);
  EXPECT_EQ(bytes, kBom + test::Utf16LeBytes("+f direct\r\n+f 1\r\n+d 2\r\n"));
}

TEST(ContainerLogItem, ASinkWithoutALogHoldsNothingBack) {
  FileInfoContainer c;
  LogCapture held;
  LogSink::HoldingInto(held, c.ItemLog()).Item(kLogFileCopied, u"x", kLogLevelChange);
  LogSink::HoldingInto(held, LogSink()).Item(kLogFileCopied, u"x", kLogLevelChange);
  EXPECT_TRUE(held.empty());
}

}  // namespace
}  // namespace tnv
