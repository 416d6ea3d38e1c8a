// The tree property sheet's logic: the page tree built from the page titles
// ("::" separates levels), and OK, Apply and Cancel over the pages followed
// by the Explorer restart.
#pragma once

#include <string>
#include <vector>

#include "config/helper_invocation.h"
#include "config/multi_language.h"
#include "config/property_page.h"

namespace tnv::config {

inline constexpr std::u16string_view kTitleSeparator = u"::";

struct PageTreeNode {
  std::u16string m_Text;
  int m_Page = -1;  // index into the sheet's pages; -1 for a node without a page
  std::vector<PageTreeNode> m_Children;
};

// Builds the tree from titles (markers are translated first), in page order:
// "Icon::Hardlink" becomes "Hardlink" under a node "Icon", shared by all
// titles that start with "Icon::".
std::vector<PageTreeNode> BuildPageTree(const std::vector<std::u16string>& titles,
                                        const CMultiLanguage& language = MultiLanguage());

class PropertySheetModel {
 public:
  explicit PropertySheetModel(RestartFlag& restart = TheRestartFlag(),
                              RestartServices& services = SystemRestartServices())
      : m_Restart(restart), m_Services(services) {}

  void AddPage(PropertyPage& page) { m_Pages.push_back(&page); }
  const std::vector<PropertyPage*>& Pages() const { return m_Pages; }
  std::vector<PageTreeNode> PageTree(const CMultiLanguage& language = MultiLanguage()) const;

  // Every page that has a window stores its settings; then the restart runs
  // (the pages have stored everything before the helper starts).
  void Ok() { ApplyPages(); }
  void Apply() { ApplyPages(); }
  // Cancel stores nothing and restarts nothing.
  void Cancel() {}

  // The sheet window procedure's part: a command (OK 1, Apply 0x3021) after
  // the sheet has handled it.
  void OnCommand(int commandId);

 private:
  void ApplyPages();

  RestartFlag& m_Restart;
  RestartServices& m_Services;
  std::vector<PropertyPage*> m_Pages;
};

}  // namespace tnv::config
