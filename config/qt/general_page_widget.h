/*
 * Declares the Qt view of the general page, which owns its form but only refers to the page, so
 * the page must outlive the widget.
 */
#pragma once

#include <memory>

#include "config/prop_page_general.h"
#include "config/qt/page_widget.h"

namespace Ui {
class GeneralPage;
}

namespace tnv::config::qt {

class GeneralPageWidget final : public PageWidget {
  Q_OBJECT

 public:
  GeneralPageWidget(PropPageGeneral& page, QWidget* parent = nullptr);
  ~GeneralPageWidget() override;
  PropertyPage& Page() override { return m_Page; }

 private:
  void ShowState();

  PropPageGeneral& m_Page;
  std::unique_ptr<Ui::GeneralPage> m_Ui;
};

}  // namespace tnv::config::qt
