// The language-file reader, on a file's bytes: decoding (byte-order marks,
// the 8-bit fallback, line ends, the line limit), the language id a file
// names, and the lookup of every key of the message table, as the program
// does when a language is chosen.

#include "FuzzCheck.h"
#include "LanguageCatalog.h"
#include "LanguageFile.h"
#include "MessageTable.h"

#include <QByteArray>
#include <QStringList>

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    using namespace orlin;
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char *>(data), qsizetype(size));
    const QStringList lines = decodeLanguageLines(bytes);
    for (const QString &line : lines) {
        ORLIN_FUZZ_CHECK(line.size() <= kLanguageLineLimit);
        ORLIN_FUZZ_CHECK(!line.contains(u'\r') && !line.contains(u'\n'));
    }
    // Every line takes at least one byte of the file.
    ORLIN_FUZZ_CHECK(lines.size() <= bytes.size());

    languageIdFromLines(lines);

    const QStringList entries = withoutCommentsAndEmptyLines(lines);
    ORLIN_FUZZ_CHECK(entries.size() <= lines.size());
    for (const MessageEntry &entry : messageTable()) {
        const QString key = QString::fromLatin1(entry.key);
        ORLIN_FUZZ_CHECK(!translateFromLines(entries, key).isEmpty());
    }
    return 0;
}
