/*
 * Converts between MapDocument and the TMX XML of the Tiled editor. Reading passes through stages
 * in a fixed order: a size limit, decoding to text, a walk over the raw markup that bounds the
 * parser's work, then TmxReader, which gathers the name, the tilesets' first gids and one layer's
 * cells, and builds the document only when the XML has ended. Writing checks the whole document
 * first, then emits one tileset with firstgid 1 and one CSV layer, so tile t is stored as gid t +
 * 1. Both directions return false with a message on failure and fill their output argument only at
 * the very end.
 */
#include "map/tmx_format.h"

#include "io/error.h"
#include "io/file_name.h"

#include <QDir>
#include <QFileInfo>
#include <QStringDecoder>
#include <QXmlStreamReader>
#include <QXmlStreamWriter>
#include <algorithm>
#include <vector>
#include <zlib.h>

namespace {

// The largest map has 255 × 255 = 65,025 cells, or 260,100 bytes of gids, so sizes computed from
// checked sides fit a 32-bit int. The error texts spell out 255, so they must change along with
// it.
constexpr int32_t kMaxSide = 255;
// In pixels, both ways. The messages of readMapAttributes and WriteTmx name the 8 in words of
// their own.
constexpr int kTileSize = 8;
// Deeper than anything Tiled writes (map, group..., layer, data, tile) by far.
constexpr int kMaxDepth = 64;
// Gid bits 28 to 31: flipped horizontally, vertically, diagonally, rotated (hexagonal).
constexpr uint32_t kFlagBits = 0xF0000000u;

QString Cells(int64_t count) {
    return count == 1 ? QStringLiteral("1 cell") : QStringLiteral("%1 cells").arg(count);
}

// 0x0A, U+0100: a byte or a character as people write them.
QString Hex(unsigned value, int digits, const char* prefix) {
    // The prefix is joined after toUpper, so "0x" keeps its small x. rightJustified pads but
    // doesn't cut: 0x100 with two digits gives "100".
    return QLatin1String(prefix) +
           QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

// A map name is one line of 8-bit text, each byte a Latin-1 character in XML. Of the control
// bytes only tab is allowed: XML can't hold the others, and CR or LF would end the name line
// of the .map file.
bool IsAllowedNameByte(unsigned char b) {
    // The parameter is unsigned on purpose: as a signed char, a byte such as 0xE9 would be
    // negative and fail the comparison.
    return b >= 0x20 || b == '\t';
}

// The decimal digits of an unsigned 32-bit number, nothing else.
std::optional<uint32_t> ParseUInt(QStringView text) {
    // 4294967295 has ten digits, so anything longer is refused unread, leading zeros included. Ten
    // digits also can't overflow the 64-bit sum below.
    if (text.isEmpty() || text.size() > 10)
        return std::nullopt;
    uint64_t value = 0;
    for (QChar c : text) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return std::nullopt;
        value = value * 10 + uint64_t(c.unicode() - '0');
    }
    // 4294967296 has ten digits too and gets past the length test; it is stopped here rather than
    // wrapped to 0.
    if (value > 0xFFFFFFFFu)
        return std::nullopt;
    return uint32_t(value);
}

// The four white space characters of XML. QChar::isSpace would also take others, such as the
// no-break space, which XML treats as ordinary text.
bool IsXmlSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// Shared by CheckMarkup, which meets the declaration in the raw text, and TmxReader::next, which
// would meet it as a token.
const QString kDtdRefused = QStringLiteral(
    "The file has a document type declaration (DTD), which a TMX map never needs; it is "
    "refused.");

// The text of the XML as the reader decodes it: in the encoding its declaration names, else
// the one its first bytes show (a byte-order mark, UTF-16 or UTF-32), else UTF-8. `utf8` tells
// that the text is the bytes read as UTF-8, which the reader may then be given as they are;
// any other text is given to the reader as it is here, so that what is checked before is what
// it reads. False, with the reader's error, for a declaration the reader refuses.
bool DecodeXml(const QByteArray& bytes, QString& text, bool& utf8, QString* error) {
    // Stays empty when the file declares no encoding; the first bytes then decide.
    QByteArray declared;
    // The first token is the XML declaration, or stands for it when there is none; it lies
    // within the first few bytes but for a declaration padded out of all proportion.
    for (const qsizetype prefix : {qsizetype(4096), bytes.size()}) {
        // A fresh reader for each try, as it has to start at the first byte again. A prefix longer
        // than the file simply gives the whole file.
        QXmlStreamReader declaration(bytes.left(prefix));
        if (declaration.readNext() == QXmlStreamReader::StartDocument) {
            declared = declaration.documentEncoding().toLatin1();
            break;
        }
        // A premature end only means that the prefix cut the first token short, so the whole file
        // is tried next. Any other error would come back with more bytes as well.
        if (declaration.error() != QXmlStreamReader::PrematureEndOfDocumentError) {
            // A declaration the reader refuses (an encoding it doesn't know, say).
            return Fail(error,
                        QStringLiteral("The file is not well-formed XML (line %1, column %2): %3")
                            .arg(declaration.lineNumber())
                            .arg(declaration.columnNumber())
                            .arg(declaration.errorString()));
        }
        // The whole file has been tried: a 300-byte file is covered by the first round already.
        // `declared` stays empty, and the premature end is left for the real reader to report.
        if (prefix >= bytes.size())
            break;
    }
    // A declared encoding is one the reader knows: it refuses the declaration otherwise.
    const std::optional<QStringConverter::Encoding> encoding =
        declared.isEmpty()
            ? QStringConverter::encodingForData(bytes, u'<').value_or(QStringConverter::Utf8)
            : QStringConverter::encodingForName(declared.constData());
    // encodingForName knows only the encodings built into QStringConverter. For another name that
    // the reader accepted, `encoding` is empty and the decoder is looked up by the name itself.
    QStringDecoder decoder =
        encoding ? QStringDecoder(*encoding) : QStringDecoder(declared.constData());
    // An empty optional compares unequal, so a decoder looked up by name counts as not UTF-8 and
    // its text goes to the reader as decoded here.
    utf8 = encoding == QStringConverter::Utf8;
    text = decoder(bytes);
    return true;
}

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

bool IsMarkupSpace(QChar c) {
    return c == QLatin1Char(' ') || c == QLatin1Char('\t') || c == QLatin1Char('\n') ||
           c == QLatin1Char('\r');
}

// Walks the markup of `xml` once, before the reader parses it, and refuses at the first of
// these it meets: a DTD, elements nested deeper than kMaxDepth, an element with more than
// kMaxAttributes attributes, more than kMaxMarkupItems elements and attributes in all, or
// attributes that together would cost the reader more than kMaxAttributeWork. Malformed
// markup ends the walk without a refusal: the reader stops there with its own error, before
// any element beyond it.
bool CheckMarkup(QStringView xml, QString* error) {
    // Also serves as the "nothing more" position: the helpers below return it when they run off
    // the end, and the loops stop there.
    const qsizetype n = xml.size();
    int64_t work = 0;
    int64_t items = 0;
    int depth = 0;
    int64_t declarations = 0; // xmlns attributes so far: at most this many are in scope
    // The position just after the next `end`, or n when there is none, which ends the walk. In
    // "</a>" at 0, a search for ">" from 2 finds it at 3 and gives 4.
    const auto skipTo = [&](qsizetype from, QStringView end) {
        const qsizetype at = end.size() == 1 ? xml.indexOf(end[0], from) : xml.indexOf(end, from);
        return at < 0 ? n : at + end.size();
    };
    const auto skipSpace = [&](qsizetype at) {
        while (at < n && IsMarkupSpace(xml[at]))
            ++at;
        return at;
    };
    // Text between tags is jumped over. Each branch leaves i behind the construct it handled, so
    // the walk only moves forward and takes each piece of markup once.
    for (qsizetype i = xml.indexOf(QLatin1Char('<')); i >= 0 && i < n;
         i = xml.indexOf(QLatin1Char('<'), i)) {
        // For a "<" at the very end this is a null QChar, which matches none of the cases below
        // and falls to the start tag code, where the bounds checks take over.
        const QChar next = i + 1 < n ? xml[i + 1] : QChar();
        if (next == QLatin1Char('/')) {
            // A stray end tag can take this below zero. The parser stops at such a tag with its
            // own error, so the count after it no longer matters.
            --depth;
            i = skipTo(i + 2, u">");
            continue;
        }
        if (next == QLatin1Char('?')) {
            // The search starts behind "<?", so that the question mark of "<?>" can't be taken for
            // the closing one. The XML declaration goes this way too.
            i = skipTo(i + 2, u"?>");
            continue;
        }
        if (next == QLatin1Char('!')) {
            const QStringView rest = xml.sliced(i);
            if (rest.startsWith(u"<!--")) {
                // Starting behind all four characters keeps "<!-->" from closing itself with its
                // own dashes.
                i = skipTo(i + 4, u"-->");
            } else if (rest.startsWith(u"<![CDATA[")) {
                // A "<" within CDATA is plain text; without this skip it would be counted as a
                // tag.
                i = skipTo(i + 9, u"]]>");
            } else if (rest.startsWith(u"<!DOCTYPE")) {
                // Comments and CDATA sections are skipped whole above, so the word DOCTYPE inside
                // one of them doesn't refuse the file.
                return Fail(error, kDtdRefused);
            } else {
                return true; // malformed
            }
            continue;
        }
        // A start tag: its name, then name="value" pairs up to ">" or "/>".
        const auto isNameEnd = [](QChar c) {
            // "<", "=" and the quotes can't be part of a name; stopping at them keeps a broken tag
            // from swallowing the markup after it.
            return IsMarkupSpace(c) || c == QLatin1Char('>') || c == QLatin1Char('/') ||
                   c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('"') ||
                   c == QLatin1Char('\'');
        };
        qsizetype at = i + 1;
        const qsizetype nameStart = at;
        while (at < n && !isNameEnd(xml[at]))
            ++at;
        // 1 for a prefixed element name such as "a:b", else 0: the bool becomes the starting count
        // of names the parser must look up.
        int64_t lookups = xml.sliced(nameStart, at - nameStart).contains(QLatin1Char(':'));
        int64_t attributes = 0;
        int64_t nameChars = 0;
        // Counted as soon as the name is read; an empty element takes it back below. 64 open
        // elements pass, the 65th is refused.
        if (++depth > kMaxDepth) {
            return Fail(
                error, QStringLiteral("The file nests elements more than %1 deep.").arg(kMaxDepth));
        }
        // Each round either ends the tag or consumes one whole attribute. Whatever fits neither
        // returns true and is left to the parser's own error.
        for (;;) {
            at = skipSpace(at);
            if (at >= n)
                return true;
            if (xml[at] == QLatin1Char('>')) {
                ++at;
                break;
            }
            if (xml[at] == QLatin1Char('/')) {
                // A slash is allowed here only as part of "/>".
                if (at + 1 >= n || xml[at + 1] != QLatin1Char('>'))
                    return true;
                at += 2;
                --depth; // an empty element ends where it starts
                break;
            }
            const qsizetype start = at;
            while (at < n && !isNameEnd(xml[at]))
                ++at;
            // No name character where a name must start, as in <a ="x">.
            if (at == start)
                return true;
            const QStringView name = xml.sliced(start, at - start);
            // Refused while still inside the tag, so a tag with a huge number of attributes isn't
            // walked to its end.
            if (++attributes > kMaxAttributes) {
                return Fail(error, QStringLiteral("An element has more than %1 attributes; a TMX "
                                                  "element has a handful.")
                                       .arg(kMaxAttributes));
            }
            nameChars += name.size();
            // "xmlns" and "xmlns:x" are declarations; "xmlnsx" is an ordinary attribute. name[5]
            // is read only when the name has at least six characters.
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
            // The value runs to the same quote that opened it, so a ">" or the other kind of quote
            // inside doesn't end the tag.
            const qsizetype close = xml.indexOf(xml[at], at + 1);
            if (close < 0)
                return true;
            at = close + 1;
        }
        // The element itself counts as one item, so <tile gid="1"/> makes two.
        items += 1 + attributes;
        if (items > kMaxMarkupItems) {
            static_assert(kMaxMarkupItems == 1000000, "the text names the bound");
            return Fail(
                error, QStringLiteral("The file holds more than 1,000,000 elements and attributes, "
                                      "far more than a TMX map of 255 × 255 cells needs."));
        }
        // <tile gid="1"/> costs 1 × 3 = 3, so 65,025 of them cost 195,075 of the 67,108,864
        // allowed. An element with 64 attributes of 1,000-character names costs 64 × 64,000 =
        // 4,096,000, and the 17th of those is refused. The + 2 makes a prefixed name cost
        // something even before any declaration.
        work += attributes * nameChars + lookups * (declarations + 2);
        if (work > kMaxAttributeWork) {
            return Fail(error, QStringLiteral("The file's elements have more attributes in all "
                                              "than a TMX map has by far; it is refused."));
        }
        // Behind the ">" of the tag, so that a "<" within an attribute value is never taken for a
        // tag.
        i = at;
    }
    return true;
}

// Reads one file, once, by recursive descent. A method that reads an element is entered at its
// start tag and, on success, returns at its end tag. All of them advance through next(), which
// keeps depth_ right; a direct xml_.readNext() would break their end tests.
class TmxReader {
  public:
    // The reader of the file's bytes, or of its text decoded beforehand.
    TmxReader(const QByteArray& bytes, const std::optional<QString>& layerName)
        : xml_(bytes), layerName_(layerName) {}
    TmxReader(const QString& text, const std::optional<QString>& layerName)
        : xml_(text), layerName_(layerName) {}

    // Sets doc only on success, as its last step.
    bool read(const QString& fallbackName, MapDocument& doc, QString* error);

  private:
    // The next token; false once the input is malformed or refused (error_ says why).
    bool next();
    // Keeps the first reason, which is the nearest to the cause, and returns false so that callers
    // can write "return fail(...)".
    bool fail(const QString& reason) {
        if (error_.isEmpty())
            error_ = reason;
        return false;
    }
    bool skipElement();
    bool readMap();
    bool readMapAttributes();
    bool readProperties();
    bool readTileset();
    bool readLayers(); // the children of <map> or of a <group>
    bool readLayer();
    bool readData();
    bool readCsv(QStringView text);
    bool finishCsv();
    bool decodeBase64(const QByteArray& text, const QString& compression);
    bool addCell(uint32_t gid);
    bool buildMap(const QString& fallbackName, MapDocument& doc);
    QString layerLabel() const { return QStringLiteral("\"%1\"").arg(chosenName_); }

    QXmlStreamReader xml_;
    // Unset means the first tile layer in document order.
    std::optional<QString> layerName_;
    // Empty means that nothing has failed. Loops that can end either at an end tag or at a failure
    // tell the two apart by it.
    QString error_;
    // The number of elements open at the current token, the one just started included.
    int depth_ = 0;

    // Both are 1 to 255 once readMapAttributes has returned true, which comes before any layer is
    // read.
    int32_t width_ = 0, height_ = 0;
    // Absent and empty differ: without the property the file name is used, while an empty one is
    // refused by ToMapName.
    std::optional<QString> nameProperty_;
    // In file order, without duplicates. They are used only after the whole map is read, so a
    // tileset may also follow the layer that uses it.
    std::vector<uint32_t> firstGids_;
    // Set at the first matching layer. Every later layer is skipped, even one of the same name.
    bool layerFound_ = false;
    // Differs from layerName_ when no layer was asked for; the messages need the name that the
    // file gives.
    QString chosenName_;
    std::vector<uint32_t> gids_; // the chosen layer's cells, row by row

    // CSV parsing state, carried across text tokens.
    uint64_t csvValue_ = 0;
    bool csvDigits_ = false; // digits seen in the current field
    bool csvSpaced_ = false; // white space after those digits
    bool csvComma_ = false;  // a comma seen at all
};

bool TmxReader::next() {
    xml_.readNext();
    // Tested before the token type, so no caller ever sees a token of malformed input.
    if (xml_.hasError()) {
        return fail(QStringLiteral("The file is not well-formed XML (line %1, column %2): %3")
                        .arg(xml_.lineNumber())
                        .arg(xml_.columnNumber())
                        .arg(xml_.errorString()));
    }
    switch (xml_.tokenType()) {
    // This and the depth test below repeat rules of CheckMarkup on the tokens that the parser
    // itself delivers.
    case QXmlStreamReader::DTD:
        return fail(kDtdRefused);
    // Without a DTD nothing beyond XML's predefined entities can be declared. Passing over the
    // token would silently drop a piece of the text.
    case QXmlStreamReader::EntityReference:
        return fail(
            QStringLiteral("The file refers to the undeclared entity \"&%1;\".").arg(xml_.name()));
    case QXmlStreamReader::StartElement:
        if (++depth_ > kMaxDepth)
            return fail(
                QStringLiteral("The file nests elements more than %1 deep.").arg(kMaxDepth));
        break;
    case QXmlStreamReader::EndElement:
        // The end tag already counts as closed, so an element entered at depth 3 shows depth 2 at
        // its own end tag.
        --depth_;
        break;
    default:
        break;
    }
    return true;
}

// Skips the rest of the current element, its children included.
bool TmxReader::skipElement() {
    // A child's end tag brings depth_ back to this value, and only the element's own goes below
    // it. The other reading loops use the same test.
    const int depth = depth_;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            return true;
    }
    return false;
}

bool TmxReader::read(const QString& fallbackName, MapDocument& doc, QString* error) {
    // The lambda lets every failure leave through one place, where error_ is handed to the caller.
    const bool ok = [&] {
        while (next()) {
            if (xml_.isStartElement()) {
                if (xml_.name() != QLatin1String("map"))
                    return fail(QStringLiteral("The file is not a TMX map: its root element is "
                                               "<%1>, not <map>.")
                                    .arg(xml_.name()));
                if (!readMap())
                    return false;
            } else if (xml_.isEndDocument()) {
                // The map is built only at the end of the document, so an XML error after </map>
                // still refuses the file.
                return buildMap(fallbackName, doc);
            }
        }
        return false;
    }();
    return ok || Fail(error, error_);
}

bool TmxReader::readMap() {
    // The attributes belong to the current start tag and must be taken before the next token; the
    // layers are then checked against the size read here.
    if (!readMapAttributes())
        return false;
    return readLayers();
}

bool TmxReader::readMapAttributes() {
    const QXmlStreamAttributes a = xml_.attributes();
    const QStringView orientation = a.value(QLatin1String("orientation"));
    // A missing attribute gives an empty view and is refused as well.
    if (orientation != QLatin1String("orthogonal"))
        return fail(QStringLiteral("The map's orientation is \"%1\"; Brindle maps are orthogonal.")
                        .arg(orientation));
    const std::optional<uint32_t> tileWidth = ParseUInt(a.value(QLatin1String("tilewidth")));
    const std::optional<uint32_t> tileHeight = ParseUInt(a.value(QLatin1String("tileheight")));
    // An empty optional equals no number, so a missing or malformed size fails the same test as a
    // wrong one.
    if (tileWidth != uint32_t(kTileSize) || tileHeight != uint32_t(kTileSize))
        return fail(QStringLiteral("The map's tiles are %1 × %2 pixels; Brindle's are 8 × 8.")
                        .arg(a.value(QLatin1String("tilewidth")))
                        .arg(a.value(QLatin1String("tileheight"))));
    // A missing attribute counts as 0.
    const QStringView infinite = a.value(QLatin1String("infinite"));
    if (infinite == QLatin1String("1"))
        return fail(QStringLiteral("The map is infinite; Brindle maps have a fixed size (turn "
                                   "off \"Infinite\" in Tiled's map properties)."));
    if (!infinite.isEmpty() && infinite != QLatin1String("0"))
        return fail(QStringLiteral("The map's infinite attribute is \"%1\", neither 0 nor 1.")
                        .arg(infinite));
    const std::optional<uint32_t> width = ParseUInt(a.value(QLatin1String("width")));
    const std::optional<uint32_t> height = ParseUInt(a.value(QLatin1String("height")));
    // The optionals are tested before they are dereferenced. 0 and 256 are refused, 1 and 255
    // pass.
    if (!width || !height || *width < 1 || *height < 1 || *width > uint32_t(kMaxSide) ||
        *height > uint32_t(kMaxSide))
        return fail(QStringLiteral("The map is %1 × %2 cells; Brindle maps have 1 to 255 "
                                   "columns and rows.")
                        .arg(a.value(QLatin1String("width")))
                        .arg(a.value(QLatin1String("height"))));
    width_ = int32_t(*width);
    height_ = int32_t(*height);
    return true;
}

// The children of <map>, or of a <group> inside it: properties (of <map> only), tilesets,
// tile layers and groups; anything else is skipped.
bool TmxReader::readLayers() {
    const int depth = depth_;
    // Must be read before the loop, as next() moves xml_ on to other elements.
    const bool inMap = xml_.name() == QLatin1String("map");
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            return true;
        if (!xml_.isStartElement())
            continue;
        // A view into the reader's own data: it holds only until the next token, so all
        // comparisons come before any call that advances.
        const QStringView name = xml_.name();
        bool ok;
        // Only directly in <map>: the "name" property of a group must not become the name of the
        // map.
        if (inMap && name == QLatin1String("properties"))
            ok = readProperties();
        else if (inMap && name == QLatin1String("tileset"))
            ok = readTileset();
        else if (name == QLatin1String("layer"))
            ok = readLayer();
        else if (name == QLatin1String("group"))
            ok = readLayers();
        else
            ok = skipElement();
        if (!ok)
            return false;
    }
    // The loop ends by itself only when next() has failed, so error_ is set.
    return false;
}

bool TmxReader::readProperties() {
    const int depth = depth_;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            return true;
        if (!xml_.isStartElement())
            continue;
        const QXmlStreamAttributes a = xml_.attributes();
        // Passes over every other property with all that is in it, such as the members of a class
        // value.
        if (xml_.name() != QLatin1String("property") ||
            a.value(QLatin1String("name")) != QLatin1String("name")) {
            if (!skipElement())
                return false;
            continue;
        }
        // No type stands for a string.
        const QStringView type = a.value(QLatin1String("type"));
        if (!type.isEmpty() && type != QLatin1String("string"))
            return fail(QStringLiteral("The map property \"name\" is of type \"%1\", not a "
                                       "string.")
                            .arg(type));
        // Asks whether the attribute is there, not whether it has text: value="" is an empty name,
        // which ToMapName refuses later. Should the property come twice, the later one wins.
        if (a.hasAttribute(QLatin1String("value"))) {
            nameProperty_ = a.value(QLatin1String("value")).toString();
            if (!skipElement())
                return false;
        } else {
            // Tiled writes a value with a line break as the element's text.
            QString text;
            const int propertyDepth = depth_;
            while (next()) {
                if (xml_.isEndElement() && depth_ < propertyDepth)
                    break;
                if (xml_.isCharacters())
                    text += xml_.text();
            }
            // The loop above ends both at </property> and when next() fails; only the second
            // leaves an error.
            if (!error_.isEmpty())
                return false;
            // A line break is kept here. ToMapName refuses it afterwards, with a message that
            // names the character.
            nameProperty_ = text;
        }
    }
    return false;
}

bool TmxReader::readTileset() {
    const std::optional<uint32_t> firstGid =
        ParseUInt(xml_.attributes().value(QLatin1String("firstgid")));
    // 0 is the gid of an empty cell and the top four bits are flags, which leaves 1 to
    // 268,435,455.
    if (!firstGid || *firstGid < 1 || (*firstGid & kFlagBits))
        return fail(QStringLiteral("A tileset's firstgid is \"%1\", not a gid.")
                        .arg(xml_.attributes().value(QLatin1String("firstgid"))));
    // With two equal values a gid could not be assigned to one tileset.
    if (std::find(firstGids_.begin(), firstGids_.end(), *firstGid) != firstGids_.end())
        return fail(QStringLiteral("Two tilesets have the firstgid %1.").arg(*firstGid));
    // An external tileset (source="...") is not read: only its firstgid matters here.
    firstGids_.push_back(*firstGid);
    return skipElement();
}

bool TmxReader::readLayer() {
    const QXmlStreamAttributes a = xml_.attributes();
    const QString name = a.value(QLatin1String("name")).toString();
    // A layer that isn't wanted is skipped without a look at its data, so an unsupported encoding
    // in it does no harm.
    if (layerFound_ || (layerName_ && name != *layerName_))
        return skipElement();
    layerFound_ = true;
    chosenName_ = name;
    const std::optional<uint32_t> width = ParseUInt(a.value(QLatin1String("width")));
    const std::optional<uint32_t> height = ParseUInt(a.value(QLatin1String("height")));
    // The cells are a plain run of gids that buildMap cuts into rows of width_; a layer of another
    // width would come out sheared.
    if (width != uint32_t(width_) || height != uint32_t(height_))
        return fail(QStringLiteral("The layer %1 is %2 × %3 cells, the map %4 × %5.")
                        .arg(layerLabel())
                        .arg(a.value(QLatin1String("width")))
                        .arg(a.value(QLatin1String("height")))
                        .arg(width_)
                        .arg(height_));
    gids_.reserve(size_t(width_) * size_t(height_));
    const int depth = depth_;
    bool data = false;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth) {
            if (!data)
                return fail(QStringLiteral("The layer %1 has no data.").arg(layerLabel()));
            return true;
        }
        if (!xml_.isStartElement())
            continue;
        if (xml_.name() == QLatin1String("data")) {
            // A second block would add its cells behind those of the first.
            if (data)
                return fail(
                    QStringLiteral("The layer %1 has more than one <data>.").arg(layerLabel()));
            data = true;
            if (!readData())
                return false;
        } else if (!skipElement()) {
            return false;
        }
    }
    return false;
}

bool TmxReader::readData() {
    const QXmlStreamAttributes a = xml_.attributes();
    // Copied to a QString because it is still needed after many more tokens. An empty encoding
    // means one <tile> element per cell.
    const QString encoding = a.value(QLatin1String("encoding")).toString();
    const QString compression = a.value(QLatin1String("compression")).toString();
    const bool csv = encoding == QLatin1String("csv");
    const bool base64 = encoding == QLatin1String("base64");
    if (!csv && !base64 && !encoding.isEmpty())
        return fail(QStringLiteral("The layer %1 has data in the unknown encoding \"%2\".")
                        .arg(layerLabel(), encoding));
    // Comes before the general test so that the message can tell what to choose instead.
    if (compression == QLatin1String("zstd"))
        return fail(QStringLiteral("The layer %1 is compressed with zstd, which Brindle can't "
                                   "read; choose CSV or Base64 (zlib or gzip) as the tile layer "
                                   "format in Tiled's map properties.")
                        .arg(layerLabel()));
    // Compression goes only with base64: CSV or <tile> data that names one is refused too.
    if (!compression.isEmpty() &&
        (!base64 || (compression != QLatin1String("zlib") && compression != QLatin1String("gzip"))))
        return fail(QStringLiteral("The layer %1 has data in the unknown compression \"%2\".")
                        .arg(layerLabel(), compression));

    const int64_t cells = int64_t(width_) * height_;
    // Compressed data may be a little larger than the cells it holds, never twice as large.
    const qsizetype maxBase64 = qsizetype((cells * 4 * 2 + 256) / 3 * 4);
    // Collected over all text tokens, as the parser may hand out one text in several pieces, and
    // decoded once the element has ended.
    QByteArray base64Text;
    const int depth = depth_;
    while (next()) {
        if (xml_.isEndElement() && depth_ < depth)
            break;
        if (xml_.isCharacters()) {
            const QStringView text = xml_.text();
            if (csv) {
                if (!readCsv(text))
                    return false;
            } else if (base64) {
                for (QChar c : text) {
                    // Dropped here because the strict decoding in decodeBase64 stops at any
                    // character outside the alphabet, white space included.
                    if (IsXmlSpace(c))
                        continue;
                    if (base64Text.size() >= maxBase64)
                        return fail(QStringLiteral("The layer %1 holds more data than its %2 "
                                                   "cells can fill.")
                                        .arg(layerLabel())
                                        .arg(cells));
                    // "!" is not in the base64 alphabet, so the decoder refuses it. A bare cast
                    // would keep the low byte only and turn U+0141 into a valid "A".
                    base64Text.append(char(c.unicode() < 0x80 ? c.unicode() : '!'));
                }
            } else if (!xml_.isWhitespace()) {
                return fail(QStringLiteral("The layer %1 has text among its <tile> elements.")
                                .arg(layerLabel()));
            }
        } else if (xml_.isStartElement()) {
            // Tested before the general case below, to give the more useful reason.
            if (xml_.name() == QLatin1String("chunk"))
                return fail(QStringLiteral("The layer %1 is stored in chunks, as only infinite "
                                           "maps are.")
                                .arg(layerLabel()));
            if (csv || base64 || xml_.name() != QLatin1String("tile"))
                return fail(QStringLiteral("The layer %1 has an unexpected <%2> in its data.")
                                .arg(layerLabel())
                                .arg(xml_.name()));
            const QXmlStreamAttributes tile = xml_.attributes();
            // A <tile> without a gid is an empty cell.
            uint32_t gid = 0;
            if (tile.hasAttribute(QLatin1String("gid"))) {
                const std::optional<uint32_t> parsed = ParseUInt(tile.value(QLatin1String("gid")));
                if (!parsed)
                    return fail(QStringLiteral("The layer %1 has the tile gid \"%2\", not a "
                                               "number.")
                                    .arg(layerLabel())
                                    .arg(tile.value(QLatin1String("gid"))));
                gid = *parsed;
            }
            if (!addCell(gid) || !skipElement())
                return false;
        }
    }
    // Separates a failed next() from the end of <data>; the cells gathered so far must not be
    // judged in the first case.
    if (!error_.isEmpty())
        return false;
    // No comma follows the last number, so it is still pending in the csv members.
    if (csv && !finishCsv())
        return false;
    if (base64 && !decodeBase64(base64Text, compression))
        return false;
    // Too many cells have been refused by addCell or decodeBase64 before this, so only too few get
    // here, such as 99 for a 10 × 10 map.
    if (int64_t(gids_.size()) != cells)
        return fail(QStringLiteral("The layer %1 holds %2; a %3 × %4 map has %5.")
                        .arg(layerLabel(), Cells(int64_t(gids_.size())))
                        .arg(width_)
                        .arg(height_)
                        .arg(cells));
    return true;
}

bool TmxReader::addCell(uint32_t gid) {
    // Checked before the cell is stored, so gids_ never outgrows the map however long the data is.
    if (int64_t(gids_.size()) >= int64_t(width_) * height_)
        return fail(QStringLiteral("The layer %1 holds more cells than the %2 of a %3 × %4 map.")
                        .arg(layerLabel())
                        .arg(int64_t(width_) * height_)
                        .arg(width_)
                        .arg(height_));
    gids_.push_back(gid);
    return true;
}

// Numbers separated by commas, white space around them.
bool TmxReader::readCsv(QStringView text) {
    // The state lives in members because a number may be split between two tokens: "12" and then
    // "3" must give 123.
    for (QChar c : text) {
        if (c >= QLatin1Char('0') && c <= QLatin1Char('9')) {
            // Digits, then space, then a digit again: "1 2" is refused rather than read as 12.
            if (csvSpaced_)
                return fail(QStringLiteral("The layer %1 has CSV numbers without a comma between "
                                           "them.")
                                .arg(layerLabel()));
            // The value is at most 0xFFFFFFFF before this line, as the test after it sees to, so
            // the product can't overflow 64 bits.
            csvValue_ = csvValue_ * 10 + uint64_t(c.unicode() - '0');
            if (csvValue_ > 0xFFFFFFFFu)
                return fail(QStringLiteral("The layer %1 has a CSV number too large for a gid.")
                                .arg(layerLabel()));
            csvDigits_ = true;
        } else if (c == QLatin1Char(',')) {
            // Catches a leading comma and two commas in a row, with or without space between them.
            if (!csvDigits_)
                return fail(
                    QStringLiteral("The layer %1 has an empty CSV field.").arg(layerLabel()));
            if (!addCell(uint32_t(csvValue_)))
                return false;
            csvValue_ = 0;
            csvDigits_ = csvSpaced_ = false;
            csvComma_ = true;
        } else if (IsXmlSpace(c)) {
            // Space counts only after digits: "  5" is one number, and the space in "5 ,6" is
            // closed by the comma.
            csvSpaced_ = csvDigits_;
        } else {
            return fail(QStringLiteral("The layer %1 has the character \"%2\" in its CSV data.")
                            .arg(layerLabel(), QString(c)));
        }
    }
    return true;
}

bool TmxReader::finishCsv() {
    if (csvDigits_)
        return addCell(uint32_t(csvValue_));
    // The data ended in a comma, as in "1,2,". Data with neither digits nor commas passes here
    // with no cells, and the count in readData refuses it.
    if (csvComma_)
        return fail(QStringLiteral("The layer %1 has an empty CSV field.").arg(layerLabel()));
    return true;
}

bool TmxReader::decodeBase64(const QByteArray& text, const QString& compression) {
    // Without the abort option, Qt would skip characters that aren't base64 and decode the rest.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return fail(QStringLiteral("The layer %1 has data that isn't base64.").arg(layerLabel()));
    const int64_t cells = int64_t(width_) * height_;
    QByteArray bytes;
    if (compression.isEmpty()) {
        bytes = *decoded;
    } else {
        // Inflated into room for one byte more than the cells need, so that a stream that
        // would give more stops there.
        bytes = QByteArray(qsizetype(cells * 4 + 1), Qt::Uninitialized);
        // Zeroed, so that zlib finds null allocator pointers and uses its own.
        z_stream stream{};
        // 15 is the largest window, which can read streams made with any smaller one. Adding 16
        // makes zlib expect the gzip wrapper instead of its own.
        const int windowBits = compression == QLatin1String("gzip") ? 15 + 16 : 15;
        if (inflateInit2(&stream, windowBits) != Z_OK)
            return fail(QStringLiteral("The layer %1 can't be inflated.").arg(layerLabel()));
        // The cast is for zlib's older, non-const interface; inflate only reads its input.
        stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(decoded.decoded.constData()));
        // Fits uInt, as readData has bounded the text to 693,940 characters at most.
        stream.avail_in = uInt(decoded.decoded.size());
        stream.next_out = reinterpret_cast<Bytef*>(bytes.data());
        stream.avail_out = uInt(bytes.size());
        // One call is enough, as all the input and all the room for output are there at once.
        const int result = inflate(&stream, Z_FINISH);
        const uLong produced = stream.total_out;
        const uInt left = stream.avail_in;
        // Called before any of the returns below, so that zlib's memory is freed on failure too.
        // The fields of `stream` itself stay readable.
        inflateEnd(&stream);
        // zlib gives the same code when the input ends too early; only a full buffer means that
        // there was more to come.
        if (result == Z_BUF_ERROR && stream.avail_out == 0)
            return fail(QStringLiteral("The layer %1 inflates to more than its %2 cells.")
                            .arg(layerLabel())
                            .arg(cells));
        // `left` counts the bytes after the end of the stream, which are refused as well.
        if (result != Z_STREAM_END || left != 0)
            return fail(
                QStringLiteral("The layer %1 has damaged %2 data.").arg(layerLabel(), compression));
        bytes.truncate(qsizetype(produced));
    }
    // A stream of exactly one byte too many ends properly above and is caught here, as 17 % 4 is
    // 1. Too few whole cells pass and are refused by the count in readData.
    if (bytes.size() % 4 != 0 || bytes.size() / 4 > cells)
        return fail(QStringLiteral("The layer %1 holds %2 bytes of data; a %3 × %4 map has %5 "
                                   "cells of 4 bytes.")
                        .arg(layerLabel())
                        .arg(bytes.size())
                        .arg(width_)
                        .arg(height_)
                        .arg(cells));
    const auto* b = reinterpret_cast<const unsigned char*>(bytes.constData());
    // Each gid is four bytes, lowest first, whatever the byte order of the machine: 01 01 00 00 is
    // 257. The casts come before the shifts because a byte of 0x80 or more, as flipped tiles have,
    // would overflow an int when shifted by 24.
    for (qsizetype i = 0; i < bytes.size(); i += 4)
        gids_.push_back(uint32_t(b[i]) | uint32_t(b[i + 1]) << 8 | uint32_t(b[i + 2]) << 16 |
                        uint32_t(b[i + 3]) << 24);
    return true;
}

// Turns each character into the byte of the same value, so "é" (U+00E9) becomes 0xE9. `source`
// opens the message and says where the text came from. `name` is left alone on failure.
bool ToMapName(const QString& text, const QString& source, QByteArray& name, QString& error) {
    // The export is named after the map: an empty name would make it the hidden file ".z80".
    if (text.isEmpty()) {
        error = QStringLiteral("%1 gives an empty map name; a map needs one, as its export is "
                               "named after it.")
                    .arg(source);
        return false;
    }
    QByteArray bytes;
    bytes.reserve(text.size());
    for (QChar c : text) {
        // Must come before the control test, whose cast keeps only the low byte: U+010A would
        // otherwise be reported as a line feed.
        if (c.unicode() > 0xFF) {
            error = QStringLiteral("%1 holds the character %2, which a Brindle map name (8-bit, "
                                   "Latin-1) can't hold.")
                        .arg(source, Hex(c.unicode(), 4, "U+"));
            return false;
        }
        if (!IsAllowedNameByte(uchar(c.unicode()))) {
            error = QStringLiteral("%1 holds the control character %2, which a map name can't "
                                   "hold.")
                        .arg(source, Hex(c.unicode(), 2, "0x"));
            return false;
        }
        bytes.append(char(c.unicode()));
    }
    name = bytes;
    return true;
}

bool TmxReader::buildMap(const QString& fallbackName, MapDocument& doc) {
    // Reached only at the end of the file, when it is certain that no later layer matches.
    if (!layerFound_) {
        if (layerName_)
            return fail(QStringLiteral("The map has no tile layer named \"%1\".").arg(*layerName_));
        return fail(QStringLiteral("The map has no tile layer."));
    }
    QByteArray name;
    QString nameError;
    // The property wins whenever it is there. A bad one is an error, and the file name doesn't
    // step in for it.
    if (nameProperty_ ? !ToMapName(*nameProperty_, QStringLiteral("The map property \"name\""),
                                   name, nameError)
                      : !ToMapName(fallbackName, QStringLiteral("The file name"), name, nameError))
        return fail(nameError);

    // Sorted for the binary search below, as the file may list its tilesets in any order.
    std::vector<uint32_t> firstGids = firstGids_;
    std::sort(firstGids.begin(), firstGids.end());
    // Filled apart from doc, so a bad cell halfway through leaves the caller's document as it was.
    MapDocument read;
    ResetMapDocument(read, name, width_, height_);
    // An index into the sorted first gids, -1 until a cell that isn't empty settles which tileset
    // the map uses.
    int chosen = -1;
    qsizetype chosenCell = 0;
    // Column and row from 0: in a map 10 cells wide, index 13 is (3, 1).
    const auto cellText = [this](qsizetype i) {
        return QStringLiteral("(%1, %2)").arg(i % width_).arg(i / width_);
    };
    for (qsizetype i = 0; i < qsizetype(gids_.size()); ++i) {
        const uint32_t gid = gids_[size_t(i)];
        if (gid == 0)
            continue; // an empty cell: tile 0
        // Has to come before the lookup: every firstgid is below the flag bits, so a flipped gid
        // would pass as a huge tile number of the last tileset.
        if (gid & kFlagBits)
            return fail(QStringLiteral("Cell %1 of the layer %2 is flipped or rotated, which a "
                                       "Brindle map can't show.")
                            .arg(cellText(i), layerLabel()));
        // The tileset of a gid is the last one whose firstgid isn't above it. With first gids 1
        // and 101, gid 100 finds 101 and so belongs to index 0, while gid 101 finds the end and
        // belongs to index 1.
        const auto after = std::upper_bound(firstGids.begin(), firstGids.end(), gid);
        // Every firstgid is above this gid, or the map has no tileset at all.
        if (after == firstGids.begin())
            return fail(QStringLiteral("Cell %1 of the layer %2 holds gid %3, which no tileset "
                                       "of the map has.")
                            .arg(cellText(i), layerLabel())
                            .arg(gid));
        const int tileset = int(after - firstGids.begin()) - 1;
        if (chosen < 0) {
            chosen = tileset;
            // Kept for the message, which names both cells when a second tileset turns up.
            chosenCell = i;
        } else if (tileset != chosen) {
            return fail(QStringLiteral("Cell %1 of the layer %2 takes its tile from another "
                                       "tileset than cell %3; a Brindle map has one tileset.")
                            .arg(cellText(i), layerLabel(), cellText(chosenCell)));
        }
        // With firstgid 101, gid 105 is tile 4. Both numbers are below the flag bits, so the
        // difference fits an int32_t.
        read.tiles.at(int32_t(i % width_), int32_t(i / width_)) =
            int32_t(gid - firstGids[size_t(tileset)]);
    }
    doc = std::move(read);
    return true;
}

} // namespace

// All checks come before the first element is written, and tmx is assigned last, so a refused map
// leaves it untouched.
bool WriteTmx(const MapDocument& doc, const TmxTileset& tileset, QByteArray& tmx, QString* error) {
    if (doc.width < 1 || doc.height < 1 || doc.width > kMaxSide || doc.height > kMaxSide) {
        return Fail(error,
                    QStringLiteral("The map is %1 × %2 cells; a TMX map for Brindle has 1 to 255 "
                                   "columns and rows.")
                        .arg(doc.width)
                        .arg(doc.height));
    }
    for (char c : doc.name) {
        if (!IsAllowedNameByte(uchar(c))) {
            return Fail(error,
                        QStringLiteral("The map's name holds the control byte %1, which a TMX map "
                                       "can't carry.")
                            .arg(Hex(uchar(c), 2, "0x")));
        }
    }
    // Tiled cuts a tileset image into as many columns as its width holds, whatever the TMX
    // says: a wider bitmap would number its tiles differently from Brindle.
    if (tileset.imageSize.width() != kTileSize) {
        return Fail(error,
                    QStringLiteral("The tileset bitmap is %1 pixels wide; Tiled would cut it into "
                                   "more columns than one and number its tiles otherwise, so a TMX "
                                   "map needs a tileset 8 pixels wide.")
                        .arg(tileset.imageSize.width()));
    }
    // No image source: a path with bytes that are not UTF-8, which the XML can't hold.
    if (tileset.imageSource.isEmpty()) {
        return Fail(error, QStringLiteral("The tileset's file name is not UTF-8 text, which a TMX "
                                          "map can't refer to."));
    }
    // All bad cells are counted but only the first is remembered, so that the message can name one
    // and tell how many there are.
    int64_t bad = 0;
    int32_t badX = 0, badY = 0, badTile = 0;
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            const int32_t t = doc.tiles.valueOrZero(x, y);
            // Negative numbers are refused like those past the end. With a tileCount of 0 no cell
            // passes.
            if (t >= 0 && t < tileset.tileCount)
                continue;
            if (bad++ == 0) {
                badX = x;
                badY = y;
                badTile = t;
            }
        }
    }
    if (bad > 0) {
        // Keeps an empty tileset from being described as "tiles 0 to -1".
        const QString range = tileset.tileCount > 0
                                  ? QStringLiteral("tiles 0 to %1").arg(tileset.tileCount - 1)
                                  : QStringLiteral("no tiles");
        return Fail(error, QStringLiteral(
                               "Cell (%1, %2) holds tile %3, which the tileset (%4) doesn't have; "
                               "%5 in all hold no tile of the tileset.")
                               .arg(badX)
                               .arg(badY)
                               .arg(badTile)
                               .arg(range, Cells(bad)));
    }

    QByteArray out;
    QXmlStreamWriter xml(&out);
    xml.setAutoFormatting(true);
    xml.setAutoFormattingIndent(1);
    xml.writeStartDocument();
    xml.writeStartElement(QStringLiteral("map"));
    xml.writeAttribute(QStringLiteral("version"), QStringLiteral("1.8"));
    xml.writeAttribute(QStringLiteral("orientation"), QStringLiteral("orthogonal"));
    xml.writeAttribute(QStringLiteral("renderorder"), QStringLiteral("right-down"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(doc.width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(doc.height));
    xml.writeAttribute(QStringLiteral("tilewidth"), QString::number(kTileSize));
    xml.writeAttribute(QStringLiteral("tileheight"), QString::number(kTileSize));
    xml.writeAttribute(QStringLiteral("infinite"), QStringLiteral("0"));
    // One above the id 1 given to the only layer below.
    xml.writeAttribute(QStringLiteral("nextlayerid"), QStringLiteral("2"));
    xml.writeAttribute(QStringLiteral("nextobjectid"), QStringLiteral("1"));

    // readProperties looks for exactly this: a property called "name" directly under the map, with
    // its text in the value attribute.
    xml.writeStartElement(QStringLiteral("properties"));
    xml.writeStartElement(QStringLiteral("property"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("name"));
    // Each byte becomes the character of the same value, which ToMapName turns back into that byte
    // on reading.
    xml.writeAttribute(QStringLiteral("value"), QString::fromLatin1(doc.name));
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("tileset"));
    // gid 0 means an empty cell, so 1 is the lowest a tileset can start at. The + 1 on the cells
    // below belongs to this value; the two must change together.
    xml.writeAttribute(QStringLiteral("firstgid"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("tiles"));
    xml.writeAttribute(QStringLiteral("tilewidth"), QString::number(kTileSize));
    xml.writeAttribute(QStringLiteral("tileheight"), QString::number(kTileSize));
    xml.writeAttribute(QStringLiteral("tilecount"), QString::number(tileset.tileCount));
    // Follows from the width of 8 pixels checked above.
    xml.writeAttribute(QStringLiteral("columns"), QStringLiteral("1"));
    xml.writeStartElement(QStringLiteral("image"));
    xml.writeAttribute(QStringLiteral("source"), tileset.imageSource);
    xml.writeAttribute(QStringLiteral("width"), QString::number(tileset.imageSize.width()));
    xml.writeAttribute(QStringLiteral("height"), QString::number(tileset.imageSize.height()));
    xml.writeEndElement();
    xml.writeEndElement();

    xml.writeStartElement(QStringLiteral("layer"));
    xml.writeAttribute(QStringLiteral("id"), QStringLiteral("1"));
    xml.writeAttribute(QStringLiteral("name"), QStringLiteral("Tiles"));
    xml.writeAttribute(QStringLiteral("width"), QString::number(doc.width));
    xml.writeAttribute(QStringLiteral("height"), QString::number(doc.height));
    xml.writeStartElement(QStringLiteral("data"));
    xml.writeAttribute(QStringLiteral("encoding"), QStringLiteral("csv"));
    // As Tiled writes it: a line per row, a comma after every cell but the last.
    QString csv;
    // An estimate of three digits and a comma per cell, plus the line breaks: 260,356 characters
    // for 255 × 255 cells. Longer numbers only make the string grow.
    csv.reserve(doc.width * doc.height * 4 + doc.height + 1);
    csv += QLatin1Char('\n');
    for (int32_t y = 0; y < doc.height; ++y) {
        for (int32_t x = 0; x < doc.width; ++x) {
            // Tile 0 is written as 1, so no cell is written as empty. On reading, buildMap takes
            // the firstgid off again.
            csv += QString::number(doc.tiles.valueOrZero(x, y) + 1);
            // A 2 × 2 map of tile 0 gives the rows "1,1," and "1,1". A comma after the last cell
            // would be read back as an empty field and refused by finishCsv.
            if (x + 1 < doc.width || y + 1 < doc.height)
                csv += QLatin1Char(',');
        }
        csv += QLatin1Char('\n');
    }
    xml.writeCharacters(csv);
    xml.writeEndElement(); // data
    xml.writeEndElement(); // layer
    xml.writeEndElement(); // map
    xml.writeEndDocument();
    // The writer remembers an error once it has happened, so one test at the end covers all the
    // calls above.
    if (xml.hasError()) {
        return Fail(error, QStringLiteral("The TMX map could not be written."));
    }
    tmx = out;
    return true;
}

bool ReadTmx(const QByteArray& tmx, const QString& fallbackName,
             const std::optional<QString>& layerName, MapDocument& doc, QString* error) {
    // Comes first, so that an oversized file is refused before it is decoded and held in memory a
    // second time.
    if (tmx.size() > kTmxMaxBytes) {
        return Fail(error, QStringLiteral(
                               "The file is larger than %1 MiB, far more than a map of 255 × 255 "
                               "cells needs.")
                               .arg(kTmxMaxBytes / (1024 * 1024)));
    }
    QString text;
    bool utf8 = false;
    // The order matters: the markup walk needs the decoded text, and the parser must not start
    // before the walk has bounded its work.
    if (!DecodeXml(tmx, text, utf8, error) || !CheckMarkup(text, error))
        return false;
    // The chosen reader is built in place, without a copy or a move, which QXmlStreamReader, a
    // member of it, doesn't allow.
    TmxReader reader = utf8 ? TmxReader(tmx, layerName) : TmxReader(text, layerName);
    return reader.read(fallbackName, doc, error);
}

QString TmxImageSource(const QString& tmxPath, const QString& imagePath) {
    // An empty result is the sign that WriteTmx refuses with a message of its own.
    if (!QStringView(imagePath).isValidUtf16()) // bytes that are not UTF-8 (io/file_name.h)
        return QString();
    const QDir folder = QFileInfo(tmxPath).absoluteDir();
    // Made absolute first, so that a path relative to the working directory isn't taken as
    // relative to the TMX file's folder. TMX paths use forward slashes on every platform.
    return QDir::fromNativeSeparators(
        folder.relativeFilePath(QFileInfo(imagePath).absoluteFilePath()));
}

QString TmxFallbackName(const QString& tmxPath) {
    // Drops only the last suffix: "level.1.tmx" gives "level.1", where baseName would give
    // "level".
    return FileNameBytesAsLatin1(QFileInfo(tmxPath).completeBaseName());
}
