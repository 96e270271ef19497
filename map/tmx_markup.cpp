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

namespace {

bool IsNameEnd(QChar c) {
    return IsXmlSpace(c) || c == QLatin1Char('>') || c == QLatin1Char('/') ||
           c == QLatin1Char('<') || c == QLatin1Char('=') || c == QLatin1Char('"') ||
           c == QLatin1Char('\'');
}

// One walk over the markup. Each step returns where the walk goes on, or kStop: at malformed
// markup (the reader reports it) or at a refusal, which refusal_ then holds.
class MarkupWalk {
  public:
    explicit MarkupWalk(QStringView xml) : xml_(xml), n_(xml.size()) {}

    bool run(QString* error) {
        for (qsizetype i = xml_.indexOf(QLatin1Char('<')); i >= 0 && i < n_;
             i = xml_.indexOf(QLatin1Char('<'), i)) {
            i = tag(i);
            if (i == kStop)
                break;
        }
        return refusal_.isEmpty() || Fail(error, refusal_);
    }

  private:
    static constexpr qsizetype kStop = -1;

    qsizetype refuse(const QString& reason) {
        refusal_ = reason;
        return kStop;
    }
    qsizetype skipTo(qsizetype from, QStringView end) const {
        const qsizetype at = end.size() == 1 ? xml_.indexOf(end[0], from) : xml_.indexOf(end, from);
        return at < 0 ? n_ : at + end.size();
    }
    qsizetype skipSpace(qsizetype at) const {
        while (at < n_ && IsXmlSpace(xml_[at]))
            ++at;
        return at;
    }
    qsizetype skipName(qsizetype at) const {
        while (at < n_ && !IsNameEnd(xml_[at]))
            ++at;
        return at;
    }

    // The tag at `i`: an end tag, a processing instruction, a comment, CDATA, a DTD or a start
    // tag.
    qsizetype tag(qsizetype i) {
        const QChar next = i + 1 < n_ ? xml_[i + 1] : QChar();
        if (next == QLatin1Char('/')) {
            --depth_;
            return skipTo(i + 2, u">");
        }
        if (next == QLatin1Char('?'))
            return skipTo(i + 2, u"?>");
        if (next != QLatin1Char('!'))
            return startTag(i);
        const QStringView rest = xml_.sliced(i);
        if (rest.startsWith(u"<!--"))
            return skipTo(i + 4, u"-->");
        if (rest.startsWith(u"<![CDATA["))
            return skipTo(i + 9, u"]]>");
        if (rest.startsWith(u"<!DOCTYPE"))
            return refuse(kTmxDtdRefused);
        return kStop; // malformed
    }

    // A start tag: its name, then name="value" pairs up to ">" or "/>".
    qsizetype startTag(qsizetype i) {
        qsizetype at = skipName(i + 1);
        lookups_ = xml_.sliced(i + 1, at - i - 1).contains(QLatin1Char(':'));
        attributes_ = 0;
        nameChars_ = 0;
        if (++depth_ > kMaxDepth)
            return refuse(kTmxTooDeep.arg(kMaxDepth));
        for (;;) {
            at = skipSpace(at);
            if (at >= n_)
                return kStop;
            if (xml_[at] == QLatin1Char('>')) {
                ++at;
                break;
            }
            if (xml_[at] == QLatin1Char('/')) {
                if (at + 1 >= n_ || xml_[at + 1] != QLatin1Char('>'))
                    return kStop;
                at += 2;
                --depth_; // an empty element ends where it starts
                break;
            }
            at = attribute(at);
            if (at == kStop)
                return kStop;
        }
        return countTag(at);
    }

    // One name="value" pair of a start tag.
    qsizetype attribute(qsizetype at) {
        const qsizetype start = at;
        at = skipName(at);
        if (at == start)
            return kStop;
        const QStringView name = xml_.sliced(start, at - start);
        if (++attributes_ > kMaxAttributes)
            return refuse(kTmxTooManyAttributes.arg(kMaxAttributes));
        nameChars_ += name.size();
        if (name.startsWith(u"xmlns") && (name.size() == 5 || name[5] == QLatin1Char(':')))
            ++declarations_;
        else if (name.contains(QLatin1Char(':')))
            ++lookups_;
        at = skipSpace(at);
        if (at >= n_ || xml_[at] != QLatin1Char('='))
            return kStop;
        at = skipSpace(at + 1);
        if (at >= n_ || (xml_[at] != QLatin1Char('"') && xml_[at] != QLatin1Char('\'')))
            return kStop;
        const qsizetype close = xml_.indexOf(xml_[at], at + 1);
        return close < 0 ? kStop : close + 1;
    }

    // The bounds on the whole file, once a start tag ending at `end` was read.
    qsizetype countTag(qsizetype end) {
        items_ += 1 + attributes_;
        static_assert(kMaxMarkupItems == 1000000, "the text names the bound");
        if (items_ > kMaxMarkupItems)
            return refuse(kTmxTooManyItems);
        work_ += attributes_ * nameChars_ + lookups_ * (declarations_ + 2);
        if (work_ > kMaxAttributeWork)
            return refuse(kTmxTooMuchAttributeWork);
        return end;
    }

    QStringView xml_;
    qsizetype n_;
    QString refusal_;
    int64_t work_ = 0;
    int64_t items_ = 0;
    int depth_ = 0;
    int64_t declarations_ = 0; // xmlns attributes so far: at most this many are in scope
    // Of the start tag being read:
    int64_t lookups_ = 0; // prefixed names, each looked up among the declarations
    int64_t attributes_ = 0;
    int64_t nameChars_ = 0;
};

} // namespace

bool CheckMarkup(QStringView xml, QString* error) {
    return MarkupWalk(xml).run(error);
}

} // namespace tmx
