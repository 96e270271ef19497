// The five windows the commands open over the main window: owned by it, centred over it by
// one rule, the main window disabled while they run and active again after; and the caption
// frames of the dialogs as assistive technology meets them.
#include "map/map_dialog.h"
#include "project/attack_list_window.h"
#include "project/creature_list_window.h"
#include "project/project_parameters_dialog.h"
#include "tests/test_support.h"
#include "tests/window_support.h"
#include "widgets/caption_frame.h"
#include "widgets/owned_window.h"

#include <QAccessible>
#include <QPushButton>
#include <QScreen>
#include <QWindow>

namespace {

struct OwnedWindow {
    const char* what;
    std::function<void(QWidget* owner)> run;
    std::function<void(QWidget* window)> close;
};

void ClickCancel(QWidget* window) {
    auto* cancel = window->findChild<QPushButton*>(QStringLiteral("CancelButton"));
    if (auto* dialog = qobject_cast<MapDialog*>(window))
        cancel = dialog->cancelButton();
    ASSERT_NE(cancel, nullptr);
    cancel->click();
}

std::vector<OwnedWindow> FiveWindows() {
    return {
        {"New map",
         [](QWidget* owner) {
             RunMapDialog(owner, QStringLiteral("New map"), MapDialogValues{}, {});
         },
         ClickCancel},
        {"Map parameters",
         [](QWidget* owner) {
             RunMapDialog(owner, QStringLiteral("Parameters"), MapDialogValues{"town", 20, 10}, {});
         },
         ClickCancel},
        {"Project parameters",
         [](QWidget* owner) {
             ProjectSettings settings;
             RunProjectParametersDialog(owner, settings, {});
         },
         ClickCancel},
        {"creature list", RunCreatureListWindow, [](QWidget* window) { window->close(); }},
        {"attack list", RunAttackListWindow, [](QWidget* window) { window->close(); }},
    };
}

// What a window showed of itself and its owner while it ran.
struct Seen {
    bool ran = false;
    bool dialogType = false;
    bool ownedByTheOwner = false;
    bool ownerEnabled = true;
    bool windowEnabled = false;
    QRect client;
    QRect frame;
};

Seen RunOver(QWidget& owner, const OwnedWindow& window) {
    Seen seen;
    WhenModalShown([&](QWidget* shown) {
        seen.ran = true;
        seen.dialogType = shown->windowType() == Qt::Dialog;
        seen.ownedByTheOwner = shown->windowHandle() &&
                               shown->windowHandle()->transientParent() == owner.windowHandle();
        seen.ownerEnabled = owner.isEnabled();
        seen.windowEnabled = shown->isEnabled();
        seen.client = shown->geometry();
        seen.frame = shown->frameGeometry();
        window.close(shown);
    });
    window.run(&owner);
    return seen;
}

class OwnedWindows : public InTempDir {};

} // namespace

TEST_F(OwnedWindows, EachIsOwnedCentredOnTheMainWindowAndLeavesItActive) {
    // Even and odd sizes, so that a rule off by a pixel or by the frame shows.
    for (const QRect& ownerClient : {QRect(300, 200, 800, 500), QRect(31, 47, 801, 503)}) {
        QWidget owner;
        owner.setGeometry(ownerClient);
        owner.show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
        for (const OwnedWindow& window : FiveWindows()) {
            SCOPED_TRACE(testing::Message() << window.what << " over " << ownerClient.x());
            const Seen seen = RunOver(owner, window);
            ASSERT_TRUE(seen.ran);
            EXPECT_TRUE(seen.dialogType) << "the window manager keeps only dialogs above";
            EXPECT_TRUE(seen.ownedByTheOwner);
            EXPECT_FALSE(seen.ownerEnabled) << "the main window is disabled meanwhile";
            EXPECT_TRUE(seen.windowEnabled);
            // The one rule: the client area's centre on the main window's client centre.
            const QPointF centre = QRectF(owner.geometry()).center();
            const QPointF shown = QRectF(seen.client).center();
            EXPECT_LE(std::abs(centre.x() - shown.x()), 0.5) << seen.client.x();
            EXPECT_LE(std::abs(centre.y() - shown.y()), 0.5) << seen.client.y();
            EXPECT_TRUE(owner.isEnabled());
            EXPECT_TRUE(BecomesActive(&owner));
        }
    }
}

TEST_F(OwnedWindows, NoneStartsAboveOrLeftOfTheScreen) {
    // A main window smaller than any of them, near the screen's top-left corner.
    QWidget owner;
    owner.setGeometry(QRect(4, 4, 120, 60));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    const QPoint corner = owner.screen()->geometry().topLeft();
    for (const OwnedWindow& window : FiveWindows()) {
        SCOPED_TRACE(window.what);
        const Seen seen = RunOver(owner, window);
        ASSERT_TRUE(seen.ran);
        EXPECT_EQ(seen.frame.topLeft(), corner)
            << "frame at " << seen.frame.x() << ", " << seen.frame.y();
    }
}

TEST(CentreOverOwner, PlacesTheClientAreaBeforeTheWindowIsShown) {
    QWidget owner;
    owner.setGeometry(QRect(400, 300, 800, 500));
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QWidget window(&owner, Qt::Dialog);
    window.resize(500, 400);
    CentreOverOwner(window, &owner);
    EXPECT_EQ(window.geometry(), QRect(550, 350, 500, 400));
    // Far off the screen's top-left: the frame stops at the corner.
    owner.setGeometry(QRect(-300, -250, 200, 150));
    CentreOverOwner(window, &owner);
    const QMargins frame(owner.geometry().left() - owner.frameGeometry().left(),
                         owner.geometry().top() - owner.frameGeometry().top(), 0, 0);
    EXPECT_EQ(window.geometry().topLeft(), QPoint(frame.left(), frame.top()));
}

// A screen reader meets each caption frame as a group named by its caption.
TEST_F(OwnedWindows, CaptionFramesAreNamedGroupsForAssistiveTechnology) {
    MapDialog map(nullptr, QStringLiteral("New map"), MapDialogValues{});
    ProjectSettings settings;
    ProjectParametersDialog project(nullptr, settings, {});
    const struct {
        QWidget* dialog;
        CaptionFrame* frame;
        const char* caption;
    } frames[] = {
        {&map, map.nameFrame(), "Name :"},
        {&map, map.sizeFrame(), "Dimensions :"},
        {&project, project.findChild<CaptionFrame*>(QStringLiteral("SettingsFrame")),
         "New game settings"},
    };
    for (const auto& f : frames) {
        SCOPED_TRACE(f.caption);
        ASSERT_NE(f.frame, nullptr);
        f.dialog->show();
        QAccessibleInterface* group = QAccessible::queryAccessibleInterface(f.frame);
        ASSERT_NE(group, nullptr);
        EXPECT_EQ(group->role(), QAccessible::Grouping);
        EXPECT_EQ(group->text(QAccessible::Name), QString::fromLatin1(f.caption));
        // Reached from the dialog, as a screen reader walks it.
        QAccessibleInterface* dialog = QAccessible::queryAccessibleInterface(f.dialog);
        ASSERT_NE(dialog, nullptr);
        EXPECT_GE(dialog->indexOfChild(group), 0);
        f.dialog->hide();
    }
}
