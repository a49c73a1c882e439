// The text tool driven by queued events on a memory screen with "DejaVu Sans" from
// fontconfig: the glyphs in the new layer at two sizes against the gateway's own
// coverage bitmaps, kerning, leading and a size change moving the pen, Backspace,
// an unrenderable key, the font "none", and Esc with and without undo steps.
#include "imagekit.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "gui/vg.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/colour.h"
#include "paint/loaders.h"
#include "paint/mouse.h"
#include "paint/texttool.h"
#include "paint/tools.h"
#include "platform/vidgate/vgmem.h"
#include "win32/win32.h"

namespace {

using namespace itest;
using Px4 = std::array<int, 4>;

constexpr const char* Face = "DejaVu Sans";
constexpr int ImageW = 200, ImageH = 140;
const Px4 Clear{255, 255, 255, 255};

std::string Move(int x, int y) { return "move " + std::to_string(x) + " " + std::to_string(y); }

// What the layer should hold: glyphs placed as the tool places them, from the
// gateway's coverage bitmaps.
struct Expected {
    int x0, y0;                                   // layer position
    std::vector<Px4> px;
    explicit Expected(int lx, int ly) : x0(lx), y0(ly), px(size_t(ImageW) * ImageH, Clear) {}
    // The glyph with its origin at pen (x, y): the base line is the pen row, so the
    // last row of a capital lies on it. Returns the advance.
    int Put(int size, int code, int x, int y, Px4 colour) {
        const intptr_t f = VgCreateFont(Face, size, 0);
        EXPECT_NE(f, 0);
        VgGlyph g{};
        EXPECT_NE(VgRenderGlyph(f, code, g), 0);
        for (int i = 0; i < g.rows; ++i)
            for (int j = 0; j < g.width; ++j) {
                const int lx = x + g.xOffset + j - x0, ly = y + 1 - g.yOffset + i - y0;
                if (lx < 0 || ly < 0 || lx >= ImageW || ly >= ImageH) continue;
                px[size_t(ly) * ImageW + lx] = {colour[0], colour[1], colour[2], 255 - g.bitmap[i * g.pitch + j]};
            }
        const int advance = g.advance;
        VgFreeFont(f);
        return advance;
    }
};

class TextTool : public ImageTest {
protected:
    uint16_t n = 0, w = 0;
    int16_t savedUndoSteps = 0, savedSize = 0, savedAlign = 0;
    PaintColor savedFore;
    int faceIndex = 0;
    void SetUp() override {
        ImageTest::SetUp();
        savedUndoSteps = UndoSteps, savedSize = TextSize, savedAlign = TextAlignment;
        UndoSteps = 32;
        savedFore = ForegroundColor;
        InitToolSelection();
        InitUndo();
        InitCompositor();
        ControlPainter = PaintControlList;
        ImageWindowMouse = ImageMousePress;
        TextToolProc = RunTextTool;
        CurrentTool = ToolText;
        ForegroundColor = PaintColor{200, 30, 40};
        TextSize = 24;
        // Only the test face in the list: the font drop-down's item 2.
        FreeFontNames();
        LoadFontNames();
        for (int i = 1; i <= FontCount; ++i)
            if (FontList[i] && FontList[i]->FaceName.View() == Face) faceIndex = i;
        if (faceIndex != 0) {
            std::swap(FontList[1], FontList[faceIndex]);
            for (int i = 2; i <= FontCount; ++i) delete FontList[i], FontList[i] = nullptr;
            FontCount = 1;
        }
        n = CreateImage(ImageW, ImageH, 72, "text", 2);
        ASSERT_NE(n, 0);
        w = OpenImageWindow(n, 1);
        ASSERT_NE(w, 0);
        ActivateWindow(w);
        RenderNewImage(n);
        vgmem::Reset();
        LastClickTick = 0;
    }
    void TearDown() override {
        vgmem::Reset();
        while (MouseButtonDown(LeftButton)) {}
        while (KeyPressed()) ReadKey();
        ImageWindowMouse = nullptr;
        TextToolProc = nullptr;
        FreeFontNames();
        UndoSteps = savedUndoSteps, TextSize = savedSize, TextAlignment = savedAlign;
        ForegroundColor = savedFore;
        InitToolSelection();
        for (int k = 1; k <= kMaxImages; ++k) DiscardUndo(uint16_t(k));
        ImageTest::TearDown();
    }
    bool HaveFace() const { return faceIndex != 0; }
    ImageSlot& S() { return Img(n); }
    int32_t SX(int32_t x) const { return WindowTable[w].X1 + 19 + x; }
    int32_t SY(int32_t y) const { return WindowTable[w].Y1 + 36 + y; }
    // Where the Text window opens: its client origin on the screen.
    void TextClient(int32_t& cx, int32_t& cy) const {
        const WindowRecord& r = WindowTable[w];
        int32_t x1 = r.X2 - 40, y1 = r.Y1 - 20, x2 = x1 + 258, y2 = y1 + 118;
        ClampToDesktop(x1, y1, x2, y2);
        cx = x1 + 3, cy = y1 + 19;
    }
    std::vector<std::string> script;
    void Line(const std::string& s) { script.push_back(s); }
    // A click in polls of its own, apart from the keys before it.
    void Click(int32_t x, int32_t y) {
        Line("wait 100");
        Line(Move(x, y));
        Line("down left");
        Line("up left");
        Line("wait 300");
    }
    // Chooses the test face from the font drop-down: the popup's second row.
    void ChooseFace() {
        int32_t cx, cy;
        TextClient(cx, cy);
        Click(cx + 40, cy + 14);
        const int32_t popupY = cy + 23 + 1;
        Line(Move(cx + 30, popupY + 8 + 15 + 4));
        Line("wait 100");
        Line("down left");
        Line("up left");
        Line("wait 300");
    }
    // Types a number into a spin field of the Text window (client rectangle x1, y1).
    void SetField(int16_t x1, int16_t y1, const std::string& value) {
        int32_t cx, cy;
        TextClient(cx, cy);
        Click(cx + x1 + 8, cy + y1 + 8);
        Line("key end");
        Type("\b\b\b\b" + value + "\r");
    }
    void Size(const std::string& v) { SetField(217, 6, v); }
    void Kerning(const std::string& v) { SetField(140, 28, v); }
    void Leading(const std::string& v) { SetField(140, 48, v); }
    void Type(const std::string& text) {
        for (unsigned char c : text)
            Line(c == '\r' ? "key enter" : c == 8 ? "key backspace" : c == ' ' ? "key space" : std::string("key ") + char(c));
    }
    // Presses at image pixel (x, y) with the text tool and runs the script; Esc ends it.
    void Run(int32_t x, int32_t y) {
        vgmem::Move(SX(x), SY(y));
        vgmem::Press(1);
        while (vgmem::Pending() > 0) MouseButtonDown(LeftButton);
        vgmem::RunScriptLine("wait 30");
        vgmem::Release(1);
        for (const std::string& s : script) ASSERT_TRUE(vgmem::RunScriptLine(s)) << s;
        vgmem::RunScriptLine("key escape");
        script.clear();
        ImageMousePress(int16_t(16 + x), int16_t(16 + y));
        EXPECT_EQ(TextWindow, 0);
    }
    Px4 At(uint16_t layer, int x, int y) {
        Pixel p{};
        GetLayerPixel(n, layer, x, y, p);
        return P(p);
    }
    // Every pixel of the text layer against what is expected; the first mismatch reported.
    void ExpectLayer(uint16_t layer, const Expected& e) {
        const LayerRecord& l = S().Layer(layer);
        const int lx = l.X, ly = l.Y, lw = l.Width, lh = l.Height;
        ASSERT_EQ(lx, e.x0);
        ASSERT_EQ(ly, e.y0);
        ASSERT_EQ(lw, ImageW);
        ASSERT_EQ(lh, ImageH);
        int wrong = 0;
        for (int y = 0; y < lh; ++y)
            for (int x = 0; x < lw; ++x) {
                const Px4 got = At(layer, lx + x, ly + y), want = e.px[size_t(y) * ImageW + x];
                if (got != want && wrong++ < 3)
                    ADD_FAILURE() << "layer pixel " << x << "," << y << ": " << got[0] << " " << got[1] << " " << got[2]
                                  << " " << got[3] << " want " << want[0] << " " << want[1] << " " << want[2] << " "
                                  << want[3];
            }
        EXPECT_EQ(wrong, 0);
    }
};

const Px4 Red{200, 30, 40, 0};

TEST_F(TextTool, GlyphsLandInANewTextLayerAtTheirBaseLine) {
    if (!HaveFace()) GTEST_SKIP() << Face << " is not installed";
    for (int size : {24, 48}) {
        SCOPED_TRACE(size);
        TextSize = int16_t(size);
        const int x = 20, y = 70;
        ChooseFace();
        Type("Hg");
        const uint16_t layersBefore = S().LayerCount;
        Run(x, y);
        ASSERT_EQ(int(S().LayerCount), layersBefore + 1);
        const uint16_t layer = S().CurrentLayer;
        EXPECT_EQ(int(layer), 2);
        EXPECT_EQ(S().Layer(layer).Name.View(), "Text");
        EXPECT_EQ(UndoOperation(n), "text");
        EXPECT_EQ(int(S().Changed), 1);
        EXPECT_EQ(TextSize, size);   // the size is kept for the next use
        // The layer lies 5 pixels left of the press and a size above its row.
        Expected e(x - 5, y - 5 - size + 1);
        const int advance = e.Put(size, 'H', x, y, Red);
        e.Put(size, 'g', x + advance, y, Red);
        ExpectLayer(layer, e);
        // The capital's stem stands on the press row and reaches a cap height up; the
        // composite on the screen shows it in the foreground colour.
        int top = y + 1, bottom = -1;
        for (int yy = 0; yy < ImageH; ++yy)
            for (int xx = x; xx < x + advance; ++xx)
                if (At(layer, xx, yy)[3] == 0) top = std::min(top, yy), bottom = std::max(bottom, yy);
        EXPECT_EQ(bottom, y);
        EXPECT_NEAR(y - top + 1, size * 0.73, 2.0);   // the face's cap height, 0.73 em
        int stem = -1;
        for (int xx = x; xx < x + advance && stem < 0; ++xx)
            if (At(layer, xx, y - 2)[3] == 0) stem = xx;
        ASSERT_GE(stem, 0);
        EXPECT_EQ(vgmem::ShownPixel(SX(stem), SY(y - 2)), 0xC81E28u);
        UndoStep(n);
        EXPECT_EQ(int(S().LayerCount), layersBefore);
    }
}

TEST_F(TextTool, KerningLeadingAndASizeChangeMoveThePen) {
    if (!HaveFace()) GTEST_SKIP() << Face << " is not installed";
    struct Case {
        const char* kerning;
        const char* leading;
        const char* size;          // set before typing, "" keeps 24
        int k, lead, sizeUsed, drop;   // kerning, line distance, size, first-line drop
    } cases[] = {
        {"5", "", "", 5, 24, 24, 0},
        {"-32", "40", "", -32, 40, 24, 0},
        {"0", "", "30", 0, 30, 30, 6},      // the leading follows the new size
        {"0", "", "20", 0, 20, 20, -4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.kerning) + " " + c.leading + " " + c.size);
        TextSize = 24;
        const int x = 20, y = 60;
        ChooseFace();
        if (*c.size) Size(c.size);
        Kerning(c.kerning);
        if (*c.leading) Leading(c.leading);
        Type("WA\rW");
        Run(x, y);
        Expected e(x - 5, y - 5 - 24 + 1);
        const int y1 = y + c.drop;
        const int aw = e.Put(c.sizeUsed, 'W', x, y1, Red);
        e.Put(c.sizeUsed, 'A', x + aw + c.k, y1, Red);
        e.Put(c.sizeUsed, 'W', x, y1 + c.lead, Red);
        ExpectLayer(S().CurrentLayer, e);
        UndoStep(n);
        ASSERT_EQ(int(S().LayerCount), 1);
    }
}

TEST_F(TextTool, BackspaceRedrawsEveryRecordAsTypedAndLeavesThePenThere) {
    if (!HaveFace()) GTEST_SKIP() << Face << " is not installed";
    const int x = 20, y = 50;
    // "ab", Backspace, "c" leaves "ac".
    ChooseFace();
    Type("ab\bc");
    Run(x, y);
    {
        Expected e(x - 5, y - 28);
        const int a = e.Put(24, 'a', x, y, Red);
        e.Put(24, 'c', x + a, y, Red);
        ExpectLayer(S().CurrentLayer, e);
    }
    UndoStep(n);
    // Two lines, then Backspace: both lines come back in place; each record keeps the
    // size and colour it was typed with, and the next character goes where the removed one was.
    ChooseFace();
    Type("Hi\rH");
    Size("40");
    Type("ex");
    Line("wait 50");
    Type("\b\bq");
    Run(x, y);
    {
        Expected e(x - 5, y - 28);
        const int h = e.Put(24, 'H', x, y, Red);
        e.Put(24, 'i', x + h, y, Red);
        const int h2 = e.Put(24, 'H', x, y + 24, Red);
        e.Put(40, 'q', x + h2, y + 24, Red);
        ExpectLayer(S().CurrentLayer, e);
    }
    UndoStep(n);
    // Backspace never takes a line break: "\r" then Backspace keeps the second line.
    TextSize = 24;
    ChooseFace();
    Type("H\r\bA");
    Run(x, y);
    {
        Expected e(x - 5, y - 28);
        e.Put(24, 'H', x, y, Red);
        e.Put(24, 'A', x, y + 24, Red);
        ExpectLayer(S().CurrentLayer, e);
    }
}

TEST_F(TextTool, AKeyWithoutAGlyphBeepsAndIsStillRecorded) {
    if (!HaveFace()) GTEST_SKIP() << Face << " is not installed";
    const int x = 20, y = 50;
    ChooseFace();
    Type("H");
    Line(std::string("key ") + char(0x81));   // no character in Windows-1252
    Type("\be");        // takes the silent record back, not the H
    const unsigned beeps = W32BeepCount();
    Run(x, y);
    EXPECT_GE(W32BeepCount(), beeps + 1);
    Expected e(x - 5, y - 28);
    const int h = e.Put(24, 'H', x, y, Red);
    e.Put(24, 'e', x + h, y, Red);
    ExpectLayer(S().CurrentLayer, e);
}

TEST_F(TextTool, WithTheFontNoneKeysAreRecordedButNothingIsDrawn) {
    Type("Hello");
    Run(20, 50);
    ASSERT_EQ(int(S().LayerCount), 2);
    Expected e(15, 22);
    ExpectLayer(2, e);
    EXPECT_EQ(UndoOperation(n), "text");
}

TEST_F(TextTool, EscRightAfterThePressLeavesTheImageAsItWas) {
    // With the history on, with an older step in it and none recorded now, and with no
    // history at all: the empty layer goes and only the tool's own step with it.
    struct Case {
        int16_t steps;
        bool olderStep;
    } cases[] = {{32, false}, {32, true}, {0, false}, {0, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.steps) + (c.olderStep ? " older step" : ""));
        DiscardUndo(n);
        UndoSteps = 32;
        if (c.olderStep) SaveUndoRect(n, 1, 0, 0, 9, 9, "brush");
        UndoSteps = c.steps;
        const uint16_t undoBefore = UndoCount(n);
        S().Changed = 0;
        const BlockUse blocks = Blocks();
        Run(30, 40);
        EXPECT_EQ(int(S().LayerCount), 1);
        EXPECT_EQ(int(S().CurrentLayer), 1);
        EXPECT_EQ(UndoCount(n), undoBefore);
        if (c.olderStep) {
            EXPECT_EQ(UndoOperation(n), "brush");
        }
        EXPECT_EQ(Blocks(), blocks);
        EXPECT_EQ(At(1, 30, 40), (Px4{255, 255, 255, 0}));
        EXPECT_EQ(int(S().Changed), 1);
    }
}

TEST_F(TextTool, TypedTextStaysWithItsUndoStepAndUndoRemovesIt) {
    if (!HaveFace()) GTEST_SKIP() << Face << " is not installed";
    for (int16_t steps : {int16_t(32), int16_t(0)}) {   // the layer without a history stays: it runs last
        SCOPED_TRACE(steps);
        DiscardUndo(n);
        UndoSteps = steps;
        ChooseFace();
        Type("T");
        Run(30, 60);
        ASSERT_EQ(int(S().LayerCount), 2);
        EXPECT_EQ(int(UndoCount(n)), steps ? 1 : 0);
        if (steps) {
            UndoStep(n);
            EXPECT_EQ(int(S().LayerCount), 1);
        }
    }
}

TEST_F(TextTool, CloseBoxesEndTheToolAndAClosedImageIsNotTouchedAgain) {
    int32_t cx, cy;
    TextClient(cx, cy);
    const int32_t tx1 = cx - 3, ty1 = cy - 19, tx2 = tx1 + 258;
    // The Text window's own close box ends the tool like Esc.
    Click(tx2 - 10, ty1 + 10);
    Run(30, 40);
    EXPECT_EQ(int(S().LayerCount), 1);
    EXPECT_EQ(int(UndoCount(n)), 0);
    vgmem::Reset();
    while (KeyPressed()) ReadKey();
    // The image window's close box, once the Text window is dragged off it, closes the
    // unchanged image under the tool.
    S().Changed = 0;
    Line("wait 100");
    Line(Move(tx1 + 60, ty1 + 10));
    Line("down left");
    Line("wait 60");
    Line(Move(tx1 + 60, ty1 + 260));
    Line("wait 60");
    Line("up left");
    Click(WindowTable[w].X2 - 10, WindowTable[w].Y1 + 10);
    Run(30, 40);
    EXPECT_FALSE(ImageOpen(n));
    EXPECT_EQ(StatusText.View(), DefaultStatusText.View());
}

TEST_F(TextTool, AFullListRefusesFurtherKeys) {
    if (!HaveFace()) GTEST_SKIP() << Face << " is not installed";
    // Spaces whose advance the kerning takes back keep the pen in place: the 4096th
    // record is an "H" at the start, and the "e" after it finds the list full.
    TextSize = 8;
    const intptr_t f = VgCreateFont(Face, 8, 0);
    ASSERT_NE(f, 0);
    VgGlyph g{};
    ASSERT_NE(VgRenderGlyph(f, ' ', g), 0);
    const int space = g.advance;
    VgFreeFont(f);
    ASSERT_LE(space, 32);
    ChooseFace();
    Kerning(std::to_string(-space));
    Type(std::string(MaxTextChars - 1, ' ') + "He");
    const unsigned beeps = W32BeepCount();
    Run(20, 50);
    EXPECT_GE(W32BeepCount(), beeps + 1);
    Expected e(15, 50 - 5 - 8 + 1);
    e.Put(8, 'H', 20, 50, Red);
    ExpectLayer(S().CurrentLayer, e);
}

TEST_F(TextTool, AlignmentLaysEachLineOutAboutThePressColumn) {
    if (!HaveFace()) GTEST_SKIP() << Face << " is not installed";
    int32_t cx, cy;
    TextClient(cx, cy);
    auto align = [&](int a) { Click(cx + 6 + 25 * (a - 1) + 10, cy + 38); };
    const int x = 100, y = 50;
    Expected probe(0, 0);
    const int h = probe.Put(24, 'H', 0, 30, Red), i = probe.Put(24, 'i', 0, 30, Red);
    // A shift of 0, half the line's width or all of it to the left.
    auto shift = [](int a, int width) { return a == 2 ? -(width / 2) : a == 3 ? -width : 0; };
    struct Case {
        int first, second, midSecond;   // alignment of line 1, of line 2 at its start, chosen within it (0 none)
    } cases[] = {{2, 2, 0}, {3, 3, 0}, {3, 1, 2}, {1, 1, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.first) + " " + std::to_string(c.second) + " " + std::to_string(c.midSecond));
        ChooseFace();
        if (c.first != 1) align(c.first);
        Type("Hi\r");
        if (c.second != c.first) align(c.second);
        Type("HH");
        if (c.midSecond) align(c.midSecond);
        Type("H");
        Run(x, y);
        TextAlignment = 1;
        Expected e(x - 5, y - 28);
        const int s1 = shift(c.first, h + i), s2 = shift(c.midSecond ? c.midSecond : c.second, 3 * h);
        e.Put(24, 'H', x + s1, y, Red);
        e.Put(24, 'i', x + s1 + h, y, Red);
        for (int k = 0; k < 3; ++k) e.Put(24, 'H', x + s2 + k * h, y + 24, Red);
        ExpectLayer(S().CurrentLayer, e);
        UndoStep(n);
    }
}

TEST_F(TextTool, TheSelectionTargetTurnsTheTextIntoTheSelection) {
    if (!HaveFace()) GTEST_SKIP() << Face << " is not installed";
    int32_t cx, cy;
    TextClient(cx, cy);
    const int x = 20, y = 50;
    ChooseFace();
    Click(cx + 16, cy + 81);   // "Selection"
    Type("Hg");
    Run(x, y);
    EXPECT_EQ(int(S().LayerCount), 1);
    EXPECT_EQ(int(S().CurrentLayer), 1);
    EXPECT_EQ(int(UndoCount(n)), 0);
    ASSERT_EQ(int(S().HasSelection), 1);
    Expected e(x - 5, y - 28);
    const int h = e.Put(24, 'H', x, y, Red);
    e.Put(24, 'g', x + h, y, Red);
    int wrong = 0;
    for (int iy = 0; iy < ImageH; ++iy)
        for (int ix = 0; ix < ImageW; ++ix) {
            const int lx = ix - e.x0, ly = iy - e.y0;
            const int want = lx < 0 || ly < 0 || lx >= ImageW || ly >= ImageH ? 0 : 255 - e.px[size_t(ly) * ImageW + lx][3];
            if (GetSelectionPixel(n, ix, iy) != want && wrong++ < 3)
                ADD_FAILURE() << "level at " << ix << "," << iy << ": " << int(GetSelectionPixel(n, ix, iy)) << " want " << want;
        }
    EXPECT_EQ(wrong, 0);
    // The image pixels are as they were.
    EXPECT_EQ(At(1, x + 2, y - 2), (Px4{255, 255, 255, 0}));
}

}  // namespace
