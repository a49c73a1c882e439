// A script loop writing 1,000,000 pixels with LAYERPUTPIXEL, beside the same
// writes made by a plain loop over PutImagePixel and a memset of the layer's
// bytes; the counters give the interpreter's cost as ratios to both.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "gui/memblock.h"
#include "image/access.h"
#include "image/slots.h"
#include "shell/mainloop.h"
#include "shell/script/script.h"
#include "vidgate/vidgate.h"
#include "win32/win32.h"

namespace {

// Puts a number on what the script interpreter adds to a pixel write. The image and the script
// file are made on first use and kept in function statics, so set-up stays outside the measured
// loops. The script benchmark averages its own clock readings, then times the plain loop and the
// memset itself once its loop is over, so both ratios come from one process. The other two
// benchmarks report those baselines alone.
constexpr int Side = 1000;

// Both loops test at the bottom: INC comes before COMPAREINT, so X writes 0 to 999 and falls
// through at 1000. The two 1000s are plain text in the script and must change together with Side.
// X is set back to 0 for each row, while Y gets its 0 only from its declaration.
const char* LoopScript =
    "<VARIABLES>\nX:INTEGER(0)\nY:INTEGER(0)\n"
    "<MAIN>\n"
    "@ROW:\nMOV(X,0)\n"
    "@COLUMN:\nLAYERPUTPIXEL(X,Y,X,Y,128,0)\nINC(X)\nCOMPAREINT(X,1000)\nJUMP<(COLUMN)\n"
    "INC(Y)\nCOMPAREINT(Y,1000)\nJUMP<(ROW)\n";

// One 1000 x 1000 image, made once and kept for every run.
uint16_t BenchImage() {
    // 0 stands for "not made yet" and also for a failed CreateImage, so a later call tries again
    // and callers must test for 0.
    static uint16_t image = 0;
    if (image == 0) {
        ::setenv("VIDGATE_BACKEND", "memory", 0);
        InitImageUnit();
        image = CreateImage(Side, Side, 72, "Bench", 2);
    }
    return image;
}

std::string ScriptPath() {
    static std::string path;
    // If mkdtemp fails, path stays empty; the caller takes that as failure and the next call tries
    // again.
    if (path.empty()) {
        char tmpl[] = "/tmp/vxbenchscriptXXXXXX";
        if (!mkdtemp(tmpl)) return path;
        const std::string file = std::string(tmpl) + "/loop.vxs";
        // The unnamed stream is destroyed at the end of this statement, so the script is flushed
        // and closed before anyone gets its path.
        std::ofstream(file, std::ios::binary) << LoopScript;
        path = W32WindowsPath(file);
    }
    return path;
}

// The uint8_t casts wrap the coordinates, so x = 300 is written as 44.
void PlainLoop(uint16_t image) {
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) PutImagePixel(image, 1, x, y, Pixel{uint8_t(x), uint8_t(y), 128, 0});
    benchmark::ClobberMemory();
}

template <typename F>
double Seconds(F f, int repeats) {
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < repeats; ++i) f();
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count() / repeats;
}

void BM_ScriptPutPixelLoop(benchmark::State& state) {
    const uint16_t image = BenchImage();
    if (image == 0 || ScriptPath().empty()) return state.SkipWithError("no image or script file");
    ScriptFileName = ScriptPath();
    double total = 0;
    for (auto _ : state) {
        // Set before t0, so the counters leave it out.
        ActiveImage = int16_t(image);
        const auto t0 = std::chrono::steady_clock::now();
        if (!RunScript()) return state.SkipWithError("the script stopped with an error");
        total += std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    }
    ActiveImage = 0;
    const double script = total / double(state.iterations());
    // The vector's zero fill touches the whole buffer here, which keeps first-touch page faults
    // out of the memset time.
    std::vector<uint8_t> layer(size_t(Side) * Side * 4);
    const double plain = Seconds([&] { PlainLoop(image); }, 5);
    const double fill = Seconds([&] { std::memset(layer.data(), 0x80, layer.size()); benchmark::ClobberMemory(); }, 50);
    state.SetItemsProcessed(state.iterations() * Side * Side);
    // The interpreter's time as a multiple of the same writes without it, and of memset.
    state.counters["x_PutImagePixel_loop"] = script / plain;
    state.counters["x_memset"] = script / fill;
}

void BM_PlainPutPixelLoop(benchmark::State& state) {
    const uint16_t image = BenchImage();
    if (image == 0) return state.SkipWithError("no image");
    for (auto _ : state) PlainLoop(image);
    state.SetItemsProcessed(state.iterations() * Side * Side);
}

void BM_MemsetLayerBytes(benchmark::State& state) {
    std::vector<uint8_t> layer(size_t(Side) * Side * 4);
    for (auto _ : state) {
        std::memset(layer.data(), 0x80, layer.size());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * Side * Side);
}

}  // namespace

BENCHMARK(BM_ScriptPutPixelLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainPutPixelLoop)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_MemsetLayerBytes)->Unit(benchmark::kMillisecond);
