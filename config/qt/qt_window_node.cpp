/*
 * Presents a Qt widget to TranslateWindow as a named window with a text. TranslateWidget wraps the
 * top widget in a QtWindowNode, and Descendants wraps the widgets below it. Text and SetText map
 * to whichever property the widget type displays.
 */
#include "config/qt/qt_window_node.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextEdit>

#include "config/qt/qt_text.h"

namespace tnv::config::qt {

// Reads through m_Widget, so IsWindow must hold first. Types without a case here report their Qt
// class name.
std::u16string QtWindowNode::ClassName() const {
  if (qobject_cast<QLineEdit*>(m_Widget)) return std::u16string(kClassEdit);
  if (qobject_cast<QComboBox*>(m_Widget)) return std::u16string(kClassComboBox);
  if (qobject_cast<QTextEdit*>(m_Widget) || qobject_cast<QPlainTextEdit*>(m_Widget))
    return std::u16string(kClassRichEdit);
  return FromQString(QString::fromLatin1(m_Widget->metaObject()->className()));
}

std::u16string QtWindowNode::Text() const {
  if (auto* button = qobject_cast<QAbstractButton*>(m_Widget)) return FromQString(button->text());
  if (auto* label = qobject_cast<QLabel*>(m_Widget)) return FromQString(label->text());
  if (auto* group = qobject_cast<QGroupBox*>(m_Widget)) return FromQString(group->title());
  if (auto* edit = qobject_cast<QLineEdit*>(m_Widget)) return FromQString(edit->text());
  return FromQString(m_Widget->windowTitle());
}

// Tests the types in the same order as Text, so a text is written back to the property it was read
// from.
void QtWindowNode::SetText(std::u16string_view text) {
  const QString value = ToQString(text);
  if (auto* button = qobject_cast<QAbstractButton*>(m_Widget))
    button->setText(value);
  else if (auto* label = qobject_cast<QLabel*>(m_Widget))
    label->setText(value);
  else if (auto* group = qobject_cast<QGroupBox*>(m_Widget))
    group->setTitle(value);
  else if (auto* edit = qobject_cast<QLineEdit*>(m_Widget))
    edit->setText(value);
  else
    m_Widget->setWindowTitle(value);
}

// The returned pointers belong to m_Descendants: the next call, or the end of this node,
// invalidates them.
std::vector<WindowNode*> QtWindowNode::Descendants() {
  m_Descendants.clear();
  std::vector<WindowNode*> nodes;
  if (m_Widget.isNull()) return nodes;
  // findChildren walks depth first: each child, then what lies below it.
  for (QWidget* child : m_Widget->findChildren<QWidget*>()) {
    m_Descendants.push_back(std::make_unique<QtWindowNode>(child));
    nodes.push_back(m_Descendants.back().get());
  }
  return nodes;
}

void TranslateWidget(QWidget* widget) {
  QtWindowNode node(widget);
  TranslateWindow(node);
}

}  // namespace tnv::config::qt
