/*
 * Reads and writes lines and 32-bit integers on a QIODevice, with a byte order that doesn't depend
 * on the host. The writers check how many bytes the device took; the readers return only a value,
 * so an empty line or a 0 may also mean the end of the device.
 */
#include "io/file_primitives.h"

#include <QFileDevice>

bool WriteText(QIODevice& device, const QByteArray& text) {
    return text.isEmpty() || device.write(text) == text.size();
}

bool WriteLine(QIODevice& device, const QByteArray& text) {
    return WriteText(device, text) && device.write("\r\n", 2) == 2;
}

QByteArray ReadLine(QIODevice& device) {
    QByteArray line;
    char c = 0;
    while (device.getChar(&c)) {
        if (c == '\n' || c == '\0')
            break;
        if (c == '\r') {
            char next = 0;
            // At the end of the device getChar fails and nothing is put back.
            if (device.getChar(&next) && next != '\n')
                device.ungetChar(next);
            break;
        }
        line.append(c);
    }
    return line;
}

void AppendInt32(QByteArray& bytes, int32_t value) {
    // Unsigned, so that the shifts work on the plain bit pattern: -2 is written as FE FF FF FF.
    const auto u = uint32_t(value);
    const char b[4] = {char(u & 0xff), char((u >> 8) & 0xff), char((u >> 16) & 0xff),
                       char((u >> 24) & 0xff)};
    bytes.append(b, 4);
}

bool WriteInt32(QIODevice& device, int32_t value) {
    QByteArray bytes;
    AppendInt32(bytes, value);
    return device.write(bytes) == 4;
}

int32_t ReadInt32(QIODevice& device) {
    unsigned char b[4] = {0, 0, 0, 0};
    qint64 got = 0;
    // A device may deliver fewer bytes than asked before its end; keep reading until it
    // has nothing more.
    while (got < 4) {
        const qint64 n = device.read(reinterpret_cast<char*>(b) + got, 4 - got);
        if (n <= 0)
            break;
        got += n;
    }
    return int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 |
                   uint32_t(b[3]) << 24);
}
