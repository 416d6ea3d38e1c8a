/*
 * Checks two things an anchor list does: finding the anchor whose source is a prefix of a path,
 * and adding server-side aliases for network anchors. Each test appends entries built by Anchor()
 * to a fresh cache. A lookup answers with an offset into the caller's own path, so the tests cut
 * the remainder out with substr. Append order is part of the contract, as it decides both the
 * reported index and which of several matches wins.
 */
#include "engine/model/anchor_path_cache.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/text.h"
#include "tests/support/case_name.h"

namespace tnv {
namespace {

AnchorPath Anchor(std::u16string source, std::u16string destination, std::uint32_t type = 0,
                  std::uint32_t item = 0) {
  AnchorPath anchor;
  anchor.m_Source = std::move(source);
  anchor.m_Destination = std::move(destination);
  anchor.m_Type = type;
  anchor.m_Item = item;
  return anchor;
}

struct FindCase {
  PathStyle m_Style;
  const char16_t* m_Source;
  const char16_t* m_Path;
  const char16_t* m_Remainder;  // null: no anchor found
};

class FindAnchorCase : public ::testing::TestWithParam<FindCase> {};

INSTANTIATE_TEST_SUITE_P(
    Remainders, FindAnchorCase,
    ::testing::Values(
        FindCase{PathStyle::Windows, u"\\\\?\\C:\\data", u"\\\\?\\C:\\data\\sub", u"\\sub"},
        FindCase{PathStyle::Windows, u"\\\\?\\C:\\data", u"\\\\?\\C:\\data2\\x", nullptr},
        FindCase{PathStyle::Windows, u"\\\\?\\C:\\data", u"\\\\?\\c:\\DATA\\sub", u"\\sub"},
        FindCase{PathStyle::Windows, u"\\\\?\\C:\\", u"\\\\?\\C:\\any\\where", u"\\any\\where"},
        FindCase{PathStyle::Windows, u"\\\\?\\C:\\", u"\\\\?\\C:", u""},
        FindCase{PathStyle::Windows, u"\\\\?\\C:\\", u"\\\\?\\D:\\x", nullptr},
        FindCase{PathStyle::Windows, u"\\\\?\\C:\\data", u"\\\\?\\C:\\dat", nullptr},
        FindCase{PathStyle::Windows, u"\\\\server\\share", u"\\\\server\\share\\d", u"\\d"},
        FindCase{PathStyle::Posix, u"/data", u"/data/sub", u"/sub"},
        FindCase{PathStyle::Posix, u"/data", u"/data2/x", nullptr},
        FindCase{PathStyle::Posix, u"/", u"/home/x", u"/home/x"},
        FindCase{PathStyle::Posix, u"/Data", u"/data/x", nullptr},
        FindCase{PathStyle::Posix, u"/Data", u"/Data/x", u"/x"},
        FindCase{PathStyle::Posix, u"/data", u"/data", u""},
        FindCase{PathStyle::Posix, u"/data", u"/srv/x", nullptr}),
    [](const auto& row) { return ::tnv::test::CaseName(row.index, row.param.m_Path, row.param.m_Remainder); });

TEST_P(FindAnchorCase, GivesTheRemainderAfterTheSource) {
  AnchorPathCache anchors(GetParam().m_Style);
  anchors.Append(Anchor(GetParam().m_Source, u"DEST"));
  const std::u16string path = GetParam().m_Path;
  std::u16string destination;
  // No lookup can yield -5, so finding it unchanged after a miss shows that the index is written
  // on a match only.
  std::int32_t index = -5;
  const std::optional<std::size_t> at = anchors.FindAnchor(path, &destination, &index);
  if (GetParam().m_Remainder == nullptr) {
    EXPECT_FALSE(at.has_value());
    EXPECT_EQ(index, -5);
    return;
  }
  ASSERT_TRUE(at.has_value());
  // The offset may equal the path's length: /data looked up under /data gives 5, and substr(5) is
  // then the empty remainder.
  EXPECT_EQ(path.substr(*at), GetParam().m_Remainder);
  EXPECT_EQ(destination, u"DEST");
  EXPECT_EQ(index, 0);
}

// The empty source is skipped but keeps its place, so /srv is reported as index 1. The longer
// /srv/data would also match and leave /x, but it was appended later.
TEST(FindAnchor, FirstMatchingAnchorWinsAndEmptySourcesMatchNothing) {
  AnchorPathCache anchors(PathStyle::Posix);
  anchors.Append(Anchor(u"", u"/nowhere"));
  anchors.Append(Anchor(u"/srv", u"/d1"));
  anchors.Append(Anchor(u"/srv/data", u"/d2"));
  std::u16string destination;
  std::int32_t index = -1;
  const std::u16string path = u"/srv/data/x";
  const auto at = anchors.FindAnchor(path, &destination, &index);
  ASSERT_TRUE(at.has_value());
  EXPECT_EQ(path.substr(*at), u"/data/x");
  EXPECT_EQ(index, 1);
  EXPECT_EQ(destination, u"/d1");
  EXPECT_FALSE(AnchorPathCache(PathStyle::Posix).FindAnchor(path).has_value());
}

TEST(ResolveShares, AddsServerAliasesForNetworkAnchorsOnly) {
  AnchorPathCache anchors(PathStyle::Windows);
  anchors.Append(Anchor(u"\\\\?\\N:\\projects\\x", u"D:\\copy", kAnchorTypeNetwork, 7));
  anchors.Append(Anchor(u"\\\\?\\C:\\local", u"D:\\l", 0));
  anchors.Append(Anchor(u"\\\\?\\M:\\gone", u"D:\\g", kAnchorTypeNetwork));
  std::vector<std::u16string> asked;
  anchors.ResolveShares([&](std::u16string_view path, std::u16string& serverPath) -> ErrorCode {
    asked.emplace_back(path);
    if (path.substr(0, 2) != u"N:") return kErrBadNetPath;
    // N:\projects is 11 characters long, so substr(11) keeps \x and the server path becomes
    // E:\exports\projects\x.
    serverPath = u"E:\\exports\\projects" + std::u16string(path.substr(11));
    return 0;
  });
  EXPECT_EQ(asked, (std::vector<std::u16string>{u"N:\\projects\\x", u"M:\\gone"}));
  // Three anchors were appended and only N: resolved, so one alias follows them at index 3. It
  // takes over the destination and item number of its network anchor, while its source gets the
  // long-path prefix back.
  ASSERT_EQ(anchors.Size(), 4u);
  const AnchorPath& alias = anchors[3];
  EXPECT_EQ(alias.m_Source, u"\\\\?\\E:\\exports\\projects\\x");
  EXPECT_EQ(alias.m_Destination, u"D:\\copy");
  EXPECT_EQ(alias.m_Type, kAnchorTypeServerAlias);
  EXPECT_EQ(alias.m_Item, 7u);
  EXPECT_EQ(alias.m_State, 0u);
}

TEST(ResolveShares, PosixAliasHasNoPrefixAndLocalAnchorsAreSkippedSilently) {
  AnchorPathCache anchors(PathStyle::Posix);
  anchors.Append(Anchor(u"/mnt/nfs/a", u"/dst", kAnchorTypeNetwork));
  anchors.ResolveShares([](std::u16string_view, std::u16string& serverPath) -> ErrorCode {
    serverPath = u"/export/a";
    return 0;
  });
  ASSERT_EQ(anchors.Size(), 2u);
  EXPECT_EQ(anchors[1].m_Source, u"/export/a");
  // The platform's resolver: a local folder is no network mount.
  AnchorPathCache local(PathStyle::Posix);
  // The type is set to network on purpose: a local type would be skipped before the resolver is
  // asked.
  local.Append(Anchor(u"/tmp", u"/dst", kAnchorTypeNetwork));
  local.ResolveShares();
  EXPECT_EQ(local.Size(), 1u);
}

}  // namespace
}  // namespace tnv
