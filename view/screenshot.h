#pragma once

struct Editor;

// The Screenshot command: asks for a file name, appends ".png" unless the name contains it,
// asks before replacing a non-empty file, writes LayerImage (the map at 8 pixels per cell)
// as PNG and then plays the editor's sound. A cancelled dialog, a No or a failed write ends
// it silently; the old file is replaced only by a completely written new one.
void SaveScreenshot(Editor& editor);
