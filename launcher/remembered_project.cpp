#include "launcher/remembered_project.h"

#include "io/regular_file.h"
#include "io/safe_file.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QByteArray kKeyLine = "last%20project=";
const QByteArray kByteArrayStart = "@ByteArray(";

bool IsHexDigit(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

int HexValue(char c) {
    return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10;
}

// The character code of the escape whose letter stands at `text[i]`, after its backslash:
// \xH to \xHHHH, \0 and octal digits, \n and the like, and any other character for itself.
// `i` ends at the escape's last character.
int EscapeCode(const QByteArray& text, qsizetype& i) {
    const char e = text[i];
    switch (e) {
    case 'a':
        return '\a';
    case 'b':
        return '\b';
    case 'f':
        return '\f';
    case 'n':
        return '\n';
    case 'r':
        return '\r';
    case 't':
        return '\t';
    case 'v':
        return '\v';
    case 'x': {
        int code = 0;
        int digits = 0;
        while (digits < 4 && i + 1 < text.size() && IsHexDigit(text[i + 1])) {
            code = code * 16 + HexValue(text[++i]);
            ++digits;
        }
        return code;
    }
    default:
        if (e >= '0' && e <= '7') {
            int code = e - '0';
            while (i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '7' && code < 0x100)
                code = code * 8 + (text[++i] - '0');
            return code;
        }
        return uchar(e); // \\ \" \' \? \; \, \= and any other stand for themselves
    }
}

// A value as Qt's settings class writes it: in double quotes or not, with its backslash
// escapes (\xH to \xHHHH, \0 and octal digits, \n and the like). Unquoted, a ';' begins a
// comment and the blanks after the value are not part of it. Characters come back as the
// bytes of their Latin-1 codes; empty for a character beyond that, which no folder written
// as @ByteArray holds.
QByteArray UnescapeValue(const QByteArray& text, bool* ok) {
    QByteArray out;
    bool quoted = false;
    qsizetype lastKept = 0; // the length of `out` up to its last quoted or escaped byte
    *ok = true;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '"') {
            quoted = !quoted;
            lastKept = out.size();
            continue;
        }
        if (!quoted && c == ';')
            break;
        if (c != '\\') {
            out += c;
            if (quoted)
                lastKept = out.size();
            continue;
        }
        if (++i >= text.size())
            break;
        const int code = EscapeCode(text, i);
        if (code > 0xFF) {
            *ok = false;
            return QByteArray();
        }
        out += char(code);
        lastKept = out.size();
    }
    // Blanks after an unquoted value are not part of it.
    while (out.size() > lastKept && (out.endsWith(' ') || out.endsWith('\t')))
        out.chop(1);
    return out;
}

} // namespace

QByteArray ParseRememberedProject(const QByteArray& contents) {
    bool inGeneral = false;
    for (const QByteArray& rawLine : contents.split('\n')) {
        const QByteArray line = rawLine.trimmed();
        if (line.startsWith('[')) {
            inGeneral = line == "[General]";
            continue;
        }
        if (!inGeneral || !line.startsWith(kKeyLine))
            continue;
        bool ok = false;
        const QByteArray value = UnescapeValue(line.mid(kKeyLine.size()).trimmed(), &ok);
        if (!ok || !value.startsWith(kByteArrayStart) || !value.endsWith(')'))
            return QByteArray();
        const QByteArray folder = value.mid(kByteArrayStart.size()).chopped(1);
        if (!folder.startsWith('/') || folder.contains('\0'))
            return QByteArray();
        return folder;
    }
    return QByteArray();
}

QByteArray RememberedProjectContents(const QByteArray& folder) {
    QByteArray value;
    bool afterHex = false;
    for (const char c : folder) {
        const uchar u = uchar(c);
        if (u < 0x20 || u >= 0x7F || (afterHex && IsHexDigit(c))) {
            // Two digits always; a hex digit right after is escaped too, as the reader would
            // take it as part of the number.
            value += "\\x" + QByteArray::number(u, 16).rightJustified(2, '0');
            afterHex = true;
            continue;
        }
        if (c == '\\' || c == '"')
            value += '\\';
        value += c;
        afterHex = false;
    }
    return "[General]\n" + kKeyLine + '"' + kByteArrayStart + value + ")\"\n";
}

QByteArray ReadRememberedProject(const QString& path) {
    QFile file(path);
    if (!OpenRegularFile(file))
        return QByteArray();
    const QByteArray contents = file.read(kRememberedProjectMaxBytes + 1);
    if (file.error() != QFileDevice::NoError || contents.size() > kRememberedProjectMaxBytes)
        return QByteArray();
    return ParseRememberedProject(contents);
}

bool WriteRememberedProject(const QString& path, const QByteArray& folder, QString* error) {
    QDir().mkpath(QFileInfo(path).absolutePath());
    const QByteArray contents = RememberedProjectContents(folder);
    return WriteFileSafely(
        path, [&contents](QIODevice& device) { return device.write(contents) == contents.size(); },
        error);
}
