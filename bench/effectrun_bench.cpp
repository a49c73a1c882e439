// One whole effect run stepped from the idle hook (StepEffects, one PluginThread call
// a pass, with the run's bookkeeping around it) beside the same library run directly
// on the same picture, in the same run; "ratio" is the stepped time over the direct.
#ifdef VX_PLUGIN_DIR
#include <benchmark/benchmark.h>

#include <chrono>

#include "../tests/plugin_kit.h"
#include "effects/effectrun.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "gui/click.h"
#include "image/access.h"
#include "image/slots.h"
#include "image/undo.h"
#include "paint/engine.h"

namespace {

// Each iteration builds the same picture twice, sends one copy through the host's stepped run and
// hands the other straight to the library's entry point. Only the runs lie between clock readings;
// making pictures, filling records and closing images do not count. The plugin record is refilled
// before each side because both start from the shared PluginTemplate. The stepped time is reported
// as the benchmark's time, and the direct time appears in the counters.
constexpr int Side = 1024;

uint16_t MakePicture() {
    uint16_t n = CreateImage(Side, Side, 72, "bench", 3);
    if (n == 0) return 0;
    std::vector<Pixel> row(Side);
    for (int y = 0; y < Side; ++y) {
        for (int x = 0; x < Side; ++x) {
            // The noise depends on x and y alone, so both sides get identical pixels. Unsigned
            // arithmetic lets the products wrap harmlessly.
            uint32_t h = uint32_t(x * 73856093u ^ y * 19349663u);
            h ^= h >> 13;
            // The noise adds up to 63 to red and green and up to 31 to blue, and sums past 255
            // wrap. At x = 1, y = 0 the pixel is 43, 23, 7.
            row[size_t(x)] = Pixel{uint8_t(x + (h & 63)), uint8_t(y * 2 + (h >> 8 & 63)), uint8_t((x ^ y) + (h >> 16 & 31)), 0};
        }
        WriteBlock(row.data(), Side * 4, Img(n).Layer(1).PixelBlock, y * Side * 4);
    }
    return n;
}

// The changed flag is cleared first, so the picture is closed as an unmodified one.
void Drop(uint16_t n) {
    Img(n).Changed = 0;
    CloseImageSlot(n);
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

void BM_SteppedRun(benchmark::State& state, const char* file, const char* name) {
    // Both registered captures run this same function and share the flag, so plugins are scanned
    // once.
    static bool ready = false;
    if (!ready) {
        InitImageUnit();
        Plugins = W32WindowsPath(VX_PLUGIN_DIR) + "\\";
        ScanPlugins();
        InitEffectHost();
        ready = true;
    }
    UndoSteps = 0;
    RenderHook = nullptr;
    uint16_t effect = 0;
    // The table counts from 1, which leaves 0 free to mean that no effect has this name.
    for (int e = 1; e <= EffectCount; ++e)
        if (EffectTable[e]->Name.View() == name) effect = uint16_t(e);
    pkit::Library lib(pkit::EffectPath(file));
    if (effect == 0 || !lib.Loaded()) {
        state.SkipWithError("the effect library did not load");
        return;
    }
    double stepped = 0, direct = 0;
    for (auto _ : state) {
        uint16_t n = MakePicture();
        EffectImage = n;
        FillPluginRecord();
        EffectRecord& e = *EffectTable[effect];
        // This copies the template, so FillPluginRecord has to come first; the fields set below
        // change the effect's own record only.
        e.Record = PluginTemplate;
        e.Record.ProgressProc = PluginProgress;
        e.Record.ImageNumber = n, e.Record.Layer = 1;
        auto t0 = std::chrono::steady_clock::now();
        // The timed span covers starting the run as well as every step until the image has no
        // active run.
        ApplyEffect(effect);
        while (EffectRunActive(n)) StepEffects();
        auto t1 = std::chrono::steady_clock::now();
        Drop(n);

        // The first run has altered its picture, so the direct run needs a fresh one.
        n = MakePicture();
        FillPluginRecord();
        PluginRecord& r = PluginTemplate;
        r.ProgressProc = [](int32_t, int32_t) {};
        r.ImageNumber = n, r.Layer = 1, r.Command = PluginRun;
        // The corners are inclusive: 0 to 1023 covers all 1024 columns and rows.
        r.X1 = 0, r.Y1 = 0, r.X2 = Side - 1, r.Y2 = Side - 1;
        auto t2 = std::chrono::steady_clock::now();
        lib.Run(r);
        auto t3 = std::chrono::steady_clock::now();
        Drop(n);
        stepped += Seconds(t0, t1);
        direct += Seconds(t2, t3);
        state.SetIterationTime(Seconds(t0, t1));
    }
    // Three iterations totalling 0.6 s of direct time give 200 ms.
    state.counters["direct_ms"] = 1000 * direct / double(state.iterations());
    state.counters["ratio"] = direct > 0 ? stepped / direct : 0;
}

BENCHMARK_CAPTURE(BM_SteppedRun, DiagonalBlur, "efxsmear.so", "Diagonal Blur")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK_CAPTURE(BM_SteppedRun, NoiseRemover, "efxcalm.so", "Noise Remover")
    ->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
#endif
