/*
 * Drives the map form with simulated keys and clicks, then reads back the values it would hand
 * over. The first test ties the OK button to the name field and types numbers outside the range.
 * The second starts the form with sizes out of range and tries the ways of leaving it. Both use
 * show() rather than a modal loop, so each check sees the state right after the event.
 */
#include "map/map_dialog.h"

#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <gtest/gtest.h>

TEST(MapDialogForm, OkFollowsTheNameAndValuesStayInRange) {
    MapDialog dialog(nullptr, QStringLiteral("New map"), MapDialogValues{});
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), "New map");
    EXPECT_EQ(dialog.size(), QSize(204, 104));
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QTest::keyClicks(dialog.nameField(), QStringLiteral(" "));
    EXPECT_TRUE(dialog.okButton()->isEnabled());
    QTest::keyClick(dialog.nameField(), Qt::Key_Backspace);
    EXPECT_FALSE(dialog.okButton()->isEnabled());
    QTest::keyClicks(dialog.nameField(), QStringLiteral("  Route-1 "));
    // The field holds Unicode while values() gives Latin-1, so this letter must come out as the
    // single byte E9.
    dialog.nameField()->insert(QStringLiteral("é"));
    EXPECT_EQ(dialog.values().name, QByteArray("  Route-1 \xe9"));

    // A name that Latin-1 cannot hold is refused.
    dialog.nameField()->selectAll();
    // Accepting the insert would replace the selected text, so a refusal has to bring the whole
    // old name back.
    dialog.nameField()->insert(QStringLiteral("Ω"));
    EXPECT_EQ(dialog.values().name, QByteArray("  Route-1 \xe9"));

    QSpinBox* width = dialog.widthBox();
    EXPECT_EQ(width->value(), 12);
    width->selectAll();
    QTest::keyClicks(width, QStringLiteral("300"));
    // What remains of the typed 300 is left open, as long as it lies within 12 to 255.
    EXPECT_GE(dialog.values().width, 12);
    EXPECT_LE(dialog.values().width, 255);
    EXPECT_NE(dialog.values().width, 300);
    dialog.heightBox()->selectAll();
    QTest::keyClicks(dialog.heightBox(), QStringLiteral("3"));
    EXPECT_EQ(dialog.values().height, 8) << "3 is below the range: the last valid value counts";
}

TEST(MapDialogForm, OnlyOkAndCancelEndIt) {
    MapDialog dialog(nullptr, QStringLiteral("Parameters"), MapDialogValues{"town", 300, 2});
    // The starting values are clamped: 300 comes down to 255 and 2 goes up to 8.
    EXPECT_EQ(dialog.widthBox()->value(), 255);
    EXPECT_EQ(dialog.heightBox()->value(), 8);
    int applied = 0;
    dialog.onOk = [&](const MapDialogValues& v) {
        ++applied;
        EXPECT_EQ(v.name, "town");
        EXPECT_TRUE(dialog.isVisible()) << "applied while the window is open";
    };
    dialog.show();
    QTest::keyClick(&dialog, Qt::Key_Escape);
    EXPECT_TRUE(dialog.isVisible());
    dialog.close();
    EXPECT_TRUE(dialog.isVisible());
    dialog.okButton()->click();
    EXPECT_EQ(applied, 1);
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_FALSE(dialog.isVisible());
}
