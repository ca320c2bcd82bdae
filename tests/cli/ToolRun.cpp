/*
 * Runs the built orlin-sheet with the given arguments and environment, waits up to a minute, and
 * returns its exit code and both output streams as text.
 */
#include "ToolRun.h"

#include <QProcess>

namespace orlin::test {

ToolRun orlinSheet(const QStringList &args, const QProcessEnvironment &env)
{
    QProcess p;
    p.setProcessEnvironment(env);
    p.start(QStringLiteral(ORLIN_SHEET_EXE), args);
    p.waitForFinished(60000);
    return {p.exitCode(), QString::fromLocal8Bit(p.readAllStandardOutput()),
            QString::fromLocal8Bit(p.readAllStandardError())};
}

}  // namespace orlin::test
