/*
 * Fills the About dialog from its Qt form: the program icon scaled to 32 pixels, the version line
 * and a button that closes it.
 */
#include "config/qt/about_dialog.h"

#include "config/module_version.h"
#include "config/qt/icon_page_widget.h"
#include "config/qt/qt_text.h"
#include "ui_about_dialog.h"

namespace tnv::config::qt {

AboutDialog::AboutDialog(QWidget* parent) : QDialog(parent), m_Ui(std::make_unique<Ui::AboutDialog>()) {
  m_Ui->setupUi(this);
  m_Ui->programIcon->setPixmap(BuiltInIcon(128).scaled(32, 32, Qt::KeepAspectRatio, Qt::SmoothTransformation));
  m_Ui->id102->setText(ToQString(AboutVersionLine()));
  connect(m_Ui->id1, &QPushButton::clicked, this, &QDialog::accept);
  // Ties the window to its layout's size hint, so the user can't resize it.
  layout()->setSizeConstraint(QLayout::SetFixedSize);
}

// Defined here because unique_ptr needs the complete Ui class to delete it.
AboutDialog::~AboutDialog() = default;

QString AboutDialog::VersionText() const { return m_Ui->id102->text(); }

}  // namespace tnv::config::qt
