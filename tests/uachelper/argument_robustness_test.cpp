// Damaged and random argument files: the helper must never crash or read past
// a buffer (this test also runs under AddressSanitizer), and nothing may run
// after the first record that breaks the format.
#include <gtest/gtest.h>

#include <filesystem>
#include <random>

#include "tests/uachelper/helper_registry_fixture.h"
#include "tests/uachelper/helper_test_support.h"
#include "uachelper/explorer_restart.h"
#include "uachelper/record_loop.h"

namespace tnv {
namespace {

using test::ArgRecord;
using test::Recorded;

class ArgumentRobustnessTest : public test::HelperRegistryTest {
 protected:
  void SetUp() override {
    HelperRegistryTest::SetUp();
    Recorded().clear();
    test::RecordedOutcome() = 0;
  }

  [[nodiscard]] ErrorCode RunBytes(const std::string& bytes, std::span<const CommandEntry> commands) {
    SettingsStore store(SettingsProgram::Helper);
    test::ScriptedMessageBoxes boxes;
    HelperContext context(store, boxes, SystemProcesses());
    ArgumentFile file{Utf16Reader::FromBytes(bytes)};
    return RunRecords(file, context, commands);
  }

  std::mt19937 m_Random{20240611};
};

// Ways to break one record.
const std::u16string kMalformedRecords[] = {
    u"\nS-1-22-1-0\n",                                       // blank command line
    u"\r\nS-1-22-1-0\n",                                     // blank with CR
    u"-k \"/nowhere\" \"not used\n S-1-22-1-0\n",            // path 2 not closed
    u"-k \"/nowhere\nS-1-22-1-0\n",                          // path 1 not closed
    u"-k \"\" \"not used\"\nS-1-22-1-0\n",                   // empty path 1
    u"-k \"/nowhere\" \"\"\nS-1-22-1-0\n",                   // empty path 2
    u"-k \"/nowhere\" \"not used\"\n\n",                     // blank user line
    u"-k \"/nowhere\" \"not used\"\n" + std::u16string(260, u'S') + u"\n",  // token too long
    u"-k \"" + std::u16string(8190, u'x') + u"\" \"not used\"\nS-1\n",   // line too long
    test::Units(u"-k \"/now\0here\" \"not used\"\nS-1\n"),         // NUL inside the line
};

TEST_F(ArgumentRobustnessTest, NothingRunsAfterTheFirstMalformedRecord) {
  namespace fs = std::filesystem;
  for (int round = 0; round < 60; ++round) {
    const std::size_t total = 2 + m_Random() % 6;
    const std::size_t broken = m_Random() % total;
    const std::u16string& malformed = kMalformedRecords[m_Random() % std::size(kMalformedRecords)];
    const fs::path base = m_Dir / ("round" + std::to_string(round));
    std::u16string text;
    for (std::size_t i = 0; i < total; ++i) {
      fs::create_directories(base / std::to_string(i));
      if (i == broken) text += malformed;
      text += ArgRecord(u'k', U16((base / std::to_string(i)).string()), u"not used", u"S-1-22-1-0");
    }
    EXPECT_EQ(RunBytes(test::LeBytes(text), CommandTable()), kErrInvalidData) << "round " << round;
    for (std::size_t i = 0; i < total; ++i)
      EXPECT_EQ(fs::exists(base / std::to_string(i)), i >= broken) << "round " << round << " record " << i;
  }
}

// Checks what every command that ran was given.
void ExpectSoundCommands() {
  for (const auto& command : Recorded()) {
    EXPECT_FALSE(command.m_Path1.empty());
    EXPECT_FALSE(command.m_Path2.empty());
    EXPECT_EQ(command.m_Path1.find_first_of(std::u16string(u"\"\0", 2)), std::u16string::npos);
    EXPECT_EQ(command.m_Path2.find_first_of(std::u16string(u"\"\0", 2)), std::u16string::npos);
    EXPECT_FALSE(command.m_UserToken.empty());
    EXPECT_LT(command.m_UserToken.size(), 260u);
  }
}

TEST_F(ArgumentRobustnessTest, RandomBytesNeverCrash) {
  const std::u16string pieces[] = {u"-",  u"a",   u"b",   u"q",   u" ",      u"\"", u"\n",
                                   u"\r", u"S-1", u"\t",  u"/x",  u"\ufeff", u"\0", u"\"\" \""};
  for (int round = 0; round < 300; ++round) {
    std::string bytes;
    const std::size_t parts = m_Random() % 80;
    for (std::size_t i = 0; i < parts; ++i) {
      if (m_Random() % 3 == 0) {
        // raw noise, odd lengths included
        for (std::size_t n = m_Random() % 9; n > 0; --n) bytes.push_back(static_cast<char>(m_Random()));
      } else if (m_Random() % 50 == 0) {
        bytes += test::LeBytes(std::u16string(4000 + m_Random() % 9000, u'x'));  // long runs
      } else {
        const auto& piece = pieces[m_Random() % std::size(pieces)];
        bytes += test::LeBytes(piece.empty() ? std::u16string(1, u'\0') : piece);
      }
    }
    Recorded().clear();
    const ErrorCode result = RunBytes(bytes, test::kRecordingCommands);
    EXPECT_TRUE(result == kInitialResult || result == 0 || result == kErrInvalidData) << result;
    ExpectSoundCommands();
  }
}

TEST_F(ArgumentRobustnessTest, TruncatedAndFlippedFilesRunOnlyAPrefixOfTheirRecords) {
  std::u16string text;
  std::vector<std::u16string> paths;
  for (int i = 0; i < 6; ++i) {
    paths.push_back(u"/dir " + std::u16string(1, static_cast<char16_t>(u'A' + i)) + u"\u00e4");
    text += ArgRecord(i % 2 == 0 ? u'a' : u'b', paths.back(), u"not used", u"S-1-22-1-1000");
  }
  const std::string whole = test::LeBytes(text);
  for (int round = 0; round < 300; ++round) {
    std::string bytes = whole.substr(0, m_Random() % (whole.size() + 1));
    const bool flip = round % 2 == 1 && !bytes.empty();
    if (flip) bytes[m_Random() % bytes.size()] = static_cast<char>(m_Random());
    Recorded().clear();
    (void)RunBytes(bytes, test::kRecordingCommands);  // any result: the commands run must be sound
    ExpectSoundCommands();
    if (flip) continue;  // a flipped unit may change a letter or a path
    ASSERT_LE(Recorded().size(), paths.size());
    for (std::size_t i = 0; i < Recorded().size(); ++i) EXPECT_EQ(Recorded()[i].m_Path1, paths[i]);
  }
}

}  // namespace
}  // namespace tnv
