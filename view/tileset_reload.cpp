#include "view/tileset_reload.h"

#include "view/editor.h"
#include "view/picker.h"
#include "view/render.h"

bool CanReloadTileset(const Editor& editor) {
    return editor.state.drawing == 0 && !editor.stamping.capture.running;
}

bool ReloadTileset(Editor& editor, const QString& path, QString* error) {
    Tileset fresh;
    if (!LoadTileset(path, fresh, error))
        return false;
    // The same pixels again (a paint program saved without a change, or another file of the
    // folder changed): nothing to redraw.
    if (fresh.hasAlpha == editor.tileset.hasAlpha && fresh.image == editor.tileset.image)
        return true;
    editor.tileset = std::move(fresh);
    if (editor.docState == DocumentState::NoMap)
        return true;
    if (!editor.layer.isNull()) {
        // A tileset with alpha blends over what a cell showed: the map is drawn on black, as
        // when it was opened.
        if (editor.tileset.hasAlpha)
            editor.layer.fill(0xff000000);
        DrawAllCells(editor);
    }
    if (editor.host) {
        const QSize picker = PickerSize(editor.tileset);
        editor.host->tilesetChanged(picker, TileCount(editor.tileset));
        if (editor.picker.drawn)
            editor.host->updatePicker(QRect(QPoint(0, 0), picker));
    }
    RedrawStatusTile(editor);
    return true;
}
