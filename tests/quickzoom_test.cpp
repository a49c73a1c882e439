// The Quick Zoom magnifier at 32 and 16 bits (magnified pixels, source corner at the
// image's edges, grids, the follow step of the main loop, the even factors), the
// duplicate of an image with layers, mask and selection, and the screenshot (F12).
#include "gui/window.h"
#include "imagekit.h"
#include "window_testkit.h"

#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "image/access.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/quickzoom.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "shell/mainloop.h"

namespace {

using itest::P;

// Fixture for the magnifier, duplicate and screenshot tests. A magnifier test opens the window
// with ShowQuickZoom, sets PointerInfo and the QuickZoom globals directly instead of moving a
// pointer, calls DrawWindow and reads the result back from the screen with Px. These globals
// outlive a test, so each test sets the ones its pixels depend on.
class QuickZoom : public itest::ImageWindowTest {
protected:
    WindowRectangle savedRect{};
    // The rectangle is emptied so that no test opens the magnifier from a place left by an earlier
    // one; TearDown puts the saved value back.
    void SetUp() override {
        ImageWindowTest::SetUp();
        savedRect = ZoomWindowRectangle;
        ZoomWindowRectangle = {};
        CurrentPointerSprite = nullptr;   // no pointer picture unless a test loads one
    }
    // The order matters: the magnifier is closed while the base fixture still stands, and the
    // rectangle is restored after that, so a change made to it by closing does not last.
    void TearDown() override {
        if (QuickZoomWindow) CloseQuickZoom();
        ZoomWindowRectangle = savedRect;
        CurrentPointerSprite = nullptr;
        ImageWindowTest::TearDown();
    }

    // Gives neighbouring pixels different values, so a view shifted by one column or row shows up.
    // In a 100 x 80 image nothing wraps: the largest values are 99 * 2 = 198 and 79 * 3 = 237.
    static Pixel Colour(int x, int y) { return Pixel{uint8_t(x * 2), uint8_t(y * 3), 100, 0}; }
    // The screen colour expected for an image pixel. It goes through MakeColor, so it holds at the
    // reduced precision of 16 bits too.
    static uint32_t Painted(int x, int y) {
        const Pixel p = Colour(x, y);
        return MakeColor(p.R, p.G, p.B);
    }
    // Fills layer 1, then invalidates and renders, because the magnifier and the view comparisons
    // need a composited view that matches the layer.
    static void Paint(uint16_t image) {
        const ImageSlot& s = Img(image);
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x) PutImagePixel(image, 1, x, y, Colour(x, y));
        InvalidateImage(image);
        RenderImage(image);
    }
    // The magnifier's inside on the screen.
    struct Inside {
        int x1, y1, x2, y2;
        int w() const { return x2 - x1 + 1; }
        int h() const { return y2 - y1 + 1; }
    };
    // GetClientArea yields edges relative to the window, hence the added X1 and Y1. The magnified
    // picture lies 4 pixels inside the left, right and bottom edges and 24 below the top. Both
    // ends are inclusive, which is why w() and h() add 1.
    static Inside MagnifierInside() {
        int32_t ox, oy, r, b;
        GetClientArea(QuickZoomWindow, ox, oy, r, b);
        const WindowRecord& w = WindowTable[QuickZoomWindow];
        return {w.X1 + ox + 4, w.Y1 + oy + 24, w.X1 + r - 4, w.Y1 + b - 4};
    }
};

// Works out the source corner and every screen pixel independently of the drawing code, then
// compares the whole inside of the magnifier, including the blank part beyond the image.
TEST_P(QuickZoom, MagnifiesTheViewAroundThePointerWithItsGrids) {
    const uint16_t image = NewImage(100, 80, 2);
    ASSERT_NE(image, 0);
    Paint(image);
    ShowQuickZoom();
    ASSERT_NE(QuickZoomWindow, 0);
    EXPECT_EQ(int(WindowTable[QuickZoomWindow].Flags), 11);
    ActivateWindow(Img(image).Window);
    // The zoom value and the pointer copy would be drawn over the magnified pixels, and every one
    // of those is compared below.
    QuickZoomShowValue = 0;
    QuickZoomCursorCopy = 0;
    const Inside in = MagnifierInside();
    struct Case {
        int16_t zoom, grid;
        int px, py;             // view point of the pointer
        const char* what;
    };
    const Case cases[] = {
        {1, 1, 50, 40, "1:1 of an image narrower than the magnifier: its own columns only"},
        {4, 1, 0, 0, "the pointer in the top-left corner starts at pixel 0, 0"},
        {4, 1, 50, 40, "centred on the pointer"},
        {4, 1, 99, 79, "the last column and row start at W - c - 1 and H - r - 1"},
        {8, 2, 30, 20, "standard grid"},
        {8, 3, 30, 20, "lighten grid"},
        {2, 4, 60, 30, "darken grid"},
    };
    const uint32_t sunkenWhite = WhiteColor;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.grid >= 3 && GetParam() != 32) continue;   // the shaded colours are worked out at 8 bits a channel
        QuickZoomFactor = c.zoom;
        QuickZoomGrid = c.grid;
        PointerInfo.X = c.px;
        PointerInfo.Y = c.py;
        DrawWindow(QuickZoomWindow);
        const int z = c.zoom, iw = in.w(), ih = in.h();
        // Example with an inside 200 wide: factor 4 gives 200 / 4 + 1 = 51 columns, while the odd
        // factor 1 gives 200 + 2 = 202.
        int cols = iw / z + 1, rows = ih / z;
        if (z % 2 != 0) cols = iw / z + 2, rows = ih / z + 1;
        // Half the columns go to the left of the pointer. With 51 columns, pointer 50 gives 50 -
        // 25 = 25; pointer 0 would give -25 and is held at 0.
        int sx = std::max(c.px - cols / 2, 0), sy = std::max(c.py - rows / 2, 0);
        // With 51 columns the limit is 100 - 51 = 49, and reaching it already moves the corner to
        // 48. Pointer 99 gives 74, so it also ends at 48.
        if (sx >= 100 - cols) sx = 100 - cols - 1;
        if (sy >= 80 - rows) sy = 80 - rows - 1;
        // When more columns fit than the image has, the limit above goes negative (100 - 202 - 1 =
        // -103), so the corner has to be brought back to 0.
        sx = std::max(sx, 0);
        sy = std::max(sy, 0);
        if (c.px == 0) {
            EXPECT_EQ(sx, 0);
            EXPECT_EQ(sy, 0);
        }
        // The extra row fills the strip left when the height is no multiple of the factor: 102
        // pixels at factor 4 hold 25 whole rows and half of a 26th.
        const int shownCols = std::min(cols, 100 - sx), shownRows = std::min(rows + 1, 80 - sy);
        for (int v = 0; v < ih; ++v)
            for (int u = 0; u < iw; ++u) {
                const bool image = u < shownCols * z && v < shownRows * z;
                uint32_t want = image ? Painted(sx + u / z, sy + v / z) : sunkenWhite;
                // Where a row line crosses a column line the pixel is shaded twice.
                const int lines = (u % z == z - 1) + (v % z == z - 1);
                // A grid line takes the last screen column or row of each magnified pixel: at
                // factor 8 these are offsets 7, 15, 23 and so on. It is expected over the blank
                // area as well, since want is altered whether or not the pixel belongs to the
                // image.
                if (c.grid > 1 && lines > 0) {
                    if (c.grid == 2) {
                        want = 0;
                    } else {
                        uint8_t r, g, b;
                        ColorToRgb(want, r, g, b);
                        const int d = c.grid == 3 ? BevelSmall : -BevelSmall;
                        // Computed in int and clamped, so a channel close to 255 or 0 stops there
                        // instead of wrapping round.
                        auto m = [&](uint8_t x) {
                            int v = x;
                            for (int i = 0; i < lines; ++i) v = std::clamp(v + d, 0, 255);
                            return uint8_t(v);
                        };
                        want = MakeColor(m(r), m(g), m(b));
                    }
                }
                ASSERT_EQ(Px(in.x1 + u, in.y1 + v), want) << u << "," << v;
            }
    }
}

// PointerInfo holds view points, and each repaint must convert them afresh. If a repaint stored
// the converted value, 60 would become 30 and the next pass would centre on 15.
TEST_P(QuickZoom, TheCentreStaysPutAcrossRepaintsOfAZoomedView) {
    const uint16_t image = NewImage(100, 80, 2);
    ASSERT_NE(image, 0);
    Paint(image);
    SetImageZoom(image, 0, 0, 2);
    ShowQuickZoom();
    ActivateWindow(Img(image).Window);
    QuickZoomShowValue = 0;
    QuickZoomCursorCopy = 0;
    QuickZoomFactor = 4;
    // View point 60, 40 at zoom 2 with no scroll is image pixel 30, 20.
    PointerInfo.X = 60;
    PointerInfo.Y = 40;
    const Inside in = MagnifierInside();
    const int cols = in.w() / 4 + 1, rows = in.h() / 4;
    // No edge limits are applied here, so the expectation holds only while the magnified part lies
    // wholly inside the image.
    const int sx = 30 - cols / 2, sy = 20 - rows / 2;
    for (int pass = 0; pass < 3; ++pass) {
        DrawWindow(QuickZoomWindow);
        EXPECT_EQ(PointerInfo.X, 60);
        EXPECT_EQ(PointerInfo.Y, 40);
        EXPECT_EQ(Px(in.x1, in.y1), Painted(sx, sy)) << pass;
        EXPECT_EQ(Px(in.x1 + 4 * 5, in.y1 + 4 * 3), Painted(sx + 5, sy + 3)) << pass;
    }
}

TEST_P(QuickZoom, ShowsTheZoomValueAndThePointerCopy) {
    const uint16_t image = NewImage(100, 80, 3);
    ASSERT_NE(image, 0);
    ShowQuickZoom();
    ActivateWindow(Img(image).Window);
    LoadPointerPictures();
    CurrentPointerSprite = ArrowPointer;
    PointerHotspotX = PointerHotspotY = 0;
    QuickZoomFactor = 8;
    PointerInfo.X = 50;
    PointerInfo.Y = 40;
    const Inside in = MagnifierInside();
    auto countWhite = [&](int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += Px(x, y) == WhiteColor;
        return n;
    };
    // Counts the pixels for which pred is true, with both corners included.
    auto countNot = [&](int x1, int y1, int x2, int y2, auto pred) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += pred(x, y);
        return n;
    };
    const int cols = in.w() / 8 + 1, rows = in.h() / 8;
    const int sx = 50 - cols / 2, sy = 40 - rows / 2;
    // The screen position of the middle of magnified pixel 50, 40. With an inside 200 wide there
    // are 26 columns, sx is 50 - 13 = 37, and the offset is 13 * 8 + 4 = 108.
    const int cx = in.x1 + (50 - sx) * 8 + 4, cy = in.y1 + (40 - sy) * 8 + 4;
    // Values and pointer off: the corner and the centre show only the chessboard view.
    QuickZoomShowValue = 0;
    QuickZoomCursorCopy = 0;
    DrawWindow(QuickZoomWindow);
    // The chessboard may hold white pixels of its own, so the text is detected by a rise over this
    // count.
    const int plainCorner = countWhite(in.x1 + 2, in.y1 + 2, in.x1 + 20, in.y1 + 12);
    std::vector<uint32_t> centre;
    for (int y = cy; y < cy + 10; ++y)
        for (int x = cx; x < cx + 6; ++x) centre.push_back(Px(x, y));
    QuickZoomShowValue = 1;
    QuickZoomCursorCopy = 1;
    DrawWindow(QuickZoomWindow);
    EXPECT_GT(countWhite(in.x1 + 2, in.y1 + 2, in.x1 + 20, in.y1 + 12), plainCorner) << "white \"8:1\"";
    EXPECT_GT(countNot(in.x1 + 3, in.y1 + 3, in.x1 + 20, in.y1 + 13, [&](int x, int y) { return Px(x, y) == 0; }), 0)
        << "its black shadow";
    // The index i steps through centre in the order it was filled, row by row, so both loops must
    // keep the same bounds.
    size_t i = 0, changed = 0;
    for (int y = cy; y < cy + 10; ++y)
        for (int x = cx; x < cx + 6; ++x) changed += Px(x, y) != centre[i++];
    EXPECT_GT(changed, 0u) << "the arrow's tip sits on the magnified pixel's centre";
}

TEST_P(QuickZoom, TheMainLoopFollowsThePointerOverTheView) {
    const uint16_t image = NewImage(100, 80, 2);
    ASSERT_NE(image, 0);
    ShowQuickZoom();
    ActivateWindow(Img(image).Window);
    EXPECT_EQ(PointerInfo.X, -1);
    // Two different scroll values, so that a missing or swapped offset changes the result.
    Img(image).ScrollX = 3;
    Img(image).ScrollY = 2;
    const WindowRecord& w = Win(image);
    struct Case {
        int x, y;
        int wantX, wantY;
    };
    // The view runs from X1 + 19, Y1 + 36 to X2 - 19, Y2 - 19 inclusive. Inside it the scroll is
    // added, as in 5 + 3 = 8; one pixel outside, both coordinates become -1.
    const Case cases[] = {
        {w.X1 + 19 + 5, w.Y1 + 36 + 7, 5 + 3, 7 + 2},
        {w.X1 + 19, w.Y1 + 36, 3, 2},
        {w.X1 + 19 + 5, w.Y1 + 35, -1, -1},     // the ruler row above the view
        {w.X2 - 19, w.Y2 - 19, w.X2 - 19 - (w.X1 + 19) + 3, w.Y2 - 19 - (w.Y1 + 36) + 2},
        {w.X2 - 18, w.Y1 + 40, -1, -1},
    };
    for (const Case& c : cases) {
        FollowQuickZoom(image, c.x, c.y);
        EXPECT_EQ(PointerInfo.X, c.wantX) << c.x << "," << c.y;
        EXPECT_EQ(PointerInfo.Y, c.wantY) << c.x << "," << c.y;
    }
    // On the "Options" page the pointer is not followed.
    QuickZoomPage = 2;
    // This point lies inside the view: if it were followed, X would be 30 - 19 + 3 = 14.
    FollowQuickZoom(image, w.X1 + 30, w.Y1 + 50);
    EXPECT_EQ(PointerInfo.X, -1);
}

TEST(QuickZoomFactor, OddFactorsAboveOneBecomeEven) {
    const std::pair<int16_t, int16_t> cases[] = {{1, 1}, {2, 2}, {3, 4}, {17, 18}, {31, 32}, {32, 32}};
    for (auto [in, out] : cases) {
        QuickZoomFactor = in;
        KeepQuickZoomEven(0, 0, 0, 0);
        EXPECT_EQ(QuickZoomFactor, out) << in;
    }
    // This test runs without the fixture, so it puts the factor back itself.
    QuickZoomFactor = 1;
}

// Builds an image with three layers, a mask and a selection, then checks that the copy has equal
// contents in blocks of its own. Closing both images at the end shows that no block was shared or
// left over.
TEST_P(QuickZoom, DuplicateGivesAnEqualIndependentImage) {
    const uint16_t image = NewImage(60, 40, 2);
    ASSERT_NE(image, 0);
    Paint(image);
    ASSERT_NE(NewLayer(image, 20, 10, 10, 20, 30, 0), 0);
    ASSERT_NE(NewLayer(image, 60, 40, 200, 0, 0, 128), 0);
    ImageSlot& s = Img(image);
    s.Name = "Tree";
    LayerRecord& l2 = s.Layer(2);
    BlockHandle mask = 0;
    AllocBlock(mask, 20 * 10);
    std::memset(BlockTable[mask].memory, 77, 200);
    // From here the slot owns the block: the test never frees it and relies on CloseImageSlot, as
    // it does for the selection block.
    l2.MaskBlock = mask;
    l2.HasMask = 1;
    l2.MaskEnabled = 1;
    BlockHandle sel = 0;
    AllocBlock(sel, 60 * 40);
    std::memset(BlockTable[sel].memory, 0, 2400);
    // Selects the single pixel x = 7, y = 5, at index 5 * 60 + 7 = 307.
    static_cast<uint8_t*>(BlockTable[sel].memory)[5 * 60 + 7] = 255;
    s.SelectionBlock = sel;
    s.HasSelection = 1;
    s.SelectionWidth = 60;
    s.SelectionHeight = 40;
    s.Changed = 0;
    InvalidateImage(image);
    RenderImage(image);
    const std::string title = Win(image).Title.Str();
    const int x1 = Win(image).X1, y1 = Win(image).Y1;
    const uint16_t sourceWindow = s.Window;

    const uint16_t copy = DuplicateImage(image);
    ASSERT_NE(copy, 0);
    ASSERT_NE(copy, image);
    ImageSlot& d = Img(copy);
    EXPECT_EQ(d.Name.View(), "Tree");
    EXPECT_EQ(int(d.LayerCount), 3);
    EXPECT_EQ(int(d.Changed), 1);
    EXPECT_EQ(UndoCount(copy), 0);
    ASSERT_NE(+d.Window, sourceWindow);
    EXPECT_EQ(ActiveWindow, +d.Window);
    EXPECT_EQ(int(Win(copy).X1), x1 + 10);
    EXPECT_EQ(int(Win(copy).Y1), y1 + 10);
    EXPECT_EQ(Win(copy).Title.Str(), title);
    EXPECT_EQ(int(Win(copy).ImageNumber), int(copy));
    EXPECT_NE(+Win(copy).Controls, +WindowTable[sourceWindow].Controls);
    ASSERT_EQ(int(d.HasSelection), 1);
    EXPECT_NE(+d.SelectionBlock, +s.SelectionBlock);
    EXPECT_EQ(GetSelectionPixel(copy, 7, 5), 255);
    EXPECT_NE(+d.ViewBlock, +s.ViewBlock);
    for (int n = 1; n <= 3; ++n) {
        const BlockHandle a = s.Layer(n).PixelBlock, b = d.Layer(n).PixelBlock;
        // Checked before the contents, because a shared block would pass the comparison with
        // itself.
        ASSERT_NE(a, b) << n;
        ASSERT_EQ(+BlockTable[a].size, +BlockTable[b].size);
        EXPECT_EQ(std::memcmp(BlockTable[a].memory, BlockTable[b].memory, size_t(BlockTable[a].size)), 0) << n;
    }
    ASSERT_EQ(int(d.Layer(2).HasMask), 1);
    EXPECT_NE(+d.Layer(2).MaskBlock, mask);
    // Index 199 is the last byte of the 20 * 10 mask, so the copy must reach its end.
    EXPECT_EQ(static_cast<uint8_t*>(BlockTable[d.Layer(2).MaskBlock].memory)[199], 77);
    EXPECT_EQ(std::memcmp(BlockTable[d.ViewBlock].memory, BlockTable[s.ViewBlock].memory,
                          size_t(BlockTable[s.ViewBlock].size)), 0)
        << "the copy composites to the same view";

    // Painting on the copy leaves the source alone.
    d.HasSelection = 0;
    PutImagePixel(copy, 1, 7, 5, Pixel{1, 2, 3, 0});
    Pixel p{};
    GetLayerPixel(image, 1, 7, 5, p);
    EXPECT_EQ(p.R, Colour(7, 5).R);
    d.HasSelection = 1;
    // Closing the copy and then the source frees each block once.
    d.Changed = 0;
    CloseImageSlot(copy);
    EXPECT_TRUE(WindowTable[sourceWindow].InUse);
    // Had the copy shared the mask, closing it would have released this block.
    EXPECT_EQ(int(BlockTable[s.Layer(2).MaskBlock].inUse), 1);
    s.Changed = 0;
    CloseImageSlot(image);
    int blocks = 0;
    for (int h = 1; h <= MaxBlocks; ++h) blocks += BlockTable[h].inUse;
    EXPECT_EQ(blocks, 0);
}

TEST_P(QuickZoom, DuplicateWithEverySlotTakenCreatesNothing) {
    const uint16_t image = NewImage(30, 20, 2);
    ASSERT_NE(image, 0);
    // The free slots only get their flag set, with no window or layers behind it, so the flags are
    // cleared again before the fixture is torn down.
    for (int n = 1; n <= kMaxImages; ++n)
        if (!ImageOpen(n)) Img(n).InUse = 1;
    int windows = 0;
    for (int n = 1; n <= MaxWindows; ++n) windows += WindowTable[n].InUse;
    EXPECT_EQ(DuplicateImage(image), 0);
    int after = 0;
    for (int n = 1; n <= MaxWindows; ++n) after += WindowTable[n].InUse;
    EXPECT_EQ(after, windows + 1) << "only the message window is new";
    for (int n = 1; n <= kMaxImages; ++n)
        if (n != image) Img(n).InUse = 0;
}

TEST_P(QuickZoom, TheScreenShotHoldsTheScreenAsDrawn) {
    const uint16_t image = NewImage(120, 90, 2);
    ASSERT_NE(image, 0);
    Paint(image);
    ScreenFillRect(5, 300, 40, 330, MakeColor(200, 100, 50));
    // Taken before the key is handled, since the screenshot opens a window of its own on the same
    // screen.
    std::vector<uint32_t> screen;
    for (int y = 0; y < wtest::ScreenH; ++y)
        for (int x = 0; x < wtest::ScreenW; ++x) screen.push_back(Px(x, y));
    // A value other than 72, so the check below proves that the screenshot sets the resolution
    // itself.
    NewImageResolution = 300;
    HandleExtendedKey(134);   // F12
    uint16_t shot = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (ImageOpen(n) && n != image) shot = n;
    ASSERT_NE(shot, 0);
    const ImageSlot& s = Img(shot);
    EXPECT_EQ(s.Name.View(), "ScreenShot");
    EXPECT_EQ(+s.Width, wtest::ScreenW);
    EXPECT_EQ(+s.Height, wtest::ScreenH);
    const double dpi = s.Resolution;
    EXPECT_EQ(dpi, 72.0);
    EXPECT_EQ(NewImageWidth, wtest::ScreenW);
    EXPECT_EQ(NewImageHeight, wtest::ScreenH);
    EXPECT_EQ(NewImageResolution, 72);
    EXPECT_EQ(NewImageName.View(), "ScreenShot");
    EXPECT_EQ(NewImageContent, 2);
    EXPECT_EQ(int(s.Changed), 1);
    EXPECT_EQ(int(s.LayerCount), 1);
    ASSERT_NE(+s.Window, 0);
    EXPECT_EQ(int(WindowTable[s.Window].IconKind), 1);
    for (int y = 0; y < wtest::ScreenH; ++y)
        for (int x = 0; x < wtest::ScreenW; ++x) {
            Pixel p{};
            GetLayerPixel(shot, 1, x, y, p);
            uint8_t r, g, b;
            ColorToRgb(screen[size_t(y) * wtest::ScreenW + x], r, g, b);
            // Exact at both depths, because the expected value is expanded from the stored screen
            // colour and not from the colour first asked for.
            ASSERT_EQ(P(p), (std::array<int, 4>{r, g, b, 0})) << x << "," << y;
        }
    // The filled square, at the precision of the pixel format.
    Pixel p{};
    GetLayerPixel(shot, 1, 10, 310, p);
    if (GetParam() == 32) {
        EXPECT_EQ(P(p), (std::array<int, 4>{200, 100, 50, 0}));
    } else {
        // 5 and 6 bits expanded back to 8: within the step of each channel.
        EXPECT_NEAR(p.R, 200, 8);
        EXPECT_NEAR(p.G, 100, 4);
        EXPECT_NEAR(p.B, 50, 8);
    }
}

// Runs each TEST_P above at both depths; GetParam returns the bits per pixel.
INSTANTIATE_TEST_SUITE_P(Depths, QuickZoom, ::testing::Values(32, 16));

}  // namespace
