// The fill can over a 2048 x 2048 area as a press runs it (undo step and re-render
// included) beside ImageMagick's flood fill of the same picture from the same point
// in the same run. The picture is one colour broken by a grid of small posts, so
// the fill has to go round them. ImageMagick is held to one thread, as the editor
// works on one; "ratio" is our time over ImageMagick's (below 1 is faster).
#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_kit.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/strip.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "paint/colour.h"
#include "paint/fill.h"
#include "paint/toolopts.h"
#include "paint/tools.h"

namespace {

constexpr int Side = 2048;

bool Post(int x, int y) { return x % 16 < 3 && y % 16 < 3 && x > 0 && y > 0; }

void Picture(uint8_t* p, int x, int y) {
    const uint8_t v = Post(x, y) ? 20 : 180;
    p[0] = v, p[1] = uint8_t(v / 2), p[2] = 90, p[3] = 0;
}

void Ready() {
    static bool ready = false;
    if (ready) return;
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::thread(1);
    bkit::ImageScreen(800, 600);
    InitImageUnit();
    InitUndo();
    ready = true;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_FloodFill2048(benchmark::State& state) {
    Ready();
    std::vector<uint8_t> rgba(size_t(Side) * Side * 4);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) Picture(&rgba[(size_t(y) * Side + x) * 4], x, y);
    const Magick::Image source(Side, Side, "RGBA", Magick::CharPixel, rgba.data());
    const int16_t savedSteps = UndoSteps, savedFuzz = FillFuzziness, savedKind = FillKind;
    UndoSteps = 1;
    FillFuzziness = 0;
    FillKind = 1;
    ForegroundColor = PaintColor{255, 0, 0};
    double mine = 0, magick = 0;
    for (auto _ : state) {
        const uint16_t n = CreateImage(Side, Side, 72, "bench", 3);
        if (n == 0) {
            state.SkipWithError("no image");
            break;
        }
        std::memcpy(BlockTable[Img(n).Layer(1).PixelBlock].memory, rgba.data(), rgba.size());
        auto a = std::chrono::steady_clock::now();
        FloodFillAt(n, 1, 0, 0);
        auto b = std::chrono::steady_clock::now();
        mine += Seconds(a, b);
        state.SetIterationTime(Seconds(a, b));
        Img(n).Changed = 0;
        CloseImageSlot(n);

        Magick::Image copy = source;
        copy.fillColor(Magick::Color("red"));
        a = std::chrono::steady_clock::now();
        copy.floodFillColor(0, 0, Magick::Color("red"));
        b = std::chrono::steady_clock::now();
        magick += Seconds(a, b);
    }
    UndoSteps = savedSteps, FillFuzziness = savedFuzz, FillKind = savedKind;
    state.counters["magick_s"] = magick / double(state.iterations());
    state.counters["ratio"] = magick > 0 ? mine / magick : 0;
}
BENCHMARK(BM_FloodFill2048)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
