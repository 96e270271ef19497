#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringView>

// File names as the system holds them are bytes; the editor handles them as text. A name that
// is valid UTF-8 becomes its characters, as everywhere in Qt, and each byte of a name that is
// not part of valid UTF-8 (a Latin-1 "caf\xE9.map") becomes U+DC80 plus the byte, a lone low
// surrogate that no valid name decodes to. EncodeFileName gives back the very same bytes, so
// such a name given on the command line reaches the system unchanged. (QFile::decodeName
// turns those bytes into U+FFFD and loses them.)
QString DecodeFileName(QByteArrayView bytes);

// The bytes of a name: UTF-8, and each U+DC80 to U+DCFF the byte it stands for. Equals
// name.toUtf8() for every text without lone surrogates.
QByteArray EncodeFileName(QStringView name);

// The name with each byte that was not UTF-8 as the Latin-1 character of that byte: how an
// 8-bit text (a map's name taken from its file's name) reads such a name.
QString FileNameBytesAsLatin1(const QString& name);
