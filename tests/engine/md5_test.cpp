#include "engine/md5.h"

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

}  // namespace
}  // namespace tnv
