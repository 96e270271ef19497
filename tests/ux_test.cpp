// What the user sees of the windows: placement, status fields, wheel, dialogs and boxes.
#include "shell/menu_style.h"
#include "shell/qt_prompter.h"
#include "tests/shell_fixture.h"
#include "tests/view_fixture.h"
#include "tests/window_support.h"
#include "view/map_canvas.h"
#include "view/picker_canvas.h"
#include "view/tools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QStatusBar>
#include <QStyle>
#include <QTest>
#include <QTimer>
#include <QWheelEvent>
#include <climits>

namespace {

// Counts the events of one type that reach an object.
class EventCounter : public QObject {
  public:
    // Counting starts here, so whatever the target received earlier is left out. The filter sees
    // an event before the target handles it, and a bare QObject is enough because Qt drops a
    // filter that is destroyed.
    EventCounter(QObject* target, QEvent::Type type) : type_(type) {
        target->installEventFilter(this);
    }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        if (event->type() == type_)
            ++count;
        // Returning false lets the event go on to the target. With true the counted paints and
        // layouts would be swallowed and the test would change what it measures.
        return false;
    }

  private:
    QEvent::Type type_;
};

// A wheel event over a canvas. The canvas leaves it to its scroll area, which the toolkit
// reaches only with events from the window system; here it is sent to the area's viewport.
void Wheel(QWidget* canvas, int delta, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
    const QPointF at(10, 10);
    // The whole delta goes into the vertical angle, with Shift held too, so turning it into
    // horizontal movement is left to the receiver.
    QWheelEvent event(at, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(canvas, &event);
    EXPECT_FALSE(event.isAccepted()) << "the canvas passes the wheel on";
    // QScrollArea makes its viewport the parent of the widget it shows, so the parent is the
    // viewport here and mapTo() can carry the point over. A canvas outside a scroll area would not
    // fit this helper.
    QWidget* viewport = canvas->parentWidget();
    const QPointF inViewport = canvas->mapTo(viewport, at);
    QWheelEvent passed(inViewport, canvas->mapToGlobal(at), QPoint(), QPoint(0, delta),
                       Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(viewport, &passed);
}

// Ends a modal window from inside its own event loop, so that the blocked caller returns.
// QMessageBox is tried first because it is a QDialog as well; it must have at least one button.
// Other dialogs, such as file dialogs, are rejected, which gives no choice.
void ClickFirstButton(QWidget* modal) {
    if (auto* box = qobject_cast<QMessageBox*>(modal))
        box->buttons().constFirst()->click();
    else if (auto* dialog = qobject_cast<QDialog*>(modal))
        dialog->reject();
}

} // namespace

// ---- status bar -------------------------------------------------------------------------

TEST_F(ShellTest, StatusFieldsKeepTheirGeometryAndNeverLayOutTheWindow) {
    // Tiles are numbered from 0, so 120 of them make 119 the last one, and the picker clicks below
    // reach it.
    editor->tileset.image = MakeTilesetImage(120);
    NewMap("town", 255, 255);
    Button(CommandId::Zoom3);
    Settle();
    Workspace* ws = shell->workspace();
    QRect before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = ws->statusField(i)->geometry();
    const QRect bar = ws->statusBar()->geometry();
    // The counters are installed after Settle(), so the layouts that opening the map and changing
    // the zoom cause are not counted. From here on a single layout request fails the test.
    EventCounter windowLayouts(window, QEvent::LayoutRequest);
    EventCounter barLayouts(ws->statusBar(), QEvent::LayoutRequest);

    // Position texts of one to three digits, a stroke with the button held, and picker
    // clicks on tiles of one to three digits.
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(30, 30));
    const Cell cells[] = {{1, 1}, {9, 9}, {10, 10}, {99, 7}, {100, 100}, {254, 254}, {3, 200}};
    for (const Cell c : cells) {
        // At Zoom3 a cell is 24 pixels wide, and the 5 puts the point inside it: cell 99 starts at
        // 99 * 24 = 2376 and the pointer goes to 2381.
        shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(c.x * 24 + 5, c.y * 24 + 5));
        Settle();
        EXPECT_EQ(ws->statusText(2), PositionText("town", c));
    }
    shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(5, 5));
    // The same moves with the button down now paint, with no Settle() between them, and the
    // release falls on the last cell of the list, (3, 200).
    for (const Cell c : cells)
        shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(c.x * 24 + 5, c.y * 24 + 5));
    shell->OnMapCanvasEvent(CanvasEvent::LeftUp, QPoint(3 * 24 + 5, 200 * 24 + 5));
    Settle();
    shell->OnPickerEvent(CanvasEvent::Enter, QPoint(5, 5));
    // The list ends with 7 after 119, so the number also shrinks from three digits to one. Tile
    // 119 is clicked at y = 119 * 24 + 5 = 2861.
    for (const int t : {0, 7, 42, 119, 7}) {
        shell->OnPickerEvent(CanvasEvent::LeftClick, QPoint(5, t * 24 + 5));
        Settle();
        EXPECT_EQ(ws->statusText(0), QStringLiteral("Tile #%1").arg(t));
        EXPECT_EQ(ws->tileImageField()->pixmap().toImage().pixel(8, 8), TileColour(t));
    }

    EXPECT_EQ(windowLayouts.count, 0) << "the window was laid out again";
    EXPECT_EQ(barLayouts.count, 0) << "the status bar was laid out again";
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(ws->statusField(i)->geometry(), before[i]) << "field " << i;
    EXPECT_EQ(ws->statusBar()->geometry(), bar);

    // The last field follows the window's width, the others keep theirs.
    window->resize(window->width() + 100, window->height());
    Settle();
    // All of the extra 100 pixels must go to the last field. If the fields shared them, the two
    // geometry checks that follow would fail.
    EXPECT_EQ(ws->statusField(2)->width(), before[2].width() + 100);
    EXPECT_EQ(ws->statusField(0)->geometry(), before[0]);
    EXPECT_EQ(ws->statusField(1)->geometry(), before[1]);
}

// Pointer moves that come faster than a display frame share the main window's paints, and
// the paint held back at the end comes without any further event and shows the whole stroke.
TEST_F(ShellTest, MovesWithinAFrameSharePaintsAndTheLastPaintShowsThemAll) {
    NewMap("town", 30, 20);
    Button(CommandId::Zoom3);
    Settle();
    // Three frame times let paints that are still due from opening and zooming come before the
    // counter starts.
    QTest::qWait(3 * MainWindow::kFrameMs);
    MapCanvas* canvas = shell->workspace()->mapCanvas();
    EventCounter paints(canvas, QEvent::Paint);
    editor->state.selectedTile = 3;
    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(5, 5));
    shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(5, 5));
    QElapsedTimer clock;
    clock.start();
    constexpr int kMoves = 60;
    for (int i = 1; i <= kMoves; ++i) {
        // The path runs along rows of 30 cells: move 29 is at (29, 0), move 30 at (0, 1) and move
        // 60 at (0, 2), all inside the 30 by 20 map.
        shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint((i % 30) * 24 + 5, (i / 30) * 24 + 5));
        // Events are handled after each move, so a paint could come for every one of them. Without
        // this, Qt would merge the pending updates into one paint and the limit below would hold
        // whatever the window did.
        QCoreApplication::processEvents();
    }
    const qint64 spent = clock.elapsed();
    // The limit follows the time really spent, so a slow machine may paint more often. If the
    // moves take five and a half frames, the division gives 5 and up to 7 paints pass.
    EXPECT_LE(paints.count, spent / MainWindow::kFrameMs + 2)
        << kMoves << " moves in " << spent << " ms";

    // No pointer event is sent during this wait, so a paint that arrives can only be one that was
    // still due.
    const int before = paints.count;
    QTest::qWait(3 * MainWindow::kFrameMs);
    EXPECT_GT(paints.count, before) << "the held paint never came";
    // What the window flushed, where the canvas shows in it, against the plain render.
    const QRect visible = canvas->visibleRegion().boundingRect();
    ASSERT_FALSE(visible.isEmpty());
    const QImage flushed = Flushed(canvas, visible);
    // The reference is drawn with the cursor box, so the images can match only while the cursor is
    // shown.
    ASSERT_TRUE(editor->shown.cursorShown);
    const QImage reference = ReferenceView(editor->layer, 3, false, editor->shown.cursorBox);
    EXPECT_EQ(flushed, reference.copy(visible));
    // The button has not been released yet, so this checks that the tiles are in the document
    // during the stroke. Each move must have left its tile, even where it shared a paint with
    // others.
    for (int i = 1; i <= kMoves; ++i)
        EXPECT_EQ(editor->doc.tiles.at(i % 30, i / 30), 3) << "move " << i;
}

TEST_F(ShellTest, TileFieldFitsTheLargestTileNumberInTheBarsFont) {
    NewMap();
    for (const int tiles : {1, 8, 104, 1000, 12345}) {
        SCOPED_TRACE(tiles);
        editor->tileset.image = MakeTilesetImage(tiles);
        // The workspace is opened again for each tile count, and only then are its fields fetched,
        // so the width checked belongs to the current tileset.
        shell->OpenWorkspace();
        Settle();
        Workspace* ws = shell->workspace();
        QLabel* field = ws->tileNumberField();
        EXPECT_EQ(field->font(), QApplication::font("QStatusBar"));
        EXPECT_GE(field->width(), 50);
        // The largest number is one less than the count: 1000 tiles give "Tile #999", and 1 tile
        // gives "Tile #0".
        const QString largest = QStringLiteral("Tile #%1").arg(tiles - 1);
        EXPECT_LE(field->fontMetrics().horizontalAdvance(largest) + 2 * field->frameWidth(),
                  field->contentsRect().width() + 2 * field->frameWidth());
        field->setText(largest);
        EXPECT_LE(field->sizeHint().width(), field->width()) << "the text would be cut";
        // The other fields keep their order and widths.
        QWidget* image = ws->statusField(1);
        QWidget* position = ws->statusField(2);
        EXPECT_EQ(image->width(), 25);
        EXPECT_GT(image->x(), field->geometry().right());
        EXPECT_GT(position->x(), image->geometry().right());
        EXPECT_GT(position->width(), 400);
    }
}

// ---- wheel ------------------------------------------------------------------------------

TEST_F(ShellTest, WheelMovesThreeCellsAtTheZoomArrowsOnePixel) {
    editor->tileset.image = MakeTilesetImage(200);
    NewMap("town", 255, 255);
    // Each step is three cells at that zoom: 3 * 8 = 24, 3 * 16 = 48 and 3 * 24 = 72 pixels.
    const struct {
        CommandId zoom;
        int step;
    } cases[] = {{CommandId::Zoom1, 24}, {CommandId::Zoom2, 48}, {CommandId::Zoom3, 72}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.step);
        Button(c.zoom);
        Settle();
        QScrollArea* area = shell->workspace()->mapArea();
        QScrollBar* v = area->verticalScrollBar();
        QScrollBar* h = area->horizontalScrollBar();
        // Both bars start from 0 because the checks compare absolute positions, and the previous
        // pass leaves the horizontal bar at its step plus one.
        v->setValue(0);
        h->setValue(0);
        MapCanvas* canvas = shell->workspace()->mapCanvas();
        // A delta of 120 is one notch in Qt, and a negative one turns the wheel towards the user,
        // which raises the scroll bar's value.
        Wheel(canvas, -120);
        EXPECT_EQ(v->value(), c.step);
        EXPECT_EQ(h->value(), 0);
        Wheel(canvas, -120, Qt::ShiftModifier);
        EXPECT_EQ(h->value(), c.step);
        EXPECT_EQ(v->value(), c.step);
        // A fine wheel's half notches add up to one notch; up goes back.
        Wheel(canvas, -60);
        Wheel(canvas, -60);
        EXPECT_EQ(v->value(), 2 * c.step);
        // Two notches up undo the two steps down. At Zoom1 the vertical bar goes 24, 48 and back
        // to 0.
        Wheel(canvas, 240);
        EXPECT_EQ(v->value(), 0);
        // The scroll bars' arrows keep the 1-pixel step.
        EXPECT_EQ(v->singleStep(), 1);
        // The arrow's action moves by singleStep(), not by the wheel's step, so at Zoom1 the bar
        // goes from 24 to 25.
        h->triggerAction(QAbstractSlider::SliderSingleStepAdd);
        EXPECT_EQ(h->value(), c.step + 1);
    }
    // The picker: three tiles of 24 pixels.
    QScrollBar* picker = shell->workspace()->pickerArea()->verticalScrollBar();
    Wheel(shell->workspace()->pickerCanvas(), -120);
    EXPECT_EQ(picker->value(), 72);
    EXPECT_EQ(picker->singleStep(), 1);
}

// ---- main window ------------------------------------------------------------------------

TEST_F(ShellTest, FramedWindowIsCentredOnTheScreen) {
    const QRect screen = window->screen()->availableGeometry();
    const QRect frame = window->frameGeometry();
    // Without a frame both rectangles would be equal, and the centring checks could not tell
    // whether the frame or only the inner area had been centred.
    ASSERT_NE(frame, window->geometry()) << "the platform gives the window a frame";
    EXPECT_EQ(window->size(), QSize(800, 500));
    EXPECT_EQ(frame.left() - screen.left(), screen.right() - frame.right());
    EXPECT_EQ(frame.top() - screen.top(), screen.bottom() - frame.bottom());
}

// Each direction is judged by itself. Where 800 by 500 fits, the window keeps that size and is
// centred; where it does not, the frame fills the screen from edge to edge. On the 1280 by 400
// screen the width stays 800 and only the height shrinks.
TEST(MainWindowPlacement, FrameFitsScreensTooSmallForIt) {
    const struct {
        QRect screen;
        bool narrow, low;
    } cases[] = {
        {QRect(0, 0, 1280, 400), false, true},
        {QRect(0, 0, 700, 800), true, false},
        {QRect(100, 50, 640, 300), true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.screen.width());
        MainWindow window;
        window.resize(800, 500);
        window.show();
        window.placeOnScreen(c.screen);
        QCoreApplication::processEvents();
        const QMargins frame = window.awaitFrameMargins(0);
        // Margins of zero would make the framed and the inner size the same, and the checks below
        // depend on the difference.
        ASSERT_FALSE(frame.isNull());
        const QRect framed = window.frameGeometry();
        if (c.narrow) {
            EXPECT_EQ(framed.left(), c.screen.left());
            EXPECT_EQ(framed.width(), c.screen.width());
        } else {
            EXPECT_EQ(window.width(), 800);
            EXPECT_EQ(framed.left() - c.screen.left(), c.screen.right() - framed.right());
        }
        if (c.low) {
            EXPECT_EQ(framed.top(), c.screen.top()) << "the title bar stays on the screen";
            EXPECT_EQ(framed.height(), c.screen.height());
        } else {
            EXPECT_EQ(window.height(), 500);
            EXPECT_EQ(framed.top() - c.screen.top(), c.screen.bottom() - framed.bottom());
        }
    }
}

TEST_F(ShellTest, GridMenuItemShowsACheckMarkBesideItsIcon) {
    NewMap();
    QAction* grid = window->menuAction(CommandId::Grid);
    QMenu* tools = nullptr;
    // An action can be attached to several objects, such as buttons and menus, so the menu is
    // picked out by its type.
    for (QObject* o : grid->associatedObjects())
        if (auto* m = qobject_cast<QMenu*>(o))
            tools = m;
    ASSERT_NE(tools, nullptr);
    // The menu is drawn without being opened. It must be polished and sized first, or its fonts
    // and item places would not be final; one pixel format makes the images comparable.
    const auto render = [&] {
        tools->ensurePolished();
        tools->adjustSize();
        return tools->grab().toImage().convertToFormat(QImage::Format_RGB32);
    };
    const QImage off = render();
    Menu(CommandId::Grid);
    ASSERT_TRUE(grid->isChecked());
    const QImage on = render();
    const QRect item = tools->actionGeometry(grid);
    const QRect check = MenuCheckStyle::checkColumn(item);
    // The conditional picks which of the two counters is raised, so each differing pixel inside
    // the item is counted once, either in the check column or outside it.
    int changedInCheck = 0, changedElsewhere = 0;
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            if (off.pixel(x, y) != on.pixel(x, y))
                ++(check.contains(x, y) ? changedInCheck : changedElsewhere);
    EXPECT_GT(changedInCheck, 10) << "a check mark appears in the check column";
    EXPECT_EQ(changedElsewhere, 0) << "the icon and the label look the same checked or not";
    // The icon is drawn beside the check mark: without it only the icon column changes.
    const QIcon icon = grid->icon();
    grid->setIcon(QIcon());
    const QImage noIcon = render();
    grid->setIcon(icon);
    ASSERT_EQ(tools->actionGeometry(grid), item) << "the items keep their places";
    // Only the 22 pixels right of the check column count as icon. A change anywhere else in the
    // item, label included, goes into the second counter, which must stay 0.
    int iconPixels = 0, checkPixels = 0;
    for (int y = item.top(); y <= item.bottom(); ++y)
        for (int x = item.left(); x <= item.right(); ++x)
            if (noIcon.pixel(x, y) != on.pixel(x, y))
                ++(x > check.right() && x <= check.right() + 22 ? iconPixels : checkPixels);
    EXPECT_GT(iconPixels, 20);
    EXPECT_EQ(checkPixels, 0);
}

// ---- message boxes and file dialogs -------------------------------------------------------

TEST(QtPrompterTest, MainWindowIsActiveAgainAfterEveryBoxAndFileDialog) {
    MainWindow window;
    window.resize(800, 500);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    int activations = 0;
    QObject::connect(&window, &MainWindow::windowActivated, [&] { ++activations; });
    QtPrompter prompter(&window);
    const FileFilter filter{QStringLiteral("Map (*.map)"), QStringLiteral("*.map")};
    const std::function<void()> dialogs[] = {
        [&] { prompter.message(QStringLiteral("About..."), QStringLiteral("x"), Buttons::Ok); },
        [&] { prompter.message(QStringLiteral("Error"), QStringLiteral("?"), Buttons::YesNo); },
        [&] { prompter.openFile(QStringLiteral("Open..."), QString(), filter); },
        [&] { prompter.saveFile(QStringLiteral("Save as..."), QString(), filter); },
    };
    int step = 0;
    for (const auto& run : dialogs) {
        SCOPED_TRACE(step++);
        const int before = activations;
        // The handler has to be set before run(), because the call blocks until the dialog is
        // closed. Waiting for the modal to become active makes sure that the main window has
        // really lost the activation.
        WhenModalShown([](QWidget* modal) {
            EXPECT_TRUE(QTest::qWaitForWindowActive(modal));
            ClickFirstButton(modal);
        });
        run();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window)) << "the main window is active again";
        EXPECT_EQ(QApplication::activeWindow(), &window);
        // Being active at the end is not enough: the signal must have come again, which shows that
        // the window was told about its return.
        EXPECT_GT(activations, before);
    }
    // A box over a dialog that is still open gives the activation back to that dialog.
    QDialog dialog(&window);
    dialog.setModal(true);
    // show() returns at once, unlike exec(), so this dialog stays open while the box is run over
    // it.
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&dialog));
    WhenModalShown([&](QWidget* modal) {
        // Two modal windows exist now. Closing the wrong one would leave the box open and its
        // caller blocked.
        EXPECT_NE(modal, &dialog);
        ClickFirstButton(modal);
    });
    prompter.message(QStringLiteral("OpenFile() error"), QStringLiteral("x"), Buttons::Ok);
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    EXPECT_EQ(QApplication::activeWindow(), &dialog);
}

TEST(QtPrompterTest, MessageBoxesAreWideEnoughForTheirTitles) {
    MainWindow window;
    window.show();
    QtPrompter prompter(&window);
    QFont titleFont = QApplication::font("QMenu");
    titleFont.setBold(true);
    for (const char* title : {"LoadImage() error", "OpenFile() error", "ReadFile() error",
                              "Erreur FileSize()", "OpenWindow() error"}) {
        SCOPED_TRACE(title);
        int width = 0;
        WhenModalShown([&](QWidget* modal) {
            // The width is read while the box is on the screen, before the click closes it. It
            // starts at 0, so a box that never appeared would fail the checks.
            width = modal->width();
            ClickFirstButton(modal);
        });
        prompter.message(QString::fromLatin1(title), QStringLiteral("x"), Buttons::Ok);
        // The title whole, and room for the title bar's icon and three buttons.
        const int titleWidth = QFontMetrics(titleFont).horizontalAdvance(title);
        EXPECT_GE(width, titleWidth + 4 * 20);
        EXPECT_GE(width, MessageBoxWidthForTitle(QString::fromLatin1(title), window.style()));
    }
}

// ---- map dialogs --------------------------------------------------------------------------

TEST(MapDialogForm, CaptionsSitAboveTheirControls) {
    MapDialog dialog(nullptr, QStringLiteral("New map"), MapDialogValues{});
    dialog.show();
    const struct {
        CaptionFrame* frame;
        QString caption;
        QWidget* below;
    } frames[] = {{dialog.nameFrame(), QStringLiteral("Name :"), dialog.nameField()},
                  {dialog.sizeFrame(), QStringLiteral("Dimensions :"), dialog.widthBox()}};
    for (const auto& f : frames) {
        SCOPED_TRACE(f.caption.toStdString());
        EXPECT_EQ(f.frame->caption(), f.caption);
        const QFontMetrics fm = f.frame->fontMetrics();
        // captionRect() is relative to the frame, while the control's geometry is relative to its
        // parent. Adding the frame's position makes the two comparable.
        const QRect caption = f.frame->captionRect().translated(f.frame->pos());
        EXPECT_GE(caption.width(), fm.horizontalAdvance(f.caption));
        EXPECT_GE(caption.height(), fm.height());
        EXPECT_LE(caption.right(), dialog.width() - 1);
        EXPECT_LT(caption.bottom(), f.below->geometry().top()) << "the caption is cramped";
    }
}

TEST(MapDialogForm, NameLongerThanAnyFieldLimitSurvivesOk) {
    // The different first and last characters show a loss at either end, and the byte above 127
    // shows whether the name survives the way into the text field and back unchanged.
    QByteArray name(40000, 'a');
    name[0] = '\xe9';
    name[39999] = 'z';
    MapDialogValues applied;
    WhenModalShown([](QWidget* modal) {
        auto* dialog = qobject_cast<MapDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        // A QLineEdit holds 32767 characters unless told otherwise, so a name of 40000 would be
        // cut without this raised limit.
        EXPECT_EQ(dialog->nameField()->maxLength(), INT_MAX);
        // Typing on at the end keeps everything too.
        dialog->nameField()->end(false);
        QTest::keyClicks(dialog->nameField(), QStringLiteral("!"));
        dialog->okButton()->click();
    });
    // The call returns only after the handler above has clicked OK, and the callback has then
    // copied the values: 40000 bytes plus the typed one.
    const bool ok =
        RunMapDialog(nullptr, QStringLiteral("Parameters"), MapDialogValues{name, 20, 10},
                     [&](const MapDialogValues& v) { applied = v; });
    EXPECT_TRUE(ok);
    EXPECT_EQ(applied.name.size(), 40001);
    EXPECT_EQ(applied.name, name + "!");
}
