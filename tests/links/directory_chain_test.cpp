// Creating a directory with its missing parents.
#include "links/directory_chain.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/test_support.h"

namespace tnv {
namespace {

// Records the calls; "exists" is what a test says exists or was created.
class RecordingMaker final : public DirectoryMaker {
 public:
  explicit RecordingMaker(std::set<std::u16string> existing) : m_Existing(std::move(existing)) {}
  bool Exists(std::u16string_view path) override { return m_Existing.count(std::u16string(path)) != 0; }
  [[nodiscard]] ErrorCode Create(std::u16string_view path) override {
    // Recorded before the failure check, so a refused path is listed too: m_Created holds the
    // attempts, not just the successes.
    m_Created.emplace_back(path);
    if (path == m_Failing) return kErrAccessDenied;
    // A created directory exists from here on, so a later Exists in the same chain sees it.
    m_Existing.emplace(path);
    return kErrSuccess;
  }
  std::set<std::u16string> m_Existing;
  std::vector<std::u16string> m_Created;
  // The one path whose creation is refused with kErrAccessDenied, compared as whole text.
  std::u16string m_Failing;
};

using Paths = std::vector<std::u16string>;

TEST(CreateDirectoryChain, CreatesTheMissingDirectoriesTopDown) {
  RecordingMaker maker({u"C:\\", u"C:\\a"});
  const std::u16string path = u"C:\\a\\b\\c";
  EXPECT_EQ(CreateDirectoryChain(path, path.size(), PathStyle::Windows, maker), kErrSuccess);
  // The order matters: a parent has to come before its child, and the existing C:\a must not
  // appear.
  EXPECT_EQ(maker.m_Created, (Paths{u"C:\\a\\b", u"C:\\a\\b\\c"}));
}

TEST(CreateDirectoryChain, AnExistingDirectoryCreatesNothing) {
  RecordingMaker maker({u"C:\\a"});
  EXPECT_EQ(CreateDirectoryChain(u"C:\\a", 4, PathStyle::Windows, maker), kErrSuccess);
  EXPECT_TRUE(maker.m_Created.empty());
}

TEST(CreateDirectoryChain, NeverCreatesARoot) {
  struct Case {
    PathStyle m_Style;
    std::u16string m_Path;
    Paths m_Created;
  };
  const std::u16string volume = u"\\\\?\\Volume{01234567-89ab-cdef-0123-456789abcdef}";
  // With nothing reported as existing, the expected lists show where each root ends. For
  // \\srv\share\d only the path with d is created, never \\srv or \\srv\share. A relative a\b has
  // no root, so its first component is created as well.
  const std::vector<Case> cases = {
      {PathStyle::Windows, u"C:\\a\\b", {u"C:\\a", u"C:\\a\\b"}},
      {PathStyle::Windows, u"\\\\?\\C:\\a", {u"\\\\?\\C:\\a"}},
      {PathStyle::Windows, volume + u"\\a\\b", {volume + u"\\a", volume + u"\\a\\b"}},
      {PathStyle::Windows, u"\\\\srv\\share\\d", {u"\\\\srv\\share\\d"}},
      {PathStyle::Windows, u"\\\\?\\UNC\\srv\\share\\d", {u"\\\\?\\UNC\\srv\\share\\d"}},
      {PathStyle::Windows, u"a\\b", {u"a", u"a\\b"}},
      {PathStyle::Windows, u"\\a", {u"\\a"}},
      {PathStyle::Posix, u"/a/b", {u"/a", u"/a/b"}},
      {PathStyle::Posix, u"a/b", {u"a", u"a/b"}},
  };
  for (const Case& c : cases) {
    // A new maker for each case, because directories created in one case would count as existing
    // in the next.
    RecordingMaker maker({});  // nothing exists, not even the root
    EXPECT_EQ(CreateDirectoryChain(c.m_Path, c.m_Path.size(), c.m_Style, maker), kErrSuccess) << U8(c.m_Path);
    EXPECT_EQ(maker.m_Created, c.m_Created) << U8(c.m_Path);
  }
}

TEST(CreateDirectoryChain, StopsAtTheFirstFailure) {
  RecordingMaker maker({u"C:\\"});
  maker.m_Failing = u"C:\\a\\b";
  // 8 is the whole path. The refusal at C:\a\b ends the chain, so C:\a\b\c is never attempted.
  EXPECT_EQ(CreateDirectoryChain(u"C:\\a\\b\\c", 8, PathStyle::Windows, maker), kErrAccessDenied);
  EXPECT_EQ(maker.m_Created, (Paths{u"C:\\a", u"C:\\a\\b"}));
}

TEST(CreateDirectoryChain, ConsidersOnlyTheGivenLength) {
  RecordingMaker maker({u"C:\\"});
  // The first 6 characters are C:\a\b; the rest, \c, must be neither read nor created.
  EXPECT_EQ(CreateDirectoryChain(u"C:\\a\\b\\c", 6, PathStyle::Windows, maker), kErrSuccess);
  EXPECT_EQ(maker.m_Created, (Paths{u"C:\\a", u"C:\\a\\b"}));
}

TEST(CreateDirectoryChain, OnDisk) {
  test::TempDir dir;
  const std::filesystem::path deep = dir / "a" / "b" / "c";
  const std::u16string path = U16(deep.string());
  // Without a style and a maker the call works on the real file system. The second call finds the
  // whole chain in place and still has to report success.
  EXPECT_EQ(CreateDirectoryChain(path, path.size()), kErrSuccess);
  EXPECT_TRUE(std::filesystem::is_directory(deep));
  EXPECT_EQ(CreateDirectoryChain(path, path.size()), kErrSuccess);

  // A file on the way stops the chain with the error of the creation below it.
  test::WriteBytes(dir / "file", "x");
  const std::u16string blocked = U16((dir / "file" / "sub").string());
  EXPECT_EQ(CreateDirectoryChain(blocked, blocked.size()), kErrPathNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir / "file" / "sub"));
}

}  // namespace
}  // namespace tnv
