#include "engine/model/md5.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/support/case_name.h"

namespace tnv {
namespace {

std::string Hex(const MD5::Digest& digest) {
  static const char* kDigits = "0123456789abcdef";
  std::string out;
  for (const std::uint8_t byte : digest) {
    out += kDigits[byte >> 4];
    out += kDigits[byte & 0xF];
  }
  return out;
}

struct Md5Case {
  const char* m_Message;
  const char* m_Digest;
};

class Md5RfcSuite : public ::testing::TestWithParam<Md5Case> {};

// The test suite of RFC 1321, appendix A.5.
INSTANTIATE_TEST_SUITE_P(
    Rfc1321, Md5RfcSuite,
    ::testing::Values(
        Md5Case{"", "d41d8cd98f00b204e9800998ecf8427e"}, Md5Case{"a", "0cc175b9c0f1b6a831c399e269772661"},
        Md5Case{"abc", "900150983cd24fb0d6963f7d28e17f72"},
        Md5Case{"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        Md5Case{"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        Md5Case{"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        Md5Case{"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
                "57edf4a22be3c955ac49da2e2107b67a"}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, std::string_view(row.param.m_Message).substr(0, 26)); });

TEST_P(Md5RfcSuite, WholeMessage) {
  const std::string message = GetParam().m_Message;
  EXPECT_EQ(Hex(MD5::Of(message.data(), message.size())), GetParam().m_Digest);
}

TEST_P(Md5RfcSuite, OneByteAtATime) {
  const std::string message = GetParam().m_Message;
  MD5 md5;
  for (const char c : message) md5.Update(&c, 1);
  EXPECT_EQ(Hex(md5.Final()), GetParam().m_Digest);
}

// Pieces that straddle block boundaries in every way give the digest of the
// whole; Final starts over so the object can be reused.
TEST(Md5, PiecesAcrossBlockBoundariesAndReuse) {
  std::vector<std::uint8_t> data(1000);
  for (std::size_t i = 0; i < data.size(); ++i) data[i] = static_cast<std::uint8_t>(i * 7 + 3);
  const MD5::Digest whole = MD5::Of(data.data(), data.size());
  for (std::size_t piece : {1u, 55u, 56u, 63u, 64u, 65u, 127u, 999u}) {
    MD5 md5;
    for (std::size_t at = 0; at < data.size(); at += piece) {
      md5.Update(data.data() + at, std::min(piece, data.size() - at));
    }
    EXPECT_EQ(md5.Final(), whole) << "piece " << piece;
    md5.Update(data.data(), data.size());
    EXPECT_EQ(md5.Final(), whole) << "reused after Final, piece " << piece;
  }
}

TEST(Md5, ZeroLengthUpdateChangesNothing) {
  MD5 md5;
  md5.Update(nullptr, 0);
  md5.Update("abc", 3);
  md5.Update(nullptr, 0);
  EXPECT_EQ(Hex(md5.Final()), "900150983cd24fb0d6963f7d28e17f72");
}

// Digests computed side by side (UpdateLanes) equal the same digests
// computed one by one: for every number of lanes, lengths around block
// boundaries, digests that already hold a part of a block, and digests that
// are not in step (which fall back to one by one).
struct LanesCase {
  const char* m_Name;
  std::size_t m_Lanes;
  std::size_t m_Before;  // bytes every digest takes first, one by one
  std::size_t m_Length;  // bytes taken side by side
  bool m_OutOfStep;      // the last digest takes one byte more first
};

class Md5LanesSuite : public ::testing::TestWithParam<LanesCase> {};

INSTANTIATE_TEST_SUITE_P(
    Lanes, Md5LanesSuite,
    ::testing::Values(LanesCase{"OneLane", 1, 0, 1000, false}, LanesCase{"TwoLanesWholeBlocks", 2, 0, 640, false},
                      LanesCase{"ThreeLanesUseASpareLane", 3, 0, 1000, false},
                      LanesCase{"FourLanesAfterAPartBlock", 4, 16, 4096, false},
                      LanesCase{"FourLanesShorterThanTheOpenBlock", 4, 16, 20, false},
                      LanesCase{"TwoLanesNothingToAdd", 2, 5, 0, false},
                      LanesCase{"LanesOutOfStep", 3, 16, 777, true}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Name); });

TEST_P(Md5LanesSuite, SideBySideEqualsOneByOne) {
  const LanesCase& row = GetParam();
  std::vector<std::vector<std::uint8_t>> data(row.m_Lanes);
  for (std::size_t lane = 0; lane < row.m_Lanes; ++lane) {
    data[lane].resize(row.m_Before + 1 + row.m_Length);
    for (std::size_t i = 0; i < data[lane].size(); ++i)
      data[lane][i] = static_cast<std::uint8_t>(i * (2 * lane + 3) + lane);
  }
  std::vector<MD5> sideBySide(row.m_Lanes);
  std::vector<MD5> oneByOne(row.m_Lanes);
  MD5* digests[MD5::kLanes] = {};
  const void* pieces[MD5::kLanes] = {};
  for (std::size_t lane = 0; lane < row.m_Lanes; ++lane) {
    const std::size_t before = row.m_Before + (row.m_OutOfStep && lane + 1 == row.m_Lanes ? 1 : 0);
    sideBySide[lane].Update(data[lane].data(), before);
    oneByOne[lane].Update(data[lane].data(), before);
    digests[lane] = &sideBySide[lane];
    pieces[lane] = data[lane].data() + before;
    oneByOne[lane].Update(pieces[lane], row.m_Length);
  }
  MD5::UpdateLanes(digests, pieces, row.m_Lanes, row.m_Length);
  for (std::size_t lane = 0; lane < row.m_Lanes; ++lane)
    EXPECT_EQ(Hex(sideBySide[lane].Final()), Hex(oneByOne[lane].Final())) << "lane " << lane;
}

// The RFC's digests through the lanes: the same message in every lane.
TEST(Md5, LanesGiveTheRfcDigests) {
  const std::string message = "12345678901234567890123456789012345678901234567890123456789012345678901234567890";
  MD5 md5s[MD5::kLanes];
  MD5* digests[MD5::kLanes];
  const void* pieces[MD5::kLanes];
  for (std::size_t lane = 0; lane < MD5::kLanes; ++lane) {
    digests[lane] = &md5s[lane];
    pieces[lane] = message.data();
  }
  MD5::UpdateLanes(digests, pieces, MD5::kLanes, message.size());
  for (MD5& md5 : md5s) EXPECT_EQ(Hex(md5.Final()), "57edf4a22be3c955ac49da2e2107b67a");
}

}  // namespace
}  // namespace tnv
