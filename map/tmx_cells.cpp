/*
 * Gathers a layer's gids into one list, checks their number and turns them into tile numbers.
 * Single gids go straight in through add(), CSV is parsed character by character with its state
 * kept between pieces, and base64 is only collected until decodeBase64() handles it whole. After
 * the last piece, finishCsv() or decodeBase64() must run, then complete(), before the list is
 * ready for toTiles(). The first refusal's reason stays in error_.
 */
#include "map/tmx_cells.h"

#include "map/map_texts.h"
#include "map/tmx_markup.h"

#include <QByteArray>
#include <algorithm>
#include <zlib.h>

using namespace tmx;

// One factor is widened first, so the product is taken in 64 bits and can't overflow int32_t.
TmxCells::TmxCells(int32_t width, int32_t height, const QString& label)
    : width_(width), height_(height), cells_(int64_t(width) * height), label_(label) {
    gids_.reserve(size_t(cells_));
}

bool TmxCells::add(uint32_t gid) {
    if (int64_t(gids_.size()) >= cells_)
        return fail(kTmxLayerTooManyCells.arg(label_).arg(cells_).arg(width_).arg(height_));
    gids_.push_back(gid);
    return true;
}

// Numbers separated by commas, white space around them.
bool TmxCells::addCsv(QStringView text) {
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // "1 2" is refused here, while "1" and "2" at the join of two pieces still make 12.
            if (csvSpaced_)
                return fail(kTmxCsvNoComma.arg(label_));
            csvValue_ = csvValue_ * 10 + uint64_t(c.unicode() - '0');
            // Checked after each digit, so the 64-bit value can't wrap: 4294967295 passes,
            // 4294967296 is refused.
            if (csvValue_ > 0xFFFFFFFFu)
                return fail(kTmxCsvTooLarge.arg(label_));
            csvDigits_ = true;
        } else if (c == QLatin1Char(',')) {
            if (!csvDigits_)
                return fail(kTmxCsvEmptyField.arg(label_));
            if (!add(uint32_t(csvValue_)))
                return false;
            csvValue_ = 0;
            csvDigits_ = csvSpaced_ = false;
            csvComma_ = true;
        } else if (IsXmlSpace(c)) {
            // Space before a number leaves this false, so " 7" is accepted.
            csvSpaced_ = csvDigits_;
        } else {
            return fail(kTmxCsvBadCharacter.arg(label_, QString(c)));
        }
    }
    return true;
}

bool TmxCells::finishCsv() {
    // The last number has no comma after it: "1,2" adds 1 at the comma and 2 here.
    if (csvDigits_)
        return add(uint32_t(csvValue_));
    // A trailing comma is refused; text without any number or comma passes, and complete() then
    // finds the cells lacking.
    if (csvComma_)
        return fail(kTmxCsvEmptyField.arg(label_));
    return true;
}

bool TmxCells::addBase64(QStringView text) {
    // Compressed data may be a little larger than the cells it holds, never twice as large.
    const qsizetype maxBase64 = qsizetype((cells_ * 4 * 2 + 256) / 3 * 4);
    for (QChar c : text) {
        if (IsXmlSpace(c))
            continue;
        // Bounds the memory held before decoding: 100 cells allow 1408 characters.
        if (base64_.size() >= maxBase64)
            return fail(kTmxLayerDataOverflow.arg(label_).arg(cells_));
        // A character outside ASCII becomes '!', which base64 doesn't use, so decoding fails.
        // Plain narrowing could turn it into a valid letter: U+0141 would become 'A'.
        base64_.append(char(c.unicode() < 0x80 ? c.unicode() : '!'));
    }
    return true;
}

bool TmxCells::decodeBase64(const QString& compression) {
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(base64_, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail(kTmxNotBase64.arg(label_));
    const int64_t cells = cells_;
    QByteArray bytes;
    if (compression.isEmpty()) {
        bytes = *decoded;
    } else {
        // Inflated into room for one byte more than the cells need, so that a stream that
        // would give more stops there.
        bytes = QByteArray(qsizetype(cells * 4 + 1), Qt::Uninitialized);
        z_stream stream{};
        // Adding 16 makes zlib expect a gzip header instead of its own.
        const int windowBits = compression == QLatin1String("gzip") ? 15 + 16 : 15;
        if (inflateInit2(&stream, windowBits) != Z_OK)
            return fail(kTmxCantInflate.arg(label_));
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(decoded.decoded.constData()));
        stream.avail_in = uInt(decoded.decoded.size());
        stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
        stream.avail_out = uInt(bytes.size());
        const int result = inflate(&stream, Z_FINISH);
        const uLong produced = stream.total_out;
        const uInt left = stream.avail_in;
        inflateEnd(&stream);
        // A full buffer without the stream's end means too much data. A stream ending exactly on
        // the spare byte passes here, but its length is no multiple of 4 and is refused below.
        if (result == Z_BUF_ERROR && stream.avail_out == 0)
            return fail(kTmxInflatesTooMuch.arg(label_).arg(cells));
        // Also refuses a stream cut short and bytes left over after its end.
        if (result != Z_STREAM_END || left != 0)
            return fail(kTmxDamagedCompression.arg(label_, compression));
        bytes.truncate(qsizetype(produced));
    }
    // Too few cells pass here and are left to complete().
    if (bytes.size() % 4 != 0 || bytes.size() / 4 > cells)
        return fail(
            kTmxBase64ByteCount.arg(label_).arg(bytes.size()).arg(width_).arg(height_).arg(cells));
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Gids are little-endian: bytes 01 02 00 00 give 513. The size check above stands in for the
    // one in add().
    for (qsizetype i = 0; i < bytes.size(); i += 4)
        gids_.push_back(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                        uint32_t(b[i + 3]) << 24);
    return true;
}

bool TmxCells::complete() {
    if (int64_t(gids_.size()) != cells_)
        return fail(kTmxLayerCellCount.arg(label_, Cells(int64_t(gids_.size())))
                        .arg(width_)
                        .arg(height_)
                        .arg(cells_));
    return true;
}

// Takes its own copy of `firstGids` to sort, as the search needs ascending order. After a refusal
// `tiles` may be partly filled.
bool TmxCells::toTiles(std::vector<uint32_t> firstGids, Grid& tiles) {
    std::sort(firstGids.begin(), firstGids.end());
    int chosen = -1;
    qsizetype chosenCell = 0;
    const auto cellText = [this](qsizetype i) {
        return kTmxCellPosition.arg(i % width_).arg(i / width_);
    };
    for (qsizetype i = 0; i < qsizetype(gids_.size()); ++i) {
        const uint32_t gid = gids_[size_t(i)];
        // Nothing is written for it, so the grid must come in zeroed.
        if (gid == 0)
            continue; // an empty cell: tile 0
        // Must come before the search, which would take the flags as part of the number.
        if (gid & kFlagBits)
            return fail(kTmxCellFlipped.arg(cellText(i), label_));
        // Finds the first tileset starting beyond the gid; the one before it owns the gid. With
        // first gids 1 and 257, gid 256 is tile 255 of the first and gid 300 tile 43 of the
        // second.
        const auto after = std::upper_bound(firstGids.begin(), firstGids.end(), gid);
        if (after == firstGids.begin())
            return fail(kTmxCellNoTileset.arg(cellText(i), label_).arg(gid));
        const int tileset = int(after - firstGids.begin()) - 1;
        if (chosen < 0) {
            chosen = tileset;
            chosenCell = i;
        } else if (tileset != chosen) {
            return fail(kTmxCellOtherTileset.arg(cellText(i), label_, cellText(chosenCell)));
        }
        tiles.at(int32_t(i % width_), int32_t(i / width_)) =
            int32_t(gid - firstGids[size_t(tileset)]);
    }
    return true;
}
