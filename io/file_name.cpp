/*
 * Converts file names between the system's bytes and QString so that decoding and then encoding
 * gives back the same bytes. Decoding walks the bytes, turning a valid UTF-8 sequence into its
 * characters and a byte outside one into a lone low surrogate; encoding walks the UTF-16 units and
 * undoes both. This works because the strict sequence check refuses encoded surrogates, so an
 * escape can't be mistaken for a character that was really in the name.
 */
#include "io/file_name.h"

namespace {

constexpr char16_t kEscapeBase = 0xDC00; // a byte b >= 0x80 stands as U+DC00 + b

bool IsContinuation(unsigned char b) {
    return (b & 0xC0) == 0x80;
}

// The code point of the UTF-8 sequence at `p` (at most `left` bytes), with its length in
// `length`, or -1 when the bytes there are not one valid sequence (overlong, a surrogate,
// beyond U+10FFFF, cut short).
char32_t DecodeSequence(const unsigned char* p, qsizetype left, int& length) {
    const unsigned char b = p[0];
    char32_t cp = 0;
    char32_t least = 0;
    if ((b & 0xE0) == 0xC0) {
        length = 2, cp = b & 0x1F, least = 0x80;
    } else if ((b & 0xF0) == 0xE0) {
        length = 3, cp = b & 0x0F, least = 0x800;
    } else if ((b & 0xF8) == 0xF0) {
        length = 4, cp = b & 0x07, least = 0x10000;
    } else {
        return char32_t(-1);
    }
    // Must come before the loop, which reads up to p[length - 1] without looking at `left` again.
    if (left < length)
        return char32_t(-1);
    for (int i = 1; i < length; ++i) {
        if (!IsContinuation(p[i]))
            return char32_t(-1);
        cp = cp << 6 | (p[i] & 0x3F);
    }
    // The two bytes C0 AF give 0x2F, below the least value 0x80 for that length. Accepting them
    // would make the encoder write the single byte 2F, a different name.
    if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
        return char32_t(-1);
    return cp;
}

void AppendUtf8(QByteArray& out, char32_t cp) {
    if (cp < 0x80) {
        out += char(cp);
    } else if (cp < 0x800) {
        out += char(0xC0 | cp >> 6);
        out += char(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += char(0xE0 | cp >> 12);
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    } else {
        out += char(0xF0 | cp >> 18);
        out += char(0x80 | (cp >> 12 & 0x3F));
        out += char(0x80 | (cp >> 6 & 0x3F));
        out += char(0x80 | (cp & 0x3F));
    }
}

} // namespace

QString DecodeFileName(QByteArrayView bytes) {
    QString name;
    name.reserve(bytes.size());
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    const qsizetype n = bytes.size();
    for (qsizetype i = 0; i < n;) {
        if (p[i] < 0x80) {
            name += QChar(p[i++]);
            continue;
        }
        int length = 0;
        const char32_t cp = DecodeSequence(p + i, n - i, length);
        if (cp == char32_t(-1)) {
            // Takes one byte only, whatever length its lead bits claimed: in E9 2E 6D the E9
            // becomes U+DCE9 and decoding resumes at 2E, an ordinary dot.
            name += QChar(char16_t(kEscapeBase + p[i++]));
            continue;
        }
        if (cp < 0x10000) {
            name += QChar(char16_t(cp));
        } else {
            name += QChar(QChar::highSurrogate(cp));
            name += QChar(QChar::lowSurrogate(cp));
        }
        i += length;
    }
    return name;
}

QByteArray EncodeFileName(QStringView name) {
    QByteArray bytes;
    bytes.reserve(name.size());
    const qsizetype n = name.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t u = name[i].unicode();
        // Pairs are tested before escapes, since the low half of a real pair can lie in the escape
        // range: U+1F480 is D83D DC80.
        if (QChar::isHighSurrogate(u) && i + 1 < n &&
            QChar::isLowSurrogate(name[i + 1].unicode())) {
            AppendUtf8(bytes, QChar::surrogateToUcs4(u, name[i + 1].unicode()));
            ++i;
        } else if (u >= kEscapeBase + 0x80 && u <= kEscapeBase + 0xFF) {
            bytes += char(u - kEscapeBase); // a byte that was not UTF-8
        } else if (QChar::isSurrogate(u)) {
            AppendUtf8(bytes, 0xFFFD); // another lone surrogate, as Qt writes it
        } else {
            AppendUtf8(bytes, u);
        }
    }
    return bytes;
}

QString FileNameBytesAsLatin1(const QString& name) {
    QString text = name;
    for (QChar& c : text)
        if (c.unicode() >= kEscapeBase + 0x80 && c.unicode() <= kEscapeBase + 0xFF)
            c = QChar(char16_t(c.unicode() - kEscapeBase));
    return text;
}
