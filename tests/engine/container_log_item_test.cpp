// The container's LogItem: item lines go into the driver's log, filtered by
// level, and the container remembers across calls whether a JSON record was
// written.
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

TEST(ContainerLogItem, WritesWhenTheLevelReachesTheThreshold) {
  const std::string bytes = Logged([](FileInfoContainer& c) {
    c.LogItem(kLogFileUnchanged, u"C:\\a", 0x10, kLogLevelInfo);  // below the threshold
    c.LogItem(kLogFileCopied, u"C:\\b", 0x10, kLogLevelChange);
  });
  EXPECT_EQ(bytes, kBom + test::Utf16LeBytes("+f C:\\b\r\n"));
}

TEST(ContainerLogItem, JsonRecordsAreSeparatedAcrossCalls) {
  bool firstJsonLine = false;
  const std::string bytes = Logged([&](FileInfoContainer& c) {
    c.LogItem(kLogFileCopied, u"a", 0x2000, kLogLevelChange);
    c.LogItem(kLogDirCreated, u"b", 0x2000, kLogLevelChange);
    firstJsonLine = c.m_FirstJsonLine;
  });
  EXPECT_TRUE(firstJsonLine);
  EXPECT_EQ(bytes, kBom + test::Utf16LeBytes("{\"op\":\"+\",\"er\":0,\"ty\":\"f\",\"pa\":\"a\"},\r\n"
                                             "{\"op\":\"+\",\"er\":0,\"ty\":\"d\",\"pa\":\"b\"}"));
}

TEST(ContainerLogItem, WithoutALogNothingHappens) {
  FileInfoContainer c;
  c.LogItem(kLogFileCopied, u"x", 0, kLogLevelChange);
  EXPECT_FALSE(c.m_FirstJsonLine);
}

}  // namespace
}  // namespace tnv
