/*
 * Console output and event-loop waits for the window benchmarks; settle is a fixed-time wait built
 * on runUntil's timer-polled local loop.
 */
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>

#include <cstdio>

namespace orlin::bench {

void say(const QString &line)
{
    std::fprintf(stdout, "%s\n", line.toLocal8Bit().constData());
    std::fflush(stdout);
}

int fail(const char *program, const QString &why)
{
    std::fprintf(stderr, "%s: %s\n", program, why.toLocal8Bit().constData());
    return 1;
}

bool runUntil(const std::function<bool()> &done, int timeoutMs, int pollMs)
{
    QElapsedTimer clock;
    clock.start();
    QEventLoop loop;
    QTimer poll;
    poll.setInterval(pollMs);
    QObject::connect(&poll, &QTimer::timeout, &loop, [&] {
        // The timeout is checked only on a poll tick, so a wait can overshoot timeoutMs by up to
        // pollMs.
        if (done() || clock.elapsed() > timeoutMs)
            loop.quit();
    });
    poll.start();
    if (!done())
        loop.exec();
    return done();
}

void settle(int ms)
{
    QElapsedTimer clock;
    clock.start();
    // The extra second keeps the timeout from ending the wait before the clock condition does.
    runUntil([&] { return clock.elapsed() >= ms; }, ms + 1000);
}

}  // namespace orlin::bench
