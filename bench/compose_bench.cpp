// The compositor beside outside references in the same run: ComposeRows of an
// 800 x 600 image of four layers (Normal, Normal with a mask, Multiply, Normal at
// half transparency) into a 32-bit view against pixman's OVER of the same four
// layers, and the 32-bit screen conversion against memcpy of the view. Each
// benchmark times both sides in every iteration and reports the ratio.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/strip.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/slots.h"

namespace {

constexpr int W = 800, H = 600, Layers = 4;
using Clock = std::chrono::steady_clock;

double Seconds(Clock::time_point a, Clock::time_point b) { return std::chrono::duration<double>(b - a).count(); }

bool OpenDisplay() {
    ::setenv("VIDGATE_BACKEND", "memory", 0);
    if (ScreenBitsPerPixel == 32 && ScreenWidth == W && ScreenHeight == H && FrameBuffer) return true;
    if (!SetVideoMode(W, H, 32, true)) return false;
    MapFrameBuffer();
    ActiveMakeColor = MakeColor;
    ActiveRgbRunToScreen = RgbRunToScreen;
    return FrameBuffer != nullptr;
}

// The layer pixels: R, G, B, T bytes; transparency varies across each layer.
uint8_t LayerByte(int layer, int x, int y, int channel) {
    if (channel == 3) {
        if (layer == 1) return 0;
        return uint8_t((x * 3 + y * (layer + 1)) & 255);
    }
    return uint8_t((x * (channel + 2) + y * (layer + channel) + layer * 40) & 255);
}

struct Scene {
    bool ready = false;
    std::vector<uint32_t> premultiplied[Layers];   // a8r8g8b8 for pixman
    std::vector<uint8_t> mask;
    std::vector<uint32_t> dest;
    pixman_image_t* source[Layers]{};
    pixman_image_t* maskImage = nullptr;
    pixman_image_t* half = nullptr;
    pixman_image_t* target = nullptr;
};
Scene g_scene;

BlockHandle NewBlock(int32_t size) {
    BlockHandle h;
    AllocBlock(h, size);
    return h;
}

// Image slot 1 with the four layers and its view, and the same layers for pixman.
bool BuildScene() {
    if (g_scene.ready) return true;
    if (!OpenDisplay()) return false;
    InitStatusStrip();
    SelectFont(1);
    BuildColorTables();
    InitCompositor();
    ImageSlot& s = Img(1);
    std::memset(static_cast<void*>(&s), 0, sizeof s);
    s.InUse = 1;
    s.Width = W;
    s.Height = H;
    s.ShowRed = s.ShowGreen = s.ShowBlue = 1;
    s.ViewBlock = NewBlock(W * H * 4);
    s.LayerCount = Layers;
    s.CurrentLayer = 1;
    g_scene.mask.resize(size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) g_scene.mask[size_t(y) * W + x] = uint8_t((x + y) * 255 / (W + H));
    for (int j = 1; j <= Layers; ++j) {
        LayerRecord& l = s.Layer(j);
        std::memset(static_cast<void*>(&l), 0, sizeof l);
        l.Width = W;
        l.Height = H;
        l.Visible = 1;
        l.BlendType = j == 3 ? 3 : 1;
        l.Transparency = j == 4 ? 128 : 0;
        l.PixelBlock = NewBlock(W * H * 4);
        uint8_t* p = static_cast<uint8_t*>(BlockTable[l.PixelBlock].memory);
        auto& pm = g_scene.premultiplied[j - 1];
        pm.resize(size_t(W) * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint8_t* q = p + 4 * (size_t(y) * W + x);
                for (int c = 0; c < 4; ++c) q[c] = LayerByte(j, x, y, c);
                const uint32_t a = 255 - q[3];
                pm[size_t(y) * W + x] = a << 24 | (q[0] * a / 255) << 16 | (q[1] * a / 255) << 8 | (q[2] * a / 255);
            }
        g_scene.source[j - 1] = pixman_image_create_bits(PIXMAN_a8r8g8b8, W, H, pm.data(), W * 4);
        if (j == 2) {
            l.HasMask = l.MaskEnabled = 1;
            l.MaskBlock = NewBlock(W * H);
            std::memcpy(BlockTable[l.MaskBlock].memory, g_scene.mask.data(), g_scene.mask.size());
        }
    }
    g_scene.maskImage = pixman_image_create_bits(PIXMAN_a8, W, H, reinterpret_cast<uint32_t*>(g_scene.mask.data()), W);
    const pixman_color_t halfAlpha{0, 0, 0, 0x7F7F};
    g_scene.half = pixman_image_create_solid_fill(&halfAlpha);
    g_scene.dest.assign(size_t(W) * H, 0x00C0C0C0);
    g_scene.target = pixman_image_create_bits(PIXMAN_x8r8g8b8, W, H, g_scene.dest.data(), W * 4);
    RedrawWhenRendered = 0;
    g_scene.ready = true;
    return true;
}

void ComposeWholeImage() {
    InvalidateImage(1);
    RedrawWhenRendered = 0;
    while (!DirtyRegions[1].Done) ComposeRows(1);
}

void PixmanOverFourLayers() {
    pixman_image_t* masks[Layers] = {nullptr, g_scene.maskImage, nullptr, g_scene.half};
    for (int j = 0; j < Layers; ++j)
        pixman_image_composite32(PIXMAN_OP_OVER, g_scene.source[j], masks[j], g_scene.target, 0, 0, 0, 0, 0, 0, W, H);
}

// Argument: pixels a vector step, 16 (AVX-512BW), 8 (AVX2) or 4 (SSE2); a step the
// processor lacks runs as the widest it has.
void BM_ComposeRowsFourLayers(benchmark::State& state) {
    if (!BuildScene()) return state.SkipWithError("no display");
    const int32_t step = ComposeVectorStep;
    ComposeVectorStep = int32_t(state.range(0));
    double ours = 0, pixman = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        ComposeWholeImage();
        const auto t1 = Clock::now();
        PixmanOverFourLayers();
        const auto t2 = Clock::now();
        benchmark::ClobberMemory();
        ours += Seconds(t0, t1);
        pixman += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    ComposeVectorStep = step;
    const double n = double(state.iterations());
    state.counters["view_ms"] = ours / n * 1e3;
    state.counters["pixman_ms"] = pixman / n * 1e3;
    state.counters["per_layer_x_pixman"] = ours / pixman;   // aim: at most 1
    state.counters["of_60Hz_frame"] = ours / n / (1.0 / 60);
    state.SetItemsProcessed(state.iterations() * int64_t(W) * H * Layers);
}

// Composite rows into the 32-bit frame buffer, beside memcpy of a view of the same size.
void BM_RgbRunToScreen32(benchmark::State& state) {
    if (!OpenDisplay()) return state.SkipWithError("no display");
    std::vector<uint8_t> rows(size_t(W) * H * 4), from(size_t(W) * H * 4, 3), to(size_t(W) * H * 4);
    for (size_t i = 0; i < rows.size(); ++i) rows[i] = uint8_t(i * 7);
    double ours = 0, copy = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (int y = 0; y < H; ++y)
            RgbRunToScreen(rows.data() + size_t(y) * W * 4, 4, W, FrameBuffer + RowOffsetTable[y]);
        benchmark::ClobberMemory();
        const auto t1 = Clock::now();
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
        const auto t2 = Clock::now();
        ours += Seconds(t0, t1);
        copy += Seconds(t1, t2);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["x_memcpy"] = ours / copy;   // aim: at most 2
    state.SetItemsProcessed(state.iterations() * int64_t(W) * H);
}

}  // namespace

BENCHMARK(BM_ComposeRowsFourLayers)->Arg(16)->Arg(8)->Arg(4)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RgbRunToScreen32)->UseManualTime()->Unit(benchmark::kMillisecond);
