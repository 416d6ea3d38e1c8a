/*
 * Turns the pages' flat list of titles into a tree, and runs storing and restarting for the
 * sheet's buttons. Ok and Apply both go through ApplyPages; the restart is a separate step in
 * OnCommand, which has to come after them so that the settings are already stored.
 */
#include "config/property_sheet.h"

#include "config/page_ids.h"

namespace tnv::config {

std::vector<PageTreeNode> BuildPageTree(const std::vector<std::u16string>& titles, const CMultiLanguage& language) {
  std::vector<PageTreeNode> roots;
  for (std::size_t page = 0; page < titles.size(); ++page) {
    const std::u16string title(language.TranslateText(titles[page]));
    std::vector<PageTreeNode>* level = &roots;
    std::size_t start = 0;
    for (;;) {
      const std::size_t separator = title.find(kTitleSeparator, start);
      const std::u16string part = title.substr(start, separator == std::u16string::npos ? std::u16string::npos
                                                                                         : separator - start);
      if (separator == std::u16string::npos) {
        level->push_back(PageTreeNode{part, static_cast<int>(page), {}});
        break;
      }
      PageTreeNode* parent = nullptr;
      // Only nodes without a page are shared. A page titled "Icon" and another titled
      // "Icon::Hardlink" therefore give two "Icon" nodes, one of them a leaf.
      for (PageTreeNode& node : *level)
        if (node.m_Text == part && node.m_Page < 0) parent = &node;
      if (parent == nullptr) {
        level->push_back(PageTreeNode{part, -1, {}});
        parent = &level->back();
      }
      // This pointer stays valid while descending, because later insertions grow only the vector
      // it points to, not the one holding the parent.
      level = &parent->m_Children;
      start = separator + kTitleSeparator.size();
    }
  }
  return roots;
}

std::vector<PageTreeNode> PropertySheetModel::PageTree(const CMultiLanguage& language) const {
  std::vector<std::u16string> titles;
  for (const PropertyPage* page : m_Pages) titles.emplace_back(page->TitleMarker());
  return BuildPageTree(titles, language);
}

void PropertySheetModel::ApplyPages() {
  for (PropertyPage* page : m_Pages)
    if (page->HasWindow()) page->Apply();  // a page never shown stores nothing
}

void PropertySheetModel::OnCommand(int commandId) {
  if (commandId == ids::kCommandOk || commandId == ids::kCommandApply) ExplorerRestart(m_Restart, m_Services);
}

}  // namespace tnv::config
