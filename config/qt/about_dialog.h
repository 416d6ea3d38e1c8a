// The About dialog: the program icon and the version of the running program.
#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class AboutDialog;
}

namespace tnv::config::qt {

class AboutDialog final : public QDialog {
  Q_OBJECT

 public:
  explicit AboutDialog(QWidget* parent = nullptr);
  ~AboutDialog() override;
  QString VersionText() const;

 private:
  std::unique_ptr<Ui::AboutDialog> m_Ui;
};

}  // namespace tnv::config::qt
