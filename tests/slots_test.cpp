// The image store: slots, image creation with each content, layer insertion and its
// limits, closing with its questions and hooks, and the sweep of leftover blocks.
#include "imagekit.h"

#include <cstring>

namespace {

using namespace itest;

// Question boxes answered from the idle hook, one key per box in order; the text and
// button count of every box are kept.
struct Answers {
    // The three lists run in step: keys[k] is typed into box k, whose text and button count land
    // in texts[k] and buttons[k].
    std::vector<std::string> keys;
    std::vector<std::string> texts;
    std::vector<int> buttons;
    // Window number of the box answered last, 0 for none. The idle hook runs again while a box is
    // still open, and this keeps it from typing a second key into it.
    uint16_t lastBox = 0;
} g_answers;

// Finds the open tool window titled "Message" that has the highest ZOrder, the one on top when
// several are open. Returns 0 when there is none, which works because window numbers start at 1.
uint16_t QuestionBox() {
    uint16_t best = 0;
    for (uint16_t n = 1; n <= MaxWindows; ++n)
        if (IsToolWindow(n) && WindowTable[n].Title.View() == "Message" &&
            (best == 0 || WindowTable[n].ZOrder > WindowTable[best].ZOrder))
            best = n;
    return best;
}

// Runs from the idle hook while the program waits for an answer. It records a new box once and
// then types its key; with no box, or one already answered, it does nothing.
void AnswerBoxes() {
    const uint16_t n = QuestionBox();
    if (n == 0 || n == g_answers.lastBox) return;
    // Marked before the key is typed, so a further idle call for this box returns early.
    g_answers.lastBox = n;
    std::string text;
    int buttons = 0;
    ControlCursor c;
    for (bool more = FirstControl(n, c); more; more = NextControl(c)) {
        if (c.header.Type == CtlLabel) text += ControlText(c, LabelTextAt);
        if (c.header.Type == CtlPushButton) ++buttons;
    }
    // Taken before the push, so k is this box's own index in the lists.
    const size_t k = g_answers.texts.size();
    g_answers.texts.push_back(text);
    g_answers.buttons.push_back(buttons);
    // When the prepared keys have run out, n is typed, so an unexpected question is answered and
    // shows up as an extra entry in texts.
    vgmem::RunScriptLine("type " + (k < g_answers.keys.size() ? g_answers.keys[k] : std::string("n")));
}

// Clears the earlier records and lastBox too, so the counts checked after a second call in one
// test cover only the boxes since then.
void Answer(std::initializer_list<std::string> keys) {
    g_answers = Answers{};
    g_answers.keys = keys;
    IdleHook = AnswerBoxes;
}

class Slots : public ImageTest {
protected:
    // Uses up queued events and keys before the base class cleans up, so a key typed for this test
    // can't answer a box of the next one.
    void TearDown() override {
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        ImageTest::TearDown();
    }
    // An image window for slot n, as the image-window creators make it.
    static uint16_t WindowFor(uint16_t n) {
        const uint16_t w = AddWindow(100, 100, 300, 250, "image", CloseBox | DocumentWindow);
        // The link goes both ways: the window names its image and the slot names its window. Tests
        // then put the window number in ClosingWindow, from which CloseImage finds the image.
        WindowTable[w].ImageNumber = n;
        Img(n).Window = w;
        return w;
    }
    static Pixel At(uint16_t image, uint16_t layer, int x, int y) {
        // Starts at zero, so p has a defined value even if the call stores nothing.
        Pixel p{};
        GetLayerPixel(image, layer, x, y, p);
        return p;
    }
};

// The hooks are lambdas without captures, so they count in globals. The test that uses the
// counters sets them to 0 first.
int g_stateChanges = 0;
int g_discarded = 0;

// Content 1 fills the layer with the hook's colour, 2 with white and a fourth component of 0, 3
// with white and 255. Contents 0 and 7 create the image without a layer.
TEST_F(Slots, CreateImageFillsTheHeaderAndTheFirstLayerByContent) {
    PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 10, g = 20, b = 30; };
    AuthorName = "Ann";
    struct Case {
        int16_t content;
        int layers;
        std::array<int, 4> pixel;
    } cases[] = {
        {1, 1, {10, 20, 30, 0}}, {2, 1, {255, 255, 255, 0}}, {3, 1, {255, 255, 255, 255}}, {0, 0, {}}, {7, 0, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.content);
        const uint16_t n = CreateImage(7, 5, 150, "A name longer than thirty-two characters", c.content);
        ASSERT_NE(n, 0);
        const ImageSlot& s = Img(n);
        // Unary plus makes a plain copy of the field, so the macro binds no reference to the
        // record's member and small integers print as numbers.
        EXPECT_EQ(+(s.InUse), 1);
        // Names are cut to 32 characters, here in the middle of the last word.
        EXPECT_EQ(s.Name.Str(), "A name longer than thirty-two ch");
        EXPECT_EQ(s.Author.Str(), "Ann");
        EXPECT_EQ(+(s.Width), 7);
        EXPECT_EQ(+(s.Height), 5);
        // Copied to a local for the same reason as the unary plus elsewhere.
        const double resolution = s.Resolution;
        EXPECT_EQ(resolution, 150.0);
        EXPECT_EQ(s.ShowRed + s.ShowGreen + s.ShowBlue, 3);
        EXPECT_EQ(s.Zoom + s.Changed + s.HasSelection + s.ChannelLock + s.EditTarget + s.IsAnimation, 0);
        EXPECT_EQ(+(s.LayerCount), c.layers);
        // Checked in the cases without a layer too: record 1 is already named although LayerCount
        // is 0.
        EXPECT_EQ(s.Layer(1).Name.Str(), "Background");
        if (c.layers == 0) {
            // The caller's own first layer becomes layer 1.
            EXPECT_EQ(+(s.CurrentLayer), 0);
            // A new layer goes one above the current one, so with CurrentLayer 0 it becomes layer
            // 1.
            EXPECT_EQ(NewLayer(n, 3, 3, 1, 2, 3, 4), 1);
            continue;
        }
        EXPECT_EQ(+(s.CurrentLayer), 1);
        const LayerRecord& l = s.Layer(1);
        EXPECT_EQ(+(l.Width), 7);
        EXPECT_EQ(+(l.X), 0);
        for (int y = 0; y < 5; ++y)
            for (int x = 0; x < 7; ++x) ASSERT_EQ(P(At(n, 1, x, y)), c.pixel) << x << "," << y;
    }
    // AuthorName is global and would otherwise be copied into images of later tests.
    AuthorName = "";
}

// Both sides must lie in 1 to 4096. The INT32_MAX pair also covers sides whose product would not
// fit in 32 bits.
TEST_F(Slots, SidesOutsideTheRowBuffersAreRefused) {
    const int32_t bad[][2] = {{0, 10}, {10, 0}, {-5, 10}, {4097, 1}, {1, 4097}, {INT32_MAX, INT32_MAX}};
    for (const auto& b : bad) {
        EXPECT_EQ(CreateImage(b[0], b[1], 72, "x", 2), 0) << b[0] << "x" << b[1];
        EXPECT_EQ(ImageSlotCursor, 0) << "no slot taken";
    }
    const uint16_t n = CreateImage(4096, 1, 72, "wide", 2);
    ASSERT_EQ(n, 1);
    // Layers obey the same limits as images, and a refusal leaves the layer count alone.
    for (const auto& b : bad) EXPECT_EQ(NewLayer(n, b[0], b[1], 0, 0, 0, 0), 0);
    EXPECT_EQ(+(Img(n).LayerCount), 1);
    EXPECT_EQ(NewLayer(n, 1, 4096, 0, 0, 0, 0), 2);
    // Two layers of 4096 pixels at 4 bytes each, 32768 bytes in all, so the refused calls left no
    // block behind.
    EXPECT_EQ(Blocks().bytes - before.bytes, 4096 * 4 * 2);
}

TEST_F(Slots, ThirtyTwoImagesThenTheFreedSlotIsFoundAgain) {
    for (int k = 1; k <= 32; ++k) ASSERT_EQ(CreateImage(2, 2, 72, "i", 2), k);
    // Block use with all 32 slots taken; the refused image must leave it the same.
    const BlockUse full = Blocks();
    EXPECT_EQ(MessageWindow, 0);
    EXPECT_EQ(CreateImage(2, 2, 72, "33rd", 2), 0);
    EXPECT_EQ(Blocks(), full);
    EXPECT_NE(MessageWindow, 0) << "the refusal is shown";
    // The refused call must not have written its name into a slot in use.
    for (int k = 1; k <= 32; ++k) EXPECT_EQ(Img(k).Name.Str(), "i");
    // Slot 5 is now the only free one, so the next image has to find it below the slots that were
    // filled after it.
    CloseImageSlot(5);
    EXPECT_EQ(+(Img(5).InUse), 0);
    EXPECT_EQ(CreateImage(2, 2, 72, "again", 2), 5);
    EXPECT_EQ(Img(5).Name.Str(), "again");
}

TEST_F(Slots, NewLayerGoesAboveTheCurrentLayerCentred) {
    const uint16_t n = CreateImage(200, 100, 72, "img", 2);
    // Top layer current: appended as the new top.
    EXPECT_EQ(NewLayer(n, 10, 10, 1, 1, 1, 0), 2);
    EXPECT_EQ(NewLayer(n, 10, 10, 2, 2, 2, 0), 3);
    ImageSlot& s = Img(n);
    s.Layer(2).Name = "two";
    s.Layer(3).Name = "three";
    // The block handles show that the whole records move up, not just their names.
    const BlockHandle b2 = s.Layer(2).PixelBlock, b3 = s.Layer(3).PixelBlock;
    // Current layer 1 of 3: the new one is 2, the old 2 and 3 move up.
    s.CurrentLayer = 1;
    EXPECT_EQ(NewLayer(n, 300, 300, 9, 8, 7, 6), 2);
    EXPECT_EQ(+(s.LayerCount), 4);
    EXPECT_EQ(+(s.CurrentLayer), 2);
    EXPECT_EQ(s.Layer(1).Name.Str(), "Background");
    EXPECT_EQ(s.Layer(3).Name.Str(), "two");
    EXPECT_EQ(+(s.Layer(3).PixelBlock), b2);
    EXPECT_EQ(s.Layer(4).Name.Str(), "three");
    EXPECT_EQ(+(s.Layer(4).PixelBlock), b3);
    const LayerRecord& l = s.Layer(2);
    EXPECT_EQ(l.Name.Str(), "New layer");
    // Half the layer's side is subtracted from half the image's: 100 - 150 = -50 and 50 - 150 =
    // -100. The layer then covers x -50 to 249 and y -100 to 199, well outside the image.
    EXPECT_EQ(+(l.X), -50);
    EXPECT_EQ(+(l.Y), -100);
    EXPECT_EQ(+(l.Width), 300);
    EXPECT_EQ(+(l.Height), 300);
    // The record's defaults.
    EXPECT_EQ(+(l.BlendType), 1);
    EXPECT_EQ(+(l.Visible), 1);
    EXPECT_EQ(l.Transparency + l.HasMask + l.MaskEnabled + l.MaskBlock + l.ShadowOn + l.BevelOn + l.GridOn, 0);
    EXPECT_EQ(l.RedShift + l.GreenShift + l.BlueShift + l.Brightness + l.Contrast, 0);
    // Gathered into an array so that one memcmp covers them; the order must match expected below,
    // value for value.
    const int16_t live[] = {l.ShadowAngle, l.ShadowVisibility, l.ShadowDistance, l.ShadowBlur,
                            l.BevelDistance, l.BevelIntensity, l.BevelBlur,      l.BevelType,
                            l.GridWidth,   l.GridHeight,      l.GridLight,      l.GridType};
    const int16_t expected[] = {135, 75, 5, 5, 3, 6, 5, 1, 16, 16, 32, 1};
    EXPECT_EQ(std::memcmp(live, expected, sizeof live), 0);
    // Every row of the large layer is filled, the ones outside the image too.
    for (int y : {-100, 0, 99, 199})
        for (int x : {-50, 0, 249})
            EXPECT_EQ(P(At(n, 2, x, y)), (std::array<int, 4>{9, 8, 7, 6})) << x << "," << y;
    // Odd sides centre by truncation.
    s.CurrentLayer = 4;
    EXPECT_EQ(NewLayer(n, 3, 5, 0, 0, 0, 0), 5);
    // Each half is truncated by itself: 200 / 2 - 3 / 2 = 99, where halving the difference 197
    // would give 98. Likewise 100 / 2 - 5 / 2 = 48.
    EXPECT_EQ(+(s.Layer(5).X), 100 - 1);
    EXPECT_EQ(+(s.Layer(5).Y), 50 - 2);
}

TEST_F(Slots, The257thLayerIsRefusedWithTheMessage) {
    const uint16_t n = CreateImage(1, 1, 72, "many", 2);
    // Layer 1 came with the image, so the loop starts at 2. The layer number is kept as the red
    // byte, which wraps to 0 for layer 256.
    for (int k = 2; k <= 256; ++k) ASSERT_EQ(NewLayer(n, 1, 1, uint8_t(k), 0, 0, 0), k);
    const BlockUse full = Blocks();
    EXPECT_EQ(MessageWindow, 0);
    // The refusal must change neither the count, the current layer nor the block use, and it opens
    // a message window.
    EXPECT_EQ(NewLayer(n, 1, 1, 0, 0, 0, 0), 0);
    EXPECT_EQ(+(Img(n).LayerCount), 256);
    EXPECT_EQ(+(Img(n).CurrentLayer), 256);
    EXPECT_EQ(Blocks(), full);
    ASSERT_NE(MessageWindow, 0);
    std::string text;
    ControlCursor c;
    // Joins the text of all labels in the window, since a message may be spread over several.
    for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel) text += ControlText(c, LabelTextAt);
    EXPECT_EQ(text, "Maximum amount of layers/frames reached.");
    EXPECT_EQ(P(At(n, 256, 0, 0))[0], 0) << "the 256th record is the last one added";
    EXPECT_EQ(P(At(n, 255, 0, 0))[0], 255);
}

TEST_F(Slots, CloseImageFreesEveryBlockAndTheWindow) {
    g_stateChanges = g_discarded = 0;
    ImageStateHook = [] { ++g_stateChanges; };
    DiscardUndoHook = [](uint16_t) { ++g_discarded; };
    const uint16_t n = CreateImage(40, 30, 72, "img", 1);
    NewLayer(n, 20, 20, 0, 0, 0, 0);
    NewLayer(n, 50, 10, 0, 0, 0, 0);
    ImageSlot& s = Img(n);
    // Layers 1 and 3 get a mask of one byte per pixel and layer 2 none, so closing meets both
    // kinds.
    for (int k : {1, 3}) {
        s.Layer(k).HasMask = 1;
        s.Layer(k).MaskBlock = NewBlock(s.Layer(k).Width * s.Layer(k).Height);
    }
    s.ViewBlock = NewBlock(40 * 30 * 4);
    s.HasSelection = 1;
    s.SelectionWidth = 40, s.SelectionHeight = 30;
    s.SelectionBlock = NewBlock(40 * 30);
    // Three pixel blocks, two masks, the view and the selection make 7.
    EXPECT_EQ(Blocks().count - before.count, 7);
    ClosingWindow = WindowFor(n);
    // Kept aside so the window's record can be checked after the close.
    const uint16_t window = ClosingWindow;
    CloseImage();
    EXPECT_EQ(Blocks(), before);
    EXPECT_EQ(+(s.InUse), 0);
    EXPECT_EQ(+(WindowTable[window].InUse), 0);
    // Both hooks were set before the image was created, so these totals cover creation, the added
    // layers and the close. Undo is discarded once per image, not once per layer.
    EXPECT_EQ(g_stateChanges, 1);
    EXPECT_EQ(g_discarded, 1);
}

// The close questions of a changed image, by answer and save outcome.
TEST_F(Slots, ChangedImageAsksBeforeClosing) {
    // Static, because the save hook below is a lambda without captures and can't reach ordinary
    // locals.
    static bool saveDone;
    static int saves;
    struct Case {
        const char* key;
        // hook tells whether a save hook is installed, saveResult what it returns, and closes
        // whether image and window are gone afterwards.
        bool hook, saveResult, closes;
    } cases[] = {
        {"c", true, true, false},    // Cancel keeps everything
        {"n", true, true, true},     // No closes unsaved
        {"y", true, true, true},     // a save that is done closes
        {"y", true, false, false},   // a save that failed keeps the image
        {"y", false, false, false},  // no save yet: the image stays open
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key + std::to_string(c.hook) + std::to_string(c.saveResult));
        saveDone = c.saveResult;
        saves = 0;
        // The unary plus turns the lambda into a function pointer, which gives both arms of the
        // conditional a common type with nullptr.
        SaveImageHook = c.hook ? +[](uint16_t) -> bool { ++saves; return saveDone; } : nullptr;
        g_discarded = 0;
        DiscardUndoHook = [](uint16_t) { ++g_discarded; };
        const uint16_t n = CreateImage(4, 4, 72, "Holiday photo", 2);
        Img(n).Changed = 1;
        ClosingWindow = WindowFor(n);
        const uint16_t window = ClosingWindow;
        Answer({c.key});
        CloseImage();
        // Exactly one box, so a save that fails or is absent raises no further question.
        ASSERT_EQ(g_answers.texts.size(), 1u);
        EXPECT_EQ(g_answers.texts[0],
                  "Image \"\x07Holiday\x06\" was not saved since last change was made, save now?");
        EXPECT_EQ(g_answers.buttons[0], 3);
        EXPECT_EQ(saves, c.hook && c.key[0] == 'y' ? 1 : 0);
        EXPECT_EQ(Img(n).InUse == 0, c.closes);
        EXPECT_EQ(WindowTable[window].InUse == 0, c.closes);
        EXPECT_EQ(g_discarded, c.closes ? 1 : 0) << "undo history kept unless closed";
        // A kept image is closed here without a question, by clearing Changed, so that the next
        // case starts from the same block use.
        if (!c.closes) {
            SaveImageHook = nullptr;
            Img(n).Changed = 0;
            ClosingWindow = window;
            CloseImage();
        }
        EXPECT_EQ(Blocks(), before);
    }
}

TEST_F(Slots, RunningEffectHoldsItsImageExceptAtExit) {
    static int stops;
    stops = 0;
    // Reports an effect on any image, so each CloseImage call meets the effect question first.
    EffectActiveHook = [](uint16_t) { return true; };
    StopEffectHook = [](uint16_t) { ++stops; };
    const uint16_t n = CreateImage(4, 4, 72, "fx", 2);
    ClosingWindow = WindowFor(n);
    const uint16_t window = ClosingWindow;
    // Yes for the first close and No for the second. The image stays open both times, since Yes
    // only asks the effect to stop.
    Answer({"y", "n"});
    CloseImage();
    ClosingWindow = window;
    CloseImage();
    ASSERT_EQ(g_answers.texts.size(), 2u);
    EXPECT_EQ(g_answers.texts[0], "There is effect active on this image, do you want to stop it ?");
    EXPECT_EQ(stops, 1) << "only Yes asks the run to stop";
    EXPECT_EQ(+(Img(n).InUse), 1);
    EXPECT_EQ(+(WindowTable[window].InUse), 1);
    // The exit closes it, asking only yes or no about the unsaved change.
    Img(n).Changed = 1;
    SaveImageHook = [](uint16_t) { return true; };
    Answer({"y"});
    CloseAllImages();
    EXPECT_EQ(+(Img(n).InUse), 0);
    // One box only: the exit path skips the effect question. Its two buttons leave out Cancel, and
    // the stop count stays at 1.
    ASSERT_EQ(g_answers.buttons.size(), 1u);
    EXPECT_EQ(g_answers.buttons[0], 2);
    EXPECT_EQ(stops, 1);
}

TEST_F(Slots, CloseAllImagesGoesInSlotOrderAndKeepsUnsavedOnes) {
    for (int k = 1; k <= 3; ++k) {
        const uint16_t n = CreateImage(2, 2, 72, "img" + std::to_string(k), 2);
        // Images 1 and 3 are changed and 2 is not, so two boxes are expected for three images.
        Img(n).Changed = k != 2;
        WindowFor(n);
    }
    // Yes without a save keeps image 1; image 2 needs no question; No closes image 3.
    Answer({"y", "n"});
    CloseAllImages();
    ASSERT_EQ(g_answers.texts.size(), 2u);
    EXPECT_NE(g_answers.texts[0].find("img1"), std::string::npos);
    EXPECT_NE(g_answers.texts[1].find("img3"), std::string::npos);
    // Keeping image 1 does not end the run; the later images are still handled.
    EXPECT_EQ(+(Img(1).InUse), 1);
    EXPECT_EQ(Img(2).InUse + Img(3).InUse, 0);
}

TEST_F(Slots, SweepFreesLeftoversOnlyWhenNoDocumentHoldsBlocks) {
    // Static, because KeepBlockFromSweep is given the address of the handle variable.
    static BlockHandle leaked, kept;
    AllocBlock(leaked, 100);
    AllocBlock(kept, 200);
    KeepBlockFromSweep(&kept);
    const uint16_t n = CreateImage(2, 2, 72, "img", 2);
    SweepMemoryBlocks();
    EXPECT_EQ(+(BlockTable[leaked].inUse), 1) << "an open image holds the sweep off";
    CloseImageSlot(n);
    static bool clipboard;
    static int undo;
    // The two conditions are tried one at a time, first the clipboard and then undo, so each is
    // shown to hold the sweep off alone.
    clipboard = true, undo = 0;
    ClipboardHoldsDataHook = [] { return clipboard; };
    ImagesWithUndoHook = [] { return undo; };
    SweepMemoryBlocks();
    EXPECT_EQ(+(BlockTable[leaked].inUse), 1) << "clipboard data holds it off";
    clipboard = false, undo = 1;
    SweepMemoryBlocks();
    EXPECT_EQ(+(BlockTable[leaked].inUse), 1) << "undo entries hold it off";
    undo = 0;
    SweepMemoryBlocks();
    EXPECT_EQ(+(BlockTable[leaked].inUse), 0);
    EXPECT_EQ(+(BlockTable[kept].inUse), 1) << "a window's block stays";
    // Passing false takes the registration back, after which the block counts as a leftover like
    // any other.
    KeepBlockFromSweep(&kept, false);
    SweepMemoryBlocks();
    EXPECT_EQ(+(BlockTable[kept].inUse), 0) << "forgotten, it is swept";
    EXPECT_EQ(Blocks(), before);
}

}  // namespace
