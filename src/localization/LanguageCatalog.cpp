/*
 * Builds the fixed list of language menu items from a static table, then changes those items in
 * place as language files are found. items_ is filled only in the constructor, so pointers from
 * itemWithTag and itemNamed stay valid for the catalog's life. searchFolders lists each folder's
 * matching files and languageIdOfFile reads a bounded start of each. languageIdFromLines then
 * picks out the file's id, and takeFile makes the item with that tag visible with the file's path.
 * updateCheckMarks recomputes every item's check mark from the current and system language ids.
 */
#include "LanguageCatalog.h"

#include "LanguageFile.h"

#include <QDir>
#include <QFile>

namespace orlin {

namespace {

// Equals English's tag in the table, so the constructor starts with exactly that item visible.
constexpr int kEnglish = 9;
constexpr qsizetype kIdLinesLooked = 4;
const QString kIdMark = QStringLiteral("priLangId=");

// Four lines at their longest, each character in its widest encoding (four
// bytes of UTF-8 in an 8-bit locale), each with a two-character line end
// (four bytes in UTF-16), behind a three-byte mark.
constexpr qint64 kIdPrefixBytes = 3 + kIdLinesLooked * (kLanguageLineLimit * 4 + 4);

struct TableRow {
    const char16_t *name;
    const char16_t *caption;  // null: the name
    int tag;
};

// The menu's languages in menu order. Sorbian's item was named Serbian in
// the design and keeps that name; only its caption says Sorbian.
// clang-format off
constexpr TableRow kLanguages[] = {
    {u"Afrikaans", nullptr, 54},     {u"Albanian", nullptr, 28},      {u"Arabic", nullptr, 1},
    {u"Basque", nullptr, 45},        {u"Bulgarian", nullptr, 2},      {u"Byelorussian", nullptr, 35},
    {u"Catalan", nullptr, 3},        {u"Chinese", nullptr, 4},        {u"Czech", nullptr, 5},
    {u"Danish", nullptr, 6},         {u"Dutch", nullptr, 19},         {u"English", nullptr, 9},
    {u"Estonian", nullptr, 37},      {u"Faeroese", nullptr, 56},      {u"Farsi", nullptr, 41},
    {u"Finnish", nullptr, 11},       {u"French", nullptr, 12},        {u"German", nullptr, 7},
    {u"Greek", nullptr, 8},          {u"Hebrew", nullptr, 13},        {u"Hungarian", nullptr, 14},
    {u"Icelandic", nullptr, 15},     {u"Indonesian", nullptr, 33},    {u"Italian", nullptr, 16},
    {u"Japanese", nullptr, 17},      {u"Kampuchean", nullptr, 44},    {u"Korean", nullptr, 18},
    {u"Laotian", nullptr, 43},       {u"Latvian", nullptr, 38},       {u"Lithuanian", nullptr, 39},
    {u"Macedonian", nullptr, 47},    {u"Maltese", nullptr, 58},       {u"Maori", nullptr, 40},
    {u"Norwegian", nullptr, 20},     {u"Polish", nullptr, 21},        {u"Portuguese", nullptr, 22},
    {u"RhaetoRomanic", u"Rhaeto-Romanic", 23},                        {u"Romanian", nullptr, 24},
    {u"Russian", nullptr, 25},       {u"Sami", nullptr, 59},          {u"Scots_Gaelic", u"Scots Gaelic", 60},
    {u"Serbo_Croatian", u"Serbo-Croatian", 26},                       {u"Slovak", nullptr, 27},
    {u"Slovenian", nullptr, 36},     {u"Serbian", u"Sorbian", 46},    {u"Spanish", nullptr, 10},
    {u"Sutu", nullptr, 48},          {u"Swedish", nullptr, 29},       {u"Thai", nullptr, 30},
    {u"Tsonga", nullptr, 49},        {u"Tswana", nullptr, 50},        {u"Turkish", nullptr, 31},
    {u"Ukrainian", nullptr, 34},     {u"Urdu", nullptr, 32},          {u"Venda", nullptr, 51},
    {u"Vietnamese", nullptr, 42},    {u"Xhosa", nullptr, 52},         {u"Zulu", nullptr, 53},
};
// clang-format on

}  // namespace

LanguageCatalog::LanguageCatalog()
{
    items_.reserve(std::size(kLanguages));
    for (const TableRow &row : kLanguages) {
        LanguageItem item;
        item.name = QString::fromUtf16(row.name);
        item.caption = row.caption ? QString::fromUtf16(row.caption) : item.name;
        item.tag = row.tag;
        item.visible = row.tag == kEnglish;
        items_.push_back(std::move(item));
    }
}

// A linear scan; the table's tags are all distinct, so at most one item can match.
const LanguageItem *LanguageCatalog::itemWithTag(int tag) const
{
    for (const LanguageItem &item : items_) {
        if (item.tag == tag)
            return &item;
    }
    return nullptr;
}

// Matches the name exactly, case included, and never the caption: "Serbian" finds the item
// captioned Sorbian, while "Sorbian" finds nothing.
const LanguageItem *LanguageCatalog::itemNamed(const QString &name) const
{
    for (const LanguageItem &item : items_) {
        if (item.name == name)
            return &item;
    }
    return nullptr;
}

// A second call for the same id overwrites the path, so when two files name id 12 the one taken
// last is kept.
bool LanguageCatalog::takeFile(int id, const QString &path)
{
    for (LanguageItem &item : items_) {
        if (item.tag == id) {
            item.visible = true;
            item.filePath = path;
            return true;
        }
    }
    return false;
}

void LanguageCatalog::searchFolders(const QStringList &folders)
{
    for (const QString &folder : folders) {
        // An empty path would make QDir list the current directory, so it is passed by.
        if (folder.isEmpty())
            continue;
        // Regular files only (QDir::Files leaves out pipes and devices,
        // which could block a read), hidden ones left out.
        const QDir dir(folder, QString::fromUtf16(kLanguageFilePattern), QDir::Name | QDir::IgnoreCase, QDir::Files);
        const QFileInfoList files = dir.entryInfoList();
        for (const QFileInfo &file : files) {
            const int id = languageIdOfFile(file.absoluteFilePath());
            // Zero is the no-id result; a nonzero id that matches no tag is dropped by takeFile.
            if (id != 0)
                takeFile(id, file.absoluteFilePath());
        }
    }
}

bool LanguageCatalog::updateCheckMarks(int curLangId, int sysLangId)
{
    bool anyChecked = false;
    bool sysOffered = false;
    for (LanguageItem &item : items_) {
        // Every item's mark is reset here, so a mark left from an earlier call cannot survive.
        item.checked = item.visible && item.tag == curLangId;
        anyChecked = anyChecked || item.checked;
        sysOffered = sysOffered || (item.visible && item.tag == sysLangId);
    }
    // English is made visible at construction and takeFile never hides an item, so this fallback
    // always marks a visible item.
    if (!anyChecked) {
        for (LanguageItem &item : items_) {
            if (item.name == QLatin1String("English"))
                item.checked = true;
        }
    }
    // For example, current 12 with French visible and system 7 with German not visible: French is
    // checked and the result is true.
    return !sysOffered;
}

int languageIdFromLines(const QStringList &lines)
{
    for (qsizetype i = 0; i < std::min(lines.size(), kIdLinesLooked); ++i) {
        const QString &line = lines.at(i);
        if (!line.contains(kIdMark))
            continue;
        // Only the first line naming an id counts, and only when active: a
        // commented "//priLangId=" keeps a file out of the menu.
        if (!line.startsWith(kIdMark))
            return 0;
        bool ok = false;
        // At most two characters are read: "priLangId=12" gives 12, "priLangId= 7" gives 7, and
        // "priLangId=7x" fails to parse and gives 0.
        const int id = line.mid(kIdMark.size(), 2).trimmed().toInt(&ok, 10);
        return ok ? id : 0;
    }
    return 0;
}

int languageIdOfFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    const QByteArray prefix = file.read(kIdPrefixBytes);
    // A read error counts as no id, the same as a missing line.
    if (file.error() != QFileDevice::NoError)
        return 0;
    return languageIdFromLines(decodeLanguageLines(prefix));
}

}  // namespace orlin
