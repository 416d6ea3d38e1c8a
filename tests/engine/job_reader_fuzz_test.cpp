// ReadJob over random and damaged jobs: it must neither crash nor read past a
// buffer (run under the sanitizers), and what it builds must stay in
// proportion to the input, whatever the counts in it say.
#include <gtest/gtest.h>

#include <random>
#include <string>

#include "engine/model/file_info_container.h"

namespace tnv {
namespace {

class JobFuzzer {
 public:
  explicit JobFuzzer(std::uint32_t seed) : m_Random(seed) {}

  std::u16string Job() {
    switch (Pick(4)) {
      case 0:
        return Noise(Pick(400));
      case 1:
        return Truncate(WellFormed());
      default:
        return Damage(WellFormed());
    }
  }

 private:
  std::size_t Pick(std::size_t n) { return std::uniform_int_distribution<std::size_t>(0, n - 1)(m_Random); }

  std::u16string Hex(std::uint64_t value) {
    static const char16_t* kDigits = u"0123456789abcdef";
    std::u16string out;
    do {
      out.insert(out.begin(), kDigits[value & 0xF]);
      value >>= 4;
    } while (value != 0);
    return out;
  }

  // A count as a job writer would not send it, now and then.
  std::u16string Count(std::size_t real) {
    switch (Pick(6)) {
      case 0:
        return u"7fffffff";
      case 1:
        return u"ffffffff";
      case 2:
        return Hex(real + Pick(5));
      default:
        return Hex(real);
    }
  }

  std::u16string Text() {
    static const char16_t kUnits[] = u"abcXYZ/\\:. -_\"\n\r\t\u00e4\U0001F600";
    std::u16string out;
    const std::size_t length = Pick(8) == 0 ? 8185 + Pick(16) : 1 + Pick(12);
    for (std::size_t i = 0; i < length; ++i) out += kUnits[Pick(sizeof(kUnits) / sizeof(kUnits[0]) - 1)];
    return out;
  }

  std::u16string Number() {
    // The sign inserted, not added in front: u"-" + a string draws a false
    // -Wrestrict from GCC 12 at -O3.
    const bool negative = Pick(10) == 0;
    std::u16string number = Hex(m_Random());
    if (negative) number.insert(number.begin(), u'-');
    return number;
  }

  std::u16string WellFormed() {
    std::u16string job;
    const std::size_t entries = Pick(6);
    job += Count(entries) + u"\n";
    for (std::size_t i = 0; i < entries; ++i) {
      const bool dir = Pick(2) == 0;
      job += Text() + u"\"" + (dir ? u"410" : u"20") + u"," + Number() + u"," + Number() + u"," + Number() + u"," +
             Number() + u"\n";
      if (dir) {
        job += (Pick(2) == 0 ? std::u16string(u"nul") : Text()) + u"\"" + Number() + u"," + Number() + u"," +
               Number() + u"," + Number() + u"\n";
      } else {
        job += Number() + Number() + u"," + Number() + u"," + Number() + u"," + Number() + u"\n";
      }
    }
    const std::size_t anchors = Pick(3);
    job += Count(anchors) + u"\n";
    for (std::size_t i = 0; i < anchors; ++i) {
      job += Text() + u"\"" + Text() + u"\"" + Number() + u"," + Number() + u"," + Number() + u"\n";
    }
    const std::size_t patterns = Pick(3);
    job += Count(patterns) + u"\n";
    for (std::size_t i = 0; i < patterns; ++i) job += (Pick(2) == 0 ? u"(a|b" : Text()) + u"\"\n";
    job += Number() + u"\n";
    const std::size_t serials = Pick(3);
    job += Count(serials) + u"\n";
    for (std::size_t i = 0; i < serials; ++i) job += Text() + u"\"" + Number() + u"\n";
    job += Number() + u"," + Number() + u"\n";
    return job;
  }

  std::u16string Truncate(std::u16string job) {
    job.resize(Pick(job.size() + 1));
    return job;
  }

  std::u16string Damage(std::u16string job) {
    static const char16_t kTroublemakers[] = {u'"', u'\n', u'\r', u',', u' ', u'\0', u'-', u'f', char16_t{0xD800}};
    const std::size_t edits = 1 + Pick(6);
    for (std::size_t i = 0; i < edits && !job.empty(); ++i) {
      const std::size_t at = Pick(job.size());
      switch (Pick(3)) {
        case 0:
          job[at] = kTroublemakers[Pick(sizeof(kTroublemakers) / sizeof(kTroublemakers[0]))];
          break;
        case 1:
          job.erase(at, 1 + Pick(20));
          break;
        default:
          job.insert(at, 1, kTroublemakers[Pick(sizeof(kTroublemakers) / sizeof(kTroublemakers[0]))]);
          break;
      }
    }
    return job;
  }

  std::u16string Noise(std::size_t length) {
    std::u16string out;
    for (std::size_t i = 0; i < length; ++i) {
      out += Pick(3) == 0 ? static_cast<char16_t>(m_Random()) : u"0123456789abcdef\",\n\"7f"[Pick(22)];
    }
    return out;
  }

  std::mt19937 m_Random;
};

TEST(ReadJobFuzz, RandomAndDamagedJobsStayInProportionToTheInput) {
  JobFuzzer fuzzer(20240611);
  for (int round = 0; round < 600; ++round) {
    const std::u16string job = fuzzer.Job();
    SCOPED_TRACE(round);
    FileInfoContainer c;
    Utf16Reader reader(job);
    ASSERT_EQ(c.ReadJob(reader), 1);

    // Every record consumed input: at least a text unit and its quote.
    const std::size_t units = job.size();
    EXPECT_LE(c.EntryCount(), units / 2 + 1);
    EXPECT_LE(c.m_Anchors.Size(), units / 2 + 1);
    EXPECT_LE(c.m_OuterPatternText.size(), units / 2 + 1);
    EXPECT_LE(c.m_SerialCache.m_SerialByRoot.size(), units / 2 + 1);
    std::size_t text = 0;
    for (const FileInfo* entry : c.m_Entries) {
      EXPECT_LE(entry->m_Path.Size(), 8191u);
      EXPECT_LE(entry->Target().size(), 8191u);
      EXPECT_LE(entry->m_RootLength, entry->m_Path.Size());
      EXPECT_LT(entry->m_AnchorIndex, static_cast<std::int32_t>(c.m_Anchors.Size()));
      EXPECT_GE(entry->m_AnchorIndex, -1);
      text += entry->m_Path.Size() + entry->Target().size();
    }
    EXPECT_LE(text, units);
    EXPECT_EQ(c.m_PathIndex.size(), c.m_Entries.size());
  }
}

// The same jobs arriving through a file, which the reader takes in chunks
// with an odd byte possibly left at the end.
TEST(ReadJobFuzz, JobsFromBytesIncludingAnOddLastByte) {
  JobFuzzer fuzzer(77);
  for (int round = 0; round < 100; ++round) {
    const std::u16string job = fuzzer.Job();
    std::string bytes;
    for (const char16_t unit : job) {
      bytes.push_back(static_cast<char>(unit & 0xFF));
      bytes.push_back(static_cast<char>(unit >> 8));
    }
    if (round % 2 == 0 && !bytes.empty()) bytes.pop_back();
    FileInfoContainer c;
    Utf16Reader reader = Utf16Reader::FromBytes(bytes);
    EXPECT_EQ(c.ReadJob(reader), 1);
  }
}

// Huge counts in every section over a short file: the reader reads what is
// there and reserves nothing from the counts.
TEST(ReadJobFuzz, HugeCountsEverywhere) {
  FileInfoContainer c;
  Utf16Reader reader(std::u16string(u"7fffffff\n/a\"20,1,0,0,1\n1,2,3,1\n"));
  c.ReadJob(reader);
  EXPECT_EQ(c.EntryCount(), 1u);
  FileInfoContainer d;
  Utf16Reader second(std::u16string(u"0\n7fffffff\n/s\"/d\"0,0,0\n"));
  d.ReadJob(second);
  EXPECT_EQ(d.m_Anchors.Size(), 1u);
  FileInfoContainer e;
  Utf16Reader third(std::u16string(u"0\n0\n0\n0\n7fffffff\n/\"1\n"));
  e.ReadJob(third);
  EXPECT_EQ(e.m_SerialCache.m_SerialByRoot.size(), 1u);
}

}  // namespace
}  // namespace tnv
