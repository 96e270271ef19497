#pragma once

#include <QByteArray>
#include <QIODevice>
#include <cstdint>

// How the editor writes and reads text and integers in its files. Text is 8-bit and passes
// through unconverted; every line written ends with CR LF. The writers return whether every
// byte was accepted by the device.

// The text's bytes followed by CR LF (CR LF alone for an empty text).
bool WriteLine(QIODevice& device, const QByteArray& text);

// The text's bytes and nothing else.
bool WriteText(QIODevice& device, const QByteArray& text);

// One line without its terminator. A line ends at LF, CR, a 0x00 byte or the end of the
// device; CR LF counts as one terminator, and after a CR followed by another byte that byte is
// left for the next read. At the end of the device the line is whatever was read before it.
QByteArray ReadLine(QIODevice& device);

// Four bytes, least significant first (two's complement).
bool WriteInt32(QIODevice& device, int32_t value);

// Four bytes as a little-endian signed integer. Bytes missing at the end of the device count
// as 0: a final fragment of 1 to 3 bytes gives the low bytes of the value.
int32_t ReadInt32(QIODevice& device);

// The four bytes WriteInt32 writes, appended to a buffer.
void AppendInt32(QByteArray& bytes, int32_t value);
