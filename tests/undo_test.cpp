// Undo on real images: every kind of entry gives back the exact pixels, mask bytes
// and layer records; the history's limit, an empty setting, and the memory the
// entries hold.
#include "imagekit.h"

#include <cstring>
#include <vector>
#include "image/compose.h"
#include "image/undo.h"

namespace {

using itest::BlockUse;
using itest::BlockContents;
using itest::Blocks;

// What an image holds, block handles aside (undo may hand out new blocks).
struct LayerState {
    // The mask stays empty for a layer without HasMask, so whatever handle such a record carries
    // plays no part in the comparison.
    std::vector<uint8_t> pixels, mask;
    // The raw bytes of the LayerRecord with both block handles set to 0, so name, position, size,
    // transparency and flags are compared in one go. A field added to the record later is covered
    // without a change here.
    std::vector<uint8_t> record;
    bool operator==(const LayerState&) const = default;
};
// The current layer is left out: undoing a new layer keeps the one above it current.
struct ImageState {
    int count = 0;
    std::vector<LayerState> layers;
    bool operator==(const ImageState&) const = default;
};

// Each record is taken by value, not by reference, because its handles are cleared below and the
// image must keep its own. The block contents have to be read before that clearing.
ImageState Capture(uint16_t image) {
    ImageState st;
    const ImageSlot& s = Img(image);
    st.count = s.LayerCount;
    for (int n = 1; n <= s.LayerCount; ++n) {
        LayerRecord l = s.Layer(n);
        LayerState ls;
        ls.pixels = BlockContents(l.PixelBlock);
        if (l.HasMask) ls.mask = BlockContents(l.MaskBlock);
        l.PixelBlock = l.MaskBlock = 0;
        const uint8_t* r = reinterpret_cast<const uint8_t*>(&l);
        ls.record.assign(r, r + sizeof l);
        st.layers.push_back(ls);
    }
    return st;
}

// Each test builds its image with MakeImage, changes it through the static helpers or the drawing
// calls, and compares Capture results. The helpers free blocks at once, so the undo entry has to
// be saved before they run.
class Undo : public itest::UndoImageTest {
protected:
    void SetUp() override {
        UndoImageTest::SetUp();
        InitUndo();
        InitCompositor();
        RedrawWhenRendered = 0;
    }
    void TearDown() override {
        UndoImageTest::TearDown();
        InitCompositor();
    }

    // A 40 x 30 image of three layers with distinct pixels; layer 2 is smaller, off
    // centre and has a mask of distinct bytes.
    uint16_t MakeImage() {
        // The new image already has layer 1, so the two NewLayer calls give layers 2 and 3. Layer
        // 2 covers image columns 5 to 24 and rows 7 to 16; the rectangles in the tests are chosen
        // around these bounds.
        const uint16_t image = CreateImage(40, 30, 72, "Undo", 2);
        EXPECT_NE(image, 0);
        NewLayer(image, 20, 10, 0, 0, 0, 0);
        NewLayer(image, 40, 30, 0, 0, 0, 255);
        ImageSlot& s = Img(image);
        s.Layer(2).X = 5;
        s.Layer(2).Y = 7;
        s.Layer(2).Name = "Middle";
        s.Layer(2).Transparency = 40;
        // A seed per layer makes the blocks differ, so bytes given back to the wrong layer would
        // show.
        for (int n = 1; n <= 3; ++n) Scribble(s.Layer(n).PixelBlock, uint8_t(n));
        BlockHandle m = itest::NewBlock(20 * 10);
        Scribble(m, 9);
        s.Layer(2).MaskBlock = m;
        s.Layer(2).HasMask = 1;
        s.Layer(2).MaskEnabled = 1;
        s.CurrentLayer = 2;
        return image;
    }
    // Fills a block with a repeatable pattern. Without i >> 5 it would repeat after 256 bytes;
    // with it, seed 1 gives 31 at byte 0 but 39 at byte 256, so data restored at a shifted offset
    // is noticed too.
    static void Scribble(BlockHandle h, uint8_t seed) {
        uint8_t* p = static_cast<uint8_t*>(BlockTable[h].memory);
        for (int i = 0; i < BlockTable[h].size; ++i) p[i] = uint8_t(i * 7 + seed * 31 + (i >> 5));
    }
    // What the layer commands do to delete a layer: its blocks go, the stack closes up.
    static void DeleteLayer(uint16_t image, int n) {
        ImageSlot& s = Img(image);
        LayerRecord& l = s.Layer(n);
        BlockHandle p = l.PixelBlock, m = l.MaskBlock;
        FreeBlock(p);
        if (l.HasMask) FreeBlock(m);
        // Moves the records above n down by one; for the top layer the count is 0 and nothing
        // moves. The vacated last slot is cleared with the old LayerCount, so the decrement has to
        // come after both. Deleting 2 of 3 moves one record and clears slot 3.
        std::memmove(&s.Layer(n), &s.Layer(n + 1), sizeof(LayerRecord) * size_t(s.LayerCount - n));
        std::memset(static_cast<void*>(&s.Layer(s.LayerCount)), 0, sizeof(LayerRecord));
        --s.LayerCount;
        if (s.CurrentLayer > s.LayerCount) s.CurrentLayer = s.LayerCount;
    }
    // A geometry change: layer n gets new blocks of another size, its mask too.
    static void ResizeLayer(uint16_t image, int n, int w, int h) {
        // The old blocks are freed before the new ones are allocated, so the old bytes can come
        // back only from copies that an undo entry holds. X changes as well, which makes the
        // record differ in place and not just in size.
        LayerRecord& l = Img(image).Layer(n);
        BlockHandle p = l.PixelBlock, m = l.MaskBlock;
        FreeBlock(p);
        if (l.HasMask) FreeBlock(m);
        l.Width = w;
        l.Height = h;
        l.X = 1;
        l.PixelBlock = itest::NewBlock(w * h * 4);
        Scribble(l.PixelBlock, 77);
        if (l.HasMask) {
            l.MaskBlock = itest::NewBlock(w * h);
            Scribble(l.MaskBlock, 78);
        }
    }
};

TEST_F(Undo, EveryKindGivesBackPixelsMaskAndRecord) {
    struct Case {
        const char* name;
        uint8_t editTarget;
        // This is also how many UndoStep calls the test makes to get back to the start.
        int entries;                         // entries the change records
        void (*change)(uint16_t image);
    };
    static const Case cases[] = {
        {"pixel rectangle partly outside the layer", 0, 1,
         [](uint16_t image) {
             // Both corners belong to the rectangle. Of columns 0 to 12 and rows 0 to 9 only
             // columns 5 to 12 and rows 7 to 9 lie on layer 2, 8 x 3 pixels; the writes outside
             // them must leave no trace either.
             SaveUndoRect(image, 2, 0, 0, 12, 9, "brush");
             for (int y = 0; y <= 9; ++y)
                 for (int x = 0; x <= 12; ++x) PutImagePixel(image, 2, x, y, Pixel{1, 2, 3, 0});
         }},
        {"mask rectangle while editing the mask", 1, 1,
         [](uint16_t image) {
             // With EditTarget 1 the writes go to the mask. The rectangle runs past the layer's
             // right edge: columns 6 to 24 and rows 8 to 12 count, 19 x 5 mask bytes.
             SaveUndoRect(image, 2, 6, 8, 30, 12, "brush");
             for (int y = 8; y <= 12; ++y)
                 for (int x = 6; x <= 30; ++x) PutImagePixel(image, 2, x, y, Pixel{0, 0, 0, 0});
         }},
        {"deleted layer with its mask, while editing the mask", 1, 2,
         [](uint16_t image) {
             // Steps are undone newest first, so saving the mask before the layer brings the layer
             // back first and then gives it its mask. Both saves need the blocks that DeleteLayer
             // frees.
             SaveUndo(image, 2, UndoMaskSaved, "delete layer mask");
             SaveUndo(image, 2, UndoLayerDeleted, "delete layer");
             DeleteLayer(image, 2);
         }},
        {"added layer", 0, 1,
         [](uint16_t image) {
             // Unlike the other cases, the entry is saved after the change, as it needs the number
             // NewLayer returns.
             const uint16_t n = NewLayer(image, 8, 8, 1, 1, 1, 0);
             SaveUndo(image, n, UndoLayerAdded, "new layer");
         }},
        {"added mask", 0, 1,
         [](uint16_t image) {
             // There are no old bytes to keep. Undoing has to free the new 40 x 30 block, which
             // the block count at the end of the loop checks.
             SaveUndo(image, 1, UndoMaskAdded, "add mask");
             LayerRecord& l = Img(image).Layer(1);
             l.MaskBlock = itest::NewBlock(40 * 30);
             l.HasMask = 1;
         }},
        {"moved layer", 0, 1,
         [](uint16_t image) {
             SaveUndo(image, 2, UndoLayerMoved, "move");
             Img(image).Layer(2).X = -300;
             Img(image).Layer(2).Y = 12;
         }},
        {"geometry with a mask, while editing the mask", 1, 1,
         [](uint16_t image) {
             // One entry must bring back pixels and mask together, from 13 x 17 to 20 x 10, even
             // though the mask is the edit target.
             SaveUndo(image, 2, UndoGeometry, "resize");
             ResizeLayer(image, 2, 13, 17);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const uint16_t image = MakeImage();
        Img(image).EditTarget = c.editTarget;
        const ImageState start = Capture(image);
        // Taken with the image open but before any entry exists, so a difference at the end comes
        // from the change or its undo.
        const BlockUse use = Blocks();
        c.change(image);
        ASSERT_EQ(UndoCount(image), c.entries);
        // Without this, a change that did nothing would pass the comparison after the undo.
        EXPECT_NE(Capture(image), start);
        for (int i = 0; i < c.entries; ++i) UndoStep(image);
        EXPECT_EQ(UndoCount(image), 0);
        EXPECT_EQ(Capture(image), start);
        EXPECT_EQ(int(Img(image).Changed), 1);
        EXPECT_EQ(Blocks().count, use.count) << "the entries' data blocks are freed";
        Img(image).Changed = 0;
        Img(image).EditTarget = 0;
        CloseImageSlot(image);
    }
}

TEST_F(Undo, DeletingTheMiddleLayerComesBackInTwoStepsLayerFirst) {
    const uint16_t image = MakeImage();
    const ImageState start = Capture(image);
    SaveUndo(image, 2, UndoMaskSaved, "delete layer mask");
    SaveUndo(image, 2, UndoLayerDeleted, "delete layer");
    DeleteLayer(image, 2);
    EXPECT_EQ(UndoOperation(image), "delete layer");
    UndoStep(image);
    ImageSlot& s = Img(image);
    EXPECT_EQ(int(s.LayerCount), 3);
    EXPECT_EQ(int(s.CurrentLayer), 2);
    EXPECT_EQ(s.Layer(2).Name.View(), "Middle");
    // The record was saved while HasMask was 1, but its mask block is freed by now. The layer must
    // return without a mask until the second step supplies one.
    EXPECT_EQ(int(s.Layer(2).HasMask), 0);
    EXPECT_EQ(int(s.Layer(2).MaskBlock), 0);
    EXPECT_EQ(UndoOperation(image), "delete layer mask");
    UndoStep(image);
    EXPECT_EQ(Capture(image), start);
}

TEST_F(Undo, UndoingANewTopLayerMovesTheCurrentLayerDown) {
    const uint16_t image = MakeImage();
    Img(image).CurrentLayer = 3;
    const uint16_t n = NewLayer(image, 10, 10, 0, 0, 0, 0);
    ASSERT_EQ(n, 4);
    SaveUndo(image, n, UndoLayerAdded, "new layer");
    UndoStep(image);
    EXPECT_EQ(int(Img(image).LayerCount), 3);
    // Layer 4 is gone, so a current layer left at 4 would point past the stack.
    EXPECT_EQ(int(Img(image).CurrentLayer), 3);
}

TEST_F(Undo, APositionBeyondSixteenBitsComesBackWhole) {
    const uint16_t image = MakeImage();
    // Kept in 16 bits, -40000 would come back as 25536 and 70000 as 4464.
    Img(image).Layer(2).X = -40000;
    Img(image).Layer(2).Y = 70000;
    SaveUndo(image, 2, UndoLayerMoved, "move");
    Img(image).Layer(2).X = 0;
    Img(image).Layer(2).Y = 0;
    UndoStep(image);
    EXPECT_EQ(int(Img(image).Layer(2).X), -40000);
    EXPECT_EQ(int(Img(image).Layer(2).Y), 70000);
}

TEST_F(Undo, TheOldestFallsOffAndTheLastStepChangesNothing) {
    UndoSteps = 3;
    const uint16_t image = MakeImage();
    std::vector<ImageState> states;
    for (int stroke = 0; stroke < 4; ++stroke) {
        // states[k] is the image before stroke k. Four strokes against a limit of 3 drop the entry
        // of stroke 0, so three undos stop at states[1] and cannot reach states[0].
        states.push_back(Capture(image));
        SaveUndoRect(image, 1, stroke * 5, 0, stroke * 5 + 4, 4, "brush");
        FillImageRect(image, 1, stroke * 5, 0, stroke * 5 + 4, 4, Pixel{9, 9, 9, 0}, 100);
    }
    EXPECT_EQ(UndoCount(image), 3);
    for (int i = 0; i < 3; ++i) UndoStep(image);
    EXPECT_EQ(Capture(image), states[1]) << "the state after the first stroke";
    Img(image).Changed = 0;
    UndoStep(image);
    EXPECT_EQ(Capture(image), states[1]);
    EXPECT_EQ(int(Img(image).Changed), 0) << "an empty history does nothing";

    // Lowering the setting drops as many of the oldest as it takes.
    UndoSteps = 32;
    // The history is empty here and 32 leaves room for all six entries. The save under the limit
    // of 2 makes seven, of which the five oldest go; Entry(1) is the oldest left, the sixth of
    // this loop.
    for (int i = 0; i < 6; ++i) SaveUndoRect(image, 1, i, 0, i, 0, i == 5 ? "newest" : "brush");
    UndoSteps = 2;
    SaveUndoRect(image, 1, 0, 0, 0, 0, "after");
    EXPECT_EQ(UndoCount(image), 2);
    EXPECT_EQ(UndoTable[image].Entry(1).Operation.View(), "newest");
}

TEST_F(Undo, NoStepsRecordNothing) {
    UndoSteps = 0;
    const uint16_t image = MakeImage();
    const BlockUse use = Blocks();
    // Rectangle, geometry and move entries are all tried, and equal block use shows that no copy
    // is made and then left behind.
    SaveUndoRect(image, 1, 0, 0, 39, 29, "brush");
    SaveUndo(image, 2, UndoGeometry, "rotate");
    SaveUndo(image, 2, UndoLayerMoved, "move");
    EXPECT_EQ(UndoCount(image), 0);
    EXPECT_EQ(Blocks(), use);
    UndoStep(image);
    EXPECT_EQ(int(Img(image).Changed), 0);
}

TEST_F(Undo, ARectangleOutsideTheLayerRecordsAStepThatRestoresNothing) {
    const uint16_t image = MakeImage();
    const BlockUse use = Blocks();
    const ImageState start = Capture(image);
    // The step still counts, so it takes one undo to pass it, but with no pixel of layer 2 inside
    // there is no data block to hold.
    SaveUndoRect(image, 2, 100, 100, 120, 120, "fill");
    EXPECT_EQ(UndoCount(image), 1);
    EXPECT_EQ(Blocks(), use);
    UndoStep(image);
    EXPECT_EQ(Capture(image), start);
    EXPECT_EQ(UndoCount(image), 0);
}

TEST_F(Undo, DiscardAndCloseGiveBackEveryBlock) {
    // Two baselines: empty is before the image exists and open is after. Discarding must return to
    // open, closing the image to empty.
    const BlockUse empty = Blocks();
    const uint16_t image = MakeImage();
    const BlockUse open = Blocks();
    SaveUndoRect(image, 1, 0, 0, 39, 29, "brush");
    SaveUndo(image, 2, UndoGeometry, "rotate");
    SaveUndo(image, 2, UndoLayerDeleted, "delete layer");
    EXPECT_GT(Blocks().bytes, open.bytes);
    // The whole of layer 1 plus layer 2 twice, (1200 + 200 + 200) x 4 = 6400 bytes. Layer 2's 200
    // mask bytes are not part of this sum.
    EXPECT_EQ(UndoBytes(), (40 * 30 + 20 * 10 + 20 * 10) * 4);
    EXPECT_EQ(ImagesWithUndo(), 1);
    DiscardUndo(image);
    EXPECT_EQ(Blocks(), open);
    EXPECT_EQ(ImagesWithUndo(), 0);

    // Closing an image drops its history through the image unit's hook.
    SaveUndo(image, 2, UndoGeometry, "rotate");
    Img(image).Changed = 0;
    CloseImageSlot(image);
    EXPECT_EQ(UndoCount(image), 0);
    EXPECT_EQ(Blocks(), empty);
}

TEST_F(Undo, TheTopLayerOfAFullStackComesBack) {
    const uint16_t image = CreateImage(24, 2, 72, "Full", 3);
    while (Img(image).LayerCount < kMaxLayers) NewLayer(image, 24, 2, 1, 2, 3, 0);
    // Layer number 256 does not fit in a byte, where it would turn into 0; the entry has to keep
    // it whole for the undo to find the layer.
    Img(image).CurrentLayer = 256;
    SaveUndoRect(image, 256, 0, 0, 23, 1, "brush");
    FillImageRect(image, 256, 0, 0, 23, 1, Pixel{200, 0, 0, 0}, 100);
    UndoStep(image);
    Pixel p;
    GetLayerPixel(image, 256, 3, 1, p);
    EXPECT_EQ(itest::P(p), (std::array<int, 4>{1, 2, 3, 0}));
}

}  // namespace
