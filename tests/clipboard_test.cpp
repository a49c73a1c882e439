// The internal clipboard: copy and cut of selected areas (levels, grey bytes, the
// clearing colour), each paste form with the three blend rules worked out from the
// formulas, the placement by the pointer, paste as new image, and floating a selection
// with its two undo steps.
#include "imagekit.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>
#include "gui/window.h"
#include "image/clipboard.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/undo.h"

namespace {

using namespace itest;
using Rgba = std::array<int, 4>;

// Runs copy, cut, paste and float on a 12 x 8 image and compares pixels, levels, layers and undo
// names with values worked out by hand. Select writes a selection straight into the image slot,
// and Fill writes the global ClipboardBuffer without a copy, so each operation can be tested
// alone; At and ClipPixel read the results back. A pixel's fourth value is its transparency, 0
// opaque and 255 clear, while a level of 255 means fully selected. The clipboard outlives an
// image, so TearDown erases it.
class Clipboard : public UndoImageTest {
protected:
    uint16_t image = 0;
    void SetUp() override {
        UndoImageTest::SetUp();
        InitUndo();
        // Gives the background a colour that the pattern, with its blue of 100, never holds, so a
        // hole filled with it can be told from an untouched pixel.
        PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 1, g = 2, b = 3; };
        image = CreateImage(12, 8, 72, "Clip", 2);
        ASSERT_NE(image, 0);
        // A pattern on layer 1: pixel (x, y) is (x, y, 100, 0).
        for (int y = 0; y < 8; ++y)
            for (int x = 0; x < 12; ++x) Set(1, x, y, {uint8_t(x), uint8_t(y), 100, 0});
    }
    void TearDown() override {
        EraseClipboard();
        while (vgmem::Pending()) VgPoll();
        // Takes away a message that a test left unread, so the next test does not find it.
        TakeMessageText();
        UndoImageTest::TearDown();
    }
    ImageSlot& S() { return Img(image); }
    void Set(int layer, int x, int y, Pixel p) {
        const LayerRecord& l = S().Layer(layer);
        // x and y are image coordinates, so the layer's own position is taken off before the
        // offset of 4 bytes a pixel is formed. Nothing checks the range: the point must lie inside
        // the layer.
        WriteBlock(&p, 4, l.PixelBlock, ((y - l.Y) * l.Width + (x - l.X)) * 4);
    }
    Rgba At(int layer, int x, int y) {
        Pixel p{};
        GetLayerPixel(image, uint16_t(layer), x, y, p);
        return P(p);
    }
    // A selection of w x h at (x, y) with the given levels (row by row), or all 255.
    void Select(int x, int y, int w, int h, std::vector<uint8_t> levels = {}) {
        if (levels.empty()) levels.assign(size_t(w * h), 255);
        ImageSlot& s = S();
        if (s.HasSelection) {
            // The slot owns its selection block, so the former one is freed before its handle is
            // overwritten.
            BlockHandle old = s.SelectionBlock;
            FreeBlock(old);
        }
        BlockHandle b = 0;
        AllocBlock(b, w * h);
        WriteBlock(levels.data(), w * h, b, 0);
        s.SelectionBlock = b;
        s.HasSelection = 1;
        s.SelectionX = x, s.SelectionY = y, s.SelectionWidth = w, s.SelectionHeight = h;
    }
    std::vector<uint8_t> Levels() { return BlockContents(ClipboardBuffer.LevelBlock); }
    Rgba ClipPixel(int x, int y) {
        Pixel p{};
        ReadBlock(ClipboardBuffer.PixelBlock, (y * ClipboardBuffer.Width + x) * 4, &p, 4);
        return P(p);
    }
    // A one-row clipboard of the given pixels and levels.
    void Fill(const std::vector<Pixel>& pixels, const std::vector<uint8_t>& levels) {
        // Frees the blocks of the former contents before new handles are stored. The levels must
        // be at least as many as the pixels, since c.Width bytes are read from them.
        EraseClipboard();
        ClipboardRecord& c = ClipboardBuffer;
        c.Width = int32_t(pixels.size());
        c.Height = 1;
        // Kind 0 holds four bytes a pixel; Kind 1, which comes from a mask, holds one grey byte.
        c.Kind = 0;
        AllocBlock(c.PixelBlock, c.Width * 4);
        AllocBlock(c.LevelBlock, c.Width);
        WriteBlock(pixels.data(), c.Width * 4, c.PixelBlock, 0);
        WriteBlock(levels.data(), c.Width, c.LevelBlock, 0);
        c.HasData = 1;
    }
};

TEST_F(Clipboard, CopyTakesTheBoxOfTheSelectionWithItsLevels) {
    Select(1, 2, 10, 5);
    const auto before = BlockContents(S().Layer(1).PixelBlock);
    CopySelection(image);
    ASSERT_TRUE(ClipboardHoldsData());
    EXPECT_EQ(ClipboardBuffer.Width, 10);
    EXPECT_EQ(ClipboardBuffer.Height, 5);
    EXPECT_EQ(Levels(), std::vector<uint8_t>(50, 255));
    EXPECT_EQ(ClipPixel(0, 0), (Rgba{1, 2, 100, 0}));
    // The last clipboard pixel is (1 + 9, 2 + 4) in the image, so both ends of the box are
    // checked.
    EXPECT_EQ(ClipPixel(9, 4), (Rgba{10, 6, 100, 0}));
    EXPECT_EQ(BlockContents(S().Layer(1).PixelBlock), before) << "copy changes nothing";
    EXPECT_EQ(int(S().Changed), 0);

    // A round selection: its box, with level 0 in the corners.
    Select(0, 0, 4, 4, {0, 255, 255, 0, 255, 255, 255, 255, 255, 255, 255, 255, 0, 255, 255, 0});
    CopySelection(image);
    EXPECT_EQ(ClipboardBuffer.Width, 4);
    EXPECT_EQ(Levels()[0], 0);
    EXPECT_EQ(Levels()[15], 0);
    EXPECT_EQ(Levels()[5], 255);
}

TEST_F(Clipboard, CopyOutsideTheLayerAndOfTheMask) {
    // Layer 2 is 2 x 2 at (5, 5); the selection reaches past it and past the image.
    ASSERT_NE(NewLayer(image, 2, 2, 7, 8, 9, 0), 0);
    S().Layer(2).X = 5, S().Layer(2).Y = 5;
    Select(4, 4, 10, 10);
    CopySelection(image);
    // The selection runs from 4 to 13 both ways, so 12 - 4 = 8 columns and 8 - 4 = 4 rows remain.
    // Clipboard pixel (0, 0) is image (4, 4), outside the layer and so clear white, and (1, 1) is
    // the layer's first pixel.
    EXPECT_EQ(ClipboardBuffer.Width, 8) << "cut to the image";
    EXPECT_EQ(ClipboardBuffer.Height, 4);
    EXPECT_EQ(ClipPixel(0, 0), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(ClipPixel(1, 1), (Rgba{7, 8, 9, 0}));

    // With the mask as the edit target: one grey byte a pixel, 255 outside the mask.
    BlockHandle mask = 0;
    AllocBlock(mask, 4);
    std::memset(BlockTable[mask].memory, 60, 4);
    S().Layer(2).MaskBlock = mask;
    S().Layer(2).HasMask = 1;
    S().EditTarget = 1;
    // The 2 x 2 mask covers x 5 and 6 of this row, and x 7 lies past it.
    Select(5, 5, 3, 1);
    CopySelection(image);
    EXPECT_EQ(ClipboardBuffer.Kind, 1);
    EXPECT_EQ(BlockContents(ClipboardBuffer.PixelBlock), (std::vector<uint8_t>{60, 60, 255}));
    // Pasted, it gives opaque grey.
    S().EditTarget = 0;
    // The last argument false asks for a new layer, here the third; true pastes into the current
    // one.
    PasteAt(image, 0, 0, false);
    EXPECT_EQ(At(3, 0, 0), (Rgba{60, 60, 60, 0}));
}

TEST_F(Clipboard, NothingSelectedCopiesNothing) {
    // A selection exists here but all its levels are 0, which must count as nothing selected: no
    // clipboard, no new layer and no undo step.
    Select(0, 0, 3, 3, std::vector<uint8_t>(9, 0));
    CopySelection(image);
    CutSelection(image);
    FloatSelection(image);
    EXPECT_FALSE(ClipboardHoldsData());
    EXPECT_EQ(int(S().LayerCount), 1);
    EXPECT_EQ(UndoCount(image), 0);
    Select(20, 20, 3, 3);   // wholly outside the image
    CopySelection(image);
    EXPECT_FALSE(ClipboardHoldsData());
}

TEST_F(Clipboard, CutClearsByLayerAndWeighsByTheLevels) {
    struct Case {
        bool animation;
        int layer;
        // The colour a fully cut pixel takes: the opaque background on layer 1 and on an
        // animation's frames, clear white on a higher layer of a still image.
        Rgba hole;
    } cases[] = {{false, 1, {1, 2, 3, 0}}, {false, 2, {255, 255, 255, 255}}, {true, 3, {1, 2, 3, 0}}};
    for (const Case& c : cases) {
        S().IsAnimation = c.animation;
        // Layers stay from case to case, so the second case adds layer 2 and the third only layer
        // 3.
        while (S().LayerCount < c.layer) {
            ASSERT_NE(NewLayer(image, 12, 8, 50, 60, 70, 0), 0);
        }
        S().CurrentLayer = uint16_t(c.layer);
        const auto before = BlockContents(S().Layer(c.layer).PixelBlock);
        Select(2, 2, 2, 1, {255, 0});
        CutSelection(image);
        EXPECT_EQ(At(c.layer, 2, 2), c.hole) << c.layer;
        EXPECT_NE(At(c.layer, 3, 2), c.hole) << "an unselected pixel keeps its colour";
        // The pixel with level 0 is left out of the box, so two selected columns become one.
        EXPECT_EQ(ClipboardBuffer.Width, 1);
        EXPECT_EQ(ClipboardBuffer.Cutting, 0);
        EXPECT_EQ(UndoOperation(image), "cut");
        UndoStep(image);
        EXPECT_EQ(BlockContents(S().Layer(c.layer).PixelBlock), before);
    }
    // A half-selected pixel on layer 2 mixes toward clear white: 50 + round(128 x 205 / 255).
    S().IsAnimation = 0;
    S().CurrentLayer = 2;
    Select(0, 0, 1, 1, {128});
    CutSelection(image);
    // The weight is 128 / 255: 60 + 98 = 158, 70 + 93 = 163, and the transparency goes from 0 to
    // 128.
    EXPECT_EQ(At(2, 0, 0), (Rgba{153, 158, 163, 128}));
}

TEST_F(Clipboard, PasteRulesByTheDestinationsTransparency) {
    // A pixel d in the image, a pixel s pasted over it with a level, and the result. The level is
    // first weakened by the transparency of s. On an opaque d the colours mix, 100 + 100 x 128 /
    // 255 = 150; on a partly clear one the transparency shrinks as well, 100 to 50; a wholly clear
    // one takes the colour of s unmixed, with transparency 255 - 215 x 128 / 255 = 147.
    struct Case {
        Pixel d, s;
        uint8_t level;
        Rgba expected;
    } cases[] = {
        {{100, 100, 100, 0}, {200, 50, 0, 0}, 255, {200, 50, 0, 0}},
        {{100, 100, 100, 0}, {200, 50, 0, 0}, 128, {150, 75, 50, 0}},
        {{100, 100, 100, 0}, {200, 50, 0, 255}, 255, {100, 100, 100, 0}},
        {{100, 100, 100, 0}, {200, 50, 0, 0}, 0, {100, 100, 100, 0}},
        {{100, 100, 100, 100}, {200, 50, 0, 0}, 128, {150, 75, 50, 50}},
        {{9, 9, 9, 255}, {200, 50, 0, 40}, 128, {200, 50, 0, 147}},
        {{9, 9, 9, 255}, {200, 50, 0, 255}, 255, {200, 50, 0, 255}},
    };
    for (const Case& c : cases) {
        Set(1, 4, 3, c.d);
        Fill({c.s}, {c.level});
        // Lies away from the pasted pixel at (4, 3) and is there only to show that the paste
        // removes it.
        Select(0, 0, 2, 2);
        PasteAt(image, 4, 3, true);
        EXPECT_EQ(At(1, 4, 3), c.expected) << int(c.level) << " " << int(c.d.T);
        EXPECT_EQ(int(S().HasSelection), 0) << "paste removes the selection";
        EXPECT_EQ(int(S().LayerCount), 1);
        EXPECT_EQ(UndoOperation(image), "paste");
    }
}

TEST_F(Clipboard, PasteMakesALayerOfTheClipboardsSize) {
    // The zeros mark the second pixel of the first row and the third of the second, which land at
    // (7, 5) and (8, 6) after the paste.
    Select(1, 1, 3, 2, {255, 0, 255, 255, 255, 0});
    CopySelection(image);
    PasteAt(image, 6, 5, false);
    ASSERT_EQ(int(S().LayerCount), 2);
    const LayerRecord& l = S().Layer(2);
    EXPECT_EQ(int(l.Width), 3);
    EXPECT_EQ(int(l.Height), 2);
    EXPECT_EQ(int(l.X), 6);
    EXPECT_EQ(int(l.Y), 5);
    EXPECT_EQ(At(2, 6, 5), (Rgba{1, 1, 100, 0}));
    EXPECT_EQ(At(2, 7, 5), (Rgba{255, 255, 255, 255})) << "unselected stays clear";
    EXPECT_EQ(At(2, 8, 6), (Rgba{255, 255, 255, 255}));
    EXPECT_EQ(At(2, 7, 6), (Rgba{2, 2, 100, 0}));
    UndoStep(image);
    EXPECT_EQ(int(S().LayerCount), 1);
}

TEST_F(Clipboard, PlacementFollowsThePointerAndRightClickCancels) {
    BlockHandle view = 0;
    AllocBlock(view, 12 * 8 * 4);
    S().ViewBlock = view;
    ASSERT_NE(OpenImageWindow(image, 1), 0);
    const WindowRecord& w = WindowTable[S().Window];
    Select(0, 0, 2, 2);
    CopySelection(image);
    // Replaces the copied selection with another, so that the check after the cancelled paste has
    // a selection to find.
    Select(0, 0, 1, 1);

    // The band starts centred on the image, the pointer at its middle: (5, 3) + (1, 1).
    for (int zoom : {0, 2}) {
        S().Zoom = zoom;
        // Zoom 0 shows the image at the same scale as 1, so both take a factor of 1.
        const int k = zoom ? zoom : 1;
        // The image's corner lies 19 pixels right of and 36 below the window's. The 2 x 2 band
        // starts at ((12 - 2) / 2, (8 - 2) / 2) = (5, 3), and one more image pixel reaches its
        // middle; at zoom 2 that is 19 + 10 + 2 = 31 across.
        const int cx = w.X1 + 19 + 5 * k + k, cy = w.Y1 + 36 + 3 * k + k;
        // Queued before the call, because PasteClipboard follows the pointer itself and returns
        // only after a click.
        vgmem::RunScriptLine("click right " + std::to_string(cx) + " " + std::to_string(cy));
        PasteClipboard(image);
        EXPECT_EQ(int(S().LayerCount), 1);
        EXPECT_EQ(int(S().HasSelection), 1) << "a cancelled paste changes nothing";

        // Three image pixels right and one down, then a left click.
        vgmem::RunScriptLine("move " + std::to_string(cx + 3 * k) + " " + std::to_string(cy + k));
        vgmem::RunScriptLine("click left " + std::to_string(cx + 3 * k) + " " + std::to_string(cy + k));
        PasteClipboard(image);
        ASSERT_EQ(int(S().LayerCount), 2) << zoom;
        // The band moved with the pointer from (5, 3) by (3, 1).
        EXPECT_EQ(int(S().Layer(2).X), 8);
        EXPECT_EQ(int(S().Layer(2).Y), 4);
        // The paste added a layer and removed the selection; both are put back so the next zoom
        // starts from the same state.
        UndoStep(image);
        Select(0, 0, 1, 1);
    }
    // With Alt the area goes into the current layer.
    S().Zoom = 0;
    const int cx = w.X1 + 19 + 6, cy = w.Y1 + 36 + 4;
    vgmem::Modifiers(vgmem::ModAlt);
    vgmem::RunScriptLine("click left " + std::to_string(cx) + " " + std::to_string(cy));
    PasteClipboard(image);
    // The modifier state stays set until it is cleared, and would otherwise turn later input into
    // Alt input.
    vgmem::Modifiers(0);
    EXPECT_EQ(int(S().LayerCount), 1);
    EXPECT_EQ(At(1, 5, 3), (Rgba{0, 0, 100, 0}));
    EXPECT_EQ(At(1, 6, 4), (Rgba{1, 1, 100, 0}));
}

TEST_F(Clipboard, PasteAsNewImageNeedsTwentyFourByTwo) {
    Fill(std::vector<Pixel>(23, Pixel{1, 2, 3, 0}), std::vector<uint8_t>(23, 255));
    PasteAsNewImage();
    EXPECT_EQ(TakeMessageText(), "Data in clipboard is too small to create new image.");
    EXPECT_TRUE(ClipboardHoldsData());
    std::vector<Pixel> row(24, Pixel{10, 20, 30, 40});
    std::vector<uint8_t> levels(24, 255);
    levels[1] = 0;
    levels[2] = 128;
    Fill(row, levels);
    // The blocks hold a single row at this point, so they have to be replaced by the two-row ones
    // below before the clipboard is used.
    ClipboardBuffer.Height = 2;   // the second row repeats the first
    BlockHandle p = 0, l = 0;
    AllocBlock(p, 24 * 2 * 4);
    AllocBlock(l, 24 * 2);
    for (int y = 0; y < 2; ++y) {
        // A row takes 24 x 4 = 96 bytes of pixels and 24 bytes of levels.
        WriteBlock(row.data(), 96, p, y * 96);
        WriteBlock(levels.data(), 24, l, y * 24);
    }
    FreeBlock(ClipboardBuffer.PixelBlock);
    FreeBlock(ClipboardBuffer.LevelBlock);
    ClipboardBuffer.PixelBlock = p;
    ClipboardBuffer.LevelBlock = l;
    PasteAsNewImage();
    uint16_t made = 0;
    // The call hands back no image number, so the new image is found as the open one that is not
    // the fixture's.
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (ImageOpen(n) && n != image) made = n;
    ASSERT_NE(made, 0);
    EXPECT_EQ(Img(made).Name.View(), "Clipboard");
    EXPECT_EQ(int(Img(made).Width), 24);
    EXPECT_EQ(int(Img(made).Height), 2);
    EXPECT_EQ(NewImageName.View(), "Clipboard");
    Pixel q{};
    GetLayerPixel(made, 1, 0, 1, q);
    EXPECT_EQ(P(q), (Rgba{10, 20, 30, 40}));
    // Level 0 gives clear white whatever colour the clipboard holds there.
    GetLayerPixel(made, 1, 1, 1, q);
    EXPECT_EQ(P(q), (Rgba{255, 255, 255, 255}));
    GetLayerPixel(made, 1, 2, 0, q);
    EXPECT_EQ(P(q), (Rgba{10, 20, 30, 147}));   // 255 - round(215 x 128 / 255)
}

TEST_F(Clipboard, FloatMovesTheLayersOwnPixelsIntoANewLayer) {
    struct Case {
        bool animation;
        int layer;
        uint8_t target;
        // A hole on an animation's second frame is clear white here, unlike the background colour
        // that CutSelection leaves on a frame.
        Rgba hole;
    } cases[] = {{false, 1, 0, {1, 2, 3, 0}}, {false, 1, 1, {1, 2, 3, 0}}, {true, 2, 0, {255, 255, 255, 255}}};
    for (const Case& c : cases) {
        S().IsAnimation = c.animation;
        if (c.layer == 2 && S().LayerCount < 2) {
            ASSERT_NE(NewLayer(image, 12, 8, 40, 40, 40, 0), 0);
        }
        S().CurrentLayer = uint16_t(c.layer);
        LayerRecord& l = S().Layer(c.layer);
        BlockHandle mask = 0;
        if (c.target == 1) {
            AllocBlock(mask, 96);
            std::memset(BlockTable[mask].memory, 33, 96);
            l.MaskBlock = mask;
            l.HasMask = 1;
        }
        S().EditTarget = c.target;
        const auto pixels = BlockContents(l.PixelBlock);
        const Rgba inside = At(c.layer, 3, 2), edge = At(c.layer, 4, 2);
        // The levels run row by row: (3, 2) is full, (4, 2) half and (3, 3) not selected.
        Select(3, 2, 2, 2, {255, 128, 0, 255});
        FloatSelection(image);
        // The floated pixels go into a new layer directly above the current one.
        const int n = c.layer + 1;
        ASSERT_EQ(int(S().LayerCount), c.layer + 1);
        EXPECT_EQ(int(S().CurrentLayer), n);
        EXPECT_EQ(int(S().HasSelection), 0);
        EXPECT_EQ(int(S().Layer(n).X), 3);
        EXPECT_EQ(int(S().Layer(n).Width), 2);
        // A floated pixel keeps its own colour in full; a partial level shows in its transparency
        // alone.
        EXPECT_EQ(At(n, 3, 2), inside);
        // T + round((255 - 128) x (255 - 0) / 255) = 127; an unselected pixel becomes clear.
        EXPECT_EQ(At(n, 4, 2), (Rgba{edge[0], edge[1], edge[2], 127}));
        EXPECT_EQ(At(n, 3, 3)[3], 255);
        EXPECT_EQ(At(c.layer, 3, 2), c.hole);
        if (c.target == 1) {
            EXPECT_EQ(BlockContents(mask), std::vector<uint8_t>(96, 33)) << "the mask stays";
        }
        // Floating leaves two undo steps, the paste on top of the cut, so the new layer goes first
        // and the second step restores the hole.
        EXPECT_EQ(UndoOperation(image), "paste");
        UndoStep(image);
        EXPECT_EQ(UndoOperation(image), "cut");
        UndoStep(image);
        EXPECT_EQ(BlockContents(S().Layer(c.layer).PixelBlock), pixels);
        if (c.target == 1) {
            // The mask is freed and its handle cleared so the next case starts without one. The
            // layer is looked up afresh, as l was taken before layers were added and removed.
            BlockHandle m = S().Layer(c.layer).MaskBlock;
            FreeBlock(m);
            S().Layer(c.layer).MaskBlock = 0;
            S().Layer(c.layer).HasMask = 0;
        }
        S().EditTarget = 0;
    }
}

TEST_F(Clipboard, FullStackRefusesPasteAndFloat) {
    // With the layer from SetUp this makes 256, the limit that the message reports.
    for (int n = 2; n <= 256; ++n) ASSERT_NE(NewLayer(image, 1, 1, 0, 0, 0, 0), 0);
    S().CurrentLayer = 1;
    Select(0, 0, 2, 2);
    const auto before = BlockContents(S().Layer(1).PixelBlock);
    FloatSelection(image);
    EXPECT_EQ(TakeMessageText(), "Maximum amount of layers/frames reached.");
    // The refusal has to come before the cut, or the pixels would be cleared with no layer to take
    // them.
    EXPECT_EQ(BlockContents(S().Layer(1).PixelBlock), before);
    CopySelection(image);
    PasteAt(image, 0, 0, false);
    EXPECT_EQ(TakeMessageText(), "Maximum amount of layers/frames reached.");
    // A refused paste keeps the selection, whereas a completed one removes it.
    EXPECT_EQ(int(S().HasSelection), 1);
    EXPECT_EQ(int(S().LayerCount), 256);
}

TEST_F(Clipboard, TheSystemClipboardIsOnlyProbed) {
    ImportWindowsClipboard();
    EXPECT_EQ(TakeMessageText(), "There is no data in Windows clipboard.");
    ExportWindowsClipboard();
    EXPECT_EQ(TakeMessageText(), "");
}

}  // namespace
