// The effect libraries on a 1024 x 1024 layer of an editor image, run through
// the record FillPluginRecord fills (so every pixel goes through the editor's own
// access routines), each beside ImageMagick's closest operation on the same picture in
// the same run: rotational blur, motion blur, despeckle, scaling down and up, oil
// paint, colorize, an overlay of the tiled pattern, ordered dither, posterize,
// emboss and a multiplied stripe image. ImageMagick is held to one
// thread, as the editor runs a plug-in on its own thread; "ratio" is our time over
// ImageMagick's (below 1 is faster).
#include <benchmark/benchmark.h>

#include <Magick++.h>

#include <chrono>

#include "../tests/plugin_kit.h"
#include "effects/plugrec.h"
#include "image/access.h"
#include "image/slots.h"

namespace {

using namespace pkit;
constexpr int Side = 1024;

PluginPixel Picture(int x, int y) {
    // Smooth shapes with noise on top, so every filter has work to do.
    uint32_t n = uint32_t(x * 73856093u ^ y * 19349663u);
    n ^= n >> 13;
    return PluginPixel{uint8_t((x + (n & 63)) & 255), uint8_t((y * 2 + (n >> 8 & 63)) & 255),
                       uint8_t(((x ^ y) + (n >> 16 & 31)) & 255), 0};
}

Magick::Image MagickPicture() {
    std::vector<uint8_t> rgb(size_t(Side) * Side * 3);
    for (int y = 0; y < Side; ++y)
        for (int x = 0; x < Side; ++x) {
            PluginPixel p = Picture(x, y);
            uint8_t* q = &rgb[(size_t(y) * Side + size_t(x)) * 3];
            q[0] = p.R, q[1] = p.G, q[2] = p.B;
        }
    Magick::Image img(Side, Side, "RGB", Magick::CharPixel, rgb.data());
    return img;
}

double Seconds(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b) {
    return std::chrono::duration<double>(b - a).count();
}

// Runs the library on a fresh 1024 x 1024 image each iteration; setup fills in the
// record's settings after FillPluginRecord.
template <typename Setup, typename Theirs>
void CompareWith(benchmark::State& state, const char* file, Setup setup, Theirs theirs) {
    static bool magickReady = false;
    if (!magickReady) {
        Magick::InitializeMagick(nullptr);
        Magick::ResourceLimits::thread(1);
        magickReady = true;
    }
    static bool editorReady = false;
    if (!editorReady) {
        InitImageUnit();
        editorReady = true;
    }
    Library lib(EffectPath(file));
    if (!lib.Loaded()) {
        state.SkipWithError("the effect library did not load");
        return;
    }
    const Magick::Image source = MagickPicture();
    double ours = 0, magick = 0;
    for (auto _ : state) {
        uint16_t n = CreateImage(Side, Side, 72, "bench", 3);
        if (n == 0) {
            state.SkipWithError("no image");
            return;
        }
        std::vector<Pixel> row(Side);
        for (int y = 0; y < Side; ++y) {
            for (int x = 0; x < Side; ++x) {
                PluginPixel p = Picture(x, y);
                row[size_t(x)] = Pixel{p.R, p.G, p.B, p.T};
            }
            WriteBlock(row.data(), Side * 4, Img(n).Layer(1).PixelBlock, y * Side * 4);
        }
        FillPluginRecord();
        PluginRecord& r = PluginTemplate;
        r.ProgressProc = [](int32_t, int32_t) {};
        r.ImageNumber = n, r.Layer = 1, r.Command = PluginRun;
        r.X1 = 0, r.Y1 = 0, r.X2 = Side - 1, r.Y2 = Side - 1;
        setup(r);
        auto t0 = std::chrono::steady_clock::now();
        lib.Run(r);
        auto t1 = std::chrono::steady_clock::now();
        // The image goes as a closed one does: its blocks freed, its slot free.
        for (int l = 1; l <= Img(n).LayerCount; ++l) {
            BlockHandle block = Img(n).Layer(l).PixelBlock;   // a packed field: never bound to a reference
            FreeBlock(block);
            Img(n).Layer(l).PixelBlock = 0;
        }
        Img(n).InUse = 0;
        Magick::Image img = source;
        img.modifyImage();
        auto t2 = std::chrono::steady_clock::now();
        theirs(img);
        auto t3 = std::chrono::steady_clock::now();
        ours += Seconds(t0, t1);
        magick += Seconds(t2, t3);
        state.SetIterationTime(Seconds(t0, t1));
    }
    state.counters["magick_ms"] = 1000 * magick / double(state.iterations());
    state.counters["ratio"] = magick > 0 ? ours / magick : 0;
    state.SetItemsProcessed(state.iterations() * Side * Side);
}

template <typename Theirs>
void Compare(benchmark::State& state, const char* file, int angle, int quality, Theirs theirs) {
    CompareWith(
        state, file, [&](PluginRecord& r) { r.Values[0] = int16_t(angle), r.Values[3] = int16_t(quality); }, theirs);
}

void BM_RadialBlur(benchmark::State& state) {
    int angle = int(state.range(0));
    Compare(state, "efxspin.so", angle, 2, [&](Magick::Image& img) { img.rotationalBlur(angle); });
}
BENCHMARK(BM_RadialBlur)->Arg(5)->Arg(30)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_DiagonalBlur(benchmark::State& state) {
    Compare(state, "efxsmear.so", 0, 0, [](Magick::Image& img) { img.motionBlur(3, 1, 135); });
}
BENCHMARK(BM_DiagonalBlur)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_NoiseRemover(benchmark::State& state) {
    Compare(state, "efxcalm.so", 0, 0, [](Magick::Image& img) { img.despeckle(); });
}
BENCHMARK(BM_NoiseRemover)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// ---- the pixelate, painting, texture, tone and line filters ----

template <typename Theirs>
void CompareValues(benchmark::State& state, const char* file, std::initializer_list<std::pair<int, int>> values,
                   Theirs theirs) {
    std::vector<std::pair<int, int>> v(values);
    CompareWith(
        state, file,
        [&](PluginRecord& r) {
            for (auto [slot, value] : v) r.Values[slot] = int16_t(value);
        },
        theirs);
}

// A 64 x 64 grey pattern for add pattern, and the same tiled over the picture for ImageMagick.
std::vector<uint8_t> PatternPixels() {
    std::vector<uint8_t> rgb(64 * 64 * 3);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x)
            for (int c = 0; c < 3; ++c) rgb[size_t((y * 64 + x) * 3 + c)] = uint8_t((x * 4) ^ (y * 4));
    return rgb;
}

void BM_GradientsPixelate(benchmark::State& state) {
    // ImageMagick: scale down by the block size and back up.
    CompareValues(state, "efxtiles.so", {{0, 16}, {3, 16}}, [](Magick::Image& img) {
        img.scale(Magick::Geometry(Side / 16, Side / 16));
        img.scale(Magick::Geometry(Side, Side));
    });
}
BENCHMARK(BM_GradientsPixelate)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WaterPainting(benchmark::State& state) {
    CompareValues(state, "efxdabs.so", {}, [](Magick::Image& img) { img.oilPaint(2); });
}
BENCHMARK(BM_WaterPainting)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_WaterPaper(benchmark::State& state) {
    CompareValues(state, "efxwash.so", {{0, 16}},
                  [](Magick::Image& img) { img.colorize(16, Magick::ColorRGB(1.0, 0.95, 0.9)); });
}
BENCHMARK(BM_WaterPaper)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_AddPattern(benchmark::State& state) {
    static std::vector<uint8_t> pixels = PatternPixels();
    static PatternRecord pattern{};
    pattern.Width = 64, pattern.Height = 64, pattern.Pixels = pixels.data();
    Magick::Image tile(64, 64, "RGB", Magick::CharPixel, pixels.data());
    Magick::Image tiled(Magick::Geometry(Side, Side), Magick::Color("grey50"));
    for (int y = 0; y < Side; y += 64)
        for (int x = 0; x < Side; x += 64) tiled.composite(tile, x, y, Magick::CopyCompositeOp);
    CompareWith(
        state, "efxweave.so",
        [](PluginRecord& r) {
            r.Pattern = &pattern;
            r.Values[0] = 16;
        },
        [&](Magick::Image& img) { img.composite(tiled, 0, 0, Magick::OverlayCompositeOp); });
}
BENCHMARK(BM_AddPattern)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_BlackAndWhite(benchmark::State& state) {
    CompareValues(state, "efxmono.so", {{0, 1}}, [](Magick::Image& img) { img.orderedDither("o8x8"); });
}
BENCHMARK(BM_BlackAndWhite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_Posterize(benchmark::State& state) {
    CompareValues(state, "efxbands.so", {{0, 32}, {3, 1}}, [](Magick::Image& img) { img.posterize(8); });
}
BENCHMARK(BM_Posterize)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_EmbossMonochrome(benchmark::State& state) {
    CompareValues(state, "efxcarve.so", {}, [](Magick::Image& img) { img.emboss(0, 1); });
}
BENCHMARK(BM_EmbossMonochrome)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

void BM_VideoInterlace(benchmark::State& state) {
    // ImageMagick: a stripe image of two dark and two clear rows multiplied in.
    Magick::Image stripes(Magick::Geometry(Side, Side), Magick::Color("white"));
    stripes.modifyImage();
    {
        Magick::Pixels view(stripes);
        Magick::PixelPacket* p = view.get(0, 0, Side, Side);
        const Magick::PixelPacket dark = Magick::Color("grey87");
        for (int y = 0; y < Side; ++y)
            if (y % 4 < 2)
                for (int x = 0; x < Side; ++x) p[size_t(y) * Side + size_t(x)] = dark;
        view.sync();
    }
    CompareValues(state, "efxlines.so", {{0, 2}, {3, 0}, {6, 1}, {7, 32}},
                  [&](Magick::Image& img) { img.composite(stripes, 0, 0, Magick::MultiplyCompositeOp); });
}
BENCHMARK(BM_VideoInterlace)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
