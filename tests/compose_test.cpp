// The compositor on hand-built images: blend types, opacity, masks, shifts,
// brightness and contrast, backgrounds, the channel view, the selection outline,
// the live grid and bevel, memory rendering, pending rectangles, onion skins and
// progressive rendering from the idle hook, at every screen depth.
#include "window_testkit.h"

#include <unistd.h>

#include <cmath>
#include <random>
#include <string>
#include "gui/click.h"
#include "gui/hint.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/strip.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/slots.h"
#include "shell/mainloop.h"

namespace {

struct Rgbt {
    int r, g, b, t = 0;
};

class Compositor : public ::testing::Test, public wtest::ScreenTest {
protected:
    int16_t savedBackground = 0;
    uint8_t savedColor1[4]{}, savedColor2[4]{};

    void OpenAt(int depth) {
        Open(depth);
        InitStatusStrip();
        SelectFont(1);
        static bool tables = false;
        if (!tables) BuildColorTables();
        tables = true;
        InitCompositor();
        RedrawWhenRendered = 0;
        savedBackground = ImageBackground;
        std::memcpy(savedColor1, ImageBackgroundColor1, 4);
        std::memcpy(savedColor2, ImageBackgroundColor2, 4);
        ImageBackground = 1;
        for (auto& s : ImageSlots) s.InUse = 0;
    }
    int32_t savedStep = ComposeVectorStep;
    void SetUp() override { alarm(120); }
    void TearDown() override {
        for (uint16_t i = 1; i <= kMaxImages; ++i) FreeImage(i);
        if (RenderBuffer) FreeBlock(RenderBuffer);
        ImageBackground = savedBackground;
        std::memcpy(ImageBackgroundColor1, savedColor1, 4);
        std::memcpy(ImageBackgroundColor2, savedColor2, 4);
        InitCompositor();
        ComposeVectorStep = savedStep;
        if (FrameBuffer) {
            FreeStripPictures();
            Close();
        }
        alarm(0);
    }

    // The records are packed: their handles are passed by value.
    static BlockHandle NewBlock(int32_t size) {
        BlockHandle h;
        AllocBlock(h, size);
        return h;
    }
    static void Drop(BlockHandle h) {
        if (h) FreeBlock(h);
    }
    static void FreeImage(uint16_t i) {
        ImageSlot& s = Img(i);
        if (!s.InUse) return;
        for (int j = 1; j <= s.LayerCount; ++j) {
            Drop(s.Layer(j).PixelBlock);
            Drop(s.Layer(j).MaskBlock);
        }
        Drop(s.ViewBlock);
        Drop(s.SelectionBlock);
        s.InUse = 0;
    }

    // An image of w x h with no layers and a view of the screen's depth.
    static void MakeImage(uint16_t i, int w, int h) {
        ImageSlot& s = Img(i);
        std::memset(static_cast<void*>(&s), 0, sizeof s);
        s.InUse = 1;
        s.Width = w;
        s.Height = h;
        s.ShowRed = s.ShowGreen = s.ShowBlue = 1;
        BlockHandle v;
        AllocBlock(v, w * h * BytesPerPixel);
        std::memset(BlockTable[v].memory, 0x11, size_t(w) * h * BytesPerPixel);
        s.ViewBlock = v;
    }
    // A Normal, visible layer filled with one pixel, on top of the others.
    static int AddLayer(uint16_t i, int x, int y, int w, int h, Rgbt p) {
        ImageSlot& s = Img(i);
        const int n = ++s.LayerCount;
        s.CurrentLayer = uint16_t(n);
        LayerRecord& l = s.Layer(n);
        std::memset(static_cast<void*>(&l), 0, sizeof l);
        l.X = x, l.Y = y, l.Width = w, l.Height = h;
        l.BlendType = 1;
        l.Visible = 1;
        l.GridWidth = l.GridHeight = 16;
        l.GridLight = 32;
        l.GridType = 1;
        BlockHandle b;
        AllocBlock(b, w * h * 4);
        l.PixelBlock = b;
        for (int k = 0; k < w * h; ++k) SetLayerPixel(i, n, k % w, k / w, p);
        return n;
    }
    static void SetLayerPixel(uint16_t i, int layer, int x, int y, Rgbt p) {
        const LayerRecord& l = Img(i).Layer(layer);
        uint8_t* q = static_cast<uint8_t*>(BlockTable[l.PixelBlock].memory) + 4 * (y * l.Width + x);
        q[0] = uint8_t(p.r), q[1] = uint8_t(p.g), q[2] = uint8_t(p.b), q[3] = uint8_t(p.t);
    }
    static void AddMask(uint16_t i, int layer, uint8_t value) {
        LayerRecord& l = Img(i).Layer(layer);
        BlockHandle m;
        AllocBlock(m, l.Width * l.Height);
        std::memset(BlockTable[m].memory, value, size_t(l.Width) * l.Height);
        l.MaskBlock = m;
        l.HasMask = l.MaskEnabled = 1;
    }
    static void Render(uint16_t i) {
        InvalidateImage(i);
        RedrawWhenRendered = 0;
        RenderImage(i);
    }
    // The view pixel as stored (the screen format's colour bits).
    static uint32_t View(uint16_t i, int x, int y) {
        const ImageSlot& s = Img(i);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(BlockTable[s.ViewBlock].memory) + (y * s.Width + x) * BytesPerPixel,
                    BytesPerPixel);
        return BytesPerPixel == 4 ? v & 0xFFFFFF : v;
    }
    static uint32_t Screen(int r, int g, int b) { return MakeColor(uint8_t(r), uint8_t(g), uint8_t(b)); }
    static Rgbt Memory(uint16_t i, int x, int y) {
        const uint8_t* q = static_cast<uint8_t*>(BlockTable[RenderBuffer].memory) + 4 * (y * Img(i).Width + x);
        return {q[0], q[1], q[2], q[3]};
    }
};

class CompositorDepths : public Compositor, public ::testing::WithParamInterface<int> {};

// A lower layer (100, 150, 200) and an upper pixel (200, 10, 60); every result
// below is worked out by hand from the blend formulas, then the alpha step
// C + round(w x (P - C) / 255) with w = round(round((255 - T) x mask / 255) x o / 255).
struct Case {
    const char* what;
    uint8_t blend;
    int t;               // the upper pixel's transparency byte
    int transparency;    // the upper layer's
    int mask;            // -1: no mask
    int16_t shift[3], brightness, contrast;
    Rgbt want;
};
const Case kCases[] = {
    {"normal opaque", 1, 0, 0, -1, {0, 0, 0}, 0, 0, {200, 10, 60, 0}},
    {"normal invisible layer", 1, 0, 255, -1, {0, 0, 0}, 0, 0, {100, 150, 200, 0}},
    {"normal half layer", 1, 0, 128, -1, {0, 0, 0}, 0, 0, {150, 80, 130, 0}},
    {"normal quarter layer", 1, 0, 64, -1, {0, 0, 0}, 0, 0, {175, 45, 95, 0}},
    {"normal pixel T 100", 1, 100, 0, -1, {0, 0, 0}, 0, 0, {161, 65, 115, 0}},
    {"normal mask 64", 1, 0, 0, 64, {0, 0, 0}, 0, 0, {125, 115, 165, 0}},
    {"normal mask 64 half layer", 1, 0, 128, 64, {0, 0, 0}, 0, 0, {113, 132, 182, 0}},
    {"normal mask 0", 1, 0, 0, 0, {0, 0, 0}, 0, 0, {100, 150, 200, 0}},
    {"multiply", 3, 0, 0, -1, {0, 0, 0}, 0, 0, {255, 160, 255, 0}},
    {"multiply half layer", 3, 0, 128, -1, {0, 0, 0}, 0, 0, {177, 155, 227, 0}},
    {"multiply clear pixel", 3, 255, 0, -1, {0, 0, 0}, 0, 0, {100, 150, 200, 0}},
    {"difference", 4, 0, 0, -1, {0, 0, 0}, 0, 0, {100, 140, 140, 0}},
    {"difference half layer", 4, 0, 128, -1, {0, 0, 0}, 0, 0, {100, 145, 170, 0}},
    {"average", 5, 0, 0, -1, {0, 0, 0}, 0, 0, {150, 80, 130, 0}},
    {"lighten", 7, 0, 0, -1, {0, 0, 0}, 0, 0, {190, 240, 255, 0}},
    {"darken", 8, 0, 0, -1, {0, 0, 0}, 0, 0, {10, 60, 110, 0}},
    {"monochrome", 10, 0, 0, -1, {0, 0, 0}, 0, 0, {90, 90, 90, 0}},
    {"unknown type is normal", 6, 0, 0, -1, {0, 0, 0}, 0, 0, {200, 10, 60, 0}},
    {"red shift", 1, 0, 0, -1, {100, 0, 0}, 0, 0, {255, 10, 60, 0}},
    {"green and blue shift", 1, 0, 0, -1, {0, -20, 5}, 0, 0, {200, 0, 65, 0}},
    {"brightness up", 1, 0, 0, -1, {0, 0, 0}, 50, 0, {250, 60, 110, 0}},
    {"brightness down", 1, 0, 0, -1, {0, 0, 0}, -100, 0, {100, 0, 0, 0}},
    {"contrast up", 1, 0, 0, -1, {0, 0, 0}, 0, 50, {250, 0, 10, 0}},
    {"contrast down", 1, 0, 0, -1, {0, 0, 0}, 0, -50, {150, 60, 110, 0}},
    {"multiply then brightness", 3, 0, 0, -1, {0, 0, 0}, -100, 0, {155, 60, 155, 0}},
};

TEST_P(CompositorDepths, TableOfCases) {
    OpenAt(GetParam());
    // One column per case, over an opaque lower layer; odd columns so the
    // chessboard type is not involved.
    const int n = int(std::size(kCases));
    MakeImage(1, n, 1);
    AddLayer(1, 0, 0, n, 1, {100, 150, 200, 0});
    for (int k = 0; k < n; ++k) {
        const Case& c = kCases[k];
        const int layer = AddLayer(1, k, 0, 1, 1, {200, 10, 60, c.t});
        LayerRecord& l = Img(1).Layer(layer);
        l.BlendType = c.blend;
        l.Transparency = uint8_t(c.transparency);
        l.RedShift = c.shift[0], l.GreenShift = c.shift[1], l.BlueShift = c.shift[2];
        l.Brightness = c.brightness;
        l.Contrast = c.contrast;
        if (c.mask >= 0) AddMask(1, layer, uint8_t(c.mask));
    }
    Render(1);
    EXPECT_EQ(DirtyRegions[1].Done, 1);
    EXPECT_EQ(DirtyRegions[1].Shown, 1);
    for (int k = 0; k < n; ++k)
        EXPECT_EQ(View(1, k, 0), Screen(kCases[k].want.r, kCases[k].want.g, kCases[k].want.b)) << kCases[k].what;

    // The same cases into memory: over the white, clear background, with T 0 wherever a layer covers.
    AllocBlock(RenderBuffer, n * 4);
    RenderToMemory = 1;
    Render(1);
    RenderToMemory = 0;
    for (int k = 0; k < n; ++k) {
        const Rgbt m = Memory(1, k, 0);
        const Rgbt& w = kCases[k].want;
        EXPECT_TRUE(m.r == w.r && m.g == w.g && m.b == w.b && m.t == 0) << kCases[k].what;
    }
}

// Each background under a fully clear image, and a half-transparent black layer over the chessboard.
TEST_P(CompositorDepths, Backgrounds) {
    OpenAt(GetParam());
    MakeImage(1, 24, 24);
    AddLayer(1, 0, 0, 24, 24, {9, 9, 9, 255});
    const uint8_t one[4] = {10, 20, 30, 0}, two[4] = {40, 50, 60, 0};
    std::memcpy(ImageBackgroundColor1, one, 4);
    std::memcpy(ImageBackgroundColor2, two, 4);
    struct B {
        int16_t setting;
        Rgbt at00, at80, at88, at08;
    } const backgrounds[] = {
        {1, {192, 192, 192}, {128, 128, 128}, {192, 192, 192}, {128, 128, 128}},
        {2, {10, 20, 30}, {40, 50, 60}, {10, 20, 30}, {40, 50, 60}},
        {3, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}, {10, 20, 30}},
        {4, {40, 50, 60}, {40, 50, 60}, {40, 50, 60}, {40, 50, 60}},
        {5, {192, 192, 192}, {128, 128, 128}, {192, 192, 192}, {128, 128, 128}},
        {0, {192, 192, 192}, {128, 128, 128}, {192, 192, 192}, {128, 128, 128}},
        {9, {192, 192, 192}, {128, 128, 128}, {192, 192, 192}, {128, 128, 128}},
    };
    for (const B& b : backgrounds) {
        ImageBackground = b.setting;
        Render(1);
        const std::string at = "background " + std::to_string(b.setting);
        EXPECT_EQ(View(1, 0, 0), Screen(b.at00.r, b.at00.g, b.at00.b)) << at;
        EXPECT_EQ(View(1, 7, 7), Screen(b.at00.r, b.at00.g, b.at00.b)) << at;
        EXPECT_EQ(View(1, 8, 0), Screen(b.at80.r, b.at80.g, b.at80.b)) << at;
        EXPECT_EQ(View(1, 8, 8), Screen(b.at88.r, b.at88.g, b.at88.b)) << at;
        EXPECT_EQ(View(1, 0, 8), Screen(b.at08.r, b.at08.g, b.at08.b)) << at;
        EXPECT_EQ(View(1, 16, 0), Screen(b.at00.r, b.at00.g, b.at00.b)) << at;
    }
    // 192 + round(127 x (0 - 192) / 255) = 96 and 128 - round(127 x 128 / 255) = 64.
    ImageBackground = 1;
    SetLayerPixel(1, 1, 0, 0, {0, 0, 0, 0});
    SetLayerPixel(1, 1, 8, 0, {0, 0, 0, 0});
    Img(1).Layer(1).Transparency = 128;
    Render(1);
    EXPECT_EQ(View(1, 0, 0), Screen(96, 96, 96));
    EXPECT_EQ(View(1, 8, 0), Screen(64, 64, 64));
}

// Hidden channels show 0 in the view only.
TEST_P(CompositorDepths, ChannelView) {
    OpenAt(GetParam());
    MakeImage(1, 4, 1);
    AddLayer(1, 0, 0, 4, 1, {200, 100, 50, 0});
    const struct {
        uint8_t red, green, blue;
        Rgbt want;
    } views[] = {{0, 1, 1, {0, 100, 50}}, {1, 0, 1, {200, 0, 50}}, {1, 1, 0, {200, 100, 0}}, {0, 0, 0, {0, 0, 0}}};
    for (const auto& v : views) {
        Img(1).ShowRed = v.red, Img(1).ShowGreen = v.green, Img(1).ShowBlue = v.blue;
        Render(1);
        EXPECT_EQ(View(1, 2, 0), Screen(v.want.r, v.want.g, v.want.b));
    }
    const uint8_t* q = static_cast<uint8_t*>(BlockTable[Img(1).Layer(1).PixelBlock].memory);
    EXPECT_EQ(q[0], 200);
    EXPECT_EQ(q[1], 100);
    EXPECT_EQ(q[2], 50);
}

INSTANTIATE_TEST_SUITE_P(Depths, CompositorDepths, ::testing::Values(32, 16, 15, 8),
                         [](const auto& info) { return "bits" + std::to_string(info.param); });

// The chessboard blend type shows the composite where column + row is even.
TEST_F(Compositor, ChessboardBlendType) {
    OpenAt(32);
    MakeImage(1, 4, 2);
    AddLayer(1, 0, 0, 4, 2, {100, 150, 200, 0});
    Img(1).Layer(AddLayer(1, 0, 0, 4, 2, {1, 2, 3, 0})).BlendType = 11;
    Render(1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(View(1, x, y), (x + y) % 2 == 0 ? Screen(100, 150, 200) : Screen(1, 2, 3)) << x << "," << y;
}

// Random pixels, transparencies and masks against the blending tables themselves,
// over a width that leaves a tail of single pixels.
TEST_F(Compositor, AlphaStepMatchesTheTables) {
    OpenAt(32);
    constexpr int W = 37, H = 9;
    MakeImage(1, W, H);
    std::mt19937 random(11);
    auto byte = [&] { return int(random() % 256); };
    AddLayer(1, 0, 0, W, H, {0, 0, 0, 0});
    AddLayer(1, 0, 0, W, H, {0, 0, 0, 0});
    AddMask(1, 2, 0);
    std::vector<Rgbt> low(W * H), up(W * H);
    std::vector<int> mask(W * H);
    for (int k = 0; k < W * H; ++k) {
        low[k] = {byte(), byte(), byte(), 0};
        up[k] = {byte(), byte(), byte(), k % 5 == 0 ? 255 : k % 7 == 0 ? 0 : byte()};
        mask[k] = k % 11 == 0 ? 255 : byte();
        SetLayerPixel(1, 1, k % W, k / W, low[k]);
        SetLayerPixel(1, 2, k % W, k / W, up[k]);
        static_cast<uint8_t*>(BlockTable[Img(1).Layer(2).MaskBlock].memory)[k] = uint8_t(mask[k]);
    }
    AllocBlock(RenderBuffer, W * H * 4);
    // Every vector step (one wider than the processor has falls back to the widest it has).
    for (int32_t steps : {16, 8, 4})
    for (int transparency : {0, 77, 200}) {
        ComposeVectorStep = steps;
        for (bool masked : {true, false}) {
            Img(1).Layer(2).Transparency = uint8_t(transparency);
            Img(1).Layer(2).MaskEnabled = masked;
            RenderToMemory = 1;
            Render(1);
            RenderToMemory = 0;
            const int o = 255 - transparency;
            for (int k = 0; k < W * H; ++k) {
                Rgbt want = low[k];
                if (up[k].t != 255) {
                    const int t = masked ? TransparencyTable[255 - TransparencyTable[255 - up[k].t][mask[k]]][o]
                                         : TransparencyTable[255 - up[k].t][o];
                    int* c[3] = {&want.r, &want.g, &want.b};
                    const int p[3] = {up[k].r, up[k].g, up[k].b};
                    for (int ch = 0; ch < 3; ++ch) *c[ch] = uint8_t(*c[ch] + ProductTable[t][p[ch] - *c[ch] + 255]);
                }
                const Rgbt m = Memory(1, k % W, k / W);
                ASSERT_TRUE(m.r == want.r && m.g == want.g && m.b == want.b && m.t == 0)
                    << "pixel " << k << " transparency " << transparency << " masked " << masked << " step " << steps;
            }
        }
    }
}

// The vector steps against the tables where a span starts and ends: spans of every
// width around the step sizes, layers and rectangles that start off the image's
// first column (so rows are read from unaligned places), lower pixels that are
// clear, into memory (T kept or cleared) and into the view over the chessboard.
TEST_F(Compositor, AlphaStepEdgesMatchTheTables) {
    OpenAt(32);
    constexpr int H = 2;
    std::mt19937 random(5);
    auto byte = [&] { return int(random() % 256); };
    // T 255 and 0 often, so that whole vectors are clear or opaque and mixed ones occur.
    auto transparency = [&] { const int k = int(random() % 4); return k == 0 ? 255 : k == 1 ? 0 : byte(); };
    struct Span {
        int width, layerX, first;   // the upper layer's width and column; the rectangle's first column
    };
    const Span spans[] = {{1, 0, 0},  {3, 2, 0},  {4, 0, 1},  {7, 5, 3},   {8, 0, 0},  {9, 1, 0},  {15, 0, 2},
                          {16, 0, 0}, {17, 3, 1}, {31, 0, 0}, {33, 7, 5},  {48, 0, 0}, {63, 1, 2}, {64, 0, 0},
                          {65, 0, 0}, {100, 9, 4}};
    for (const Span& span : spans) {
        const int W = span.layerX + span.width + 2;
        MakeImage(1, W, H);
        AddLayer(1, 0, 0, W, H, {0, 0, 0, 0});
        AddLayer(1, span.layerX, 0, span.width, H, {0, 0, 0, 0});
        AddMask(1, 2, 0);
        std::vector<Rgbt> low(W * H), up(span.width * H);
        std::vector<int> mask(span.width * H);
        for (int k = 0; k < W * H; ++k) {
            low[k] = {byte(), byte(), byte(), transparency()};
            SetLayerPixel(1, 1, k % W, k / W, low[k]);
        }
        for (int k = 0; k < span.width * H; ++k) {
            up[k] = {byte(), byte(), byte(), transparency()};
            mask[k] = k % 3 == 0 ? 255 : byte();
            SetLayerPixel(1, 2, k % span.width, k / span.width, up[k]);
            static_cast<uint8_t*>(BlockTable[Img(1).Layer(2).MaskBlock].memory)[k] = uint8_t(mask[k]);
        }
        AllocBlock(RenderBuffer, W * H * 4);
        for (int32_t steps : {16, 8, 4})
            for (int layerT : {0, 77})
                for (bool masked : {true, false})
                    for (bool toMemory : {true, false}) {
                        ComposeVectorStep = steps;
                        Img(1).Layer(2).Transparency = uint8_t(layerT);
                        Img(1).Layer(2).MaskEnabled = masked;
                        RenderToMemory = toMemory;
                        InvalidateImageRect(1, span.first, 0, W - 1, H - 1, H);
                        RedrawWhenRendered = 0;
                        RenderImage(1);
                        RenderToMemory = 0;
                        // One pixel through the tables: its weight, then each channel moved by the product.
                        auto apply = [&](Rgbt& c, const Rgbt& p, int o, int m) {
                            if (p.t == 255) return;
                            const int t = m < 0 ? TransparencyTable[255 - p.t][o]
                                                : TransparencyTable[255 - TransparencyTable[255 - p.t][m]][o];
                            int* ch[3] = {&c.r, &c.g, &c.b};
                            const int v[3] = {p.r, p.g, p.b};
                            for (int q = 0; q < 3; ++q) *ch[q] = uint8_t(*ch[q] + ProductTable[t][v[q] - *ch[q] + 255]);
                            if (toMemory) c.t = 0;
                        };
                        for (int y = 0; y < H; ++y)
                            for (int x = span.first; x < W; ++x) {
                                const uint8_t* square = (x / 8 + y / 8) % 2 == 0 ? ChessboardColor1 : ChessboardColor2;
                                Rgbt want = toMemory ? Rgbt{255, 255, 255, 255}
                                                     : Rgbt{square[0], square[1], square[2], square[3]};
                                apply(want, low[y * W + x], 255, -1);
                                const int u = x - span.layerX;
                                if (u >= 0 && u < span.width)
                                    apply(want, up[y * span.width + u], 255 - layerT, masked ? mask[y * span.width + u] : -1);
                                bool same;
                                if (toMemory) {
                                    const Rgbt m = Memory(1, x, y);
                                    same = m.r == want.r && m.g == want.g && m.b == want.b && m.t == want.t;
                                } else {
                                    same = View(1, x, y) == Screen(want.r, want.g, want.b);
                                }
                                ASSERT_TRUE(same) << "width " << span.width << " at " << span.layerX << " from "
                                                  << span.first << ", pixel " << x << "," << y << " step " << steps
                                                  << " transparency " << layerT << " masked " << masked
                                                  << " memory " << toMemory;
                            }
                    }
        FreeBlock(RenderBuffer);
        FreeImage(1);
    }
}

// Uncovered pixels of a memory render stay white and clear; a layer smaller than the image covers only its part.
TEST_F(Compositor, MemoryRenderOfAPartlyCoveredImage) {
    OpenAt(32);
    MakeImage(1, 10, 6);
    AddLayer(1, 3, 2, 4, 3, {10, 20, 30, 0});
    Img(1).Layer(AddLayer(1, -5, -5, 30, 30, {0, 0, 0, 255})).BlendType = 3;
    AllocBlock(RenderBuffer, 10 * 6 * 4);
    RenderToMemory = 1;
    Render(1);
    RenderToMemory = 0;
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 10; ++x) {
            const Rgbt m = Memory(1, x, y);
            const bool covered = x >= 3 && x <= 6 && y >= 2 && y <= 4;
            const Rgbt want = covered ? Rgbt{10, 20, 30, 0} : Rgbt{255, 255, 255, 255};
            EXPECT_TRUE(m.r == want.r && m.g == want.g && m.b == want.b && m.t == want.t) << x << "," << y;
        }
}

// The dashed outline: light where (x + y) mod 8 < 4, else the second chessboard colour,
// the same whether the whole image or only a part of it is composited.
TEST_F(Compositor, SelectionOutline) {
    OpenAt(32);
    MakeImage(1, 16, 16);
    AddLayer(1, 0, 0, 16, 16, {10, 20, 30, 0});
    ImageSlot& s = Img(1);
    s.HasSelection = 1;
    s.SelectionWidth = s.SelectionHeight = 16;
    s.SelectionBlock = NewBlock(256);
    uint8_t* levels = static_cast<uint8_t*>(BlockTable[s.SelectionBlock].memory);
    std::memset(levels, 0, 256);
    for (int y = 4; y <= 11; ++y)
        for (int x = 4; x <= 11; ++x) levels[y * 16 + x] = x == 7 ? 40 : 255;
    const uint32_t light = Screen(255, 255, 255), dark = Screen(128, 128, 128), plain = Screen(10, 20, 30);
    auto check = [&](int x1, int x2, int y1, int y2, const char* what) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) {
                const bool inside = x >= 4 && x <= 11 && y >= 4 && y <= 11;
                const bool edge = inside && (x == 4 || x == 11 || y == 4 || y == 11);
                const uint32_t want = !edge ? plain : (x + y) % 8 < 4 ? light : dark;
                ASSERT_EQ(View(1, x, y), want) << what << " " << x << "," << y;
            }
    };
    Render(1);
    check(0, 15, 0, 15, "whole");
    std::memset(BlockTable[s.ViewBlock].memory, 0, 16 * 16 * 4);
    InvalidateImageRect(1, 5, 3, 10, 12, 64);
    RenderImage(1);
    check(5, 10, 3, 12, "part");
    EXPECT_EQ(View(1, 4, 4), 0u) << "outside the part";
}

// The live grid: lines on columns and rows that the cell size divides; a cell
// size of 0 or below draws no lines across that axis.
TEST_F(Compositor, GridRows) {
    OpenAt(32);
    MakeImage(1, 12, 12);
    const int n = AddLayer(1, 0, 0, 12, 12, {100, 100, 100, 0});
    LayerRecord& l = Img(1).Layer(n);
    l.GridOn = 1;
    l.GridRed = 1, l.GridGreen = 2, l.GridBlue = 3;
    const struct {
        int16_t type, width, height;
        Rgbt column4row1, column1row5, column1row1;
    } cases[] = {
        {1, 4, 5, {1, 2, 3}, {1, 2, 3}, {100, 100, 100}},
        {2, 4, 5, {132, 132, 132}, {132, 132, 132}, {100, 100, 100}},
        {3, 4, 5, {68, 68, 68}, {68, 68, 68}, {100, 100, 100}},
        {0, 4, 5, {100, 100, 100}, {100, 100, 100}, {100, 100, 100}},
        {1, 0, 5, {100, 100, 100}, {1, 2, 3}, {100, 100, 100}},
        {1, -3, 5, {100, 100, 100}, {1, 2, 3}, {100, 100, 100}},
        {1, 4, 0, {1, 2, 3}, {100, 100, 100}, {100, 100, 100}},
        {1, 0, -1, {100, 100, 100}, {100, 100, 100}, {100, 100, 100}},
    };
    for (const auto& c : cases) {
        l.GridType = c.type, l.GridWidth = c.width, l.GridHeight = c.height;
        Render(1);
        const std::string at = "type " + std::to_string(c.type) + " cell " + std::to_string(c.width) + "x" +
                               std::to_string(c.height);
        EXPECT_EQ(View(1, 4, 1), Screen(c.column4row1.r, c.column4row1.g, c.column4row1.b)) << at;
        EXPECT_EQ(View(1, 1, 5), Screen(c.column1row5.r, c.column1row5.g, c.column1row5.b)) << at;
        EXPECT_EQ(View(1, 1, 1), Screen(c.column1row1.r, c.column1row1.g, c.column1row1.b)) << at;
    }
}

// The live bevel on one row (distance 1, intensity 5, so h = round-half-even((a - b) / 2)),
// with and without one blur pass; pixels 4..7 have T 100 and show over the white memory background.
TEST_F(Compositor, BevelRow) {
    OpenAt(32);
    MakeImage(1, 8, 1);
    const int n = AddLayer(1, 0, 0, 8, 1, {100, 100, 100, 0});
    for (int x = 4; x < 8; ++x) SetLayerPixel(1, n, x, 0, {100, 100, 100, 100});
    LayerRecord& l = Img(1).Layer(n);
    l.BevelOn = 1;
    l.BevelDistance = 1;
    l.BevelIntensity = 5;
    AllocBlock(RenderBuffer, 8 * 4);
    const struct {
        int16_t blur;
        int want[8];
    } cases[] = {
        {0, {228, 100, 100, 50, 130, 161, 161, 113}},
        {1, {185, 128, 93, 65, 144, 155, 143, 124}},
    };
    for (const auto& c : cases) {
        l.BevelBlur = c.blur;
        RenderToMemory = 1;
        Render(1);
        RenderToMemory = 0;
        for (int x = 0; x < 8; ++x) {
            const Rgbt m = Memory(1, x, 0);
            EXPECT_TRUE(m.r == c.want[x] && m.g == c.want[x] && m.b == c.want[x]) << "blur " << c.blur << " x " << x
                                                                                  << ": " << m.r;
        }
    }
}

// Pending rectangles: clipping, refusals, the slice size, and a rectangle that
// replaces a whole-image render still pending.
TEST_F(Compositor, PendingRectangles) {
    OpenAt(32);
    MakeImage(1, 20, 100);
    AddLayer(1, 0, 0, 20, 100, {1, 2, 3, 0});
    InvalidateImageRect(1, -5, 10, 30, 19, 64);
    EXPECT_EQ(InvalidateAccepted, 1);
    EXPECT_EQ(RowsPerSlice, 10);
    const DirtyRegion d = DirtyRegions[1];
    EXPECT_EQ(d.Done, 0);
    EXPECT_EQ(d.FirstColumn, 0);
    EXPECT_EQ(d.LastColumn, 19);
    EXPECT_EQ(d.NextRow, 10);
    EXPECT_EQ(d.LastRow, 19);
    const struct {
        int x1, y1, x2, y2, rows;
    } refused[] = {{20, 0, 25, 5, 64}, {0, 100, 5, 120, 64}, {-9, 0, -1, 5, 64}, {0, -9, 5, -1, 64},
                   {0, 0, 5, 5, 0},   {0, 0, 5, 5, -3},     {6, 0, 5, 5, 64},   {0, 6, 5, 5, 64}};
    for (const auto& r : refused) {
        InvalidateImageRect(1, r.x1, r.y1, r.x2, r.y2, r.rows);
        EXPECT_EQ(InvalidateAccepted, 0) << r.x1 << "," << r.y1 << "," << r.x2 << "," << r.y2 << " rows " << r.rows;
        EXPECT_EQ(DirtyRegions[1].NextRow, 10);
        EXPECT_EQ(RowsPerSlice, 10);
    }

    // A whole-image render replaced after its first slice: rows below the new rectangle stay untouched.
    InvalidateImage(1);
    RedrawWhenRendered = 0;
    EXPECT_EQ(RowsPerSlice, 64);
    ComposeRows(1);
    EXPECT_EQ(DirtyRegions[1].NextRow, 64);
    InvalidateImageRect(1, 0, 70, 19, 79, 5);
    while (!DirtyRegions[1].Done) ComposeRows(1);
    EXPECT_EQ(View(1, 0, 63), Screen(1, 2, 3));
    EXPECT_EQ(View(1, 0, 64), 0x111111u) << "dropped with the whole-image render";
    EXPECT_EQ(View(1, 0, 70), Screen(1, 2, 3));
    EXPECT_EQ(View(1, 0, 79), Screen(1, 2, 3));
    EXPECT_EQ(View(1, 0, 80), 0x111111u);
}

// Onion skins of an animation: the compositing state written into the frames.
TEST_F(Compositor, OnionSkinFrames) {
    OpenAt(32);
    MakeImage(1, 2, 2);
    for (int j = 0; j < 5; ++j) AddLayer(1, 0, 0, 2, 2, {j * 10, 0, 0, 0});
    ImageSlot& s = Img(1);
    s.IsAnimation = 1;
    s.Layer(2).BlendType = 3;
    OnionSkin = 1;
    OnionFramesBefore = 1;
    OnionFramesAfter = 0;
    const struct {
        int current;
        int visible[5], transparency[5];
    } cases[] = {
        {3, {0, 1, 1, 0, 0}, {0, 0, 64, 0, 0}},
        {1, {1, 0, 0, 0, 0}, {0, 0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        s.CurrentLayer = uint16_t(c.current);
        InvalidateImage(1);
        RedrawWhenRendered = 0;
        RenderPending();
        for (int j = 1; j <= 5; ++j) {
            EXPECT_EQ(s.Layer(j).Visible, c.visible[j - 1]) << "current " << c.current << " frame " << j;
            EXPECT_EQ(s.Layer(j).Transparency, c.transparency[j - 1]) << "current " << c.current << " frame " << j;
            EXPECT_EQ(s.Layer(j).BlendType, 1);
        }
    }
    // Without onion skins only the current frame shows: frame 3 is red 20 everywhere.
    OnionSkin = 0;
    s.CurrentLayer = 3;
    Render(1);
    EXPECT_EQ(View(1, 1, 1), Screen(20, 0, 0));
}

// A memory render of one image leaves another pending image as it was: not
// composited, not marked done, nothing of it in the buffer.
TEST_F(Compositor, MemoryRenderTouchesOnlyItsImage) {
    OpenAt(32);
    MakeImage(1, 8, 8);
    AddLayer(1, 0, 0, 8, 8, {10, 20, 30, 0});
    MakeImage(2, 16, 16);
    AddLayer(2, 0, 0, 16, 16, {200, 210, 220, 0});
    InvalidateImage(2);
    AllocBlock(RenderBuffer, 8 * 8 * 4);
    RenderToMemory = 1;
    InvalidateImage(1);
    RenderImage(1);
    RenderToMemory = 0;
    EXPECT_EQ(DirtyRegions[1].Done, 1);
    EXPECT_EQ(DirtyRegions[2].Done, 0);
    EXPECT_EQ(DirtyRegions[2].NextRow, 0);
    EXPECT_EQ(View(2, 0, 0), 0x111111u);
    for (int k = 0; k < 64; ++k) {
        const Rgbt m = Memory(1, k % 8, k / 8);
        ASSERT_TRUE(m.r == 10 && m.g == 20 && m.b == 30 && m.t == 0) << k;
    }
    // The idle hook then renders the second image into its view.
    RedrawWhenRendered = 0;
    while (!DirtyRegions[2].Done) RenderPending();
    EXPECT_EQ(View(2, 15, 15), Screen(200, 210, 220));
}

// RenderImage finishes at once, ends when the image's slot is no longer in use,
// and forgets a press made while it ran.
TEST_F(Compositor, RenderImageEnds) {
    OpenAt(32);
    MakeImage(1, 30, 300);
    AddLayer(1, 0, 0, 30, 300, {5, 6, 7, 0});
    InvalidateImage(1);
    MouseButtons = LeftButton;
    RenderImage(1);
    EXPECT_EQ(DirtyRegions[1].Done, 1);
    EXPECT_EQ(DirtyRegions[1].NextRow, 300);
    EXPECT_EQ(View(1, 29, 299), Screen(5, 6, 7));
    EXPECT_EQ(MouseButtons, 0);

    InvalidateImage(1);
    Img(1).InUse = 0;
    RenderImage(1);   // would spin for ever if it waited for the closed image
    EXPECT_EQ(DirtyRegions[1].Done, 0);
    Img(1).InUse = 1;
    RenderImage(1);
    EXPECT_EQ(DirtyRegions[1].Done, 1);
}

// The busy marker shows while an image renders and is erased when it is done;
// the finished image's window is redrawn, or left to the popup's close when one is open.
TEST_F(Compositor, BusyMarkerAndRedraw) {
    OpenAt(32);
    LoadBuiltInSprites();
    MakeImage(1, 10, 130);
    AddLayer(1, 0, 0, 10, 130, {5, 6, 7, 0});
    InvalidateImage(1);
    const int x1 = ScreenMaxX - 90;
    RenderPending();
    EXPECT_EQ(BusyMarkerShown, 1);
    bool drawn = false;
    for (int y = 1; y <= 16; ++y)
        for (int x = x1; x <= x1 + 15; ++x) drawn |= Px(x, y) != 0;
    EXPECT_TRUE(drawn);
    RenderPending();
    EXPECT_EQ(DirtyRegions[1].Done, 0);
    RenderPending();
    EXPECT_EQ(DirtyRegions[1].Done, 1);
    EXPECT_EQ(BusyMarkerShown, 0);
    for (int y = 1; y <= 16; ++y)
        for (int x = x1; x <= x1 + 15; ++x) ASSERT_EQ(Px(x, y), DesktopColor) << x << "," << y;

    void (*savedHook)() = ImageStateHook;
    ImageStateHook = [] { ImageStateChanged = 1; };
    PopupOpen = 1;
    PendingImageRedraw = 0;
    ImageStateChanged = 0;
    InvalidateImage(1);
    RenderImage(1);
    EXPECT_EQ(PendingImageRedraw, 1);
    EXPECT_EQ(ImageStateChanged, 1);
    PopupOpen = 0;
    RedrawPendingImage();
    EXPECT_EQ(PendingImageRedraw, 0);
    ImageStateChanged = 0;
    ImageStateHook = savedHook;
    FreeBuiltInSprites();
}

// Through the document store: white paper with a half-transparent red layer, and
// closing an image that is still pending leaves nothing to render.
TEST_F(Compositor, ImagesOfTheStore) {
    OpenAt(32);
    const uint16_t i = CreateImage(40, 20, 72, "Untitled", 2);
    ASSERT_NE(i, 0);
    ASSERT_NE(NewLayer(i, 10, 10, 255, 0, 0, 0), 0);
    Img(i).Layer(2).Transparency = 128;
    Img(i).ViewBlock = NewBlock(40 * 20 * 4);
    Render(i);
    // 255 + round(127 x (0 - 255) / 255) = 128 on green and blue; red stays 255.
    EXPECT_EQ(View(i, 20, 10), Screen(255, 128, 128));
    EXPECT_EQ(View(i, 0, 0), Screen(255, 255, 255));
    InvalidateImage(i);
    EXPECT_EQ(DirtyRegions[i].Shown, 1);
    CloseImageSlot(i);
    EXPECT_EQ(DirtyRegions[i].Done, 1);
    EXPECT_EQ(DirtyRegions[i].Shown, 0);
}

// Progressive rendering from the idle hook: each main-loop pass renders a slice
// and still takes the key that was waiting; RenderImage then finishes the rest.
TEST_F(Compositor, IdlePassesRenderWhileTheLoopTakesKeys) {
    OpenAt(32);
    MakeImage(1, 400, 600);
    AddLayer(1, 0, 0, 400, 600, {50, 60, 70, 0});
    void (*savedIdle)() = IdleHook;
    IdleHook = [] { RenderPending(); };
    IdlePhaseLimit = 450;
    LastClickTick = -1000;
    InvalidateImage(1);
    RedrawWhenRendered = 0;
    int passes = 0;
    int32_t rows = DirtyRegions[1].NextRow;
    for (; passes < 3; ++passes) {
        vgmem::Key('q');
        MainLoopPass();
        EXPECT_EQ(KeyPressed(), 0) << "the key was taken in pass " << passes;
        EXPECT_GT(DirtyRegions[1].NextRow, rows);
        rows = DirtyRegions[1].NextRow;
    }
    EXPECT_EQ(DirtyRegions[1].Done, 0) << "three passes of one slice each leave rows to do";
    EXPECT_LT(rows, 600);
    EXPECT_EQ(View(1, 399, rows - 1), Screen(50, 60, 70));
    RenderImage(1);
    EXPECT_EQ(DirtyRegions[1].Done, 1);
    EXPECT_EQ(View(1, 399, 599), Screen(50, 60, 70));
    IdleHook = savedIdle;
    IdlePhaseLimit = 0;
    ImageStateChanged = 0;
}

}  // namespace
