#pragma once

// Runs the real orlin-sheet, as a script would, and keeps what it said.

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace orlin::test {

struct ToolRun {
    int exitCode = -1;
    QString out;
    QString err;
};

ToolRun orlinSheet(const QStringList &args,
                   const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

}  // namespace orlin::test
