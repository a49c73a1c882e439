// Row writes into an 800 x 600 layer: plain, weighted by a half selection, and under a
// channel lock, beside memcpy of the same bytes (the counter "x_memcpy" is the ratio).
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/strip.h"
#include "image/access.h"
#include "image/blendtab.h"
#include "image/slots.h"

namespace {

// Each benchmark calls the row functions once for each of the 600 rows per iteration and adds up
// its own clock readings. The mean pass time is then divided by a memcpy time that is measured
// once and kept. Image() creates the picture on first use and the benchmarks share it, so a
// selection or lock set for one run has to be removed before the next. A zero image number means
// that set-up failed, and the benchmark is skipped.
constexpr int W = 800, H = 600;

// One image with one white layer, the tables built; made once for every benchmark.
uint16_t Image() {
    // Zero doubles as "not made yet", so a failed set-up is tried again on the next call, while a
    // success is returned at once.
    static uint16_t n = 0;
    if (n) return n;
    ::setenv("VIDGATE_BACKEND", "memory", 0);
    if (!SetVideoMode(W, H, 32, true)) return 0;
    MapFrameBuffer();
    InitStatusStrip();
    SelectFont(1);
    BuildColorTables();
    InitImageUnit();
    n = CreateImage(W, H, 72, "bench", 2);
    return n;
}

// Seconds one memcpy of a whole layer takes, the best of a few.
double MemcpySeconds() {
    static double best = 0;
    if (best > 0) return best;
    // The size is 800 * 600 * 4 = 1,920,000 bytes. Both vectors are filled on construction, so
    // their memory has been touched before the first timed copy.
    std::vector<uint8_t> a(size_t(W) * H * 4, 1), b(a.size());
    best = 1e9;
    for (int k = 0; k < 20; ++k) {
        const auto t0 = std::chrono::steady_clock::now();
        std::memcpy(b.data(), a.data(), a.size());
        // Nothing reads the copy, so without this the compiler could drop the memcpy and the time
        // would mean nothing.
        benchmark::DoNotOptimize(b.data());
        const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        if (s < best) best = s;
    }
    return best;
}

// Any earlier selection is freed first, so repeated calls do not pile up blocks. With on false the
// image ends up with no selection and level is not used.
void SetSelection(uint16_t n, bool on, uint8_t level) {
    ImageSlot& s = Img(n);
    if (s.HasSelection) {
        BlockHandle h = s.SelectionBlock;
        FreeBlock(h);
        s.SelectionBlock = 0;
        s.HasSelection = 0;
    }
    if (!on) return;
    BlockHandle h = 0;
    AllocBlock(h, W * H);
    // The selection holds one byte per pixel, 480,000 in all, in rows of 800.
    std::vector<uint8_t> levels(size_t(W) * H, level);
    WriteBlock(levels.data(), W * H, h, 0);
    s.SelectionBlock = h;
    s.SelectionWidth = W, s.SelectionHeight = H, s.SelectionX = 0, s.SelectionY = 0;
    // The flag goes up last, once the block, size and position it vouches for are in place.
    s.HasSelection = 1;
}

// range(0): 0 plain, 1 a selection of level 128 everywhere, 2 the green lock.
void BM_WriteLayerRows(benchmark::State& state) {
    const uint16_t n = Image();
    if (!n) return state.SkipWithError("no display");
    // Arguments 0 and 2 pass false here, which clears the selection, and the next line sets the
    // lock for 2 alone. The two effects are therefore never measured together.
    SetSelection(n, state.range(0) == 1, 128);
    Img(n).ChannelLock = state.range(0) == 2 ? 2 : 0;
    std::vector<Pixel> row(W, Pixel{10, 200, 30, 0});
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int y = 0; y < H; ++y) {
            // This refill lies inside the timed span, so the ratio covers filling 800 pixels as
            // well as writing them.
            std::fill(row.begin(), row.end(), Pixel{10, 200, 30, 0});
            WriteImageRow(n, 1, 0, y, W - 1, row.data());
        }
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
    // A mean pass of 4 ms against a 2 ms memcpy gives 2.
    state.counters["x_memcpy"] = seconds / double(state.iterations()) / MemcpySeconds();
    // The image outlives this benchmark, and BM_ReadLayerRows sets neither selection nor lock
    // itself, so both are cleared here.
    SetSelection(n, false, 0);
    Img(n).ChannelLock = 0;
}

void BM_ReadLayerRows(benchmark::State& state) {
    const uint16_t n = Image();
    if (!n) return state.SkipWithError("no display");
    std::vector<Pixel> row(W);
    double seconds = 0;
    for (auto _ : state) {
        const auto t0 = std::chrono::steady_clock::now();
        for (int y = 0; y < H; ++y) ReadImageRow(n, 1, 0, y, W - 1, row.data());
        seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
        benchmark::DoNotOptimize(row.data());
    }
    state.SetItemsProcessed(state.iterations() * W * H);
    state.counters["x_memcpy"] = seconds / double(state.iterations()) / MemcpySeconds();
}

void BM_MemcpyLayer(benchmark::State& state) {
    std::vector<uint8_t> a(size_t(W) * H * 4, 1), b(a.size());
    for (auto _ : state) {
        std::memcpy(b.data(), a.data(), a.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

}  // namespace

BENCHMARK(BM_WriteLayerRows)->Arg(0)->Arg(1)->Arg(2);
BENCHMARK(BM_ReadLayerRows);
BENCHMARK(BM_MemcpyLayer);
