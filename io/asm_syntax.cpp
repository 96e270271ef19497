#include "io/asm_syntax.h"

#include "io/error.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

struct SyntaxForm {
    const char* name;
    const char* extension;
    const char* lineEnd;
    const char* dataLine; // what begins a line of items
    const char* hexPrefix;
    const char* separator; // between two items on a line
    qsizetype maxLabel;    // 0: no limit
    const char* labelTool; // who keeps that many characters apart
};

// In the order of AsmSyntax. sdasz80 (SDCC 4.2) keeps 255 characters of a name apart and
// stops at more; SDCC puts "_" before a C name in its assembler output, so a C name keeps 254.
constexpr std::array<SyntaxForm, 4> kForms = {{
    {"dot", ".z80", "\r\n", "\t.db ", "$", ",", 0, ""},
    {"db", ".asm", "\n", "\tdb ", "$", ",", 0, ""},
    {"sdas", ".s", "\n", "\t.db ", "0x", ",", 255, "sdasz80"},
    {"c", ".c", "\n", "\t", "0x", ", ", 254, "SDCC"},
}};

const SyntaxForm& Form(AsmSyntax syntax) {
    return kForms[size_t(syntax)];
}

bool LabelByte(char c) {
    return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_';
}

// How a reason shows a byte a label can't hold: a printable one as itself, others by code.
QString Shown(unsigned char u) {
    if ((u > 0x20 && u < 0x7F) || u > 0xA0)
        return QStringLiteral("\"%1\"").arg(QChar(u));
    return QStringLiteral("the byte 0x%1")
        .arg(QString::number(u, 16).toUpper().rightJustified(2, QLatin1Char('0')));
}

char UpperAscii(char c) {
    return c >= 'a' && c <= 'z' ? char(c - 0x20) : c;
}

} // namespace

QStringList AsmSyntaxNames() {
    QStringList names;
    for (const SyntaxForm& form : kForms)
        names << QLatin1String(form.name);
    return names;
}

bool AsmSyntaxFromName(const QString& name, AsmSyntax* syntax) {
    for (size_t i = 0; i < kForms.size(); ++i)
        if (name == QLatin1String(kForms[i].name)) {
            *syntax = AsmSyntax(i);
            return true;
        }
    return false;
}

QString AsmSyntaxName(AsmSyntax syntax) {
    return QLatin1String(Form(syntax).name);
}

QString AsmFileExtension(AsmSyntax syntax) {
    return QLatin1String(Form(syntax).extension);
}

QByteArray AsmLineEnd(AsmSyntax syntax) {
    return Form(syntax).lineEnd;
}

QByteArray LowerLabelName(const QByteArray& name) {
    QByteArray label = name;
    for (char& c : label) {
        const auto u = static_cast<unsigned char>(c);
        if ((u >= 'A' && u <= 'Z') || (u >= 0xC0 && u <= 0xDE && u != 0xD7))
            c = char(u + 0x20);
        else if (u == ' ')
            c = '_';
    }
    return label;
}

bool AsmMapLabel(AsmSyntax syntax, const QByteArray& name, QByteArray* label, QString* error) {
    const QByteArray made = "map_" + LowerLabelName(name);
    if (syntax != AsmSyntax::Dot) {
        const SyntaxForm& form = Form(syntax);
        // The name's own byte is named: a capital as the user typed it.
        for (qsizetype i = 4; i < made.size(); ++i)
            if (!LabelByte(made[i]))
                return Fail(error, kLabelCharacterReason.arg(
                                       QString::fromLatin1(name), AsmSyntaxName(syntax),
                                       Shown(static_cast<unsigned char>(name[i - 4]))));
        if (form.maxLabel > 0 && made.size() > form.maxLabel)
            return Fail(error,
                        kLabelTooLongReason.arg(QString::fromLatin1(name), AsmSyntaxName(syntax))
                            .arg(made.size())
                            .arg(form.maxLabel)
                            .arg(QLatin1String(form.labelTool)));
    }
    *label = made;
    return true;
}

QByteArray AsmLabelKey(AsmSyntax syntax, const QByteArray& label) {
    QByteArray key = label;
    if (syntax == AsmSyntax::Dot)
        for (char& c : key)
            c = UpperAscii(c);
    return key;
}

namespace {

// What stands above the data lines: the label and, in C, the array's opening.
QByteArray DataHead(AsmSyntax syntax, const QByteArray& label, const QByteArray& lineEnd) {
    if (syntax == AsmSyntax::Sdas)
        return "\t.globl " + label + lineEnd + label + "::" + lineEnd;
    if (syntax == AsmSyntax::C)
        return "const unsigned char " + label + "[] = {" + lineEnd;
    return label + ':' + lineEnd;
}

// Writes the data lines of `bytes` from `p`, which has room for them, `firstLine` bytes on
// the first when it is above 0, `perLine` on each other; returns the end of what it wrote.
char* PutDataLines(char* p, AsmSyntax syntax, QByteArrayView bytes, qsizetype perLine,
                   qsizetype firstLine) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    const SyntaxForm& form = Form(syntax);
    const QByteArrayView end(form.lineEnd);
    const QByteArrayView lineStart(form.dataLine);
    const QByteArrayView prefix(form.hexPrefix);
    const QByteArrayView separator(form.separator);
    const bool c = syntax == AsmSyntax::C;
    const auto put = [&p](QByteArrayView part) {
        std::memcpy(p, part.data(), size_t(part.size()));
        p += part.size();
    };
    qsizetype at = 0;
    while (at < bytes.size()) {
        const qsizetype count =
            std::min(bytes.size() - at, at == 0 && firstLine > 0 ? firstLine : perLine);
        put(lineStart);
        for (qsizetype i = at; i < at + count; ++i) {
            if (i > at)
                put(separator);
            const auto u = static_cast<unsigned char>(bytes[i]);
            put(prefix);
            *p++ = kDigits[u >> 4];
            *p++ = kDigits[u & 0xf];
        }
        at += count;
        if (c && at < bytes.size()) // a C list: a comma between lines too
            *p++ = ',';
        put(end);
    }
    if (c) {
        put("};");
        put(end);
    }
    return p;
}

} // namespace

QByteArray AsmDataText(AsmSyntax syntax, const QByteArray& label, QByteArrayView bytes,
                       qsizetype perLine, qsizetype firstLine) {
    const SyntaxForm& form = Form(syntax);
    const QByteArrayView end(form.lineEnd);
    const QByteArrayView lineStart(form.dataLine);
    const QByteArrayView prefix(form.hexPrefix);
    const QByteArrayView separator(form.separator);
    perLine = std::max<qsizetype>(perLine, 1);

    QByteArray text = DataHead(syntax, label, form.lineEnd);
    // The items are written straight into a buffer of the largest size they can take: this
    // runs for every cell of a map.
    const qsizetype lines = bytes.size() / perLine + 2;
    const qsizetype head = text.size();
    text.resize(head + bytes.size() * (separator.size() + prefix.size() + 2) +
                lines * (lineStart.size() + 1 + end.size()) + 2 + end.size());
    const char* p = PutDataLines(text.data() + head, syntax, bytes, perLine, firstLine);
    text.resize(p - text.constData());
    return text;
}
