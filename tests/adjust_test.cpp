// The colour adjustments on small images: levels, auto contrast and variations on
// layers that fill the image, lie off it or are larger than it, each undone to the
// byte; the level mapping's table and its crossed and equal points; the histogram's
// counts; the dialogs that apply nothing; the Image menu's items.
#include "imagekit.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>

#include "effects/adjust.h"
#include "paint/toolwin.h"
#include "gui/menu.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/undo.h"
#include "shell/mainloop.h"
#include "shell/menubar.h"

namespace {

using itest::BlockContents;

// Hands a record field on as a copy, so a macro that takes its arguments by reference sees a
// temporary and not the record's own storage.
template <class T>
T V(T v) {
    return v;
}

// Every layer's pixel bytes.
std::vector<std::vector<uint8_t>> Capture(uint16_t image) {
    // Layers are numbered from 1 but the result from 0, so element 0 holds layer 1 and element 1
    // the layer the tests edit. Two captures compare equal just when every layer has the same size
    // and bytes.
    std::vector<std::vector<uint8_t>> out;
    for (int n = 1; n <= Img(image).LayerCount; ++n) out.push_back(BlockContents(V(Img(image).Layer(n).PixelBlock)));
    return out;
}

// A distinct byte for every pixel and channel, transparency included.
uint8_t Pattern(int x, int y, int k) { return uint8_t(x * 37 + y * 53 + k * 71 + 11); }

// Writes Pattern straight into the layer's block, 4 bytes a pixel in rows without padding: in a
// layer 6 wide, pixel (2, 1) starts at byte (1 x 6 + 2) x 4 = 32. ExpectLayer computes the same
// pattern again, so the two must keep the same layout.
void Fill(uint16_t image, uint16_t layer) {
    const LayerRecord& l = Img(image).Layer(layer);
    const int w = l.Width, h = l.Height;
    uint8_t* p = static_cast<uint8_t*>(BlockTable[V(l.PixelBlock)].memory);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            for (int k = 0; k < 4; ++k) p[(y * w + x) * 4 + k] = Pattern(x, y, k);
}

// Where the second layer lies on the 8 x 6 image.
struct Placement {
    // Position and size in image pixels; x and y may be negative. "offset" covers columns 5 to 10
    // and rows 3 to 6, so just 3 x 3 of its pixels lie on the image, while "larger" overlaps it on
    // all four sides.
    const char* name;
    int x, y, w, h;
};
const Placement Placements[] = {
    {"centred", 0, 0, 8, 6},
    {"offset", 5, 3, 6, 4},
    {"larger", -2, -3, 12, 11},
};

// The Part's level mapping, worked out independently of the module.
int Level(int c, int ib, int iw, int ob, int ow) {
    // The input range is stretched to 0..255 and rounded, then squeezed into the output range and
    // rounded again; a single rounding could give another byte. For 100 with 64..191 -> 20..230:
    // 36 x 2.008 = 72.3, so 72, then 72 / 1.214 + 20 = 79.3, so 79. iw must be above ib, or the
    // scale divides by zero.
    const int c1 = std::clamp(c, ib, iw);
    const double c2 = std::nearbyint((c1 - ib) * (255.0 / (iw - ib)));
    return int(std::nearbyint(c2 / (255.0 / (ow - ob)) + ob));
}

// Shared set-up for the adjustment tests. The dialogs keep their settings, windows and buffer in
// globals, so a test sets those globals where a user would type, and the fixture must leave none
// of them behind for the next test.
class Adjust : public itest::UndoImageTest {
protected:
    // The base fixture comes first, then the modules the adjustments draw and undo with.
    void SetUp() override {
        UndoImageTest::SetUp();
        InitUndo();
        InitCompositor();
        InitToolOptionLists();
        RedrawWhenRendered = 0;
        ActiveImage = 0;
    }
    // A failed ASSERT leaves a test early with its dialog still open, so any window that remains
    // is removed here. The windows and the buffer go before the base fixture's own clean-up.
    void TearDown() override {
        for (uint16_t* w : {&HistogramWindow, &LevelsWindow, &VariationsWindow, &ChannelMixerWindow,
                            &HueSaturationWindow})
            if (*w) RemoveWindow(*w);
        FreeComposite(AdjustBuffer);
        ActiveImage = 0;
        UndoImageTest::TearDown();
        InitCompositor();
    }
    // An 8 x 6 white image and a second, current layer placed as given, filled with Pattern.
    uint16_t Make(const Placement& p) {
        // CreateImage supplies layer 1 and NewLayer adds layer 2. Layer 1 never gets the pattern,
        // so a change that spills onto it shows up in a capture.
        const uint16_t image = CreateImage(8, 6, 72, "A", 2);
        EXPECT_NE(image, 0);
        NewLayer(image, p.w, p.h, 0, 0, 0, 0);
        ImageSlot& s = Img(image);
        EXPECT_EQ(V(s.LayerCount), 2);
        // The layer is created first and moved afterwards; its pixel block depends on width and
        // height, not on where it lies.
        s.Layer(2).X = p.x;
        s.Layer(2).Y = p.y;
        s.CurrentLayer = 2;
        Fill(image, 2);
        return image;
    }
    // Layer 2 now holds f(original) in R, G, B and the original transparency.
    static void ExpectLayer(uint16_t image, const Placement& p, const std::function<int(int c, int k)>& f) {
        const auto bytes = BlockContents(V(Img(image).Layer(2).PixelBlock));
        // A wrong size ends the check here, since the loop below would read past the end of the
        // bytes.
        ASSERT_EQ(bytes.size(), size_t(p.w * p.h * 4));
        // Counts mismatches so that at most three are reported for a layer; one is enough to fail
        // the test.
        int wrong = 0;
        for (int y = 0; y < p.h; ++y)
            for (int x = 0; x < p.w; ++x)
                for (int k = 0; k < 4; ++k) {
                    const int c = Pattern(x, y, k);
                    const int want = k == 3 ? c : f(c, k);
                    if (bytes[(y * p.w + x) * 4 + k] != want && ++wrong <= 3)
                        ADD_FAILURE() << p.name << " (" << x << ", " << y << ") channel " << k << ": "
                                      << int(bytes[(y * p.w + x) * 4 + k]) << " not " << want;
                }
    }
};

// ---------------------------------------------------------------- the mapping

TEST_F(Adjust, LevelMappingTable) {
    struct Case {
        int ib, iw, ob, ow, c, want;
    };
    const Case cases[] = {
        {0, 255, 0, 255, 0, 0},     {0, 255, 0, 255, 77, 77},    {0, 255, 0, 255, 255, 255},
        {64, 191, 0, 255, 64, 0},   {64, 191, 0, 255, 191, 255}, {64, 191, 0, 255, 10, 0},
        {64, 191, 0, 255, 250, 255}, {64, 191, 0, 255, 128, 129},   // 64 x 255 / 127 = 128.50
        {0, 255, 100, 200, 0, 100}, {0, 255, 100, 200, 255, 200}, {0, 255, 100, 200, 128, 150},
        {0, 255, 0, 127, 255, 127}, {0, 255, 0, 127, 1, 0},      {0, 255, 0, 127, 3, 1},
        // Exact halves go to the even neighbour: 255 / 6 = 42.5, x 3 = 127.5, x 5 = 212.5.
        {10, 16, 0, 255, 11, 42},   {10, 16, 0, 255, 13, 128},   {10, 16, 0, 255, 15, 212},
        {100, 102, 0, 255, 101, 128},
    };
    for (const Case& c : cases) {
        // MapLevel takes just the byte and reads its ranges from these globals, so both pairs are
        // set before the call.
        LevelsInput[0] = int16_t(c.ib), LevelsInput[1] = int16_t(c.iw);
        LevelsOutput[0] = int16_t(c.ob), LevelsOutput[1] = int16_t(c.ow);
        EXPECT_EQ(MapLevel(uint8_t(c.c)), c.want) << c.ib << ".." << c.iw << " -> " << c.ob << ".." << c.ow << " of " << c.c;
    }
}

// NormalizeLevels must leave the white input point at least one above the black one, because the
// mapping divides by their difference. Crossed points 100 and 50 meet at 75 and become 75 and 76.
// At 255 there is no room above, so the black point steps down to 254 instead. Output points may
// stay equal.
TEST_F(Adjust, CrossedAndEqualLevelPoints) {
    struct Case {
        int ib, iw, ob, ow;       // as typed
        int nib, niw, nob, now;   // after the preview's check
    };
    const Case cases[] = {
        {100, 50, 0, 255, 75, 76, 0, 255},     // crossed: both to the mean, white one above
        {200, 200, 0, 255, 200, 201, 0, 255},  // equal inputs would divide by zero
        {255, 255, 0, 255, 254, 255, 0, 255},
        {0, 0, 0, 255, 0, 1, 0, 255},
        {0, 255, 200, 100, 0, 255, 150, 150},  // crossed output: the mean, one level
        {30, 40, 90, 90, 30, 40, 90, 90},
    };
    for (const Case& c : cases) {
        LevelsInput[0] = int16_t(c.ib), LevelsInput[1] = int16_t(c.iw);
        LevelsOutput[0] = int16_t(c.ob), LevelsOutput[1] = int16_t(c.ow);
        NormalizeLevels();
        EXPECT_EQ(LevelsInput[0], c.nib);
        EXPECT_EQ(LevelsInput[1], c.niw);
        EXPECT_EQ(LevelsOutput[0], c.nob);
        EXPECT_EQ(LevelsOutput[1], c.now);
    }
    // Equal output points give that level everywhere; a one-step input range is a threshold.
    LevelsInput[0] = 128, LevelsInput[1] = 129, LevelsOutput[0] = 90, LevelsOutput[1] = 90;
    // Values below, on and above the input points all land on 90, since the output range has no
    // width.
    for (int c : {0, 128, 129, 255}) EXPECT_EQ(MapLevel(uint8_t(c)), 90) << c;
    LevelsOutput[0] = 0, LevelsOutput[1] = 255;
    EXPECT_EQ(MapLevel(128), 0);
    EXPECT_EQ(MapLevel(129), 255);
}

// Auto contrast stretches 32..223 over 0..255, a factor of 255 / 191 = 1.335, and clips what lies
// outside. So 33 gives 1.3, rounded to 1, and 100 gives 68 x 1.335 = 90.8, rounded to 91.
TEST_F(Adjust, ContrastTable) {
    const int cases[][2] = {{0, 0}, {31, 0}, {32, 0}, {33, 1}, {100, 91}, {128, 128}, {222, 254}, {223, 255}, {255, 255}};
    for (const auto& c : cases) EXPECT_EQ(ContrastLevel(uint8_t(c[0])), c[1]) << c[0];
}

// ---------------------------------------------------------------- on layers, undone

TEST_F(Adjust, EachAdjustmentChangesTheWholeLayerAndUndoesToTheByte) {
    // run drives the operation as a user would, through its dialog if it has one; expect gives the
    // byte wanted for an original byte c in channel k.
    struct Op {
        const char* name;
        const char* undoName;
        std::function<void(uint16_t)> run;
        std::function<int(int c, int k)> expect;
    };
    const Op ops[] = {
        {"levels 64..191 -> 20..230", "adjust levels",
         [](uint16_t image) {
             // The settings follow the call that opens the dialog, because opening it sets its own
             // starting values. Scope 1 limits the change to the current layer; with the scope of
             // 2 that it opens with, an image of several layers gets no undo step.
             ShowLevelsDialog(image);
             ASSERT_NE(LevelsWindow, 0);
             LevelsScope = 1;
             LevelsInput[0] = 64, LevelsInput[1] = 191, LevelsOutput[0] = 20, LevelsOutput[1] = 230;
             ApplyLevels();
         },
         [](int c, int) { return Level(c, 64, 191, 20, 230); }},
        {"levels on green only", "adjust levels",
         [](uint16_t image) {
             // The output range is not set here although the operation before used 20..230: the
             // expected 0..255 also checks that opening the dialog restores it.
             ShowLevelsDialog(image);
             LevelsScope = 1;
             // Channel 1 stands for all colours together and 2, 3, 4 for R, G, B, one more than
             // the index in Histograms and two more than the byte's place in a pixel. So 3 here
             // matches k == 1 below.
             AdjustChannel = 3;
             LevelsInput[0] = 10, LevelsInput[1] = 100;
             ApplyLevels();
         },
         [](int c, int k) { return k == 1 ? Level(c, 10, 100, 0, 255) : c; }},
        {"auto contrast", "contrast", [](uint16_t image) { AutoContrast(image); },
         [](int c, int) {
             // The factor is 255 / 191, the full range over the width of 32..223.
             return int(std::nearbyint((std::clamp(c, 32, 223) - 32) * 1.3350785340314135));
         }},
        {"variation: Red twice, Yellow once", "variation",
         [](uint16_t image) {
             // Cells repeat every 65 pixels in both directions. The two clicks on cell 7 lie near
             // opposite corners, (59, 189) being 59 pixels right and 59 down from its corner at
             // (0, 130). At the starting amount of 48 they raise red by 96, and the click on cell
             // 9 lowers blue by 48.
             ShowVariations(image);
             ASSERT_NE(VariationsWindow, 0);
             VariationClick(10, 140);    // cell 7, "Red"
             VariationClick(59, 189);
             VariationClick(131, 131);   // cell 9, "Yellow"
             VariationClick(62, 10);     // the gap between cells 1 and 2: nothing
             ApplyVariation();
         },
         [](int c, int k) { return std::clamp(c + (k == 0 ? 96 : k == 2 ? -48 : 0), 0, 255); }},
    };
    for (const Placement& p : Placements)
        for (const Op& op : ops) {
            SCOPED_TRACE(std::string(p.name) + ", " + op.name);
            const uint16_t image = Make(p);
            // Cleared first, so that the 1 expected below can come just from the operation.
            Img(image).Changed = 0;
            const auto before = Capture(image);
            op.run(image);
            // Applying must close the dialog and give up its preview buffer; auto contrast must
            // not leave either behind.
            EXPECT_EQ(LevelsWindow, 0);
            EXPECT_EQ(VariationsWindow, 0);
            EXPECT_EQ(AdjustBuffer, 0);
            EXPECT_EQ(V(Img(image).Changed), 1);
            ExpectLayer(image, p, op.expect);
            EXPECT_EQ(Capture(image)[0], before[0]) << "the other layer changed";
            // One operation makes exactly one undo step; without it the name and the undo below
            // would have nothing to work on.
            ASSERT_EQ(UndoCount(image), 1);
            EXPECT_EQ(UndoOperation(image), op.undoName);
            UndoStep(image);
            EXPECT_EQ(Capture(image), before);
            // The slot is emptied and closed in every round, so that the next one starts from a
            // new image with no steps of its own.
            DiscardUndo(image);
            Img(image).Changed = 0;
            CloseImageSlot(image);
        }
}

TEST_F(Adjust, UndoKeepsThePixelsWhileTheMaskIsEdited) {
    const uint16_t image = Make(Placements[1]);
    ImageSlot& s = Img(image);
    // One mask byte for each of the layer's 6 x 4 pixels.
    BlockHandle m = itest::NewBlock(6 * 4);
    std::memset(BlockTable[m].memory, 77, 24);
    s.Layer(2).MaskBlock = m;
    s.Layer(2).HasMask = 1;
    s.Layer(2).MaskEnabled = 1;
    // The mask is now the target for editing, yet auto contrast works on the pixels. Its undo step
    // has to save pixels too: a step that followed the edit target would save the mask and leave
    // the changed colours in place.
    s.EditTarget = 1;
    const auto before = Capture(image);
    AutoContrast(image);
    EXPECT_NE(Capture(image), before);
    EXPECT_EQ(V(s.EditTarget), 1);
    UndoStep(image);
    EXPECT_EQ(Capture(image), before);
    // The mask keeps its 77s through both the adjustment and the undo.
    EXPECT_EQ(BlockContents(m), std::vector<uint8_t>(24, 77));
}

TEST_F(Adjust, LevelsOnTheCompleteImageChangeEveryLayerWithoutUndo) {
    const uint16_t image = Make(Placements[2]);
    // A third layer, of another size and with a plain colour, shows that the change reaches beyond
    // the current layer.
    NewLayer(image, 8, 6, 10, 200, 40, 0);
    EXPECT_EQ(V(Img(image).LayerCount), 3);
    AutoContrast(image);   // an older step, which the change to all layers drops
    ASSERT_EQ(UndoCount(image), 1);
    // Taken after the auto contrast, so the levels below are checked against the already stretched
    // pixels.
    const auto before = Capture(image);
    ShowLevelsDialog(image);
    EXPECT_EQ(LevelsScope, 2);
    LevelsInput[0] = 64, LevelsInput[1] = 191;
    ApplyLevels();
    // Layers other than the current one have changed too, so the older step would no longer fit
    // the image.
    EXPECT_EQ(UndoCount(image), 0);
    const auto after = Capture(image);
    for (size_t n = 0; n < before.size(); ++n)
        for (size_t i = 0; i < before[n].size(); ++i) {
            // Byte 3 of each pixel is the transparency, which levels leave alone.
            const int want = i % 4 == 3 ? before[n][i] : Level(before[n][i], 64, 191, 0, 255);
            ASSERT_EQ(after[n][i], want) << "layer " << n + 1 << " byte " << i;
        }
    // A one-layer image gets its undo step whatever the scope says.
    const uint16_t single = CreateImage(4, 4, 72, "S", 2);
    ShowLevelsDialog(single);
    LevelsInput[0] = 64, LevelsInput[1] = 191;
    ApplyLevels();
    EXPECT_EQ(UndoCount(single), 1);
}

TEST_F(Adjust, CancelAndTheResetCellChangeNothing) {
    const uint16_t image = Make(Placements[0]);
    const auto before = Capture(image);
    // Closing without applying must drop the edited black point and leave the pixels as they were.
    ShowLevelsDialog(image);
    LevelsInput[0] = 100;
    CloseLevels();
    ShowVariations(image);
    VariationClick(140, 70);   // cell 6, "Green"
    EXPECT_EQ(VariationShift[1], 48);
    // A new amount affects later clicks and not the shift already gathered: green keeps its 48 and
    // gains 10, which makes 58, while red goes from 0 to 10.
    VariationAmount = 10;
    VariationClick(70, 10);    // cell 2, "Lighten"
    EXPECT_EQ(VariationShift[0], 10);
    EXPECT_EQ(VariationShift[1], 58);
    ResetVariation(0, 0);
    EXPECT_EQ(VariationShift[0], 0);
    EXPECT_EQ(VariationShift[1], 0);
    ApplyVariation();          // shifts of 0 keep every pixel
    EXPECT_EQ(Capture(image), before);
    // Opening and closing again without a click must be just as harmless as applying shifts of 0.
    ShowVariations(image);
    CloseVariations();
    EXPECT_EQ(Capture(image), before);
    EXPECT_EQ(AdjustBuffer, 0);
}

// The shifts are kept in 16 bits and must stop at the ends of that range. 600 clicks of 63 add up
// to 37800, which would wrap to -27736, so the sum is held at 32767. From there 1200 clicks the
// other way would reach -42833, held at -32768.
TEST_F(Adjust, ShiftsAccumulateWithoutWrapping) {
    const uint16_t image = Make(Placements[0]);
    ShowVariations(image);
    VariationAmount = 63;
    for (int i = 0; i < 600; ++i) VariationClick(10, 140);   // "Red"
    EXPECT_EQ(VariationShift[0], 32767);
    for (int i = 0; i < 1200; ++i) VariationClick(130, 10);  // "Cyan"
    EXPECT_EQ(VariationShift[0], -32768);
    CloseVariations();
}

// ---------------------------------------------------------------- previews

TEST_F(Adjust, LevelsPreviewShowsBeforeAndAfter) {
    // A 2 x 2 image of grey 60 in the middle of the left box; the right box maps it.
    const uint16_t image = CreateImage(2, 2, 72, "P", 2);
    uint8_t* p = static_cast<uint8_t*>(BlockTable[V(Img(image).Layer(1).PixelBlock)].memory);
    // Sets the three colour bytes and leaves the transparency as CreateImage made it.
    for (int i = 0; i < 4; ++i) p[i * 4] = p[i * 4 + 1] = p[i * 4 + 2] = 60;
    ShowLevelsDialog(image);
    ASSERT_NE(LevelsWindow, 0);
    LevelsInput[0] = 100, LevelsInput[1] = 50;   // crossed: the preview sets 75 and 76
    // Drawing is what corrects the crossed points, so the globals are read after it.
    DrawWindow(LevelsWindow);
    EXPECT_EQ(LevelsInput[0], 75);
    EXPECT_EQ(LevelsInput[1], 76);
    int32_t ox, oy, r, b;
    GetClientArea(LevelsWindow, ox, oy, r, b);
    const int32_t wx = V(WindowTable[LevelsWindow].X1), wy = V(WindowTable[LevelsWindow].Y1);
    // Each preview box starts at (15, 60) or 140 further right, and the image is centred in it: 65
    // and 50 lead to the middle, and 1 is half of the 2-pixel image. Window and client offsets are
    // added because ScreenGetPixel takes screen coordinates.
    const int32_t x = wx + ox + 15 + 65 - 1, y = wy + oy + 60 + 50 - 1;   // the thumbnail's corner
    EXPECT_EQ(ScreenGetPixel(x, y), ActiveMakeColor(60, 60, 60));
    EXPECT_EQ(ScreenGetPixel(x + 140, y), ActiveMakeColor(0, 0, 0));   // 60 lies below the black point 75
    LevelsInput[0] = 0, LevelsInput[1] = 255, LevelsOutput[0] = 0, LevelsOutput[1] = 100;
    AdjustChannel = 2;   // red only
    // The window is drawn again so that the screen follows the new settings. Red becomes 60 x 100
    // / 255 = 23.5, rounded to 24, while green and blue keep 60; the left box must go on showing
    // the original.
    DrawWindow(LevelsWindow);
    EXPECT_EQ(ScreenGetPixel(x + 140, y), ActiveMakeColor(uint8_t(Level(60, 0, 255, 0, 100)), 60, 60));
    EXPECT_EQ(ScreenGetPixel(x + 1, y + 1), ActiveMakeColor(60, 60, 60));
    CloseLevels();
}

TEST_F(Adjust, VariationCellsShowTheCurrentColourAndItsNeighbours) {
    // A 2 x 2 image of (100, 150, 200): each thumbnail is 2 x 2 at (29, 29) in its cell.
    const uint16_t image = CreateImage(2, 2, 72, "V", 2);
    uint8_t* p = static_cast<uint8_t*>(BlockTable[V(Img(image).Layer(1).PixelBlock)].memory);
    for (int i = 0; i < 4; ++i) p[i * 4] = 100, p[i * 4 + 1] = 150, p[i * 4 + 2] = 200;
    ShowVariations(image);
    ASSERT_NE(VariationsWindow, 0);
    VariationClick(10, 140);   // "Red" at 48: the current colour is (148, 150, 200)
    // Changed after the click, so the current colour keeps its red shift of 48 while the
    // neighbours are drawn 60 away from it.
    VariationAmount = 60;
    DrawWindow(VariationsWindow);
    int32_t ox, oy, r, b;
    GetClientArea(VariationsWindow, ox, oy, r, b);
    const int32_t x0 = V(WindowTable[VariationsWindow].X1) + ox + 10, y0 = V(WindowTable[VariationsWindow].Y1) + oy + 10;
    struct Case {
        int cell;
        uint8_t r, g, b;
    };
    // Cell 5 is the current colour and the others add or take 60 in one channel or in all three.
    // In cell 1 blue would be 260 and stops at 255; cell 2 adds 60 to all three, giving 208, 210
    // and again 255.
    const Case cases[] = {
        {1, 148, 150, 255}, {2, 208, 210, 255}, {3, 88, 150, 200},  {4, 148, 90, 200},  {5, 148, 150, 200},
        {6, 148, 210, 200}, {7, 208, 150, 200}, {8, 88, 90, 140},   {9, 148, 150, 140},
    };
    for (const Case& c : cases) {
        // Turns the cell number into column and row: cell 6 is column 2, row 1, so its thumbnail
        // starts at (130 + 29, 65 + 29). The pixel read is the lower right one of the four.
        const int32_t x = x0 + 65 * ((c.cell - 1) % 3) + 29, y = y0 + 65 * ((c.cell - 1) / 3) + 29;
        EXPECT_EQ(ScreenGetPixel(x + 1, y + 1), ActiveMakeColor(c.r, c.g, c.b)) << "cell " << c.cell;
    }
    // The unchanged image stands in a fourth column beside the bottom row, free of the red shift.
    EXPECT_EQ(ScreenGetPixel(x0 + 195 + 29, y0 + 130 + 30), ActiveMakeColor(100, 150, 200)) << "the original";
    CloseVariations();
}

TEST_F(Adjust, HueAndSaturationPreviewTurnsTheHueAndAppliesNothing) {
    const uint16_t image = CreateImage(80, 80, 72, "H", 2);
    uint8_t* p = static_cast<uint8_t*>(BlockTable[V(Img(image).Layer(1).PixelBlock)].memory);
    for (int i = 0; i < 80 * 80; ++i) p[i * 4] = 255, p[i * 4 + 1] = 0, p[i * 4 + 2] = 0;
    const auto before = Capture(image);
    ShowHueSaturation(image);
    ASSERT_NE(HueSaturationWindow, 0);
    HueShift = 180;
    DrawWindow(HueSaturationWindow);
    int32_t ox, oy, r, b;
    GetClientArea(HueSaturationWindow, ox, oy, r, b);
    // A point well inside the preview. The red channel there takes at most 255 / 256 from the
    // chessboard, which rounds down to 0.
    const int32_t x = V(WindowTable[HueSaturationWindow].X1) + ox + 30, y = V(WindowTable[HueSaturationWindow].Y1) + oy + 30;
    // Red turned half round is cyan, mixed over the chessboard by the opaque pixel's
    // weight 255 / 256: white stays 255, grey 192 comes to 254.
    uint8_t cr, cg, cb;
    ColorToRgb(ScreenGetPixel(x, y), cr, cg, cb);
    EXPECT_EQ(cr, 0);
    // Either kind of chessboard square may lie under the point, so 254 and 255 both pass, but
    // green and blue must agree.
    EXPECT_GE(cg, 254);
    EXPECT_EQ(cg, cb);
    ControlCursor c;
    // Stays -1 if no OK button is found, so a missing button fails the test instead of passing as
    // an enabled one.
    int okFlags = -1;
    for (bool more = FirstControl(HueSaturationWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlCommandButton && ControlText(c, CommandTextAt) == "OK") okFlags = c.header.Flags;
    EXPECT_TRUE(okFlags >= 0 && (okFlags & CtlDisabled));
    CloseHueSaturationDialog();
    EXPECT_EQ(Capture(image), before);
}

// ---------------------------------------------------------------- histogram

TEST_F(Adjust, HistogramOfOneColourIsOneColumnOf96) {
    const uint16_t image = CreateImage(120, 80, 72, "One", 2);   // 9600 pixels
    uint8_t* p = static_cast<uint8_t*>(BlockTable[V(Img(image).Layer(1).PixelBlock)].memory);
    for (int i = 0; i < 9600; ++i) p[i * 4] = 10, p[i * 4 + 1] = 20, p[i * 4 + 2] = 60;
    ShowHistogram(image);
    ASSERT_NE(HistogramWindow, 0);
    EXPECT_EQ(AdjustChannel, 1);
    // Histogram 0 is the grey one and 1 to 3 are R, G, B. Each divides its counts by its largest
    // count div 96: 9600 div 96 = 100, and 9600 / 100 leaves a column of 96.
    const int columns[4] = {30, 10, 20, 60};   // grey is (10 + 20 + 60) div 3
    for (int k = 0; k < 4; ++k)
        for (int i = 0; i < 256; ++i) EXPECT_EQ(Histograms[k][i], i == columns[k] ? 96 : 0) << k << " " << i;
    // The grey column stands 96 + 1 pixels high over the bar 16 rows above the area's bottom.
    int32_t ox, oy, r, b;
    GetClientArea(HistogramWindow, ox, oy, r, b);
    const int32_t x1 = V(WindowTable[HistogramWindow].X1) + ox + 4, y2 = V(WindowTable[HistogramWindow].Y1) + oy + 150;
    // The column is drawn in black from the bar's row up to 96 rows above it. The row above that,
    // and the next column just over the bar, must not be black.
    EXPECT_EQ(ScreenGetPixel(x1 + 30, y2 - 16), 0u);
    EXPECT_EQ(ScreenGetPixel(x1 + 30, y2 - 16 - 96), 0u);
    EXPECT_NE(ScreenGetPixel(x1 + 30, y2 - 16 - 97), 0u);
    EXPECT_NE(ScreenGetPixel(x1 + 31, y2 - 17), 0u);
    CloseHistogram();
    EXPECT_EQ(HistogramWindow, 0);
}

TEST_F(Adjust, HistogramColumnsStayInTheirArea) {
    // 150 pixels of one colour: the divisor 150 div 96 is 1, so the column counts 150,
    // more than the 104 rows above the bar; it stops at the area's top.
    const uint16_t image = CreateImage(150, 1, 72, "Tall", 2);
    ShowHistogram(image);
    ASSERT_NE(HistogramWindow, 0);
    EXPECT_EQ(Histograms[0][255], 150);
    // Red has the same 150 as grey, since the image is white, so this also covers the drawing of a
    // colour channel.
    AdjustChannel = 2;
    DrawWindow(HistogramWindow);
    int32_t ox, oy, r, b;
    GetClientArea(HistogramWindow, ox, oy, r, b);
    // The last column, 255, and the area's top row: 30 is 104 rows above the bar, which lies at
    // 150 - 16 = 134.
    const int32_t x = V(WindowTable[HistogramWindow].X1) + ox + 4 + 255, y1 = V(WindowTable[HistogramWindow].Y1) + oy + 30;
    EXPECT_EQ(ScreenGetPixel(x, y1), 0u);
    EXPECT_NE(ScreenGetPixel(x, y1 - 1), 0u);
    CloseHistogram();
}

TEST_F(Adjust, HistogramCountsOfAKnownLayer) {
    // 300 x 2: row 0 red 0..255 then 44 pixels of red 7; row 1 all (9, 9, 9) except
    // its first 200 pixels, which are (3, 6, 9). Each histogram is divided by its
    // largest count div 96.
    const uint16_t image = CreateImage(300, 2, 72, "K", 2);
    uint8_t* p = static_cast<uint8_t*>(BlockTable[V(Img(image).Layer(1).PixelBlock)].memory);
    for (int x = 0; x < 300; ++x) {
        // Row 0 starts at the block's beginning and row 1 at pixel 300, the width of the layer.
        uint8_t* a = p + x * 4;
        a[0] = uint8_t(x < 256 ? x : 7), a[1] = 0, a[2] = 0;
        uint8_t* b = p + (300 + x) * 4;
        if (x < 200)
            b[0] = 3, b[1] = 6, b[2] = 9;
        else
            b[0] = b[1] = b[2] = 9;
    }
    // Counts without opening the dialog, so the results can be read straight from Histograms.
    CountHistograms(image);
    // Red: 7 has 45 + 0, 3 has 1 + 200, 9 has 1 + 100, others 1: largest 201, divisor 2.
    EXPECT_EQ(Histograms[1][3], 100);
    EXPECT_EQ(Histograms[1][9], 50);
    EXPECT_EQ(Histograms[1][7], 22);
    // The division drops the remainder, so a value that occurs once vanishes: 1 div 2 = 0.
    EXPECT_EQ(Histograms[1][200], 0);
    // Green: 0 has 300, 6 has 200, 9 has 100: divisor 3.
    EXPECT_EQ(Histograms[2][0], 100);
    EXPECT_EQ(Histograms[2][6], 66);
    EXPECT_EQ(Histograms[2][9], 33);
    // Blue: 0 has 300, 9 has 300: divisor 3.
    EXPECT_EQ(Histograms[3][0], 100);
    EXPECT_EQ(Histograms[3][9], 100);
    // Grey: row 0 gives x div 3 for x < 256 (86 values, 85 holding three, 0..84; 85 one)
    // and 2 (7 div 3) 44 times more; row 1 gives 6 200 times and 9 100 times.
    // Largest 200 + 3 = 203 at 6, divisor 2.
    EXPECT_EQ(Histograms[0][6], 101);
    // Grey 2 comes from reds 6, 7 and 8 once each and from the 44 extra pixels of red 7: 47 div 2
    // = 23.
    EXPECT_EQ(Histograms[0][2], 23);
    EXPECT_EQ(Histograms[0][9], 51);
    // Just red 255 gives grey 85, and a count of 1 is lost in the division; grey 40 has three
    // pixels and keeps 3 div 2 = 1.
    EXPECT_EQ(Histograms[0][85], 0);
    EXPECT_EQ(Histograms[0][40], 1);
}

// ---------------------------------------------------------------- the menu and the mixer

TEST_F(Adjust, ImageMenuOpensEachAdjustment) {
    const uint16_t image = Make(Placements[0]);
    // Set before the menu is built, so that the items are judged with an image active.
    ActiveImage = int16_t(image);
    MenuBuild* b = new MenuBuild;
    BuildMenu(3, *b);
    MenuItem item;
    ASSERT_TRUE(GetMenuItem(1, b->top, item));
    for (int n : {1, 2, 3, 5, 8}) {
        MenuItem a;
        ASSERT_TRUE(GetMenuItem(n, item.submenu, a));
        EXPECT_EQ(a.flags, MenuNormal) << a.text;
    }
    MenuItem h;
    ASSERT_TRUE(GetMenuItem(13, b->top, h));
    // Compares the first nine characters, so anything that follows the word in the item's text is
    // left open.
    EXPECT_EQ(h.text.substr(0, 9), "Histogram");
    EXPECT_EQ(h.flags, MenuNormal);
    struct Case {
        int result;
        uint16_t* window;
        const char* title;
    };
    // A result above 100 names the item of the top menu in its hundreds and the submenu's item in
    // the rest: 103 is item 3 under item 1. A plain 13 is an item of the top menu itself.
    const Case cases[] = {{101, &LevelsWindow, "Adjust levels"},
                          {103, &VariationsWindow, "Variations"},
                          {105, &HueSaturationWindow, "Adjust Hue and saturation"},
                          {108, &ChannelMixerWindow, "Channel mixer"},
                          {13, &HistogramWindow, "Histogram"}};
    for (const Case& c : cases) {
        RunMenuAction(3, c.result, *b);
        ASSERT_NE(*c.window, 0) << c.title;
        EXPECT_EQ(WindowTable[*c.window].Title.View(), c.title);
        RemoveWindow(*c.window);
    }
    // The windows were removed directly and not through their dialogs' own closing functions, so
    // the shared preview buffer is given up here.
    FreeComposite(AdjustBuffer);
    const auto before = Capture(image);
    // Item 2 opens no dialog: the pixels change at once and an undo step is made.
    RunMenuAction(3, 102, *b);
    EXPECT_NE(Capture(image), before);
    EXPECT_EQ(UndoOperation(image), "contrast");
    delete b;
}

TEST_F(Adjust, ChannelMixerOffersLayersOfEveryOpenImage) {
    const uint16_t first = CreateImage(4, 4, 72, "First", 2);
    const uint16_t second = Make(Placements[0]);
    // Named before the dialog opens, so that the name is there to be found in its lists.
    Img(second).Layer(2).Name = "Top";
    ShowChannelMixer(second);
    ASSERT_NE(ChannelMixerWindow, 0);
    int dropDowns = 0, pages = 0;
    bool okDisabled = false;
    ControlCursor c;
    std::vector<std::string> outputLayers;
    // Walks the dialog's controls in their order and numbers the drop-down lists as they come; the
    // checks inside depend on that order.
    for (bool more = FirstControl(ChannelMixerWindow, c); more; more = NextControl(c)) {
        if (c.header.Type == CtlTabPage) ++pages;
        if (c.header.Type == CtlCommandButton && ControlText(c, CommandTextAt) == "OK")
            okDisabled = (c.header.Flags & CtlDisabled) != 0;
        if (c.header.Type != CtlDropDown) continue;
        ++dropDowns;
        const uint8_t* list = static_cast<const uint8_t*>(ControlPointer(c, DropListAt));
        // The chosen entry is read from the variable bound to the control and used as an item
        // number in the list, which yields the text the user would see.
        const int16_t value = ReadBoundInt16(ControlPointer(c, DropVariableAt));
        MenuItem chosen;
        GetMenuItem(value, list, chosen);
        if (dropDowns == 1) { EXPECT_EQ(chosen.text, "Top"); }     // the current layer
        if (dropDowns == 2) { EXPECT_EQ(chosen.text, "all channels"); }
        // The image given to the dialog must be chosen here, not the one named "First" that was
        // opened before it.
        if (dropDowns == 3) { EXPECT_EQ(chosen.text, "A"); }       // the given image
        // The fifth and sixth lists come after the ones checked by name; they are gathered so that
        // their number can be checked below.
        if (dropDowns >= 5) outputLayers.push_back(std::string(chosen.text));
        if (dropDowns == 2) {
            MenuItem sep;
            ASSERT_TRUE(GetMenuItem(5, list, sep));
            EXPECT_EQ(sep.flags, MenuSeparator);
            ASSERT_TRUE(GetMenuItem(7, list, sep));
            EXPECT_EQ(sep.text, "Selection");
        }
    }
    EXPECT_EQ(pages, 2);
    EXPECT_EQ(dropDowns, 6);
    EXPECT_TRUE(okDisabled);
    EXPECT_EQ(outputLayers.size(), 2u);
    CloseChannelMixer();
    EXPECT_EQ(ChannelMixerWindow, 0);
    (void)first;
}

}  // namespace
