// TranslateWindow over a window tree: markers replaced, user-data controls
// (edit fields, combo boxes, rich edit fields) never touched.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/translate_window.h"
#include "platform/text.h"

namespace tnv::config {
namespace {

// Stands in for a tree of real windows, so that TranslateWindow can run without a screen. A test
// builds the tree with Add, runs the walk in a given language and then reads the public fields:
// the texts, and how often SetText was called. The walk asks IsWindow, so clearing m_Alive plays
// the part of a window that has been destroyed.
class FakeWindow : public WindowNode {
 public:
  FakeWindow(std::u16string className, std::u16string text) : m_Class(std::move(className)), m_Text(std::move(text)) {}
  bool IsWindow() const override { return m_Alive; }
  std::u16string ClassName() const override { return m_Class; }
  std::u16string Text() const override { return m_Text; }
  void SetText(std::u16string_view text) override {
    m_Text = text;
    // Counts writes, so a text written back unchanged is still noticed.
    ++m_Sets;
  }
  std::vector<WindowNode*> Descendants() override {
    std::vector<WindowNode*> all;
    for (auto& child : m_Children) {
      all.push_back(child.get());
      // A child's whole subtree comes before its next sibling, and the window itself is left out.
      // TranslateWindow gets the windows in this order.
      for (WindowNode* below : child->Descendants()) all.push_back(below);
    }
    return all;
  }
  FakeWindow& Add(std::u16string className, std::u16string text) {
    // Each child has its own allocation, so the reference returned stays valid when later calls
    // make the vector grow; the parent owns the child.
    m_Children.push_back(std::make_unique<FakeWindow>(std::move(className), std::move(text)));
    return *m_Children.back();
  }

  std::u16string m_Class;
  std::u16string m_Text;
  bool m_Alive = true;
  int m_Sets = 0;
  std::vector<std::unique_ptr<FakeWindow>> m_Children;
};

CMultiLanguage Language(std::uint16_t id) {
  CMultiLanguage language;
  language.SetLanguage(id);
  return language;
}

TEST(TranslateWindow, ReplacesMarkersInTheWindowAndAllDescendants) {
  FakeWindow page(u"#32770", u"#MLG#10013");
  FakeWindow& group = page.Add(u"Button", u"#MLG#10007");
  FakeWindow& box = group.Add(u"Button", u"#mlg#10001");
  FakeWindow& plain = page.Add(u"Static", u"Not a marker");
  TranslateWindow(page, Language(1031));
  EXPECT_EQ(U8(page.m_Text), "Allgemein");
  EXPECT_EQ(U8(group.m_Text), "Verschiedenes");
  EXPECT_EQ(U8(box.m_Text), "Intelligent verschieben");
  EXPECT_EQ(U8(plain.m_Text), "Not a marker");
}

TEST(TranslateWindow, LeavesEditFieldsComboBoxesAndRichEditsAlone) {
  FakeWindow page(u"#32770", u"");
  FakeWindow& edit = page.Add(u"Edit", u"#MLG#10001");
  FakeWindow& combo = page.Add(u"ComboBox", u"#MLG#10001");
  FakeWindow& rich = page.Add(u"RichEdit20W", u"#MLG#10001");
  FakeWindow& lookalike = page.Add(u"edit", u"#MLG#10001");  // class names compare with case
  TranslateWindow(page, Language(1033));
  EXPECT_EQ(U8(edit.m_Text), "#MLG#10001");
  EXPECT_EQ(U8(combo.m_Text), "#MLG#10001");
  EXPECT_EQ(U8(rich.m_Text), "#MLG#10001");
  EXPECT_EQ(edit.m_Sets + combo.m_Sets + rich.m_Sets, 0);
  EXPECT_EQ(U8(lookalike.m_Text), "Smart Move");
}

TEST(TranslateWindow, EmptyChildTextsAreNotSet) {
  FakeWindow page(u"#32770", u"x");
  FakeWindow& empty = page.Add(u"Static", u"");
  TranslateWindow(page, Language(1033));
  EXPECT_EQ(empty.m_Sets, 0);
}

TEST(TranslateWindow, AWindowThatIsGoneEndsTheWalk) {
  FakeWindow page(u"#32770", u"#MLG#10013");
  FakeWindow& first = page.Add(u"Button", u"#MLG#10001");
  FakeWindow& gone = page.Add(u"Button", u"#MLG#10012");
  FakeWindow& after = page.Add(u"Button", u"#MLG#10000");
  // The walk goes first, gone, after. It must stop at the dead window and not skip it, so after
  // keeps its marker although it is alive.
  gone.m_Alive = false;
  TranslateWindow(page, Language(1033));
  EXPECT_EQ(U8(first.m_Text), "Smart Move");
  EXPECT_EQ(U8(gone.m_Text), "#MLG#10012");
  EXPECT_EQ(U8(after.m_Text), "#MLG#10000");
}

TEST(TranslateWindow, ADestroyedWindowIsNotTouched) {
  FakeWindow page(u"#32770", u"#MLG#10013");
  page.m_Alive = false;
  TranslateWindow(page, Language(1033));
  EXPECT_EQ(page.m_Sets, 0);
}

TEST(TranslateWindow, ReadsAtMost511Units) {
  FakeWindow page(u"#32770", std::u16string(600, u'a'));
  TranslateWindow(page, Language(1033));
  // 600 units without a marker come back as 511, so the page's own text is written back even when
  // nothing in it was translated, unlike an empty child text.
  EXPECT_EQ(page.m_Text.size(), 511u);
}

}  // namespace
}  // namespace tnv::config
