#pragma once
// A property that must hold for every input; a failure is a finding, so it aborts and
// libFuzzer keeps the input.
#include <cstdio>
#include <cstdlib>

#define FUZZ_CHECK(condition, ...)                                                                  \
    do {                                                                                            \
        if (!(condition)) {                                                                         \
            std::fprintf(stderr, "%s:%d: check failed: %s\n", __FILE__, __LINE__, #condition);     \
            __VA_OPT__(std::fprintf(stderr, __VA_ARGS__); std::fputc('\n', stderr);)               \
            std::abort();                                                                           \
        }                                                                                           \
    } while (0)
