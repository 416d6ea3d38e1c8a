// The order of the project's folders, kept by reading every source's
// #include "..." lines: a folder includes only from itself and from the
// folders below it, so that the layers cannot grow into one another unseen.
//
//   platform  <-  settings, links, report  <-  engine  <-  drivers
//             <-  uachelper, config, holderscan, tools, bench
//
// Folders on one level are independent of each other (with the few uses
// listed in kAllowances). Inside engine/ the stages keep the order in which a
// job passes through them (engine/README.md): a stage includes only from
// itself and from the stages before it. Tests may include anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <regex>
#include <string>
#include <string_view>
#include <vector>

#include "tests/support/case_name.h"

namespace tnv {
namespace {

namespace fs = std::filesystem;

struct Folder {
  const char* m_Name;
  int m_Level;
};
void PrintTo(const Folder& folder, std::ostream* os) { *os << folder.m_Name; }

constexpr Folder kFolders[] = {
    {"platform", 0},  {"settings", 1},  {"links", 1},      {"report", 1}, {"engine", 2}, {"drivers", 3},
    {"uachelper", 4}, {"config", 4},    {"holderscan", 4}, {"tools", 4},  {"bench", 4},
};

constexpr const char* kEngineStages[] = {"model",  "job",  "walk",  "plan",  "destination",
                                         "mirror", "copy", "links", "dupes", "run"};

// Uses across one level, each with its reason.
struct Allowance {
  const char* m_From;
  const char* m_To;
  const char* m_Why;
};
constexpr Allowance kAllowances[] = {
    // `tnv link` and the tree commands run the helper's commands and drivers
    // in their own process.
    {"tools", "uachelper", "tnv runs the helper's commands in-process"},
};

std::string_view FirstComponent(std::string_view path) { return path.substr(0, path.find('/')); }

// The component after the first ("walk" of "engine/walk/enumerate.h"), or ""
// when the path has no further folder.
std::string_view SecondComponent(std::string_view path) {
  const std::size_t first = path.find('/');
  if (first == std::string_view::npos) return {};
  const std::string_view rest = path.substr(first + 1);
  const std::size_t second = rest.find('/');
  return second == std::string_view::npos ? std::string_view() : rest.substr(0, second);
}

const Folder* FindFolder(std::string_view name) {
  for (const Folder& folder : kFolders)
    if (name == folder.m_Name) return &folder;
  return nullptr;
}

int StageIndex(std::string_view stage) {
  for (std::size_t i = 0; i < std::size(kEngineStages); ++i)
    if (stage == kEngineStages[i]) return static_cast<int>(i);
  return -1;
}

// Why the source `includer` (relative to the tree: "engine/walk/enumerate.cpp")
// may not include `included` ("engine/copy/tree_copy.h"); "" when it may.
std::string LayeringViolation(std::string_view includer, std::string_view included) {
  const std::string_view from = FirstComponent(includer);
  if (from == "tests") return {};
  if (included.find('/') == std::string_view::npos) {
    // Headers the build generates beside the sources that use them (Qt's
    // compiled forms).
    if (included.substr(0, 3) == "ui_") return {};
    return "names no folder";
  }
  const std::string_view to = FirstComponent(included);
  if (to == "tests") return "a test header outside the tests";
  const Folder* fromFolder = FindFolder(from);
  const Folder* toFolder = FindFolder(to);
  if (fromFolder == nullptr) return "the including folder has no place in the order";
  if (toFolder == nullptr) return "the included folder has no place in the order";
  if (from == to) {
    if (from != "engine") return {};
    const int fromStage = StageIndex(SecondComponent(includer));
    const int toStage = StageIndex(SecondComponent(included));
    if (fromStage < 0) return "an engine source outside the stage folders";
    if (toStage < 0) return "an engine header outside the stage folders";
    if (toStage > fromStage) return "a later engine stage";
    return {};
  }
  if (toFolder->m_Level < fromFolder->m_Level) return {};
  if (toFolder->m_Level == fromFolder->m_Level) {
    for (const Allowance& allowance : kAllowances)
      if (from == allowance.m_From && to == allowance.m_To) return {};
    return "a folder on the same level";
  }
  return "a folder above";
}

struct RuleCase {
  const char* m_Includer;
  const char* m_Included;
  bool m_Allowed;
};
void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.m_Includer << " -> " << c.m_Included; }

class IncludeRule : public ::testing::TestWithParam<RuleCase> {};

TEST_P(IncludeRule, AllowsOnlyTheFoldersBelow) {
  const RuleCase& c = GetParam();
  const std::string why = LayeringViolation(c.m_Includer, c.m_Included);
  EXPECT_EQ(why.empty(), c.m_Allowed) << c.m_Includer << " -> " << c.m_Included << ": " << why;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, IncludeRule,
    ::testing::Values(RuleCase{"platform/posix/links.cpp", "platform/links.h", true},
                      RuleCase{"platform/file.cpp", "report/operation_log.h", false},
                      RuleCase{"links/hardlink.cpp", "platform/links.h", true},
                      RuleCase{"links/hardlink.cpp", "report/log_codes.h", false},
                      RuleCase{"report/operation_log.cpp", "engine/model/entry.h", false},
                      RuleCase{"engine/walk/enumerate.cpp", "engine/model/file_info_container.h", true},
                      RuleCase{"engine/walk/enumerate.cpp", "engine/walk/walk_directory.h", true},
                      RuleCase{"engine/walk/enumerate.cpp", "engine/copy/tree_copy.h", false},
                      RuleCase{"engine/run/worker_threads.cpp", "engine/dupes/merge_duplicates.h", true},
                      RuleCase{"engine/model/entry.cpp", "engine/run/worker_threads.h", false},
                      RuleCase{"engine/walk/enumerate.cpp", "links/hardlink.h", true},
                      RuleCase{"engine/stray.cpp", "engine/model/entry.h", false},
                      RuleCase{"engine/walk/enumerate.cpp", "engine/stray.h", false},
                      RuleCase{"engine/walk/enumerate.cpp", "drivers/drivers.h", false},
                      RuleCase{"drivers/drivers.cpp", "engine/run/worker_threads.h", true},
                      RuleCase{"drivers/drivers.cpp", "uachelper/command.h", false},
                      RuleCase{"uachelper/record_loop.cpp", "drivers/drivers.h", true},
                      RuleCase{"tools/tnv/link_command.cpp", "uachelper/command.h", true},
                      RuleCase{"uachelper/record_loop.cpp", "tools/tnv/plan_log.h", false},
                      RuleCase{"config/prop_page_general.cpp", "holderscan/holder_list_file.h", false},
                      RuleCase{"tools/tnv/main.cpp", "tests/support/test_support.h", false},
                      RuleCase{"config/qt/about_dialog.cpp", "ui_about_dialog.h", true},
                      RuleCase{"config/qt/about_dialog.cpp", "about_dialog.h", false},
                      RuleCase{"newfolder/x.cpp", "platform/file.h", false},
                      RuleCase{"platform/file.cpp", "newfolder/x.h", false},
                      RuleCase{"tests/engine/tree_copy_test.cpp", "tools/tnv/json_text.h", true}),
    [](const ::testing::TestParamInfo<RuleCase>& row) {
      return test::CaseName(row.index, std::string(row.param.m_Includer) + " " + row.param.m_Included);
    });

// Every source of one folder, checked against the order.
class FolderIncludes : public ::testing::TestWithParam<Folder> {};

TEST_P(FolderIncludes, FollowTheOrderOfFolders) {
  const fs::path root = fs::path(TNV_SOURCE_DIR);
  const fs::path folder = root / GetParam().m_Name;
  if (!fs::is_directory(folder)) GTEST_SKIP() << GetParam().m_Name << "/ is not in this tree";
  static const std::regex kInclude(R"re(^\s*#\s*include\s*"([^"]+)")re");
  std::vector<std::string> violations;
  std::size_t sources = 0;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(folder)) {
    const std::string extension = item.path().extension().string();
    if (!item.is_regular_file() || (extension != ".cpp" && extension != ".h" && extension != ".rc")) continue;
    ++sources;
    const std::string includer = item.path().lexically_relative(root).generic_string();
    std::ifstream in(item.path());
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
      std::smatch match;
      if (!std::regex_search(line, match, kInclude)) continue;
      const std::string why = LayeringViolation(includer, match[1].str());
      if (!why.empty()) violations.push_back(includer + ":" + std::to_string(number) + ": " + match[1].str() + " (" + why + ")");
    }
  }
  EXPECT_GT(sources, 0u) << "no sources found below " << folder;
  std::sort(violations.begin(), violations.end());
  std::string listing;
  for (const std::string& v : violations) listing += v + "\n";
  EXPECT_TRUE(violations.empty()) << listing;
}

INSTANTIATE_TEST_SUITE_P(Tree, FolderIncludes, ::testing::ValuesIn(kFolders),
                         [](const ::testing::TestParamInfo<Folder>& row) { return std::string(row.param.m_Name); });

// A new folder of sources (one with its own CMakeLists.txt) gets its place
// in the order before anything checks it.
TEST(FolderOrder, EveryFolderWithSourcesHasAPlace) {
  for (const fs::directory_entry& item : fs::directory_iterator(fs::path(TNV_SOURCE_DIR))) {
    const std::string name = item.path().filename().string();
    if (!item.is_directory() || !fs::exists(item.path() / "CMakeLists.txt") || name == "tests") continue;
    EXPECT_NE(FindFolder(name), nullptr) << name << "/ has no place in the order of folders";
  }
}

}  // namespace
}  // namespace tnv
