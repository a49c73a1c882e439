// The gradient tool and the filled shapes: a linear gradient across a 2048 x 2048
// layer, a circle gradient of radius 1023 in it and an anti-aliased filled ellipse
// 1000 pixels across at half opacity. The outside reference is memcpy of the bytes
// the rows read and write (counter "x_memcpy": the gradient's time over memcpy's).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/ellipse.h"
#include "image/slots.h"
#include "paint/gradient.h"
#include "paint/gradtool.h"
#include "bench_kit.h"
#include "paint/toolopts.h"

namespace {

// Times three drawing calls on one shared 2048 x 2048 image and sets each against a plain memory
// copy. Each benchmark first makes sure of the screen, then of the image and its three-stop
// gradient, and skips with an error if either is absent. The drawing is timed with a separate
// clock so that its total can be divided by the copy time for the same number of iterations. The
// image is not reset between iterations or benchmarks, so each call draws over earlier results.
bool Display() { return bkit::EditorScreen(); }

uint16_t GradientImage() {
    static uint16_t n = 0;
    // A finished image returns at once, leaving the gradient installed by the first call as it is.
    if (n) return n;
    n = CreateImage(2048, 2048, 72, "gradient", 2);
    FreeGradients();
    // The record is handed over to GradientList and is not deleted here.
    auto* g = new GradientRecord{};
    g->StopCount = 3;
    g->Stops[0] = GradientStop{0, 250, 20, 0, 0};
    g->Stops[1] = GradientStop{50, 10, 200, 90, 60};
    g->Stops[2] = GradientStop{100, 0, 0, 255, 0};
    // The list is used from index 1, so the count and the active index are both 1.
    GradientList[1] = g;
    GradientCount = 1;
    ActiveGradient = 1;
    // Comes last, when the stops and ActiveGradient are in place for the table to be built from.
    BuildToolGradientTable();
    return n;
}

double MemcpySeconds(size_t bytes) {
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    // Starts above any real time, so the first run always replaces it; the smallest of three drops
    // runs slowed by other work.
    double best = 1e9;
    for (int k = 0; k < 3; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_LinearGradient2048(benchmark::State& state) {
    if (!Display()) return state.SkipWithError("no display");
    const uint16_t n = GradientImage();
    if (!n) return state.SkipWithError("no image");
    // A global that the circle benchmark sets to false, so each benchmark sets it again and does
    // not depend on the order they run in.
    GradientDrawEnds = true;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DrawLinearGradient(n, 100, 300, 1900, 1700);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Four bytes a pixel, doubled for reading and writing, makes 33,554,432 bytes; the product
    // with the iteration count matches the summed seconds.
    const double reference = MemcpySeconds(size_t(2048) * 2048 * 4 * 2) * double(state.iterations());
    state.counters["x_memcpy"] = seconds / reference;
}
BENCHMARK(BM_LinearGradient2048)->Unit(benchmark::kMillisecond);

void BM_CircleGradient1024(benchmark::State& state) {
    if (!Display()) return state.SkipWithError("no display");
    const uint16_t n = GradientImage();
    if (!n) return state.SkipWithError("no image");
    GradientDrawEnds = false;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        DrawCircleGradient(n, 1024, 1024, 1023);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // Radius 1023 about 1024 covers 1 to 2047, which is 2047 pixels. The copy is of the full
    // square, although the disc fills only about 79 percent of it.
    const double reference = MemcpySeconds(size_t(2047) * 2047 * 4 * 2) * double(state.iterations());
    state.counters["x_memcpy"] = seconds / reference;
}
BENCHMARK(BM_CircleGradient1024)->Unit(benchmark::kMillisecond);

void BM_FillEllipseAA1000(benchmark::State& state) {
    if (!Display()) return state.SkipWithError("no display");
    const uint16_t n = GradientImage();
    if (!n) return state.SkipWithError("no image");
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        FillEllipseAA(n, 1024, 1024, 1524, 1524, 4, 50);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    // 1524 lies 500 from 1024, and 500 on each side plus the centre gives 1001.
    const double reference = MemcpySeconds(size_t(1001) * 1001 * 4 * 2) * double(state.iterations());
    state.counters["x_memcpy"] = seconds / reference;
}
BENCHMARK(BM_FillEllipseAA1000)->Unit(benchmark::kMillisecond);

}  // namespace
