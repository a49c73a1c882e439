// Processor time of the whole process (every thread, the renderer's included), in
// seconds: the tests of resting loops compare it with the wall time they waited.
#pragma once
#include <time.h>

inline double ProcessCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}
