// Drawing primitives, dashed previews and the masked buffer, on the memory
// backend at 32, 16 and 8 bits per pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gui/display.h"
#include "gui/draw.h"
#include "vidgate/vgmem.h"

namespace {

using Point = std::pair<int, int>;
using PointSet = std::set<Point>;

// Draws on a small screen at three pixel depths and compares the resulting pixels with sets of
// expected points. A test starts from a cleared screen, where it collects the points of one
// colour, or from a noise picture with a snapshot, where it collects the points that changed.
// Previews follow a fixed order: save what lies under the shape, draw it, then restore it, after
// which the snapshot must match again. The frame buffer globals may point at the masked buffer for
// a while, so the fixture reads the real screen by its own address and pitch.
constexpr int W = 64, H = 48;

// The test parameter is the depth in bits, so each TEST_P body runs once per value given at the
// end and must not assume a native colour value.
class Draw : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override {
        vgmem::Reset();
        ASSERT_TRUE(SetVideoMode(W, H, GetParam(), true));
        MapFrameBuffer();
        ASSERT_NE(FrameBuffer, nullptr);
        ASSERT_EQ(ScreenWidth, W);
        ASSERT_EQ(ScreenHeight, H);
        screenPitch = FramePitch;
    }
    // Also tidies up after a test that stopped halfway through a failed ASSERT. Without a masked
    // buffer EndMaskedBuffer does nothing, and one clip entry is left because SetVideoMode itself
    // puts the whole screen there.
    void TearDown() override {
        EndMaskedBuffer();
        while (ClipStackIndex > 1) PopClip();
        CloseDisplay();
    }

    // The screen frame buffer read directly, whatever ClipRect says.
    uint32_t Raw(int x, int y) const {
        const uint8_t* p = ScreenFrameBuffer + size_t(y) * screenPitch + size_t(x) * BytesPerPixel;
        switch (BytesPerPixel) {
            case 1: return *p;
            // Copied with memcpy because a byte pointer may not simply be read as a wider type
            // under the aliasing rules.
            case 2: { uint16_t v; std::memcpy(&v, p, 2); return v; }
            default: { uint32_t v; std::memcpy(&v, p, 4); return v; }
        }
    }
    // Row by row, so pixel (x, y) is at index y * W + x; Changed depends on this layout.
    std::vector<uint32_t> Snapshot() const {
        std::vector<uint32_t> s;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) s.push_back(Raw(x, y));
        return s;
    }
    // A screen where every pixel differs from black, white and its neighbours,
    // so that a stray or a missed write shows.
    void FillNoise() {
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                uint32_t v = (uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u + 0x9E37u);
                // WhiteColor has all colour bits of the depth set and so doubles as the mask that
                // keeps the value within one pixel.
                v &= WhiteColor;
                // Dashes are drawn in 0 and WhiteColor. A noise pixel that already had one of
                // these values would look unchanged under a dash, so both are replaced by 1.
                if (v == 0 || v == WhiteColor) v = 1;
                ScreenPutPixel(x, y, v);
            }
        // Presents the noise, so that a later difference between shown and drawn pixels can only
        // come from drawing that was not flushed.
        FlushScreen();
    }
    // Points of the screen whose pixel differs from the snapshot.
    PointSet Changed(const std::vector<uint32_t>& before) const {
        PointSet out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (Raw(x, y) != before[size_t(y) * W + x]) out.insert({x, y});
        return out;
    }
    // Needs no snapshot, but counts on the rest of the screen having another value, so it is used
    // after ClearScreen or a complete fill.
    PointSet Colored(uint32_t c) const {
        PointSet out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x)
                if (Raw(x, y) == c) out.insert({x, y});
        return out;
    }
    // Every pixel inside the rectangle has been presented as drawn.
    void ExpectShown(int x1, int y1, int x2, int y2) const {
        // Bounds are cut to the screen, which lets callers pass the box of a shape that reaches
        // past the edge. They must be sorted, or the loops would check nothing.
        for (int y = std::max(y1, 0); y <= std::min(y2, H - 1); ++y)
            for (int x = std::max(x1, 0); x <= std::min(x2, W - 1); ++x)
                ASSERT_EQ(vgmem::ShownPixel(x, y), vgmem::FramePixel(x, y)) << x << "," << y;
    }
    // Worked out on each call because the native value depends on the depth now installed.
    uint32_t Marker() const { return MakeColor(200, 40, 120); }

    // Taken once in SetUp, since FramePitch describes the masked buffer while one is active and
    // would then give wrong screen addresses.
    int32_t screenPitch = 0;
};

// ---- the line walk ----

struct LineCase {
    int x1, y1, x2, y2;
    std::vector<Point> pixels;   // on-screen pixels, in any order
};

TEST_P(Draw, LineWalkSetsExactlyTheWalkedPixels) {
    // The longer axis advances one pixel per step and the other is rounded. From (0,0) to (5,2) y
    // goes 0.4, 0.8, 1.2, 1.6, 2.0, which gives rows 0, 1, 1, 2, 2. The reversed case must give
    // the same pixels.
    const LineCase cases[] = {
        {0, 0, 5, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}}},
        {5, 2, 0, 0, {{5, 2}, {4, 2}, {3, 1}, {2, 1}, {1, 0}, {0, 0}}},
        {0, 0, 2, 5, {{0, 0}, {0, 1}, {1, 2}, {1, 3}, {2, 4}, {2, 5}}},
        {0, 5, 6, 3, {{0, 5}, {1, 5}, {2, 4}, {3, 4}, {4, 4}, {5, 3}, {6, 3}}},
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}, {4, 4}}},
        {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}, {6, 3}}},
        {3, 6, 3, 2, {{3, 2}, {3, 3}, {3, 4}, {3, 5}, {3, 6}}},
        {7, 7, 7, 7, {{7, 7}}},
        // Starts off the screen: only the visible part is drawn.
        {-2, -2, 3, 3, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
    };
    for (const LineCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        ClearScreen(0);
        DrawLine(c.x1, c.y1, c.x2, c.y2, Marker());
        // Comparing whole sets catches missing and surplus pixels alike, while the order of
        // drawing plays no part.
        EXPECT_EQ(Colored(Marker()), PointSet(c.pixels.begin(), c.pixels.end()));
    }
}

TEST_P(Draw, LineObeysClipAndFarEndPoints) {
    ClearScreen(0);
    PushClip(10, 5, 20, 30);
    DrawLine(0, 10, 40, 10, Marker());
    PopClip();
    PointSet expect;
    for (int x = 10; x <= 20; ++x) expect.insert({x, 10});
    EXPECT_EQ(Colored(Marker()), expect);

    // An end point far off the screen still gives the straight line toward it.
    ClearScreen(0);
    // 40000 does not fit in a signed 16-bit coordinate; cut to 16 bits it would become -25536 and
    // the line would run the wrong way.
    DrawLine(0, 20, 40000, 20, Marker());
    expect.clear();
    for (int x = 0; x < W; ++x) expect.insert({x, 20});
    EXPECT_EQ(Colored(Marker()), expect);
}

TEST_P(Draw, RectOutlineDrawsTheFourEdgesClipped) {
    ClearScreen(0);
    DrawRectOutline(2, 3, 6, 5, Marker());
    PointSet expect;
    for (int x = 2; x <= 6; ++x) expect.insert({x, 3}), expect.insert({x, 5});
    expect.insert({2, 4});
    expect.insert({6, 4});
    EXPECT_EQ(Colored(Marker()), expect);

    ClearScreen(0);
    PushClip(0, 0, 9, 9);
    // The top edge at row -4 and the right edge at column 20 fall outside the clip. What remains
    // is row 7 from column 5 to 9 and column 5 from row 0 to 7.
    DrawRectOutline(5, -4, 20, 7, Marker());
    PopClip();
    expect.clear();
    for (int x = 5; x <= 9; ++x) expect.insert({x, 7});
    for (int y = 0; y <= 7; ++y) expect.insert({5, y});
    EXPECT_EQ(Colored(Marker()), expect);
}

// ---- the preview line ----

TEST_P(Draw, DashedLineRunsThreeBlackThenFourWhiteAndFlushes) {
    FillNoise();
    DrawDashedLine(10, 4, 26, 4);   // 17 steps
    // Steps are counted from 1 and the colour changes when the count reaches a multiple of 4, so
    // the first black run has three pixels and later runs have four.
    const char* pattern = "BBBWWWWBBBBWWWWBB";
    for (int i = 0; i < 17; ++i)
        EXPECT_EQ(Raw(10 + i, 4), pattern[i] == 'B' ? 0u : WhiteColor) << "step " << i + 1;
    ExpectShown(10, 4, 26, 4);
}

TEST_P(Draw, LinePreviewRestoresEveryPixel) {
    struct Seg { int x1, y1, x2, y2; };
    // Covers both directions, a single pixel and ends beyond the screen, where saving and
    // restoring must skip the same steps as drawing.
    const Seg segs[] = {{3, 40, 60, 2}, {63, 47, 0, 0}, {30, 10, 30, 10}, {-20, 5, 80, 30}, {5, -9, 12, 60}};
    FillNoise();
    const auto before = Snapshot();
    for (const Seg& s : segs) {
        SCOPED_TRACE(::testing::Message() << s.x1 << "," << s.y1 << "-" << s.x2 << "," << s.y2);
        // Must come before the drawing, because RestoreLineUnder takes no coordinates and puts
        // back what was saved here.
        SaveLineUnder(s.x1, s.y1, s.x2, s.y2);
        DrawDashedLine(s.x1, s.y1, s.x2, s.y2);
        EXPECT_FALSE(Changed(before).empty());
        RestoreLineUnder();
        EXPECT_TRUE(Changed(before).empty());
        // The restored pixels must be presented too, or the preview would stay visible although
        // the frame is right again.
        ExpectShown(std::min(s.x1, s.x2), std::min(s.y1, s.y2), std::max(s.x1, s.x2), std::max(s.y1, s.y2));
    }
    // With a clip rectangle the preview touches and restores only what lies inside.
    PushClip(20, 10, 40, 30);
    SaveLineUnder(0, 0, 63, 47);
    DrawDashedLine(0, 0, 63, 47);
    for (const Point& p : Changed(before)) {
        EXPECT_TRUE(p.first >= 20 && p.first <= 40 && p.second >= 10 && p.second <= 30);
    }
    // Restored while the clip of the save is still in force, so that both walk over the same
    // pixels.
    RestoreLineUnder();
    PopClip();
    EXPECT_TRUE(Changed(before).empty());
    // A second restore has nothing left to put back.
    RestoreLineUnder();
    EXPECT_TRUE(Changed(before).empty());
}

// ---- ellipses ----

std::vector<std::pair<int32_t, int32_t>> g_plots;
// Stands in for the pixel plotter: it drops the centre and keeps the offsets in the order they
// arrive.
void RecordPlot(int32_t, int32_t, int32_t dx, int32_t dy) { g_plots.push_back({dx, dy}); }

// Uses mode 0, which hands each step of one quarter to EllipsePlotter instead of drawing. The
// plotter is a global, so it is cleared again before returning.
std::vector<std::pair<int32_t, int32_t>> EllipseSteps(int rx, int ry) {
    g_plots.clear();
    EllipsePlotter = RecordPlot;
    DrawEllipse(0, 0, rx, ry, 0, 0);
    EllipsePlotter = nullptr;
    return g_plots;
}

// Turns the steps of one quarter into the full outline. A step on an axis gives the same point
// twice, as (0,2) around (10,10) gives (10,12) and (10,8) two times each, and the set merges them.
PointSet Mirror(int cx, int cy, const std::vector<std::pair<int32_t, int32_t>>& steps) {
    PointSet out;
    for (auto [dx, dy] : steps)
        for (Point p : {Point{cx + dx, cy + dy}, Point{cx - dx, cy + dy}, Point{cx + dx, cy - dy}, Point{cx - dx, cy - dy}})
            if (p.first >= 0 && p.first < W && p.second >= 0 && p.second < H) out.insert(p);
    return out;
}

TEST_P(Draw, EllipseStepsAndSolidPixels) {
    struct Case { int rx, ry; std::vector<std::pair<int32_t, int32_t>> steps; };
    // Steps run from the top (0, ry) to the side (rx, 0). For radii 3 and 2 the height at dx = 1
    // is about 1.89 and at dx = 2 about 1.49, hence 2 and then 1.
    const Case cases[] = {
        {3, 2, {{0, 2}, {1, 2}, {2, 1}, {3, 0}}},
        {2, 2, {{0, 2}, {1, 2}, {2, 1}, {2, 0}}},
        {1, 3, {{0, 3}, {1, 2}, {1, 1}, {1, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "radii " << c.rx << "," << c.ry);
        EXPECT_EQ(EllipseSteps(c.rx, c.ry), c.steps);
        ClearScreen(0);
        const int before = vgmem::PresentCount();
        DrawEllipse(10, 10, c.rx, c.ry, Marker(), 1);
        EXPECT_EQ(Colored(Marker()), Mirror(10, 10, c.steps));
        EXPECT_EQ(vgmem::PresentCount(), before);   // mode 1 does not flush
    }
    // Solid mode is clipped like every other drawing.
    ClearScreen(0);
    PushClip(0, 0, 10, H - 1);
    DrawEllipse(10, 10, 3, 2, Marker(), 1);
    PopClip();
    // The clip ends on the centre column, so the left half and that column remain: 7 of the 12
    // outline pixels for radii 3 and 2.
    PointSet left;
    for (const Point& p : Mirror(10, 10, cases[0].steps))
        if (p.first <= 10) left.insert(p);
    EXPECT_EQ(Colored(Marker()), left);
}

TEST_P(Draw, EllipsePreviewDashesAndRestores) {
    const auto steps = EllipseSteps(20, 12);
    // More than 8 steps are needed to see a full black and white period and the start of the next.
    ASSERT_GT(steps.size(), 8u);
    FillNoise();
    const auto before = Snapshot();
    DrawEllipse(30, 22, 20, 12, Marker(), 2);
    // Each quarter shows four steps black, then four steps white.
    for (size_t k = 0; k < steps.size(); ++k) {
        // Counting starts at 0 here, so the first black run has four steps, unlike the three of
        // the dashed line.
        const uint32_t expect = (k % 8) < 4 ? 0 : WhiteColor;
        for (const Point& p : Mirror(30, 22, {steps[k]})) EXPECT_EQ(Raw(p.first, p.second), expect) << "step " << k;
    }
    EXPECT_EQ(Changed(before), Mirror(30, 22, steps));
    ExpectShown(10, 10, 50, 34);
    // Mode 3 walks the ellipse again to put the saved pixels back, so it gets the same centre and
    // radii as the mode 2 call.
    DrawEllipse(30, 22, 20, 12, Marker(), 3);
    EXPECT_TRUE(Changed(before).empty());
    ExpectShown(10, 10, 50, 34);
}

TEST_P(Draw, EllipseWithZeroRadiusDoesNothingInAnyMode) {
    FillNoise();
    const auto before = Snapshot();
    g_plots.clear();
    EllipsePlotter = RecordPlot;
    const int presents = vgmem::PresentCount();
    // Includes 7, a mode no other test uses, to show that the radius decides before the mode
    // matters.
    for (int mode : {0, 1, 2, 3, 7}) {
        DrawEllipse(20, 20, 0, 5, Marker(), mode);
        DrawEllipse(20, 20, 5, 0, Marker(), mode);
    }
    EllipsePlotter = nullptr;
    EXPECT_TRUE(g_plots.empty());
    EXPECT_TRUE(Changed(before).empty());
    EXPECT_EQ(vgmem::PresentCount(), presents);
}

TEST_P(Draw, LargeEllipsePreviewRestoresExactly) {
    // Far more steps than 16384 saved pixels; the arc crosses the screen.
    const int r = 6000;
    FillNoise();
    const auto before = Snapshot();
    // The centre lies at row 6020, so the top of the arc is at row 20. Over the 32 columns to
    // either side it drops by less than a tenth of a pixel and crosses the screen almost flat.
    DrawEllipse(32, 20 + r, r, r, Marker(), 2);
    const PointSet changed = Changed(before);
    EXPECT_FALSE(changed.empty());
    // Row 19 is accepted as well, which leaves one row for rounding.
    for (const Point& p : changed) EXPECT_GE(p.second, 19);
    DrawEllipse(32, 20 + r, r, r, Marker(), 3);
    EXPECT_TRUE(Changed(before).empty());
    ExpectShown(0, 0, W - 1, H - 1);

    // A restore of another ellipse than the one saved stops at the saved values.
    DrawEllipse(30, 20, 3, 2, Marker(), 2);
    DrawEllipse(30, 20, 25, 20, Marker(), 3);
    // No pixels are compared after these calls; the test passes if they return.
    DrawEllipse(30, 20, 25, 20, Marker(), 3);
}

// ---- the rubber band ----

TEST_P(Draw, RubberBandCycleRestoresEveryPixel) {
    FillNoise();
    const auto before = Snapshot();
    struct Rect { int x1, y1, x2, y2; };
    // Includes a band of one pixel, one dragged from bottom right to top left, and one along the
    // screen border.
    const Rect moves[] = {{5, 5, 40, 30}, {6, 7, 41, 33}, {30, 20, 30, 20}, {50, 40, 10, 2}, {0, 0, W - 1, H - 1}};
    for (const Rect& r : moves) {
        SCOPED_TRACE(::testing::Message() << r.x1 << "," << r.y1 << "-" << r.x2 << "," << r.y2);
        SaveRubberBand(r.x1, r.y1, r.x2, r.y2);
        ShowRubberBand(r.x1, r.y1, r.x2, r.y2);
        const int x1 = std::min(r.x1, r.x2), x2 = std::max(r.x1, r.x2);
        const int y1 = std::min(r.y1, r.y2), y2 = std::max(r.y1, r.y2);
        EXPECT_EQ(Raw(r.x1, r.y1), 0u);   // the top and left dashes both start black there
        // Only the four edges may change; a pixel altered inside the band would be a stray write.
        for (const Point& p : Changed(before))
            EXPECT_TRUE(p.first == x1 || p.first == x2 || p.second == y1 || p.second == y2);
        ExpectShown(x1, y1, x2, y2);
        EraseRubberBand();
        EXPECT_TRUE(Changed(before).empty());
        ExpectShown(x1, y1, x2, y2);
    }
}

TEST_P(Draw, RubberBandPastTheClipSavesAndRestoresOnlyTheInside) {
    FillNoise();
    const auto before = Snapshot();
    PushClip(10, 8, 50, 40);
    SaveRubberBand(0, 0, 60, 45);
    ShowRubberBand(0, 0, 60, 45);
    EXPECT_TRUE(Changed(before).empty());   // every edge lies outside the clip
    EraseRubberBand();
    EXPECT_TRUE(Changed(before).empty());

    // Column 4 and row 45 lie outside the clip, so what can be seen is row 20 from column 10 to 30
    // and column 30 from row 20 to 40.
    SaveRubberBand(4, 20, 30, 45);
    ShowRubberBand(4, 20, 30, 45);
    const PointSet changed = Changed(before);
    EXPECT_FALSE(changed.empty());
    for (const Point& p : changed) {
        EXPECT_TRUE(p.first >= 10 && p.first <= 50 && p.second >= 8 && p.second <= 40);
        EXPECT_TRUE(p.first == 30 || p.second == 20);
    }
    EraseRubberBand();
    EXPECT_TRUE(Changed(before).empty());
    PopClip();

    // A band wholly outside the clip saves nothing and erases nothing.
    PushClip(10, 10, 20, 20);
    SaveRubberBand(30, 30, 40, 40);
    ShowRubberBand(30, 30, 40, 40);
    EraseRubberBand();
    PopClip();
    EXPECT_TRUE(Changed(before).empty());
    // Erases once more under the full-screen clip, where pixels wrongly kept from the clipped band
    // could now reach the screen.
    EraseRubberBand();
    EXPECT_TRUE(Changed(before).empty());
}

// ---- the masked off-screen buffer ----

TEST_P(Draw, MaskedBufferDrawsOffScreenAndCopiesPastTheMask) {
    FillNoise();
    const auto before = Snapshot();
    const int bw = 20, bh = 10, bx = 30, by = 20;
    ASSERT_TRUE(BeginMaskedBuffer(bw, bh));
    EXPECT_TRUE(MaskedBufferActive());
    EXPECT_FALSE(BeginMaskedBuffer(8, 8));   // not nested
    // Coordinates now count from the buffer's own corner, so the clip is set to its 20 by 10
    // pixels.
    PushClip(0, 0, bw - 1, bh - 1);
    ScreenFillRect(0, 0, bw - 1, bh - 1, Marker());
    DrawLine(3, 0, 3, bh - 1, WhiteColor);
    DrawRectOutline(-5, -5, 100, 100, 0);   // clipped away inside the buffer
    // ScreenGetPixel reads the active buffer, whereas Changed goes to the real screen; the two
    // together show where the drawing went.
    EXPECT_EQ(ScreenGetPixel(3, 3), WhiteColor);
    EXPECT_EQ(ScreenGetPixel(4, 3), Marker());
    PopClip();
    EXPECT_TRUE(Changed(before).empty());   // nothing reached the screen yet

    FillMaskRect(0, 0, bw / 2 - 1, bh - 1, 1);   // left half covered
    // Within the buffer this covers columns 15 to 19 of rows 8 and 9.
    FillMaskRect(15, 8, 100, 50, 1);             // clipped to the buffer
    PutMaskedBuffer(bx, by);
    // A mask value of 1 keeps a pixel from being copied. The right half has 100 pixels and the
    // covered corner takes 10 of them, so 90 must change.
    PointSet expect;
    for (int y = 0; y < bh; ++y)
        for (int x = bw / 2; x < bw; ++x)
            if (x < 15 || y < 8) expect.insert({bx + x, by + y});
    EXPECT_EQ(Changed(before), expect);
    EXPECT_EQ(Raw(bx + 15, by + 5), Marker());
    EXPECT_EQ(Raw(bx + 9, by + 9), before[size_t(by + 9) * W + bx + 9]);
    EXPECT_EQ(Raw(bx + 16, by + 9), before[size_t(by + 9) * W + bx + 16]);

    // Copies regardless of the mask: the left half covered above now appears, with the white line
    // in column 3.
    PutWholeBuffer(0, 0);
    for (int y = 0; y < bh; ++y)
        for (int x = 0; x < bw; ++x) ASSERT_EQ(Raw(x, y), x == 3 ? WhiteColor : Marker());
    EndMaskedBuffer();
    EXPECT_FALSE(MaskedBufferActive());
    // Ending the buffer must bring back address, pitch and row table together, since a mix of old
    // and new would send drawing to wrong addresses.
    EXPECT_EQ(FrameBuffer, ScreenFrameBuffer);
    EXPECT_EQ(FramePitch, screenPitch);
    for (int y = 0; y < H; ++y) ASSERT_EQ(RowOffsetTable[y], y * screenPitch);

    // Drawing reaches the screen again.
    ScreenPutPixel(60, 40, Marker());
    EXPECT_EQ(Raw(60, 40), Marker());
    FillMaskRect(0, 0, 5, 5, 1);   // no buffer: nothing happens
    PutMaskedBuffer(0, 0);
    EndMaskedBuffer();
}

TEST_P(Draw, MaskedBufferOffTheScreenEdgeAndRefusedSizes) {
    // A buffer larger than the screen, put partly past every edge.
    const int bw = W + 30, bh = H + 20;
    ASSERT_TRUE(BeginMaskedBuffer(bw, bh));
    PushClip(0, 0, bw - 1, bh - 1);
    ScreenFillRect(0, 0, bw - 1, bh - 1, Marker());
    PopClip();
    // The buffer is 94 by 68, so from (-10, -5) it reaches to column 83 and row 62 and covers the
    // whole screen.
    PutWholeBuffer(-10, -5);
    PutMaskedBuffer(W - 4, H - 3);
    PutMaskedBuffer(W + 100, -1000);
    EndMaskedBuffer();
    EXPECT_EQ(Colored(Marker()).size(), size_t(W) * H);

    FillNoise();
    const auto again = Snapshot();
    // The first element names std::pair because the list's type is deduced from it. The sizes are
    // zero, negative, one row above RowOffsetRows, and too large: 2^30 columns in 2 rows take 2^31
    // bytes even at one byte per pixel, one more than a signed 32-bit size can hold.
    for (auto [w, h] : {std::pair{0, 10}, {10, 0}, {-5, 10}, {10, RowOffsetRows + 1}, {1 << 30, 2}}) {
        SCOPED_TRACE(::testing::Message() << w << "x" << h);
        EXPECT_FALSE(BeginMaskedBuffer(w, h));
        EXPECT_FALSE(MaskedBufferActive());
        EXPECT_EQ(FrameBuffer, ScreenFrameBuffer);
        EXPECT_EQ(FramePitch, screenPitch);
    }
    EXPECT_EQ(Changed(again), PointSet());
}

// These depths give 4, 2 and 1 bytes per pixel and so reach each branch of Raw; the suffix shows
// the depth in the test name, as in Bpp16.
INSTANTIATE_TEST_SUITE_P(Depths, Draw, ::testing::Values(32, 16, 8),
                         [](const ::testing::TestParamInfo<int>& info) { return "Bpp" + std::to_string(info.param); });

}  // namespace
