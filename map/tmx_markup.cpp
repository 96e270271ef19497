#include "map/tmx_markup.h"

#include "io/error.h"
#include "map/map_texts.h"

#include <QStringDecoder>
#include <QXmlStreamReader>

namespace tmx {

namespace {

// A TMX element has a handful of attributes; Tiled's <map> has the most, about fifteen.
constexpr int kMaxAttributes = 64;
// Elements and attributes of a whole file: a 255 x 255 map in XML <tile> elements has 130,050,
// and reading a million takes the parser about half a second.
constexpr int64_t kMaxMarkupItems = 1000000;
// The parser compares every attribute of an element with those before it, and looks each
// prefixed name up among the namespace declarations: work that grows with the square of an
// element's attributes. Its sum over the file is bounded by this many characters compared,
// thousands of times what the largest real maps need, and a few milliseconds.
constexpr int64_t kMaxAttributeWork = 64 * 1024 * 1024;

} // namespace

QString Cells(int64_t count) {
    return count == 1 ? kTmxOneCell : kTmxCells.arg(count);
}

// 0x0A, U+0100: a byte or a character as people write them.
QString Hex(unsigned value, int digits, const char* prefix) {
    return QLatin1String(prefix) +
           QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

bool DecodeXml(const QByteArray& bytes, QString& text, bool& utf8, QString* error) {
    QByteArray declared;
    // The first token is the XML declaration, or stands for it when there is none; it lies
    // within the first few bytes but for a declaration padded out of all proportion.
    for (const qsizetype prefix : {qsizetype(4096), bytes.size()}) {
        QXmlStreamReader declaration(bytes.left(prefix));
        if (declaration.readNext() == QXmlStreamReader::StartDocument) {
            declared = declaration.documentEncoding().toLatin1();
            break;
        }
        if (declaration.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            // A declaration the reader refuses (an encoding it doesn't know, say).
            return Fail(error, kTmxMalformedXml.arg(declaration.lineNumber())
                                   .arg(declaration.columnNumber())
                                   .arg(declaration.errorString()));
        }
        if (prefix >= bytes.size())
            break;
    }
    // A declared encoding is one the reader knows: it refuses the declaration otherwise.
    const std::optional<QStringConverter::Encoding> encoding =
        declared.isEmpty()
            ? QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8)
            : QStringConverter::encodingForName(declared.constData());
    QStringDecoder decoder =
        encoding ? QStringDecoder(*encoding) : QStringDecoder(declared.constData());
    utf8 = encoding == QStringConverter::Utf8;
    text = decoder(bytes);
    return true;
}

bool CheckMarkup(QStringView xml, QString* error) {
    const qsizetype n = xml.size();
    int64_t work = 0;
    int64_t items = 0;
    int depth = 0;
    int64_t declarations = 0; // xmlns attributes so far: at most this many are in scope
    const auto skipTo = [&](qsizetype from, QStringView end) {
        const qsizetype at = end.size() == 1 ? xml.indexOf(end[0], from) : xml.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    const auto skipSpace = [&](qsizetype at) {
        while (at < n && IsXmlSpace(xml[at]))
            ++at;
        return at;
    };
    for (qsizetype i = xml.indexOf(QLatin1Char('<')); i >= 0 && i < n;
         i = xml.indexOf(QLatin1Char('<'), i)) {
        const QChar next = i + 1 < n ? xml[i + 1] : QChar();
        if (next == QLatin1Char('/')) {
            --depth;
            i = skipTo(i + 2, u">");
            continue;
        }
        if (next == QLatin1Char('?')) {
            i = skipTo(i + 2, u"?>");
            continue;
        }
        if (next == QLatin1Char('!')) {
            const QStringView rest = xml.sliced(i);
            if (rest.startsWith(u"<!--")) {
                i = skipTo(i + 4, u"-->");
            } else if (rest.startsWith(u"<![CDATA[")) {
                i = skipTo(i + 9, u"]]>");
            } else if (rest.startsWith(u"<!DOCTYPE")) {
                return Fail(error, kTmxDtdRefused);
            } else {
                return true; // malformed
            }
            continue;
        }
        // A start tag: its name, then name="value" pairs up to ">" or "/>".
        const auto isNameEnd = [](QChar c) {
            return IsXmlSpace(c) || c == QLatin1Char('>') || c == QLatin1Char('/') ||
                   c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('"') ||
                   c == QLatin1Char('\'');
        };
        qsizetype at = i + 1;
        const qsizetype nameStart = at;
        while (at < n && !isNameEnd(xml[at]))
            ++at;
        int64_t lookups = xml.sliced(nameStart, at - nameStart).contains(QLatin1Char(':'));
        int64_t attributes = 0;
        int64_t nameChars = 0;
        if (++depth > kMaxDepth) {
            return Fail(error, kTmxTooDeep.arg(kMaxDepth));
        }
        for (;;) {
            at = skipSpace(at);
            if (at >= n)
                return true;
            if (xml[at] == QLatin1Char('>')) {
                ++at;
                break;
            }
            if (xml[at] == QLatin1Char('/')) {
                if (at + 1 >= n || xml[at + 1] != QLatin1Char('>'))
                    return true;
                at += 2;
                --depth; // an empty element ends where it starts
                break;
            }
            const qsizetype start = at;
            while (at < n && !isNameEnd(xml[at]))
                ++at;
            if (at == start)
                return true;
            const QStringView name = xml.sliced(start, at - start);
            if (++attributes > kMaxAttributes) {
                return Fail(error, kTmxTooManyAttributes.arg(kMaxAttributes));
            }
            nameChars += name.size();
            if (name.startsWith(u"xmlns") && (name.size() == 5 || name[5] == QLatin1Char(':')))
                ++declarations;
            else if (name.contains(QLatin1Char(':')))
                ++lookups;
            at = skipSpace(at);
            if (at >= n || xml[at] != QLatin1Char('='))
                return true;
            at = skipSpace(at + 1);
            if (at >= n || (xml[at] != QLatin1Char('"') && xml[at] != QLatin1Char('\'')))
                return true;
            const qsizetype close = xml.indexOf(xml[at], at + 1);
            if (close < 0)
                return true;
            at = close + 1;
        }
        items += 1 + attributes;
        if (items > kMaxMarkupItems) {
            static_assert(kMaxMarkupItems == 1000000, "the text names the bound");
            return Fail(error, kTmxTooManyItems);
        }
        work += attributes * nameChars + lookups * (declarations + 2);
        if (work > kMaxAttributeWork) {
            return Fail(error, kTmxTooMuchAttributeWork);
        }
        i = at;
    }
    return true;
}

} // namespace tmx
