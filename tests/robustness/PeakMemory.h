#pragma once

// Running a program as a child process and reading its peak resident size
// once it has exited, from the kernel's own accounting (wait4's ru_maxrss).

#include <QString>
#include <QStringList>

namespace orlin::robustness {

// True in a build with AddressSanitizer, whose shadow memory and
// quarantine make resident sizes meaningless as a bound.
constexpr bool builtWithAddressSanitizer()
{
#if defined(__SANITIZE_ADDRESS__)
    return true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    return true;
#else
    return false;
#endif
#else
    return false;
#endif
}

struct MeasuredRun {
    int exitCode = -1;  // -1: killed by a signal, timed out or never started
    bool timedOut = false;
    qint64 peakRssKb = 0;  // the child's peak resident size, KiB
    QString output;          // standard output and error, interleaved
};

// Runs program with arguments and waits at most timeoutSeconds for it
// (then kills it).
MeasuredRun runMeasured(const QString &program, const QStringList &arguments, int timeoutSeconds);

}  // namespace orlin::robustness
