// The innermost pixel loops over an 800 x 600 frame at 16 and 32 bits per pixel,
// in pixels per second, beside a plain memset / memcpy of the same bytes.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>
#include <vector>

#include "gui/display.h"

namespace {

// Each screen loop is paired with a plain memory operation over a buffer of the same byte count,
// and both report 480,000 pixels per iteration so that their rates compare directly. The screen
// benchmarks first call Open, which switches the shared display to the depth in range(0) and
// leaves it there for the next one. Buffers, colours and source rows are prepared before the timed
// loop. The memset and memcpy benchmarks need no display.
constexpr int W = 800, H = 600;

// Opens the memory backend's full-screen mode of that depth once per depth.
bool Open(int depth) {
    ::setenv("VIDGATE_BACKEND", "memory", 0);
    // The mode is kept only if depth, size and mapping all match, so going from 16 to 32 bits and
    // back opens it anew each time.
    if (ScreenBitsPerPixel == depth && ScreenWidth == W && ScreenHeight == H && FrameBuffer) return true;
    if (!SetVideoMode(W, H, depth, true)) return false;
    MapFrameBuffer();
    return FrameBuffer != nullptr;
}

// A frame takes 1,920,000 bytes at 32 bits and 960,000 at 16; every depth other than 32 counts as
// two bytes per pixel.
int64_t FrameBytes(int depth) { return int64_t(W) * H * (depth == 32 ? 4 : 2); }

void BM_FillRect(benchmark::State& state) {
    const int depth = int(state.range(0));
    if (!Open(depth)) return state.SkipWithError("no display");
    // The colour is made after Open, when the screen already has the depth it will be drawn at.
    const uint32_t c = MakeColor(12, 200, 99);
    for (auto _ : state) {
        ScreenFillRect(0, 0, W - 1, H - 1, c);
        // This makes the compiler treat the written pixels as observed, so it cannot discard the
        // fill.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_MemsetFrame(benchmark::State& state) {
    const int depth = int(state.range(0));
    std::vector<uint8_t> frame(size_t(FrameBytes(depth)));
    for (auto _ : state) {
        std::memset(frame.data(), 0x5A, frame.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_PutBlock(benchmark::State& state) {
    const int depth = int(state.range(0));
    if (!Open(depth)) return state.SkipWithError("no display");
    // BlockSize gets the same corners as ScreenGetBlock below, and the two must stay equal or the
    // capture may not fit the buffer.
    Sprite* block = static_cast<Sprite*>(std::malloc(size_t(BlockSize(0, 0, W - 1, H - 1))));
    // Capturing from the current screen gives a block that matches its depth, and putting it back
    // at 0, 0 leaves the picture unchanged.
    ScreenGetBlock(0, 0, W - 1, H - 1, block);
    for (auto _ : state) {
        ScreenPutBlock(0, 0, block);
        benchmark::ClobberMemory();
    }
    std::free(block);
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_MemcpyFrame(benchmark::State& state) {
    const int depth = int(state.range(0));
    std::vector<uint8_t> from(size_t(FrameBytes(depth)), 3), to(size_t(FrameBytes(depth)));
    for (auto _ : state) {
        std::memcpy(to.data(), from.data(), to.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

// Image rows (R, G, B, transparency) into the frame, one call a row.
void BM_RgbRunToScreen(benchmark::State& state) {
    const int depth = int(state.range(0));
    if (!Open(depth)) return state.SkipWithError("no display");
    std::vector<uint8_t> image(size_t(W) * H * 4);
    // The bytes run 0, 7, 14, 21 and so on modulo 256, repeating every 64 pixels. A row is 12.5
    // repeats long, so row 1 starts at 128 instead of 0.
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
    for (auto _ : state) {
        // Source rows are 3,200 bytes apart, while the destination row is found through
        // RowOffsetTable instead of an assumed pitch.
        for (int y = 0; y < H; ++y) RgbRunToScreen(image.data() + size_t(y) * W * 4, 4, W, FrameBuffer + RowOffsetTable[y]);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

void BM_RgbRunToScreenDithered(benchmark::State& state) {
    const int depth = int(state.range(0));
    if (!Open(depth)) return state.SkipWithError("no display");
    std::vector<uint8_t> image(size_t(W) * H * 4);
    for (size_t i = 0; i < image.size(); ++i) image[i] = uint8_t(i * 7);
    for (auto _ : state) {
        for (int y = 0; y < H; ++y) {
            // The dither position is global state, not an argument, so it is set before each row
            // to column 0 of that row. Every iteration then starts from the same positions.
            DitherX = 0;
            DitherY = y;
            RgbRunToScreenDithered(image.data() + size_t(y) * W * 4, 4, W, FrameBuffer + RowOffsetTable[y]);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * W * H);
}

}  // namespace

BENCHMARK(BM_FillRect)->Arg(16)->Arg(32);
BENCHMARK(BM_MemsetFrame)->Arg(16)->Arg(32);
BENCHMARK(BM_PutBlock)->Arg(16)->Arg(32);
BENCHMARK(BM_MemcpyFrame)->Arg(16)->Arg(32);
BENCHMARK(BM_RgbRunToScreen)->Arg(16)->Arg(32);
// The dithered loop is registered at 16 bits only, unlike the others.
BENCHMARK(BM_RgbRunToScreenDithered)->Arg(16);
