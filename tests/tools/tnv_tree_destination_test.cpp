// Where each SOURCE of a tree command goes, and the bad input refused before
// anything changes, on a real folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/text.h"
#include "tests/support/test_support.h"
#include "tools/tnv/tree_destination.h"

namespace tnv::tool {
namespace {

namespace fs = std::filesystem;

// temp/ holds: src/ (with sub/), src2/, dst/ (an existing directory), file.
class TreeDestinationTest : public testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(m_Temp / "src" / "sub");
    fs::create_directories(m_Temp / "src2");
    fs::create_directories(m_Temp / "dst");
    test::WriteBytes(m_Temp / "file", "x");
  }
  // Paths in the platform's own spelling, as the resolution gives them.
  std::string P(const std::string& relative) const { return (m_Temp / relative).make_preferred().string(); }

  // Runs both steps a command line goes through, parsing and then resolving. Either can refuse:
  // the result is then false and error holds the message, so a test sees the same outcome
  // whichever step found the fault. The options are local, so nothing carries over from one call
  // to the next except what the caller keeps in pairs and error.
  bool Resolve(TreeCommand command, std::vector<std::string> args, std::vector<TreePair>& pairs,
               std::string& error) const {
    TreeOptions options;
    if (!ParseTreeOptions(command, args, options, error)) return false;
    return ResolveTreePairs(options, pairs, error);
  }
  // Expects a refusal and hands back its message for comparison. EXPECT_FALSE does not stop the
  // test, so after an unexpected success the caller still compares whatever error holds.
  std::string Refusal(TreeCommand command, std::vector<std::string> args) const {
    std::vector<TreePair> pairs;
    std::string error;
    EXPECT_FALSE(Resolve(command, std::move(args), pairs, error));
    return error;
  }

  test::TempDir m_Temp;
};

TEST_F(TreeDestinationTest, AnExistingDirectoryReceivesEachSourceUnderItsName) {
  std::vector<TreePair> pairs;
  std::string error;
  // dst exists, so it is a folder to copy into: src goes to dst/src and src2 to dst/src2.
  ASSERT_TRUE(Resolve(TreeCommand::Copy, {P("src"), P("src2"), P("dst")}, pairs, error)) << error;
  ASSERT_EQ(pairs.size(), 2u);
  EXPECT_EQ(Utf16ToUtf8(pairs[0].m_Source), P("src"));
  EXPECT_EQ(Utf16ToUtf8(pairs[0].m_Destination), P("dst/src"));
  EXPECT_EQ(Utf16ToUtf8(pairs[1].m_Destination), P("dst/src2"));
}

TEST_F(TreeDestinationTest, ANewNameOrMinusTBecomesTheCopyItself) {
  std::vector<TreePair> pairs;
  std::string error;
  // Nothing is called "new" yet, so the copy takes that name itself and does not become new/src.
  ASSERT_TRUE(Resolve(TreeCommand::Copy, {P("src"), P("new")}, pairs, error)) << error;
  EXPECT_EQ(Utf16ToUtf8(pairs.at(0).m_Destination), P("new"));
  // Without -T the existing dst would give dst/src. The vector still holds the pair of the call
  // before, so at(0) is right only if each call replaces the contents and does not append.
  ASSERT_TRUE(Resolve(TreeCommand::Clone, {"-T", P("src"), P("dst")}, pairs, error)) << error;
  EXPECT_EQ(Utf16ToUtf8(pairs.at(0).m_Destination), P("dst"));
  // mirror and backup are always root to root.
  ASSERT_TRUE(Resolve(TreeCommand::Mirror, {P("src"), P("dst")}, pairs, error)) << error;
  EXPECT_EQ(Utf16ToUtf8(pairs.at(0).m_Destination), P("dst"));
  // A slash at the end of the destination is dropped in the result.
  ASSERT_TRUE(Resolve(TreeCommand::Backup, {P("src"), P("dst") + "/"}, pairs, error)) << error;
  EXPECT_EQ(Utf16ToUtf8(pairs.at(0).m_Destination), P("dst"));
}

TEST_F(TreeDestinationTest, BadInputIsRefusedWithThePathAndTheReason) {
  EXPECT_EQ(Refusal(TreeCommand::Copy, {P("missing"), P("dst")}), "SOURCE '" + P("missing") + "' does not exist");
  EXPECT_EQ(Refusal(TreeCommand::Copy, {P("file"), P("new")}), "SOURCE '" + P("file") + "' is not a directory");
  EXPECT_EQ(Refusal(TreeCommand::Backup, {P("src"), P("file")}),
            "VAULT '" + P("file") + "' exists and is not a directory");
  EXPECT_EQ(Refusal(TreeCommand::Mirror, {P("src"), P("src")}),
            "SOURCE '" + P("src") + "' and DEST '" + P("src") + "' are the same directory");
  // The check is made on the resolved destination: src/sub exists, so the copy would land in
  // src/sub/src, and that is the path in the message.
  EXPECT_EQ(Refusal(TreeCommand::Copy, {P("src"), P("src/sub")}),
            "DEST '" + P("src/sub/src") + "' is inside SOURCE '" + P("src") + "'");
  EXPECT_EQ(Refusal(TreeCommand::Mirror, {P("src"), P("src/new")}),
            "DEST '" + P("src/new") + "' is inside SOURCE '" + P("src") + "'");
  // Only the last part of DEST may be new; its parent folder has to exist.
  EXPECT_EQ(Refusal(TreeCommand::Copy, {P("src"), P("no/such/dst")}),
            "DEST '" + P("no/such/dst") + "': the folder '" + P("no/such") + "' does not exist");
  // Two sources cannot both become "new", so a missing DEST is refused here though it is accepted
  // for one source.
  EXPECT_EQ(Refusal(TreeCommand::Copy, {P("src"), P("src2"), P("new")}),
            "DEST '" + P("new") + "' is not an existing directory, and there are several SOURCEs");
}

TEST_F(TreeDestinationTest, ANameSharingTheSourcesLeadingTextIsNotInsideIt) {
  std::vector<TreePair> pairs;
  std::string error;
  // "src2" begins with the text "src", so comparing plain prefixes would refuse this pair; the
  // comparison has to respect whole path components.
  EXPECT_TRUE(Resolve(TreeCommand::Mirror, {P("src"), P("src2")}, pairs, error)) << error;
}

#ifndef _WIN32
TEST_F(TreeDestinationTest, ALinkCannotHideThatDestIsInsideSource) {
  // alias/new really lies in src/sub, though its text does not begin with src. The check therefore
  // has to resolve the links in the part that exists, while the message keeps the spelling the
  // user gave.
  fs::create_directory_symlink(m_Temp / "src" / "sub", m_Temp / "alias");
  EXPECT_EQ(Refusal(TreeCommand::Mirror, {P("src"), P("alias/new")}),
            "DEST '" + P("alias/new") + "' is inside SOURCE '" + P("src") + "'");
}
#endif

}  // namespace
}  // namespace tnv::tool
