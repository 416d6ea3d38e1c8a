/*
 * Checks the path match and the holder search in memory, with no real process or scanner program
 * involved. The match is run on a table of paths, each with the answer expected. The search is fed
 * a made-up process table and a callback that plays the module lister. Tests fill the table first,
 * search once, then compare the names found and, in some, the record of which processes were asked
 * about.
 */
#include "holderscan/holder_scan.h"

#include <gtest/gtest.h>

#include <map>
#include <ostream>
#include <vector>

#include "platform/text.h"

namespace tnv::holderscan {
namespace {

struct MatchCase {
  const char* name;
  std::u16string path;
  bool matches;
};

// GoogleTest finds this by argument-dependent lookup. The path is turned into UTF-8 because a
// narrow stream cannot print UTF-16 text.
void PrintTo(const MatchCase& c, std::ostream* os) { *os << U8(c.path); }

class ModulePathMatch : public ::testing::TestWithParam<MatchCase> {};

TEST_P(ModulePathMatch, FoldsOnlyAsciiLettersAndFindsTheNameAnywhere) {
  EXPECT_EQ(ModulePathMatches(GetParam().path, kShimModuleNames[0]), GetParam().matches);
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ModulePathMatch,
    ::testing::Values(MatchCase{"exact", u"/usr/lib/tarnvell/TarnvellShim.dll", true},
                      MatchCase{"windows_upper", u"C:\\Program Files\\Tarnvell\\TARNVELLSHIM.DLL", true},
                      MatchCase{"lower_alone", u"tarnvellshim.dll", true},
                      MatchCase{"inside_a_longer_name", u"/opt/OldTarnvellShim.dll.bak", true},
                      MatchCase{"folder_of_that_name", u"/x/TarnvellShim.dll/inner.so", true},
                      MatchCase{"shortened", u"/x/TarnvellShim.dl", false},
                      MatchCase{"split", u"/x/Tarnvell Shim.dll", false},
                      // Only A..Z fold: a dotted capital I or a dotless i is another letter.
                      MatchCase{"dotted_capital_i", u"/x/TARNVELLSH\u0130M.DLL", false},
                      MatchCase{"dotless_i", u"/x/Tarnvellsh\u0131m.dll", false},
                      MatchCase{"fullwidth_t", u"/x/\uFF34arnvellShim.dll", false},
                      MatchCase{"empty", u"", false}),
    [](const auto& p) { return std::string(p.param.name); });

// A process table with a module lister that records which processes were read.
class FindHoldersTest : public ::testing::Test {
 protected:
  // Modules are keyed by pid, so each process in a test needs its own: a repeated pid would
  // replace the earlier modules yet still add a second process. A nonzero rc makes the lister fail
  // for this process.
  void Add(std::uint32_t pid, std::u16string image, std::vector<std::u16string> modules, ErrorCode rc = 0) {
    m_Processes.push_back(platform::ProcessEntry{pid, std::move(image)});
    m_Modules[pid] = {rc, std::move(modules)};
  }

  HolderSet Find() {
    return FindHolders(m_Processes, kShimModuleNames, [this](std::uint32_t pid, std::vector<std::u16string>& out) {
      m_Asked.push_back(pid);
      // Filled even when an error code is returned, so a failing process can still hand over a
      // matching path.
      out = m_Modules[pid].second;
      return m_Modules[pid].first;
    });
  }

  std::vector<platform::ProcessEntry> m_Processes;
  std::map<std::uint32_t, std::pair<ErrorCode, std::vector<std::u16string>>> m_Modules;
  // Pids in the order asked; it is not cleared between searches.
  std::vector<std::uint32_t> m_Asked;
};

TEST_F(FindHoldersTest, IdleProcessIsNeverReadAndTheLastProcessIs) {
  // Pid 0 gets a matching module on purpose: if it were read, an empty name would join the result.
  Add(0, u"", {u"/x/TarnvellShim.dll"});
  Add(4, u"System", {u"/lib/ntoskrnl"});
  Add(900, u"explorer.exe", {u"/lib/a.so", u"/lib/TarnvellShim.dll"});
  EXPECT_EQ(Find(), (HolderSet{u"explorer.exe"}));
  EXPECT_EQ(m_Asked, (std::vector<std::uint32_t>{4, 900}));
}

TEST_F(FindHoldersTest, ProcessesThatCannotBeReadAreSkippedEvenWithPartialModules) {
  // The two failures come before the readable process, so notepad.exe is found only if the search
  // goes on after an error.
  Add(10, u"secret.exe", {u"/x/TarnvellShim.dll"}, kErrAccessDenied);
  Add(11, u"gone.exe", {u"/x/TarnvellShim.dll"}, kErrInvalidParameter);
  Add(12, u"notepad.exe", {u"/x/OldTarnvellShim.dll.bak"});
  EXPECT_EQ(Find(), (HolderSet{u"notepad.exe"}));
  EXPECT_EQ(m_Asked.size(), 3u);
}

// Six of the seven processes match, but the two named explorer.exe share one entry, leaving five
// names. Explorer.EXE stays separate and sorts first, as E (0x45) is below e (0x65).
TEST_F(FindHoldersTest, OneEntryPerNameInCodeUnitOrder) {
  Add(1, u"notepad.exe", {u"/x/TarnvellShim.dll"});
  Add(2, u"explorer.exe", {u"/x/TarnvellShim.dll"});
  Add(3, u"explorer.exe", {u"/y/TARNVELLSHIM.DLL"});
  Add(4, u"Explorer.EXE", {u"/x/TarnvellShim.dll"});
  Add(5, u"\uFF21pp.exe", {u"/x/TarnvellShim.dll"});        // U+FF21
  Add(6, u"\U0001F600app.exe", {u"/x/TarnvellShim.dll"});  // units D83D DE00
  Add(7, u"bystander.exe", {u"/x/Tarnvell.dll"});
  const HolderSet holders = Find();
  // By code units a surrogate pair (D83D) sorts before U+FF21, although its
  // code point is the larger one.
  const std::vector<std::u16string> expected = {u"Explorer.EXE", u"explorer.exe", u"notepad.exe",
                                                u"\U0001F600app.exe", u"\uFF21pp.exe"};
  EXPECT_EQ(std::vector<std::u16string>(holders.begin(), holders.end()), expected);
}

TEST_F(FindHoldersTest, EmptyProcessListGivesNoHolders) { EXPECT_TRUE(Find().empty()); }

}  // namespace
}  // namespace tnv::holderscan
