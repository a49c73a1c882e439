// The Move tool driven by pointer events on a memory screen: the layer, the selection
// or both moved by the drag, live and as an outline, at zoom 0 and at zoom 2; the
// float of a press inside the selection; the undo step of the layer's position.
#include "imagekit.h"

#include <array>
#include <cstring>
#include <string>
#include <vector>
#include "gui/move.h"
#include "gui/window.h"
#include "image/clipboard.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/undo.h"
#include "paint/movetool.h"

namespace {

using namespace itest;

// Each test gets a fresh 40 x 30 image in an open window, with layer 2 at (2, 2). Drag feeds one
// whole gesture to MoveToolDrag, and the tests then read the result from the image slot and the
// undo list.
class MoveTool : public ImageTest {
protected:
    uint16_t image = 0;
    int16_t savedSteps = 0;
    bool savedSmooth = false;
    void SetUp() override {
        ImageTest::SetUp();
        savedSteps = UndoSteps;
        savedSmooth = SmoothMovement;
        UndoSteps = 32;
        InitUndo();
        image = CreateImage(40, 30, 72, "Move", 2);
        ASSERT_NE(image, 0);
        BlockHandle view = 0;
        AllocBlock(view, 40 * 30 * 4);
        S().ViewBlock = view;
        ASSERT_NE(OpenImageWindow(image, 1), 0);
        // Layer 2: 4 x 3 at (2, 2), opaque in its left three columns only.
        ASSERT_NE(NewLayer(image, 4, 3, 9, 9, 9, 0), 0);
        S().Layer(2).X = 2, S().Layer(2).Y = 2;
        for (int y = 0; y < 3; ++y) {
            Pixel clear{255, 255, 255, 255};
            // The fourth column of a layer 4 pixels wide, at 4 bytes a pixel: for row 1 the offset
            // is (1 * 4 + 3) * 4 = 28.
            WriteBlock(&clear, 4, S().Layer(2).PixelBlock, (y * 4 + 3) * 4);
        }
    }
    // The modifiers are released here because a test may end with Alt still held, as the refusal
    // test does. Undo records are discarded before the saved step limit comes back and before the
    // base class tears down.
    void TearDown() override {
        vgmem::Modifiers(0);
        TakeMessageText();
        for (uint16_t n = 1; n <= kMaxImages; ++n) DiscardUndo(n);
        UndoSteps = savedSteps;
        SmoothMovement = savedSmooth;
        ImageTest::TearDown();
    }
    ImageSlot& S() { return Img(image); }
    // The mask has one byte per pixel, all 255, so the whole rectangle is selected. A block
    // already in the slot is not freed here; a caller that selects again releases the old one
    // first.
    void Select(int x, int y, int w, int h) {
        BlockHandle b = 0;
        AllocBlock(b, w * h);
        std::memset(BlockTable[b].memory, 255, size_t(w * h));
        S().SelectionBlock = b;
        S().HasSelection = 1;
        S().SelectionX = x, S().SelectionY = y, S().SelectionWidth = w, S().SelectionHeight = h;
    }
    // Presses at image pixel (ix, iy), moves the pointer by dx screen pixels in steps,
    // and releases; returns after the tool has run.
    void Drag(int ix, int iy, int dx, int dy, int steps) {
        const WindowRecord& w = WindowTable[S().Window];
        const int k = S().Zoom >= 2 ? S().Zoom : 1;
        // Aims at the middle of the magnified pixel. At zoom 2 without scrolling, image column 3
        // lies 19 + 3 * 2 + 1 = 26 pixels right of the window's left edge.
        const int sx = w.X1 + 19 + (ix - S().ScrollX) * k + k / 2, sy = w.Y1 + 36 + (iy - S().ScrollY) * k + k / 2;
        vgmem::RunScriptLine("move " + std::to_string(sx) + " " + std::to_string(sy));
        vgmem::RunScriptLine("down left");
        // Takes in the press before the tool starts, while the moves and the release queued below
        // are left for the tool's own loop.
        VgPoll();
        // Multiplying before dividing makes the last step land exactly on the full distance: dx 10
        // in 4 steps gives 2, 5, 7, 10. With 0 steps the loop is skipped, so nothing is divided by
        // zero and the press is released in place.
        for (int i = 1; i <= steps; ++i)
            vgmem::RunScriptLine("move " + std::to_string(sx + dx * i / steps) + " " + std::to_string(sy + dy * i / steps));
        vgmem::RunScriptLine("up left");
        // The tool gets the scroll position plus the offset in screen pixels, not divided by the
        // zoom: at zoom 2 without scrolling, a press on image column 3 is passed as 7.
        MoveToolDrag(image, S().ScrollX + (sx - w.X1 - 19), S().ScrollY + (sy - w.Y1 - 36));
        while (vgmem::Pending()) VgPoll();
    }
};

// At zoom 2 a drag of 10 screen pixels must move the layer 10 / 2 = 5 image pixels, whether it is
// shown live or as an outline. The last case does not move at all, yet still has to mark the image
// changed and leave one "move" step.
TEST_F(MoveTool, DragsByTheDistanceDividedByTheZoom) {
    struct Case {
        bool smooth;
        int zoom, dx, dy, steps;
        int moveX, moveY;
    } cases[] = {
        {false, 0, 10, 3, 4, 10, 3}, {false, 2, 10, -4, 4, 5, -2},
        {true, 0, 10, 3, 10, 10, 3}, {true, 2, 10, 4, 10, 5, 2},   // single-pixel steps still add up
        {false, 0, 0, 0, 0, 0, 0},
    };
    for (const Case& c : cases) {
        SmoothMovement = c.smooth;
        S().Zoom = c.zoom;
        S().Layer(2).X = 2, S().Layer(2).Y = 2;
        // Starts from an empty list, so that the count of 1 below is this drag's own step.
        DiscardUndo(image);
        S().Changed = 0;
        Drag(3, 3, c.dx, c.dy, c.steps);
        EXPECT_EQ(int(S().Layer(2).X), 2 + c.moveX) << c.smooth << " zoom " << c.zoom;
        EXPECT_EQ(int(S().Layer(2).Y), 2 + c.moveY) << c.smooth << " zoom " << c.zoom;
        EXPECT_EQ(int(S().Changed), 1);
        ASSERT_EQ(int(UndoCount(image)), 1);
        EXPECT_EQ(UndoOperation(image), "move");
        UndoStep(image);
        EXPECT_EQ(int(S().Layer(2).X), 2);
        EXPECT_EQ(int(S().Layer(2).Y), 2);
    }
}

// Both drags press at (30, 5), outside the 3 x 3 selection at (20, 20) and outside layer 2, so
// nothing is floated and the modifiers alone decide what moves.
TEST_F(MoveTool, AltMovesTheSelectionAndCtrlMovesBoth) {
    for (bool smooth : {false, true}) {
        SmoothMovement = smooth;
        Select(20, 20, 3, 3);
        vgmem::Modifiers(vgmem::ModAlt);
        Drag(30, 5, 4, 2, 4);
        EXPECT_EQ(int(S().SelectionX), 24);
        EXPECT_EQ(int(S().SelectionY), 22);
        EXPECT_EQ(int(S().Layer(2).X), 2);
        EXPECT_EQ(int(UndoCount(image)), 0) << "a moved selection is not recorded";
        vgmem::Modifiers(vgmem::ModCtrl | vgmem::ModAlt);
        // Continues from the selection the first drag left at (24, 22): it goes to (21, 23), while
        // the layer goes from (2, 2) to (-1, 3), partly off the image.
        Drag(30, 5, -3, 1, 3);
        vgmem::Modifiers(0);
        EXPECT_EQ(int(S().SelectionX), 21);
        EXPECT_EQ(int(S().SelectionY), 23);
        EXPECT_EQ(int(S().Layer(2).X), -1);
        EXPECT_EQ(int(S().Layer(2).Y), 3);
        // Puts the layer back for the second round and empties the undo list again, which the
        // count of 0 after the next Alt drag depends on.
        UndoStep(image);
        EXPECT_EQ(int(S().Layer(2).X), 2);
        BlockHandle b = S().SelectionBlock;
        FreeBlock(b);
        S().SelectionBlock = 0;
        S().HasSelection = 0;
    }
}

TEST_F(MoveTool, AltWithoutASelectionIsRefused) {
    vgmem::Modifiers(vgmem::ModAlt);
    Drag(3, 3, 5, 0, 1);
    EXPECT_EQ(TakeMessageText(), "There is no selection in this image.");
    EXPECT_EQ(int(S().Layer(2).X), 2);
    EXPECT_EQ(int(UndoCount(image)), 0);
}

// The floated pixels become a new layer 2 directly above layer 1 and the current one, the
// selection is dropped, and the same drag then moves the float from (10, 10) by (5, 1) to (15,
// 11).
TEST_F(MoveTool, APressInsideTheSelectionFloatsItFirst) {
    SmoothMovement = false;
    S().CurrentLayer = 1;
    Pixel red{200, 0, 0, 0};
    WriteBlock(&red, 4, S().Layer(1).PixelBlock, (10 * 40 + 10) * 4);
    Select(10, 10, 2, 2);
    Drag(10, 10, 5, 1, 2);
    ASSERT_EQ(int(S().LayerCount), 3);
    EXPECT_EQ(int(S().CurrentLayer), 2);
    EXPECT_EQ(int(S().Layer(2).X), 15);
    EXPECT_EQ(int(S().Layer(2).Y), 11);
    Pixel p{};
    // Read at image coordinates: the red pixel written at (10, 10) has to travel with the float.
    GetLayerPixel(image, 2, 15, 11, p);
    EXPECT_EQ(P(p), (std::array<int, 4>{200, 0, 0, 0}));
    EXPECT_EQ(int(S().HasSelection), 0);
    // Undo: the move, the floated layer, then the hole.
    UndoStep(image);
    // The first step takes back just the move, so the float still exists at its starting place;
    // the two after it remove the layer and fill the hole.
    EXPECT_EQ(int(S().Layer(2).X), 10);
    UndoStep(image);
    UndoStep(image);
    EXPECT_EQ(int(S().LayerCount), 2);
    GetLayerPixel(image, 1, 10, 10, p);
    EXPECT_EQ(P(p), (std::array<int, 4>{200, 0, 0, 0}));
}

}  // namespace
