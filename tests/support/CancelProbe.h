#pragma once

// Load options whose cancel flag is set from the progress callback once the
// decode has passed a given percent, and what the reader reported after
// that: a reader that honours the flag reports nothing more.

#include "imageio/ImageLoader.h"

#include <atomic>

namespace orlin::test {

struct CancelProbe {
    explicit CancelProbe(int atPercent = 20)
    {
        options.cancel = &flag;
        options.progress = [this, atPercent](int percent) {
            if (setAt >= 0) {
                ++reportsAfter;
            } else if (percent >= atPercent) {
                setAt = percent;
                flag = true;
            }
        };
    }
    CancelProbe(const CancelProbe &) = delete;
    CancelProbe &operator=(const CancelProbe &) = delete;

    std::atomic<bool> flag{false};
    int setAt = -1;         // the percent at which the flag was set; -1 while not yet
    int reportsAfter = 0;   // progress reports after the flag was set
    imageio::LoadOptions options;
};

}  // namespace orlin::test
