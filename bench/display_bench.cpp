// The SDL backend's presents on SDL's offscreen video driver: 1,000 FlushPixel
// calls (beside writing the same pixels, "x_write") and a 200-pixel lasso segment
// (its pixels through the lasso's pen, then the present that shows it, or the
// poll of the drag loop's next pass), each beside one full-window present
// (FlushScreen, the reference; "x_present" is the ratio). The SDL screen lives in a child
// process of its own: the gateway keeps global state, and the other benchmarks
// of this binary draw on the memory backend.
#include <benchmark/benchmark.h>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <vector>

#include "gui/display.h"
#include "gui/input.h"
#include "image/lasso.h"
#include "vidgate/vidgate.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int W = 1024, H = 768;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// ---- the child: an SDL screen that runs one measured step per command ----

double FullPresent() {
    const auto t0 = Clock::now();
    FlushScreen();
    return Seconds(t0, Clock::now());
}

double ThousandFlushPixels(int round) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 1000; ++i) FlushPixel((i * 7 + round) % W, (i + round * 3) % H);
    return Seconds(t0, Clock::now());
}

double ThousandPixelWrites(int round) {
    const auto t0 = Clock::now();
    for (int i = 0; i < 1000; ++i) ScreenPutPixel((i * 7 + round) % W, (i + round * 3) % H, uint32_t(i));
    return Seconds(t0, Clock::now());
}

// A 200-pixel lasso segment in the pen's single pixels, then either the present
// that shows it at once (shown) or the poll of the drag loop's next pass, which
// shows it once a display refresh has passed since the last showing.
double LassoSegment(int round, bool shown) {
    const int32_t x0 = 100 + round % 300, y0 = 100 + round % 200;
    const auto t0 = Clock::now();
    for (int32_t k = 1; k <= 200; ++k) MarchingAntsPen(x0 + k, y0 + k / 2);
    if (shown) VgShowPending();
    else MouseButtonDown(LeftButton);
    return Seconds(t0, Clock::now());
}

[[noreturn]] void ServeCommands(int in, int out) {
    CloseDisplay();   // whatever the parent had open is the parent's
    ::setenv("VIDGATE_BACKEND", "sdl", 1);
    ::setenv("SDL_VIDEODRIVER", "offscreen", 1);
    ::setenv("VIDGATE_SIZE", "1024x768", 1);
    double ok = 0;
    if (SetVideoMode(-1, -1, 32, false)) {
        MapFrameBuffer();
        if (FrameBuffer && ScreenWidth == W && ScreenHeight == H) ok = 1;
    }
    if (ok) {
        ClearScreen(0x00406080);
        FlushScreen();
    }
    if (write(out, &ok, sizeof ok) != sizeof ok || !ok) _exit(1);
    char command = 0;
    int round = 0;
    while (read(in, &command, 1) == 1) {
        double seconds = 0;
        ++round;
        switch (command) {
        case 'P': seconds = FullPresent(); break;
        case 'F': seconds = ThousandFlushPixels(round); break;
        case 'W': seconds = ThousandPixelWrites(round); break;
        case 'L': seconds = LassoSegment(round, true); break;
        case 'S': seconds = LassoSegment(round, false); break;
        default: _exit(0);
        }
        if (write(out, &seconds, sizeof seconds) != sizeof seconds) break;
    }
    CloseDisplay();
    _exit(0);
}

// ---- the parent's side ----

struct Child {
    pid_t pid = -1;
    int to = -1, from = -1;
    bool ready = false;
    Child() {
        int down[2], up[2];
        if (pipe(down) != 0) return;
        if (pipe(up) != 0) {
            close(down[0]);
            close(down[1]);
            return;
        }
        pid = fork();
        if (pid == 0) {
            close(down[1]);
            close(up[0]);
            ServeCommands(down[0], up[1]);
        }
        close(down[0]);
        close(up[1]);
        to = down[1];
        from = up[0];
        double ok = 0;
        ready = pid > 0 && read(from, &ok, sizeof ok) == sizeof ok && ok == 1;
    }
    ~Child() {
        if (to >= 0) close(to);
        if (from >= 0) close(from);
        if (pid > 0) {
            kill(pid, SIGTERM);
            waitpid(pid, nullptr, 0);
        }
    }
    // The seconds of one step in the child; negative when it is gone.
    double Run(char command) {
        double seconds = -1;
        if (!ready || write(to, &command, 1) != 1 || read(from, &seconds, sizeof seconds) != sizeof seconds)
            return -1;
        return seconds;
    }
};

Child& SdlScreen() {
    static Child child;
    return child;
}

// The median of a few runs of a step.
double Median(char command) {
    std::vector<double> runs;
    for (int i = 0; i < 31; ++i) runs.push_back(SdlScreen().Run(command));
    std::sort(runs.begin(), runs.end());
    return runs[runs.size() / 2];
}

double ReferencePresent() {
    static const double median = Median('P');
    return median;
}

void Measure(benchmark::State& state, char command) {
    if (!SdlScreen().ready) return state.SkipWithError("no SDL offscreen display");
    const double reference = ReferencePresent();
    double total = 0;
    for (auto _ : state) {
        const double s = SdlScreen().Run(command);
        if (s < 0) return state.SkipWithError("the SDL screen ended");
        total += s;
        state.SetIterationTime(s);
    }
    const double mean = total / double(state.iterations());
    state.counters["ms"] = mean * 1e3;
    state.counters["present_ms"] = reference * 1e3;
    state.counters["x_present"] = mean / reference;
}

void BM_SdlFullPresent(benchmark::State& state) { Measure(state, 'P'); }
void BM_SdlThousandFlushPixels(benchmark::State& state) {
    Measure(state, 'F');
    // Beside writing the same pixels, the cost a flush should come near.
    if (SdlScreen().ready) state.counters["x_write"] = state.counters["ms"] / 1e3 / Median('W');
}
void BM_SdlLassoSegment200Shown(benchmark::State& state) { Measure(state, 'L'); }   // aim: under 5 ms
void BM_SdlLassoSegment200Pass(benchmark::State& state) { Measure(state, 'S'); }

}  // namespace

BENCHMARK(BM_SdlFullPresent)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlThousandFlushPixels)->UseManualTime()->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_SdlLassoSegment200Shown)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SdlLassoSegment200Pass)->UseManualTime()->Unit(benchmark::kMillisecond);
