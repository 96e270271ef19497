#include "map/packed_export.h"

#include "io/file_primitives.h"
#include "io/safe_file.h"
#include "map/map_export.h"
#include "map/zx0_pack.h"

bool ExportPackedMapFile(const QString& path, const MapDocument& doc, int* delta, QString* error) {
    QByteArray binary;
    if (!MapBinaryForm(doc, &binary, error))
        return false;
    const Zx0Packed packed = PackZx0(binary);
    if (!WriteFileSafely(
            path, [&packed](QIODevice& device) { return WriteText(device, packed.stream); }, error))
        return false;
    if (delta)
        *delta = packed.delta;
    return true;
}
