/*
 * Builds and runs a window that shows a flat list above a row of icon buttons and a status bar.
 * The constructor creates the child widgets first and then calls LayoutListWindow, which sets
 * their positions by hand; resizeEvent calls it again whenever the size changes. RunListWindow
 * keeps such a window on the stack for one modal run.
 */
#include "project/list_window.h"

#include "widgets/icons.h"
#include "widgets/owned_window.h"

#include <QHeaderView>
#include <QLabel>
#include <QPalette>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>

namespace {

struct ButtonInfo {
    const char* name;
    const char* icon;
    const char* tooltip;
    bool enabled;
};

// The order here is the order in ListWindow::buttons() and on screen, from left to right.
constexpr ButtonInfo kButtons[6] = {
    {"UpButton", "move_up.png", "Up", false},        {"DownButton", "move_down.png", "Down", false},
    {"GotoButton", "goto.png", "Goto...", false},    {"AddButton", "add.png", "Add", true},
    {"RemoveButton", "remove.png", "Remove", false}, {"EditButton", "edit.png", "Edit", false},
};

// The status bar's two fields, 50 and 25 pixels wide.
QStatusBar* MakeStatusBar(QWidget* window) {
    auto* statusBar = new QStatusBar(window);
    statusBar->setObjectName(QStringLiteral("StatusBar"));
    const int widths[2] = {50, 25};
    for (int i = 0; i < 2; ++i) {
        auto* field = new QLabel(statusBar);
        field->setObjectName(QStringLiteral("StatusField%1").arg(i));
        field->setFixedWidth(widths[i]);
        statusBar->addWidget(field);
    }
    return statusBar;
}

// The list of one row a record, with the columns' titles and widths.
QTreeWidget* MakeList(QWidget* window, const std::vector<ListColumn>& columns) {
    auto* list = new QTreeWidget(window);
    list->setObjectName(QStringLiteral("List"));
    // Without branch marks or expanding, the tree widget looks and behaves like a plain table.
    list->setRootIsDecorated(false);
    list->setItemsExpandable(false);
    // Lets the view measure one row for all of them, so rows must not differ in height.
    list->setUniformRowHeights(true);
    list->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    list->setSelectionMode(QAbstractItemView::SingleSelection);
    list->setSelectionBehavior(QAbstractItemView::SelectRows);
    list->header()->setSectionsMovable(false);
    // Otherwise the last column would grow to fill the list instead of keeping its given width.
    list->header()->setStretchLastSection(false);
    // The selection stays visible when the list loses the focus.
    QPalette palette = list->palette();
    for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
        palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
    list->setPalette(palette);
    QStringList titles;
    for (const ListColumn& column : columns)
        titles << column.title;
    list->setHeaderLabels(titles);
    for (int i = 0; i < int(columns.size()); ++i)
        list->setColumnWidth(i, columns[size_t(i)].width);
    return list;
}

} // namespace

// The child widgets have this window as parent, which deletes them; the members only point to
// them.
ListWindow::ListWindow(QWidget* owner, const std::vector<ListColumn>& columns)
    // A dialog-type window: the window manager keeps it above its owner.
    : QWidget(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("ListWindow"));
    setWindowTitle(QStringLiteral("Zorviks editor"));
    setWindowModality(Qt::WindowModal);
    // Qt holds back the resize event of a window not yet shown, so resizeEvent does not run before
    // the widgets below exist.
    resize(500, 400);
    setMinimumSize(500, 400);

    statusBar_ = MakeStatusBar(this);
    list_ = MakeList(this, columns);

    for (int i = 0; i < 6; ++i) {
        auto* button = new QPushButton(this);
        button->setObjectName(QLatin1String(kButtons[i].name));
        button->setIcon(LoadIcon(QLatin1String(kButtons[i].icon)));
        button->setToolTip(QLatin1String(kButtons[i].tooltip));
        button->setEnabled(kButtons[i].enabled);
        button->setAutoDefault(false);
        buttons_[size_t(i)] = button;
    }
    LayoutListWindow(*this);
}

void ListWindow::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    LayoutListWindow(*this);
}

// With a window of 500 x 400 and a status bar 20 high, the list gets 498 x 348 at (1, 1), the
// buttons start at y 350 and end at 380, where the status bar begins. All three widget groups must
// exist before the call.
void LayoutListWindow(ListWindow& window) {
    const int w = window.width();
    const int h = window.height();
    // The preferred height is used, since the bar's actual height is what this function sets.
    const int s = window.statusBar()->sizeHint().height();
    window.statusBar()->setGeometry(0, h - s, w, s);
    const int listHeight = h - s - 32;
    window.list()->setGeometry(1, 1, w - 2, listHeight);
    const int y = 1 + listHeight + 1;
    int x = 1;
    for (QPushButton* button : window.buttons()) {
        button->setGeometry(x, y, 50, 30);
        x += 51;
    }
}

void RunListWindow(QWidget* mainWindow, const std::vector<ListColumn>& columns) {
    ListWindow window(mainWindow, columns);
    // Declared after the window, so it is destroyed first, while the window it was given still
    // exists.
    OwnedModal modal(mainWindow, window);
    modal.runUntilClosed();
}
