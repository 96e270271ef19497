/*
 * Drives the modal project parameters dialog in a scratch folder and checks its controls, its
 * handling of a chosen map and what Ok or Cancel does to the settings, data.ini and settings.inc.
 * The fixture prepares a map file and a main window; its Run opens the dialog, hands control to
 * the test's callback and returns whether the dialog was accepted. Each callback must end by
 * clicking Ok or Cancel, since Run blocks until then. File choices come from a queue filled before
 * Run. Tests that expect a rewritten data.ini load the database first, because Ok does not create
 * that file.
 */
#include "project/project_parameters_dialog.h"
#include "project/settings_include.h"
#include "tests/test_support.h"
#include "tests/window_support.h"
#include "widgets/icons.h"

#include <QAbstractItemView>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSpinBox>
#include <QStyleOptionSpinBox>

namespace {

// Runs `act` on the popup menu as soon as it shows, from inside the menu's own loop.
void WhenPopupShown(std::function<void(QMenu*)> act) {
    // Allocated on the heap because it has to outlive this call: the caller opens the menu only
    // after this function has returned.
    auto* timer = new QTimer;
    timer->setInterval(5);
    // Both captures are copies, since the parameter is gone by the time the timer fires.
    QObject::connect(timer, &QTimer::timeout, [timer, act] {
        // Polls every 5 ms. A popup that is not a QMenu, such as a combo box list, fails the cast
        // and the timer keeps waiting.
        if (auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget())) {
            // Stopped before act runs, so that a further tick cannot call act a second time if it
            // enters an event loop.
            timer->stop();
            // The timer is still emitting its own signal here, so a plain delete would destroy it,
            // and this lambda with it, in mid-call. The deferred delete leaves act usable on the
            // next line.
            timer->deleteLater();
            act(menu);
        }
    });
    timer->start();
}

// What the dialog passed to the file chooser in one call, in the order of the chooser's
// parameters.
struct ChooserCall {
    QString title, startFolder, label, pattern;
};

// Holds what a test sets up before Run and inspects afterwards: the settings go in and come out
// through the same member, the answers are used up and the calls pile up.
class ParametersDialog : public InTempDir {
  protected:
    void SetUp() override {
        // Comes first because the relative paths below are meant to land in the temporary folder
        // that the base class sets up.
        InTempDir::SetUp();
        mainWindow.setObjectName("MainWindow");
        mainWindow.resize(800, 500);
        mainWindow.show();
        ASSERT_TRUE(QDir().mkdir("map"));
        WriteAll("map/town.map", MapFileBytes("town", 12, 8, [](int32_t, int32_t) { return 0; }));
    }
    // Runs the dialog; `act` drives it once shown, `answers` feed the "..." file dialog.
    bool Run(std::function<void(QWidget*)> act) {
        // Registered before the dialog opens, as the call that opens it does not return until the
        // dialog has ended.
        WhenShown("ProjectParametersDialog", [this, act](QWidget* dialog) {
            EXPECT_FALSE(mainWindow.isEnabled()) << "the main window is disabled meanwhile";
            EXPECT_TRUE(dialog->isEnabled());
            act(dialog);
        });
        // Stands in for the real file dialog, so that a test can script the choice and see what
        // was asked for.
        const MapFileChooser chooser = [this](const QString& title, const QString& folder,
                                              const QString& label, const QString& pattern) {
            calls.push_back({title, folder, label, pattern});
            // An empty queue plays a user who cancels: the dialog receives a null string. Tests
            // that leave answers alone rely on this.
            if (answers.empty())
                return QString();
            const QString answer = answers.front();
            answers.pop_front();
            return answer;
        };
        // Returns true after Ok and false after Cancel. The checks that follow make sure the main
        // window is enabled and active again either way.
        const bool accepted = RunProjectParametersDialog(&mainWindow, settings, chooser);
        EXPECT_TRUE(mainWindow.isEnabled());
        EXPECT_TRUE(BecomesActive(&mainWindow));
        return accepted;
    }
    // Static, so that callbacks without captures can use it. It reports a lost child with EXPECT,
    // because ASSERT cannot be used in a function that returns a value; the caller still gets the
    // null pointer.
    template <class T> static T* Child(QWidget* dialog, const char* name) {
        T* child = dialog->findChild<T*>(QLatin1String(name));
        EXPECT_NE(child, nullptr) << name;
        return child;
    }
    // Goes through QPushButton::click, which does nothing on a disabled button; one test uses that
    // to show that Ok is blocked.
    static void Click(QWidget* dialog, const char* name) {
        Child<QPushButton>(dialog, name)->click();
    }

    QWidget mainWindow;
    ProjectSettings settings;
    // Needed only as the second argument of LoadProjectDatabase; no test looks into it.
    AttackTable attacks;
    // Taken from the front, one for each press of the "..." button.
    std::deque<QString> answers;
    std::vector<ChooserCall> calls;
};

} // namespace

TEST_F(ParametersDialog, ControlsStandWhereTheyBelongWithTheirRanges) {
    // The four numbers 3, 2, 0 and 5 all differ, so boxes wired to the wrong setting would show up
    // in the table below. The last value, 2, selects "Up".
    settings = {"map\\town.map", 3, 2, 0, 5, 2};
    Run([](QWidget* dialog) {
        EXPECT_EQ(dialog->windowTitle(), "Project parameters");
        EXPECT_EQ(dialog->size(), QSize(320, 106));
        EXPECT_EQ(dialog->minimumSize(), dialog->maximumSize()) << "a fixed size";
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowCloseButtonHint);
        EXPECT_FALSE(dialog->windowFlags() & Qt::WindowSystemMenuHint);
        // Geometry is relative to a control's parent, so giving a control another parent would
        // change these numbers. The three lower rows of controls stand 22 pixels apart, at 38, 60
        // and 82, and the labels of the number boxes start 4 pixels below them.
        const struct {
            const char* name;
            QRect geometry;
            QString text;
        } controls[] = {
            {"SettingsFrame", {1, 1, 318, 104}, "New game settings"},
            {"MapLabel", {5, 18, 81, 20}, "New game map :"},
            {"MapField", {87, 16, 200, 20}, "map\\town.map"},
            {"ChooseMapButton", {288, 16, 25, 20}, "..."},
            {"XLabel", {5, 42, 55, 20}, "X ="},
            {"XBox", {61, 38, 50, 20}, "3"},
            {"YLabel", {116, 42, 55, 20}, "Y ="},
            {"YBox", {172, 38, 50, 20}, "2"},
            {"OffsetXLabel", {5, 64, 55, 20}, "Offset X ="},
            {"OffsetXBox", {61, 60, 50, 20}, "0"},
            {"OffsetYLabel", {116, 64, 55, 20}, "Offset Y ="},
            {"OffsetYBox", {172, 60, 50, 20}, "5"},
            {"DirectionLabel", {5, 85, 83, 20}, "Player direction :"},
            {"DirectionList", {89, 82, 133, 20}, "Up"},
            {"OkButton", {228, 45, 85, 25}, "Ok"},
            {"CancelButton", {228, 71, 85, 25}, "Cancel"},
        };
        for (const auto& c : controls) {
            QWidget* w = Child<QWidget>(dialog, c.name);
            // Child has already recorded the failure; going on lets the other controls be checked
            // in the same run.
            if (!w)
                continue;
            EXPECT_EQ(w->geometry(), c.geometry) << c.name;
            QString text;
            // Each kind of control keeps its visible text behind a different getter. For a spin
            // box, text() includes any prefix or suffix, so a plain "3" also shows that it has
            // neither.
            if (auto* b = qobject_cast<QGroupBox*>(w))
                text = b->title();
            else if (auto* l = qobject_cast<QLabel*>(w))
                text = l->text();
            else if (auto* e = qobject_cast<QLineEdit*>(w))
                text = e->text();
            else if (auto* p = qobject_cast<QPushButton*>(w))
                text = p->text();
            else if (auto* s = qobject_cast<QSpinBox*>(w))
                text = s->text();
            else if (auto* d = qobject_cast<QComboBox*>(w))
                text = d->currentText();
            EXPECT_EQ(text, c.text) << c.name;
        }
        EXPECT_TRUE(Child<QLineEdit>(dialog, "MapField")->isReadOnly());
        for (const char* name : {"XLabel", "YLabel", "OffsetXLabel", "OffsetYLabel"})
            EXPECT_TRUE(Child<QLabel>(dialog, name)->alignment() & Qt::AlignRight) << name;
        // Whatever face stands in for Tahoma, no label cuts its text.
        for (const char* name :
             {"MapLabel", "XLabel", "YLabel", "OffsetXLabel", "OffsetYLabel", "DirectionLabel"}) {
            const QLabel* label = Child<QLabel>(dialog, name);
            EXPECT_LE(label->fontMetrics().horizontalAdvance(label->text()),
                      label->contentsRect().width())
                << name;
        }

        const std::pair<const char*, int> ranges[] = {
            {"XBox", 11}, {"YBox", 7}, {"OffsetXBox", 20}, {"OffsetYBox", 24}};
        for (const auto& [name, maximum] : ranges) {
            QSpinBox* box = Child<QSpinBox>(dialog, name);
            EXPECT_EQ(box->minimum(), 0) << name;
            EXPECT_EQ(box->maximum(), maximum) << name;
            EXPECT_FALSE(box->wrapping()) << name;
            EXPECT_FALSE(box->isGroupSeparatorShown()) << name;
            EXPECT_TRUE(box->alignment() & Qt::AlignRight) << name;
            // The arrows at the right, half as wide as the box is high; the number the rest.
            QStyleOptionSpinBox option;
            // The spin box's own way of filling a style option is protected, so the option is put
            // together by hand before the style is asked where the parts lie.
            option.initFrom(box);
            option.rect = box->rect();
            option.subControls = QStyle::SC_All;
            const QRect up = box->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                          QStyle::SC_SpinBoxUp, box);
            const QRect field = box->style()->subControlRect(QStyle::CC_SpinBox, &option,
                                                             QStyle::SC_SpinBoxEditField, box);
            // For a box of 50 x 20 the arrows must be 10 wide and end at column 48 or 49, and the
            // number gets at least 50 - 10 - 4 = 36 pixels to their left.
            EXPECT_EQ(up.width(), box->height() / 2) << name;
            EXPECT_GE(up.right(), box->width() - 2) << name;
            EXPECT_LT(field.right(), up.left()) << name;
            EXPECT_GE(field.width(), box->width() - up.width() - 4) << name;
        }
        auto* list = Child<QComboBox>(dialog, "DirectionList");
        ASSERT_EQ(list->count(), 4);
        EXPECT_FALSE(list->isEditable());
        const char* icons[] = {"facing_down.png", "facing_left.png", "facing_up.png",
                               "facing_right.png"};
        // The order matters because the stored direction is the index in this list: 0 is Down, 1
        // Left, 2 Up and 3 Right.
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(list->itemText(i), QStringList({"Down", "Left", "Up", "Right"})[i]);
            ASSERT_FALSE(list->itemIcon(i).isNull()) << i;
            EXPECT_EQ(list->itemIcon(i).pixmap(16).toImage(),
                      LoadIcon(QLatin1String(icons[i])).pixmap(16).toImage())
                << i;
        }
        EXPECT_EQ(list->view()->maximumHeight(), 350);
        for (const char* name : {"MapLabel", "DirectionLabel"})
            EXPECT_TRUE(Child<QLabel>(dialog, name)->alignment() & Qt::AlignLeft) << name;
        // A label's text stands at its top, which is placed to line up with its control's text.
        for (const char* name :
             {"MapLabel", "XLabel", "YLabel", "OffsetXLabel", "OffsetYLabel", "DirectionLabel"})
            EXPECT_TRUE(Child<QLabel>(dialog, name)->alignment() & Qt::AlignTop) << name;
        EXPECT_TRUE(Child<QLineEdit>(dialog, "MapField")->hasFrame());
        EXPECT_TRUE(Child<QPushButton>(dialog, "OkButton")->isEnabled()) << "a map is set";
        // Nothing else in this callback ends the dialog, and Run would not return without it.
        Click(dialog, "CancelButton");
    });
}

TEST_F(ParametersDialog, SpinBoxesMoveOnlyByTheirArrowsAndStopAtTheEnds) {
    Run([](QWidget* dialog) {
        QSpinBox* x = Child<QSpinBox>(dialog, "XBox");
        x->setFocus();
        // 9 lies within the range of 0 to 11, so a value that stays 0 shows that typing is refused
        // and not merely the number.
        QTest::keyClicks(x, "9");
        EXPECT_EQ(x->value(), 0) << "the number cannot be typed";
        // Fifteen steps from 0 would pass the end by four; the value must stop at 11, which holds
        // here although the test sets no map.
        for (int i = 0; i < 15; ++i)
            QTest::keyClick(x, Qt::Key_Up);
        EXPECT_EQ(x->value(), 11);
        QTest::keyClick(x, Qt::Key_Down);
        EXPECT_EQ(x->value(), 10);
        QSpinBox* y = Child<QSpinBox>(dialog, "YBox");
        // Y starts at its minimum of 0; a box that wrapped would jump to 7.
        QTest::keyClick(y, Qt::Key_Down);
        EXPECT_EQ(y->value(), 0) << "no wrap-around";

        // The context menu is the read-only number's own (copy, select): it cannot step.
        QStringList actions;
        // Has to be armed before the event is sent, because the spin box runs the menu in a loop
        // of its own and this callback is what closes it.
        WhenPopupShown([&actions](QMenu* menu) {
            // The ampersand that marks a shortcut letter is removed, so that it cannot split the
            // word searched for below.
            for (QAction* action : menu->actions())
                if (!action->isSeparator())
                    actions << action->text().remove(QLatin1Char('&'));
            menu->close();
        });
        QContextMenuEvent menuEvent(QContextMenuEvent::Mouse, QPoint(5, 5),
                                    x->mapToGlobal(QPoint(5, 5)));
        // Delivered directly, not queued, so the menu has opened and closed and actions is filled
        // when this returns.
        QApplication::sendEvent(x, &menuEvent);
        // Without this check the loop below would pass on an empty list, even if no menu had
        // appeared.
        EXPECT_FALSE(actions.isEmpty()) << "a menu was shown";
        for (const QString& text : actions)
            EXPECT_FALSE(text.contains(QLatin1String("Step"), Qt::CaseInsensitive))
                << text.toStdString();
        EXPECT_EQ(x->value(), 10);
        Click(dialog, "CancelButton");
    });
}

TEST_F(ParametersDialog, ACancelledFileDialogStoresTheMapFolderAlone) {
    ASSERT_TRUE(LoadProjectDatabase(settings, attacks));
    // The database as it stands after loading, kept as the baseline for what Ok may change.
    const QByteArray fresh = ReadAll("data.ini");
    EXPECT_TRUE(Run([this](QWidget* dialog) {
        QPushButton* ok = Child<QPushButton>(dialog, "OkButton");
        EXPECT_FALSE(ok->isEnabled()) << "no map chosen yet";
        Click(dialog, "OkButton");
        EXPECT_TRUE(dialog->isVisible()) << "a disabled Ok does nothing";
        // No answers are queued, so the chooser returns an empty string. The dialog still puts the
        // map folder in front of it, and the resulting "map\" is enough to enable Ok.
        Click(dialog, "ChooseMapButton");
        EXPECT_EQ(Child<QLineEdit>(dialog, "MapField")->text(), "map\\");
        EXPECT_TRUE(ok->isEnabled());
        Click(dialog, "OkButton");
    }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].title, "New game map...");
    EXPECT_EQ(calls[0].startFolder, "map");
    EXPECT_EQ(calls[0].label, "Map (*.map)");
    EXPECT_EQ(calls[0].pattern, "*.map");
    EXPECT_EQ(settings.new_game_map, "map\\");
    QByteArray expected = fresh;
    // Only the map line may differ from the baseline; the rest of the file must come back byte for
    // byte.
    expected.replace("New game map = \r\n", "New game map = map\\\r\n");
    EXPECT_EQ(ReadAll("data.ini"), expected);
    // With a folder but no file name, the include has no new_game_map line. Down is written
    // without parentheses, unlike player_right in the tests below, and the last line has no line
    // break.
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t0\r\n#define new_game_y\t0\r\n"
                                       "#define new_game_offset_x\t0\r\n"
                                       "#define new_game_offset_y\t0\r\n"
                                       "#define new_game_direction\tplayer_down");
}

TEST_F(ParametersDialog, AChosenMapKeepsOnlyItsFileNameUnderTheMapFolder) {
    ASSERT_TRUE(LoadProjectDatabase(settings, attacks));
    // One path with forward slashes and one with backslashes: both must be cut after the last
    // separator. The fixture creates no cave.map, so the field takes the name without needing the
    // file in the map folder.
    answers = {"/elsewhere/deep/cave.map", "C:\\maps\\town.map"};
    EXPECT_TRUE(Run([](QWidget* dialog) {
        Click(dialog, "ChooseMapButton");
        EXPECT_EQ(Child<QLineEdit>(dialog, "MapField")->text(), "map\\cave.map");
        Click(dialog, "ChooseMapButton");
        EXPECT_EQ(Child<QLineEdit>(dialog, "MapField")->text(), "map\\town.map");
        // One step each on two boxes that start at 0, so that X and offset Y become 1 while Y and
        // offset X stay 0.
        QTest::keyClick(Child<QSpinBox>(dialog, "XBox"), Qt::Key_Up);
        QTest::keyClick(Child<QSpinBox>(dialog, "OffsetYBox"), Qt::Key_Up);
        Child<QComboBox>(dialog, "DirectionList")->setCurrentIndex(3);
        Click(dialog, "OkButton");
    }));
    EXPECT_EQ(settings.new_game_map, "map\\town.map");
    EXPECT_EQ(settings.new_game_x, 1);
    EXPECT_EQ(settings.new_game_offset_y, 1);
    EXPECT_EQ(settings.new_game_direction, 3);
    EXPECT_TRUE(ReadAll("data.ini").contains("New game map = map\\town.map\r\nNew game X = 1\r\n"));
    // The include holds the numbers multiplied by 8, while data.ini keeps them as entered: X = 1
    // becomes 8, and so does offset Y = 1.
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t8\r\n#define new_game_y\t0\r\n"
                                       "#define new_game_offset_x\t0\r\n"
                                       "#define new_game_offset_y\t8\r\n"
                                       "#define new_game_map\tmap_town\r\n"
                                       "#define new_game_direction\t(player_right)");
}

TEST_F(ParametersDialog, OkWithoutChangesRewritesBothFilesWithTheSameValues) {
    // Uneven on purpose for the loader: a blank line, no spaces around some equals signs, a key in
    // lower case and a tab before a value.
    WriteAll("data.ini", "[Project]\r\n\r\nNew game map=map\\town.map\r\nNew game X=3\r\n"
                         "new game y =\t2\r\nNew game offset X = 0\r\nNew game offset Y = 5\r\n"
                         "New game direction = 3\r\n[Attacks]\r\nAttacks number = 0\r\n");
    ASSERT_TRUE(LoadProjectDatabase(settings, attacks));
    // Leftover content that Ok must replace completely, not append to.
    WriteAll("settings.inc", "stale");
    EXPECT_TRUE(Run([](QWidget* dialog) {
        EXPECT_EQ(Child<QComboBox>(dialog, "DirectionList")->currentIndex(), 3);
        Click(dialog, "OkButton");
    }));
    // The values are unchanged, but the spelling is evened out: the blank line is gone, the key
    // reads "New game Y" and each equals sign has one space on both sides.
    EXPECT_EQ(ReadAll("data.ini"), "[Project]\r\nNew game map = map\\town.map\r\nNew game X = 3\r\n"
                                   "New game Y = 2\r\nNew game offset X = 0\r\n"
                                   "New game offset Y = 5\r\nNew game direction = 3\r\n"
                                   "[Attacks]\r\nAttacks number = 0\r\n");
    // Again multiplied by 8: 3 gives 24, 2 gives 16 and 5 gives 40.
    EXPECT_EQ(ReadAll("settings.inc"), "#define new_game_x\t24\r\n#define new_game_y\t16\r\n"
                                       "#define new_game_offset_x\t0\r\n"
                                       "#define new_game_offset_y\t40\r\n"
                                       "#define new_game_map\tmap_town\r\n"
                                       "#define new_game_direction\t(player_right)");
    // Saving leaves no other file, such as a temporary one, beside these two.
    EXPECT_EQ(FilesIn(dir.path()), (QStringList{"data.ini", "settings.inc"}));
}

TEST_F(ParametersDialog, OnlyCancelAndOkEndItAndCancelChangesNothing) {
    // X = 30 and direction 7 lie beyond their controls, which end at 11 and 3, and the keys for Y
    // and the offsets are left out.
    const QByteArray bytes = "[Project]\r\nNew game map = map\\town.map\r\nNew game X = 30\r\n"
                             "New game direction = 7\r\n";
    WriteAll("data.ini", bytes);
    ASSERT_TRUE(LoadProjectDatabase(settings, attacks));
    // A copy taken after loading, so that the comparison covers the dialog's doing alone.
    const ProjectSettings before = settings;
    EXPECT_FALSE(Run([](QWidget* dialog) {
        // A hand-edited value out of range shows the nearest end of its control.
        EXPECT_EQ(Child<QSpinBox>(dialog, "XBox")->value(), 11);
        EXPECT_EQ(Child<QComboBox>(dialog, "DirectionList")->currentIndex(), 3);
        // A real edit, so that Cancel has something to discard.
        QTest::keyClick(Child<QSpinBox>(dialog, "YBox"), Qt::Key_Up);
        QTest::keyClick(dialog, Qt::Key_Escape);
        dialog->close();
        EXPECT_TRUE(dialog->isVisible()) << "Escape and closing do not end the dialog";
        Click(dialog, "CancelButton");
    }));
    EXPECT_EQ(settings.new_game_x, before.new_game_x);
    EXPECT_EQ(settings.new_game_y, before.new_game_y);
    // The file still says 30 and 7: the nearest values shown in the controls must not find their
    // way back into it.
    EXPECT_EQ(ReadAll("data.ini"), bytes);
    // Cancel does not write the include either.
    EXPECT_FALSE(QFile::exists("settings.inc"));
}

TEST_F(ParametersDialog, WithoutADatabaseOkStillWritesTheIncludeAndTheSettings) {
    // A bare file name without any folder gets the map folder in front just the same.
    // LoadProjectDatabase is not called here, so there is no data.ini when the dialog opens.
    answers = {"town.map"};
    // Ok still counts as accepted, although there is no database to update.
    EXPECT_TRUE(Run([](QWidget* dialog) {
        Click(dialog, "ChooseMapButton");
        Click(dialog, "OkButton");
    }));
    EXPECT_EQ(settings.new_game_map, "map\\town.map");
    EXPECT_FALSE(QFile::exists("data.ini")) << "Ok never creates the database";
    EXPECT_TRUE(ReadAll("settings.inc").contains("#define new_game_map\tmap_town\r\n"));
}
