#pragma once

#include <cstdlib>

// A broken property is a crash, so libFuzzer keeps the input that broke it.
#define FUZZ_CHECK(condition) \
    do { \
        if (!(condition)) \
            std::abort(); \
    } while (false)
