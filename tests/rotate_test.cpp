// Rotation of a layer by a free angle: the bilinear weights with the fraction rule at
// angle 0, a quarter turn's size, place and direction, the layer's own pixels whatever
// is being edited, and the single undo step.
#include "imagekit.h"

#include <array>
#include <cmath>
#include <cstring>
#include <vector>
#include "gui/display.h"
#include "gui/vg.h"
#include "gui/window.h"
#include "image/newfile.h"
#include "image/rotate.h"
#include "vidgate/vgmem.h"
#include "image/undo.h"

namespace {

template <class T>
T V(T v) {
    return v;
}

uint8_t* Bytes(BlockHandle h) { return static_cast<uint8_t*>(BlockTable[h].memory); }

class RotateAngleTest : public itest::UndoImageTest {
protected:
    void SetUp() override {
        UndoImageTest::SetUp();
        PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 10, g = 20, b = 30; };
    }
    void TearDown() override {
        UndoImageTest::TearDown();
    }
    // Layer 2 of w x h at (x, y) with R = f(column), G = g(row), opaque.
    uint16_t Make(int w, int h, int x, int y, int rStep, int gStep) {
        const uint16_t n = CreateImage(200, 200, 72, "R", 2);
        NewLayer(n, w, h, 0, 0, 0, 0);
        LayerRecord& l = Img(n).Layer(2);
        l.X = x, l.Y = y;
        uint8_t* p = Bytes(l.PixelBlock);
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                uint8_t* q = p + (j * w + i) * 4;
                q[0] = uint8_t(rStep * i + 50 * j * (gStep == 0)), q[1] = uint8_t(gStep * j), q[2] = 0, q[3] = 0;
            }
        return n;
    }
    std::array<int, 4> At(uint16_t n, int x, int y) {
        Pixel p;
        GetLayerPixel(n, 2, x, y, p);
        return {p.R, p.G, p.B, p.T};
    }
};

TEST_F(RotateAngleTest, AngleZeroStillResamplesWithTheFractionRule) {
    // R = 10 column + 50 row: every fraction is 0, taken as 0.4, so each pixel is
    // 0.36 p00 + 0.24 p01 + 0.24 p10 + 0.16 p11; outside is (10, 20, 30) fully clear.
    const uint16_t n = Make(3, 2, 5, 5, 10, 0);
    ApplyLayerRotation(n, 2, 0, 0, 0);
    const LayerRecord& l = Img(n).Layer(2);
    EXPECT_EQ((std::array<int, 4>{l.X, l.Y, l.Width, l.Height}), (std::array<int, 4>{5, 5, 3, 2}));
    struct Case {
        int x, y;
        std::array<int, 4> p;
    };
    const Case cases[] = {
        {0, 0, {24, 0, 0, 0}},        // 0.24 x 50 + 0.24 x 10 + 0.16 x 60
        {2, 0, {28, 8, 12, 102}},     // 7.2 + 16.8 + 2.4 + 1.6; 0.4 x 20; 0.4 x 30; 0.4 x 255
        {0, 1, {36, 8, 12, 102}},     // 18 + 14.4 + 2.4 + 1.6 = 36.4
        {2, 1, {32, 13, 19, 163}},    // 0.36 x 70 + 0.64 x 10 = 31.6; 12.8; 19.2; 163.2
    };
    for (const Case& c : cases) EXPECT_EQ(At(n, 5 + c.x, 5 + c.y), c.p) << c.x << "," << c.y;
    EXPECT_EQ(UndoOperation(n), "rotate");
}

TEST_F(RotateAngleTest, QuarterTurnIsClockwiseAboutTheLayersCentre) {
    // 100 x 50 at 0, 0: turned it is 50 x 100 at 25, -25, image point (25 + x, -25 + y)
    // reading the old pixel (y, 50 - x). The quarter turn's source places are whole
    // numbers, so both fractions are taken as 0.4 and each pixel blends that one with its
    // right, lower and diagonal neighbours (outside: (10, 20, 30) fully clear).
    const uint16_t n = Make(100, 50, 0, 0, 1, 1);
    ApplyLayerRotation(n, 2, 90, 0, 0);
    const LayerRecord& l = Img(n).Layer(2);
    const int32_t x = l.X, y = l.Y, w = l.Width, h = l.Height;
    EXPECT_GE(x, 25);
    EXPECT_LE(x + w, 75);
    EXPECT_GE(w, 49);
    EXPECT_EQ(y, -25);
    EXPECT_EQ(h, 100);
    for (int j : {0, 10, 57, 99})
        for (int i : {1, 2, 30, 49}) {
            auto old = [](int c, int r) {
                return c >= 0 && c < 100 && r >= 0 && r < 50 ? std::array<double, 4>{double(c), double(r), 0, 0}
                                                             : std::array<double, 4>{10, 20, 30, 255};
            };
            const int c = j, r = 50 - i;
            std::array<int, 4> want;
            for (int k = 0; k < 4; ++k)
                want[k] = int(std::nearbyint(0.36 * old(c, r)[k] + 0.24 * old(c, r + 1)[k] + 0.24 * old(c + 1, r)[k] +
                                             0.16 * old(c + 1, r + 1)[k]));
            EXPECT_EQ(At(n, 25 + i, -25 + j), want) << i << "," << j;
        }
    // Two of them worked out: (1, 0) blends (0, 49) and (1, 49) with two outside places.
    EXPECT_EQ(At(n, 26, -25), (std::array<int, 4>{4, 37, 12, 102}));
    EXPECT_EQ(At(n, 26, 74), (std::array<int, 4>{42, 30, 19, 163}));   // 0.36 x 49 + 0.64 x 20
}

TEST_F(RotateAngleTest, ReadsTheLayerWhateverIsEditedAndUndoesInOneStep) {
    const uint16_t n = Make(20, 10, 30, 40, 7, 9);
    LayerRecord& l = Img(n).Layer(2);
    BlockHandle m = 0;
    AllocBlock(m, 200);
    for (int i = 0; i < 200; ++i) Bytes(m)[i] = uint8_t(i);
    l.MaskBlock = m, l.HasMask = 1, l.MaskEnabled = 1;
    const std::vector<uint8_t> px(Bytes(l.PixelBlock), Bytes(l.PixelBlock) + 800), mask(Bytes(m), Bytes(m) + 200);
    // Edited through the mask, the turn still resamples the pixels; the mask is sampled
    // without interpolation.
    Img(n).EditTarget = 1;
    ApplyLayerRotation(n, 2, 0, 0, 0);
    // R: 0.24 x 7 + 0.16 x 7 = 2.8; G: 0.24 x 9 + 0.16 x 9 = 3.6.
    EXPECT_EQ(At(n, 30, 40), (std::array<int, 4>{3, 4, 0, 0}));
    EXPECT_EQ(Bytes(Img(n).Layer(2).MaskBlock)[21], 21);
    ApplyLayerRotation(n, 2, 30, 0, 0);
    EXPECT_EQ(UndoCount(n), 2);
    UndoStep(n);
    UndoStep(n);
    const LayerRecord& back = Img(n).Layer(2);
    EXPECT_EQ((std::array<int, 4>{back.X, back.Y, back.Width, back.Height}), (std::array<int, 4>{30, 40, 20, 10}));
    EXPECT_EQ(std::vector<uint8_t>(Bytes(back.PixelBlock), Bytes(back.PixelBlock) + 800), px);
    EXPECT_EQ(std::vector<uint8_t>(Bytes(back.MaskBlock), Bytes(back.MaskBlock) + 200), mask);
}

}  // namespace

namespace {

class RotateOutlineTest : public itest::ImageTest {};

std::vector<uint32_t> Frame(int x1, int y1, int x2, int y2) {
    std::vector<uint32_t> v;
    for (int y = y1; y <= y2; ++y)
        for (int x = x1; x <= x2; ++x) v.push_back(vgmem::FramePixel(x, y));
    return v;
}

TEST_F(RotateOutlineTest, OutlineIsTakenAwayExactlyAndNothingIsKeptOffScreen) {
    for (int y = 0; y < 200; ++y)
        for (int x = 0; x < 200; ++x) ScreenPutPixelClipped(x, y, uint32_t((x * 7) ^ (y * 13)));
    const std::vector<uint32_t> before = Frame(0, 0, 199, 199);
    RotateOutline o{};
    o.cx = 100, o.cy = 80;
    const int32_t xs[4] = {60, 140, 140, 60}, ys[4] = {60, 60, 100, 100};
    for (int k = 0; k < 4; ++k) o.x[k] = xs[k], o.y[k] = ys[k];
    DrawRotateOutline(o, 30 * 3.14159265358979323846 / 180);
    // A positive angle turns clockwise on the screen (y grows downward): the top-left
    // corner moves right and up.
    EXPECT_GT(o.rx[0], 60);
    EXPECT_LT(o.ry[0], 60);
    EXPECT_NE(Frame(0, 0, 199, 199), before) << "the dashed sides are drawn";
    EraseRotateOutline();
    EXPECT_EQ(Frame(0, 0, 199, 199), before);
    // Wholly off the screen: nothing is saved, and taking it away changes nothing.
    for (int k = 0; k < 4; ++k) o.x[k] = xs[k] - 5000, o.y[k] = ys[k] - 5000;
    o.cx -= 5000, o.cy -= 5000;
    DrawRotateOutline(o, 0.3);
    EraseRotateOutline();
    EXPECT_EQ(Frame(0, 0, 199, 199), before);
}

}  // namespace

namespace {

// The command's own loop on the memory backend, driven by queued clicks.
class RotateCommand : public RotateAngleTest {
protected:
    int32_t cox = 0, coy = 0;   // screen place of the client origin of the command's tool window
    int32_t originX = 0, originY = 0;
    uint16_t Open(uint16_t n) {
        vgmem::Reset();
        BlockHandle view = 0;
        AllocBlock(view, 200 * 200 * BytesPerPixel);
        Img(n).ViewBlock = view;
        const uint16_t w = OpenImageWindow(n, 1);
        const WindowRecord& r = WindowTable[w];
        originX = r.X1 + 19, originY = r.Y1 + 36;
        int32_t x1 = r.X1 - 10, y1 = r.Y1 - 25, x2 = x1 + 245, y2 = y1 + 50;
        ClampToDesktop(x1, y1, x2, y2);
        uint16_t probe = AddWindow(x1, y1, x2, y2, "Rotate", FloatingTool);
        int32_t rr, bb;
        GetClientArea(probe, cox, coy, rr, bb);
        RemoveWindow(probe);
        cox += x1, coy += y1;   // the origin is given within the window
        return w;
    }
    void Click(int x, int y, const char* which = "left") {
        vgmem::RunScriptLine("wait 300");
        vgmem::RunScriptLine(std::string("click ") + which + " " + std::to_string(cox + x) + " " + std::to_string(coy + y));
    }
    void TearDown() override {
        while (vgmem::Pending()) VgPoll();
        vgmem::Reset();
        RotateAngleTest::TearDown();
    }
};

TEST_F(RotateCommand, ButtonsStepTheAngleAndOkTurnsTheLayer) {
    const uint16_t n = Make(20, 10, 30, 40, 7, 9);
    const uint16_t twin = Make(20, 10, 30, 40, 7, 9);
    Open(n);
    Click(130, 13);   // ">" : 10
    Click(130, 13);   // ">" : 20
    Click(110, 13);   // "<" : 10
    Click(170, 13);   // OK
    Click(5, 5, "right");   // ends the loop should OK be missed
    RotateLayerByAngle(n);
    EXPECT_EQ(RotateAngle, 10);
    EXPECT_EQ(RotateWindow, 0);
    EXPECT_EQ(UndoOperation(n), "rotate");
    ApplyLayerRotation(twin, 2, 10, originX, originY);
    const LayerRecord& a = Img(n).Layer(2);
    const LayerRecord& b = Img(twin).Layer(2);
    EXPECT_EQ((std::array<int, 4>{a.X, a.Y, a.Width, a.Height}), (std::array<int, 4>{b.X, b.Y, b.Width, b.Height}));
    const int32_t size = a.Width * a.Height * 4;
    EXPECT_EQ(std::vector<uint8_t>(Bytes(a.PixelBlock), Bytes(a.PixelBlock) + size),
              std::vector<uint8_t>(Bytes(b.PixelBlock), Bytes(b.PixelBlock) + size));
}

TEST_F(RotateCommand, RightClickCancelsWithoutAnyChange) {
    const uint16_t n = Make(20, 10, 30, 40, 7, 9);
    Open(n);
    const std::vector<uint8_t> px(Bytes(Img(n).Layer(2).PixelBlock), Bytes(Img(n).Layer(2).PixelBlock) + 800);
    Click(130, 13);
    Click(5, 5, "right");
    RotateLayerByAngle(n);
    EXPECT_EQ(RotateWindow, 0);
    EXPECT_EQ(UndoCount(n), 0);
    const LayerRecord& l = Img(n).Layer(2);
    EXPECT_EQ((std::array<int, 4>{l.X, l.Y, l.Width, l.Height}), (std::array<int, 4>{30, 40, 20, 10}));
    EXPECT_EQ(std::vector<uint8_t>(Bytes(l.PixelBlock), Bytes(l.PixelBlock) + 800), px);
}

}  // namespace
