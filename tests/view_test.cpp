// Image windows on the memory backend at 32 and 16 bits: the window a new image
// opens, its backgrounds, the rulers at zoom 0 and zoomed, the replicated pixels of
// a zoomed view and the window's size rules, the grid, scrolling, a small image in
// a large window, the refresh of a view rectangle; the New file dialog, its memory
// estimate and its templates, new animations, and the dialog through the main loop.
#include "imagekit.h"
#include "window_testkit.h"

#include <unistd.h>

#include <string>
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "image/access.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "shell/mainloop.h"

namespace {

class View : public itest::ImageWindowTest {
protected:
    static int Vx(uint16_t image) { return Win(image).X1 + 19; }
    static int Vy(uint16_t image) { return Win(image).Y1 + 36; }
    // Layer 1 gets a colour per pixel that tells every column and row apart.
    static void Paint(uint16_t image) {
        ImageSlot& s = Img(image);
        for (int y = 0; y < s.Height; ++y)
            for (int x = 0; x < s.Width; ++x) PutImagePixel(image, 1, x, y, Pixel{uint8_t(x * 6), uint8_t(y * 8), 100, 0});
        InvalidateImage(image);
        RenderImage(image);
    }
    static uint32_t Painted(int x, int y) { return MakeColor(uint8_t(x * 6), uint8_t(y * 8), 100); }
    static void Resize(uint16_t image, int w, int h) {
        WindowRecord& r = Win(image);
        r.X2 = r.X1 + w - 1;
        r.Y2 = r.Y1 + h - 1;
        DrawWindow(Img(image).Window);
    }
};

TEST_P(View, ANewImageOpensItsWindowOnTheChessboard) {
    const uint16_t image = NewImage(200, 100, 3);
    ASSERT_NE(image, 0);
    const WindowRecord& w = Win(image);
    EXPECT_EQ(w.X2 - w.X1 + 1, 238);
    EXPECT_EQ(w.Y2 - w.Y1 + 1, 155);
    EXPECT_EQ(int(w.MaxWidth), 238);
    EXPECT_EQ(int(w.MaxHeight), 155);
    EXPECT_EQ(int(w.Flags), 0x1107);
    EXPECT_EQ(int(w.IconKind), 1);
    EXPECT_EQ(int(w.ImageNumber), int(image));
    EXPECT_EQ(w.Title.View(), "\x07Untitled\x06 (200x100)");
    EXPECT_EQ(int(Img(image).ScrollMaxX), 0);
    EXPECT_EQ(int(Img(image).ScrollMaxY), 0);
    // Clear pixels show 8 x 8 squares of 192 and 128 grey.
    const uint32_t light = MakeColor(192, 192, 192), dark = MakeColor(128, 128, 128);
    for (int y = 0; y < 100; y += 3)
        for (int x = 0; x < 200; x += 3)
            ASSERT_EQ(Px(Vx(image) + x, Vy(image) + y), ((x / 8 + y / 8) % 2 == 0) ? light : dark) << x << "," << y;

    // The single-colour backgrounds.
    const uint8_t one[4] = {10, 200, 30, 0}, two[4] = {250, 20, 90, 0};
    std::memcpy(ImageBackgroundColor1, one, 4);
    std::memcpy(ImageBackgroundColor2, two, 4);
    for (int16_t choice : {3, 4}) {
        ImageBackground = choice;
        InvalidateImage(image);
        RenderImage(image);
        const uint32_t c = choice == 3 ? MakeColor(10, 200, 30) : MakeColor(250, 20, 90);
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 200; x += 7) ASSERT_EQ(Px(Vx(image) + x, Vy(image) + y), c) << choice;
    }
}

TEST_P(View, RulerTicksAndLabelsFollowTheZoom) {
    struct Case {
        int16_t zoom;
        int small, middle, large, label;
        int labelColumn;                // a labelled screen column of the view and its text
        const char* text;
    };
    const Case cases[] = {{0, 2, 10, 50, 100, 300, "300"}, {4, 8, 40, 200, 400, 400, "100"}};
    const uint32_t grey = MakeColor(127, 127, 127);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zoom);
        const uint16_t image = NewImage(580, 300, 2);
        ASSERT_NE(image, 0);
        SetImageZoom(image, 0, 0, c.zoom);
        const WindowRecord& w = Win(image);
        ASSERT_EQ(w.X2 - w.X1 + 1, 580 + 38) << "zooming in keeps the window's size";
        ASSERT_EQ(w.Y2 - w.Y1 + 1, 300 + 55);
        const int x1 = w.X1 + 3, y1 = w.Y1 + 20;
        const int vw = 580, vh = 300;
        SelectFont(1);
        const int textWidth = TextWidth(c.text);
        for (int i = 0; i < vw; ++i) {
            const int sx = x1 + 16 + i;
            if (i % c.label >= 2 && i % c.label < 4 + textWidth) continue;   // under a label
            ASSERT_EQ(Px(sx, y1 + 12), i % c.small == 0 ? grey : WhiteColor) << i;
            ASSERT_EQ(Px(sx, y1 + 10), i % c.middle == 0 ? grey : WhiteColor) << i;
            ASSERT_EQ(Px(sx, y1 + 8), i % c.large == 0 ? grey : WhiteColor) << i;
        }
        for (int i = 0; i < vh; ++i) {
            const int sy = y1 + 16 + i;
            if (i % c.label < 40) continue;
            ASSERT_EQ(Px(x1 + 12, sy), i % c.small == 0 ? grey : WhiteColor) << i;
            ASSERT_EQ(Px(x1 + 10, sy), i % c.middle == 0 ? grey : WhiteColor) << i;
            ASSERT_EQ(Px(x1 + 8, sy), i % c.large == 0 ? grey : WhiteColor) << i;
        }
        // The label: black ink after the labelled column, none after an unlabelled one.
        auto ink = [&](int i) {
            int n = 0;
            for (int y = y1 + 2; y <= y1 + 12; ++y)
                for (int x = x1 + 16 + i + 2; x < x1 + 16 + i + 2 + textWidth; ++x) n += Px(x, y) == 0;
            return n;
        };
        EXPECT_GT(ink(c.labelColumn), 0);
        EXPECT_EQ(ink(c.labelColumn - c.label / 2), 0);
        // The view frame and the ruler outlines are black.
        EXPECT_EQ(Px(x1 + 15, y1 + 40), 0u);
        EXPECT_EQ(Px(x1 + 40, y1), 0u);
        Img(image).Changed = 0;
        CloseImageSlot(image);
    }
}

TEST_P(View, AZoomedViewRepeatsEachPixelAndTheWindowFollowsTheSizeRules) {
    const uint16_t image = NewImage(40, 30, 2);
    ASSERT_NE(image, 0);
    Paint(image);
    SetImageZoom(image, 0, 0, 4);
    const WindowRecord& w = Win(image);
    EXPECT_EQ(w.X2 - w.X1 + 1, 78);
    EXPECT_EQ(w.Y2 - w.Y1 + 1, 85);
    EXPECT_EQ(int(w.MaxWidth), 40 * 4 + 38);
    EXPECT_EQ(int(w.MaxHeight), 30 * 4 + 55);
    EXPECT_EQ(w.Title.View(), "\x07Untitled\x06 (40x30) \x07" "4:1");
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(Px(Vx(image) + x, Vy(image) + y), Painted(x / 4, y / 4)) << x << "," << y;
    EXPECT_EQ(int(Img(image).ScrollMaxX), 40 - 10);

    // With ZoomFitWindow the window grows to show every pixel, the last column and row too.
    ZoomFitWindow = true;
    SetImageZoom(image, 0, 0, 4);
    EXPECT_EQ(w.X2 - w.X1 + 1, 198);
    EXPECT_EQ(w.Y2 - w.Y1 + 1, 175);
    for (int y = 0; y < 120; ++y)
        for (int x = 0; x < 160; ++x) ASSERT_EQ(Px(Vx(image) + x, Vy(image) + y), Painted(x / 4, y / 4)) << x << "," << y;
    EXPECT_EQ(int(Img(image).ScrollMaxX), 0);

    // Zooming out shrinks only the dimension past its new maximum.
    ZoomFitWindow = false;
    Resize(image, 60, 175);
    SetImageZoom(image, 0, 0, 0);
    EXPECT_EQ(w.X2 - w.X1 + 1, 60);
    EXPECT_EQ(w.Y2 - w.Y1 + 1, 85);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 22; ++x) ASSERT_EQ(Px(Vx(image) + x, Vy(image) + y), Painted(x, y)) << x << "," << y;

    SetImageZoom(image, 0, 0, 34);
    EXPECT_EQ(int(Img(image).Zoom), 32);
    SetImageZoom(image, 0, 0, -2);
    EXPECT_EQ(int(Img(image).Zoom), 0);
}

TEST_P(View, TheGridDotsTheViewFromItsEdgeOrFromTheImage) {
    struct Case {
        uint8_t absolute;
        int scroll;
        int firstLine;                      // view column of the first vertical line
    };
    for (const Case c : {Case{0, 0, 0}, Case{0, 5, 0}, Case{1, 5, 11}}) {
        SCOPED_TRACE(c.firstLine);
        const uint16_t image = NewImage(300, 200, 2);
        ASSERT_NE(image, 0);
        Resize(image, 200, 150);
        GridOnImages = 1;
        GridAbsolutePixels = c.absolute;
        Img(image).ScrollX = c.scroll;
        DrawWindow(Img(image).Window);
        const int vx = Vx(image), vy = Vy(image), vw = 200 - 38, vh = 150 - 55;
        for (int x = 0; x < vw; ++x) {
            const bool line = x >= c.firstLine && (x - c.firstLine) % 16 == 0;
            for (int y = 1; y < 15; ++y)    // above the first horizontal line's neighbours
                ASSERT_EQ(Px(vx + x, vy + y), line && (vy + y) % 2 == 0 ? 0u : WhiteColor) << x << "," << y;
        }
        for (int y = 0; y < vh; ++y) {
            const bool line = y % 16 == 0;
            ASSERT_EQ(Px(vx + 3, vy + y), line && (vx + 3) % 2 == 0 ? 0u : WhiteColor) << y;
            ASSERT_EQ(Px(vx + 4, vy + y), line && (vx + 4) % 2 == 0 ? 0u : WhiteColor) << y;
        }
        GridOnImages = 0;
        Img(image).Changed = 0;
        CloseImageSlot(image);
    }
}

TEST_P(View, ScrollingStaysWithinTheLimits) {
    const uint16_t image = NewImage(300, 200, 2);
    ASSERT_NE(image, 0);
    Resize(image, 200, 150);
    SetImageZoom(image, 0, 0, 2);
    DrawWindow(Img(image).Window);
    const WindowRecord& w = Win(image);
    EXPECT_EQ(int(Img(image).ScrollX), 0);
    AutoScroll(image, w.X2 - 19 + 10, w.Y1 + 50);
    EXPECT_EQ(int(Img(image).ScrollX), 5) << "10 screen pixels at zoom 2";
    EXPECT_EQ(int(Img(image).ScrollY), 0);
    AutoScroll(image, w.X1 + 19 - 30, w.Y1 + 50);
    EXPECT_EQ(int(Img(image).ScrollX), 0);
    ScrollImageBy(image, 1000, 1000);
    EXPECT_EQ(int(Img(image).ScrollX), int(Img(image).ScrollMaxX));
    EXPECT_EQ(int(Img(image).ScrollMaxX), 300 - (200 - 38) / 2);
    EXPECT_EQ(int(Img(image).ScrollY), int(Img(image).ScrollMaxY));
    // A point scrolled into the view converts back to its image point.
    int32_t x = Img(image).ScrollX + 9, y = Img(image).ScrollY + 4;
    ScreenToImage(image, x, y);
    EXPECT_EQ(x, Img(image).ScrollX + 4);
    EXPECT_EQ(y, Img(image).ScrollY + 2);
}

// Scrolled to its limits, a zoomed view of any size shows image in every column
// and row: a remainder of the zoom shows part of the last image column or row,
// an exact multiple shows all of it.
TEST_P(View, EveryViewPixelShowsImageAtTheScrollLimits) {
    struct Case {
        int16_t zoom;
        int vw, vh;                          // the view in screen pixels
    };
    const Case cases[] = {{2, 503, 345}, {2, 502, 344}, {4, 503, 346}, {6, 500, 343}, {32, 501, 340}, {0, 501, 345}};
    const uint16_t image = NewImage(2048, 600, 2);
    ASSERT_NE(image, 0);
    Paint(image);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "zoom " << c.zoom << ", view " << c.vw << " x " << c.vh);
        SetImageZoom(image, 0, 0, c.zoom);
        Resize(image, c.vw + 38, c.vh + 55);
        ScrollImageBy(image, 100000, 100000);
        const ImageSlot& s = Img(image);
        const int z = std::max<int>(c.zoom, 1), sx = s.ScrollX, sy = s.ScrollY;
        EXPECT_EQ(sx + (c.vw + z - 1) / z, 2048) << "the last column is in the view";
        EXPECT_EQ(sy + (c.vh + z - 1) / z, 600);
        int wrong = 0;
        for (int y = 0; y < c.vh; ++y)
            for (int x = 0; x < c.vw; ++x) wrong += Px(Vx(image) + x, Vy(image) + y) != Painted(sx + x / z, sy + y / z);
        EXPECT_EQ(wrong, 0);
        EXPECT_EQ(Px(Vx(image) + c.vw, Vy(image) + 5), 0u) << "the view frame follows";
    }
}

// The "Icon" template makes an image smaller than a window may be: no limit goes
// below 0, nothing scrolls to a negative place, nothing is read outside the view.
TEST_P(View, AnIconInALargerWindowNeverScrolls) {
    TemplateChoice = 1;
    ApplyTemplate();
    uint16_t image = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (ImageOpen(n)) image = n;
    ASSERT_NE(image, 0);
    ASSERT_EQ(int(Img(image).Width), 32);
    Resize(image, 130, 140);
    EXPECT_EQ(int(Img(image).ScrollMaxX), 0);
    EXPECT_EQ(int(Img(image).ScrollMaxY), 0);
    for (auto [dx, dy] : {std::pair{-5, -5}, std::pair{5, 5}, std::pair{-100, 0}}) {
        ScrollImageBy(image, dx, dy);
        EXPECT_EQ(int(Img(image).ScrollX), 0);
        EXPECT_EQ(int(Img(image).ScrollY), 0);
    }
    const WindowRecord& w = Win(image);
    AutoScroll(image, w.X1, w.Y1 + 20);
    AutoScroll(image, w.X2, w.Y2);
    EXPECT_EQ(int(Img(image).ScrollX), 0);
    EXPECT_EQ(int(Img(image).ScrollY), 0);
    // Past the image the view shows the window's own colour.
    EXPECT_EQ(Px(Vx(image) + 31, Vy(image) + 5), WhiteColor);
    EXPECT_EQ(Px(Vx(image) + 40, Vy(image) + 5), Window_Color);
    EXPECT_EQ(Px(Vx(image) + 5, Vy(image) + 40), Window_Color);
    SetImageZoom(image, 0, 0, 2);
    EXPECT_EQ(int(Img(image).ScrollX), 0);
    EXPECT_EQ(Px(Vx(image) + 63, Vy(image) + 63), WhiteColor);
    EXPECT_EQ(Px(Vx(image) + 70, Vy(image) + 5), Window_Color);
}

TEST_P(View, RefreshCopiesOneRectangleAndSparesToolWindows) {
    const uint16_t image = NewImage(100, 80, 2);
    ASSERT_NE(image, 0);
    const WindowRecord& w = Win(image);
    // A tool window over the view's right part.
    const uint16_t tool = AddWindow(int16_t(Vx(image) + 50), int16_t(Vy(image) - 30), int16_t(Vx(image) + 90),
                                    int16_t(Vy(image) + 30), "Tool", FloatingTool);
    DrawWindow(tool);
    const WindowRecord& t = WindowTable[tool];
    const auto before = Snapshot();
    // The view buffer changes where no window is redrawn.
    const uint32_t red = MakeColor(255, 0, 0);
    const int bpp = BytesPerPixel;
    uint8_t* view = static_cast<uint8_t*>(BlockTable[Img(image).ViewBlock].memory);
    for (int y = 0; y < 80; ++y)
        for (int x = 0; x < 100; ++x) std::memcpy(view + (y * 100 + x) * bpp, &red, size_t(bpp));
    RefreshImageRect(image, 10, 5, 70, 20);
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 80; ++x) {
            const int sx = Vx(image) + x, sy = Vy(image) + y;
            const uint32_t p = Px(sx, sy);
            if (sx >= t.X1 && sx <= t.X2 && sy >= t.Y1 && sy <= t.Y2) {
                ASSERT_EQ(p, At(before, sx, sy)) << "the tool window stays";
                continue;
            }
            const bool inside = x >= 10 && x <= 70 && y >= 5 && y <= 20;
            ASSERT_EQ(p, inside ? red : WhiteColor) << x << "," << y;
        }
    // A rectangle that misses the image changes nothing.
    const auto after = Snapshot();
    RefreshImageRect(image, 200, 200, 300, 300);
    RefreshImageRect(image, -50, -50, -1, -1);
    EXPECT_EQ(Snapshot(), after);
    (void)w;
}

TEST_P(View, AnimationsGetTheirFramesAndShowTheFrameNumber) {
    NewImageWidth = 60;
    NewImageHeight = 40;
    NewImageContent = 3;
    NewFrameCount = 5;
    CreateNewAnimation();
    uint16_t image = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (ImageOpen(n)) image = n;
    ASSERT_NE(image, 0);
    const ImageSlot& s = Img(image);
    EXPECT_EQ(int(s.LayerCount), 5);
    EXPECT_EQ(int(s.IsAnimation), 1);
    EXPECT_EQ(int(s.CurrentLayer), 1);
    EXPECT_EQ(int(Win(image).IconKind), 2);
    for (uint16_t f = 1; f <= 5; ++f) {
        Pixel p;
        GetLayerPixel(image, f, 30, 20, p);
        EXPECT_EQ(int(p.T), 255) << f;
    }
    const WindowRecord& w = Win(image);
    auto cornerInk = [&] {
        int n = 0;
        for (int y = w.Y1 + 22; y <= w.Y1 + 34; ++y)
            for (int x = w.X1 + 4; x <= w.X1 + 17; ++x) n += Px(x, y) == Window_TextColor;
        return n;
    };
    EXPECT_EQ(cornerInk(), 0);
    DisplayFrameNumber = true;
    DrawWindow(Img(image).Window);
    EXPECT_GT(cornerInk(), 0);
}

INSTANTIATE_TEST_SUITE_P(Depths, View, ::testing::Values(32, 16));

TEST(NewFile, MemoryEstimateTexts) {
    struct Case {
        int16_t w, h, frames;
        const char* text;
    };
    const Case cases[] = {{320, 200, 1, "250.0kB"}, {2048, 2048, 1, "16.0Mb"}, {24, 2, 1, "192b"},
                          {2048, 2048, 10, "160.0Mb"}, {2048, 2048, 256, "4096.0Mb"}, {16, 16, 4, "4.0kB"},
                          {255, 1, 1, "1020b"}, {256, 1, 1, "1.0kB"}};
    for (const Case& c : cases) {
        NewImageWidth = c.w, NewImageHeight = c.h, NewFrameCount = c.frames;
        EXPECT_EQ(MemoryEstimateText(NewImageBytes()), c.text) << c.w << "x" << c.h << "x" << c.frames;
    }
    InitNewFile();
}

TEST(NewFile, TemplatesSetTheSizeAndTheFirstThreeTheResolution) {
    struct Case {
        int16_t choice, w, h, resolution;
    };
    const Case cases[] = {{1, 32, 32, 72}, {2, 88, 31, 72}, {3, 468, 60, 72}, {4, 320, 200, 300},
                          {5, 400, 300, 300}, {6, 640, 480, 300}, {7, 800, 600, 300}};
    for (const Case& c : cases) {
        NewImageResolution = 300;
        const NewFileTemplate& t = Templates[c.choice];
        EXPECT_EQ(t.width, c.w);
        EXPECT_EQ(t.height, c.h);
        EXPECT_EQ(t.resolution == 0 ? NewImageResolution : t.resolution, c.resolution) << c.choice;
    }
    EXPECT_EQ(std::string(Templates[2].label), std::string("Web Icon\x09\x3c(88x31)"));
}

// Ctrl+N in the main loop, a width typed into its field, a look at the Animation
// page and back, then OK: the new image's window has the typed size.
TEST_P(View, TheNewFileDialogThroughTheMainLoop) {
    IdlePhaseLimit = 450;
    LastClickTick = -1000;
    ActiveImage = ActiveLayer = 0;
    NewImageWidth = 320;
    NewImageHeight = 200;
    NewImageName = "Old";
    auto run = [] {
        for (int i = 0; i < 40 && (vgmem::Pending() > 0 || KeyPressed()); ++i) MainLoopPass();
    };
    ASSERT_TRUE(vgmem::KeyByName("ctrl+n"));
    run();
    ASSERT_NE(NewFileWindow, 0);
    const WindowRecord& d = WindowTable[NewFileWindow];
    EXPECT_EQ(d.X2 - d.X1 + 1, 255);
    EXPECT_EQ(d.Y2 - d.Y1 + 1, 170);
    EXPECT_EQ(d.Title.View(), "New file");
    EXPECT_TRUE(d.Flags & Modal);
    EXPECT_EQ(NewImageName.View(), "Untitled");
    // The width field: client (50, 56)-(110, 73); its number part takes the click.
    const int wx = d.X1 + 3, wy = d.Y1 + 19;
    vgmem::RunScriptLine("wait 300");
    vgmem::Click(vgmem::ButtonLeft, wx + 60, wy + 64);
    vgmem::Type("123");
    vgmem::KeyByName("enter");
    run();
    EXPECT_EQ(NewImageWidth, 123);
    // The second tab header, then the first again.
    ControlCursor c;
    int tabs = 0, secondX = 0, firstX = 0;
    for (bool more = FirstControl(NewFileWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlTabPage) {
            ++tabs;
            if (tabs == 1) firstX = c.tabX + 4;
            if (tabs == 2) secondX = c.tabX + 4;
        }
    ASSERT_EQ(tabs, 3);
    vgmem::RunScriptLine("wait 300");
    vgmem::Click(vgmem::ButtonLeft, d.X1 + secondX, d.Y1 + 19 + 8);
    run();
    EXPECT_EQ(NewFilePage, 2);
    vgmem::RunScriptLine("wait 300");
    vgmem::Click(vgmem::ButtonLeft, d.X1 + firstX, d.Y1 + 19 + 8);
    run();
    EXPECT_EQ(NewFilePage, 1);
    // OK at client (170, 30)-(240, 47).
    vgmem::RunScriptLine("wait 300");
    vgmem::Click(vgmem::ButtonLeft, wx + 200, wy + 38);
    run();
    EXPECT_EQ(NewFileWindow, 0);
    uint16_t image = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (ImageOpen(n)) image = n;
    ASSERT_NE(image, 0);
    EXPECT_EQ(int(Img(image).Width), 123);
    EXPECT_EQ(int(Img(image).Height), 200);
    EXPECT_EQ(Win(image).X2 - Win(image).X1 + 1, 123 + 38);
    EXPECT_EQ(Win(image).Y2 - Win(image).Y1 + 1, 200 + 55);

    // Ctrl+Z undoes on the active image; the + and - keys step its current layer.
    UndoSteps = 4;
    MainLoopPass();
    ASSERT_EQ(ActiveImage, int16_t(image));
    SaveUndoRect(image, 1, 0, 0, 9, 9, "brush");
    FillImageRect(image, 1, 0, 0, 9, 9, Pixel{1, 2, 3, 0}, 100);
    ASSERT_TRUE(vgmem::KeyByName("ctrl+z"));
    run();
    Pixel p;
    GetLayerPixel(image, 1, 5, 5, p);
    EXPECT_EQ(int(p.R), 255);
    EXPECT_EQ(UndoCount(image), 0);
    NewLayer(image, 10, 10, 0, 0, 0, 0);
    EXPECT_EQ(int(Img(image).CurrentLayer), 2);
    vgmem::Type("-");
    run();
    EXPECT_EQ(int(Img(image).CurrentLayer), 1);
    vgmem::Type("-++");
    run();
    EXPECT_EQ(int(Img(image).CurrentLayer), 2);
    // F9 zooms back to 1:1; the arrow keys scroll by ImageMoveValue within the limits.
    SetImageZoom(image, 0, 0, 4);
    ASSERT_TRUE(vgmem::KeyByName("f9"));
    run();
    EXPECT_EQ(int(Img(image).Zoom), 0);
    const int16_t savedMove = ImageMoveValue;
    ImageMoveValue = 7;
    Resize(image, 100, 120);
    for (const char* key : {"right", "down", "down", "left", "left"}) ASSERT_TRUE(vgmem::KeyByName(key));
    run();
    EXPECT_EQ(int(Img(image).ScrollX), 0);
    EXPECT_EQ(int(Img(image).ScrollY), 14);
    ImageMoveValue = savedMove;
    // Alt+F4 closes it (unchanged, so without a question).
    Img(image).Changed = 0;
    ASSERT_TRUE(vgmem::KeyByName("alt+f4"));
    run();
    EXPECT_FALSE(ImageOpen(image));
}

}  // namespace

namespace {

// The Grid and Image background dialogs through the main loop: their controls
// change the settings at once; closing the Grid dialog redraws the image with the
// grid, OK of the background dialog makes the painting colours the background.
TEST_P(View, GridAndBackgroundDialogsChangeTheSettingsAtOnce) {
    IdlePhaseLimit = 450;
    LastClickTick = -1000;
    auto run = [] {
        for (int i = 0; i < 40 && (vgmem::Pending() > 0 || KeyPressed()); ++i) MainLoopPass();
    };
    auto click = [&](uint16_t window, int cx, int cy) {
        vgmem::RunScriptLine("wait 300");
        vgmem::Click(vgmem::ButtonLeft, WindowTable[window].X1 + 3 + cx, WindowTable[window].Y1 + 19 + cy);
        run();
    };
    const uint16_t image = NewImage(120, 90, 3);
    ASSERT_NE(image, 0);

    GridDialog();
    ASSERT_NE(GridDialogWindow, 0);
    const uint16_t grid = GridDialogWindow;
    EXPECT_EQ(WindowTable[grid].Title.View(), "Grid...");
    EXPECT_EQ(WindowTable[grid].X2 - WindowTable[grid].X1 + 1, 210);
    EXPECT_TRUE(WindowTable[grid].Flags & Modal);
    click(grid, 15, 80);   // "Show grid on images"
    EXPECT_EQ(int(GridOnImages), 1);
    EXPECT_EQ(Px(Vx(image) + 16, Vy(image) + 2), Px(Vx(image) + 15, Vy(image) + 2)) << "not drawn before closing";
    ASSERT_TRUE(vgmem::KeyByName("escape"));
    run();
    EXPECT_EQ(GridDialogWindow, 0);
    const int even = (Vy(image) + 2) % 2 == 0 ? 2 : 3;
    EXPECT_EQ(Px(Vx(image) + 16, Vy(image) + even), 0u) << "the grid after closing";
    GridOnImages = 0;

    PaintForegroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 10, g = 200, b = 30; };
    PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 250, g = 20, b = 90; };
    ShowBackgroundDialog();
    ASSERT_NE(BackgroundDialogWindow, 0);
    const uint16_t back = BackgroundDialogWindow;
    EXPECT_EQ(WindowTable[back].Title.View(), "Image background");
    click(back, 42, 65);   // "Foreground color"
    EXPECT_EQ(ImageBackground, 3);
    click(back, 130, 135);   // OK
    EXPECT_EQ(BackgroundDialogWindow, 0);
    EXPECT_EQ(int(ImageBackgroundColor1[1]), 200);
    EXPECT_EQ(int(ImageBackgroundColor2[0]), 250);
    EXPECT_EQ(Px(Vx(image) + 30, Vy(image) + 30), MakeColor(10, 200, 30));
    PaintForegroundHook = nullptr;
    PaintBackgroundHook = nullptr;
}

TEST_P(View, RulerMarkersFollowThePointerInsideTheView) {
    const bool saved = RulerCursor;
    RulerCursor = true;
    const uint16_t image = NewImage(200, 150, 2);
    ASSERT_NE(image, 0);
    const WindowRecord& w = Win(image);
    const auto clean = Snapshot();
    const uint32_t red = MakeColor(255, 0, 0);
    DrawRulerCursor(image, Vx(image) + 50, Vy(image) + 20);
    EXPECT_EQ(Px(w.X1 + 10, Vy(image) + 20), red) << "the vertical ruler's marker";
    EXPECT_EQ(Px(Vx(image) + 50, w.Y1 + 26), red) << "the horizontal ruler's marker";
    DrawRulerCursor(image, Vx(image) + 80, Vy(image) + 60);
    EXPECT_EQ(Px(w.X1 + 10, Vy(image) + 20), At(clean, w.X1 + 10, Vy(image) + 20)) << "the old one is gone";
    EXPECT_EQ(Px(Vx(image) + 80, w.Y1 + 26), red);
    DrawRulerCursor(image, w.X1 + 2, w.Y1 + 2);   // outside the view
    EXPECT_EQ(Snapshot(), clean);
    RulerCursor = saved;

    // The pointer information in image pixels at zoom 2.
    SetImageZoom(image, 0, 0, 2);
    const uint8_t colour[4] = {1, 2, 3, 4};
    UpdatePointerInfo(image, Img(image).ScrollX + 10, Img(image).ScrollY + 7, 10, 6, colour);
    EXPECT_EQ(PointerInfo.X, Img(image).ScrollX + 5);
    EXPECT_EQ(PointerInfo.Y, Img(image).ScrollY + 3);
    EXPECT_EQ(PointerInfo.Width, 5);
    EXPECT_EQ(PointerInfo.Height, 3);
    EXPECT_EQ(int(PointerInfo.Color[3]), 4);

    // Before its first composite has finished a window shows its rulers and an empty view.
    DirtyRegions[image].Shown = 0;
    DrawWindow(Img(image).Window);
    EXPECT_EQ(Px(Vx(image) + 5, Vy(image) + 5), Window_Color);
    EXPECT_EQ(Px(w.X1 + 3 + 16, w.Y1 + 20 + 12), MakeColor(127, 127, 127));
}

}  // namespace
