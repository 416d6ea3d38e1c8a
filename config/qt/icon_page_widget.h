#pragma once

#include <memory>

#include "config/prop_page_icon.h"
#include "config/qt/page_widget.h"

namespace Ui {
class IconPage;
}

namespace tnv::config::qt {

// The built-in overlay icon (135, 141, 142) or the program icon (128), at
// the largest size the program carries.
QPixmap BuiltInIcon(int resourceId);

class IconPageWidget final : public PageWidget {
  Q_OBJECT

 public:
  IconPageWidget(PropPageIcon& page, QWidget* parent = nullptr);
  ~IconPageWidget() override;
  PropertyPage& Page() override { return m_Page; }
  void BeforeApply() override;

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void ShowState();
  void ShowPreview();
  void Browse();

  PropPageIcon& m_Page;
  std::unique_ptr<Ui::IconPage> m_Ui;
  std::uint32_t m_ShownPreview = 0;
};

}  // namespace tnv::config::qt
