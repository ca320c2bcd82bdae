#pragma once

// The languages the Language menu can offer, and the rules that decide
// which are offered and which one carries the check mark. No widgets: the
// menu (mainwindow/LanguageMenu) mirrors what this holds.
//
// Every language has a fixed item: its name (the menu item's object name,
// also the language's English name used for template files), its caption,
// its tag (the primary language id, numbered as Windows numbers them) and
// the language file found for it. Only English is offered until a file
// names one of the others in its "priLangId=" line.

#include <QString>
#include <QStringList>

#include <vector>

namespace orlin {

struct LanguageItem {
    QString name;
    QString caption;
    int tag = 0;
    bool visible = false;
    bool checked = false;
    QString filePath;  // empty until a file is found for the language

    bool operator==(const LanguageItem &) const = default;
};

// The file name pattern of language files in the language folders.
inline constexpr char16_t kLanguageFilePattern[] = u"Vendrel_*.txt";

class LanguageCatalog {
public:
    // The 58 languages in menu order; only English is visible.
    LanguageCatalog();

    const std::vector<LanguageItem> &items() const { return items_; }

    // The first item with this tag; null when no item has it.
    const LanguageItem *itemWithTag(int tag) const;
    const LanguageItem *itemNamed(const QString &name) const;

    // Makes the first item tagged id visible with path as its file. False
    // (and no change) when no item carries id.
    bool takeFile(int id, const QString &path);

    // Looks through the language files of each folder in turn (see
    // languageIdOfFile) and hands each one found to takeFile, so a later
    // file, or a later folder, wins for the same language. Files are taken
    // in name order, case ignored; folders that do not exist are passed by.
    void searchFolders(const QStringList &folders);

    // The check marks as the submenu shows them when it opens: the visible
    // item tagged curLangId, else English. Returns whether the "translate"
    // entries are to be shown: only when no visible item is tagged sysLangId.
    bool updateCheckMarks(int curLangId, int sysLangId);

private:
    std::vector<LanguageItem> items_;
};

// The language id a language file names, from its first four lines: the
// first of them that holds "priLangId=" must begin with it, and the two
// characters after it, blanks trimmed, are the id in decimal. 0 when no
// such line, a commented one, no number, or the file cannot be read. Reads
// only a bounded start of the file, enough for four lines of
// kLanguageLineLimit characters, so a huge or binary file costs no more
// than a small one.
int languageIdOfFile(const QString &path);

// The same rule on lines already read.
int languageIdFromLines(const QStringList &lines);

}  // namespace orlin
