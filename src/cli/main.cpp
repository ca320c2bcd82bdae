// orlin-sheet: contact sheets from the command line, on the same engine as
// the desktop program.

#include "CliRun.h"

#include <QGuiApplication>

#include <atomic>
#include <csignal>
#include <cstdio>

namespace {

std::atomic<bool> interrupted{false};

extern "C" void onInterrupt(int) { interrupted = true; }

// Qt's own chatter (a missing runtime folder, font substitutions) is not
// the user's business on a command line; real failures still come through.
void quietMessages(QtMsgType type, const QMessageLogContext &, const QString &message)
{
    if (type == QtCriticalMsg || type == QtFatalMsg || qEnvironmentVariableIsSet("ORLIN_DEBUG"))
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
}

}  // namespace

int main(int argc, char **argv)
{
    // Pages are drawn off screen: the same pages on every machine, with or
    // without a display, fonts measured at 96 dots per inch.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qInstallMessageHandler(quietMessages);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("orlin-sheet"));

    // Ctrl+C stops the run before the next image; pages written stay.
    std::signal(SIGINT, onInterrupt);
    return orlin::cli::cliMain(QGuiApplication::arguments(), stdout, stderr, &interrupted);
}
