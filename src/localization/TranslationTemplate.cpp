/*
 * Turns the translation template the program ships into a translator's starting file and writes it
 * at most once. exportTranslationTemplate picks the first program folder holding the template and
 * chooses the target folder with the writability check. Only when no target file exists does it
 * read the template through readLanguageFile, reshape it with translationLines and write it with
 * writeTranslation. Any failing step leaves the outcome at its default, Failed.
 */
#include "TranslationTemplate.h"

#include "LanguageFile.h"
#include "about/ProgramInfo.h"

#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>
#include <QSaveFile>

namespace orlin {

namespace {

Q_LOGGING_CATEGORY(lcTranslation, "orlin.translation")

QString fileIn(const QString &folder, const QString &name) { return QDir(folder).filePath(name); }

// QSaveFile writes to a temporary file and replaces the target only on commit, so a short write or
// failed commit leaves no partial file. The failure is logged with the file's error string.
bool writeTranslation(const QString &path, const QStringList &lines)
{
    // With a mark, so the file reads as UTF-8 whatever the translator's
    // locale; without one it would be taken for the locale's 8-bit
    // encoding and break any translation outside Latin-1.
    QByteArray bytes("\xEF\xBB\xBF");
    // Every line, the last included, ends in CR LF.
    for (const QString &line : lines)
        bytes += line.toUtf8() + "\r\n";
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit()) {
        qCWarning(lcTranslation) << "cannot write" << path << file.errorString();
        return false;
    }
    return true;
}

}  // namespace

// The lines are taken by value so they can be edited and returned.
QStringList translationLines(QStringList lines, const QString &languageName, int languageId)
{
    if (lines.isEmpty())
        return {};
    const QString idLine =
        QStringLiteral("//priLangId=%1  <--Remove leading double-slash to activate this file").arg(languageId);
    // From the last line up: a note line goes, and the line that then
    // stands at its place is looked at for the id placeholder.
    for (qsizetype i = lines.size() - 1; i >= 0; --i) {
        // A line holding "////" anywhere counts as a note and is removed.
        if (lines.at(i).contains(QLatin1String("////")))
            lines.removeAt(i);
        // The bound check fails only when the removed line was the last one.
        if (i < lines.size() && lines.at(i).contains(QLatin1String("//priLangId=XX")))
            lines[i] = idLine;
    }
    // A template made of notes alone ends up empty here, which the caller treats as a failure.
    if (lines.isEmpty())
        return {};
    // Whatever the first line held is replaced by the title, e.g. "[" + programTitle() + " -
    // German]".
    lines[0] = u'[' + programTitle() + QStringLiteral(" - ") + languageName + u']';
    return lines;
}

// A missing path is not a directory, so it counts as unwritable.
bool isWritableFolder(const QString &folder)
{
    const QFileInfo info(folder);
    return info.isDir() && info.isWritable();
}

TranslationExport exportTranslationTemplate(const LanguageFolders &folders, const QString &languageName, int languageId,
                                            const FolderCheck &folderWritable)
{
    const QString templateName = QString::fromUtf16(kTranslationTemplateName);
    // For example, "German" gives "Vendrel_Ger.txt"; a name shorter than three letters is used
    // whole.
    const QString targetName = QStringLiteral("Vendrel_") + languageName.left(3) + QStringLiteral(".txt");

    TranslationExport result;
    // Without a template this default stays, so templatePath names the first place searched.
    QString programFolder = folders.besideProgram;
    bool haveTemplate = false;
    for (const QString &folder : folders.programFolders()) {
        if (QFileInfo(fileIn(folder, templateName)).isFile()) {
            programFolder = folder;
            haveTemplate = true;
            break;
        }
    }
    result.templatePath = fileIn(programFolder, templateName);
    // If the template's folder cannot take files, the target goes to the user folder, whose path
    // is set whether or not it exists yet.
    const QString targetFolder = folderWritable(programFolder) ? programFolder : folders.user;
    result.targetPath = fileIn(targetFolder, targetName);

    if (!haveTemplate) {
        result.outcome = TranslationExport::Outcome::NoTemplate;
    } else if (QFileInfo::exists(result.targetPath)) {
        result.outcome = TranslationExport::Outcome::AlreadyThere;
    } else {
        const std::optional<QStringList> templateLines = readLanguageFile(result.templatePath);
        const QStringList lines =
            templateLines ? translationLines(*templateLines, languageName, languageId) : QStringList();
        // mkpath creates the user folder when missing; the steps short-circuit, so nothing is
        // written after an earlier failure.
        if (!lines.isEmpty() && QDir().mkpath(targetFolder) && writeTranslation(result.targetPath, lines))
            result.outcome = TranslationExport::Outcome::Written;
    }
    // When writing failed, no target exists, so the template's path is shown instead.
    result.shownPath = QFileInfo::exists(result.targetPath) ? result.targetPath : result.templatePath;
    return result;
}

}  // namespace orlin
