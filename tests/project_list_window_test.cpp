/*
 * Puts the creature and the attack list window through one shared set of checks; a table supplies
 * what differs, the function that opens the window and its columns. Each run blocks until the
 * window closes, so the checks sit in a callback registered beforehand, which inspects the open
 * window, resizes it and finally closes it. Control then returns to the loop, which makes sure
 * that the callback really ran and that the main window can be used again.
 */
#include "project/attack_list_window.h"
#include "project/creature_list_window.h"
#include "project/list_window.h"
#include "tests/window_support.h"
#include "widgets/icons.h"

#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QTreeWidget>
#include <gtest/gtest.h>

namespace {

// One row of the test table. The columns stand in display order, as they are compared with the
// header by index.
struct Expected {
    const char* what;
    void (*run)(QWidget*);
    std::vector<ListColumn> columns;
};

// A further list window added here goes through the whole test, provided it has the same six
// buttons, status fields and sizes.
std::vector<Expected> Windows() {
    return {
        {"creatures",
         RunCreatureListWindow,
         {{"Sprite", 50},
          {"ID", 30},
          {"Name", 60},
          {"HP base", 60},
          {"ATK base", 60},
          {"DEF base", 60},
          {"EXP base", 60},
          {"Type 1", 60},
          {"Type 2", 60},
          {"EXP curve", 80},
          {"Attacks", 60},
          {"LVL to evolve", 80}}},
        {"attacks",
         RunAttackListWindow,
         {{"ID", 30},
          {"Name", 60},
          {"Type", 60},
          {"State alteration", 90},
          {"Power points", 90},
          {"Power", 60},
          {"Accuracy", 60}}},
    };
}

// The list, the six buttons and the status bar for a client area of w x h.
void ExpectLayout(QWidget* window, int w, int h) {
    // The bar's height is read from the widget, and everything else is measured up from it. With w
    // = 500, h = 400 and a bar of 20, the list covers rows 1 to 348, row 349 stays free, the
    // buttons take 350 to 379 and the bar starts at 380.
    auto* status = window->findChild<QStatusBar*>("StatusBar");
    ASSERT_NE(status, nullptr);
    const int s = status->height();
    EXPECT_GT(s, 0);
    EXPECT_EQ(status->geometry(), QRect(0, h - s, w, s));
    EXPECT_EQ(window->findChild<QTreeWidget*>("List")->geometry(), QRect(1, 1, w - 2, h - s - 32));
    int x = 1;
    for (const char* name :
         {"UpButton", "DownButton", "GotoButton", "AddButton", "RemoveButton", "EditButton"}) {
        auto* button = window->findChild<QPushButton*>(name);
        ASSERT_NE(button, nullptr) << name;
        EXPECT_EQ(button->geometry(), QRect(x, h - s - 30, 50, 30)) << name;
        // A button of 50 pixels and a gap of one: the left edges are 1, 52, 103, 154, 205 and 256,
        // whatever the window's width.
        x += 51;
    }
}

} // namespace

TEST(ListWindows, ColumnsButtonsAndTheirLayoutFollowTheWindowSize) {
    QWidget mainWindow;
    mainWindow.setObjectName("MainWindow");
    mainWindow.resize(800, 500);
    mainWindow.show();
    for (const Expected& expected : Windows()) {
        SCOPED_TRACE(expected.what);
        // Set from inside the callback. Without this flag, a window that was not shown would skip
        // the checks and the test could still pass.
        bool ran = false;
        WhenShown("ListWindow", [&](QWidget* window) {
            ran = true;
            EXPECT_FALSE(mainWindow.isEnabled());
            EXPECT_TRUE(window->isEnabled());
            EXPECT_EQ(window->windowTitle(), "Zorviks editor");
            EXPECT_EQ(window->size(), QSize(500, 400));
            EXPECT_EQ(window->minimumSize(), QSize(500, 400));
            EXPECT_TRUE(window->windowFlags() & Qt::WindowCloseButtonHint);
            EXPECT_FALSE(window->windowFlags() & Qt::WindowMinimizeButtonHint);
            EXPECT_FALSE(window->windowFlags() & Qt::WindowMaximizeButtonHint);
            // Its placement and owner: owned_windows_test.cpp, with the other windows.

            auto* list = window->findChild<QTreeWidget*>("List");
            ASSERT_NE(list, nullptr);
            // Fatal on a mismatch, because the loop below indexes the expected columns by the
            // list's own count and could read past their end.
            ASSERT_EQ(list->columnCount(), int(expected.columns.size()));
            for (int i = 0; i < list->columnCount(); ++i) {
                EXPECT_EQ(list->headerItem()->text(i), expected.columns[size_t(i)].title) << i;
                EXPECT_EQ(list->columnWidth(i), expected.columns[size_t(i)].width) << i;
            }
            EXPECT_EQ(list->topLevelItemCount(), 0);
            EXPECT_EQ(list->selectionMode(), QAbstractItemView::SingleSelection);
            EXPECT_EQ(list->selectionBehavior(), QAbstractItemView::SelectRows);
            EXPECT_FALSE(list->isHeaderHidden()) << "a report view with a header row";
            EXPECT_FALSE(list->header()->sectionsMovable()) << "no reordering by dragging";
            EXPECT_EQ(list->frameShadow(), QFrame::Sunken);
            EXPECT_FALSE(list->rootIsDecorated());
            // Qt paints with the Inactive colours once the window loses activation, so the two
            // groups must agree for a selected row to keep its look.
            for (QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
                EXPECT_EQ(list->palette().color(QPalette::Inactive, role),
                          list->palette().color(QPalette::Active, role))
                    << "the selection stays visible without the focus";
            EXPECT_TRUE(window->windowFlags() & Qt::WindowSystemMenuHint);
            EXPECT_NE(window->windowModality(), Qt::NonModal);

            // Of the six only Add starts enabled, while the list is still empty.
            const struct {
                const char* name;
                const char* tooltip;
                bool enabled;
                const char* icon;
            } buttons[] = {{"UpButton", "Up", false, "move_up.png"},
                           {"DownButton", "Down", false, "move_down.png"},
                           {"GotoButton", "Goto...", false, "goto.png"},
                           {"AddButton", "Add", true, "add.png"},
                           {"RemoveButton", "Remove", false, "remove.png"},
                           {"EditButton", "Edit", false, "edit.png"}};
            for (const auto& b : buttons) {
                auto* button = window->findChild<QPushButton*>(b.name);
                ASSERT_NE(button, nullptr) << b.name;
                EXPECT_EQ(button->toolTip(), b.tooltip);
                EXPECT_EQ(button->isEnabled(), b.enabled) << b.name;
                ASSERT_FALSE(button->icon().isNull()) << b.name;
                // QIcon has no equality operator, so both icons are rendered at 16 pixels and
                // their images compared.
                EXPECT_EQ(button->icon().pixmap(16).toImage(),
                          LoadIcon(QLatin1String(b.icon)).pixmap(16).toImage())
                    << b.name << " shows " << b.icon;
                EXPECT_TRUE(button->text().isEmpty()) << b.name;
            }
            auto* status = window->findChild<QStatusBar*>("StatusBar");
            ASSERT_NE(status, nullptr);
            EXPECT_EQ(window->findChild<QWidget*>("StatusField0")->width(), 50);
            EXPECT_EQ(window->findChild<QWidget*>("StatusField1")->width(), 25);
            auto* field0 = window->findChild<QLabel*>("StatusField0");
            auto* field1 = window->findChild<QLabel*>("StatusField1");
            ASSERT_TRUE(field0 && field1);
            EXPECT_TRUE(field0->text().isEmpty() && field1->text().isEmpty());
            EXPECT_LT(field0->x(), field1->x()) << "the 50-pixel field first from the left";
            // In a window 500 wide, a start below 100 shows that the second field follows the
            // first at the left instead of being pushed to the right end.
            EXPECT_LT(field1->x(), 100);
            ExpectLayout(window, 500, 400);

            window->resize(730, 610);
            // The event loop gets a moment to deliver the resize before any position is read.
            QTest::qWait(10);
            EXPECT_EQ(window->size(), QSize(730, 610));
            ExpectLayout(window, 730, 610);
            // Below the minimum in both directions, so the size stops at 500 x 400 and the first
            // layout must come back exactly.
            window->resize(300, 200);
            QTest::qWait(10);
            EXPECT_EQ(window->size(), QSize(500, 400)) << "it cannot shrink below its opening";
            ExpectLayout(window, 500, 400);

            window->findChild<QPushButton*>("AddButton")->click();
            EXPECT_TRUE(window->isVisible()) << "Add does nothing";
            // Ends the window's modal run, which lets expected.run return.
            window->close();
        });
        // Blocks until the callback closes the window, so the locals that the callback holds by
        // reference are still alive when it uses them.
        expected.run(&mainWindow);
        EXPECT_TRUE(ran);
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_TRUE(BecomesActive(&mainWindow));
    }
}
