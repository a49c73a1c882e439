// The millisecond clock, local time and Sleep.
#include <sched.h>
#include <time.h>
#include <cerrno>
#include "vidgate/vidgate.h"
#include "win32/w32_internal.h"

DWORD GetTickCount() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // Wraps after 49.7 days, as the Windows count does.
    return DWORD(uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u);
}

void GetLocalTime(SYSTEMTIME* t) {
    if (!t) return;
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    time_t secs = ts.tv_sec;
    tm lt{};
    localtime_r(&secs, &lt);
    t->wYear = uint16_t(lt.tm_year + 1900);
    t->wMonth = uint16_t(lt.tm_mon + 1);
    t->wDayOfWeek = uint16_t(lt.tm_wday);
    t->wDay = uint16_t(lt.tm_mday);
    t->wHour = uint16_t(lt.tm_hour);
    t->wMinute = uint16_t(lt.tm_min);
    t->wSecond = uint16_t(lt.tm_sec > 59 ? 59 : lt.tm_sec);
    t->wMilliseconds = uint16_t(ts.tv_nsec / 1000000);
}

void Sleep(DWORD ms) {
    // The program rests: what it drew and flushed is shown before it does.
    VgShowPending();
    if (ms == 0) {
        sched_yield();
        return;
    }
    if (ms == INFINITE) {
        for (;;) {
            timespec day{86400, 0};
            nanosleep(&day, nullptr);
        }
    }
    timespec req{time_t(ms / 1000), long(ms % 1000) * 1000000L}, rem{};
    while (nanosleep(&req, &rem) != 0 && errno == EINTR) req = rem;
}
