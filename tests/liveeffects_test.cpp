// The Live effects dialog on a real image: its controls bound to the current layer's
// fields with the ranges of their rows, the preview that composites the region around
// the layer with the grid and bevel formulas as the settings change, and OK; the layer
// shadow in the compositor: the coverage moved by the distance away from the light,
// in its colour at the visibility's weight, under the layer, spread by the blur.
#include "imagekit.h"

#include "effects/liveeffects.h"
#include "gui/menu.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/newfile.h"

namespace {

using namespace itest;

class LiveEffects : public ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        InitLiveEffects();
        ControlPainter = PaintControlList;
    }
    void TearDown() override {
        if (LiveEffectsWindow) RemoveWindow(LiveEffectsWindow);
        if (RenderBuffer) FreeBlock(RenderBuffer);
        InitCompositor();
        ImageTest::TearDown();
    }
    // A w x h image whose one layer is filled from f(x, y), with its view rendered.
    uint16_t Make(int w, int h, auto f) {
        const uint16_t n = CreateImage(w, h, 72, "live", 3);
        EXPECT_NE(n, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Pixel p = f(x, y);
                WriteBlock(&p, 4, Img(n).Layer(1).PixelBlock, (y * w + x) * 4);
            }
        RedrawWhenRendered = 0;
        RenderNewImage(n);
        return n;
    }
    static uint32_t View(uint16_t n, int x, int y) {
        const ImageSlot& s = Img(n);
        uint32_t v = 0;
        std::memcpy(&v, static_cast<uint8_t*>(BlockTable[s.ViewBlock].memory) + (y * s.Width + x) * BytesPerPixel,
                    size_t(BytesPerPixel));
        return v & 0xFFFFFF;
    }
    static uint32_t Screen(int r, int g, int b) { return MakeColor(uint8_t(r), uint8_t(g), uint8_t(b)) & 0xFFFFFF; }
    // Every control of the dialog bound to field, with the range it was given.
    struct Binding {
        uint8_t type;
        int16_t min, max;
        int page;
    };
    static std::vector<Binding> BoundTo(const void* field) {
        std::vector<Binding> out;
        ControlCursor c;
        int page = 0;
        for (bool more = FirstControl(LiveEffectsWindow, c); more; more = NextControl(c)) {
            const uint8_t t = c.header.Type;
            if (t == CtlTabPage) ++page;
            const int at = t == CtlDropDown ? DropVariableAt : 0;
            if ((t == CtlSpinEdit || t == CtlSlider || t == CtlCheckBox || t == CtlDropDown) &&
                ControlPointer(c, at) == field)
                out.push_back({t, t == CtlSpinEdit || t == CtlSlider ? ControlWord(c, SpinMinAt) : int16_t(0),
                               t == CtlSpinEdit || t == CtlSlider ? ControlWord(c, SpinMaxAt) : int16_t(0), page});
        }
        return out;
    }
};

TEST_F(LiveEffects, ControlsAreBoundToTheCurrentLayersFieldsWithTheirRanges) {
    const uint16_t n = Make(16, 16, [](int, int) { return Pixel{100, 100, 100, 0}; });
    NewLayer(n, 16, 16, 0, 0, 0, 255);
    Img(n).CurrentLayer = 2;
    LiveEffectsPage = 3;
    ShowLiveEffects(n);
    ASSERT_NE(LiveEffectsWindow, 0);
    const WindowRecord& w = WindowTable[LiveEffectsWindow];
    EXPECT_EQ(w.Title.View(), "Live effects");
    EXPECT_EQ(w.Flags & (Modal | HideTabs | CloseBox), Modal | HideTabs) << "modal, hidden tabs, no close box";
    LayerRecord& l = Img(n).Layer(2);
    const struct {
        const void* field;
        int page;
        int16_t min, max;
        bool slider;
    } ranged[] = {
        {&l.ShadowAngle, 1, 0, 359, true},   {&l.ShadowVisibility, 1, 1, 100, true},
        {&l.ShadowDistance, 1, 1, 32, true}, {&l.ShadowBlur, 1, 0, 32, true},
        {&l.ShadowRed, 1, 0, 255, false},    {&l.ShadowBlue, 1, 0, 255, false},
        {&l.BevelDistance, 2, 1, 16, true},  {&l.BevelIntensity, 2, 1, 16, true},
        {&l.BevelBlur, 2, 0, 10, true},      {&l.GridWidth, 3, 2, 256, true},
        {&l.GridHeight, 3, 2, 256, true},    {&l.GridLight, 3, 1, 128, true},
        {&l.GridGreen, 3, 0, 255, false},
    };
    for (const auto& r : ranged) {
        const std::vector<Binding> b = BoundTo(r.field);
        ASSERT_EQ(b.size(), r.slider ? 2u : 1u) << "page " << r.page << " min " << r.min;
        for (const Binding& k : b) {
            EXPECT_EQ(k.page, r.page);
            EXPECT_EQ(k.min, r.min);
            EXPECT_EQ(k.max, r.max);
        }
    }
    for (const void* onOff : {static_cast<const void*>(&l.ShadowOn), static_cast<const void*>(&l.BevelOn),
                              static_cast<const void*>(&l.GridOn)}) {
        const std::vector<Binding> b = BoundTo(onOff);
        ASSERT_EQ(b.size(), 1u);
        EXPECT_EQ(b[0].type, CtlCheckBox);
    }
    ASSERT_EQ(BoundTo(&l.BevelType).size(), 1u);
    ASSERT_EQ(BoundTo(&l.GridType).size(), 1u);
    EXPECT_EQ(BoundTo(&LiveEffectsPage).size(), 1u) << "the drop-down chooses the page";
    EXPECT_TRUE(BoundTo(&Img(n).Layer(1).GridWidth).empty()) << "only the current layer is bound";
    // "Outside" cannot be chosen.
    MenuItem item;
    ASSERT_TRUE(GetMenuItem(2, BevelTypeItems, item));
    EXPECT_EQ(item.text, "Outside");
    EXPECT_EQ(item.flags, MenuDisabled);
    // Opening it again brings the open dialog forward instead of a second one.
    const uint16_t first = LiveEffectsWindow;
    ShowLiveEffects(n);
    EXPECT_EQ(LiveEffectsWindow, first);
}

// The preview composites the region around the layer into the view at every paint,
// so each change of a bound field shows by the compositor's own grid and bevel rules.
TEST_F(LiveEffects, PreviewFollowsGridAndBevelSettingsAndOKRendersTheImage) {
    // Columns 0..7 opaque grey, 8..15 clear.
    const uint16_t n = Make(16, 16, [](int x, int) { return Pixel{100, 100, 100, uint8_t(x < 8 ? 0 : 255)}; });
    Img(n).Changed = 0;
    LayerRecord& l = Img(n).Layer(1);
    LiveEffectsPage = 3;
    ShowLiveEffects(n);
    ASSERT_NE(LiveEffectsWindow, 0);
    EXPECT_EQ(View(n, 4, 4), Screen(100, 100, 100));
    // What the check box and the fields would write, then the repaint that follows a change.
    l.GridOn = 1;
    l.GridType = 1, l.GridWidth = 4, l.GridHeight = 6;
    l.GridRed = 10, l.GridGreen = 20, l.GridBlue = 30;
    RedrawWhenRendered = 1;
    DrawWindow(LiveEffectsWindow);
    EXPECT_EQ(View(n, 4, 1), Screen(10, 20, 30)) << "column 4 is a line";
    EXPECT_EQ(View(n, 1, 6), Screen(10, 20, 30)) << "row 6 is a line";
    EXPECT_EQ(View(n, 1, 1), Screen(100, 100, 100));
    EXPECT_EQ(RedrawWhenRendered, 1) << "the preview leaves the flag as it found it";
    l.GridType = 3, l.GridLight = 40;   // darken
    DrawWindow(LiveEffectsWindow);
    EXPECT_EQ(View(n, 4, 1), Screen(60, 60, 60));
    l.GridOn = 0;
    // Bevel at distance 1, intensity 10 (factor 1), no blur: h = T(x - 1) - T(x + 1);
    // column 0 sees the clear outside on its left (+255), column 7 the clear column 8 (-255).
    LiveEffectsPage = 2;
    l.BevelOn = 1;
    l.BevelDistance = 1, l.BevelIntensity = 10, l.BevelBlur = 0;
    DrawWindow(LiveEffectsWindow);
    EXPECT_EQ(View(n, 0, 3), Screen(255, 255, 255));
    EXPECT_EQ(View(n, 3, 3), Screen(100, 100, 100));
    EXPECT_EQ(View(n, 7, 3), Screen(0, 0, 0));
    // The preview shows the view's pixels on the screen: the layer's box (0..7, 0..15) is
    // centred in the 72 x 94 inner box, so image point (0, 0) lands 32 pixels right of its
    // left edge and 39 below its top.
    ControlCursor c;
    int32_t ax = -1, ay = -1;
    for (bool more = FirstControl(LiveEffectsWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlPaintArea && !c.hidden) ax = c.x1, ay = c.y1;
    ASSERT_GE(ax, 0);
    const WindowRecord& w = WindowTable[LiveEffectsWindow];
    const int sx = w.X1 + ax + 2 + 32, sy = w.Y1 + ay + 2 + 39 + 3;   // image row 3
    EXPECT_EQ(Px(sx + 7, sy) & 0xFFFFFF, Screen(0, 0, 0));
    EXPECT_EQ(Px(sx, sy) & 0xFFFFFF, Screen(255, 255, 255));
    // Escape (the close handler) closes it as OK does.
    const auto close = WindowTable[LiveEffectsWindow].CloseHandler;   // a packed field: copied, never bound
    ASSERT_NE(close, nullptr);
    close();
    EXPECT_EQ(LiveEffectsWindow, 0);
    EXPECT_EQ(Img(n).Changed, 1);
    EXPECT_EQ(DirtyRegions[n].Done, 1) << "rendered at once";
    EXPECT_EQ(View(n, 7, 12), Screen(0, 0, 0));
}

// ---- the layer shadow ----

class LayerShadow : public LiveEffects {
protected:
    // A clear w x h image with an opaque layer of colour c at (x, y), rendered to memory.
    uint16_t n = 0;
    void MakeScene(int w, int h, int x, int y, int lw, int lh, Pixel c) {
        n = CreateImage(w, h, 72, "shadow", 3);
        ASSERT_NE(n, 0);
        NewLayer(n, lw, lh, c.R, c.G, c.B, c.T);
        LayerRecord& l = Img(n).Layer(2);
        l.X = x, l.Y = y;
        AllocBlock(RenderBuffer, w * h * 4);
    }
    LayerRecord& L() { return Img(n).Layer(2); }
    void RenderMemory() {
        RenderToMemory = 1;
        RedrawWhenRendered = 0;
        InvalidateImage(n);
        RenderImage(n);
        RenderToMemory = 0;
    }
    std::array<int, 4> M(int x, int y) {
        const uint8_t* q = static_cast<uint8_t*>(BlockTable[RenderBuffer].memory) + 4 * (y * Img(n).Width + x);
        return {q[0], q[1], q[2], q[3]};
    }
};

TEST_F(LayerShadow, HardShadowLiesUnderTheLayerAwayFromTheLight) {
    MakeScene(20, 20, 4, 4, 4, 4, Pixel{255, 0, 0, 0});
    LayerRecord& l = L();
    l.ShadowOn = 1;
    l.ShadowBlur = 0;
    l.ShadowRed = 0, l.ShadowGreen = 0, l.ShadowBlue = 200;
    const std::array<int, 4> clear{255, 255, 255, 255}, red{255, 0, 0, 0}, blue{0, 0, 200, 0};
    // Light from above (90 degrees), 3 pixels: the shadow covers rows 7..10 of columns 4..7.
    l.ShadowAngle = 90, l.ShadowDistance = 3, l.ShadowVisibility = 100;
    RenderMemory();
    EXPECT_EQ(M(5, 5), red);
    EXPECT_EQ(M(5, 7), red) << "the layer covers its own shadow";
    EXPECT_EQ(M(5, 9), blue);
    EXPECT_EQ(M(7, 10), blue);
    EXPECT_EQ(M(5, 11), clear);
    EXPECT_EQ(M(8, 9), clear);
    EXPECT_EQ(M(5, 3), clear);
    // Light from the right (0 degrees): the shadow goes left, columns 1..4 of rows 4..7.
    l.ShadowAngle = 0;
    RenderMemory();
    EXPECT_EQ(M(1, 5), blue);
    EXPECT_EQ(M(0, 5), clear);
    EXPECT_EQ(M(5, 9), clear);
    // The default light from the upper left (135 degrees), 5 pixels: round(5 cos 45) = 4 each way.
    l.ShadowAngle = 135, l.ShadowDistance = 5;
    RenderMemory();
    EXPECT_EQ(M(11, 11), blue);
    EXPECT_EQ(M(12, 11), clear);
    EXPECT_EQ(M(8, 8), blue);
    // Visibility 50 is the weight 127: the white background moves 127/255 of the way.
    l.ShadowVisibility = 50;
    RenderMemory();
    EXPECT_EQ(M(11, 11), (std::array<int, 4>{128, 128, 228, 0}));
    // The layer's own opacity carries over to its shadow; off, nothing is drawn.
    l.ShadowVisibility = 100;
    l.Transparency = 255;
    RenderMemory();
    EXPECT_EQ(M(11, 11), clear);
    l.Transparency = 0;
    l.ShadowOn = 0;
    RenderMemory();
    EXPECT_EQ(M(11, 11), clear);
}

// Three box passes of radius 1 (blur 3): the shadow stays whole more than 3 pixels
// inside its edge, fades over the 3 pixels beyond it and is gone after them.
TEST_F(LayerShadow, BlurSpreadsTheEdgeByItsRadius) {
    MakeScene(40, 40, 10, 10, 10, 10, Pixel{255, 0, 0, 0});
    LayerRecord& l = L();
    l.ShadowOn = 1;
    l.ShadowAngle = 90, l.ShadowDistance = 5, l.ShadowBlur = 3, l.ShadowVisibility = 100;
    l.ShadowRed = l.ShadowGreen = l.ShadowBlue = 0;
    RenderMemory();
    // The unblurred shadow: rows 15..24, columns 10..19.
    EXPECT_EQ(M(14, 21), (std::array<int, 4>{0, 0, 0, 0})) << "inside by more than the blur";
    EXPECT_EQ(M(6, 19), (std::array<int, 4>{255, 255, 255, 255})) << "4 pixels outside";
    EXPECT_EQ(M(14, 28), (std::array<int, 4>{255, 255, 255, 255}));
    // Row 21 lies below the layer and more than the blur inside the shadow's rows. One
    // pixel short of the reach the coverage is 255 / 27 after three passes, rounded each time: 9.
    EXPECT_EQ(M(7, 21), (std::array<int, 4>{246, 246, 246, 0}));
    int previous = 255;
    for (int x = 7; x <= 13; ++x) {
        const int v = M(x, 21)[0];
        EXPECT_LT(v, previous) << "darker toward the inside at column " << x;
        previous = v;
    }
    // Left and right edges fade alike.
    for (int k = 0; k < 3; ++k) EXPECT_EQ(M(9 - k, 21), M(20 + k, 21)) << k;
}

// Painting under a shadow marks the shadow's area as well; the slice that composites it
// takes the coverage afresh, so the shadow follows the change.
TEST_F(LayerShadow, PendingRectanglesGrowByTheShadowsReach) {
    MakeScene(40, 40, 10, 10, 10, 10, Pixel{255, 0, 0, 255});
    LayerRecord& l = L();
    l.ShadowOn = 1;
    l.ShadowAngle = 90, l.ShadowDistance = 5, l.ShadowBlur = 0, l.ShadowVisibility = 100;
    EXPECT_EQ(ShadowReach(n), 5);
    RenderMemory();
    EXPECT_EQ(M(12, 17), (std::array<int, 4>{255, 255, 255, 255}));
    Pixel p{255, 0, 0, 0};
    WriteBlock(&p, 4, l.PixelBlock, (2 * 10 + 2) * 4);   // image point (12, 12)
    RenderToMemory = 1;
    InvalidateImageRect(n, 12, 12, 12, 12, 1);
    EXPECT_EQ(DirtyRegions[n].FirstColumn, 7);
    EXPECT_EQ(DirtyRegions[n].LastRow, 17);
    EXPECT_EQ(RowsPerSlice, 11) << "a one-slice request stays one slice";
    RenderImage(n);
    RenderToMemory = 0;
    EXPECT_EQ(M(12, 17), (std::array<int, 4>{0, 0, 0, 0}));
    EXPECT_EQ(M(12, 12), (std::array<int, 4>{255, 0, 0, 0}));
    // Hostile values keep the work bounded and draw nothing odd.
    l.ShadowDistance = 32767, l.ShadowBlur = -5, l.ShadowVisibility = 900;
    RenderMemory();
    EXPECT_EQ(M(12, 17), (std::array<int, 4>{255, 255, 255, 255}));
}

}  // namespace
