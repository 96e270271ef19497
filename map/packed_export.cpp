/*
 * Builds the bytes of a map's packed export, as a raw stream or as assembler text.
 */
#include "map/packed_export.h"

#include "map/map_export.h"
#include "map/zx0_pack.h"

bool PackedExportBytes(const MapDocument& doc, std::optional<AsmSyntax> syntax, QByteArray* out,
                       int* delta, QString* error) {
    QByteArray binary;
    QByteArray label;
    // Both refusals come before packing, so `out` and `delta` stay untouched on failure.
    if (!MapBinaryForm(doc, &binary, error) ||
        (syntax && !AsmMapLabel(*syntax, doc.name, &label, error)))
        return false;
    Zx0Packed packed = PackZx0(binary);
    *out = syntax ? AsmDataText(*syntax, label, packed.stream) : std::move(packed.stream);
    if (delta)
        *delta = packed.delta;
    return true;
}
