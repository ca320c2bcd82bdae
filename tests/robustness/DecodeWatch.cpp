#include "DecodeWatch.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>

#include <unistd.h>

// A sanitizer reports and exits without a signal; its runtime can call back
// first.
#if defined(__SANITIZE_ADDRESS__)
#define ORLIN_HAVE_SANITIZER_CALLBACK 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ORLIN_HAVE_SANITIZER_CALLBACK 1
#endif
#endif
#ifdef ORLIN_HAVE_SANITIZER_CALLBACK
#include <sanitizer/common_interface_defs.h>
#endif

namespace orlin::robustness {

namespace {

// What the handlers print: filled before each decode, read only when the
// process is dying, so a plain buffer serves.
char deathNote[600] = "";

void writeDeathNote()
{
    if (deathNote[0])
        (void)!::write(STDERR_FILENO, deathNote, std::strlen(deathNote));
}

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};
struct sigaction previous[std::size(kFatalSignals)];

// Writes the note, puts back whatever handled the signal before (the
// default, or a sanitizer's) and returns: the faulting instruction runs
// again, or abort() raises again, and the old handler takes over.
extern "C" void onFatalSignal(int signal)
{
    writeDeathNote();
    for (size_t i = 0; i < std::size(kFatalSignals); ++i) {
        if (kFatalSignals[i] == signal)
            sigaction(signal, &previous[i], nullptr);
    }
}

void installHandlersOnce()
{
    static bool installed = false;
    if (installed)
        return;
    installed = true;
    struct sigaction action {};
    action.sa_handler = onFatalSignal;
    sigemptyset(&action.sa_mask);
    for (size_t i = 0; i < std::size(kFatalSignals); ++i)
        sigaction(kFatalSignals[i], &action, &previous[i]);
#ifdef ORLIN_HAVE_SANITIZER_CALLBACK
    __sanitizer_set_death_callback(writeDeathNote);
#endif
}

}  // namespace

DecodeWatch::DecodeWatch(std::chrono::seconds limit) : limit_(limit)
{
    installHandlersOnce();
    thread_ = std::thread([this] { watch(); });
}

DecodeWatch::~DecodeWatch()
{
    {
        std::lock_guard lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
    deathNote[0] = '\0';
}

const std::atomic<bool> *DecodeWatch::begin(const QString &name)
{
    std::snprintf(deathNote, sizeof deathNote, "robustness: the process died decoding %s\n",
                  name.toLocal8Bit().constData());
    std::lock_guard lock(mutex_);
    cancel_ = false;
    overran_ = false;
    started_ = std::chrono::steady_clock::now();
    running_ = true;
    wake_.notify_all();
    return &cancel_;
}

bool DecodeWatch::end()
{
    std::lock_guard lock(mutex_);
    running_ = false;
    return overran_;
}

void DecodeWatch::watch()
{
    std::unique_lock lock(mutex_);
    while (!stopping_) {
        wake_.wait_for(lock, std::chrono::milliseconds(200));
        if (!running_)
            continue;
        const auto took = std::chrono::steady_clock::now() - started_;
        if (took > limit_ && !overran_) {
            // A hang: cancel it and let the test report the file.
            overran_ = true;
            cancel_ = true;
        } else if (took > 2 * limit_) {
            // Not even the cancel flag stops it: name it and stop the process.
            std::fprintf(stderr, "robustness: decode ignores its cancel flag\n");
            writeDeathNote();
            std::_Exit(3);
        }
    }
}

}  // namespace orlin::robustness
