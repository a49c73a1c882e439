// Image window painting at 32 bits: a 2048 x 2048 image in an 800 x 600 window at
// zoom 0 and zoom 4, and one scroll step (a whole window redraw), beside memcpy of
// the view's bytes row by row (the counter "x_memcpy" is the ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "image/view.h"

namespace {

constexpr int WindowW = 800, WindowH = 600;
constexpr int ViewW = WindowW - 38, ViewH = WindowH - 55;

// The image and its window, made once for every benchmark.
uint16_t Image() {
    static uint16_t n = 0;
    if (n) return n;
    ::setenv("VIDGATE_BACKEND", "memory", 0);
    if (!SetVideoMode(1024, 768, 32, true)) return 0;
    MapFrameBuffer();
    ActiveMakeColor = MakeColor;
    ActiveRgbRunToScreen = RgbRunToScreen;
    InitWindowManager();
    SetDesktopArea();
    ControlPainter = PaintControlList;
    LoadWidgetPictures();
    InitStatusStrip();
    SelectFont(1);
    BuildColorTables();
    InitImageUnit();
    InitCompositor();
    NewImageWidth = 2048;
    NewImageHeight = 2048;
    NewImageContent = 3;
    CreateNewImage();
    for (uint16_t i = 1; i <= kMaxImages; ++i)
        if (ImageOpen(i)) n = i;
    if (!n) return 0;
    WindowRecord& w = WindowTable[Img(n).Window];
    w.X1 = 100, w.Y1 = 60, w.X2 = 100 + WindowW - 1, w.Y2 = 60 + WindowH - 1;
    DrawWindow(Img(n).Window);
    return n;
}

// Seconds one row-by-row memcpy of the view's bytes takes, the best of a few.
double MemcpySeconds() {
    static double best = 0;
    if (best > 0) return best;
    std::vector<uint8_t> a(size_t(2048) * ViewH * 4, 1), b(size_t(1024) * ViewH * 4);
    best = 1e9;
    for (int k = 0; k < 50; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int y = 0; y < ViewH; ++y) std::memcpy(b.data() + size_t(y) * 4096, a.data() + size_t(y) * 8192, ViewW * 4);
        benchmark::DoNotOptimize(b.data());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
    }
    return best;
}

void PaintAtZoom(benchmark::State& state) {
    const uint16_t n = Image();
    if (!n) {
        state.SkipWithError("no display");
        return;
    }
    Img(n).Zoom = int32_t(state.range(0));
    Img(n).ScrollX = Img(n).ScrollY = 100;
    const WindowRecord& w = WindowTable[Img(n).Window];
    PaintingWindow = Img(n).Window;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ImageWindowPaint(int16_t(w.X1 + 3), int16_t(w.Y1 + 20), int16_t(w.X2 - 3), int16_t(w.Y2 - 3));
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(FrameBuffer);
    }
    state.SetItemsProcessed(state.iterations() * ViewW * ViewH);
    state.counters["x_memcpy"] = seconds / double(state.iterations()) / MemcpySeconds();
    Img(n).Zoom = 0;
}
BENCHMARK(PaintAtZoom)->Arg(0)->Arg(4)->Unit(benchmark::kMicrosecond);

// One arrow-key step: the scroll position moves and the whole window is drawn again.
void ScrollOneStep(benchmark::State& state) {
    const uint16_t n = Image();
    if (!n) {
        state.SkipWithError("no display");
        return;
    }
    Img(n).Zoom = 0;
    Img(n).ScrollX = Img(n).ScrollY = 100;
    int step = 1;
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        ScrollImageBy(n, step, 0);
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        step = -step;
    }
    state.SetItemsProcessed(state.iterations() * ViewW * ViewH);
    state.counters["x_memcpy"] = seconds / double(state.iterations()) / MemcpySeconds();
}
BENCHMARK(ScrollOneStep)->Unit(benchmark::kMicrosecond);

}  // namespace
