/*
 * Exercises ReloadTileset() on an open editor: after a new bitmap the map layer, the view, the
 * picker and the status bar's tile picture must look as if the map had been opened with it. The
 * fixture opens a map of 12 x 8 cells with 6 tiles, draws it and then clears what the host
 * recorded, so a test sees just the repaints its own calls cause. A bitmap that can't be read, or
 * one with the pixels already shown, must cause none. CanReloadTileset() is checked apart, against
 * mouse buttons held down on the map.
 */
#include "tests/edit_model.h"
#include "tests/view_fixture.h"
#include "view/picker.h"
#include "view/tileset_reload.h"
#include "view/tools.h"

#include <QBuffer>
#include <QDir>
#include <QFile>

namespace {

// A tileset of `count` tiles whose colours differ from MakeTilesetImage's.
QImage OtherTileset(int count) {
    // No 8-bit channel value equals its own inverse, so a pixel left over from the old tileset
    // can't pass for a new one.
    QImage image = MakeTilesetImage(count);
    image.invertPixels();
    return image;
}

class TilesetReloadTest : public InTempDir {
  protected:
    void SetUp() override {
        InTempDir::SetUp();
        editor.host = &host;
        OpenTestMap(editor, 12, 8, 6);
        // Cell (5, 1) gets 7, for example: a tile the 6-tile set lacks but a set of 10 has, so a
        // reload must fill cells that were missing before.
        for (int32_t x = 0; x < 12; ++x)
            for (int32_t y = 0; y < 8; ++y)
                editor.doc.tiles.at(x, y) = (x + 2 * y) % 12; // tiles 6 to 11 are missing
        DrawAllCells(editor);
        DrawTilePicker(editor);
        host.reset();
        host.updateMapView(QRect(0, 0, 1000, 1000));
        // Cleared after the drawing above, as the set-up's own repaints would otherwise count as
        // the reload's.
        host.updatedView = host.updatedPicker = QRect();
        host.pickerUpdates = 0;
    }
    // Writes to the same name each time and returns the path for ReloadTileset(). The check is an
    // EXPECT because ASSERT can't be used in a function that returns a value.
    QString Save(const QImage& image) {
        const QString file = path(QStringLiteral("tiles.bmp"));
        EXPECT_TRUE(image.save(file, "BMP"));
        return file;
    }

    // Declared before the host, which is constructed from it: members are initialised in the order
    // of declaration.
    Editor editor;
    ScreenHost host{editor};
};

} // namespace

TEST_F(TilesetReloadTest, MapAndPickerAreDrawnAfreshFromTheNewTileset) {
    editor.state.zoom = 2;
    editor.state.gridVisible = 1;
    RefreshView(editor);
    // The picker shows a tile every 24 pixels, so y = 75 lies in row 75 / 24 = 3 and selects tile
    // 3.
    HandlePickerEvent(editor, CanvasEvent::LeftClick, QPoint(3, 24 * 3 + 3));
    ASSERT_EQ(host.tileImage.pixel(4, 4), TileColour(3));
    // The click itself may repaint; forget that before the reload is measured.
    host.updatedView = host.updatedPicker = QRect();
    const QImage tiles = OtherTileset(10);
    ASSERT_TRUE(ReloadTileset(editor, Save(tiles)));
    EXPECT_EQ(editor.tileset.image, tiles.convertToFormat(QImage::Format_RGB32));
    // LayerImage as if the map had just been opened with it: tiles 10 and 11 are still black.
    EXPECT_EQ(editor.layer, PlainLayer(editor.tileset.image, 12, 8, editor.doc.tiles.cells));
    // Cell (10, 0) holds tile 10, the first one past the new set; x = 84 is inside that cell.
    EXPECT_EQ(editor.layer.pixel(8 * 10 + 4, 4), qRgb(0, 0, 0));
    // 12 x 8 cells of 8 pixels at zoom 2 give 192 x 128.
    EXPECT_EQ(host.updatedView, QRect(0, 0, 192, 128)) << "the whole view is repainted";
    EXPECT_EQ(host.screen, ReferenceView(editor.layer, 2, true, std::nullopt));
    // The picker: its new size for the canvas, repainted whole, the field for 10 tiles.
    EXPECT_EQ(host.pickerSize, QSize(24, 240));
    EXPECT_EQ(host.tileCount, 10);
    EXPECT_EQ(host.updatedPicker, QRect(0, 0, 24, 240));
    EXPECT_EQ(RenderShownPicker(editor, QRect(0, 0, 24, 240)),
              RenderPickerRect(editor.tileset, editor.state.selectedTile, QRect(0, 0, 24, 240)));
    // The status bar's picture of tile 3 is the new one; its text stays.
    EXPECT_EQ(host.tileImage.pixel(4, 4), tiles.pixel(2, 8 * 3 + 2));
    EXPECT_EQ(host.tileText, "Tile #3");
}

TEST_F(TilesetReloadTest, UnreadableBitmapsChangeNothing) {
    // QImage copies share their pixels until one of them is written to, so these two keep the old
    // contents even if the reload drew into the editor's images.
    const QImage before = editor.layer;
    const QImage tileset = editor.tileset.image;
    QByteArray bitmap;
    {
        QBuffer buffer(&bitmap);
        buffer.open(QIODevice::WriteOnly);
        ASSERT_TRUE(OtherTileset(10).save(&buffer, "BMP"));
    }
    // The 54 bytes of the third case are the 14-byte file header and the 40-byte info header, with
    // no pixel after them.
    const struct {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        {"empty, as a writer leaves it first", QByteArray()},
        {"cut short", bitmap.left(bitmap.size() / 2)},
        {"the header only", bitmap.left(54)},
        {"not a bitmap", QByteArray("P6 8 8 255\n") + QByteArray(192, '\x10')},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteAll(path(QStringLiteral("tiles.bmp")), c.bytes);
        QString error;
        EXPECT_FALSE(ReloadTileset(editor, path(QStringLiteral("tiles.bmp")), &error));
        EXPECT_FALSE(error.isEmpty());
        EXPECT_EQ(editor.tileset.image, tileset);
        EXPECT_EQ(editor.layer, before);
    }
    // The error argument may be left out. The host checks below come after all five failed reloads
    // and so cover them together.
    EXPECT_FALSE(ReloadTileset(editor, path(QStringLiteral("missing.bmp"))));
    EXPECT_TRUE(host.updatedView.isEmpty());
    EXPECT_EQ(host.pickerUpdates, 0);
    EXPECT_EQ(host.tileCount, -1) << "the picker was not told of a new tileset";
}

TEST_F(TilesetReloadTest, SamePixelsRedrawNothing) {
    // The file holds the pixels already loaded, so the reload reports success without asking for a
    // repaint.
    ASSERT_TRUE(ReloadTileset(editor, Save(editor.tileset.image)));
    EXPECT_TRUE(host.updatedView.isEmpty());
    EXPECT_EQ(host.pickerUpdates, 0);
}

TEST_F(TilesetReloadTest, TilesetWithAlphaIsBlendedOverBlackAsWhenOpened) {
    // A 32-bit bitmap of 12 tiles, every pixel half transparent blue: a reload blends them
    // over black, not over the tiles shown before.
    const auto le = [](QByteArray& out, quint32 v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.append(char((v >> (8 * i)) & 0xff));
    };
    const int width = 8, height = 8 * 12;
    QByteArray bmp("BM");
    le(bmp, 54 + width * height * 4, 4);
    le(bmp, 0, 4);
    le(bmp, 54, 4);
    // The 40-byte info header: its own size, width, height, one plane, 32 bits per pixel, then six
    // zero fields, the first of which says uncompressed.
    for (const auto& [value, bytes] : std::vector<std::pair<quint32, int>>{{40, 4},
                                                                           {width, 4},
                                                                           {height, 4},
                                                                           {1, 2},
                                                                           {32, 2},
                                                                           {0, 4},
                                                                           {0, 4},
                                                                           {0, 4},
                                                                           {0, 4},
                                                                           {0, 4},
                                                                           {0, 4}})
        le(bmp, value, bytes);
    for (int i = 0; i < width * height; ++i)
        le(bmp, 0x800000ffu, 4); // blue, green, red, alpha
    const QString file = path(QStringLiteral("tiles.bmp"));
    WriteAll(file, bmp);
    ASSERT_TRUE(ReloadTileset(editor, file));
    // Without alpha the comparison below would hold without testing any blending.
    ASSERT_TRUE(editor.tileset.hasAlpha);
    // The reference: the same map and tileset opened from scratch, where no older tile can show
    // through the half transparent pixels.
    Editor fresh;
    fresh.tileset = editor.tileset;
    fresh.doc = editor.doc;
    fresh.docState = DocumentState::Saved;
    fresh.state.zoom = 1;
    OpenMapInView(fresh);
    EXPECT_EQ(editor.layer, fresh.layer);
}

TEST_F(TilesetReloadTest, NotWhileAStrokeOrARightDragRuns) {
    EXPECT_TRUE(CanReloadTileset(editor));
    // A button counts as held from its down event to its up event; a reload is refused in between
    // and allowed again right after.
    HandleMapCanvasEvent(editor, CanvasEvent::LeftDown, QPoint(4, 4));
    EXPECT_FALSE(CanReloadTileset(editor));
    HandleMapCanvasEvent(editor, CanvasEvent::LeftUp, QPoint(4, 4));
    EXPECT_TRUE(CanReloadTileset(editor));
    HandleMapCanvasEvent(editor, CanvasEvent::RightDown, QPoint(4, 4));
    EXPECT_FALSE(CanReloadTileset(editor));
    HandleMapCanvasEvent(editor, CanvasEvent::RightUp, QPoint(4, 4));
    EXPECT_TRUE(CanReloadTileset(editor));
}
