// The paint engine on small images: the stroke walk and its spacing, the dabs of
// brush, eraser, spray and airbrush in each colour source, the fade, the gradient
// table and its cycling, every built-in brush effect and a brush-effect library.
// Expected values come from the painting arithmetic worked out here in doubles.
#include "imagekit.h"
#include "paint_testkit.h"

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "effects/plugins.h"
#include "gui/window.h"
#include "win32/win32.h"
#include "paint/colour.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/loaders.h"
#include "paint/toolopts.h"
#include "paint/tools.h"

namespace {

using ptest::UsePattern;

using namespace itest;
using Px4 = std::array<int, 4>;

// The label lines of the open message window, joined by ";".
std::string MessageText() {
    std::string t;
    ControlCursor c;
    // With no message window open the result is the empty string, so a test that expects a message
    // fails on the comparison and the control walk never starts.
    if (MessageWindow == 0) return t;
    for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel) t += (t.empty() ? "" : ";") + std::string(ControlText(c, LabelTextAt));
    return t;
}

int Nearest(double v) { return int(std::nearbyint(v)); }   // halves to even (default rounding mode)
// Moves v toward t by c/255 of the distance, rounding the step and not the sum. RefPull(100, 250,
// 100) adds 58.8 rounded to 59 and gives 159. Coverage 0 leaves v as it is, and 255 lands on t.
int RefPull(int v, int t, int c) { return v + Nearest(c * (t - v) / 255.0); }
int RefScale(int c, int p) { return Nearest(c * p / 255.0); }

// A round brush: full inside hardness x radius, a linear fall to the edge.
BrushRecord* RoundBrush(int size, int hardness) {
    // Nothing here releases the record or its coverage. The tests hand both to BrushList through
    // AddBrush, and the list is emptied with FreeBrushes.
    auto* b = new BrushRecord;
    b->Name = "round";
    b->Width = b->Height = size;
    b->Coverage = static_cast<uint8_t*>(std::malloc(size_t(size * size)));
    // Distances are taken from pixel centres, hence the 0.5 below. With size 5 the radius is 2.5:
    // the corner pixel lies 2.83 away and gets 0, while the middle pixel of an edge lies 2 away
    // and is inside.
    const double r = size / 2.0, inner = r * hardness / 100.0;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            const double d = std::hypot(x + 0.5 - r, y + 0.5 - r);
            // At hardness 100 inner equals r, and the two tests before the division then catch
            // every distance, so it never divides by zero. For size 9 and hardness 50, a pixel 3
            // away gets (4.5 - 3) / 2.25 = 0.67, stored as 170.
            double v = d <= inner ? 1.0 : d >= r ? 0.0 : (r - d) / (r - inner);
            b->Coverage[y * size + x] = uint8_t(std::lround(v * 255));
        }
    return b;
}
// The same byte everywhere, so an expected pixel depends on the coverage alone and not on where it
// lies under the brush.
BrushRecord* FlatBrush(int w, int h, uint8_t byte) {
    auto* b = new BrushRecord;
    b->Width = w, b->Height = h;
    b->Coverage = static_cast<uint8_t*>(std::malloc(size_t(w * h)));
    std::memset(b->Coverage, byte, size_t(w * h));
    return b;
}

// The engine keeps its settings, lists and stroke state in globals. This fixture saves those it
// changes, puts known values in their place, and gives each test a 40 x 30 image n with a stroke
// already begun; TearDown puts the saved values back.
class PaintEngine : public ImageTest {
protected:
    uint16_t n = 0;
    int16_t savedBrush = 0, savedPattern = 0, savedGradient = 0, savedPoints = 0, savedCycling = 0;
    bool savedIgnorePressure = false, savedIgnoreAlpha = false;
    PaintColor savedFore, savedBack;
    ShortString savedPlugins;

    void SetUp() override {
        ImageTest::SetUp();
        savedBrush = ActiveBrush, savedPattern = ActivePattern, savedGradient = ActiveGradient;
        savedPoints = GradientPoints, savedCycling = GradientCycling;
        savedIgnorePressure = EraserIgnorePressure, savedIgnoreAlpha = PenIgnoreAlpha;
        savedFore = ForegroundColor, savedBack = BackgroundColor;
        savedPlugins = Plugins;
        InitToolSelection();
        InitToolOptions();
        FreeBrushes();
        // Slot 1 is taken by the custom brush, which has no coverage yet. Brushes added by a test
        // therefore start at index 2.
        BrushList[1] = new BrushRecord;   // the custom brush, empty
        BrushCount = 1;
        ActiveBrush = 1;
        ResetBrushFXList();
        // A fixed seed makes the spray, noise, diffuse and jitter tests draw the same numbers each
        // time a test is run.
        SeedPaintRandom(7);
        PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 200, g = 210, b = 220; };
        n = CreateImage(40, 30, 72, "paint", 3);
        // The T of a pixel is transparency, not opacity: 0 is solid and 255 is invisible. Layer 1
        // starts as solid grey 100, the value most expectations pull away from.
        FillLayer(1, Pixel{100, 100, 100, 0});
        CurrentTool = ToolBrush;
        // The stroke is begun last, once the image exists and the tool is chosen. Tests that paint
        // straight away rely on this colour, (250, 20, 0).
        SetStroke(n, 250, 20, 0);
    }
    void TearDown() override {
        // The loaded effect, the smear area and the lists go first, and only then are the saved
        // indexes written back, because the reset calls in between set these globals too. The
        // image fixture is torn down last.
        FreeBrushFX();
        FreeSmearBuffer();
        FreeBrushes();
        FreePatterns();
        FreeGradients();
        ResetBrushFXList();
        InitToolSelection();
        InitToolOptions();
        ActiveBrush = savedBrush, ActivePattern = savedPattern, ActiveGradient = savedGradient;
        GradientPoints = savedPoints, GradientCycling = savedCycling;
        EraserIgnorePressure = savedIgnorePressure, PenIgnoreAlpha = savedIgnoreAlpha;
        ForegroundColor = savedFore, BackgroundColor = savedBack;
        Plugins = savedPlugins;
        // Put back to a fixed 1 and not to a saved value; the selection test raises it to 3.
        SelectionWeightShift = 1;
        ImageTest::TearDown();
    }
    // The list counts from 1, so the count is raised before the store and is also the new brush's
    // index. The new brush becomes the active one.
    int AddBrush(BrushRecord* b) {
        BrushList[++BrushCount] = b;
        ActiveBrush = int16_t(BrushCount);
        return BrushCount;
    }
    // The colour is written after BeginStroke so that nothing done at the start of a stroke can
    // replace it. Tests also call this between dabs on one spot, since a dab at the place of the
    // last one is skipped within a stroke.
    void SetStroke(uint16_t image, uint8_t r, uint8_t g, uint8_t b) {
        BeginStroke(image);
        StrokeColor = StrokeRgb{r, g, b};
    }
    // Writes the layer's block directly, four bytes a pixel in row order, so neither the
    // selection, the channel lock nor the stroke state plays a part.
    void FillLayer(uint16_t layer, Pixel p) {
        const LayerRecord& l = Img(n).Layer(layer);
        for (int y = 0; y < l.Height; ++y)
            for (int x = 0; x < l.Width; ++x) WriteBlock(&p, 4, l.PixelBlock, (y * l.Width + x) * 4);
    }
    // There is no bounds check: x and y must lie inside the layer, or the offset points at another
    // pixel or outside the block.
    void Put(int x, int y, Pixel p, uint16_t layer = 1) {
        const LayerRecord& l = Img(n).Layer(layer);
        WriteBlock(&p, 4, l.PixelBlock, (y * l.Width + x) * 4);
    }
    // Reads the layer itself and widens the four bytes to ints, so that comparisons cannot wrap
    // and a failed check prints numbers.
    Px4 At(int x, int y, uint16_t layer = 1) {
        Pixel p{};
        GetLayerPixel(n, layer, x, y, p);
        return P(p);
    }
};

// ---------------------------------------------------------------- the walk

std::vector<std::pair<int, int>> g_dabs;
// Has the form of a dab procedure, so StrokeLine can call it in place of BrushDab and the walk is
// seen without any painting. The list is shared and must be cleared before each use.
void RecordDab(int32_t x, int32_t y) { g_dabs.emplace_back(x, y); }

TEST_F(PaintEngine, StrokeLineWalksBresenhamAndSpacesAcrossSegments) {
    struct Case {
        const char* name;
        int16_t steps;
        std::vector<std::array<int, 4>> segments;
        std::vector<std::pair<int, int>> dabs;
    };
    const Case cases[] = {
        {"a shallow line, every point", 0, {{0, 0, 5, 2}}, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {"a steep line backwards", 0, {{2, 4, 0, 0}}, {{2, 4}, {1, 3}, {1, 2}, {0, 1}, {0, 0}}},
        {"one point", 0, {{3, 3, 3, 3}}, {{3, 3}}},
        // Steps 3: every fourth walked point over the whole stroke; the joint (5, 0) is walked twice.
        {"steps 3 over two segments", 3, {{0, 0, 5, 0}, {5, 0, 5, 4}}, {{0, 0}, {4, 0}, {5, 2}}},
    };
    for (const Case& c : cases) {
        g_dabs.clear();
        BrushSteps = c.steps;
        // Begun once per case and not per segment, because the spacing has to carry over the
        // joint. With steps 3 the walked points are numbered 0 to 10, (5, 0) being both 5 and 6,
        // so points 0, 4 and 8 give (0, 0), (4, 0) and (5, 2).
        BeginStroke(n);
        for (const auto& s : c.segments) StrokeLine(s[0], s[1], s[2], s[3], RecordDab);
        EXPECT_EQ(g_dabs, c.dabs) << c.name;
    }
}

TEST_F(PaintEngine, TheJointOfTwoSegmentsIsDabbedOnce) {
    AddBrush(FlatBrush(1, 1, 100));
    StrokeLine(0, 0, 5, 0, BrushDab);
    StrokeLine(5, 0, 5, 3, BrushDab);
    // Coverage 100 takes red from 100 to 159. A second dab on the joint would pull it on to 195,
    // so this value shows that BrushDab skips the repeated point that the walk hands it.
    const int once = RefPull(100, 250, 100);
    EXPECT_EQ(At(5, 0), (Px4{once, RefPull(100, 20, 100), RefPull(100, 0, 100), 0}));
    EXPECT_EQ(At(5, 3)[0], once);
    EXPECT_EQ(StrokeDistance, 9);   // nine distinct points, one step each
}

// ---------------------------------------------------------------- brush dabs

TEST_F(PaintEngine, RoundBrushDabsByPressureAndFade) {
    struct Case {
        int size, hardness;
        int16_t pressure, fadeout;
        int32_t distance;
    };
    const Case cases[] = {
        {5, 100, 100, 0, 0}, {9, 50, 100, 0, 0}, {9, 0, 50, 0, 0}, {13, 30, 10, 0, 0},
        {9, 50, 100, 10, 40}, {9, 50, 70, 32, 3}, {5, 100, 100, 1, 5000},
        {9, 0, 100, 5, 3}, {9, 0, 100, 5, 1},   // fades of 1.5 and 0.5: halves to even
    };
    for (const Case& c : cases) {
        FillLayer(1, Pixel{100, 100, 100, 0});
        // The list is rebuilt for each case with the empty custom brush in slot 1, as in SetUp.
        // The pointer b taken below is good only until the next round frees the brushes.
        FreeBrushes();
        BrushList[1] = new BrushRecord;
        BrushCount = 1;
        const BrushRecord* b = BrushList[AddBrush(RoundBrush(c.size, c.hardness))];
        BrushPressure = c.pressure;
        BrushFadeout = c.fadeout;
        SetStroke(n, 250, 20, 0);
        // Set after SetStroke, so that the start of the stroke cannot overwrite the distance the
        // case asks for.
        StrokeDistance = c.distance;
        BrushDab(20, 15);
        // Pressure 50 gives 127.5 and must become 127. The tiny subtraction pushes exact halves
        // below the next whole number, while pressure 1 still rounds from 2.55 to 3.
        const int p = int(std::floor(c.pressure * 2.55 + 0.5 - 1e-9));   // 2.55, an exact half down
        // The dab's top left pixel is the centre less half the size, rounded down: size 5 at (20,
        // 15) covers columns 18 to 22 and rows 13 to 17.
        const int half = c.size / 2;
        for (int r = 0; r < c.size; ++r)
            for (int j = 0; j < c.size; ++j) {
                int cov = b->Coverage[r * c.size + j];
                // Pressure scales the coverage first and the fade is then subtracted from the
                // result; the other order would give different bytes. Pressure 100 skips the
                // scaling.
                if (c.pressure < 100) cov = RefScale(cov, p);
                // The fade is a tenth of the setting for each dab already made. Fadeout 32 at
                // distance 3 takes 9.6, rounded to 10, off every byte; fadeout 1 at distance 5000
                // takes 500, and the floor of 0 leaves nothing to paint.
                if (c.fadeout > 0) cov = std::max(cov - Nearest(c.fadeout / 10.0 * c.distance), 0);
                const Px4 want{RefPull(100, 250, cov), RefPull(100, 20, cov), RefPull(100, 0, cov), 0};
                ASSERT_EQ(At(20 - half + j, 15 - half + r), want)
                    << "size " << c.size << " hardness " << c.hardness << " pressure " << c.pressure << " at " << j
                    << "," << r;
            }
        // The pixel just left of the dab keeps the fill, so the dab is no wider than the brush.
        EXPECT_EQ(At(20 - half - 1, 15), (Px4{100, 100, 100, 0}));
        // A dab counts one step even when the fade has left nothing of it, as in the case that
        // starts at 5000.
        EXPECT_EQ(StrokeDistance, c.distance + 1);
    }
}

TEST_F(PaintEngine, PercentWeightsAndTheComposition) {
    const std::pair<int, int> weights[] = {{10, 25}, {30, 76}, {50, 127}, {70, 178}, {90, 229}, {100, 255}, {1, 3}};
    // Percentages become weights of 0 to 255 with exact halves going down: 10 percent is 25.5 and
    // gives 25, 90 percent is 229.5 and gives 229.
    for (auto [v, w] : weights) EXPECT_EQ(PercentWeight(v), w) << v;
    EXPECT_EQ(ScaleCoverage(255, 127), 127);
    // The three cases of a pixel's transparency.
    struct Case {
        Pixel start;
        uint8_t byte;
        Px4 want;
    };
    const Case cases[] = {
        {{10, 20, 30, 255}, 255, {250, 20, 0, 0}},
        {{10, 20, 30, 255}, 100, {250, 20, 0, 155}},
        {{10, 20, 30, 100}, 100, {RefPull(10, 250, 100), 20, RefPull(30, 0, 100), RefPull(100, 0, 100)}},
        {{10, 20, 30, 0}, 100, {RefPull(10, 250, 100), 20, RefPull(30, 0, 100), 0}},
    };
    // An invisible pixel has no colour worth mixing, so it takes the stroke colour whole and only
    // its transparency falls, 255 - 100 = 155. A partly transparent one has both pulled: red 10
    // goes to 104 and transparency 100 to 61. A solid one stays solid.
    for (const Case& c : cases) {
        FreeBrushes();
        BrushList[1] = new BrushRecord;
        BrushCount = 1;
        AddBrush(FlatBrush(1, 1, c.byte));
        Put(3, 3, c.start);
        // Every case dabs the same pixel, so each needs a new stroke or its dab would be skipped
        // as a repeat.
        SetStroke(n, 250, 20, 0);
        BrushDab(3, 3);
        EXPECT_EQ(At(3, 3), c.want) << int(c.start.T) << " " << int(c.byte);
    }
}

TEST_F(PaintEngine, FadeoutEndsTheStrokeAndItsDistanceNeverWraps) {
    AddBrush(FlatBrush(1, 1, 255));
    // Fadeout 10 takes exactly one level per dab, so the pixel at x is painted with coverage 255 -
    // x.
    BrushFadeout = 10;
    StrokeLine(0, 0, 39, 0, BrushDab);
    for (int x = 0; x < 40; ++x) EXPECT_EQ(At(x, 0)[0], RefPull(100, 250, 255 - x)) << x;
    // Far into a long stroke the fade stays at nothing painted.
    BrushFadeout = 1;
    // At a tenth of a level per dab this distance asks for 4000 levels, far more than a byte
    // holds. The coverage must stop at 0 and not wrap round to something visible.
    StrokeDistance = 40000;
    BrushDab(5, 5);
    EXPECT_EQ(At(5, 5), (Px4{100, 100, 100, 0}));
    // The first dab brings the counter to its highest value and the second must leave it there. A
    // counter that wrapped to a negative number would turn the fade into a gain.
    StrokeDistance = INT32_MAX - 1;
    BrushDab(6, 5);
    BrushDab(7, 5);
    EXPECT_EQ(StrokeDistance, INT32_MAX);
    EXPECT_EQ(At(7, 5), (Px4{100, 100, 100, 0}));
}

TEST_F(PaintEngine, AnEmptyBrushPaintsNothing) {
    ActiveBrush = 1;   // the custom brush before its generator exists
    StrokeLine(0, 0, 10, 10, BrushDab);
    StrokeLine(0, 0, 10, 10, SprayDab);
    ActiveBrushFX = 1;
    StrokeLine(0, 0, 10, 10, BrushFXDab);
    // The diagonal holds exactly the points that the three lines walk, so any dab that painted at
    // its centre would show here.
    for (int x = 0; x <= 10; ++x) EXPECT_EQ(At(x, x), (Px4{100, 100, 100, 0}));
}

TEST_F(PaintEngine, ColourSourcesOfTheBrush) {
    AddBrush(FlatBrush(3, 1, 200));
    // The pattern's red tells the column and its green the row, so a wrong offset in either
    // direction changes the expected colour.
    UsePattern(4, 2, [](int x, int y) { return std::array<uint8_t, 3>{uint8_t(60 * x), uint8_t(100 + y), 30}; });
    for (int k = 0; k < 32; ++k) GradientTable[k] = Pixel{uint8_t(k * 8), 5, uint8_t(255 - k), 0};
    GradientPoints = 32;
    GradientCycling = 2;
    // The dab at (1, 0) covers x 0..2; at (-0, 5) it hangs over the left edge.
    auto grey = [](int x, int y) { return (60 * (((x % 4) + 4) % 4) + 100 + (((y % 2) + 2) % 2) + 30) / 3; };
    for (int16_t mode = 1; mode <= 6; ++mode) {
        FillLayer(1, Pixel{100, 100, 100, 0});
        PaintMode = mode;
        SetStroke(n, 250, 20, 40);
        // The gradient entry and the random colour are set after the stroke begins, so the dab
        // starts from these values.
        GradientIndex = 3;
        RandomColor = StrokeRgb{9, 99, 199};
        BrushDab(1, 1);
        for (int x = 0; x <= 2; ++x) {
            int r = 250, g = 20, b = 40;
            if (mode == 2) r = 60 * x, g = 101, b = 30;
            // Modes 3 and 5 darken a colour by the pattern's grey, with whole-number division by
            // 256. At x 1 the grey is (60 + 101 + 30) / 3 = 63, so red 250 becomes 61.
            if (mode == 3) r = 250 * grey(x, 1) / 256, g = 20 * grey(x, 1) / 256, b = 40 * grey(x, 1) / 256;
            if (mode == 4) r = 24, g = 5, b = 252;
            if (mode == 5) r = 24 * grey(x, 1) / 256, g = 5 * grey(x, 1) / 256, b = 252 * grey(x, 1) / 256;
            if (mode == 6) r = 9, g = 99, b = 199;
            EXPECT_EQ(At(x, 1), (Px4{RefPull(100, r, 200), RefPull(100, g, 200), RefPull(100, b, 200), 0}))
                << "mode " << mode << " x " << x;
        }
        if (mode == 4 || mode == 5) {
            // The gradient moves on once per dab, not once per pixel: all three pixels above used
            // entry 3.
            EXPECT_EQ(GradientIndex, 4);
        }
        if (mode == 6) {
            // The dab paints with the colour as it stood and the drift comes afterwards, by at
            // most one level a channel. That is why the pixels above match 9, 99, 199 exactly.
            EXPECT_LE(std::abs(RandomColor.R - 9), 1);
            EXPECT_LE(std::abs(RandomColor.G - 99), 1);
            EXPECT_LE(std::abs(RandomColor.B - 199), 1);
        }
    }
    // Over the left edge the pattern tiles without a gap: the pixel at x 0 takes pattern column 0.
    PaintMode = 2;
    FillLayer(1, Pixel{100, 100, 100, 0});
    SetStroke(n, 250, 20, 40);
    // This dab covers x -1 to 1. The pattern follows image coordinates and not the brush's first
    // column, so x 0 still gets red 0 and x 1 gets red 60.
    BrushDab(0, 0);
    EXPECT_EQ(At(0, 0)[0], RefPull(100, 0, 200));
    EXPECT_EQ(At(1, 0)[0], RefPull(100, 60, 200));
}

TEST_F(PaintEngine, EraserRaisesTransparencyAboveTheFirstLayerAndPaintsBackgroundOnIt) {
    AddBrush(FlatBrush(1, 1, 120));
    BrushPressure = 50;
    CurrentTool = ToolEraser;
    // Layer 1: the background colour with pressure.
    SetStroke(n, 1, 2, 3);
    BrushDab(4, 4);
    // Pressure 50 is weight 127, and 120 x 127 / 255 rounds to 60. With the pressure ignored, the
    // dab further down uses the full 120.
    const int c = RefScale(120, 127);
    EXPECT_EQ(At(4, 4), (Px4{RefPull(100, 1, c), RefPull(100, 2, c), RefPull(100, 3, c), 0}));
    EraserIgnorePressure = true;
    SetStroke(n, 1, 2, 3);
    BrushDab(5, 4);
    EXPECT_EQ(At(5, 4)[0], RefPull(100, 1, 120));
    // Layer 2: transparency rises by the brush byte, whatever the pressure and the paint mode.
    EraserIgnorePressure = false;
    PaintMode = 4;
    ASSERT_NE(NewLayer(n, 40, 30, 50, 60, 70, 30), 0);
    // Dabs go to the current layer, so the checks on layer 2 mean something only if the new layer
    // has become current.
    ASSERT_EQ(int(Img(n).CurrentLayer), 2);
    SetStroke(n, 1, 2, 3);
    BrushDab(4, 4);
    BrushDab(5, 4);
    BrushDab(5, 4);   // the same place again: skipped
    // Transparency goes from 30 to 30 + 120 = 150 and the colour stays. Neither the pressure of 50
    // nor gradient mode has any effect here.
    EXPECT_EQ(At(4, 4, 2), (Px4{50, 60, 70, 150}));
    EXPECT_EQ(At(5, 4, 2), (Px4{50, 60, 70, 150}));
    SetStroke(n, 1, 2, 3);
    BrushDab(4, 4);
    // A new stroke may erase the same pixel again. 150 + 120 would pass the end of a byte, so the
    // sum stops at 255.
    EXPECT_EQ(At(4, 4, 2)[3], 255);
    // In an animation every frame is painted like the first layer.
    Img(n).IsAnimation = 1;
    SetStroke(n, 1, 2, 3);
    BrushDab(6, 4);
    // Layer 2 now takes the background colour with the pressure weight of 60, and its transparency
    // falls from 30 to 23 where the eraser raised it before. The colour is the stroke's although
    // gradient mode is still on.
    EXPECT_EQ(At(6, 4, 2), (Px4{RefPull(50, 1, c), RefPull(60, 2, c), RefPull(70, 3, c), RefPull(30, 0, c)}));
    Img(n).IsAnimation = 0;
}

TEST_F(PaintEngine, SprayGrainAndTheAirbrush) {
    AddBrush(FlatBrush(20, 20, 100));
    SprayKind = 1;
    SprayDab(10, 10);
    int changed = 0;
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 20; ++x) {
            const int r = At(x, y)[0];
            // Coverage 0..50: red between 100 and Pull(100, 250, 50).
            EXPECT_GE(r, 100);
            EXPECT_LE(r, RefPull(100, 250, 50));
            changed += r != 100;
        }
    // Grain means that some pixels change and some do not: none changed would be no spray, and all
    // 400 would be a plain brush dab.
    EXPECT_GT(changed, 0);
    EXPECT_LT(changed, 400);
    // A byte of 1 never shows.
    FreeBrushes();
    BrushList[1] = new BrushRecord;
    BrushCount = 1;
    AddBrush(FlatBrush(5, 5, 1));
    FillLayer(1, Pixel{100, 100, 100, 0});
    SetStroke(n, 250, 20, 0);
    for (int k = 0; k < 10; ++k) SprayDab(10 + k, 10);
    for (int x = 5; x < 20; ++x) EXPECT_EQ(At(x, 10), (Px4{100, 100, 100, 0}));
    // The airbrush is the brush at pressure 10 (weight 25), and the pressure comes back.
    AddBrush(FlatBrush(1, 1, 255));
    SprayKind = 2;
    // A pressure other than the airbrush's own shows two things: the dab ignores it, giving red
    // 115 where pressure 80 would give 220, and the setting is still 80 afterwards.
    BrushPressure = 80;
    SetStroke(n, 250, 20, 0);
    SprayDab(3, 3);
    EXPECT_EQ(At(3, 3)[0], RefPull(100, 250, 25));
    EXPECT_EQ(BrushPressure, 80);
}

TEST_F(PaintEngine, WritesGoThroughSelectionLockAndEditTarget) {
    AddBrush(FlatBrush(3, 1, 255));
    // A selection with levels 0, 128 and 255 under the three columns, weighed by level div 8.
    ImageSlot& s = Img(n);
    s.SelectionBlock = NewBlock(3);
    s.HasSelection = 1;
    s.SelectionX = 0, s.SelectionY = 0, s.SelectionWidth = 3, s.SelectionHeight = 1;
    const uint8_t levels[3] = {0, 128, 255};
    WriteBlock(levels, 3, s.SelectionBlock, 0);
    // With a shift of 3, level 128 weighs 128 / 8 = 16 and moves red from 100 only to 109. Level 0
    // blocks the pixel and level 255 lets the full colour through.
    SelectionWeightShift = 3;
    BrushDab(1, 0);
    EXPECT_EQ(At(0, 0), (Px4{100, 100, 100, 0}));
    EXPECT_EQ(At(1, 0)[0], RefPull(100, 250, 16));
    EXPECT_EQ(At(2, 0), (Px4{250, 20, 0, 0}));
    SelectionWeightShift = 1;
    BlockHandle h = s.SelectionBlock;
    FreeBlock(h);
    // The handle and the flag are cleared together once the block is freed, so the dabs below run
    // without a selection and nothing refers to the old block.
    s.SelectionBlock = 0, s.HasSelection = 0;
    // The red channel locked: green and blue stay.
    s.ChannelLock = 1;
    SetStroke(n, 250, 20, 0);
    BrushDab(1, 2);
    EXPECT_EQ(At(1, 2), (Px4{250, 100, 100, 0}));
    s.ChannelLock = 0;
    // The mask as the edit target: the eraser's black hides.
    LayerRecord& l = s.Layer(1);
    l.HasMask = 1;
    // The mask has one byte per pixel, unlike the four of the layer, and starts at 255 throughout.
    l.MaskBlock = NewBlock(40 * 30);
    std::vector<uint8_t> shown(40 * 30, 255);
    WriteBlock(shown.data(), 40 * 30, l.MaskBlock, 0);
    s.EditTarget = 1;
    CurrentTool = ToolEraser;
    SetStroke(n, 0, 0, 0);
    BrushDab(1, 4);
    // Starts at a value that is neither shown nor hidden, so a read that did not fill it in would
    // fail the check.
    uint8_t v = 7;
    GetMaskPixel(n, 1, 1, 4, v);
    EXPECT_EQ(v, 0);
    // With the mask as the target, the layer's own pixels must not change.
    EXPECT_EQ(At(1, 4), (Px4{100, 100, 100, 0}));
    s.EditTarget = 0;
}

TEST_F(PaintEngine, SymmetricDabsMirrorAboutTheCentreWithTheChosenDab) {
    AddBrush(FlatBrush(1, 1, 255));
    const int16_t saved = ObjectDrawWith;
    // With 0 nothing is painted at the offset point; with 1 the brush paints all four mirror
    // points, (10 ± 3, 10 ± 2), but not the centre.
    ObjectDrawWith = 0;
    SymmetricDab(10, 10, 3, 2);
    EXPECT_EQ(At(13, 12), (Px4{100, 100, 100, 0}));
    ObjectDrawWith = 1;
    g_dabs.clear();
    SymmetricDab(10, 10, 3, 2);
    for (auto [x, y] : {std::pair{13, 12}, {7, 12}, {13, 8}, {7, 8}}) EXPECT_EQ(At(x, y), (Px4{250, 20, 0, 0})) << x << "," << y;
    EXPECT_EQ(At(10, 10), (Px4{100, 100, 100, 0}));
    // The fixture does not save this setting, so the test puts it back itself.
    ObjectDrawWith = saved;
}

// ---------------------------------------------------------------- the gradient

TEST_F(PaintEngine, GradientTableAndItsCycling) {
    LoadGradients();
    auto* g = new GradientRecord{};
    g->StopCount = 3;
    g->Stops[0] = GradientStop{0, 0, 0, 0, 0};
    g->Stops[1] = GradientStop{50, 255, 100, 0, 40};
    g->Stops[2] = GradientStop{100, 0, 0, 255, 255};
    GradientList[++GradientCount] = g;
    ActiveGradient = int16_t(GradientCount);
    GradientPoints = 32;
    BuildGradientTable();
    // scale 0.31: the pairs run 0..16 (15.5 to even) and 16..31.
    for (int k = 0; k <= 16; ++k) {
        // Entry 16 belongs to the second pair. The first pair's formula would give it red 240, but
        // the second starts there with the middle stop's own 255.
        if (k == 16) break;
        EXPECT_EQ(GradientTable[k].R, Nearest(k * 255.0 / 17)) << k;
        EXPECT_EQ(GradientTable[k].T, Nearest(k * 40.0 / 17)) << k;
    }
    for (int k = 16; k <= 31; ++k) {
        // The second pair has 16 entries and steps by a sixteenth, so the table ends one step
        // short of the last stop: entry 31 has red 16 and blue 239, not 0 and 255.
        EXPECT_EQ(GradientTable[k].R, Nearest(255 + (k - 16) * -255.0 / 16)) << k;
        EXPECT_EQ(GradientTable[k].G, Nearest(100 + (k - 16) * -100.0 / 16)) << k;
        EXPECT_EQ(GradientTable[k].B, Nearest((k - 16) * 255.0 / 16)) << k;
    }
    EXPECT_EQ(P(GradientTable[16]), (Px4{255, 100, 0, 40}));

    // Collects the entries used by a number of dabs. The index is read before the call because
    // NextGradientColor moves it on, and a false result ends the run without recording an entry.
    auto run = [](int16_t cycling, int dabs) {
        GradientCycling = cycling;
        GradientIndex = 0;
        GradientDirection = 1;
        std::vector<int> seen;
        for (int i = 0; i < dabs; ++i) {
            const int at = GradientIndex;
            Pixel c;
            if (!NextGradientColor(c)) break;
            seen.push_back(at);
        }
        return seen;
    };
    std::vector<int> normal, pingpong, none;
    for (int i = 0; i < 34; ++i) normal.push_back(i % 32);
    for (int i = 0; i < 32; ++i) pingpong.push_back(i);
    // The way back turns at entry 1, so entry 0 is used only at the very start. 32 entries up, 30
    // down and two more up make the 64 dabs asked for.
    for (int i = 30; i >= 1; --i) pingpong.push_back(i);
    pingpong.push_back(2);
    pingpong.push_back(3);
    for (int i = 0; i < 31; ++i) none.push_back(i);
    EXPECT_EQ(run(2, 34), normal);
    EXPECT_EQ(run(3, 64), pingpong);
    EXPECT_EQ(run(1, 40), none);   // 31 entries, then nothing more

    // A "none" stroke paints 31 dabs of the gradient and stops.
    AddBrush(FlatBrush(1, 1, 255));
    PaintMode = 4;
    GradientCycling = 1;
    // The runs above have moved the index, and the colours expected below start at entry 0, so the
    // stroke has to be begun before the line is drawn.
    SetStroke(n, 1, 1, 1);
    StrokeLine(0, 0, 39, 0, BrushDab);
    for (int x = 0; x < 40; ++x) {
        const Px4 want = x < 31 ? Px4{GradientTable[x].R, GradientTable[x].G, GradientTable[x].B, 0} : Px4{100, 100, 100, 0};
        EXPECT_EQ(At(x, 0), want) << x;
    }
    // Dabs after the gradient has run out are not counted, although the line walks on to x 39.
    EXPECT_EQ(StrokeDistance, 31);
}

TEST_F(PaintEngine, JitterStaysWithinOneAndTheRange) {
    int low = 0, high = 0;
    for (int i = 0; i < 300; ++i) {
        // Red and green sit at the ends of the range, where a step outward must stop and not wrap
        // from 0 to 255 or back. Blue is free to move both ways, and the two counters check that
        // it does.
        uint8_t r = 0, g = 255, b = 128;
        JitterColor(r, g, b);
        EXPECT_LE(r, 1);
        EXPECT_GE(g, 254);
        EXPECT_LE(std::abs(b - 128), 1);
        low += b == 127, high += b == 129;
    }
    EXPECT_GT(low, 0);
    EXPECT_GT(high, 0);
}

// ---------------------------------------------------------------- brush effects

class BrushEffects : public PaintEngine {
protected:
    // A 5 x 5 fixture of distinct pixels around (2, 2).
    static Pixel Fixture(int x, int y) {
        // No product or sum leaves a byte within the 5 x 5 area. The centre is (106, 162, 118)
        // with transparency 20, which the worked values below start from.
        return Pixel{uint8_t(40 + 30 * x + 3 * y), uint8_t(200 - 20 * y + x), uint8_t(90 + 7 * x * y), uint8_t(10 * x)};
    }
    void SetUp() override {
        // The base fixture must run first, since Put needs the image that it creates.
        PaintEngine::SetUp();
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) Put(x, y, Fixture(x, y));
        AddBrush(FlatBrush(1, 1, 200));
        ForegroundColor = PaintColor{180, 60, 30};
        CurrentTool = ToolBrushFX;
    }
    // Always dabs the centre of the fixture, so callers begin a new stroke before each use.
    void Dab(int16_t type) {
        ActiveBrushFX = type;
        BrushFXDab(2, 2);
    }
};

int Clamp(int v) { return std::clamp(v, 0, 255); }

TEST_F(BrushEffects, EachBuiltInEffectOnTheFixture) {
    const Pixel p = Fixture(2, 2), l = Fixture(1, 2), r = Fixture(3, 2), u = Fixture(2, 1), d = Fixture(2, 3);
    const Pixel a = Fixture(1, 1), b = Fixture(3, 3);
    const int c = 200;
    // For effects that work out a target for each channel and are then pulled toward it by the
    // brush byte of 200. Transparency stays the pixel's own.
    auto pull3 = [&](auto target) {
        return Px4{RefPull(p.R, target(p.R), c), RefPull(p.G, target(p.G), c), RefPull(p.B, target(p.B), c), p.T};
    };
    const int grey = (p.R + p.G + p.B) / 3;
    struct Case {
        int16_t type;
        Px4 centre;
    };
    const int s1 = ((180 + 60 + 30) / 3) / 4;
    // Effect 5 averages the pixel with its left, right and lower neighbours, leaving out the upper
    // one. Red is (106 + 76 + 136 + 109) / 4 = 106, and the brush byte then adds 200 / 32 = 6.
    const int mr = (p.R + l.R + r.R + d.R) / 4, mg = (p.G + l.G + r.G + d.G) / 4, mb = (p.B + l.B + r.B + d.B) / 4;
    const Case cases[] = {
        {1, {(p.R + 180) / 2, (p.G + 60) / 2, (p.B + 30) / 2, p.T}},
        {2, {(l.R + r.R + u.R + d.R) / 4, (l.G + r.G + u.G + d.G) / 4, (l.B + r.B + u.B + d.B) / 4,
             (l.T + r.T + u.T + d.T) / 4}},
        {5, {std::min(255, mr + c / 32), std::min(255, mg + c / 64), mb, p.T}},
        {6, P(p)},
        {7, P(p)},
        {8, pull3([](int v) { return std::min(255, v + 4); })},
        {9, pull3([](int v) { return std::max(0, v - 4); })},
        {10, P(p)},
        {11, {p.R + (180 > p.R ? 1 : -1), p.G + (60 > p.G ? 1 : -1), p.B + (30 > p.B ? 1 : -1), p.T}},
        {12, pull3([&](int) { return grey; })},
        {14, pull3([](int v) { return v / 32 * 32 + 15; })},
    };
    for (const Case& k : cases) {
        // Effects 1 and 6 also change diagonal neighbours, so the whole fixture is written again
        // and not just the centre.
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) Put(x, y, Fixture(x, y));
        BeginStroke(n);
        Dab(k.type);
        EXPECT_EQ(At(2, 2), k.centre) << "effect " << k.type;
        Px4 wantA = P(a), wantB = P(b);
        if (k.type == 1 || k.type == 6) {
            // The shift for effect 1 comes from the foreground, grey 90 / 4 = 22, and for effect 6
            // from the centre pixel, grey 128 / 16 = 8. The upper left neighbour gains it and the
            // lower right loses it, in colour only.
            const int sh = k.type == 1 ? s1 : grey / 16;
            for (int i = 0; i < 3; ++i) wantA[i] = Clamp(wantA[i] + sh), wantB[i] = Clamp(wantB[i] - sh);
        }
        EXPECT_EQ(At(1, 1), wantA) << "effect " << k.type;
        EXPECT_EQ(At(3, 3), wantB) << "effect " << k.type;
        EXPECT_EQ(At(2, 1), P(u)) << "effect " << k.type;
        EXPECT_EQ(LastDabX, 2);
    }
    // Sponge keeps the pixel's own transparency when told to ignore it.
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) Put(x, y, Fixture(x, y));
    PenIgnoreAlpha = true;
    BeginStroke(n);
    Dab(2);
    EXPECT_EQ(At(2, 2)[3], p.T);
}

TEST_F(BrushEffects, RandomEffectsStayWithinTheirReach) {
    const Pixel p = Fixture(2, 2);
    for (int i = 0; i < 40; ++i) {
        Put(2, 2, p);
        BeginStroke(n);
        Dab(3);   // noise: one n in -8..8 for all three channels
        const Px4 got = At(2, 2);
        bool found = false;
        // The result must match one k in all three channels at once; a separate random number for
        // each channel would match none in most rounds.
        for (int k = -8; k <= 8; ++k)
            found |= got == Px4{RefPull(p.R, Clamp(p.R + k), 200), RefPull(p.G, Clamp(p.G + k), 200),
                                RefPull(p.B, Clamp(p.B + k), 200), p.T};
        EXPECT_TRUE(found) << i;
    }
    for (int i = 0; i < 40; ++i) {
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 5; ++x) Put(x, y, Fixture(x, y));
        BeginStroke(n);
        Dab(4);   // diffuse: pulled toward a pixel within two of it
        const Px4 got = At(2, 2);
        bool found = false;
        // Two pixels in each direction from (2, 2) is exactly the 5 x 5 fixture, so all 25
        // possible sources are known.
        for (int qy = 0; qy <= 4; ++qy)
            for (int qx = 0; qx <= 4; ++qx) {
                const Pixel q = Fixture(qx, qy);
                found |= got == Px4{RefPull(p.R, q.R, 200), RefPull(p.G, q.G, 200), RefPull(p.B, q.B, 200), p.T};
            }
        EXPECT_TRUE(found) << i;
    }
}

TEST_F(BrushEffects, TexturizeFollowsThePatternAndNeedsOne) {
    const Pixel p = Fixture(2, 2);
    BeginStroke(n);
    Dab(13);
    EXPECT_EQ(At(2, 2), P(p));   // no pattern: unchanged
    UsePattern(2, 2, [](int x, int y) { return std::array<uint8_t, 3>{uint8_t(x ? 255 : 0), uint8_t(y ? 200 : 10), 0}; });
    BeginStroke(n);
    Dab(13);
    // Image pixel (2, 2) falls on pattern pixel (0, 0). Its grey of 3 divides to 0, and the 4
    // taken off makes the effect darken: red 106 aims at 102 and lands on 103.
    const int v = ((0 + 10 + 0) / 3) / 32 - 4;   // pattern pixel (0, 0): -4
    EXPECT_EQ(At(2, 2), (Px4{RefPull(p.R, p.R + v, 200), RefPull(p.G, p.G + v, 200), RefPull(p.B, p.B + v, 200), p.T}));
}

TEST_F(BrushEffects, SmearDragsThePreviousDabsPixels) {
    ASSERT_TRUE(AllocSmearBuffer());
    ActiveBrushFX = 15;
    BeginStroke(n);
    BrushFXDab(2, 2);   // the first dab changes nothing
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(At(x, y), P(Fixture(x, y)));
    // The dab pulls toward what lay under the previous one, with the brush byte lowered by 16, so
    // 200 becomes 184. Red 136 moves toward 106 and ends at 114; the place it came from is not
    // touched.
    BrushFXDab(3, 2);
    const Pixel p = Fixture(3, 2), q = Fixture(2, 2);
    EXPECT_EQ(At(3, 2), (Px4{RefPull(p.R, q.R, 184), RefPull(p.G, q.G, 184), RefPull(p.B, q.B, 184), p.T}));
    EXPECT_EQ(At(2, 2), P(q));
    FreeSmearBuffer();
    // Without its work area Smear does nothing.
    BrushFXDab(4, 2);
    EXPECT_EQ(At(4, 2), P(Fixture(4, 2)));
}

// A brush larger than the 256 x 256 work area smears the part around its centre,
// under the pointer, however far its corner lies.
TEST_F(BrushEffects, ABrushLargerThanTheSmearAreaSmearsAroundItsCentre) {
    // Red changes by 5 per column and green by 7 per row, and neither passes 255 within 40 x 30,
    // so a shift in either direction would show.
    auto fixture = [](int x, int y) { return Pixel{uint8_t(5 * x), uint8_t(7 * y), uint8_t(x + y), uint8_t(x)}; };
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) Put(x, y, fixture(x, y));
    // At (20, 15) the brush starts at x -280, so a work area filled from its corner would miss the
    // image altogether. Taken around the centre, it covers all 40 x 30 pixels.
    AddBrush(FlatBrush(600, 600, 255));
    ASSERT_TRUE(AllocSmearBuffer());
    ActiveBrushFX = 15;
    BeginStroke(n);
    BrushFXDab(20, 15);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(At(x, y), P(fixture(x, y))) << x << "," << y;
    BrushFXDab(21, 15);
    // Each pixel is pulled by 255 - 16 toward the one left of it.
    for (int y = 0; y < 30; ++y)
        for (int x = 1; x < 40; ++x) {
            const Pixel p = fixture(x, y), q = fixture(x - 1, y);
            ASSERT_EQ(At(x, y), (Px4{RefPull(p.R, q.R, 239), RefPull(p.G, q.G, 239), RefPull(p.B, q.B, 239), p.T}))
                << x << "," << y;
        }
}

// The widest brush a row holds, one pixel high: every dab fills the image's row
// under it (a brush effect reads one pixel more on each side) and no other.
TEST_F(BrushEffects, TheWidestBrushFillsItsRow) {
    struct Case {
        const char* what;
        int16_t tool, effect;
        DabProc dab;
    };
    const Case cases[] = {{"brush", ToolBrush, 0, BrushDab}, {"lighten", ToolBrushFX, 8, BrushFXDab},
                          {"posterize", ToolBrushFX, 14, BrushFXDab}};
    AddBrush(FlatBrush(MaxBrushSide, 1, 255));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The starting grey must be one that each case changes: lighten takes 100 to 104 and
        // posterize to 111. Otherwise an untouched pixel could not be told from a painted one.
        FillLayer(1, Pixel{100, 100, 100, 0});
        CurrentTool = c.tool;
        ActiveBrushFX = c.effect;
        SetStroke(n, 250, 20, 0);
        c.dab(7, 12);
        // Checks both directions at once: a pixel differs from the fill exactly when it is in row
        // 12, whatever its column.
        for (int y = 0; y < 30; ++y)
            for (int x = 0; x < 40; ++x)
                ASSERT_EQ(At(x, y) != (Px4{100, 100, 100, 0}), y == 12) << x << "," << y;
    }
}

TEST_F(BrushEffects, GradientColourWithTheFirstEffect) {
    for (int k = 0; k < 32; ++k) GradientTable[k] = Pixel{uint8_t(k), 0, 0, 0};
    GradientPoints = 32;
    GradientCycling = 2;
    PaintMode = 4;
    BeginStroke(n);
    // Set after BeginStroke, so the dab takes entry 20. Effect 1 then averages with that entry in
    // place of the foreground: red (106 + 20) / 2 = 63, and green and blue are halved.
    GradientIndex = 20;
    Dab(1);
    const Pixel p = Fixture(2, 2);
    EXPECT_EQ(At(2, 2), (Px4{(p.R + 20) / 2, p.G / 2, p.B / 2, p.T}));
    EXPECT_EQ(GradientIndex, 21);
}

TEST_F(BrushEffects, ALibraryChangesEachCoveredPixel) {
    Plugins = ShortString(W32WindowsPath(VX_TEST_PLUGIN_DIR) + "\\");
    ScanPlugins();
    int invert = 0;
    // Effects found in libraries are listed after the built-in ones, so the search starts there,
    // and 0 can stand for not found.
    for (int i = BuiltinBrushFX + 1; i <= BrushFXCount; ++i)
        if (BrushFXList[i]->Name.View() == "Invert") invert = i;
    ASSERT_NE(invert, 0);
    // Loading the library and choosing the effect are separate steps: ActiveBrushFX is set further
    // down, and the dab needs both.
    ASSERT_TRUE(LoadBrushFX(BrushFXList[invert]->FileName.View()));
    ASSERT_TRUE(BrushFXLoaded());
    FreeBrushes();
    BrushList[1] = new BrushRecord;
    BrushCount = 1;
    // Full coverage lets the library's result through unmixed, so the pixel is the exact inverse
    // and keeps its transparency.
    AddBrush(FlatBrush(1, 1, 255));
    ActiveBrushFX = int16_t(invert);
    BeginStroke(n);
    BrushFXDab(2, 2);
    const Pixel p = Fixture(2, 2);
    EXPECT_EQ(At(2, 2), (Px4{255 - p.R, 255 - p.G, 255 - p.B, p.T}));
    FreeBrushFX();
    EXPECT_FALSE(BrushFXLoaded());
    // A library that is not there: its message, nothing held.
    EXPECT_FALSE(LoadBrushFX("nothere.so"));
    EXPECT_FALSE(BrushFXLoaded());
    EXPECT_EQ(MessageText(), "There was an error loading library \"nothere.so\"");
}

}  // namespace
