#pragma once

// Reading back what the PNG writer wrote: its chunks, with every CRC checked, and the promises
// of the screenshot format about a file as the encoding of an image.
#include <QByteArray>
#include <QIODevice>
#include <QImage>
#include <gtest/gtest.h>
#include <vector>
#include <zlib.h>

struct PngChunk {
    QByteArray type;
    QByteArray data;
};

inline quint32 Be32(const QByteArray& bytes, qsizetype at) {
    const auto* p = reinterpret_cast<const uchar*>(bytes.constData()) + at;
    return quint32(p[0]) << 24 | quint32(p[1]) << 16 | quint32(p[2]) << 8 | p[3];
}

// Splits a PNG file into its chunks, checking the signature, the lengths and every CRC.
inline void ParseChunks(const QByteArray& png, std::vector<PngChunk>& chunks) {
    ASSERT_GE(png.size(), 8);
    ASSERT_EQ(png.left(8), QByteArray::fromHex("89504e470d0a1a0a"));
    qsizetype at = 8;
    while (at < png.size()) {
        ASSERT_LE(at + 12, png.size());
        const quint32 length = Be32(png, at);
        ASSERT_LE(qsizetype(length), png.size() - at - 12);
        const QByteArray typeAndData = png.mid(at + 4, 4 + qsizetype(length));
        const quint32 crc = Be32(png, at + 8 + qsizetype(length));
        ASSERT_EQ(crc, crc32(0, reinterpret_cast<const Bytef*>(typeAndData.constData()),
                             uInt(typeAndData.size())));
        chunks.push_back({typeAndData.left(4), typeAndData.mid(4)});
        at += 12 + qsizetype(length);
    }
}

// Checks everything the screenshot format promises about `png` as the encoding of `image`.
inline void ExpectPngOf(const QByteArray& png, const QImage& image) {
    std::vector<PngChunk> chunks;
    ASSERT_NO_FATAL_FAILURE(ParseChunks(png, chunks));
    ASSERT_GE(chunks.size(), 3u);
    EXPECT_EQ(chunks.front().type, "IHDR");
    EXPECT_EQ(chunks.back().type, "IEND");
    EXPECT_TRUE(chunks.back().data.isEmpty());
    QByteArray stream;
    for (size_t i = 1; i + 1 < chunks.size(); ++i) {
        EXPECT_EQ(chunks[i].type, "IDAT") << i; // no other chunk between them
        stream += chunks[i].data;
    }

    const QByteArray& ihdr = chunks.front().data;
    ASSERT_EQ(ihdr.size(), 13);
    EXPECT_EQ(Be32(ihdr, 0), quint32(image.width()));
    EXPECT_EQ(Be32(ihdr, 4), quint32(image.height()));
    EXPECT_EQ(ihdr.mid(8), QByteArray::fromHex("0802000000")) // depth, RGB, methods, no interlace
        << ihdr.mid(8).toHex().toStdString();

    ASSERT_GE(stream.size(), 2);
    const uchar cmf = uchar(stream[0]), flg = uchar(stream[1]);
    EXPECT_EQ(cmf & 0x0f, 8); // deflate
    EXPECT_EQ(flg >> 6, 3);   // written at the highest compression level
    EXPECT_EQ((cmf * 256 + flg) % 31, 0);

    const int rowBytes = 1 + 3 * image.width();
    const uLongf expectedSize = uLongf(rowBytes) * uLongf(image.height());
    QByteArray raw(qsizetype(expectedSize) + 1, '\0'); // one spare byte shows any excess
    uLongf rawSize = uLongf(raw.size());
    ASSERT_EQ(uncompress(reinterpret_cast<Bytef*>(raw.data()), &rawSize,
                         reinterpret_cast<const Bytef*>(stream.constData()), uLong(stream.size())),
              Z_OK);
    ASSERT_EQ(rawSize, expectedSize);
    for (int y = 0; y < image.height(); ++y) {
        const char* row = raw.constData() + qsizetype(y) * rowBytes;
        ASSERT_EQ(row[0], 0) << "filter of row " << y;
        for (int x = 0; x < image.width(); ++x) {
            const QRgb c = image.pixel(x, y);
            const QRgb got =
                qRgb(uchar(row[1 + 3 * x]), uchar(row[2 + 3 * x]), uchar(row[3 + 3 * x]));
            ASSERT_EQ(got, qRgb(qRed(c), qGreen(c), qBlue(c))) << x << "," << y;
        }
    }
}

// Takes `capacity` bytes, then refuses everything.
class FailingDevice : public QIODevice {
  public:
    explicit FailingDevice(qint64 capacity) : capacity_(capacity) { open(QIODevice::WriteOnly); }

  protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char*, qint64 length) override {
        if (length > capacity_)
            return -1;
        capacity_ -= length;
        return length;
    }

  private:
    qint64 capacity_;
};
