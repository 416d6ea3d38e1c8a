/*
 * Shows an overlay icon page in Qt and passes the user's input to PropPageIcon. Clicks, a chosen
 * file and fields losing focus call the page's handlers; ShowState and ShowPreview then bring the
 * controls in line with it. BeforeApply hands over the field texts, so that storing uses what the
 * fields hold at that moment.
 */
#include "config/qt/icon_page_widget.h"

#include <QEvent>
#include <QFileDialog>
#include <QIcon>
#include <QPixmap>

#include "config/qt/qt_text.h"
#include "config/qt/resources.h"
#include "config/qt/qt_window_node.h"
#include "ui_icon_page.h"

namespace tnv::config::qt {

// Apart from 128, the id is the file name: 135 loads ":/icons/135.png". An id without such a file
// gives a null pixmap.
QPixmap BuiltInIcon(int resourceId) {
  InitResources();
  if (resourceId == 128) return QPixmap(QStringLiteral(":/icons/128-48.png"));
  return QPixmap(QStringLiteral(":/icons/%1.png").arg(resourceId));
}

IconPageWidget::IconPageWidget(PropPageIcon& page, QWidget* parent)
    : PageWidget(parent), m_Page(page), m_Ui(std::make_unique<Ui::IconPage>()) {
  m_Ui->setupUi(this);
  // The title and check box text are still markers here, so both must be set before
  // TranslateWidget runs.
  setWindowTitle(ToQString(m_Page.TitleMarker()));
  m_Ui->b0->setText(ToQString(m_Page.Design().m_OverlayCheck));
  TranslateWidget(this);
  // Loads the settings, so it has to precede the reads of PriorityText and PathText below.
  m_Page.Initialise();
  m_Ui->b1->setText(ToQString(m_Page.PriorityText()));
  m_Ui->b8->setText(ToQString(m_Page.PathText()));
  ShowState();
  ShowPreview();

  m_Ui->b1->installEventFilter(this);
  m_Ui->b8->installEventFilter(this);
  connect(m_Ui->b0, &QAbstractButton::clicked, this, [this] {
    m_Page.OnOverlayClicked();
    ShowState();
    emit Modified();
  });
  connect(m_Ui->b7, &QAbstractButton::clicked, this, [this] {
    m_Page.OnCustomIconClicked(FromQString(m_Ui->b8->text()));
    ShowState();
    ShowPreview();
    emit Modified();
  });
  connect(m_Ui->b6, &QAbstractButton::clicked, this, [this] { Browse(); });
}

IconPageWidget::~IconPageWidget() = default;

// Only observes the focus change and passes each event on to the base class, so the fields still
// handle it themselves.
bool IconPageWidget::eventFilter(QObject* watched, QEvent* event) {
  if (event->type() == QEvent::FocusOut) {
    if (watched == m_Ui->b1) {
      m_Page.OnPriorityFocusLost(FromQString(m_Ui->b1->text()));
      emit Modified();
    } else if (watched == m_Ui->b8) {
      m_Page.OnPathFocusLost(FromQString(m_Ui->b8->text()));
      ShowPreview();
      emit Modified();
    }
  }
  return PageWidget::eventFilter(watched, event);
}

void IconPageWidget::Browse() {
  // No owner window, one filter; a cancelled dialog changes nothing.
  const QString chosen =
      QFileDialog::getOpenFileName(nullptr, QString(), QString(), QStringLiteral("Icon Files (*.ico)"));
  if (chosen.isEmpty()) return;
  m_Ui->b8->setText(chosen);
  // Reads the text back from the field, so the page gets exactly what the field holds.
  m_Page.OnBrowseChosen(FromQString(m_Ui->b8->text()));
  ShowPreview();
  emit Modified();
}

// Covers text typed in a field that hasn't lost focus yet. The setters only store it, without
// marking the page modified or touching the preview.
void IconPageWidget::BeforeApply() {
  m_Page.SetPriorityText(FromQString(m_Ui->b1->text()));
  m_Page.SetPathText(FromQString(m_Ui->b8->text()));
}

void IconPageWidget::ShowState() {
  m_Ui->b0->setChecked(m_Page.OverlayChecked());
  m_Ui->b7->setChecked(m_Page.CustomIconChecked());
  for (QWidget* control : {static_cast<QWidget*>(m_Ui->b5), static_cast<QWidget*>(m_Ui->b2),
                           static_cast<QWidget*>(m_Ui->b1), static_cast<QWidget*>(m_Ui->b4),
                           static_cast<QWidget*>(m_Ui->b3), static_cast<QWidget*>(m_Ui->b7)})
    control->setEnabled(m_Page.OverlayControlsEnabled());
  // These two also need the custom icon to be chosen, so they have a condition of their own.
  m_Ui->b8->setEnabled(m_Page.PathControlsEnabled());
  m_Ui->b6->setEnabled(m_Page.PathControlsEnabled());
}

void IconPageWidget::ShowPreview() {
  // The page's counter is at least 1 after Initialise while m_ShownPreview starts at 0, so the
  // first call draws. Later calls return early unless UpdatePreview has run since.
  if (m_Page.PreviewGeneration() == m_ShownPreview) return;
  m_ShownPreview = m_Page.PreviewGeneration();
  const PreviewSource& source = m_Page.Preview();
  // Loaded as a 256-pixel icon, drawn at 128; a file that is no icon leaves
  // the preview empty.
  QPixmap icon = source.m_BuiltInIcon != 0
                     ? BuiltInIcon(source.m_BuiltInIcon)
                     : QIcon(ToQString(source.m_Path)).pixmap(kPreviewLoadPixels, kPreviewLoadPixels);
  if (icon.isNull()) {
    m_Ui->b3->clear();
    return;
  }
  // Scaling keeps the proportions: a 256 by 128 image is drawn at 128 by 64.
  m_Ui->b3->setPixmap(
      icon.scaled(kPreviewDrawPixels, kPreviewDrawPixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
}

}  // namespace tnv::config::qt
