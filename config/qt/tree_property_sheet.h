// The tree property sheet: the page tree beside the page area (with the
// page's caption above it), OK, Cancel and Apply below, a fixed size. Pages
// are created the first time they are selected; a node without a page shows
// the empty-page text. The About entry sits in the button row, where the
// window's system menu would hold it on Windows.
#pragma once

#include <QDialog>

#include <functional>
#include <vector>

#include "config/property_sheet.h"
#include "config/qt/page_widget.h"

class QTreeWidget;
class QTreeWidgetItem;
class QStackedWidget;
class QLabel;
class QPushButton;

namespace tnv::config::qt {

class TreePropertySheet final : public QDialog {
  Q_OBJECT

 public:
  using PageFactory = std::function<PageWidget*(PropertyPage&)>;

  TreePropertySheet(PropertySheetModel& model, PageFactory factory, QWidget* parent = nullptr);

  QTreeWidget* Tree() const { return m_Tree; }
  QPushButton* ApplyButton() const { return m_Apply; }
  QPushButton* OkButton() const { return m_Ok; }
  QPushButton* CancelButton() const { return m_Cancel; }
  QPushButton* AboutButton() const { return m_About; }
  // Selects the page with this index (in page order) as a click would.
  void SelectPage(int page);
  PageWidget* CurrentPage() const;
  QString CaptionText() const;
  QString EmptyPageText() const;

  void Ok();
  void ApplyNow();

 private:
  void ShowNode(QTreeWidgetItem* item);
  PageWidget* CreatedPage(int page);
  void ApplyPages();

  PropertySheetModel& m_Model;
  PageFactory m_Factory;
  QTreeWidget* m_Tree = nullptr;
  QLabel* m_Caption = nullptr;
  QStackedWidget* m_Stack = nullptr;
  QLabel* m_EmptyPage = nullptr;
  QPushButton* m_Ok = nullptr;
  QPushButton* m_Cancel = nullptr;
  QPushButton* m_Apply = nullptr;
  QPushButton* m_About = nullptr;
  std::vector<PageWidget*> m_PageWidgets;
};

}  // namespace tnv::config::qt
