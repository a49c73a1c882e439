// The layer shadow in the compositor: ComposeRows of an 800 x 600 image whose one
// layer (a disc on clear pixels) casts a blurred shadow, beside the same image with
// the shadow off and beside pixman drawing a hard shadow and the layer (a solid colour
// OVER through the layer's alpha, offset, then the layer OVER it) in the same run.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "bench_kit.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/strip.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/slots.h"

namespace {

// Compares the cost of composing one layer with its shadow on, with it off, and of a simpler
// shadow drawn by pixman. BuildScene fills an image slot by hand and makes a premultiplied copy of
// the same pixels for pixman; both live on in globals for later runs. Each iteration then takes
// the three timings one after the other, so they share the same machine conditions. Only the
// shadowed pass is reported as the benchmark's time, and the others appear through the counters.
constexpr int W = 800, H = 600;
constexpr uint16_t Slot = 2;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

// pixman draws straight from and into these two vectors without owning them, so neither may be
// resized or freed while the images exist.
struct Scene {
    bool ready = false;
    std::vector<uint32_t> premultiplied, dest;
    pixman_image_t *layer = nullptr, *shadow = nullptr, *target = nullptr;
};
Scene g_scene;

bool BuildScene() {
    if (g_scene.ready) return true;
    if (!bkit::ImageScreen(W, H)) return false;
    ImageSlot& s = Img(Slot);
    // Clears whatever the slot held, so each field not set below is zero.
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.InUse = 1;
    s.Width = W;
    s.Height = H;
    s.ShowRed = s.ShowGreen = s.ShowBlue = 1;
    BlockHandle h = 0;
    AllocBlock(h, W * H * 4);
    // The handle goes through the local h because AllocBlock returns it through its argument; h is
    // set back to 0 before the second allocation.
    s.ViewBlock = h;
    s.LayerCount = 1;
    s.CurrentLayer = 1;
    LayerRecord& l = s.Layer(1);
    std::memset(static_cast<void*>(&l), 0, sizeof l);
    l.Width = W, l.Height = H, l.Visible = 1, l.BlendType = 1;
    l.ShadowAngle = 135, l.ShadowVisibility = 75, l.ShadowDistance = 5, l.ShadowBlur = 5;
    h = 0;
    AllocBlock(h, W * H * 4);
    l.PixelBlock = h;
    uint8_t* p = static_cast<uint8_t*>(BlockTable[h].memory);
    g_scene.premultiplied.resize(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            uint8_t* q = p + 4 * (size_t(y) * W + x);
            const int dx = x - W / 2, dy = y - H / 2;
            // The test is strict: a point exactly 250 from the centre counts as outside.
            const bool inside = dx * dx + dy * dy < 250 * 250;
            // The fourth byte is transparency, 0 for opaque and 255 for clear, the reverse of
            // pixman's alpha.
            q[0] = uint8_t(x), q[1] = uint8_t(y), q[2] = 90, q[3] = inside ? 0 : 255;
            const uint32_t a = 255 - q[3];
            // pixman expects colours already multiplied by alpha. At the centre (400, 300) the
            // bytes are 144, 44, 90, 0, so a is 255 and the word is 0xFF902C5A; outside the disc
            // the word is 0.
            g_scene.premultiplied[size_t(y) * W + x] =
                a << 24 | (q[0] * a / 255) << 16 | (q[1] * a / 255) << 8 | (q[2] * a / 255);
        }
    g_scene.layer = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, g_scene.premultiplied.data(), W * 4);
    // 0xBFBF out of 0xFFFF is about 0.75, in line with the layer's ShadowVisibility of 75.
    const pixman_color_t black{0, 0, 0, 0xBFBF};
    g_scene.shadow = pixman_image_create_solid_fill(&black);
    g_scene.dest.assign(size_t(W) * H, 0x00C0C0C0);
    g_scene.target = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, g_scene.dest.data(), W * 4);
    g_scene.ready = true;
    return true;
}

// Invalidating the image makes the whole of it due again, and ComposeRows is then repeated until
// the region is Done, as one call need not finish it. Both are inside the measured time.
double Compose(bool shadow) {
    Img(Slot).Layer(1).ShadowOn = shadow;
    const auto t0 = Clock::now();
    InvalidateImage(Slot);
    RedrawWhenRendered = 0;
    while (!DirtyRegions[Slot].Done) ComposeRows(Slot);
    return Seconds(t0, Clock::now());
}

void BM_ComposeRowsLayerShadow(benchmark::State& state) {
    if (!BuildScene()) return state.SkipWithError("no display");
    double with = 0, without = 0, pixman = 0;
    for (auto _ : state) {
        const double a = Compose(true);
        const double b = Compose(false);
        const auto t0 = Clock::now();
        // The layer serves as the mask here, so the solid colour lands only where the disc is. A
        // distance of 5 at 135 degrees is about 3.5 along each axis, taken as 4; pixman clips what
        // runs past the edge.
        pixman_image_composite32(PIXMAN_OP_OVER, g_scene.shadow, g_scene.layer, g_scene.target, 0, 0, 0, 0, 4, 4, W, H);
        pixman_image_composite32(PIXMAN_OP_OVER, g_scene.layer, nullptr, g_scene.target, 0, 0, 0, 0, 0, 0, W, H);
        benchmark::ClobberMemory();
        const double c = Seconds(t0, Clock::now());
        with += a, without += b, pixman += c;
        state.SetIterationTime(a);
    }
    const double n = double(state.iterations());
    state.counters["shadow_ms"] = with / n * 1e3;
    state.counters["no_shadow_ms"] = without / n * 1e3;
    state.counters["x_pixman_hard_shadow"] = with / pixman;
    state.counters["x_no_shadow"] = with / without;
    // A 60 Hz frame lasts 16.7 ms, so a mean of 5 ms would show as 0.3.
    state.counters["of_60Hz_frame"] = with / n / (1.0 / 60);
    state.SetItemsProcessed(state.iterations() * int64_t(W) * H);
}

}  // namespace

// UseManualTime goes with SetIterationTime above; without it the unshadowed and pixman passes
// would be counted too.
BENCHMARK(BM_ComposeRowsLayerShadow)->UseManualTime()->Unit(benchmark::kMillisecond);
