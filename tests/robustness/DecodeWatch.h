#pragma once

// Watching many decodes in one test process: when one of them kills the
// process (a crash, or a sanitizer's report) the name of its file is the
// last line written, and when one runs far past any reasonable time it is
// cancelled through its flag and reported as hanging, instead of the whole
// test silently running into the test driver's time limit.

#include <QString>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace orlin::robustness {

class DecodeWatch {
public:
    // limit: how long one decode may take before it counts as hanging.
    explicit DecodeWatch(std::chrono::seconds limit);
    ~DecodeWatch();

    DecodeWatch(const DecodeWatch &) = delete;
    DecodeWatch &operator=(const DecodeWatch &) = delete;

    // Marks the start of the decode of name; returns the flag to pass as
    // its cancel flag.
    const std::atomic<bool> *begin(const QString &name);
    // Marks its end; true when it ran past the limit and was cancelled.
    bool end();

private:
    void watch();

    std::chrono::seconds limit_;
    std::mutex mutex_;
    std::condition_variable wake_;
    bool running_ = false;
    bool stopping_ = false;
    std::chrono::steady_clock::time_point started_;
    std::atomic<bool> cancel_{false};
    bool overran_ = false;
    std::thread thread_;
};

}  // namespace orlin::robustness
