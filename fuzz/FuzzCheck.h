#pragma once

// What a fuzz target asserts about the code it feeds: a broken promise is
// as much a finding as a crash, so it aborts (libFuzzer then saves the
// input), in every build type, with the condition and place on stderr.

#include <cstdio>
#include <cstdlib>

#define ORLIN_FUZZ_CHECK(condition)                                                                                    \
    do {                                                                                                               \
        if (!(condition)) {                                                                                            \
            std::fprintf(stderr, "%s:%d: fuzz check failed: %s\n", __FILE__, __LINE__, #condition);                    \
            std::abort();                                                                                              \
        }                                                                                                              \
    } while (false)
