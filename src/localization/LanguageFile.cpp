/*
 * Turns a language file's bytes into lines and looks keys up in them. The encoding comes from a
 * leading byte-order mark, falling back to the system's 8-bit encoding. The decoded text is split
 * at CR, LF or CR LF, and each line is cut to kLanguageLineLimit characters. readLanguageFile does
 * this for a whole file, withoutCommentsAndEmptyLines filters the result, and translateFromLines
 * answers a key from it.
 */
#include "LanguageFile.h"

#include <QFile>
#include <QStringDecoder>

namespace orlin {

namespace {

struct TextEncoding {
    QStringConverter::Encoding encoding;
    qsizetype markLength;  // 0: no mark, the system's 8-bit encoding
};

TextEncoding encodingOf(const QByteArray &bytes)
{
    if (bytes.startsWith("\xFF\xFE"))
        return {QStringConverter::Utf16LE, 2};
    if (bytes.startsWith("\xFE\xFF"))
        return {QStringConverter::Utf16BE, 2};
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return {QStringConverter::Utf8, 3};
    return {QStringConverter::System, 0};
}

QString decodeText(const QByteArray &bytes)
{
    const TextEncoding found = encodingOf(bytes);
    // The mark is cut off here; a second mark behind it is text and stays.
    QStringDecoder decoder(found.encoding, QStringConverter::Flag::ConvertInitialBom);
    return decoder.decode(QByteArrayView(bytes).sliced(found.markLength));
}

}  // namespace

QStringList decodeLanguageLines(const QByteArray &bytes)
{
    const QString text = decodeText(bytes);
    QStringList lines;
    const qsizetype n = text.size();
    qsizetype i = 0;
    // Each line end is one CR, one LF, or CR then LF. So "a" CR LF "b" LF gives "a" and "b", while
    // "a" LF CR "b" gives "a", an empty line and "b". A final line end adds no empty line, and
    // empty text gives no lines.
    while (i < n) {
        const qsizetype start = i;
        while (i < n && text.at(i) != u'\r' && text.at(i) != u'\n')
            ++i;
        lines << text.mid(start, std::min(i - start, kLanguageLineLimit));
        if (i < n && text.at(i) == u'\r')
            ++i;
        if (i < n && text.at(i) == u'\n')
            ++i;
    }
    return lines;
}

std::optional<QStringList> readLanguageFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return decodeLanguageLines(bytes);
}

QStringList withoutCommentsAndEmptyLines(const QStringList &lines)
{
    QStringList kept;
    kept.reserve(lines.size());
    for (const QString &line : lines) {
        // A line of blanks is kept, and so is one whose "//" comes after leading blanks.
        if (!line.isEmpty() && !line.startsWith(QLatin1String("//")))
            kept << line;
    }
    return kept;
}

QString translateFromLines(const QStringList &lines, const QString &key)
{
    const QString prefix = key + u'=';
    for (const QString &line : lines) {
        if (!line.startsWith(prefix))
            continue;
        // The first matching line wins; an empty value falls back to the key, as does no match at
        // all.
        const QString value = line.mid(line.indexOf(u'=') + 1);
        return value.isEmpty() ? key : value;
    }
    return key;
}

}  // namespace orlin
