// Bilinear resizing of a 2048 x 2048 layer to 3000 x 3000 and its rotation by 30
// degrees as the Layer menu runs them (undo step and re-render included),
// each beside ImageMagick's resize with the triangle filter and its rotate of
// the same picture in the same run. ImageMagick is held to one thread, as the editor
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
#include "image/access.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/rotate.h"
#include "image/slots.h"
#include "image/transform.h"

namespace {

// Times two whole-layer operations of the editor against their ImageMagick counterparts. Compare
// does the shared work: it prepares both libraries once, then in each pass builds a new editor
// image, times our operation, closes the image and times ImageMagick on a copy of one source
// picture. Both sides get their pixels from the same function, so they start from equal bytes.
// Building, closing and copying stay outside the timed spans.
constexpr int Side = 2048;

// Mixes a hash of the position into smooth ramps; the unsigned products wrap, so the result is the
// same on every run. At (1, 0) the mixed n is 0x0466D76A, which adds 42, 23 and 6 and gives the
// bytes 43, 23, 7, 0.
void Picture(uint8_t* p, int x, int y) {
    uint32_t n = uint32_t(x * 73856093u ^ y * 19349663u);
    n ^= n >> 13;
    p[0] = uint8_t((x + (n & 63)) & 255), p[1] = uint8_t((y * 2 + (n >> 8 & 63)) & 255);
    p[2] = uint8_t(((x ^ y) + (n >> 16 & 31)) & 255), p[3] = 0;
}

// Must run before any other Magick++ use, which is why Compare calls it ahead of MagickPicture;
// the static flag makes later calls return at once.
void Ready() {
    static bool ready = false;
    if (ready) return;
    Magick::InitializeMagick(nullptr);
    Magick::ResourceLimits::thread(1);
    bkit::ImageScreen(800, 600);
    InitImageUnit();
    ready = true;
}

uint16_t EditorPicture() {
    const uint16_t n = CreateImage(Side, Side, 72, "bench", 3);
    if (n == 0) return 0;
    // The pixels are written straight into the layer's block, four bytes each, row after row. The
    // caller owns the slot and has to close it.
    const BlockHandle h = Img(n).Layer(1).PixelBlock;
    uint8_t* p = static_cast<uint8_t*>(BlockTable[h].memory);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) Picture(p + (size_t(y) * Side + x) * 4, x, y);
    return n;
}

Magick::Image MagickPicture() {
    std::vector<uint8_t> rgba(size_t(Side) * Side * 4);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) Picture(&rgba[(size_t(y) * Side + x) * 4], x, y);
    // The image takes its own copy of the pixels, so the local vector may go at return.
    return Magick::Image(Side, Side, "RGBA", Magick::CharPixel, rgba.data());
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

template <typename Ours, typename Theirs>
void Compare(benchmark::State& state, Ours ours, Theirs theirs) {
    Ready();
    const Magick::Image source = MagickPicture();
    double mine = 0, magick = 0;
    for (auto _ : state) {
        const uint16_t n = EditorPicture();
        if (n == 0) {
            state.SkipWithError("no image");
            return;
        }
        auto a = std::chrono::steady_clock::now();
        ours(n);
        auto b = std::chrono::steady_clock::now();
        mine += Seconds(a, b);
        state.SetIterationTime(Seconds(a, b));
        // Marks the image as unmodified before it is closed. Closing in each pass keeps the large
        // images from piling up in the slots.
        Img(n).Changed = 0;
        CloseImageSlot(n);
        // Magick++ images share pixels until one is modified, so this copy is cheap and source
        // stays intact for the next pass.
        Magick::Image copy = source;
        a = std::chrono::steady_clock::now();
        theirs(copy);
        b = std::chrono::steady_clock::now();
        magick += Seconds(a, b);
    }
    state.counters["magick_s"] = magick / double(state.iterations());
    state.counters["ratio"] = magick > 0 ? mine / magick : 0;
}

void BM_ResizeBilinear2048To3000(benchmark::State& state) {
    Compare(
        state,
        [](uint16_t n) {
            // These globals steer ResizeImageTo, so they are set just before the call and do not
            // rely on earlier state.
            StretchOnResize = 1;
            ResizeRemapping = 2;
            ResizeImageTo(n, 0, 3000, 3000);
        },
        [](Magick::Image& img) {
            img.filterType(Magick::TriangleFilter);
            // The "!" asks for exactly this size, whatever the aspect ratio.
            img.resize(Magick::Geometry("3000x3000!"));
        });
}
BENCHMARK(BM_ResizeBilinear2048To3000)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_RotateLayer30Degrees(benchmark::State& state) {
    Compare(
        state, [](uint16_t n) { ApplyLayerRotation(n, 1, 30, 0, 0); },
        [](Magick::Image& img) { img.rotate(30); });
}
// The count is fixed at three passes, since each one also builds a picture of four million pixels
// outside the timed span.
BENCHMARK(BM_RotateLayer30Degrees)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
