#pragma once

#include <QString>

class QMimeData;

// What a drag onto the main window carries, as the editor takes it: the path of one local
// file whose name ends in ".map" (in any case, as the map file dialog's filter shows them)
// and that is not a folder; an empty text for anything else, several files included.
QString DroppedMapPath(const QMimeData& data);
