// A page of the sheet as a widget: created the first time the user selects
// the page, translated, then initialised from the page logic.
#pragma once

#include <QWidget>

#include "config/property_page.h"

namespace tnv::config::qt {

class PageWidget : public QWidget {
  Q_OBJECT

 public:
  using QWidget::QWidget;
  // Hands the fields' texts to the page logic before it stores them.
  virtual void BeforeApply() {}
  virtual PropertyPage& Page() = 0;

 signals:
  // A handler marked the page modified: the sheet enables Apply.
  void Modified();
};

}  // namespace tnv::config::qt
