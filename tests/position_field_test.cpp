// The status bar's position field: what it shows, pixel for pixel against a label of the bar,
// and what a new text repaints.
#include "shell/position_field.h"
#include "tests/shell_fixture.h"
#include "view/map_canvas.h"
#include "view/tools.h"

#include <QLabel>
#include <QScreen>
#include <QStatusBar>
#include <QTest>

namespace {

class PaintCounter : public QObject {
  public:
    explicit PaintCounter(QObject* target) { target->installEventFilter(this); }
    int count = 0;

  protected:
    bool eventFilter(QObject*, QEvent* event) override {
        count += event->type() == QEvent::Paint;
        return false;
    }
};

class PositionFieldTest : public ShellTest {
  protected:
    // What the window flushed last, after the frames that were due have been painted.
    QImage Shown(const QRect& rect) {
        QTest::qWait(3 * MainWindow::kFrameMs);
        return Flushed(window, rect);
    }
    QRect FieldInWindow() {
        QWidget* field = shell->workspace()->statusField(2);
        return QRect(field->mapTo(window, QPoint(0, 0)), field->size());
    }
    // What a plain-text label of the bar in the field's place shows for `text`.
    QImage LabelShown(const QString& text) {
        PositionField* field = shell->workspace()->positionField();
        QLabel label(field->parentWidget());
        label.setTextFormat(Qt::PlainText);
        label.setFrameStyle(QFrame::NoFrame);
        label.setGeometry(field->geometry());
        label.setText(text);
        field->hide();
        label.show();
        const QImage shown = Shown(FieldInWindow());
        field->show();
        return shown;
    }
};

} // namespace

// Each text, with the window enabled and disabled (as while a dialog runs over it), looks
// exactly as a plain-text label with the same place, font and colours of the bar showed it.
TEST_F(PositionFieldTest, ShowsItsTextExactlyAsALabelOfTheBar) {
    NewMap("town", 255, 255);
    Workspace* ws = shell->workspace();
    ASSERT_NE(ws->positionField(), nullptr);
    const QString texts[] = {
        QString(),
        QStringLiteral("town(0, 0)"),
        QStringLiteral("town(254, 254)"),
        QString::fromLatin1("\xC5sa \xE9t\xE9(17, 3)"),
        QStringLiteral("tab\there(1, 2)"),
        QStringLiteral("gjpqy_|[](9, 9)"),
        QString(400, u'W') + QStringLiteral("(1, 1)"), // longer than the field: cut off
    };
    for (const bool enabled : {true, false}) {
        window->setEnabled(enabled);
        for (const QString& text : texts) {
            SCOPED_TRACE(text.left(30).toStdString() + (enabled ? " enabled" : " disabled"));
            ws->setStatusPosition(text);
            EXPECT_EQ(ws->statusText(2), text);
            const QImage shown = Shown(FieldInWindow());
            EXPECT_EQ(shown, LabelShown(text));
        }
    }
    window->setEnabled(true);
    // The reference itself tells texts apart: an empty field is not what a text shows.
    ws->setStatusPosition(QString());
    const QImage empty = Shown(FieldInWindow());
    ws->setStatusPosition(QStringLiteral("town(1, 1)"));
    EXPECT_NE(Shown(FieldInWindow()), empty);
}

// A new text repaints the field's own rectangle once, with the map's frame: the bar, the
// fields' box and the window around it are not painted, and texts set within one frame share
// its paint. The same text again paints nothing.
TEST_F(PositionFieldTest, ANewTextRepaintsOnlyTheFieldOnceAFrame) {
    NewMap("town", 100, 100);
    Button(CommandId::Zoom3);
    Settle();
    QTest::qWait(3 * MainWindow::kFrameMs);
    Workspace* ws = shell->workspace();
    PaintCounter fieldPaints(ws->positionField());
    PaintCounter boxPaints(ws->positionField()->parentWidget());
    PaintCounter barPaints(ws->statusBar());
    PaintCounter tilePaints(ws->tileNumberField());
    PaintCounter canvasPaints(ws->mapCanvas());

    shell->OnMapCanvasEvent(CanvasEvent::Enter, QPoint(5, 5));
    for (int i = 0; i < 20; ++i)
        shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(i * 24 + 5, 5));
    EXPECT_EQ(fieldPaints.count, 0) << "painted before the frame";
    QTest::qWait(3 * MainWindow::kFrameMs);
    EXPECT_EQ(fieldPaints.count, 1);
    EXPECT_EQ(ws->statusText(2), PositionText("town", Cell{19, 0}));
    EXPECT_EQ(boxPaints.count, 0);
    EXPECT_EQ(barPaints.count, 0);
    EXPECT_EQ(tilePaints.count, 0);
    // The one paint showed the last text (the reference label paints the bar: counted anew).
    EXPECT_EQ(Shown(FieldInWindow()), LabelShown(PositionText("town", Cell{19, 0})));
    QTest::qWait(3 * MainWindow::kFrameMs);
    for (PaintCounter* c : {&fieldPaints, &boxPaints, &barPaints, &tilePaints, &canvasPaints})
        c->count = 0;

    // The same cell again: nothing to paint.
    shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(19 * 24 + 7, 6));
    QTest::qWait(3 * MainWindow::kFrameMs);
    EXPECT_EQ(fieldPaints.count, 0);

    // Painting: the field and the map are painted in the same frames.
    shell->OnMapCanvasEvent(CanvasEvent::LeftDown, QPoint(5, 30));
    shell->OnMapCanvasEvent(CanvasEvent::Move, QPoint(29, 30));
    QTest::qWait(3 * MainWindow::kFrameMs);
    EXPECT_EQ(fieldPaints.count, 1);
    EXPECT_GE(canvasPaints.count, 1);
    EXPECT_EQ(ws->statusText(2), PositionText("town", Cell{1, 1}));
    EXPECT_EQ(barPaints.count, 0);
    shell->OnMapCanvasEvent(CanvasEvent::LeftUp, QPoint(29, 30));
}

// A new font (the bar's font changed) lays the text out again in it.
TEST_F(PositionFieldTest, FollowsTheBarsFont) {
    NewMap("town", 30, 20);
    Workspace* ws = shell->workspace();
    ws->setStatusPosition(QStringLiteral("town(3, 4)"));
    const QImage before = Shown(FieldInWindow());
    QFont larger = ws->statusBar()->font();
    larger.setPointSize(larger.pointSize() + 3);
    ws->statusBar()->setFont(larger);
    EXPECT_EQ(ws->positionField()->font(), larger);
    // The bar grows with its font: the field is looked at where it is once laid out.
    QTest::qWait(3 * MainWindow::kFrameMs);
    const QImage after = Shown(FieldInWindow());
    EXPECT_NE(after, before);
    EXPECT_EQ(LabelShown(QStringLiteral("town(3, 4)")), after);
}

// The position text: the name as Latin-1, then "(", the column, ", ", the row and ")".
TEST(PositionTextTest, NameAndCellInDecimal) {
    const struct {
        QByteArray name;
        Cell cell;
        QString text;
    } cases[] = {
        {"town", {3, 12}, QStringLiteral("town(3, 12)")},
        {"town", {0, 7}, QStringLiteral("town(0, 7)")},
        {"", {254, 254}, QStringLiteral("(254, 254)")},
        {"\xC5sa", {10, 100}, QString::fromLatin1("\xC5sa(10, 100)")},
        {"a b", {-2, -2}, QStringLiteral("a b(-2, -2)")},
        {"x", {INT32_MIN, INT32_MAX}, QStringLiteral("x(-2147483648, 2147483647)")},
        {QByteArray(300, 'n'), {9, 0}, QString(300, u'n') + QStringLiteral("(9, 0)")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PositionText(c.name, c.cell), c.text) << c.text.toStdString();
}
