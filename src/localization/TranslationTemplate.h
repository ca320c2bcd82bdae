#pragma once

// A translator's starting file, made from the translation template the
// program brings (Vendrel_000.tx_): its title names the language, the
// template's own notes ("////" lines) are gone, and its commented id line
// names the language's id, ready to be activated.

#include "LanguageFolders.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace orlin {

inline constexpr char16_t kTranslationTemplateName[] = u"Vendrel_000.tx_";

// The template's lines as the translator's file has them, for a language
// named languageName (its English name) with primary id languageId. Empty
// when the template has no lines.
QStringList translationLines(QStringList templateLines, const QString &languageName, int languageId);

struct TranslationExport {
    enum class Outcome {
        Written,       // the translator's file was made
        AlreadyThere,  // a file was at the target already and is left as it is
        NoTemplate,    // no program folder holds the template
        Failed,        // the template could not be read or the file not written
    };
    Outcome outcome = Outcome::Failed;
    QString templatePath;  // the template used, or where it was looked for first
    QString targetPath;    // Vendrel_<first three letters of the name>.txt
    // What the translator is told to edit: the target when a file is there,
    // else the template.
    QString shownPath;
};

// Whether a folder exists and takes new files.
using FolderCheck = std::function<bool(const QString &folder)>;
bool isWritableFolder(const QString &folder);

// Makes the translator's file for a language. The template is the first
// one found in folders.programFolders(); the file goes beside it when that
// folder takes files (folderWritable), else into folders.user, which is
// made when needed, so an installed program in a read-only folder still
// gives the translator a file. An existing file is never replaced. The file
// is UTF-8 with a byte-order mark and CR LF line ends, written whole or not
// at all.
TranslationExport exportTranslationTemplate(const LanguageFolders &folders, const QString &languageName, int languageId,
                                            const FolderCheck &folderWritable = isWritableFolder);

}  // namespace orlin
