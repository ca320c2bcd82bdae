// The language files the program ships (src/localization/Languages): the
// translation template holds every key of the message table with its English
// text, and each translation names its language, covers every key and keeps
// what the program fills in or relies on (placeholders, the dots of items
// that open a window).

#include "localization/LanguageFile.h"
#include "localization/MessageTable.h"
#include "localization/UiTexts.h"

#include <QDir>
#include <QFile>
#include <QMap>
#include <QRegularExpression>
#include <QSet>
#include <QStringDecoder>

#include <gtest/gtest.h>

#ifndef ORLIN_LANGUAGES_DIR
#error "ORLIN_LANGUAGES_DIR must name the source folder of the language files"
#endif

using namespace orlin;

namespace {

struct ShippedLanguage {
    const char *file;
    const char *name;  // as the title line names it
    int id;            // primary language id
};

const ShippedLanguage kShipped[] = {
    {"Vendrel_Ger.txt", "German", 7},
    {"Vendrel_Fre.txt", "French", 12},
    {"Vendrel_Spa.txt", "Spanish", 10},
    {"Vendrel_Rus.txt", "Russian", 25},
};

const char kTemplateFile[] = "Vendrel_000.tx_";

QString pathOf(const char *file) { return QDir(QStringLiteral(ORLIN_LANGUAGES_DIR)).filePath(QString::fromLatin1(file)); }

QByteArray bytesOf(const char *file)
{
    QFile f(pathOf(file));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

QStringList linesOf(const char *file)
{
    const std::optional<QStringList> lines = readLanguageFile(pathOf(file));
    return lines ? *lines : QStringList();
}

QStringList tableKeys()
{
    QStringList keys;
    for (const MessageEntry &e : messageTable())
        keys << QString::fromLatin1(e.key);
    return keys;
}

// The entry lines of a file in file order: key and value. An entry line
// starts with a key (letters, digits, "_") directly followed by "="; the
// language id line is not a text.
struct Entry {
    QString key;
    QString value;
};

std::vector<Entry> entriesOf(const QStringList &lines)
{
    static const QRegularExpression entryLine(QStringLiteral("^([A-Za-z0-9_]+)=(.*)$"));
    std::vector<Entry> entries;
    for (const QString &line : withoutCommentsAndEmptyLines(lines)) {
        const QRegularExpressionMatch m = entryLine.match(line);
        if (m.hasMatch() && m.captured(1) != QLatin1String("priLangId"))
            entries.push_back({m.captured(1), m.captured(2)});
    }
    return entries;
}

QStringList keysOf(const std::vector<Entry> &entries)
{
    QStringList keys;
    for (const Entry &e : entries)
        keys << e.key;
    return keys;
}

QStringList duplicates(const QStringList &keys)
{
    QSet<QString> seen;
    QStringList twice;
    for (const QString &key : keys) {
        if (seen.contains(key))
            twice << key;
        seen.insert(key);
    }
    return twice;
}

QStringList sorted(QStringList list)
{
    list.sort();
    return list;
}

// The placeholders the program fills in (%f1; $n, $p and $t of the header)
// and bare percent signs, each as often as it occurs.
QMap<QString, int> placeholdersOf(const QString &text)
{
    static const QRegularExpression token(QStringLiteral("%[A-Za-z][A-Za-z0-9]*|\\$[A-Za-z]|%"));
    QMap<QString, int> found;
    for (QRegularExpressionMatchIterator it = token.globalMatch(text); it.hasNext();)
        ++found[it.next().captured(0)];
    return found;
}

// The id line as the program reads it: the first of the first four lines
// that holds "priLangId=" must begin with it; the two characters after it,
// blanks trimmed, are the id. 0 when there is none.
int declaredId(const QStringList &lines)
{
    const QString marker = QStringLiteral("priLangId=");
    for (qsizetype i = 0; i < std::min<qsizetype>(4, lines.size()); ++i) {
        const QString &line = lines.at(i);
        if (!line.contains(marker))
            continue;
        if (!line.startsWith(marker))
            return 0;
        bool ok = false;
        const int id = line.mid(marker.size(), 2).trimmed().toInt(&ok);
        return ok ? id : 0;
    }
    return 0;
}

void expectUtf8WithMarkAndCrLf(const char *file)
{
    SCOPED_TRACE(file);
    const QByteArray bytes = bytesOf(file);
    ASSERT_FALSE(bytes.isEmpty()) << "missing or empty: " << qPrintable(pathOf(file));
    EXPECT_TRUE(bytes.startsWith("\xEF\xBB\xBF")) << "no UTF-8 byte-order mark";
    EXPECT_TRUE(bytes.endsWith("\r\n")) << "the last line has no CR LF";
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        if (bytes.at(i) == '\n') {
            ASSERT_TRUE(i > 0 && bytes.at(i - 1) == '\r') << "a line ends with LF alone at byte " << i;
        } else if (bytes.at(i) == '\r') {
            ASSERT_TRUE(i + 1 < bytes.size() && bytes.at(i + 1) == '\n') << "a line ends with CR alone at byte " << i;
        }
    }
    const QByteArray text = bytes.mid(3);
    QStringDecoder decoder(QStringConverter::Utf8);
    const QString decoded = decoder.decode(text);
    EXPECT_FALSE(decoder.hasError()) << "not valid UTF-8";
    EXPECT_FALSE(decoded.startsWith(QChar(0xFEFF))) << "a second byte-order mark";
    for (const QString &line : decoded.split(QStringLiteral("\r\n")))
        EXPECT_LE(line.size(), kLanguageLineLimit);
}

}  // namespace

TEST(TranslationTemplate, IsUtf8WithAMarkAndCrLfLineEnds) { expectUtf8WithMarkAndCrLf(kTemplateFile); }

TEST(TranslationTemplate, HasItsTitleAndTheCommentedIdLineWithinTheFirstFourLinesWithoutNotes)
{
    const QStringList lines = linesOf(kTemplateFile);
    ASSERT_FALSE(lines.isEmpty());
    EXPECT_EQ(lines.first(), QStringLiteral("[Orlin Contact Sheet v.1.3 - Template]"));
    QStringList withoutNotes;
    for (const QString &line : lines) {
        if (!line.contains(QLatin1String("////")))
            withoutNotes << line;
    }
    EXPECT_TRUE(withoutNotes.mid(0, 4).contains(QStringLiteral("//priLangId=XX"))) << "first four lines: "
                                                                                    << qPrintable(withoutNotes.mid(0, 4).join(" | "));
    // The template names no language of its own.
    EXPECT_EQ(declaredId(lines), 0);
    // Its notes are for the translator and go away on export: they hold no
    // entry line the program would read.
    for (const QString &line : lines) {
        if (line.contains(QLatin1String("////"))) {
            EXPECT_TRUE(line.startsWith(QLatin1String("//"))) << qPrintable(line);
        }
    }
}

TEST(TranslationTemplate, HoldsExactlyTheKeysOfTheMessageTableInTableOrder)
{
    const std::vector<Entry> entries = entriesOf(linesOf(kTemplateFile));
    const QStringList keys = keysOf(entries);
    EXPECT_TRUE(duplicates(keys).isEmpty()) << qPrintable(duplicates(keys).join(", "));
    const QSet<QString> inTemplate(keys.begin(), keys.end());
    const QStringList table = tableKeys();
    const QSet<QString> inTable(table.begin(), table.end());
    EXPECT_TRUE((inTable - inTemplate).isEmpty()) << "missing from the template: "
                                                 << qPrintable(QStringList((inTable - inTemplate).values()).join(", "));
    EXPECT_TRUE((inTemplate - inTable).isEmpty()) << "not in the message table: "
                                                 << qPrintable(QStringList((inTemplate - inTable).values()).join(", "));
    EXPECT_EQ(keys, table);
}

TEST(TranslationTemplate, ReadAsALanguageFileGivesTheEnglishTexts)
{
    // The values are written as a language file carries them: the program
    // completes msg_PrName, msgColors and msgAbout, so read through the
    // program's own lookup every key shows its English text.
    const QStringList lines = withoutCommentsAndEmptyLines(linesOf(kTemplateFile));
    for (const MessageEntry &e : messageTable()) {
        const QString key = QString::fromLatin1(e.key);
        SCOPED_TRACE(e.key);
        EXPECT_EQ(composeTranslatedText(key, translateFromLines(lines, key)), QString::fromUtf16(e.english));
    }
}

TEST(ShippedLanguages, TheFolderHoldsTheTemplateAndOneFileForEachShippedLanguage)
{
    const QDir dir(QStringLiteral(ORLIN_LANGUAGES_DIR));
    QStringList expected;
    for (const ShippedLanguage &language : kShipped)
        expected << QString::fromLatin1(language.file);
    EXPECT_EQ(sorted(dir.entryList({QStringLiteral("Vendrel_*.txt")}, QDir::Files)), sorted(expected));
    EXPECT_TRUE(dir.exists(QString::fromLatin1(kTemplateFile)));
}

TEST(ShippedLanguages, AreUtf8WithAMarkAndCrLfLineEnds)
{
    for (const ShippedLanguage &language : kShipped)
        expectUtf8WithMarkAndCrLf(language.file);
}

TEST(ShippedLanguages, NameTheirLanguageInTheTitleAndTheIdLine)
{
    for (const ShippedLanguage &language : kShipped) {
        SCOPED_TRACE(language.file);
        const QStringList lines = linesOf(language.file);
        ASSERT_GE(lines.size(), 2);
        EXPECT_EQ(lines.at(0), QStringLiteral("[Orlin Contact Sheet v.1.3 - %1]").arg(QLatin1String(language.name)));
        EXPECT_EQ(lines.at(1), QStringLiteral("priLangId=%1").arg(language.id, 2, 10, QLatin1Char('0')));
        EXPECT_EQ(declaredId(lines), language.id);
    }
}

TEST(ShippedLanguages, TranslateEveryKeyOfTheTemplateOnceAndNoOther)
{
    const QStringList table = tableKeys();
    const QSet<QString> inTable(table.begin(), table.end());
    for (const ShippedLanguage &language : kShipped) {
        SCOPED_TRACE(language.file);
        const std::vector<Entry> entries = entriesOf(linesOf(language.file));
        const QStringList keys = keysOf(entries);
        EXPECT_TRUE(duplicates(keys).isEmpty()) << qPrintable(duplicates(keys).join(", "));
        const QSet<QString> inFile(keys.begin(), keys.end());
        EXPECT_TRUE((inTable - inFile).isEmpty())
            << "missing: " << qPrintable(QStringList((inTable - inFile).values()).join(", "));
        EXPECT_TRUE((inFile - inTable).isEmpty())
            << "not in the message table: " << qPrintable(QStringList((inFile - inTable).values()).join(", "));
        for (const Entry &e : entries) {
            EXPECT_FALSE(e.value.trimmed().isEmpty()) << "empty value of " << qPrintable(e.key);
            EXPECT_EQ(e.value, e.value.trimmed()) << "blanks around the value of " << qPrintable(e.key);
        }
        // The program finds every key in the file.
        const QStringList read = withoutCommentsAndEmptyLines(linesOf(language.file));
        for (const QString &key : table)
            EXPECT_NE(translateFromLines(read, key), key) << qPrintable(key);
    }
}

TEST(ShippedLanguages, KeepThePlaceholdersAndTheDotsOfTheEnglishTexts)
{
    for (const ShippedLanguage &language : kShipped) {
        SCOPED_TRACE(language.file);
        const QStringList read = withoutCommentsAndEmptyLines(linesOf(language.file));
        for (const MessageEntry &e : messageTable()) {
            const QString key = QString::fromLatin1(e.key);
            const QString english = QString::fromUtf16(e.english);
            const QString translated = translateFromLines(read, key);
            SCOPED_TRACE(e.key);
            const QMap<QString, int> wanted = placeholdersOf(english);
            const QMap<QString, int> found = placeholdersOf(translated);
            for (auto it = wanted.cbegin(); it != wanted.cend(); ++it) {
                EXPECT_GE(found.value(it.key()), it.value())
                    << qPrintable(it.key()) << " lost in: " << qPrintable(translated);
            }
            if (english.endsWith(QLatin1String("..."))) {
                EXPECT_TRUE(translated.endsWith(QLatin1String("..."))) << qPrintable(translated);
            }
        }
    }
}

TEST(ShippedLanguages, LeaveToTheProgramWhatItAddsToTheComposedTexts)
{
    // msg_PrName follows "Orlin - ", msgAbout is followed by
    // " Orlin Contact Sheet", msgColors gets a blank on either side.
    for (const ShippedLanguage &language : kShipped) {
        SCOPED_TRACE(language.file);
        const QStringList read = withoutCommentsAndEmptyLines(linesOf(language.file));
        EXPECT_FALSE(translateFromLines(read, QStringLiteral("msg_PrName")).contains(QLatin1String("Orlin")));
        EXPECT_FALSE(translateFromLines(read, QStringLiteral("msgAbout")).contains(QLatin1String("Orlin")));
        const QString colours = translateFromLines(read, QStringLiteral("msgColors"));
        EXPECT_EQ(colours, colours.trimmed());
    }
}
