#include "settings_ui/FormSettings.h"

#include "platform/qt/AudioDevicesList.h"
#include "settings_ui/SettingsPage.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QShowEvent>
#include <QStackedWidget>
#include <QTreeWidget>
#include <QVBoxLayout>
#include <algorithm>

FormSlot<TfrmSettings> frmSettings;

namespace {

constexpr int kClientWidth = 673;
constexpr int kClientHeight = 450;
constexpr int kTreeWidth = 125;
constexpr int kBottomHeight = 37;

} // namespace

TfrmSettings::TfrmSettings(QWidget* parent) : QDialog(parent)
{
    setObjectName("frmSettings");
    setWindowTitle("Settings");
    // The system menu only, no help button. The window opens at its
    // designed size but may be made larger: the pages scroll rather than
    // squeeze their controls, with the fonts the desktop gives.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                   Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMaximizeButtonHint);
    resize(kClientWidth, kClientHeight);
    setSizeGripEnabled(true);

    tvSelector = new QTreeWidget(this);
    tvSelector->setObjectName("tvSelector");
    tvSelector->setHeaderHidden(true);
    tvSelector->setColumnCount(1);
    tvSelector->setEditTriggers(QAbstractItemView::NoEditTriggers);
    tvSelector->setSelectionBehavior(QAbstractItemView::SelectRows);
    tvSelector->setSelectionMode(QAbstractItemView::SingleSelection);
    tvSelector->setRootIsDecorated(true);

    pcGeneral = new QStackedWidget(this);
    pcGeneral->setObjectName("pcGeneral");

    pnlBottom = new QWidget(this);
    pnlBottom->setObjectName("pnlBottom");
    pnlBottom->setFixedHeight(kBottomHeight);
    btnApply = new QPushButton("Apply", pnlBottom);
    btnApply->setObjectName("btnApply");
    btnCancel = new QPushButton("Cancel", pnlBottom);
    btnCancel->setObjectName("btnCancel");
    auto* bottom = new QHBoxLayout(pnlBottom);
    bottom->setContentsMargins(8, 4, 8, 4);
    bottom->addStretch();
    bottom->addWidget(btnApply);
    bottom->addWidget(btnCancel);

    auto* top = new QHBoxLayout;
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(tvSelector);
    top->addWidget(pcGeneral, 1);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->setSpacing(0);
    outer->addLayout(top, 1);
    outer->addWidget(pnlBottom);

    CreatePages();
    tvSelector->expandAll();
    FitTreeWidth();

    connect(tvSelector, &QTreeWidget::currentItemChanged, this, [this] { tvSelectorChange(); });
    connect(btnApply, &QPushButton::clicked, this, [this] { btnApplyClick(); });
    connect(btnCancel, &QPushButton::clicked, this, [this] { reject(); });

    // The first opening shows the account page; later ones the last node.
    const QList<QTreeWidgetItem*> account = tvSelector->findItems("SIP account", Qt::MatchExactly);
    if (!account.isEmpty())
        tvSelector->setCurrentItem(account.front());
    DropDefaultButtons();
}

TfrmSettings::~TfrmSettings()
{
    for (SettingsPage* page : pages)
        page->Closed();
}

QTreeWidgetItem* TfrmSettings::AddNode(const char* text, SettingsPage* page,
                                       QTreeWidgetItem* parent)
{
    auto* node = parent ? new QTreeWidgetItem(parent) : new QTreeWidgetItem(tvSelector);
    node->setText(0, QString::fromUtf8(text));
    node->setData(0, Qt::UserRole, static_cast<int>(pages.size()));
    // A page never gets less room than its controls need: it scrolls in
    // its area instead.
    auto* area = new QScrollArea(pcGeneral);
    area->setObjectName(page->objectName() + "Area");
    area->setFrameShape(QFrame::NoFrame);
    area->setWidgetResizable(true);
    area->setWidget(page);
    pcGeneral->addWidget(area);
    pages.push_back(page);
    return node;
}

SettingsPage* TfrmSettings::Page(const QString& objectName) const
{
    for (SettingsPage* page : pages) {
        if (page->objectName() == objectName)
            return page;
    }
    return nullptr;
}

QWidget* TfrmSettings::CurrentPage() const
{
    QTreeWidgetItem* node = tvSelector->currentItem();
    if (!node)
        return nullptr;
    auto* area = qobject_cast<QScrollArea*>(pcGeneral->currentWidget());
    return area ? area->widget() : nullptr;
}

void TfrmSettings::FitTreeWidth()
{
    // Node texts are shown whole: the tree is as wide as its widest node
    // (never narrower than designed), with room for the scroll bar that a
    // window of the designed height needs.
    tvSelector->ensurePolished();
    const QAbstractItemView* view = tvSelector;
    const int content = view->sizeHintForColumn(0) + 2 * tvSelector->frameWidth() +
                        tvSelector->verticalScrollBar()->sizeHint().width();
    tvSelector->setFixedWidth(std::max(kTreeWidth, content));
}

void TfrmSettings::tvSelectorChange()
{
    QTreeWidgetItem* node = tvSelector->currentItem();
    if (!node)
        return;
    const int index = node->data(0, Qt::UserRole).toInt();
    if (index >= 0 && index < static_cast<int>(pages.size()))
        pcGeneral->setCurrentIndex(index);
}

void TfrmSettings::showEvent(QShowEvent* event)
{
    // A window brought back from the minimised state is no new opening.
    if (!event->spontaneous())
        ShowStep();
    QDialog::showEvent(event);
}

void TfrmSettings::ShowStep()
{
    AudioDevicesList::Instance().Refresh();
    tmpSettings = appSettings;
    for (SettingsPage* page : pages)
        page->Fill(tmpSettings);
    // Fill builds panels (accounts) whose buttons are new.
    DropDefaultButtons();
}

void TfrmSettings::btnApplyClick()
{
    for (SettingsPage* page : readBackOrder) {
        if (!page->ReadBack(tmpSettings))
            return;
    }
    // The states the engine reported while the window was open live beside
    // the settings, so the copy is committed whole.
    appSettings = tmpSettings;
    accept();
}

void TfrmSettings::done(int result)
{
    // Every way of closing ends here: Apply, Cancel, Escape, the close box.
    for (SettingsPage* page : pages)
        page->Closed();
    QDialog::done(result);
}

void TfrmSettings::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void TfrmSettings::DropDefaultButtons()
{
    for (QPushButton* button : findChildren<QPushButton*>()) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
}
