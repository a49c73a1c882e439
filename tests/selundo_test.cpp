// Undo and the selection: selection commands record no step, so undo after them takes
// back the pixel change before them and leaves the selection as the commands made it;
// painting on the selection takes back its levels.
#include "imagekit.h"

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/window.h"
#include "image/colrange.h"
#include "image/compose.h"
#include "image/lasso.h"
#include "image/masks.h"
#include "image/selection.h"
#include "paint/colour.h"
#include "paint/fill.h"
#include "paint/mouse.h"
#include "paint/tools.h"
#include "vidgate/vgmem.h"
#include "win32/win32.h"

namespace {

namespace fs = std::filesystem;
using itest::Blocks;

template <class T>
T V(T v) {
    return v;
}

// The selection as a user sees it, the block's handle aside (undo may hand out another).
struct SelState {
    int has = 0, w = 0, h = 0, x = 0, y = 0;
    std::vector<uint8_t> levels;
    bool operator==(const SelState&) const = default;
};
SelState Capture(uint16_t image) {
    const ImageSlot& s = Img(image);
    SelState st{s.HasSelection, s.SelectionWidth, s.SelectionHeight, s.SelectionX, s.SelectionY, {}};
    const BlockHandle b = s.SelectionBlock;
    if (st.has && b != 0 && BlockTable[b].inUse) {
        const uint8_t* p = static_cast<const uint8_t*>(BlockTable[b].memory);
        st.levels.assign(p, p + BlockTable[b].size);
    }
    return st;
}
std::ostream& operator<<(std::ostream& o, const SelState& s) {
    return o << "has " << s.has << " " << s.w << "x" << s.h << " at " << s.x << "," << s.y << " levels "
             << s.levels.size();
}

// A w x h selection at (x, y) of levels that differ from pixel to pixel, replacing any.
void PlaceSelection(uint16_t image, int32_t x, int32_t y, int32_t w, int32_t h) {
    ImageSlot& s = Img(image);
    if (s.HasSelection) {
        BlockHandle old = s.SelectionBlock;
        FreeBlock(old);
    }
    BlockHandle b = 0;
    AllocBlock(b, w * h);
    uint8_t* m = static_cast<uint8_t*>(BlockTable[b].memory);
    for (int i = 0; i < w * h; ++i) m[i] = uint8_t(i % 3 == 0 ? 0 : 17 * i + 5);
    s.SelectionBlock = b;
    s.SelectionWidth = w, s.SelectionHeight = h, s.SelectionX = x, s.SelectionY = y;
    s.HasSelection = 1;
}

void NoSelection(uint16_t image) {
    ImageSlot& s = Img(image);
    if (s.HasSelection) {
        BlockHandle old = s.SelectionBlock;
        FreeBlock(old);
    }
    s.SelectionBlock = 0, s.HasSelection = 0;
    // Sides and position left over from an earlier selection come back as they were.
    s.SelectionWidth = 3, s.SelectionHeight = 2, s.SelectionX = 1, s.SelectionY = 1;
}

// The layer's pixels as bytes.
std::vector<uint8_t> Pixels(uint16_t image) {
    const BlockHandle b = Img(image).Layer(1).PixelBlock;
    const uint8_t* p = static_cast<const uint8_t*>(BlockTable[b].memory);
    return std::vector<uint8_t>(p, p + BlockTable[b].size);
}

// A step as a brush stroke records it: the touched rectangle, the bottom row, saved
// and then painted over in grey.
void Stroke(uint16_t image, std::string_view name, uint8_t grey) {
    const ImageSlot& s = Img(image);
    const int32_t w = s.Width, h = s.Height;
    SaveUndoRect(image, 1, 0, h - 1, w - 1, h - 1, name);
    uint8_t* p = static_cast<uint8_t*>(BlockTable[V(s.Layer(1).PixelBlock)].memory) + size_t(h - 1) * w * 4;
    for (int32_t x = 0; x < w; ++x) p[4 * x] = p[4 * x + 1] = p[4 * x + 2] = grey, p[4 * x + 3] = 0;
}

class SelUndo : public itest::ImageTest {
protected:
    int16_t savedSteps = 0, savedFillKind = 0, savedMode = 1;
    PaintColor savedFore;
    fs::path dir;
    uint16_t image = 0;
    void SetUp() override {
        ImageTest::SetUp();
        savedSteps = UndoSteps, savedFillKind = FillKind, savedMode = ColorRangeMode;
        savedFore = ForegroundColor;
        UndoSteps = 8;
        InitUndo();
        InitCompositor();
        RedrawWhenRendered = 0;
        char tmpl[] = "/tmp/vxselundoXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // 12 x 8: a grey square of 5 x 4 at (2, 2) on white, for the wand and colour range.
        image = CreateImage(12, 8, 72, "su", 2);
        ASSERT_NE(image, 0);
        uint8_t* p = static_cast<uint8_t*>(BlockTable[V(Img(image).Layer(1).PixelBlock)].memory);
        for (int y = 2; y < 6; ++y)
            for (int x = 2; x < 7; ++x) std::memset(p + (y * 12 + x) * 4, 90, 3);
    }
    void TearDown() override {
        for (uint16_t n = 1; n <= kMaxImages; ++n) DiscardUndo(n);
        UndoSteps = savedSteps, FillKind = savedFillKind, ColorRangeMode = savedMode;
        ForegroundColor = savedFore;
        if (MessageWindow) RemoveWindow(MessageWindow), MessageWindow = 0;
        MessageQueueCount = 0;
        ImageTest::TearDown();
        InitCompositor();
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
public:
    std::string LoadFile() {
        // 4 x 2 levels: centred on the 12 x 8 image, at (4, 3).
        const fs::path p = dir / "s.vxs";
        std::ofstream f(p, std::ios::binary);
        f.write(SelectionSignature.data(), std::streamsize(SelectionSignature.size()));
        const int32_t w = 4, h = 2;
        f.write(reinterpret_cast<const char*>(&w), 4);
        f.write(reinterpret_cast<const char*>(&h), 4);
        f.write("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
        return W32WindowsPath(p.string());
    }
};

struct Command {
    const char* name;       // the operation the Edit menu shows
    bool fromNone;          // the command starts without a selection
    std::function<void(SelUndo&, uint16_t)> run;
};

std::vector<Command> Commands() {
    const int32_t lx[] = {1, 9, 5}, ly[] = {1, 2, 7};
    return {
        {"select", false, [](SelUndo&, uint16_t n) { ApplySelectionShape(n, 1, 1, 1, 4, 3, MarqueeReplace); }},
        {"select", false, [](SelUndo&, uint16_t n) { ApplySelectionShape(n, 2, 6, 4, 9, 7, MarqueeAdd); }},
        {"select", true, [](SelUndo&, uint16_t n) { ApplySelectionShape(n, 1, 1, 1, 4, 3, MarqueeReplace); }},
        {"select all", false, [](SelUndo&, uint16_t n) { SelectAll(n); }},
        {"select all", true, [](SelUndo&, uint16_t n) { SelectAll(n); }},
        {"deselect", false, [](SelUndo&, uint16_t n) { Deselect(n); }},
        {"invert selection", false, [](SelUndo&, uint16_t n) { InvertSelection(n); }},
        {"flip selection", false, [](SelUndo&, uint16_t n) { FlipSelectionHorizontal(n); }},
        {"flip selection", false, [](SelUndo&, uint16_t n) { FlipSelectionVertical(n); }},
        {"smooth border", false, [](SelUndo&, uint16_t n) { SmoothSelectionBorder(n); }},
        {"expand border", false, [](SelUndo&, uint16_t n) { ExpandSelectionBorder(n); }},
        {"lasso", false, [=](SelUndo&, uint16_t n) { LassoPolygonSelect(n, 3, lx, ly, false); }},
        {"lasso", true, [=](SelUndo&, uint16_t n) { LassoPolygonSelect(n, 3, lx, ly, true); }},
        {"magic wand", false,
         [](SelUndo&, uint16_t n) {
             FillKind = 2;
             FloodFillAt(n, 1, 4, 3);   // a pixel the selection leaves out
         }},
        {"magic wand", true,
         [](SelUndo&, uint16_t n) {
             FillKind = 2;
             FloodFillAt(n, 1, 0, 0);
         }},
        {"color range", true,
         [](SelUndo&, uint16_t n) {
             AddPickedColor(90, 90, 90);
             ShowColorRangeDialog(n);
             ColorRangeMode = 1;
             CreateColorRangeSelection();
         }},
        {"color range", false,
         [](SelUndo&, uint16_t n) {
             AddPickedColor(90, 90, 90);
             ShowColorRangeDialog(n);
             ColorRangeMode = 4;
             CreateColorRangeSelection();
         }},
        {"load selection", false, [](SelUndo& t, uint16_t n) { ASSERT_TRUE(ReadSelectionFile(n, t.LoadFile())); }},
        {"load selection", true, [](SelUndo& t, uint16_t n) { ASSERT_TRUE(ReadSelectionFile(n, t.LoadFile())); }},
    };
}

// The starting selection lies off (0, 0) and partly outside the image, so a command that
// remakes it at the image's size shows whether undo puts it back at its place.
void Start(uint16_t image, bool fromNone) {
    if (fromNone) NoSelection(image);
    else PlaceSelection(image, -2, 3, 9, 6);
}

TEST_F(SelUndo, EveryCommandLeavesTheStepBeforeItForUndo) {
    for (const Command& c : Commands()) {
        SCOPED_TRACE(std::string(c.name) + (c.fromNone ? " from none" : " over a selection"));
        Start(image, c.fromNone);
        const std::vector<uint8_t> unpainted = Pixels(image);
        Stroke(image, "brush", 40);
        const SelState before = Capture(image);
        c.run(*this, image);
        const SelState made = Capture(image);
        ASSERT_NE(made, before) << "the command changed the selection";
        ASSERT_EQ(UndoCount(image), 1) << "the command recorded no step of its own";
        EXPECT_EQ(UndoOperation(image), "brush");
        UndoStep(image);
        EXPECT_EQ(Pixels(image), unpainted) << "undo takes the stroke back";
        EXPECT_EQ(Capture(image), made) << "and leaves the selection as the command made it";
        EXPECT_EQ(UndoCount(image), 0);
    }
}

TEST_F(SelUndo, WithoutUndoStepsNothingIsRecorded) {
    UndoSteps = 0;
    for (const Command& c : Commands()) {
        SCOPED_TRACE(c.name);
        Start(image, c.fromNone);
        c.run(*this, image);
        const SelState after = Capture(image);
        EXPECT_EQ(UndoCount(image), 0);
        UndoStep(image);
        EXPECT_EQ(Capture(image), after);
    }
}

TEST_F(SelUndo, SelectionCommandsTakeNoPlaceInAFullHistory) {
    // Two steps of room: selection commands between the strokes would push the first out.
    UndoSteps = 2;
    NoSelection(image);
    const std::vector<uint8_t> unpainted = Pixels(image);
    Stroke(image, "brush", 40);
    const std::vector<uint8_t> brushed = Pixels(image);
    ApplySelectionShape(image, 1, 1, 1, 4, 3, MarqueeReplace);
    InvertSelection(image);
    Stroke(image, "fill", 80);
    FlipSelectionVertical(image);
    SmoothSelectionBorder(image);
    ExpandSelectionBorder(image);
    const SelState last = Capture(image);
    ASSERT_EQ(UndoCount(image), 2);
    EXPECT_EQ(UndoOperation(image), "fill");
    UndoStep(image);
    EXPECT_EQ(Pixels(image), brushed);
    EXPECT_EQ(UndoOperation(image), "brush");
    UndoStep(image);
    EXPECT_EQ(Pixels(image), unpainted);
    EXPECT_EQ(Capture(image), last);
    Deselect(image);
    SelectAll(image);
    EXPECT_EQ(UndoCount(image), 0);
    UndoStep(image);   // an empty history: nothing happens
    EXPECT_EQ(Pixels(image), unpainted);
}

TEST_F(SelUndo, PaintingOnTheSelectionTakesBackItsLevelsNotTheMask) {
    // The layer has a mask of its own; the selection lies off (0, 0) and past the image.
    ASSERT_TRUE(AddLayerMask(image, 255));
    DiscardUndo(image);
    ASSERT_EQ(V(Img(image).Layer(1).HasMask), 1);
    const BlockHandle maskBlock = Img(image).Layer(1).MaskBlock;
    uint8_t* mask = static_cast<uint8_t*>(BlockTable[maskBlock].memory);
    for (int i = 0; i < 96; ++i) mask[i] = uint8_t(i);
    const std::vector<uint8_t> maskBefore(mask, mask + 96);
    PlaceSelection(image, -2, 3, 9, 6);
    // Level 60 over image rows 4..5, columns 1..4: a run the fill can takes whole.
    uint8_t* levels = static_cast<uint8_t*>(BlockTable[V(Img(image).SelectionBlock)].memory);
    for (int y = 1; y <= 2; ++y)
        for (int x = 3; x <= 6; ++x) levels[y * 9 + x] = 60;
    const SelState before = Capture(image);
    Img(image).EditTarget = 2;
    FillKind = 1;
    ForegroundColor = PaintColor{200, 200, 200};
    FloodFillAt(image, 1, 2, 4);
    Img(image).EditTarget = 0;
    ASSERT_NE(Capture(image), before);
    EXPECT_EQ(GetSelectionPixel(image, 1, 4), 200);
    ASSERT_EQ(UndoCount(image), 1);
    UndoStep(image);
    EXPECT_EQ(Capture(image), before);
    EXPECT_EQ(std::vector<uint8_t>(mask, mask + 96), maskBefore);

    // A selection that moved meanwhile gets the levels back at their place in the image.
    Img(image).EditTarget = 2;
    FloodFillAt(image, 1, 2, 4);
    Img(image).EditTarget = 0;
    PlaceSelection(image, -1, 3, 9, 6);   // one pixel to the right, new levels
    levels = static_cast<uint8_t*>(BlockTable[V(Img(image).SelectionBlock)].memory);
    const std::vector<uint8_t> moved(levels, levels + 54);
    UndoStep(image);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 9; ++x) {
            // Saved were image columns 0..6 (the selection inside the layer), rows 3..7.
            const int ix = x - 1, iy = y + 3;
            const bool saved = ix >= 0 && ix <= 6 && iy <= 7;
            const int want = saved ? before.levels[size_t((iy - 3) * 9 + ix + 2)] : moved[size_t(y * 9 + x)];
            EXPECT_EQ(levels[y * 9 + x], want) << x << "," << y;
        }
}

TEST_F(SelUndo, ALargeSelectionCostsTheHistoryNothing) {
    const uint16_t big = CreateImage(1000, 800, 72, "big", 2);
    ASSERT_NE(big, 0);
    const itest::BlockUse bare = Blocks();
    SelectAll(big);
    InvertSelection(big);
    InvertSelection(big);
    FlipSelectionHorizontal(big);
    // The selection's own levels and nothing more.
    EXPECT_EQ(Blocks(), (itest::BlockUse{bare.count + 1, bare.bytes + 800000}));
    EXPECT_EQ(UndoCount(big), 0);
    EXPECT_EQ(UndoBytes(), 0);
}

// The marquee by the mouse: neither a release nor a cancelled drag records a step.
TEST_F(SelUndo, TheMarqueeDragLeavesTheStrokeBeforeItForUndo) {
    vgmem::Reset();
    BlockHandle view = 0;
    AllocBlock(view, 12 * 8 * BytesPerPixel);
    Img(image).ViewBlock = view;
    ASSERT_NE(OpenImageWindow(image, 1), 0);
    InvalidateImage(image);
    RenderImage(image);
    const WindowRecord& r = WindowTable[Img(image).Window];
    const int32_t ox = r.X1 + 19, oy = r.Y1 + 36;
    auto drag = [&](std::vector<std::string> lines) {
        while (vgmem::Pending()) VgPoll();
        vgmem::Move(ox + 1, oy + 1);
        vgmem::Press(vgmem::ButtonLeft);
        for (const std::string& l : lines) {
            vgmem::RunScriptLine("wait 40");
            vgmem::RunScriptLine(l);
        }
        ActivateWindow(Img(image).Window);
        CurrentTool = ToolSelect;
        MarqueeShape = 1;
        ImageMousePress(int16_t(1 + 16), int16_t(1 + 16));
        while (vgmem::Pending()) VgPoll();
        VgPoll();
    };
    PlaceSelection(image, -2, 3, 9, 6);
    const std::vector<uint8_t> unpainted = Pixels(image);
    Stroke(image, "brush", 40);
    const SelState before = Capture(image);
    const std::string to = "move " + std::to_string(ox + 5) + " " + std::to_string(oy + 4);
    drag({to, "down right", "up right", "up left"});
    EXPECT_EQ(Capture(image), before);
    EXPECT_EQ(UndoCount(image), 1) << "a cancelled drag records nothing";
    drag({to, "up left"});
    EXPECT_EQ(GetSelectionPixel(image, 5, 4), 255);
    const SelState made = Capture(image);
    ASSERT_EQ(UndoCount(image), 1) << "a finished drag records nothing";
    EXPECT_EQ(UndoOperation(image), "brush");
    UndoStep(image);
    EXPECT_EQ(Pixels(image), unpainted);
    EXPECT_EQ(Capture(image), made);
    CurrentTool = 0;
    MarqueeShape = 0;
    vgmem::Reset();
}

}  // namespace
