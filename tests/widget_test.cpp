// The widget painters at 32 and 16 bits, pixel by pixel against a model that
// applies each lighten and darken pass in turn, clamped and stored in the
// screen format after every pass.
#include "window_testkit.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <string>

namespace {

using namespace wtest;

using RGB = std::array<int, 3>;

// The screen over a rectangle as red, green, blue, changed pass by pass.
class Model {
public:
    // The screen is read here and not again until ExpectScreen, so a model must be built after the
    // background is laid and before the painter runs. Pixels are pushed row by row, the order that
    // Index relies on.
    Model(int x1, int y1, int x2, int y2) : x1_(x1), y1_(y1), x2_(x2), y2_(y2) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) px_.push_back(Read(x, y));
    }
    // The colour is rounded to the screen format at once, so that later passes start from the
    // value a real pixel would hold at 16 bits.
    void Fill(int x1, int y1, int x2, int y2, RGB c) {
        Each(x1, y1, x2, y2, [&](RGB& p) { p = Quantise(c); });
    }
    // Clamping and rounding happen in every pass, so passes can't be summed beforehand. Red 230
    // with +10, +60 and -50 goes 240, 255, 205, while the plain sum would give 250.
    void Pass(int x1, int y1, int x2, int y2, int amount) {
        Each(x1, y1, x2, y2, [&](RGB& p) {
            for (int& v : p) v = std::clamp(v + amount, 0, 255);
            p = Quantise(p);
        });
    }
    // The strips run the full length of their sides in the order top, left, right, bottom, so
    // corners are treated more than once. The pixel at x1,y1 gets a[0] twice; the one at x2,y1
    // gets a[0] and then -d[0]. With clamping a different order could give different corners.
    void Raised(int x1, int y1, int x2, int y2, const int a[3], const int d[3]) {
        for (int i = 0; i < 3; ++i) Pass(x1, y1 + i, x2, y1 + i, a[i]);
        for (int i = 0; i < 3; ++i) Pass(x1 + i, y1, x1 + i, y2, a[i]);
        for (int i = 0; i < 3; ++i) Pass(x2 - i, y1, x2 - i, y2, -d[i]);
        for (int i = 0; i < 3; ++i) Pass(x1, y2 - i, x2, y2 - i, -d[i]);
    }
    // The strip order is that of Raised with the signs exchanged: top and left are darkened by d,
    // right and bottom lightened by a.
    void Inverse(int x1, int y1, int x2, int y2, const int a[3], const int d[3]) {
        for (int i = 0; i < 3; ++i) Pass(x1, y1 + i, x2, y1 + i, -d[i]);
        for (int i = 0; i < 3; ++i) Pass(x1 + i, y1, x1 + i, y2, -d[i]);
        for (int i = 0; i < 3; ++i) Pass(x2 - i, y1, x2 - i, y2, a[i]);
        for (int i = 0; i < 3; ++i) Pass(x1, y2 - i, x2, y2 - i, a[i]);
    }
    // The four lines share their corners, which does no harm here because filling twice with one
    // colour changes nothing. The same overlap in Pass would count twice.
    void Outline(int x1, int y1, int x2, int y2, RGB c) {
        Fill(x1, y1, x2, y1, c);
        Fill(x1, y2, x2, y2, c);
        Fill(x1, y1, x1, y2, c);
        Fill(x2, y1, x2, y2, c);
    }
    // There is no range check: x and y must lie inside the rectangle given to the constructor.
    RGB At(int x, int y) const { return px_[Index(x, y)]; }
    // Every pixel of the model's rectangle against the screen.
    void ExpectScreen(const std::string& what) const {
        // The counter limits the output to three failures for one picture; a wrong colour would
        // otherwise report thousands of pixels.
        int bad = 0;
        for (int y = y1_; y <= y2_; ++y)
            for (int x = x1_; x <= x2_; ++x)
                if (Read(x, y) != At(x, y) && bad++ < 3)
                    ADD_FAILURE() << what << ": pixel " << x << "," << y << " is " << Str(Read(x, y)) << ", expected "
                                  << Str(At(x, y));
    }

    // The round trip through MakeColor and ColorToRgb drops whatever the current depth can't hold.
    // The channels are cut to eight bits first, so they must already be within 0 to 255, which
    // Pass ensures by clamping.
    static RGB Quantise(RGB c) {
        uint8_t r, g, b;
        ColorToRgb(MakeColor(uint8_t(c[0]), uint8_t(c[1]), uint8_t(c[2])), r, g, b);
        return {r, g, b};
    }
    static RGB Read(int x, int y) {
        uint8_t r, g, b;
        ColorToRgb(ScreenGetPixel(x, y), r, g, b);
        return {r, g, b};
    }
    static std::string Str(RGB c) {
        return "(" + std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]) + ")";
    }

private:
    // Both corners belong to the rectangle, hence the + 1 in the row width.
    int x1_, y1_, x2_, y2_;
    std::vector<RGB> px_;
    // For a model of 10,10 to 70,50 a row has 61 pixels, so pixel 20,20 is at 10 * 61 + 10 = 620.
    size_t Index(int x, int y) const { return size_t(y - y1_) * size_t(x2_ - x1_ + 1) + size_t(x - x1_); }
    // The area is cut to the model's rectangle, so a pass may reach beyond it; one that lies
    // wholly outside touches nothing. The callback gets a reference and changes the stored pixel
    // in place.
    void Each(int x1, int y1, int x2, int y2, const std::function<void(RGB&)>& f) {
        for (int y = std::max(y1, y1_); y <= std::min(y2, y2_); ++y)
            for (int x = std::max(x1, x1_); x <= std::min(x2, x2_); ++x) f(px_[Index(x, y)]);
    }
};

RGB RgbOf(uint32_t color) {
    uint8_t r, g, b;
    ColorToRgb(color, r, g, b);
    return {r, g, b};
}

// The parameter is the colour depth in bits, and each test body runs once for each depth. The
// colours are set up anew for every run because they depend on the depth.
class Widget : public ::testing::TestWithParam<int>, public ScreenTest {
protected:
    // The screen is opened first, since MakeColor and the fill need its pixel format.
    void SetUp() override {
        Open(GetParam());
        // A background of known colour under every painter.
        ScreenFillRect(0, 0, ScreenW - 1, ScreenH - 1, MakeColor(90, 100, 110));
        const int16_t light[3] = {60, 30, 15}, dark[3] = {50, 25, 10};
        // Six bytes are three 16-bit amounts, ordered from the outermost line of the bevel
        // inwards.
        std::memcpy(Button_Lighten, light, 6);
        std::memcpy(Button_Darken, dark, 6);
        // Red is close enough to 255 and green to 0 that bevel passes hit both limits: 230 + 10 +
        // 60 is cut to 255, and 20 + 10 - 50 to 0.
        Button_Color = MakeColor(230, 20, 128);
        Button_Highlight = 10;
    }
    void TearDown() override { Close(); }
    // These are the model's copies of the amounts that SetUp writes into Button_Lighten and
    // Button_Darken; a change to one set needs the same change to the other.
    const int bl[3] = {60, 30, 15}, bd[3] = {50, 25, 10};
};

// The model covers a margin of ten pixels around the 20,20 to 60,40 rectangle, so a painter that
// strays outside its area fails as well as one that gets a shade wrong.
TEST_P(Widget, ButtonBevelsClampAfterEveryPass) {
    // Face, pressed button, raised frame and their shadowed forms, each on fresh background.
    struct Case {
        const char* what;
        std::function<void()> paint;
        std::function<void(Model&)> model;
    };
    const RGB face = RgbOf(Button_Color), ring = RgbOf(Button_Color);
    const Case cases[] = {
        {"DrawButtonFace", [] { DrawButtonFace(20, 20, 60, 40); },
         [&](Model& m) {
             // The face colour goes down first, is lightened by Button_Highlight over the whole
             // area, and gets its bevel last. The bevel amounts therefore add to the lit face and
             // not to the raw colour.
             m.Fill(20, 20, 60, 40, face);
             m.Pass(20, 20, 60, 40, 10);
             m.Raised(20, 20, 60, 40, bl, bd);
         }},
        {"DrawRaisedBevel", [] { DrawRaisedBevel(20, 20, 60, 40); }, [&](Model& m) { m.Raised(20, 20, 60, 40, bl, bd); }},
        {"DrawShadowedButton", [] { DrawShadowedButton(20, 20, 60, 40); },
         [&](Model& m) {
             m.Fill(20, 20, 60, 40, face);
             m.Pass(20, 20, 60, 40, 10);
             m.Raised(20, 20, 60, 40, bl, bd);
             // The shadow is two pixels deep and starts two pixels in from the button's corner.
             // The two strips don't overlap: the corner at 61 to 62 by 41 to 42 belongs to the
             // right one, so it is darkened once.
             m.Pass(22, 41, 60, 42, -16);
             m.Pass(61, 22, 62, 42, -16);
         }},
        {"DrawPressedButton", [] { DrawPressedButton(20, 20, 60, 40); },
         [&](Model& m) {
             // Three nested outlines make a ring as thick as the bevel, from 20..60 at i = 0 to
             // 22..58 at i = 2. The inside keeps the background, and the inverse bevel then works
             // on the ring.
             for (int i = 0; i < 3; ++i) m.Outline(20 + i, 20 + i, 60 - i, 40 - i, ring);
             m.Inverse(20, 20, 60, 40, bl, bd);
         }},
        {"DrawRaisedFrame", [] { DrawRaisedFrame(20, 20, 60, 40); },
         [&](Model& m) {
             for (int i = 0; i < 3; ++i) m.Outline(20 + i, 20 + i, 60 - i, 40 - i, ring);
             m.Raised(20, 20, 60, 40, bl, bd);
         }},
        {"DrawRaisedPanel", [] { DrawRaisedPanel(20, 20, 60, 40); },
         [&](Model& m) {
             // The panel uses one set of amounts for lightening and darkening and takes no part in
             // the Button_Lighten and Button_Darken settings.
             const int g[3] = {BevelLarge, ShadeAmount, BevelSmall};
             m.Fill(20, 20, 60, 40, RgbOf(DesktopColor));
             m.Raised(20, 20, 60, 40, g, g);
         }},
    };
    for (const Case& c : cases) {
        // The picture of the previous case must be gone before the model reads the screen in the
        // next line.
        ScreenFillRect(0, 0, 100, 100, MakeColor(90, 100, 110));
        Model m(10, 10, 70, 50);
        c.model(m);
        c.paint();
        m.ExpectScreen(c.what);
    }
    // The literal values hold at 32 bits alone, where nothing is rounded between passes.
    if (GetParam() == 32) {
        // Worked by hand: red 230 + 10 = 240, + 60 (top row) = 255 clamped, - 50 (right column) = 205.
        ScreenFillRect(0, 0, 100, 100, MakeColor(90, 100, 110));
        DrawButtonFace(20, 20, 60, 40);
        EXPECT_EQ(Rgb(60, 20), (std::array<int, 3>{205, 40, 148}));
        // The top and left strips meet here: green goes 20, 30, 90, 150, and blue goes 128, 138,
        // 198 and then 258, cut to 255.
        EXPECT_EQ(Rgb(20, 20), (std::array<int, 3>{255, 150, 255}));   // lightened twice
        EXPECT_EQ(Rgb(40, 30), (std::array<int, 3>{240, 30, 138}));    // the face
    }
}

TEST_P(Widget, SunkenFieldSeparatorAndGroupBox) {
    {
        Model m(10, 10, 80, 40);
        const RGB desk = RgbOf(DesktopColor);
        m.Outline(20, 20, 60, 30, desk);
        // The dark lines stop one pixel short, at x = 59 and y = 29. The corners 60,20 and 20,30
        // are thus lightened and never darkened, while 20,20 is darkened twice and 60,30 lightened
        // twice.
        m.Pass(20, 20, 59, 20, -BevelLarge);
        m.Pass(20, 20, 20, 29, -BevelLarge);
        m.Pass(60, 20, 60, 30, BevelLarge);
        m.Pass(20, 30, 60, 30, BevelLarge);
        // A second outline in the plain desktop colour lies between the shaded edge and the white
        // inside, one pixel further in.
        m.Outline(21, 21, 59, 29, desk);
        m.Fill(22, 22, 58, 28, RgbOf(WhiteColor));
        DrawSunkenField(20, 20, 60, 30);
        m.ExpectScreen("DrawSunkenField");
    }
    {
        // A one-row outline treats its row twice and its ends a third time.
        Model m(10, 50, 80, 60);
        for (int row = 0; row < 2; ++row) {
            // The upper row is darkened and the lower one lightened by the same amount.
            const int a = row == 0 ? -ShadeAmount : ShadeAmount;
            m.Pass(20, 55 + row, 60, 55 + row, a);
            m.Pass(20, 55 + row, 60, 55 + row, a);
            m.Pass(20, 55 + row, 20, 55 + row, a);
            m.Pass(60, 55 + row, 60, 55 + row, a);
        }
        DrawSeparatorLine(20, 60, 55);
        m.ExpectScreen("DrawSeparatorLine");
        if (GetParam() == 32) {
            EXPECT_EQ(Rgb(40, 55), (std::array<int, 3>{30, 40, 50}));
            // The ends get three steps of 30: red 90 - 90 is 0, green 100 - 90 is 10 and blue 110
            // - 90 is 20. The middle of the row gets two steps, which leaves 30, 40, 50.
            EXPECT_EQ(Rgb(20, 55), (std::array<int, 3>{0, 10, 20}));
            EXPECT_EQ(Rgb(40, 56), (std::array<int, 3>{150, 160, 170}));
        }
    }
    {
        Model m(10, 70, 90, 130);
        const int s = ShadeAmount;
        for (int i = 0; i < 1; ++i) {
            // The light outline comes first, one pixel right and down of the dark one. Where they
            // cross, as at 79,75, a pixel is lightened and then darkened again; at 16 bits it is
            // rounded in between, so the order is part of the expected result.
            m.Pass(21, 75, 80, 75, s), m.Pass(21, 120, 80, 120, s), m.Pass(21, 75, 21, 120, s), m.Pass(80, 75, 80, 120, s);
            m.Pass(20, 74, 79, 74, -s), m.Pass(20, 119, 79, 119, -s), m.Pass(20, 74, 20, 119, -s),
                m.Pass(79, 74, 79, 119, -s);
        }
        // The frame's top line is at y = 74, four pixels below the y = 70 passed in. The empty
        // caption leaves that line unbroken.
        DrawGroupBox(20, 70, 80, 120, "");
        m.ExpectScreen("DrawGroupBox");
    }
}

TEST_P(Widget, GradientEndsOneStepShortAndRoundsToEven) {
    // The step is the colour difference divided by the number of columns, not by one less: 255 /
    // 256 here. Column 255 is therefore 254.004 and shows 254, and full white is never reached.
    FillGradient(0, 100, 255, 103, 0, 0, 0, 255, 255, 255);
    for (int x = 0; x < 256; ++x) {
        // With the default rounding mode nearbyint takes halves to the even neighbour. Column 128
        // is exactly 127.5 and becomes 128.
        const int v = int(std::nearbyint(x * 255.0 / 256.0));
        ASSERT_EQ(Px(x, 101), MakeColor(uint8_t(v), uint8_t(v), uint8_t(v))) << "column " << x;
    }
    if (GetParam() == 32) {
        EXPECT_EQ(Rgb(255, 103), (std::array<int, 3>{254, 254, 254}));
        // Column 2 of 0 -> 255 over 4 columns is 127.5: the even neighbour.
        FillGradient(0, 110, 3, 110, 0, 0, 0, 255, 255, 255);
        EXPECT_EQ(Rgb(2, 110), (std::array<int, 3>{128, 128, 128}));
        FillGradient(0, 111, 5, 111, 0, 0, 0, 3, 0, 0);   // steps of 0.5: 0, 0.5, 1, 1.5, 2, 2.5
        std::vector<int> reds;
        for (int x = 0; x < 6; ++x) reds.push_back(Rgb(x, 111)[0]);
        // The halves 0.5, 1.5 and 2.5 go to 0, 2 and 2, which is why 2 appears three times.
        // Rounding halves up would give 0, 1, 1, 2, 2, 3.
        EXPECT_EQ(reds, (std::vector<int>{0, 0, 1, 2, 2, 2}));
    }
}

TEST_P(Widget, WindowFrameTitleBar) {
    const uint8_t bar[3] = {200, 40, 40};
    // Three bytes are copied because the bar colour is held as separate red, green and blue bytes.
    std::memcpy(Window_TitleBarColor1, bar, 3);
    const uint32_t barColor = MakeColor(200, 40, 40);
    // Tool windows fill the bar with colour 1 alone; its rows depend on "Window_TitleLight".
    struct Case {
        int light, top, bottom;
    } cases[] = {{15, 4, 17}, {0, 3, 18}};
    for (const Case& c : cases) {
        Window_TitleLight = int16_t(c.light);
        DrawWindowFrame(100, 100, 300, 200, "", true, FloatingTool, 0);
        EXPECT_EQ(Px(200, 100 + c.top), barColor) << "light " << c.light;
        EXPECT_EQ(Px(200, 100 + c.bottom), barColor) << "light " << c.light;
        // The rows just outside must differ, so together with the two checks above the bar's
        // height is pinned exactly: rows 4 to 17 with light 15, rows 3 to 18 with light 0.
        EXPECT_NE(Px(200, 100 + c.top - 1), barColor) << "light " << c.light;
        EXPECT_NE(Px(200, 100 + c.bottom + 1), barColor) << "light " << c.light;
        // The bar is inset from the left and right sides by as many pixels as from the top.
        EXPECT_EQ(Px(100 + c.top, 110), barColor);
        EXPECT_EQ(Px(300 - c.top, 110), barColor);
    }
    // The frame of the bar: darkened row 3 over the window colour.
    Window_TitleLight = 15;
    DrawWindowFrame(100, 100, 300, 200, "", true, FloatingTool, 0);
    RGB expected = RgbOf(Window_Color);
    // Lowering stops at zero, as in Model::Pass, and the result is rounded to the screen format
    // before the comparison.
    for (int& v : expected) v = std::max(v - 15, 0);
    EXPECT_EQ(Rgb(200, 103), Model::Quantise(expected));

    // With both boxes the title is shortened so that it ends before x2 - 33.
    const std::string title(60, 'W');
    DrawWindowFrame(100, 100, 300, 200, title, true, CloseBox | MinimizeBox, 0);
    // It stays -1 if no title pixel is found, and then the lower bound below fails.
    int rightmost = -1;
    // The search runs to x = 270, just past the limit of 267, so a title that is too long is
    // noticed while the marks from x = 274 on are left out.
    for (int y = 104; y <= 117; ++y)
        for (int x = 100; x < 300 - 29; ++x)
            if (Px(x, y) == Window_TitleColor) rightmost = std::max(rightmost, x);
    // The lower bound of 247 leaves 20 pixels for what no longer fits, so a title cut far too
    // short fails too.
    EXPECT_GT(rightmost, 300 - 33 - 20) << "the shortened title reaches towards the limit";
    EXPECT_LE(rightmost, 300 - 33);
    // The close box cross and the minimise mark in "TextColor".
    EXPECT_EQ(Px(300 - 13, 108), TextColor);
    // This point is five pixels right and down of 287,108, on the same diagonal of the cross.
    EXPECT_EQ(Px(300 - 8, 113), TextColor);
    EXPECT_EQ(Px(300 - 26, 113), TextColor);
    DrawWindowFrame(100, 100, 300, 200, "", true, MinimizeBox | RolledUpMark, 0);
    EXPECT_EQ(Px(300 - 24, 108), TextColor) << "rolled up: the mark moves up";
    EXPECT_NE(Px(300 - 24, 113), TextColor);
}

TEST_P(Widget, SliderThumbRoundsHalvesToEven) {
    struct Case {
        int value, min, max, x1, x2, offset;
    } cases[] = {
        {50, 0, 100, 10, 110, 50},    // 50 x 1.01 = 50.5 -> 50
        {100, 0, 100, 10, 109, 100},
        {0, -20, 20, 10, 109, 50},
        {3, 0, 10, 10, 109, 30},
    };
    // The offset is (value - min) * (x2 - x1 + 1) / (max - min), rounded with halves to even. For
    // 0 in -20..20 over 100 columns that is 20 * 100 / 40 = 50. At the maximum it equals the full
    // width, so the thumb's middle lies one column past x2.
    for (const Case& c : cases) {
        EXPECT_EQ(SliderOffset(c.x1, c.x2, c.value, c.min, c.max), c.offset) << c.value;
        ScreenFillRect(0, 0, 200, 100, MakeColor(90, 100, 110));
        DrawSlider(int16_t(c.x1), int16_t(c.x2), 50, c.value, c.min, c.max);
        // The thumb's middle column keeps the button face; its neighbours are bevelled.
        RGB faceLit = RgbOf(Button_Color);
        // The same lightening by 10 that a button face gets, cut at 255.
        for (int& v : faceLit) v = std::min(v + 10, 255);
        faceLit = Model::Quantise(faceLit);
        EXPECT_EQ(Rgb(c.x1 + c.offset, 52), faceLit) << c.value;
        EXPECT_NE(Rgb(c.x1 + c.offset - 3, 52), faceLit) << c.value;
    }
    // Equal limits would mean a division by zero in the formula, so the result is fixed at 0.
    EXPECT_EQ(SliderOffset(10, 110, 5, 7, 7), 0) << "an empty range has no travel";
}

// The 30 pixels outside the track are 15 at each end, so positions start at 15 and the track ends
// before 115. At the maximum the thumb touches that end: 48 + 67 and 105 + 10 are both 115.
TEST_P(Widget, ScrollBarThumb) {
    // A horizontal bar 130 pixels long has a track of 100.
    struct Case {
        int p, min, max, start, length;
    } cases[] = {
        {0, 0, 999, 15, 10},       // 1000 positions: the minimum thumb
        {999, 0, 999, 105, 10},
        {0, 0, 9, 15, 67},         // 10 positions: two thirds of the track
        {9, 0, 9, 48, 67},
        {50, 0, 99, 32, 67},       // 50 / (99 / 33) = 16.7 -> 17
        {0, 0, 199, 15, 50},       // 200 positions: half the track
        {100, 0, 199, 40, 50},     // 100 / (199 / 50) = 25.1 -> 25
    };
    // The start is 15 plus the position divided by max / (track - length). For 9 of 0..9 with
    // length 67 that is 9 / (9 / 33) = 33, hence 48.
    for (const Case& c : cases) {
        const ScrollThumb t = ScrollBarThumb(0, 129, c.p, c.min, c.max);
        EXPECT_TRUE(t.shown);
        EXPECT_EQ(t.start, c.start) << c.p << " of " << c.min << ".." << c.max;
        EXPECT_EQ(t.length, c.length) << c.p << " of " << c.min << ".." << c.max;
    }
    EXPECT_FALSE(ScrollBarThumb(0, 129, 5, 0, 4).shown) << "position above the maximum";
    EXPECT_FALSE(ScrollBarThumb(0, 129, 0, 3, 3).shown) << "no range";
    // A bar from 0 to 30 is 31 pixels long, which leaves a track of one pixel.
    EXPECT_FALSE(ScrollBarThumb(0, 30, 0, 0, 10).shown) << "a track too short for a thumb";

    // Painted: the track before the thumb darkened by 50 inside, the thumb's inside untouched.
    const int x1 = 50, y1 = 200, x2 = 50 + 129, y2 = 215;
    DrawScrollBar(x1, y1, x2, y2, 9, 0, 9);
    const RGB bg = Model::Quantise({90, 100, 110});
    RGB track = bg;
    // No clamping is needed, because the background's channels are all well above 50.
    for (int& v : track) v -= 50;
    // Position 9 of 0..9 puts the thumb at offset 48, so offset 47 is the last column of track
    // before it and 68 lies inside the thumb.
    EXPECT_EQ(Rgb(x1 + 47, y1 + 7), Model::Quantise(track));
    EXPECT_EQ(Rgb(x1 + 48 + 20, y1 + 7), bg);
    EXPECT_EQ(Px(x1 + 7, y1 + 7), 0u) << "the left arrow";
    EXPECT_EQ(Px(x2 - 7, y1 + 7), 0u) << "the right arrow";
    // Vertical bars and degenerate ones paint without a thumb computation failing.
    DrawScrollBar(300, 50, 315, 300, 5, 0, 20);
    EXPECT_EQ(Px(307, 57), 0u) << "the up arrow";
    DrawScrollBar(400, 50, 420, 60, 0, 0, 10);
    DrawScrollBar(400, 70, 401, 71, 0, 0, 10);
}

TEST_P(Widget, OptionMarksAndTitlePictures) {
    DrawOptionMark(100, 100, "Choice", false, 0);
    const RGB corner = Rgb(100, 100);
    EXPECT_EQ(corner, Model::Quantise({90, 100, 110})) << "the mark's corners are transparent";
    // The mark's 10 by 10 pixels are kept so that the checked form, drawn at the same place, can
    // be compared with them.
    std::vector<uint32_t> off;
    for (int y = 100; y < 110; ++y)
        for (int x = 100; x < 110; ++x) off.push_back(Px(x, y));
    DrawOptionMark(100, 100, "Choice", true, 0);
    std::vector<uint32_t> on;
    for (int y = 100; y < 110; ++y)
        for (int x = 100; x < 110; ++x) on.push_back(Px(x, y));
    EXPECT_NE(on, off);
    // Pixels in the text colour are counted from x = 114, to the right of the mark, so the mark
    // itself can't pass for the caption.
    int caption = 0;
    for (int y = 100; y < 112; ++y)
        for (int x = 114; x < 160; ++x) caption += Px(x, y) == Window_TextColor;
    EXPECT_GT(caption, 10);

    // An icon moves the title 12 pixels right.
    auto leftmost = [&] {
        // Columns form the outer loop, so the first hit is the leftmost pixel of the title
        // whatever its row.
        for (int x = 100; x < 300; ++x)
            for (int y = 104; y <= 117; ++y)
                if (Px(x, y) == Window_TitleColor) return x;
        return -1;
    };
    DrawWindowFrame(100, 100, 300, 200, "Image", true, 0, 0);
    const int plain = leftmost();
    DrawWindowFrame(100, 100, 300, 200, "Image", true, 0, 1);
    // A title that isn't drawn can't pass, because leftmost would return -1 both times and -1 is
    // not -1 + 12.
    EXPECT_EQ(leftmost(), plain + 12);
    EXPECT_NE(Px(110, 110), Px(110, 150)) << "the picture is drawn";
}

TEST_P(Widget, TrackButtonPressRestoresTheScreen) {
    // The tool window covers the button from x = 140 on, so restoring has to bring back pixels of
    // both windows. The press at 110,90 is on the uncovered part.
    const uint16_t w = AddWindow(50, 50, 300, 250, "Dialog", 0);
    const uint16_t t = AddWindow(140, 60, 260, 110, "Tool", FloatingTool);
    RedrawScreen();
    DrawButtonFace(100, 80, 180, 100);   // partly under the tool window
    // The snapshot is taken after the button is drawn, as the unpressed button is what must come
    // back.
    const auto before = Snapshot();
    ClickWindow = w;
    struct Case {
        int releaseX, releaseY;
        bool inside;
    } cases[] = {{500, 400, false}, {120, 90, true}};
    for (const Case& c : cases) {
        vgmem::Move(110, 90);
        vgmem::Press(vgmem::ButtonLeft);
        ASSERT_TRUE(MouseButtonDown(LeftButton));
        vgmem::Move(c.releaseX, c.releaseY);
        // The button is already up when TrackButtonPress is called, so it doesn't wait for input.
        // Its result depends on where the release happened: 500,400 is outside, 120,90 inside.
        vgmem::Release(vgmem::ButtonLeft);
        EXPECT_EQ(TrackButtonPress(100, 80, 180, 100), c.inside);
        // The comparison is made inside EXPECT_TRUE, so a failure prints the message and not two
        // whole screens.
        EXPECT_TRUE(Snapshot() == before) << "the screen is as it was";
    }
    ClickWindow = 0;
    (void)t;
}

TEST_P(Widget, PushButtonBodiesAndCaption) {
    const RGB face = RgbOf(Button_Color);
    // The parts build on each other in the painter's order: face, bevel, shadow. Without the face
    // the bevel shades the background directly.
    auto body = [&](Model& m, bool withFace, bool shadow) {
        if (withFace) {
            m.Fill(20, 20, 80, 40, face);
            m.Pass(20, 20, 80, 40, 10);
        }
        m.Raised(20, 20, 80, 40, bl, bd);
        if (shadow) {
            m.Pass(22, 41, 80, 42, -16);
            m.Pass(81, 22, 82, 42, -16);
        }
    };
    // Bit 0x10 leaves out the shadow and bit 0x20 the face. They work independently, as 0x30
    // shows.
    struct Case {
        uint16_t flags;
        bool face, shadow;
    } cases[] = {{0, true, true}, {0x10, true, false}, {0x20, false, true}, {0x30, false, false}};
    for (const Case& c : cases) {
        ScreenFillRect(0, 0, 120, 80, MakeColor(90, 100, 110));
        Model m(10, 10, 100, 60);
        body(m, c.face, c.shadow);
        DrawPushButton(20, 20, 80, 40, "", 0, c.flags);
        m.ExpectScreen("DrawPushButton flags " + std::to_string(c.flags));
    }
    // Flag 8: a black outline one pixel outside.
    DrawPushButton(20, 20, 80, 40, "", 0, 8 | 0x10);
    EXPECT_EQ(Px(19, 30), 0u);
    // The outline runs from 19,19 to 81,41, so this is its top right corner.
    EXPECT_EQ(Px(81, 19), 0u);

    // The caption: centred, left or right aligned, in its colour or grey when disabled.
    const uint32_t ink = MakeColor(0, 255, 0);
    // A reference string at a known origin shows where the ink of "OK" lies relative to that
    // origin. Glyphs can have blank columns and rows at their edges, so text coordinates alone
    // don't tell which pixels are coloured.
    SelectFont(1);
    ScreenFillRect(0, 300, 200, 330, MakeColor(90, 100, 110));
    DrawString(100, 305, "OK", ink);
    int offset = -1, inkRight = -1, top = -1;
    for (int x = 90; x < 140 && offset < 0; ++x)
        for (int y = 300; y < 330; ++y)
            if (Px(x, y) == ink) {
                offset = x - 100;
                break;
            }
    // This scan goes from right to left and so stops at the last inked column.
    for (int x = 140; x >= 90 && inkRight < 0; --x)
        for (int y = 300; y < 330; ++y)
            if (Px(x, y) == ink) {
                inkRight = x - 100;
                break;
            }
    for (int y = 300; y < 330 && top < 0; ++y)
        for (int x = 90; x < 140; ++x)
            if (Px(x, y) == ink) {
                top = y - 305;
                break;
            }
    // If no ink was found the measurements are still -1 and the comparisons below would mean
    // nothing, so the test ends here.
    ASSERT_GE(offset, 0);
    const int width = TextWidth("OK");
    // The button is 61 pixels wide. Centred text starts at 20 + 30 - width / 2 with both halves
    // rounded down; flag 2 puts it at 26, and flag 4 makes it end five pixels before the right
    // edge.
    struct Text {
        uint16_t flags;
        int x;
        uint32_t color;
    } texts[] = {{0, 20 + 61 / 2 - width / 2, ink}, {2, 26, ink}, {4, 80 - 5 - width, ink},
                 {0x8000, 20 + 61 / 2 - width / 2, DesktopColor}};
    for (const Text& t : texts) {
        ScreenFillRect(0, 0, 120, 80, MakeColor(90, 100, 110));
        DrawPushButton(20, 20, 80, 40, "OK", ink, t.flags);
        int left = -1, right = -1, first = -1;
        for (int y = 0; y < 80; ++y)
            for (int x = 0; x < 120; ++x)
                if (Px(x, y) == t.color) {
                    // Rows are the outer loop here, so the leftmost pixel needs a minimum over all
                    // rows, while the first hit already gives the top row.
                    if (left < 0 || x < left) left = x;
                    right = std::max(right, x);
                    if (first < 0) first = y;
                }
        EXPECT_EQ(left, t.x + offset) << "flags " << t.flags;
        EXPECT_EQ(right, t.x + inkRight) << "flags " << t.flags;
        // The height of 21 gives 20 + 10 - 5 = 25 as the text's y, to which the reference's blank
        // rows are added.
        EXPECT_EQ(first, 20 + 21 / 2 - 5 + top) << "flags " << t.flags;
    }
}

// The whole set runs at both depths; at 16 bits the tests guarded by GetParam() == 32 skip their
// literal values.
INSTANTIATE_TEST_SUITE_P(Depths, Widget, ::testing::Values(32, 16));

}  // namespace
