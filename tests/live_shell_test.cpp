// The editor's gestures and the file system: the live tileset, drop to open, panning and
// zooming by hand, the picker following a right pick.
#include "shell/live_tileset.h"
#include "shell/map_navigation.h"
#include "shell/shell_texts.h"
#include "tests/shell_fixture.h"
#include "view/map_canvas.h"
#include "view/picker_canvas.h"
#include "view/render.h"

#include <QApplication>
#include <QBuffer>
#include <QLabel>
#include <QMimeData>
#include <QScrollArea>
#include <QScrollBar>
#include <QTest>
#include <QUrl>
#include <cstdio>

namespace {

// A tileset of `count` tiles unlike the fixture's: every colour inverted.
QImage OtherTileset(int count) {
    QImage image = MakeTilesetImage(count);
    image.invertPixels();
    return image;
}

QByteArray BitmapBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "BMP");
    return bytes;
}

// Rewrites the file in place, as most programs save: emptied, then written.
void WriteInPlace(const QString& path, const QByteArray& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes), bytes.size());
}

// Replaces the file by a rename, as paint programs that write a copy first do.
void ReplaceByRename(const QString& path, const QByteArray& bytes) {
    const QString copy = path + QStringLiteral(".new");
    WriteAll(copy, bytes);
    ASSERT_EQ(std::rename(QFile::encodeName(copy).constData(), QFile::encodeName(path).constData()),
              0);
}

class LiveShellTest : public ShellTest {
  protected:
    LiveTileset& live() { return *shell->liveTileset(); }
    Workspace* ws() { return shell->workspace(); }
    // The colour MapCanvas shows in the middle of cell (x, y).
    QRgb ShownCell(int x, int y) {
        Settle();
        const int s = 8 * editor->state.zoom;
        return ws()
            ->mapCanvas()
            ->grab(QRect(s * x + s / 2, s * y + s / 2, 1, 1))
            .toImage()
            .pixel(0, 0);
    }
    QPoint At(int x, int y) const {
        const int s = 8 * editor->state.zoom;
        return QPoint(s * x + s / 2, s * y + s / 2);
    }
    void MapEvent(CanvasEvent kind, QPoint p) { shell->OnMapCanvasEvent(kind, p); }
    // Cell (0, 0) of the map holds tile 3, cell (1, 0) tile 12, which the fixture's tileset of
    // 8 tiles lacks.
    void MapWithTiles() {
        NewMap("town", 12, 8);
        editor->doc.tiles.at(0, 0) = 3;
        editor->doc.tiles.at(1, 0) = 12;
        DrawAllCells(*editor);
        ASSERT_EQ(ShownCell(0, 0), TileColour(3));
        ASSERT_EQ(ShownCell(1, 0), qRgb(0, 0, 0));
    }
    // The editor shows the other tileset of 16 tiles: map, picker and status field.
    void ExpectOtherTileset() {
        EXPECT_EQ(editor->tileset.fullTiles(), 16);
        EXPECT_EQ(ShownCell(0, 0), OtherTileset(16).pixel(3, 8 * 3 + 3));
        EXPECT_EQ(ShownCell(1, 0), OtherTileset(16).pixel(3, 8 * 12 + 3)) << "tile 12 exists now";
        EXPECT_EQ(ws()->pickerCanvas()->size(), QSize(24, 16 * 24));
        const QImage picker = ws()->pickerCanvas()->grab().toImage();
        EXPECT_EQ(picker.pixel(12, 24 * 15 + 12), OtherTileset(16).pixel(4, 8 * 15 + 4));
    }
    // Waits, at most 10 s, for the real watcher and settle timer to bring a tileset of `count`
    // tiles.
    bool TilesBecome(int count) {
        return QTest::qWaitFor([&] { return editor->tileset.fullTiles() == count; }, 10000);
    }
    const QString tiles = QStringLiteral("tiles/tiles.bmp");
};

} // namespace

// ---- the live tileset ----------------------------------------------------------------------

TEST_F(LiveShellTest, TilesetRewrittenInPlaceIsReadOnceTheWritesSettle) {
    MapWithTiles();
    WriteInPlace(tiles, BitmapBytes(OtherTileset(16)));
    live().noteChange(); // what the watcher reports
    EXPECT_TRUE(live().settling());
    EXPECT_EQ(editor->tileset.fullTiles(), 8) << "nothing is read before the writes settle";
    live().settle(); // what the settle timer runs
    ExpectOtherTileset();
    EXPECT_TRUE(prompter.shown.empty());
    // Fewer tiles: a cell whose tile is gone is drawn black, the picker shrinks.
    WriteInPlace(tiles, BitmapBytes(OtherTileset(2)));
    live().settle();
    EXPECT_EQ(ShownCell(0, 0), qRgb(0, 0, 0));
    EXPECT_EQ(ws()->pickerCanvas()->size(), QSize(24, 48));
}

TEST_F(LiveShellTest, TileFieldFollowsTheNewTileCount) {
    MapWithTiles();
    QLabel* field = ws()->tileNumberField();
    const int narrow = field->width();
    const int imageX = ws()->statusField(1)->x();
    WriteInPlace(tiles, BitmapBytes(OtherTileset(12345)));
    live().settle();
    Settle();
    const QString largest = QStringLiteral("Tile #12344");
    EXPECT_LE(field->fontMetrics().horizontalAdvance(largest) + 2 * field->frameWidth(),
              field->width());
    EXPECT_GT(field->width(), narrow);
    EXPECT_EQ(ws()->statusField(1)->x() - imageX, field->width() - narrow)
        << "the other fields move along";
    EXPECT_EQ(ws()->statusField(1)->width(), 25);
}

TEST_F(LiveShellTest, BitmapCutShortChangesNothingUntilItIsComplete) {
    MapWithTiles();
    const QByteArray bitmap = BitmapBytes(OtherTileset(16));
    WriteInPlace(tiles, bitmap.left(bitmap.size() / 3));
    live().noteChange();
    live().settle();
    EXPECT_EQ(editor->tileset.fullTiles(), 8);
    EXPECT_EQ(ShownCell(0, 0), TileColour(3));
    EXPECT_EQ(ws()->pickerCanvas()->size(), QSize(24, 8 * 24));
    EXPECT_TRUE(prompter.shown.empty()) << "no message interrupts the user";
    EXPECT_FALSE(live().waiting()) << "the next change tries again";
    WriteInPlace(tiles, bitmap);
    live().noteChange();
    live().settle();
    ExpectOtherTileset();
}

TEST_F(LiveShellTest, ReloadWaitsForTheStrokeAndForTheDialog) {
    MapWithTiles();
    editor->state.selectedTile = 5;
    MapEvent(CanvasEvent::Enter, At(4, 4));
    MapEvent(CanvasEvent::LeftDown, At(4, 4));
    WriteInPlace(tiles, BitmapBytes(OtherTileset(16)));
    live().settle();
    EXPECT_TRUE(live().waiting());
    MapEvent(CanvasEvent::Move, At(5, 4));
    EXPECT_EQ(editor->tileset.fullTiles(), 8) << "not while the stroke runs";
    EXPECT_EQ(ShownCell(5, 4), TileColour(5));
    MapEvent(CanvasEvent::LeftUp, At(5, 4));
    EXPECT_FALSE(live().waiting());
    ExpectOtherTileset();
    EXPECT_EQ(ShownCell(5, 4), OtherTileset(16).pixel(3, 8 * 5 + 3));

    // A right-button drag waits too.
    MapEvent(CanvasEvent::RightDown, At(2, 2));
    WriteInPlace(tiles, BitmapBytes(OtherTileset(10)));
    live().settle();
    EXPECT_EQ(editor->tileset.fullTiles(), 16);
    MapEvent(CanvasEvent::RightUp, At(2, 2));
    EXPECT_EQ(editor->tileset.fullTiles(), 10);

    // A dialog: the change comes while Project parameters is open.
    int during = -1;
    dialogs.parameters = [&](ProjectSettings&, const MapFileChooser&) {
        WriteInPlace(tiles, BitmapBytes(OtherTileset(16)));
        live().settle();
        during = editor->tileset.fullTiles();
        return false;
    };
    Menu(CommandId::ProjectParameters);
    EXPECT_EQ(during, 10) << "not while the dialog runs";
    ExpectOtherTileset();
}

TEST_F(LiveShellTest, WithoutAMapTheNextWorkspaceUsesTheNewTileset) {
    WriteInPlace(tiles, BitmapBytes(OtherTileset(16)));
    live().settle();
    EXPECT_EQ(editor->tileset.fullTiles(), 16);
    NewMap();
    EXPECT_EQ(ws()->pickerCanvas()->size(), QSize(24, 16 * 24));
}

// The real watcher, with the real settle timer: a rewrite in place and two replacements by a
// rename, the second showing that the file is watched again under its name.
TEST_F(LiveShellTest, TheWatcherSeesWritesAndRenames) {
    MapWithTiles();
    const QStringList watched = live().watchedPaths();
    EXPECT_TRUE(watched.contains(QFileInfo(tiles).absoluteFilePath()));
    EXPECT_TRUE(watched.contains(QFileInfo(tiles).absolutePath()));
    WriteInPlace(tiles, BitmapBytes(OtherTileset(16)));
    ASSERT_TRUE(TilesBecome(16));
    ReplaceByRename(tiles, BitmapBytes(OtherTileset(5)));
    ASSERT_TRUE(TilesBecome(5));
    ReplaceByRename(tiles, BitmapBytes(OtherTileset(16)));
    ASSERT_TRUE(TilesBecome(16));
    ExpectOtherTileset();
    // Written in place after the renames: the new file is watched itself.
    WriteInPlace(tiles, BitmapBytes(OtherTileset(7)));
    ASSERT_TRUE(TilesBecome(7));
}

// ---- the picker follows a right pick ----------------------------------------------------

TEST_F(LiveShellTest, RightPickScrollsThePickerToTheTileAndStampsShowTheirFirstTile) {
    editor->tileset.image = MakeTilesetImage(200);
    NewMap();
    editor->doc.tiles.at(3, 3) = 150;
    editor->doc.tiles.at(4, 3) = 7;
    DrawAllCells(*editor);
    Settle();
    QScrollBar* bar = ws()->pickerArea()->verticalScrollBar();
    ASSERT_EQ(bar->value(), 0);
    MapEvent(CanvasEvent::Enter, At(3, 3));
    MapEvent(CanvasEvent::RightDown, At(3, 3));
    MapEvent(CanvasEvent::RightUp, At(3, 3));
    const int viewport = ws()->pickerArea()->viewport()->height();
    EXPECT_LE(bar->value(), 24 * 150);
    EXPECT_GE(bar->value() + viewport, 24 * 151) << "the whole box shows";
    EXPECT_EQ(editor->picker.boxTile, 150);
    EXPECT_TRUE(ws()->statusText(0).isEmpty()) << "the status bar stays";
    // A tile already in view scrolls nothing.
    const int scrolled = bar->value();
    editor->doc.tiles.at(5, 3) = 149;
    MapEvent(CanvasEvent::RightDown, At(5, 3));
    MapEvent(CanvasEvent::RightUp, At(5, 3));
    EXPECT_EQ(bar->value(), scrolled);

    // A stamp of (3, 3) and (4, 3): field 0 and 1 show its top-left tile, the picker stays.
    MapEvent(CanvasEvent::RightDown, At(3, 3));
    MapEvent(CanvasEvent::Move, At(4, 3));
    MapEvent(CanvasEvent::RightUp, At(4, 3));
    EXPECT_EQ(ws()->statusText(0), "Tile #150");
    EXPECT_EQ(ws()->tileImageField()->pixmap().toImage().pixel(5, 5), TileColour(150));
    EXPECT_EQ(editor->picker.boxTile, 149);
    EXPECT_EQ(bar->value(), scrolled);
}

// ---- drop to open -----------------------------------------------------------------------

namespace {

class DropTest : public LiveShellTest {
  protected:
    // A drag over the window and, when it was let in, its drop; returns whether the drop was
    // taken. The toolkit sends a drag to the nearest widget that accepts drops: the window.
    bool Drop(const QMimeData& data, Qt::DropActions actions = Qt::CopyAction | Qt::MoveAction,
              Qt::DropAction* taken = nullptr) {
        const QPoint at(300, 200);
        QDragEnterEvent enter(at, actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &enter);
        QDragMoveEvent move(at + QPoint(5, 5), actions, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(window, &move);
        EXPECT_EQ(move.isAccepted(), enter.isAccepted()) << "the cursor keeps its answer";
        QDropEvent drop(at, actions, &data, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(window, &drop);
        EXPECT_EQ(drop.isAccepted(), enter.isAccepted());
        if (taken)
            *taken = drop.dropAction();
        Settle(); // the map opens once the drop is over
        return enter.isAccepted() && drop.isAccepted();
    }
    static QMimeData* Files(const QStringList& paths) {
        auto* data = new QMimeData;
        QList<QUrl> urls;
        for (const QString& p : paths)
            urls << QUrl::fromLocalFile(p);
        data->setUrls(urls);
        return data;
    }
    void WriteMap(const QString& name, const QByteArray& mapName = "start") {
        WriteAll(path(name), MapFileBytes(mapName, 12, 8, [](int32_t, int32_t) { return 2; }));
    }
};

} // namespace

TEST_F(DropTest, DroppedMapOpensAfterTheUnsavedQuestion) {
    WriteMap(QStringLiteral("map/start.map"));
    NewMap();
    editor->state.selectedTile = 4;
    MapEvent(CanvasEvent::Enter, At(1, 1));
    MapEvent(CanvasEvent::LeftDown, At(1, 1));
    MapEvent(CanvasEvent::LeftUp, At(1, 1));
    ASSERT_EQ(editor->docState, DocumentState::Unsaved);
    prompter.answers.push_back(Answer::No);
    Qt::DropAction taken = Qt::IgnoreAction;
    std::unique_ptr<QMimeData> data(Files({path(QStringLiteral("map/start.map"))}));
    EXPECT_TRUE(Drop(*data, Qt::CopyAction | Qt::MoveAction, &taken));
    EXPECT_EQ(taken, Qt::CopyAction) << "never a move, which would delete the file";
    ASSERT_EQ(prompter.shown.size(), 1u);
    EXPECT_EQ(prompter.shown[0].title, kQuestionTitle);
    EXPECT_EQ(prompter.shown[0].text, kUnsavedQuestion);
    EXPECT_EQ(editor->doc.name, "start");
    EXPECT_EQ(editor->doc.filePath, path(QStringLiteral("map/start.map")));
    EXPECT_EQ(editor->docState, DocumentState::Saved);
    EXPECT_FALSE(Enabled(CommandId::Save));
    EXPECT_EQ(ShownCell(5, 5), TileColour(2));

    // Without a map open, and under any case of the extension.
    Menu(CommandId::Close);
    WriteMap(QStringLiteral("OTHER.MAP"), "other");
    data.reset(Files({path(QStringLiteral("OTHER.MAP"))}));
    EXPECT_TRUE(Drop(*data, Qt::LinkAction, &taken));
    EXPECT_EQ(taken, Qt::LinkAction);
    EXPECT_EQ(editor->doc.name, "other");
    EXPECT_EQ(prompter.shown.size(), 1u) << "a saved map is replaced without a question";
}

TEST_F(DropTest, AnythingElseIsRefusedByTheCursor) {
    WriteMap(QStringLiteral("map/start.map"));
    WriteMap(QStringLiteral("notes.txt"));
    QDir().mkpath(path(QStringLiteral("folder.map")));
    NewMap();
    const QString map = path(QStringLiteral("map/start.map"));
    QMimeData text;
    text.setText(map);
    QMimeData remote;
    remote.setUrls({QUrl(QStringLiteral("https://example.org/start.map"))});
    const std::unique_ptr<QMimeData> other(Files({path(QStringLiteral("notes.txt"))}));
    const std::unique_ptr<QMimeData> two(Files({map, map}));
    const std::unique_ptr<QMimeData> folder(Files({path(QStringLiteral("folder.map"))}));
    const std::unique_ptr<QMimeData> mapFile(Files({map}));
    const struct {
        const char* what;
        const QMimeData* data;
        Qt::DropActions actions;
    } cases[] = {
        {"another file", other.get(), Qt::CopyAction},
        {"two maps at once", two.get(), Qt::CopyAction},
        {"a folder", folder.get(), Qt::CopyAction},
        {"a file elsewhere", &remote, Qt::CopyAction},
        {"a path as text", &text, Qt::CopyAction},
        {"a map that may only be moved", mapFile.get(), Qt::MoveAction},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(Drop(*c.data, c.actions));
        EXPECT_EQ(editor->doc.name, "town");
        EXPECT_TRUE(prompter.shown.empty());
    }
}

TEST_F(DropTest, EmptyMapGetsTheOpenNotice) {
    WriteAll(path(QStringLiteral("empty.map")), QByteArray());
    NewMap();
    const std::unique_ptr<QMimeData> data(Files({path(QStringLiteral("empty.map"))}));
    EXPECT_TRUE(Drop(*data));
    EXPECT_EQ(prompter.messages(), QStringList{kFileSizeTitle + ": " + kFileSizeText});
    EXPECT_EQ(editor->doc.name, "town") << "the open map stays";
}

TEST_F(DropTest, NothingHappensWhileADialogRuns) {
    WriteMap(QStringLiteral("map/start.map"));
    NewMap();
    const std::unique_ptr<QMimeData> data(Files({path(QStringLiteral("map/start.map"))}));
    bool taken = true;
    dialogs.parameters = [&](ProjectSettings&, const MapFileChooser&) {
        taken = Drop(*data);
        return false;
    };
    Menu(CommandId::ProjectParameters);
    Settle();
    EXPECT_FALSE(taken);
    EXPECT_EQ(editor->doc.name, "town");
    EXPECT_TRUE(prompter.shown.empty());
}

// ---- panning and zooming by hand -----------------------------------------------------------

namespace {

class HandNavigationTest : public LiveShellTest {
  protected:
    void SetUp() override {
        LiveShellTest::SetUp();
        NewMap("big", 255, 255);
        Settle();
    }
    QScrollBar* H() { return ws()->mapArea()->horizontalScrollBar(); }
    QScrollBar* V() { return ws()->mapArea()->verticalScrollBar(); }
    // A mouse event on MapCanvas at a point of the screen, as the window system reports it.
    void Mouse(QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, QPoint global) {
        MapCanvas* canvas = ws()->mapCanvas();
        QMouseEvent event(type, canvas->mapFromGlobal(global), global, button, held,
                          Qt::NoModifier);
        QApplication::sendEvent(canvas, &event);
    }
    // Ctrl and the wheel over the map view's viewport at `at`, where the canvas passes it on.
    void CtrlWheel(QPoint at, int delta) {
        QWidget* viewport = ws()->mapArea()->viewport();
        QWheelEvent event(at, viewport->mapToGlobal(at), QPoint(), QPoint(0, delta), Qt::NoButton,
                          Qt::ControlModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(viewport, &event);
        Settle();
    }
    // The cell of the canvas under a point of the viewport.
    Cell CellAt(QPoint at) {
        const QPoint p = at - ws()->mapCanvas()->pos();
        const int s = 8 * editor->state.zoom;
        return Cell{p.x() / s, p.y() / s};
    }
    void ExpectZoom(int zoom) {
        EXPECT_EQ(editor->state.zoom, zoom);
        EXPECT_EQ(Pressed(CommandId::Zoom1), zoom == 1);
        EXPECT_EQ(Pressed(CommandId::Zoom2), zoom == 2);
        EXPECT_EQ(Pressed(CommandId::Zoom3), zoom == 3);
        EXPECT_EQ(ws()->mapCanvas()->size(), QSize(255 * 8 * zoom, 255 * 8 * zoom));
        EXPECT_EQ(editor->shown.zoom, zoom) << "the view was refreshed";
    }
};

} // namespace

TEST_F(HandNavigationTest, MiddleDragPansTheMapAndPaintsNothing) {
    H()->setValue(500);
    V()->setValue(400);
    MapCanvas* canvas = ws()->mapCanvas();
    MapEvent(CanvasEvent::Enter, At(70, 60));
    const QPoint start = canvas->mapToGlobal(QPoint(700, 600));
    const QString position = ws()->statusText(2);
    Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, start);
    EXPECT_TRUE(shell->mapNavigation()->panning());
    EXPECT_EQ(canvas->cursor().shape(), Qt::ClosedHandCursor);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, start + QPoint(-120, 30));
    EXPECT_EQ(H()->value(), 620) << "the map follows the pointer";
    EXPECT_EQ(V()->value(), 370);
    // The canvas has moved under the pointer; the screen position still rules.
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, start + QPoint(-200, -50));
    EXPECT_EQ(H()->value(), 700);
    EXPECT_EQ(V()->value(), 450);
    Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, start + QPoint(-200, -50));
    EXPECT_FALSE(shell->mapNavigation()->panning());
    EXPECT_NE(canvas->cursor().shape(), Qt::ClosedHandCursor);
    EXPECT_EQ(editor->state.drawing, 0);
    EXPECT_EQ(std::count(editor->doc.tiles.cells.begin(), editor->doc.tiles.cells.end(), 0),
              255 * 255)
        << "nothing painted";
    EXPECT_EQ(ws()->statusText(2), position) << "no tool saw the moves";
    // Past the edge the scroll bars stop.
    Mouse(QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, start);
    Mouse(QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, start + QPoint(5000, 5000));
    Mouse(QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, start);
    EXPECT_EQ(H()->value(), 0);
    EXPECT_EQ(V()->value(), 0);
}

TEST_F(HandNavigationTest, CtrlWheelStepsTheZoomAroundThePointerAsTheZoomCommandsDo) {
    H()->setValue(800);
    V()->setValue(900);
    const QPoint at(321, 187);
    const Cell cell = CellAt(at);
    const QPoint inCell = at - ws()->mapCanvas()->pos() - QPoint(8 * cell.x, 8 * cell.y);
    // Away from the user: nearer, one step a notch, no further than 3.
    for (const int zoom : {2, 3, 3}) {
        CtrlWheel(at, 120);
        SCOPED_TRACE(zoom);
        ExpectZoom(zoom);
        EXPECT_EQ(CellAt(at), cell) << "the cell under the pointer stays";
        const QPoint offset =
            at - ws()->mapCanvas()->pos() - QPoint(8 * zoom * cell.x, 8 * zoom * cell.y);
        EXPECT_EQ(offset, inCell * zoom) << "at the same place inside the cell";
    }
    // A fine wheel's half notches add up; towards the user goes back.
    CtrlWheel(at, -60);
    ExpectZoom(3);
    CtrlWheel(at, -60);
    ExpectZoom(2);
    EXPECT_EQ(CellAt(at), cell);
    CtrlWheel(at, -240);
    ExpectZoom(1);
    EXPECT_EQ(CellAt(at), cell);
    EXPECT_EQ(H()->value(), 800);
    EXPECT_EQ(V()->value(), 900);
    // The toolbar and the wheel share the zoom.
    Button(CommandId::Zoom3);
    ExpectZoom(3);
    CtrlWheel(at, -120);
    ExpectZoom(2);
    Menu(CommandId::Zoom1);
    ExpectZoom(1);
}

TEST_F(HandNavigationTest, CtrlWheelAtTheMapsEndOrOnASmallMapKeepsWhatItCan) {
    // Zooming out at the bottom-right corner: the view stops at the map's end.
    Button(CommandId::Zoom2);
    Settle();
    H()->setValue(H()->maximum());
    V()->setValue(V()->maximum());
    const QSize viewport = ws()->mapArea()->viewport()->size();
    CtrlWheel(QPoint(viewport.width() - 10, viewport.height() - 10), -120);
    ExpectZoom(1);
    EXPECT_EQ(H()->value(), H()->maximum());
    EXPECT_EQ(V()->value(), V()->maximum());
    EXPECT_EQ(H()->maximum(), 255 * 8 - viewport.width());
    // A small map sits in the middle of the view at every zoom: nothing to scroll.
    prompter.answers.push_back(Answer::No);
    NewMap("small", 12, 8);
    CtrlWheel(QPoint(100, 100), 120);
    EXPECT_EQ(editor->state.zoom, 2);
    EXPECT_TRUE(Pressed(CommandId::Zoom2));
    EXPECT_EQ(ws()->mapCanvas()->size(), QSize(192, 128));
    EXPECT_EQ(H()->maximum(), 0);
    // Without Ctrl the wheel scrolls as before and leaves the zoom.
    prompter.answers.push_back(Answer::No);
    NewMap("again", 255, 255);
    QWidget* area = ws()->mapArea()->viewport();
    QWheelEvent plain(QPointF(50, 50), area->mapToGlobal(QPoint(50, 50)), QPoint(), QPoint(0, -120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(area, &plain);
    EXPECT_EQ(editor->state.zoom, 1);
    EXPECT_EQ(V()->value(), 24);
}
