/*
 * Links the page tree, the stacked page area and the buttons to a PropertySheetModel. A change of
 * the current tree item runs ShowNode, which sets the caption and has CreatedPage build the page
 * on its first visit. A page's Modified signal enables Apply. OK and Apply first let the built
 * pages hand over their texts, then call the model, so the model works on what the user sees.
 */
#include "config/qt/tree_property_sheet.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>

#include "config/config_program.h"
#include "config/page_ids.h"
#include "config/qt/about_dialog.h"
#include "config/qt/qt_text.h"
#include "config/qt/resources.h"
#include "config/qt/qt_window_node.h"

namespace tnv::config::qt {
namespace {

// Item data role for the node's page index; ShowNode takes a negative value as a node without a
// page.
constexpr int kPageRole = Qt::UserRole + 1;
// The page area holds a 268 x 148 dialog-unit page with room for longer
// translations.
constexpr int kPageAreaWidth = 560;
constexpr int kPageAreaHeight = 330;

// Recurses through the children; a null parent puts the items at the top level of the tree.
void AddNodes(QTreeWidgetItem* parent, QTreeWidget* tree, const std::vector<PageTreeNode>& nodes) {
  for (const PageTreeNode& node : nodes) {
    auto* item = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tree);
    item->setText(0, ToQString(node.m_Text));
    item->setData(0, kPageRole, node.m_Page);
    AddNodes(item, tree, node.m_Children);
  }
}

}  // namespace

TreePropertySheet::TreePropertySheet(PropertySheetModel& model, PageFactory factory, QWidget* parent)
    : QDialog(parent), m_Model(model), m_Factory(std::move(factory)) {
  // Must come before the ":/icons" paths below, which resolve only once the resources are
  // registered.
  InitResources();
  setWindowTitle(ToQString(MultiLanguage().TranslateText(kSheetCaption)));
  QIcon icon;
  // Size 48, for example, gives ":/icons/128-48.png".
  for (int size : {48, 32, 24, 16}) icon.addFile(QStringLiteral(":/icons/128-%1.png").arg(size), QSize(size, size));
  setWindowIcon(icon);

  m_Tree = new QTreeWidget(this);
  m_Tree->setHeaderHidden(true);
  m_Tree->setRootIsDecorated(true);
  m_Tree->setFixedWidth(220);
  AddNodes(nullptr, m_Tree, m_Model.PageTree());
  m_Tree->expandAll();

  m_Caption = new QLabel(this);
  QFont captionFont = m_Caption->font();
  captionFont.setBold(true);
  m_Caption->setFont(captionFont);
  m_Caption->setFrameShape(QFrame::StyledPanel);
  m_Caption->setMargin(4);

  m_Stack = new QStackedWidget(this);
  m_Stack->setFixedSize(kPageAreaWidth, kPageAreaHeight);
  m_EmptyPage = new QLabel(ToQString(MultiLanguage().TranslateText(kEmptyPageText)), m_Stack);
  m_EmptyPage->setAlignment(Qt::AlignCenter);
  m_Stack->addWidget(m_EmptyPage);
  // One slot per model page under the same index, null until CreatedPage fills it.
  m_PageWidgets.assign(m_Model.Pages().size(), nullptr);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel | QDialogButtonBox::Apply, this);
  // Qt's own button texts come from translations this program does not
  // ship: the sheet's texts name them in the chosen language.
  m_Ok = buttons->button(QDialogButtonBox::Ok);
  m_Ok->setText(ToQString(MultiLanguage().TranslateText(kOkButton)));
  m_Cancel = buttons->button(QDialogButtonBox::Cancel);
  m_Cancel->setText(ToQString(MultiLanguage().TranslateText(kCancelButton)));
  m_Apply = buttons->button(QDialogButtonBox::Apply);
  m_Apply->setText(ToQString(MultiLanguage().TranslateText(kApplyButton)));
  m_Apply->setEnabled(false);
  const std::u16string about(MultiLanguage().TranslateText(kAboutEntry));
  // With an empty text there is no button, and AboutButton() returns null.
  if (!about.empty()) {
    m_About = buttons->addButton(ToQString(about), QDialogButtonBox::HelpRole);
    connect(m_About, &QPushButton::clicked, this, [this] { AboutDialog(this).exec(); });
  }
  connect(buttons, &QDialogButtonBox::accepted, this, &TreePropertySheet::Ok);
  connect(buttons, &QDialogButtonBox::rejected, this, [this] {
    m_Model.Cancel();
    reject();
  });
  // Apply needs its own connection: a button with the apply role triggers neither accepted nor
  // rejected.
  connect(m_Apply, &QPushButton::clicked, this, &TreePropertySheet::ApplyNow);
  connect(m_Tree, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* item) { ShowNode(item); });

  auto* pageColumn = new QVBoxLayout;
  pageColumn->addWidget(m_Caption);
  pageColumn->addWidget(m_Stack);
  auto* body = new QHBoxLayout;
  body->addWidget(m_Tree);
  body->addLayout(pageColumn);
  auto* layout = new QVBoxLayout(this);
  layout->addLayout(body);
  layout->addWidget(buttons);
  layout->setSizeConstraint(QLayout::SetFixedSize);  // the sheet cannot be resized

  // No page exists yet, so this walk reaches only the sheet's own widgets. The selection that
  // follows fires currentItemChanged, connected above, and so builds the first node's page if it
  // has one.
  TranslateWidget(this);
  if (m_Tree->topLevelItemCount() > 0) m_Tree->setCurrentItem(m_Tree->topLevelItem(0));
}

// The index is not checked, so it must be valid for the model's pages. The stack takes ownership
// of the widget and m_PageWidgets only refers to it. Modified is connected after the factory
// returns, so a signal sent during construction does not enable Apply.
PageWidget* TreePropertySheet::CreatedPage(int page) {
  if (m_PageWidgets[page] == nullptr) {
    PageWidget* widget = m_Factory(*m_Model.Pages()[page]);
    m_PageWidgets[page] = widget;
    m_Stack->addWidget(widget);
    connect(widget, &PageWidget::Modified, this, [this] { m_Apply->setEnabled(true); });
  }
  return m_PageWidgets[page];
}

void TreePropertySheet::ShowNode(QTreeWidgetItem* item) {
  if (item == nullptr) return;
  m_Caption->setText(item->text(0));
  const int page = item->data(0, kPageRole).toInt();
  if (page < 0) {
    m_Stack->setCurrentWidget(m_EmptyPage);
    return;
  }
  m_Stack->setCurrentWidget(CreatedPage(page));
}

// Going through the tree keeps highlight, caption and page in step. The first matching node wins;
// an unknown index leaves the selection alone.
void TreePropertySheet::SelectPage(int page) {
  QTreeWidgetItemIterator it(m_Tree);
  for (; *it; ++it)
    if ((*it)->data(0, kPageRole).toInt() == page) {
      m_Tree->setCurrentItem(*it);
      return;
    }
}

// Null while the empty-page label is showing, since the cast fails.
PageWidget* TreePropertySheet::CurrentPage() const { return qobject_cast<PageWidget*>(m_Stack->currentWidget()); }
QString TreePropertySheet::CaptionText() const { return m_Caption->text(); }
QString TreePropertySheet::EmptyPageText() const { return m_EmptyPage->text(); }

// Pages never selected have a null slot and are skipped.
void TreePropertySheet::ApplyPages() {
  for (PageWidget* widget : m_PageWidgets)
    if (widget != nullptr) widget->BeforeApply();
}

void TreePropertySheet::Ok() {
  ApplyPages();
  m_Model.Ok();
  m_Model.OnCommand(ids::kCommandOk);  // the pages have stored everything; the sheet is still on screen
  accept();
}

void TreePropertySheet::ApplyNow() {
  ApplyPages();
  m_Model.Apply();
  m_Model.OnCommand(ids::kCommandApply);
  // Comes last, so a Modified signal sent while storing does not leave Apply enabled.
  m_Apply->setEnabled(false);
}

}  // namespace tnv::config::qt
