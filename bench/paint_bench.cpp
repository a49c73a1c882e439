// The paint engine: a 1000-pixel brush stroke on a 2048 x 2048 layer with round
// brushes of 16, 64 and 200 pixels, and one freehand move end to end (dabs, the
// compose of its rectangle, the refresh) on an 800 x 600 view. The outside
// reference is memcpy of the bytes the dabs read and write (counter "x_memcpy");
// "dabs_per_s" is the painting rate.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "image/view.h"
#include "paint/engine.h"
#include "paint/loaders.h"
#include "paint/mouse.h"
#include "paint/toolopts.h"
#include "paint/tools.h"
#include "bench_kit.h"

namespace {

bool Display() {
    if (!bkit::EditorScreen()) return false;
    ControlPainter = PaintControlList;
    return true;
}

// A soft round brush of the given side as brush 2, the active one.
void UseRoundBrush(int side) {
    FreeBrushes();
    BrushList[1] = new BrushRecord;
    auto* b = new BrushRecord;
    b->Width = b->Height = side;
    b->Coverage = static_cast<uint8_t*>(std::malloc(size_t(side) * side));
    const double r = side / 2.0;
    for (int y = 0; y < side; ++y)
        for (int x = 0; x < side; ++x) {
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            b->Coverage[y * side + x] = uint8_t(d >= r ? 0 : std::lround(255 * (r - d) / r));
        }
    BrushList[2] = b;
    BrushCount = 2;
    ActiveBrush = 2;
}

double MemcpySeconds(size_t bytes) {
    std::vector<uint8_t> a(bytes, 1), b(bytes);
    double best = 1e9;
    for (int k = 0; k < 5; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), bytes);
        benchmark::DoNotOptimize(b.data());
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
    }
    return best;
}

void BM_StrokeLine1000(benchmark::State& state) {
    if (!Display()) return state.SkipWithError("no display");
    static uint16_t n = 0;
    if (!n) n = CreateImage(2048, 2048, 72, "stroke", 2);
    if (!n) return state.SkipWithError("no image");
    const int side = int(state.range(0));
    UseRoundBrush(side);
    CurrentTool = ToolBrush;
    PaintMode = 1;
    BrushSteps = 0;
    BrushPressure = 60;
    int64_t dabs = 0;
    double seconds = 0;
    for (auto _ : state) {
        BeginStroke(n);
        StrokeColor = StrokeRgb{200, 30, 40};
        const auto t0 = std::chrono::steady_clock::now();
        StrokeLine(300, 1000, 1299, 1100, BrushDab);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        dabs += 1000;
    }
    const double reference = MemcpySeconds(size_t(side) * side * 4 * 2) * 1000 * double(state.iterations());
    state.counters["dabs_per_s"] = double(dabs) / seconds;
    state.counters["x_memcpy"] = seconds / reference;
}
BENCHMARK(BM_StrokeLine1000)->Arg(16)->Arg(64)->Arg(200)->Unit(benchmark::kMillisecond);

// One pointer move of 12 pixels with a 64-pixel brush in an image window showing 800 x 600 pixels.
void BM_FreehandMove(benchmark::State& state) {
    if (!Display()) return state.SkipWithError("no display");
    static uint16_t n = 0;
    if (!n) {
        n = CreateImage(800, 600, 72, "move", 2);
        if (n) OpenImageWindow(n, 1);
        while (n && !DirtyRegions[n].Done) RenderPending();
    }
    if (!n) return state.SkipWithError("no image");
    UseRoundBrush(64);
    CurrentTool = ToolBrush;
    PaintMode = 1;
    BrushSteps = 0;
    BrushPressure = 30;
    BeginStroke(n);
    StrokeColor = StrokeRgb{20, 90, 200};
    int32_t x = 100, y = 300, dx = 12;
    int64_t moves = 0;
    for (auto _ : state) {
        if (x + dx > 700 || x + dx < 100) dx = -dx;
        StrokeSegment(n, x, y, x + dx, y + 3, BrushDab);
        x += dx;
        y = y == 300 ? 297 : 300;
        ++moves;
    }
    state.counters["dabs_per_s"] = benchmark::Counter(double(moves) * 13, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FreehandMove)->Unit(benchmark::kMillisecond);

}  // namespace
