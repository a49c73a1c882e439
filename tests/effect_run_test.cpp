// Effects run cooperatively from the idle hook on the editor's own images: the real
// blur libraries of the program folder against the same library run synchronously,
// two images at once, stopping and closing mid-run, range runs with animated
// parameters, progress, the dialog built from a library's controls with its preview,
// and the settings files.
#include "imagekit.h"
#include "effects_kit.h"
#include "paint/engine.h"
#include "savekit.h"

#include <filesystem>
#include <fstream>
#include <set>

#include "effects/effectdlg.h"
#include "effects/effectrun.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "gui/click.h"
#include "gui/hint.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/undo.h"
#include "shell/mainloop.h"

namespace {

using namespace itest;
namespace fs = std::filesystem;

// Gathers the messages a test can look for: first the open message window, its label texts joined
// with ";" into one entry, then the entries still queued. MessageQueue counts from 1. With no
// window and an empty queue the list is empty.
std::vector<std::string> Shown() {
    std::vector<std::string> out;
    if (MessageWindow) {
        std::string text;
        ControlCursor c;
        for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
            if (c.header.Type == CtlLabel) text += (text.empty() ? "" : ";") + std::string(ControlText(c, LabelTextAt));
        out.push_back(text);
    }
    for (int i = 1; i <= MessageQueueCount; ++i) out.push_back(MessageQueue[i].Str());
    return out;
}

// Looks for a part of an entry, not the whole. Text split over two labels has a ";" between the
// pieces, so a phrase that crosses labels is not found.
bool ShownContains(std::string_view what) {
    for (const std::string& s : Shown())
        if (s.find(what) != std::string::npos) return true;
    return false;
}

// The fixture turns idle passes into something a test drives by hand: IdleHook is StepEffects, so
// one call of IdleHook() is one pass over the running effects. A typical test makes an image with
// Make, starts a run through the dialog, steps it to its end and compares the pixels with a twin
// image that RunDirect treated. Hooks, undo depth, message queue and plug-in template are globals,
// hence the saving, resetting and clearing around each test.
class EffectRunTest : public ImageTest {
protected:
    etest::PluginFolder plugins;
    // Root of the program folder made for the test; the settings files are looked up in its Data
    // directory.
    std::string dir;
    void (*savedIdle)() = nullptr;
    int16_t savedSteps = 0;

    void SetUp() override {
        ImageTest::SetUp();
        dir = plugins.Make("vxefx", {"tstflag.so"});
        ASSERT_FALSE(dir.empty());
        InitEffectHost();
        savedSteps = UndoSteps;
        UndoSteps = 32;
        savedIdle = IdleHook;
        IdleHook = StepEffects;
        RenderHook = RenderPending;
        // Shown() reads this queue, so a message left by an earlier test would satisfy a later
        // check.
        MessageQueueCount = 0;
        // FillPluginRecord and RunDirect work on this one global record; a fresh one keeps values
        // of an earlier test out.
        PluginTemplate = PluginRecord{};
    }
    // Also has to clean up after a test that stopped at a failed ASSERT, with a run, dialog or
    // preview still there. Runs end first, while their images and windows exist; windows and undo
    // data go next, then the hooks, and the base class comes last.
    void TearDown() override {
        for (uint16_t n = 1; n <= kMaxImages; ++n) EndEffectRun(n);
        if (EffectDialog) RemoveWindow(EffectDialog);
        FreeSprite(EffectPreviewSprite);
        if (PluginInfoWindow) RemoveWindow(PluginInfoWindow);
        for (uint16_t n = 1; n <= kMaxImages; ++n)
            if (ImageOpen(n)) DiscardUndo(n);
        IdleHook = savedIdle;
        UndoSteps = savedSteps;
        RenderHook = nullptr;
        plugins.Restore();
        ImageTest::TearDown();
    }
    // Searches the table from 1, so 0 can stand for "not found". A missing name marks the test as
    // failed but does not stop it.
    uint16_t FindEffect(std::string_view name) {
        for (int e = 1; e <= EffectCount; ++e)
            if (EffectTable[e]->Name.View() == name) return uint16_t(e);
        ADD_FAILURE() << "no effect " << name;
        return 0;
    }
    // An image of `layers` layers, each filled from f(layer, x, y).
    uint16_t Make(int w, int h, int layers, auto f) {
        uint16_t n = CreateImage(w, h, 72, "fx", 3);
        EXPECT_NE(n, 0);
        for (int l = 2; l <= layers; ++l) {
            NewLayer(n, w, h, 0, 0, 0, 255);
            // Each new layer is made the current one before the next is added; the last line of
            // the method goes back to layer 1, where a test starts unless it chooses another.
            Img(n).CurrentLayer = uint16_t(l);
        }
        for (int l = 1; l <= layers; ++l)
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) {
                    Pixel p = f(l, x, y);
                    // The offset is in bytes, four to a pixel: in an image 48 wide, x 2, y 1 is
                    // pixel 50 and starts at byte 200.
                    WriteBlock(&p, 4, Img(n).Layer(l).PixelBlock, (y * w + x) * 4);
                }
        Img(n).CurrentLayer = 1;
        return n;
    }
    // Depends on nothing but layer and position, so two images of the same size start out
    // identical and one can be the reference for the other. Layer 1 at 1,0 gives 87, 1, 1: 37 +
    // 50, then 1 * 1, then 1 * 1. The layer number enters the first and third value, so layers
    // differ too.
    static Pixel Pattern(int l, int x, int y) {
        return Pixel{uint8_t((x * 37 + y * 11 + l * 50) & 255), uint8_t((x * x + 3 * y) & 255),
                     uint8_t((y * 53 + x * l) & 255), 0};
    }
    // Returns a copy, which stays as it was when the image changes later. It reads Width * Height
    // pixels, so the layer must be as large as the image, as the layers from Make are.
    std::vector<Pixel> Pixels(uint16_t n, int l) {
        const ImageSlot& s = Img(n);
        std::vector<Pixel> v(size_t(s.Width) * s.Height);
        ReadBlock(s.Layer(l).PixelBlock, 0, v.data(), int32_t(v.size() * 4));
        return v;
    }
    // Counts pixels, not bytes: a pixel with one or four different bytes adds 1. The loop runs
    // over a, so b must be at least as long.
    static int Differ(const std::vector<Pixel>& a, const std::vector<Pixel>& b) {
        int n = 0;
        for (size_t i = 0; i < a.size(); ++i) n += std::memcmp(&a[i], &b[i], 4) != 0;
        return n;
    }
    // The same library with the same values run synchronously through RunPlugin.
    void RunDirect(uint16_t image, uint16_t effect, const int16_t* values, int32_t x1, int32_t y1, int32_t x2,
                   int32_t y2) {
        // The general fields are filled first, then those that decide this run are set over them.
        // The layer is the image's current one, so a caller must set CurrentLayer beforehand. The
        // corners are inclusive, and values must hold a full set of 32, as the whole array is
        // copied.
        FillPluginRecord();
        PluginTemplate.ImageNumber = image;
        PluginTemplate.Layer = int16_t(Img(image).CurrentLayer);
        PluginTemplate.X1 = x1, PluginTemplate.Y1 = y1, PluginTemplate.X2 = x2, PluginTemplate.Y2 = y2;
        PluginTemplate.Command = PluginRun;
        std::memcpy(PluginTemplate.Values, values, sizeof PluginTemplate.Values);
        ASSERT_TRUE(RunPlugin(PluginPath(EffectTable[effect]->FileName.View()).View()));
    }
    // Returns the number of passes used. The limit keeps a run that never ends from hanging the
    // test; in that case the run is still active on return, which is why callers check
    // EffectRunActive when it matters.
    int StepUntilDone(uint16_t image, int limit = 100000) {
        int passes = 0;
        while (EffectRunActive(image) && passes < limit) {
            IdleHook();
            ++passes;
        }
        return passes;
    }
};

// Follows one run through its stages: OK arms it and records the undo step, idle passes do the
// work, and the end unloads the library. The result must equal the direct run pixel for pixel.
TEST_F(EffectRunTest, DialogOKRunsOverIdlePassesAndMatchesTheDirectRun) {
    const uint16_t spin = FindEffect("Radial Blur");
    const uint16_t a = Make(48, 30, 1, Pattern), b = Make(48, 30, 1, Pattern);
    const std::vector<Pixel> before = Pixels(a, 1);
    Img(a).ChannelLock = 0, Img(a).EditTarget = 0;

    EffectImage = a;
    LastEffect = spin;
    ShowEffectDialog(spin);
    ASSERT_NE(EffectDialog, 0);
    EffectRecord& e = *EffectTable[spin];
    EXPECT_EQ(e.Record.Values[0], 5) << "the described default";
    e.Record.Values[0] = 30;   // as the angle field would set it
    EffectDialogOK();
    EXPECT_EQ(EffectDialog, 0);
    ASSERT_TRUE(EffectRunActive(a));
    // The unary plus passes a temporary value: the check macros take references, and a packed
    // field cannot be bound to one.
    EXPECT_EQ(+e.Running, 1);
    EXPECT_EQ(+Img(a).Changed, 1);
    EXPECT_EQ(UndoOperation(a), "radial blur");
    EXPECT_EQ(Differ(Pixels(a, 1), before), 0) << "nothing changes before the first step";

    // Between steps the other image takes edits and the run goes on.
    IdleWorkDone = 0;
    IdleHook();
    // A pass that stepped an effect reports it through the flag cleared just before.
    EXPECT_EQ(+IdleWorkDone, 1);
    PutImagePixel(b, 1, 0, 0, Pixel{1, 2, 3, 0});
    Pixel got{};
    GetLayerPixel(b, 1, 0, 0, got);
    EXPECT_EQ(got.R, 1);
    // Puts the pattern's own pixel back. Image b is the reference for the direct run below and
    // must equal the start of a.
    PutImagePixel(b, 1, 0, 0, Pattern(1, 0, 0));
    // The 1 is the pass already made by hand above.
    const int passes = 1 + StepUntilDone(a);
    EXPECT_GE(passes, 30) << "about one row a pass";
    EXPECT_FALSE(EffectRunActive(a));
    EXPECT_EQ(+e.Running, 0);
    EXPECT_EQ(e.Library, nullptr) << "unloaded at the end";

    int16_t values[32] = {};
    std::memcpy(values, e.Record.Values, sizeof values);
    // The image is 48 x 30, so the inclusive corner is 47, 29. The values come from the record
    // after the run, with the angle of 30 still in slot 0.
    RunDirect(b, spin, values, 0, 0, 47, 29);
    // More than 500 of the 1440 pixels must have changed. Without this the equality below would
    // also hold for two runs that did nothing.
    EXPECT_GT(Differ(Pixels(a, 1), before), 500);
    EXPECT_EQ(Differ(Pixels(a, 1), Pixels(b, 1)), 0);
    // A single undo step takes back the whole run, however many passes it needed.
    UndoStep(a);
    EXPECT_EQ(Differ(Pixels(a, 1), before), 0);
}

// The two runs use different effects because the record, the library handle and the Running flag
// sit in the effect's own table entry. Both advance in the same idle passes and each must still
// match its own direct run.
TEST_F(EffectRunTest, TwoImagesRunSideBySideAndSettingsComeBack) {
    const uint16_t spin = FindEffect("Radial Blur"), smear = FindEffect("Diagonal Blur");
    const uint16_t a = Make(40, 20, 1, Pattern), b = Make(40, 24, 1, Pattern);
    const uint16_t ra = Make(40, 20, 1, Pattern), rb = Make(40, 24, 1, Pattern);
    Img(b).ChannelLock = 2;   // kept locked on green after the run
    EffectImage = a;
    ShowEffectDialog(spin);
    EffectDialogOK();
    EffectImage = b;
    // With this setting the run on b works with ChannelLock 0, and the lock of 2 is put back when
    // the run ends.
    EffectChannel = 1;
    ShowEffectDialog(smear);   // no dialog: runs at once
    ASSERT_TRUE(EffectRunActive(a));
    ASSERT_TRUE(EffectRunActive(b));
    EXPECT_EQ(Img(b).ChannelLock, 0) << "all channels while it runs";
    IdleHook();
    EXPECT_TRUE(EffectRunActive(a) && EffectRunActive(b));
    // Both runs share the passes, so the loop goes on until the slower one is done; the count only
    // guards against a run that never ends.
    for (int i = 0; i < 100000 && (EffectRunActive(a) || EffectRunActive(b)); ++i) IdleHook();
    EXPECT_FALSE(EffectRunActive(a) || EffectRunActive(b));
    EXPECT_EQ(Img(b).ChannelLock, 2);

    int16_t values[32] = {};
    std::memcpy(values, EffectTable[spin]->Record.Values, sizeof values);
    RunDirect(ra, spin, values, 0, 0, 39, 19);
    std::memcpy(values, EffectTable[smear]->Record.Values, sizeof values);
    // The sizes differ, 40 x 20 and 40 x 24, so the inclusive bottom rows are 19 and 23. A run
    // that took its area from the other image would show here.
    RunDirect(rb, smear, values, 0, 0, 39, 23);
    EXPECT_EQ(Differ(Pixels(a, 1), Pixels(ra, 1)), 0);
    EXPECT_EQ(Differ(Pixels(b, 1), Pixels(rb, 1)), 0);
}

TEST_F(EffectRunTest, SelectionBoundsTheRunAndAnEmptySelectionDoesNothing) {
    const uint16_t spin = FindEffect("Radial Blur");
    const uint16_t a = Make(32, 32, 1, Pattern);
    const std::vector<Pixel> before = Pixels(a, 1);
    ImageSlot& s = Img(a);
    // The selection is one byte a pixel, 0 for not selected and 255 for fully selected, in a block
    // the size of the image.
    s.SelectionBlock = NewBlock(32 * 32);
    s.HasSelection = 1, s.SelectionWidth = 32, s.SelectionHeight = 32;
    std::vector<uint8_t> levels(32 * 32, 0);
    WriteBlock(levels.data(), int32_t(levels.size()), s.SelectionBlock, 0);
    EffectImage = a;
    ShowEffectDialog(spin);
    EffectDialogOK();
    // With all levels 0 there is no area to work on: OK arms no run, records no undo step and
    // leaves Changed alone.
    EXPECT_FALSE(EffectRunActive(a));
    EXPECT_EQ(UndoCount(a), 0);
    EXPECT_EQ(+s.Changed, 0);

    // Rows 8..15 selected: only they change.
    for (int y = 8; y < 16; ++y)
        for (int x = 0; x < 32; ++x) levels[size_t(y * 32 + x)] = 255;
    // The levels vector is only the test's copy; the image sees the new selection after it is
    // written to the block.
    WriteBlock(levels.data(), int32_t(levels.size()), s.SelectionBlock, 0);
    ShowEffectDialog(spin);
    EffectTable[spin]->Record.Values[0] = 60;
    EffectDialogOK();
    ASSERT_TRUE(EffectRunActive(a));
    // The run's area is narrowed to the selected rows before the first step, and both ends are
    // inclusive.
    EXPECT_EQ(EffectTable[spin]->Record.Y1, 8);
    EXPECT_EQ(EffectTable[spin]->Record.Y2, 15);
    StepUntilDone(a);
    const std::vector<Pixel> after = Pixels(a, 1);
    int inside = 0, outside = 0;
    // i / 32 is the row: 256 is the first pixel of row 8, 511 the last of row 15, and 512 already
    // counts as outside. The conditional picks which counter is raised.
    for (int i = 0; i < 32 * 32; ++i) (i / 32 >= 8 && i / 32 < 16 ? inside : outside) += std::memcmp(&after[i], &before[i], 4) != 0;
    EXPECT_GT(inside, 100);
    EXPECT_EQ(outside, 0);
    EXPECT_EQ(+s.HasSelection, 1);

    // "Ignore current selection": the whole image, not weighted; the selection stays.
    ShowEffectDialog(spin);
    // Set between opening the dialog and OK, where the user would tick the option.
    IgnoreSelection = 1;
    EffectDialogOK();
    EXPECT_EQ(EffectTable[spin]->Record.Y1, 0);
    EXPECT_EQ(EffectTable[spin]->Record.Y2, 31);
    // HasSelection itself is cleared for the length of the run and comes back at its end, so code
    // that reads it between two passes sees no selection.
    EXPECT_EQ(+s.HasSelection, 0);
    StepUntilDone(a);
    EXPECT_EQ(+s.HasSelection, 1);
}

// Covers three ways a run ends early: a close answered with yes, StopEffect, and CloseAllImages.
// After the first two, one more pass is made before the run is expected to be gone, and the image
// stays open; after the last the run is gone at once.
TEST_F(EffectRunTest, StoppingAndClosingEndTheRunCleanly) {
    const uint16_t spin = FindEffect("Radial Blur");
    const uint16_t a = Make(40, 40, 1, Pattern);
    EffectImage = a;
    ShowEffectDialog(spin);
    EffectDialogOK();
    IdleHook();
    // Closing asks; "no" leaves the run going, "yes" stops it and the image stays.
    vgmem::Type("n");
    CloseImageSlot(a);
    EXPECT_TRUE(ImageOpen(a));
    IdleHook();
    EXPECT_TRUE(EffectRunActive(a));
    vgmem::Type("y");
    CloseImageSlot(a);
    EXPECT_TRUE(ImageOpen(a));
    IdleHook();
    EXPECT_FALSE(EffectRunActive(a));
    ShowEffectDialog(spin);
    EffectDialogOK();
    IdleHook();
    // A request made between two passes; the checks for the unloaded library and the cleared
    // Running flag come after the following pass.
    StopEffect(a);
    IdleHook();
    EXPECT_FALSE(EffectRunActive(a));
    EXPECT_EQ(EffectTable[spin]->Library, nullptr);
    EXPECT_EQ(+EffectTable[spin]->Running, 0);
    EXPECT_TRUE(ImageOpen(a));

    // Closing for the exit ends a run at once: nothing steps on the freed slot.
    ShowEffectDialog(spin);
    EffectDialogOK();
    IdleHook();
    ASSERT_TRUE(EffectRunActive(a));
    // Starting the run set Changed and recorded an undo step. Both are taken back here so that the
    // close below is concerned with the run alone.
    Img(a).Changed = 0;
    DiscardUndo(a);
    CloseAllImages();
    EXPECT_FALSE(ImageOpen(a));
    EXPECT_FALSE(EffectRunActive(a));
    EXPECT_EQ(EffectTable[spin]->Library, nullptr);
    IdleHook();
}

// Checks one animation step by itself: the operation is applied to the value, then the result is
// brought into min..max, either by stopping at the end or by wrapping around.
TEST_F(EffectRunTest, AnimatedValuesOverFrames) {
    struct Case {
        // The operations as the rows show them: 1 keeps the value, 2 adds step, 3 subtracts, 4
        // multiplies and 5 divides towards zero, so -10 by 3 is -3. Another number, such as 9,
        // leaves the value as it is.
        int v, op, step, min, max;
        // Without overflow 95 + 10 stops at 100. With it the excess is counted on from the other
        // end: 105 is 5 over, giving 1 + 5 = 6, and 5 - 10 = -5 is 6 under, giving 100 - 6 = 94.
        // It wraps once only: 3 - 90 in 1..64 gives 64 - 88 = -24, which is then held at 1.
        bool overflow;
        int want;
    } cases[] = {
        {95, 2, 10, 1, 100, false, 100}, {95, 2, 10, 1, 100, true, 6},   {-10, 5, 3, -100, 100, false, -3},
        {50, 1, 7, 1, 100, false, 50},   {5, 3, 10, 1, 100, true, 94},  {5, 3, 10, 1, 100, false, 1},
        {30, 4, 5, 1, 100, true, 51},    {3, 3, 90, 1, 64, true, 1},    {2, 3, 5, 1, 10, true, 6},
        {40, 4, 100, 1, 100, true, 100}, {7, 9, 3, 1, 100, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.v << " op " << c.op << " step " << c.step << " overflow " << c.overflow);
        EXPECT_EQ(AnimateValue(c.v, int16_t(c.op), int16_t(c.step), c.min, c.max, c.overflow), c.want);
    }
}

TEST_F(EffectRunTest, RangeRunOverLayersStepsTheAngleAndRecordsAnUndoPerLayer) {
    const uint16_t spin = FindEffect("Radial Blur");
    const uint16_t a = Make(30, 20, 4, Pattern);
    const uint16_t ref = Make(30, 20, 4, Pattern);
    Img(a).CurrentLayer = 3;
    // The progress text belongs to a window's task-bar button, so the image needs a window, linked
    // in both directions.
    const uint16_t window = AddWindow(10, 10, 200, 200, "fx", CloseBox);
    WindowTable[window].ImageNumber = a;
    Img(a).Window = window;
    EffectImage = a;
    ShowEffectDialog(spin);
    EffectRecord& e = *EffectTable[spin];
    // The dialog opens with the range reaching to the last layer and remembers the current layer,
    // which the run will move.
    EXPECT_EQ(e.Last, 4);
    EXPECT_EQ(e.ReturnLayer, 3);
    ASSERT_EQ(e.AnimatedCount, 1) << "one slider: the angle";
    EXPECT_EQ(e.Animated[0].Slot, 0);
    e.ApplyToRange = 1;
    e.First = 4, e.Last = 2;   // OK puts them in order
    // Operation 2 adds the step from one layer to the next: starting from 10 the angles are 10, 30
    // and 50.
    e.Animated[0].Operation = 2, e.Animated[0].Step = 20;
    e.Record.Values[0] = 10;
    EffectDialogOK();
    EXPECT_EQ(e.First, 2);
    // The run has already moved to the first layer of the range, before any idle pass.
    EXPECT_EQ(int(Img(a).CurrentLayer), 2);
    std::vector<std::string> progress;
    for (int i = 0; i < 100000 && EffectRunActive(a); ++i) {
        IdleHook();
        const std::string p = TaskBarPrefix[Img(a).Window].Str();
        // Notes a text only when it differs from the one before. Empty texts are skipped, as the
        // prefix is cleared when the run ends. The percentage is rounded: 10 of 19 rows is 52.6,
        // shown as 53%.
        if (!p.empty() && (progress.empty() || progress.back() != p)) progress.push_back(p);
    }
    EXPECT_EQ(int(Img(a).CurrentLayer), 3) << "the layer current when the dialog opened";
    // One undo step for each of the layers 2, 3 and 4, not one for the range.
    EXPECT_EQ(UndoCount(a), 3);
    EXPECT_EQ(e.Record.Values[0], 50);
    EXPECT_EQ(TaskBarPrefix[Img(a).Window].Str(), "");
    EXPECT_EQ(+TaskBarPinned, 0);
    ASSERT_FALSE(progress.empty());
    EXPECT_EQ(progress.back().substr(0, 4), "4/4 ") << "the last frame's text goes with the end of the run";
    // Rows 0..19 report done of 19: at 0, 10 and the last row.
    for (const char* p : {"2/4 (0%)", "2/4 (53%)", "2/4 (100%)", "3/4 (53%)", "3/4 (100%)"})
        EXPECT_NE(std::find(progress.begin(), progress.end(), p), progress.end()) << p;

    // Layers 2, 3, 4 ran with angles 10, 30, 50; layer 1 stays.
    int16_t values[32] = {};
    std::memcpy(values, e.Record.Values, sizeof values);
    EXPECT_EQ(Differ(Pixels(a, 1), Pixels(ref, 1)), 0);
    for (int l = 2; l <= 4; ++l) {
        values[0] = int16_t(10 + 20 * (l - 2));
        // RunDirect takes the layer from the image, so it has to be moved along with the angle:
        // layer 2 gets 10 + 20 * 0, layer 4 gets 10 + 20 * 2 = 50.
        Img(ref).CurrentLayer = uint16_t(l);
        RunDirect(ref, spin, values, 0, 0, 29, 19);
        EXPECT_EQ(Differ(Pixels(a, l), Pixels(ref, l)), 0) << "layer " << l;
    }
}

TEST_F(EffectRunTest, TheStripShownDuringARunIsAlwaysTheOneItsStateDraws) {
    // After every pass the presented bottom strip is what drawing it afresh gives: a
    // percentage that changed is on the screen, with or without a task-bar button.
    const uint16_t smear = FindEffect("Diagonal Blur");
    // Reads the bottom 17 rows over the full width as they are shown on the screen, not as they
    // stand in a drawing buffer.
    auto strip = [] {
        std::vector<uint32_t> v;
        for (int y = wtest::ScreenH - 17; y < wtest::ScreenH; ++y)
            for (int x = 0; x < wtest::ScreenW; ++x) v.push_back(vgmem::ShownPixel(x, y));
        return v;
    };
    for (bool window : {true, false}) {
        SCOPED_TRACE(window ? "with a window" : "without a window");
        const uint16_t a = Make(30, 45, 1, Pattern);
        if (window) {
            const uint16_t w = AddWindow(10, 10, 200, 200, "fx", CloseBox);
            WindowTable[w].ImageNumber = a;
            Img(a).Window = w;
        }
        StatusMode = 1;
        DrawStatusStrip();
        EffectImage = a;
        ShowEffectDialog(smear);
        // This effect has no dialog, so the call above has already started the run and no OK
        // follows.
        ASSERT_TRUE(EffectRunActive(a));
        std::set<std::string> texts;
        for (int i = 0; i < 1000 && EffectRunActive(a); ++i) {
            IdleHook();
            if (window) texts.insert(TaskBarPrefix[Img(a).Window].Str());
            // The strip must be captured before the redraw below; afterwards a percentage that had
            // not reached the screen would be painted over and the fault missed.
            const std::vector<uint32_t> shown = strip();
            DrawStatusStrip();
            ASSERT_EQ(strip(), shown) << "after pass " << i;
        }
        EXPECT_FALSE(EffectRunActive(a));
        if (window) {
            EXPECT_GE(texts.size(), 4u) << "the percentage moved on the button";
            uint16_t w = Img(a).Window;   // a packed field: never bound to a reference
            RemoveWindow(w);
            // The image lives on after its window, so the link to the removed window is cleared.
            Img(a).Window = 0;
        }
    }
}

// A repeat takes the effect and its values from the last run but the image from the caller.
// Cancelling the dialog sets LastEffect to 0, after which a repeat starts nothing.
TEST_F(EffectRunTest, RepeatRunsTheLastSettingsOnTheGivenImageAndCancelForgetsIt) {
    const uint16_t spin = FindEffect("Radial Blur");
    const uint16_t a = Make(24, 24, 1, Pattern), b = Make(24, 24, 1, Pattern), ref = Make(24, 24, 1, Pattern);
    EffectImage = a;
    LastEffect = spin;
    ShowEffectDialog(spin);
    EffectTable[spin]->Record.Values[0] = 30;
    EffectDialogOK();
    StepUntilDone(a);
    RepeatLastEffect(b);
    EXPECT_EQ(EffectDialog, 0) << "no dialog for a repeat";
    ASSERT_TRUE(EffectRunActive(b));
    EXPECT_EQ(EffectTable[spin]->Record.ImageNumber, b);
    StepUntilDone(b);
    int16_t values[32] = {};
    // Written out instead of copied from the record, so a repeat that lost the angle of 30 would
    // differ. Slots 1 and 2 are the ends of the angle's range, slot 3 is the drop-down's choice.
    values[0] = 30, values[1] = 1, values[2] = 180, values[3] = 2;
    RunDirect(ref, spin, values, 0, 0, 23, 23);
    EXPECT_EQ(Differ(Pixels(b, 1), Pixels(ref, 1)), 0);

    ShowEffectDialog(spin);
    EffectDialogCancel();
    EXPECT_EQ(LastEffect, 0);
    const std::vector<Pixel> kept = Pixels(b, 1);
    RepeatLastEffect(b);
    EXPECT_FALSE(EffectRunActive(b));
    EXPECT_EQ(Differ(Pixels(b, 1), kept), 0);
}

// The dialog has no values of its own: its controls point into the effect's record, so setting the
// record is the same as moving a control. The preview runs the effect on the real layer and must
// leave pixels, undo steps and library as they were.
TEST_F(EffectRunTest, DialogControlsAreBoundToTheRecordAndThePreviewGivesThePixelsBack) {
    const uint16_t spin = FindEffect("Radial Blur");
    const uint16_t a = Make(50, 40, 2, Pattern);
    const std::vector<Pixel> l1 = Pixels(a, 1), l2 = Pixels(a, 2);
    EffectImage = a;
    ShowEffectDialog(spin);
    ASSERT_NE(EffectDialog, 0);
    EffectRecord& e = *EffectTable[spin];
    EXPECT_EQ(WindowTable[EffectDialog].Title.View(), "Radial Blur");
    EXPECT_EQ(WindowTable[EffectDialog].Y2 - WindowTable[EffectDialog].Y1 + 1, 2 * 20 + 135);
    EXPECT_EQ(SettingsFileName.View(), "efxspin.efs");
    int sliders = 0, drops = 0, tabs = 0;
    ControlCursor c;
    for (bool more = FirstControl(EffectDialog, c); more; more = NextControl(c)) {
        // Compares addresses, not values: the slider must be bound to this very slot of the
        // record.
        if (c.header.Type == CtlSlider && ControlPointer(c, SpinVariableAt) == &e.Record.Values[0]) ++sliders;
        if (c.header.Type == CtlDropDown && ControlPointer(c, DropVariableAt) == &e.Record.Values[3]) ++drops;
        tabs += c.header.Type == CtlTabPage;
    }
    EXPECT_EQ(sliders, 1);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(tabs, 3) << "Effect, Layers, Options";

    // On, off and after a change: the layer's pixels come back exactly each time.
    for (int angle : {5, 40, 90}) {
        e.Record.Values[0] = int16_t(angle);
        PreviewClick();
        ASSERT_NE(EffectPreviewSprite, nullptr);
        // The sprite keeps its size whatever the image: here it is 34 columns wider and 27 rows
        // higher than the 50 x 40 image.
        EXPECT_EQ(EffectPreviewSprite->width, 84);
        EXPECT_EQ(EffectPreviewSprite->height, 67);
        // The area is centred on the image: its left columns and top rows lie outside
        // and show the check pattern.
        uint32_t corner = 0;
        // Copies just the bytes one pixel takes in the current colour depth; the rest of corner
        // stays 0, so it can be compared with a colour made for that depth.
        std::memcpy(&corner, EffectPreviewSprite->Pixels(), size_t(BytesPerPixel));
        EXPECT_EQ(corner, ActiveMakeColor(191, 191, 191));
        EXPECT_EQ(Differ(Pixels(a, 1), l1), 0);
        EXPECT_EQ(Differ(Pixels(a, 2), l2), 0);
        EXPECT_FALSE(EffectRunActive(a));
        EXPECT_EQ(+e.Running, 0);
        EXPECT_EQ(e.Library, nullptr);
    }
    // With automatic preview, painting the dialog renders it once per change.
    const bool savedAuto = AutoEffectPreview;
    AutoEffectPreview = true;
    // Removes the sprite of the last click, so the one found below can only come from painting the
    // dialog.
    FreeSprite(EffectPreviewSprite);
    DrawWindow(EffectDialog);
    EXPECT_NE(EffectPreviewSprite, nullptr);
    EXPECT_EQ(Differ(Pixels(a, 1), l1), 0);
    AutoEffectPreview = savedAuto;
    EXPECT_EQ(UndoCount(a), 0) << "a preview records no undo step";
    EffectDialogCancel();
    EXPECT_EQ(EffectPreviewSprite, nullptr);
}

// Goes from a good file to damaged ones: the saved bytes are checked, loaded back and then used as
// the template for each crafted file. A refused load must leave the record alone, a failed save
// must leave the old file, and accepted values must fit the controls.
TEST_F(EffectRunTest, SettingsFilesSaveAndRefuseHostileOnes) {
    const uint16_t spin = FindEffect("Radial Blur");
    const uint16_t a = Make(20, 20, 1, Pattern);
    EffectImage = a;
    ShowEffectDialog(spin);
    EffectRecord& e = *EffectTable[spin];
    e.Record.Values[0] = 77;
    e.Record.Values[3] = 3;
    SaveEffectSettings();
    EXPECT_TRUE(ShownContains("Settings saved to selected file."));
    const std::string file = dir + "/Data/efxspin.efs";
    std::ifstream in(file, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // 68 bytes of header and 32 values of two bytes: 68 + 64 = 132.
    ASSERT_EQ(bytes.size(), 132u);
    EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 4), "EFS\x1A");
    // Group and effect name are stored with their length in front, at 4 and 36, each in a field of
    // 32 bytes; 36 + 32 = 68 is where the values start.
    EXPECT_EQ(bytes[4], 4);
    EXPECT_EQ(std::string(bytes.begin() + 5, bytes.begin() + 9), "Blur");
    EXPECT_EQ(bytes[9], 0);
    EXPECT_EQ(bytes[36], 11);
    EXPECT_EQ(std::string(bytes.begin() + 37, bytes.begin() + 48), "Radial Blur");
    EXPECT_EQ(bytes[68], 77);
    EXPECT_EQ(bytes[69], 0);
    // Values are stored low byte first, slot n at 68 + 2 * n, so slot 3 is at 74.
    EXPECT_EQ(bytes[68 + 6], 3);

    // Another value than the saved 77, so the load has something to bring back.
    e.Record.Values[0] = 9;
    LoadEffectSettings();
    EXPECT_TRUE(ShownContains("Settings loaded from selected file."));
    EXPECT_EQ(e.Record.Values[0], 77);

    auto write = [&](const std::vector<uint8_t>& b) {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(b.data()), std::streamsize(b.size()));
    };
    // A copy of the good file with one slot replaced. Negative values go in as two's complement:
    // -3000 is 62536, stored as 72 and then 244.
    auto crafted = [&](int slot, int16_t value) {
        std::vector<uint8_t> b = bytes;
        b[size_t(68 + 2 * slot)] = uint8_t(value & 255);
        b[size_t(69 + 2 * slot)] = uint8_t(uint16_t(value) >> 8);
        return b;
    };
    std::vector<uint8_t> other = bytes;
    // Only the length and the first five letters change; "l Blur" remains behind them. The message
    // must stop at the stored length and say "Swirl".
    other[36] = 5;
    std::memcpy(&other[37], "Swirl", 5);
    struct Case {
        const char* what;
        std::vector<uint8_t> content;
        // In the last row the literal is split after \x07, because the B of "Blur" is a hex digit
        // and would be read as part of the escape.
        const char* message;
    } cases[] = {
        {"wrong magic", std::vector<uint8_t>(132, 'x'), "This file has not correct Effect settings format."},
        {"three bytes", {'E', 'F', 'S'}, "This file has not correct Effect settings format."},
        {"cut in the values", std::vector<uint8_t>(bytes.begin(), bytes.begin() + 100),
         "There was an error reading Effect settings file."},
        {"another effect", other, "This settings file is for \x07Swirl\x06 from group \x07" "Blur\x06."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        e.Record.Values[0] = 9;
        MessageQueueCount = 0;
        write(c.content);
        LoadEffectSettings();
        EXPECT_TRUE(ShownContains(c.message));
        EXPECT_EQ(e.Record.Values[0], 9) << "a failed load changes nothing";
    }
    // Bytes after the values are not read: the values load.
    std::vector<uint8_t> longer = crafted(0, 55);
    longer.insert(longer.end(), 40, 'z');
    write(longer);
    MessageQueueCount = 0;
    LoadEffectSettings();
    EXPECT_TRUE(ShownContains("Settings loaded from selected file."));
    EXPECT_EQ(e.Record.Values[0], 55);

    // A save killed half way, or one that finds the disk full, leaves the old file.
    write(bytes);
    // 99 differs from the 77 in the file, so a new file put in place, whole or in part, would show
    // in the comparison below.
    e.Record.Values[0] = 99;
    EXPECT_TRUE(skit::KilledWhileWriting(50, [] { SaveEffectSettings(); }));
    {
        skit::DiskFull full(50);
        ASSERT_TRUE(full.Active());
        MessageQueueCount = 0;
        SaveEffectSettings();
    }
    EXPECT_TRUE(ShownContains("There was an error saving effect settings to file."));
    std::ifstream again(file, std::ios::binary);
    EXPECT_EQ(std::vector<uint8_t>((std::istreambuf_iterator<char>(again)), std::istreambuf_iterator<char>()), bytes);

    // Values outside a control's range are clamped; the range stays the plug-in's.
    struct Clamp {
        int slot;
        int16_t value;
        // What slots 0 to 3 must hold after the load. An angle of 0 or -3000 becomes 1 and 32000
        // becomes 180. Slots 1 and 2 stay 1 and 180 whatever the file says, so a file cannot widen
        // the range that slot 0 is held to.
        int16_t want0, want1, want2, want3;
    } clamps[] = {
        {0, 0, 1, 1, 180, 3}, {0, -3000, 1, 1, 180, 3}, {0, 32000, 180, 1, 180, 3},
        {1, -5, 77, 1, 180, 3}, {2, 0, 77, 1, 180, 3}, {3, 9, 77, 1, 180, 2},
    };
    for (const Clamp& c : clamps) {
        SCOPED_TRACE(testing::Message() << "slot " << c.slot << " value " << c.value);
        // The file with 9 in slot 3 must end with this 2; the others bring the 3 they were saved
        // with.
        e.Record.Values[3] = 2;
        write(crafted(c.slot, c.value));
        LoadEffectSettings();
        EXPECT_EQ(e.Record.Values[0], c.want0);
        EXPECT_EQ(e.Record.Values[1], c.want1);
        EXPECT_EQ(e.Record.Values[2], c.want2);
        EXPECT_EQ(e.Record.Values[3], c.want3);
    }

    // A typed name with directories still lands in the data folder.
    SettingsFileName.Set("..\\..\\escape.efs");
    SaveEffectSettings();
    EXPECT_TRUE(fs::exists(dir + "/Data/escape.efs"));
    EXPECT_FALSE(fs::exists(fs::path(dir).parent_path() / "escape.efs"));
    // This leaves no usable file name, so the save must fail with the message.
    SettingsFileName.Set("..");
    MessageQueueCount = 0;
    SaveEffectSettings();
    EXPECT_TRUE(ShownContains("There was an error saving effect settings to file."));
    EffectDialogCancel();
}

TEST_F(EffectRunTest, InformationAndFailuresOfTheTestLibrary) {
    const uint16_t flag = FindEffect("Flag One");
    const uint16_t a = Make(16, 16, 1, Pattern);
    const uint16_t spin = FindEffect("Radial Blur");
    ShowPluginInfo(1, spin);
    ASSERT_NE(PluginInfoWindow, 0);
    EXPECT_EQ(WindowTable[PluginInfoWindow].Title.View(), "Plugin Info...");
    EXPECT_EQ(WindowTable[PluginInfoWindow].Y2 - WindowTable[PluginInfoWindow].Y1 + 1, 50 + 15 * 1);
    ClosePluginInfo();
    EXPECT_EQ(PluginInfoWindow, 0);
    EXPECT_EQ(EffectTable[spin]->Library, nullptr);
    // This one writes its lines only for a synchronous run.
    ShowPluginInfo(1, flag);
    EXPECT_EQ(PluginInfoWindow, 0);
    EXPECT_TRUE(ShownContains("Plugin does not contain additional information..."));

    // A thread error in a real run ends it with the message; PluginThreadDone runs.
    EffectImage = a;
    ShowEffectDialog(flag);   // no dialog flag: runs at once with the values below
    ASSERT_TRUE(EffectRunActive(a));
    EffectRecord& e = *EffectTable[flag];
    // Set after the run is armed but before its first pass. Slot 20 is the number of steps, 21 the
    // step that fails; the library counts its steps in 22 and its final call in 23.
    e.Record.Values[20] = 10, e.Record.Values[21] = 3;
    StepUntilDone(a);
    EXPECT_EQ(e.Record.Values[22], 3) << "no step after the error";
    EXPECT_EQ(e.Record.Values[23], 1);
    EXPECT_TRUE(ShownContains("Thread error: step failed"));
    EXPECT_EQ(e.Library, nullptr);

    // A preview whose library reports an error ends there, silently.
    MessageQueueCount = 0;
    const size_t shown = Shown().size();
    // This effect opens no dialog, so the state a preview needs is set by hand. The whole record
    // is overwritten first; image, layer and values have to follow.
    DialogEffect = flag;
    FillPluginRecord();
    e.Record = PluginTemplate;
    e.Record.ImageNumber = a, e.Record.Layer = 1;
    e.Record.Values[20] = 30000, e.Record.Values[21] = 2;
    RenderEffectPreview();
    // Of the 30000 steps asked for only two were made: the preview stopped at the error instead of
    // running on.
    EXPECT_EQ(e.Record.Values[22], 2);
    EXPECT_FALSE(EffectRunActive(a));
    // Compared with the count from before and not with zero, since a message window from the
    // earlier part may still be open.
    EXPECT_EQ(Shown().size(), shown);
    FreeSprite(EffectPreviewSprite);

    // A library that is gone: its name and the system's text; nothing armed.
    fs::remove(dir + "/tstflag.so");
    // Cleared so that the library's name found below comes from this attempt.
    MessageQueueCount = 0;
    ShowEffectDialog(flag);
    EXPECT_FALSE(EffectRunActive(a));
    EXPECT_TRUE(ShownContains("tstflag.so: "));
    EXPECT_EQ(+e.Running, 0);
}

// Every library of the program folder: its dialog (when it has one) with a preview
// that gives the pixels back, then the stepped run against the same library run
// synchronously with the same values.
TEST_F(EffectRunTest, EveryLibraryRunsSteppedAsItRunsDirectly) {
    ASSERT_GE(EffectCount, 11);
    int changed = 0;
    for (int effect = 1; effect <= EffectCount; ++effect) {
        EffectRecord& e = *EffectTable[effect];
        // Leaves out the test library, whose file name does not begin with efx.
        if (e.FileName.View().substr(0, 3) != "efx") continue;
        SCOPED_TRACE(e.Name.Str());
        MessageQueueCount = 0;
        const uint16_t a = Make(40, 30, 1, Pattern), ref = Make(40, 30, 1, Pattern);
        const std::vector<Pixel> before = Pixels(a, 1);
        EffectImage = a;
        ShowEffectDialog(uint16_t(effect));
        if (e.Flags & EffectHasDialog) {
            ASSERT_NE(EffectDialog, 0);
            if (!(e.Flags & EffectNoPreview)) {
                PreviewClick();
                EXPECT_NE(EffectPreviewSprite, nullptr);
                EXPECT_EQ(Differ(Pixels(a, 1), before), 0);
            }
            // Effects without a dialog were already started by ShowEffectDialog; the others start
            // here.
            EffectDialogOK();
        }
        StepUntilDone(a);
        EXPECT_EQ(e.Library, nullptr);
        EXPECT_EQ(+e.Running, 0);
        if (e.Name.View() == "Add Pattern") {
            // No pattern is loaded here: the library's own message, nothing changed.
            EXPECT_TRUE(ShownContains("You will need patterns installed to run this effect."));
            EXPECT_EQ(Differ(Pixels(a, 1), before), 0);
        } else if (e.Name.View() != "Water painting") {   // its dabs fall at random
            int16_t values[32];
            std::memcpy(values, e.Record.Values, sizeof values);
            RunDirect(ref, uint16_t(effect), values, 0, 0, 39, 29);
            EXPECT_EQ(Differ(Pixels(a, 1), Pixels(ref, 1)), 0);
        }
        // Counted for every library, also for the one whose random result is not compared, so a
        // library that silently does nothing lowers the count.
        changed += Differ(Pixels(a, 1), before) > 0;
        DiscardUndo(a);
        Img(a).Changed = Img(ref).Changed = 0;
        // Both images are closed in each round, with undo steps and Changed cleared before, so
        // that the slots are free again for the next library.
        CloseImageSlot(a);
        CloseImageSlot(ref);
    }
    EXPECT_GE(changed, 10);   // all but the one without a pattern
}

// Here the passes come from MainLoopPass and the repeat from a real key press instead of direct
// calls. The image of 64 x 1000 keeps its run going over many passes, which leaves time to switch
// windows and press F6 in the middle of it.
TEST_F(EffectRunTest, TheMainLoopStepsRunsAndF6RepeatsOnTheActiveImage) {
    ControlPainter = PaintControlList;
    IdlePhaseLimit = 10;
    // Links window and image in both directions and activates the window, so the one made last,
    // that of b, is active at first.
    auto window = [](uint16_t n) {
        const uint16_t w = AddWindow(50, 50, 250, 200, "img", CloseBox | DocumentWindow);
        WindowTable[w].ImageNumber = n;
        WindowTable[w].CloseHandler = CloseImage;
        Img(n).Window = w;
        DrawWindow(w);
        ActivateWindow(w);
        return w;
    };
    const uint16_t spin = FindEffect("Radial Blur");
    const uint16_t a = Make(64, 1000, 1, Pattern), b = Make(32, 32, 1, Pattern), ref = Make(32, 32, 1, Pattern);
    const uint16_t wa = window(a), wb = window(b);
    EffectImage = a;
    LastEffect = spin;
    ShowEffectDialog(spin);
    EffectTable[spin]->Record.Values[0] = 90;
    EffectDialogOK();
    ActivateWindow(wa);
    MainLoopPass();
    EXPECT_EQ(ActiveImage, 0) << "an image with a running effect is left alone";
    ActivateWindow(wb);
    MainLoopPass();
    EXPECT_EQ(ActiveImage, b);
    ASSERT_TRUE(EffectRunActive(a)) << "a large run takes many passes";
    // The key reaches the loop; the repeat waits while the effect still runs.
    ASSERT_TRUE(vgmem::KeyByName("f6"));
    for (int i = 0; i < 40 && (vgmem::Pending() > 0 || KeyPressed()); ++i) MainLoopPass();
    EXPECT_FALSE(EffectRunActive(b));
    for (int i = 0; i < 100000 && EffectRunActive(a); ++i) MainLoopPass();
    ASSERT_FALSE(EffectRunActive(a));
    ASSERT_TRUE(vgmem::KeyByName("f6"));
    // Runs until the key has been taken out of the queue, at most 40 passes; the loop after it
    // then steps the run the key started.
    for (int i = 0; i < 40 && (vgmem::Pending() > 0 || KeyPressed()); ++i) MainLoopPass();
    for (int i = 0; i < 100000 && EffectRunActive(b); ++i) MainLoopPass();
    int16_t values[32] = {};
    values[0] = 90, values[1] = 1, values[2] = 180, values[3] = 2;
    RunDirect(ref, spin, values, 0, 0, 31, 31);
    // Exactly one undo step: the F6 pressed during the run on a left no second run behind for b.
    EXPECT_EQ(UndoCount(b), 1);
    EXPECT_EQ(Differ(Pixels(b, 1), Pixels(ref, 1)), 0);
    // A global like the hooks, but not one that TearDown puts back.
    IdlePhaseLimit = 0;
}

}  // namespace
