#include "PeakMemory.h"

#include <QFile>
#include <QTemporaryFile>

#include <chrono>
#include <csignal>
#include <thread>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace orlin::robustness {

MeasuredRun runMeasured(const QString &program, const QStringList &arguments, int timeoutSeconds)
{
    MeasuredRun run;
    QTemporaryFile log;
    if (!log.open())
        return run;

    // Everything the child needs is made before fork(): between fork and
    // exec a child of a threaded process may only make async-signal-safe
    // calls.
    std::vector<QByteArray> storage;
    storage.push_back(QFile::encodeName(program));
    for (const QString &a : arguments)
        storage.push_back(a.toLocal8Bit());
    std::vector<char *> argv;
    for (QByteArray &s : storage)
        argv.push_back(s.data());
    argv.push_back(nullptr);
    const int logFd = int(log.handle());

    // fork() rather than posix_spawn(): a vfork-style spawn runs in this
    // process's address space until exec, and Linux carries that space's
    // high-water mark into the child's ru_maxrss.
    const pid_t pid = fork();
    if (pid < 0)
        return run;
    if (pid == 0) {
        dup2(logFd, STDOUT_FILENO);
        dup2(logFd, STDERR_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }

    int status = 0;
    rusage usage{};
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(timeoutSeconds);
    pid_t done = 0;
    while ((done = wait4(pid, &status, WNOHANG, &usage)) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            run.timedOut = true;
            kill(pid, SIGKILL);
            done = wait4(pid, &status, 0, &usage);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (done == pid) {
        run.peakRssKb = usage.ru_maxrss;  // KiB on Linux
        if (WIFEXITED(status) && !run.timedOut)
            run.exitCode = WEXITSTATUS(status);
    }
    log.seek(0);
    run.output = QString::fromLocal8Bit(log.readAll());
    return run;
}

}  // namespace orlin::robustness
