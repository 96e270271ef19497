#include "map/map_file.h"

#include "io/file_primitives.h"
#include "io/regular_file.h"
#include "io/safe_file.h"
#include "map/map_texts.h"

#include <QFile>
#include <algorithm>
#include <new>
#include <vector>

namespace {

// A map of this many cells or fewer is always read, even from a short file whose missing
// cells read as 0; that covers every map the New map and Map parameters dialogs make
// (up to 255 x 255).
constexpr int64_t kAlwaysAcceptedCells = 255 * 255;

// Cells are read and written in blocks of this many.
constexpr int64_t kBlockCells = 16384;

int64_t RemainingBytes(QIODevice& device) {
    if (device.isSequential())
        return device.bytesAvailable();
    return std::max<int64_t>(0, device.size() - device.pos());
}

// Whether a width x height map read from a file is sane. Sizes below 1 never are. Above
// kAlwaysAcceptedCells, the file must hold every cell (4 bytes each) after the size, so that
// a damaged size cannot make the editor allocate grids out of all proportion to the file.
bool SaneSize(int32_t width, int32_t height, int64_t bytesAfterSize) {
    if (width < 1 || height < 1)
        return false;
    const int64_t cells = int64_t(width) * int64_t(height); // below 2^62, no overflow
    return cells <= kAlwaysAcceptedCells || cells <= bytesAfterSize / 4;
}

// Reads as much of `size` bytes as the device holds; returns the count read.
int64_t ReadUpTo(QIODevice& device, char* data, int64_t size) {
    int64_t got = 0;
    while (got < size) {
        const qint64 n = device.read(data + got, size - got);
        if (n <= 0)
            break;
        got += n;
    }
    return got;
}

} // namespace

bool WriteMapFile(QIODevice& device, const MapDocument& doc) {
    if (!WriteLine(device, doc.name) || !WriteInt32(device, doc.width) ||
        !WriteInt32(device, doc.height))
        return false;
    // The cells go out row by row, a block at a time, as WriteInt32 would write them.
    QByteArray block;
    block.reserve(int(kBlockCells * 4));
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            AppendInt32(block, doc.tiles.valueOrZero(x, y));
            if (block.size() >= kBlockCells * 4) {
                if (!WriteText(device, block))
                    return false;
                block.clear();
            }
        }
    }
    return WriteText(device, block);
}

bool ReadMapFile(QIODevice& device, MapDocument& doc, QString* error) {
    // A device that fails says why; one that only ends early does not.
    const auto failure = [&device](const QString& ownReason) {
        const QString reason = device.errorString();
        auto* file = qobject_cast<QFileDevice*>(&device);
        return file && file->error() != QFileDevice::NoError ? reason : ownReason;
    };
    MapDocument read;
    read.name = ReadLine(device);
    read.width = ReadInt32(device);
    read.height = ReadInt32(device);
    if (!SaneSize(read.width, read.height, RemainingBytes(device)))
        return Fail(error, failure(kMapSizeOutOfRangeReason));
    try {
        read.tiles = MakeGrid(read.width, read.height);
        read.previewTiles = MakeGrid(read.width, read.height);
    } catch (const std::bad_alloc&) {
        return Fail(error, kMapOutOfMemoryReason);
    }

    // The cells, row by row, exactly as successive ReadInt32 calls would give them: bytes
    // missing at the end read as 0, and the grids already hold 0 there.
    const int64_t total = int64_t(read.width) * int64_t(read.height);
    std::vector<unsigned char> buffer(size_t(std::min(total, kBlockCells) * 4));
    int32_t x = 0;
    int32_t y = 0;
    for (int64_t done = 0; done < total;) {
        const int64_t count = std::min(total - done, kBlockCells);
        std::fill(buffer.begin(), buffer.end(), 0);
        const int64_t got = ReadUpTo(device, reinterpret_cast<char*>(buffer.data()), count * 4);
        const int64_t filled = (got + 3) / 4; // a final fragment is one more cell
        for (int64_t i = 0; i < filled; ++i) {
            const unsigned char* b = buffer.data() + i * 4;
            read.tiles.at(x, y) = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 |
                                          uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
            if (++x == read.width) {
                x = 0;
                ++y;
            }
        }
        if (got < count * 4)
            break;
        done += count;
    }

    read.filePath = doc.filePath;
    doc = std::move(read);
    return true;
}

bool LoadMapFile(const QString& path, MapDocument& doc, QString* error) {
    if (path.isEmpty())
        return Fail(error, kNoFileNameReason);
    QFile file(path);
    if (!OpenRegularFile(file, error))
        return false;
    // Parsed aside and committed only once the whole file has been accepted.
    MapDocument read;
    if (!ReadMapFile(file, read, error))
        return false;
    read.filePath = path;
    doc = std::move(read);
    return true;
}

bool SaveMapFile(const QString& path, const MapDocument& doc, QString* error) {
    return WriteFileSafely(
        path, [&doc](QIODevice& device) { return WriteMapFile(device, doc); }, error);
}
