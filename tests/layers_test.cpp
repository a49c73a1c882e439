// Layer stack commands on small images: the stack, names, records and pixels after
// each command, undo of adding and deleting giving back exact bytes, the arrange
// commands leaving no undo step behind, and merging against the compositor's sums.
#include "imagekit.h"

#include <array>
#include <cstring>
#include <functional>
#include <string>
#include <vector>
#include "image/compose.h"
#include "image/layers.h"
#include "image/undo.h"

namespace {

using namespace itest;

// The image number that the fixture's ActiveImageHook answers with. The lambda captures nothing,
// so the number has to live outside the fixture; SetUp fills it and TearDown puts it back to 0.
int16_t g_active = 0;
// Every layer's record (blocks left out), pixels and mask bytes.
std::vector<std::vector<uint8_t>> Capture(uint16_t image) {
    // Each layer adds three vectors, an empty one standing for a missing mask, so part k of layer
    // n is at index 3 * (n - 1) + k. The duplicate test relies on this layout.
    std::vector<std::vector<uint8_t>> out;
    const ImageSlot& s = Img(image);
    for (int n = 1; n <= s.LayerCount; ++n) {
        // This is a copy, so clearing the handles below leaves the real layer alone. With the
        // handles zeroed, a layer brought back in another block still compares equal as long as
        // its bytes do.
        LayerRecord l = s.Layer(n);
        out.push_back(BlockContents(l.PixelBlock));
        out.push_back(l.HasMask ? BlockContents(l.MaskBlock) : std::vector<uint8_t>{});
        l.PixelBlock = l.MaskBlock = 0;
        const uint8_t* r = reinterpret_cast<const uint8_t*>(&l);
        out.emplace_back(r, r + sizeof l);
    }
    return out;
}

// Gives each test a fresh 4 x 3 image with a single layer. Commands that take no image argument
// reach it through the hook. A command that asks a question returns only once it is answered, so
// the test plans the key lines first and the idle hook plays them meanwhile.
class Layers : public UndoImageTest {
protected:
    uint16_t image = 0;
    void SetUp() override {
        UndoImageTest::SetUp();
        InitUndo();
        IdleHook = itest::PlayPlannedLines;
        ActiveImageHook = [] { return g_active; };
        image = CreateImage(4, 3, 72, "Stack", 2);
        ASSERT_NE(image, 0);
        g_active = int16_t(image);
    }
    // The planned lines go first so that nothing new is queued while the loops below drain events
    // and keys. Left-over messages and dialogs are cleared next, and the base class comes last,
    // once nothing here needs the image.
    void TearDown() override {
        itest::PlannedLines.clear();
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        TakeMessageText();
        CloseNewLayerDialog();
        CloseDuplicateDialog();
        ActiveImageHook = nullptr;
        g_active = 0;
        UndoImageTest::TearDown();
    }
    ImageSlot& S() { return Img(image); }
    // Adds layers named "L2".. with a distinct fill each, the bottom one "L1".
    void Stack(int count) {
        S().Layer(1).Name = "L1";
        // The fill tells the layers apart: layer n gets the colour (10n, n, 0) and is opaque, so
        // layer 2 reads back as 20, 2, 0, 0.
        for (int n = 2; n <= count; ++n) {
            ASSERT_NE(NewLayer(image, 4, 3, uint8_t(10 * n), uint8_t(n), 0, 0), 0);
            S().Layer(n).Name = "L" + std::to_string(n);
        }
        // Building the stack must not count as history, since the tests compare UndoCount with the
        // steps of their own command.
        DiscardUndo(image);
    }
    // Names from the bottom layer to the top one, separated by spaces, so one string shows the
    // whole order.
    std::string Names() {
        std::string t;
        for (int n = 1; n <= S().LayerCount; ++n) t += (n > 1 ? " " : "") + std::string(S().Layer(n).Name.View());
        return t;
    }
    Pixel At(int layer, int x, int y) {
        Pixel p{};
        GetLayerPixel(image, uint16_t(layer), x, y, p);
        return p;
    }
};

// Every round ends with an undo, so each case starts from one layer again and the suggested name
// stays "Layer 2". The content must also come back as 2 although the third case chose 1.
TEST_F(Layers, NewLayerTakesTheDialogsValuesAndUndoRemovesIt) {
    struct Case {
        int16_t content, visibility, type;
        uint8_t transparency;
        std::array<int, 4> pixel;
    } cases[] = {
        {2, 100, 1, 0, {255, 255, 255, 255}},
        {2, 50, 3, 128, {255, 255, 255, 255}},
        {1, 10, 11, 230, {255, 255, 255, 0}},   // white: no colour module installs the background
        {2, 0, 6, 255, {255, 255, 255, 255}},   // a separator is no blend type
    };
    for (const Case& c : cases) {
        const auto before = Capture(image);
        NewLayerDialog();
        ASSERT_NE(NewLayerWindow, 0);
        EXPECT_EQ(NewLayerName.View(), "Layer 2");
        EXPECT_EQ(NewLayerContent, 2);
        NewLayerName = "A very long layer name that goes past thirty-two";
        NewLayerContent = c.content, NewLayerVisibility = c.visibility, NewLayerType = c.type;
        // Cleared here so that the 1 expected below can only come from CreateNewLayer.
        S().Changed = 0;
        CreateNewLayer();
        EXPECT_EQ(NewLayerWindow, 0);
        ASSERT_EQ(int(S().LayerCount), 2);
        EXPECT_EQ(int(S().CurrentLayer), 2);
        const LayerRecord& l = S().Layer(2);
        // The name is cut to its first 32 characters.
        EXPECT_EQ(l.Name.View(), "A very long layer name that goes");
        EXPECT_EQ(int(l.Transparency), c.transparency);
        // Type 6 is the separator of the last case; the layer gets type 1 in its place.
        EXPECT_EQ(int(l.BlendType), c.type == 6 ? 1 : c.type);
        EXPECT_EQ(P(At(2, 3, 2)), c.pixel);
        EXPECT_EQ(int(S().Changed), 1);
        EXPECT_EQ(UndoOperation(image), "new layer");
        UndoStep(image);
        EXPECT_EQ(Capture(image), before);
    }
}

// Transparency is (100 - visibility) x 255 / 100, rounded: 50 gives 127.5, so 128, and 1 gives
// 252.45, so 252. Going back, 128 is 49.8 percent visible and rounds to 50 again.
TEST_F(Layers, VisibilityAndTransparencyConvertBothWays) {
    for (auto [v, t] : {std::pair{100, 0}, {50, 128}, {10, 230}, {0, 255}, {1, 252}, {99, 3}}) {
        EXPECT_EQ(VisibilityToTransparency(v), t) << v;
        EXPECT_EQ(TransparencyToVisibility(uint8_t(t)), v) << t;
    }
}

TEST_F(Layers, DeleteAsksAndTwoUndoStepsBringLayerAndMaskBack) {
    Stack(3);
    S().CurrentLayer = 2;
    LayerRecord& l = S().Layer(2);
    BlockHandle mask = 0;
    AllocBlock(mask, 12);
    // One mask byte for each of the 4 x 3 pixels, all different up to 220, so a shifted or partly
    // restored mask would show.
    for (int i = 0; i < 12; ++i) static_cast<uint8_t*>(BlockTable[mask].memory)[i] = uint8_t(20 * i);
    l.MaskBlock = mask;
    l.HasMask = 1;
    l.MaskEnabled = 1;
    l.Transparency = 77;
    const auto before = Capture(image);

    // Answering no must leave records, pixels and mask exactly as they were.
    itest::PlannedLines = {"wait 100", "type n"};
    DeleteLayer();
    EXPECT_EQ(Capture(image), before);

    itest::PlannedLines = {"wait 100", "type y"};
    DeleteLayer();
    EXPECT_EQ(Names(), "L1 L3");
    // The number stays 2 but now means L3, which moved down into the gap.
    EXPECT_EQ(int(S().CurrentLayer), 2);
    // Deleting this masked layer takes two steps, and only after both are undone does the capture
    // match again.
    ASSERT_EQ(UndoCount(image), 2);
    EXPECT_EQ(UndoOperation(image), "delete layer");
    UndoStep(image);
    UndoStep(image);
    EXPECT_EQ(Capture(image), before);
    EXPECT_EQ(int(S().CurrentLayer), 2);
}

// No answer is planned because the refusal comes as a message, not a question. IsAnimation changes
// only the wording.
TEST_F(Layers, TheLastLayerOrFrameStays) {
    DeleteLayer();
    EXPECT_EQ(TakeMessageText(), "Cannot delete layer, image must contain at least one layer.");
    S().IsAnimation = 1;
    DeleteLayer();
    EXPECT_EQ(TakeMessageText(), "Cannot delete frame, animation must contatin at least one frame.");
    EXPECT_EQ(int(S().LayerCount), 1);
}

// 256 does not fit in a byte, where it would turn into 0, so this checks that the layer number
// keeps its full width. The added layers are 1 x 1 to keep the stack small.
TEST_F(Layers, DeletingLayer256DeletesThatLayer) {
    Stack(3);
    for (int n = 4; n <= 256; ++n) ASSERT_NE(NewLayer(image, 1, 1, 0, 0, 0, 0), 0);
    S().Layer(256).Name = "Top";
    S().Layer(255).Name = "Below";
    S().CurrentLayer = 256;
    itest::PlannedLines = {"wait 100", "type y"};
    DeleteLayer();
    EXPECT_EQ(int(S().LayerCount), 255);
    EXPECT_EQ(S().Layer(255).Name.View(), "Below");
    // With the top layer gone there is nothing above to move down, so the current layer drops from
    // 256 to 255.
    EXPECT_EQ(int(S().CurrentLayer), 255);
    // Besides checking the name, this fills the stack to 256 again, which the refusals below need.
    UndoStep(image);
    EXPECT_EQ(S().Layer(256).Name.View(), "Top");
    // A full stack refuses new layers and copies with the message.
    NewLayerDialog();
    EXPECT_EQ(TakeMessageText(), "Maximum amount of layers/frames reached.");
    DuplicateLayerDialog();
    EXPECT_EQ(TakeMessageText(), "Maximum amount of layers/frames reached.");
    EXPECT_EQ(int(S().LayerCount), 256);
}

TEST_F(Layers, DuplicatePutsTheCopiesAboveTheSource) {
    Stack(3);
    S().CurrentLayer = 2;
    LayerRecord& l = S().Layer(2);
    BlockHandle mask = 0;
    AllocBlock(mask, 12);
    std::memset(BlockTable[mask].memory, 99, 12);
    l.MaskBlock = mask;
    l.HasMask = 1;
    // The offset and the bevel flag differ from the other layers, so the record comparison shows
    // that the copies take over more than pixels and mask.
    l.X = 1;
    l.BevelOn = 1;
    const auto source = Capture(image);
    DuplicateLayerDialog();
    ASSERT_NE(DuplicateWindow, 0);
    DuplicateCount = 3;
    DuplicateLayers();
    EXPECT_EQ(DuplicateWindow, 0);
    EXPECT_EQ(Names(), "L1 L2 L2 L2 L2 L3");
    EXPECT_EQ(int(S().CurrentLayer), 2);
    const auto after = Capture(image);
    for (int copy = 3; copy <= 5; ++copy)
        for (int k = 0; k < 3; ++k) EXPECT_EQ(after[size_t(3 * (copy - 1) + k)], source[size_t(3 + k)]) << copy;
    // The copy needs a mask block of its own; sharing the handle would tie both layers to the same
    // bytes.
    EXPECT_NE(int(S().Layer(3).MaskBlock), int(S().Layer(2).MaskBlock));
    // One step for each copy, so three undos are needed to get back to the source stack.
    EXPECT_EQ(UndoCount(image), 3);
    for (int k = 0; k < 3; ++k) UndoStep(image);
    EXPECT_EQ(Capture(image), source);
}

TEST_F(Layers, ArrangeMovesRecordsAndLeavesNoUndoStep) {
    struct Case {
        void (*command)();
        int current;
        const char* names;
        int nowCurrent;
        bool changed;
    } cases[] = {
        {MoveLayerToEnd, 2, "L1 L3 L4 L2", 4, true},    {MoveLayerToEnd, 4, "L1 L2 L3 L4", 4, false},
        {MoveLayerForward, 2, "L1 L3 L2 L4", 3, true},  {MoveLayerForward, 4, "L1 L2 L3 L4", 4, false},
        {MoveLayerBackward, 3, "L1 L3 L2 L4", 2, true}, {MoveLayerBackward, 1, "L1 L2 L3 L4", 1, false},
        {MoveLayerToBegin, 3, "L3 L1 L2 L4", 1, true},  {MoveLayerToBegin, 1, "L1 L2 L3 L4", 1, false},
    };
    Stack(4);
    for (const Case& c : cases) {
        // A painted rectangle stands in the history: after the move it must not come back.
        S().CurrentLayer = uint16_t(c.current);
        // The step belongs to layer number 2, and every move in the table that changes the order
        // puts another layer there. Moving L2 to the end, for instance, leaves L3 at number 2,
        // where an undo would paint L2's old pixels.
        SaveUndoRect(image, 2, 0, 0, 3, 2, "paint");
        S().Changed = 0;
        const auto before = Capture(image);
        c.command();
        EXPECT_EQ(Names(), c.names) << c.current;
        EXPECT_EQ(int(S().CurrentLayer), c.nowCurrent);
        EXPECT_EQ(int(S().Changed), c.changed ? 1 : 0);
        if (c.changed) {
            EXPECT_EQ(UndoCount(image), 0);
            const auto moved = Capture(image);
            if (UndoCount(image) > 0) UndoStep(image);   // what Ctrl+Z does
            EXPECT_EQ(Capture(image), moved);
        } else {
            EXPECT_EQ(Capture(image), before);
        }
        // Back to the starting order for the next case.
        for (int n = 1; n <= 4; ++n)
            for (int m = n; m <= 4; ++m)
                if (S().Layer(m).Name.View() == "L" + std::to_string(n)) std::swap(S().Layer(n), S().Layer(m));
        // Cases that move nothing do not have their history checked, so the painted step is
        // dropped here before the next round.
        DiscardUndo(image);
    }
}

TEST_F(Layers, MergeVisibleKeepsTheHiddenBelowTheMergedLayer) {
    Stack(4);
    // Layer 1 covers the two left columns only; layer 3, at half visibility, one pixel.
    LayerRecord& bottom = S().Layer(1);
    BlockHandle small = 0;
    AllocBlock(small, 2 * 3 * 4);
    for (int i = 0; i < 6; ++i) std::memcpy(static_cast<uint8_t*>(BlockTable[small].memory) + 4 * i, "\xC8\x64\x32\x00", 4);
    // The old handle is read and its block freed before the field is overwritten, since the record
    // holds the handle to those pixels.
    BlockHandle old = bottom.PixelBlock;
    FreeBlock(old);
    bottom.PixelBlock = small;
    bottom.Width = 2;
    bottom.X = bottom.Y = 0;
    LayerRecord& three = S().Layer(3);
    // All 12 pixels become clear white, then the first one opaque, so this layer affects the merge
    // at (0, 0) only.
    std::memset(BlockTable[three.PixelBlock].memory, 255, 48);
    std::memcpy(BlockTable[three.PixelBlock].memory, "\x0A\x14\x1E\x00", 4);
    three.Transparency = 128;
    S().Layer(2).Visible = 0;
    S().Layer(4).Visible = 0;
    const auto hidden2 = BlockContents(S().Layer(2).PixelBlock), hidden4 = BlockContents(S().Layer(4).PixelBlock);
    // Leaves a step in the history, so the count of 0 after the merge shows that merging discards
    // it.
    SaveUndoRect(image, 1, 0, 0, 1, 1, "paint");

    itest::PlannedLines = {"wait 100", "type y"};
    MergeLayers(image, true);
    // The hidden layers keep their order and the merged one goes on top, even though L4 was above
    // both visible layers.
    EXPECT_EQ(Names(), "L2 L4 Merged");
    EXPECT_EQ(int(S().CurrentLayer), 3);
    EXPECT_EQ(UndoCount(image), 0);
    EXPECT_EQ(BlockContents(S().Layer(1).PixelBlock), hidden2);
    EXPECT_EQ(BlockContents(S().Layer(2).PixelBlock), hidden4);
    const LayerRecord& m = S().Layer(3);
    EXPECT_EQ(int(m.Visible), 1);
    EXPECT_EQ(int(m.Width), 4);
    EXPECT_EQ(int(m.Height), 3);
    // 200 + round(127 x (10 - 200) / 255) and so on; uncovered pixels stay clear white.
    EXPECT_EQ(P(At(3, 0, 0)), (std::array<int, 4>{105, 60, 40, 0}));
    // Layer 3 is clear at this pixel, so the bottom layer's colour comes through unchanged.
    EXPECT_EQ(P(At(3, 1, 2)), (std::array<int, 4>{200, 100, 50, 0}));
    EXPECT_EQ(P(At(3, 3, 1)), (std::array<int, 4>{255, 255, 255, 255}));
}

// With false the hidden layers are dropped instead of kept. Answering no first must leave all
// three in place.
TEST_F(Layers, FlattenKeepsOnlyTheVisibleContent) {
    Stack(3);
    S().Layer(3).Visible = 0;
    itest::PlannedLines = {"wait 100", "type n"};
    MergeLayers(image, false);
    EXPECT_EQ(int(S().LayerCount), 3);
    itest::PlannedLines = {"wait 100", "type y"};
    MergeLayers(image, false);
    EXPECT_EQ(Names(), "Background");
    EXPECT_EQ(int(S().LayerCount), 1);
    // Layer 2 is opaque and covers layer 1 completely, while the hidden layer 3 adds nothing.
    EXPECT_EQ(P(At(1, 2, 1)), (std::array<int, 4>{20, 2, 0, 0}));   // layer 2's colour
}

// No answer is planned here either: the merge is refused with a message and both layers stay.
TEST_F(Layers, MergeWithEveryLayerHiddenIsRefused) {
    Stack(2);
    S().Layer(1).Visible = S().Layer(2).Visible = 0;
    MergeLayers(image, true);
    EXPECT_EQ(TakeMessageText(), "Atleast one layer must be visible.");
    EXPECT_EQ(int(S().LayerCount), 2);
}

}  // namespace
