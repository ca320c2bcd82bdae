#pragma once

// The command line of orlin-sheet: what the user asked for, checked, with
// the sheet settings it makes.

#include "settings/SheetSettings.h"

#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace orlin::cli {

struct CliOptions {
    SheetSettings settings;                      // defaults, changed by the flags, then sanitized
    std::vector<SettingCorrection> corrections;  // what sanitizing had to change
    QString outputFolder;
    QString sheetName;
    QStringList inputs;      // files and folders, as given
    bool recursive = false;  // folders give the images of their whole tree
    bool perFolder = false;  // one sheet per folder, named after it; sheetName is not used
    bool exifRotate = true;
    bool overwrite = false;
    bool quiet = false;
    bool help = false;
    bool version = false;
    int threads = 0;  // decoding threads; 0 = one per core
};

struct ParseOutcome {
    std::optional<CliOptions> options;
    QString error;  // one line naming the option at fault, when options is empty
};

// arguments as main() gets them, program name first.
ParseOutcome parseCommandLine(const QStringList &arguments);

// "#RRGGBB" (the "#" may be left out) to a settings colour.
std::optional<Colour> parseColour(const QString &text);

QString usageText();
QString versionText();

}  // namespace orlin::cli
