// TranslateWindow over Qt widgets: a widget seen as a window with a class
// name and a text. Line edits count as "Edit", combo boxes as "ComboBox" and
// text edits as "RichEdit", so the walk leaves the user's data alone.
#pragma once

#include <QPointer>
#include <QWidget>

#include <memory>
#include <vector>

#include "config/translate_window.h"

namespace tnv::config::qt {

class QtWindowNode final : public WindowNode {
 public:
  explicit QtWindowNode(QWidget* widget) : m_Widget(widget) {}

  bool IsWindow() const override { return !m_Widget.isNull(); }
  std::u16string ClassName() const override;
  std::u16string Text() const override;
  void SetText(std::u16string_view text) override;
  std::vector<WindowNode*> Descendants() override;

 private:
  QPointer<QWidget> m_Widget;
  std::vector<std::unique_ptr<QtWindowNode>> m_Descendants;
};

// TranslateWindow on a widget and everything below it, in the current
// language.
void TranslateWidget(QWidget* widget);

}  // namespace tnv::config::qt
