// Animations: stepping between frames, the onion skin the compositor gives the frames,
// the conversion between images and animations both ways, and the doubling of frames.
#include "imagekit.h"

#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include "gui/vg.h"
#include "gui/window.h"
#include "image/newfile.h"
#include "image/animation.h"
#include "image/compose.h"
#include "image/undo.h"
#include "shell/config.h"
#include "vidgate/vgmem.h"

namespace {

using itest::P;

// The hook lambda installed in SetUp captures nothing, so its count lives at namespace scope; a
// test zeroes it just before the calls it wants to measure.
int g_stateChanges = 0;

// Base fixture for all tests here: it gives undo 32 steps, counts state notifications, and
// afterwards puts back the globals that the tests write directly.
class Animation : public itest::ImageTest {
protected:
    int16_t savedSteps = 0;
    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        savedSteps = UndoSteps;
        UndoSteps = 32;
        g_stateChanges = 0;
        ImageStateHook = [] { ++g_stateChanges; };
    }
    // Polling comes before reading, because events still pending can turn into keys; a leftover
    // key would otherwise answer the next test's question box. Undo is discarded for every slot
    // number while the slots are still there, and the base TearDown runs last.
    void TearDown() override {
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        for (uint16_t n = 1; n <= kMaxImages; ++n) DiscardUndo(n);
        UndoSteps = savedSteps;
        OnionSkin = 0;
        OnionFramesBefore = 1;
        OnionFramesAfter = 0;
        OnionTransparency = 25;
        ImageTest::TearDown();
    }
    // An animation of n frames of 4 x 3, frame k filled with red k x 10.
    static uint16_t NewAnimation(int frames) {
        // CreateImage brings the first frame, so the loop adds frames 2 to n; frames count from 1.
        // The red value is cast to a byte and wraps from frame 26 on (260 becomes 4), so tests
        // that tell frames apart by red must stay at 25 or fewer.
        const uint16_t image = CreateImage(4, 3, 72, "Anim", 2);
        for (int k = 2; k <= frames; ++k) NewLayer(image, 4, 3, 0, 0, 0, 0);
        ImageSlot& s = Img(image);
        for (int k = 1; k <= frames; ++k)
            for (int y = 0; y < 3; ++y)
                for (int x = 0; x < 4; ++x) PutImagePixel(image, uint16_t(k), x, y, Pixel{uint8_t(k * 10), 1, 2, 0});
        // The flag is set directly, which skips ConvertImageAnimation and its question box.
        // NewLayer leaves the new layer current, hence the step back to frame 1.
        s.IsAnimation = 1;
        s.CurrentLayer = 1;
        return image;
    }
    // Every pixel of a fresh frame has the same red, so one sample identifies the frame. (1, 1) is
    // also the pixel the duplication test paints over.
    static int Red(uint16_t image, int frame) {
        Pixel p{};
        GetLayerPixel(image, uint16_t(frame), 1, 1, p);
        return p.R;
    }
    // The answer the next question box reads.
    static void Answer(const char* key) { vgmem::Type(key); }
};

TEST_F(Animation, FrameStepsMoveWithinTheFramesOnly) {
    const uint16_t image = NewAnimation(5);
    struct Case {
        int from;
        void (*step)(uint16_t);
        int to;
    };
    // The first four start in the middle, where each step has room to move; the last four start at
    // an end and must stay there.
    const Case cases[] = {
        {3, FirstFrame, 1}, {3, PreviousFrame, 2}, {3, NextFrame, 4}, {3, LastFrame, 5},
        {1, PreviousFrame, 1}, {5, NextFrame, 5}, {1, FirstFrame, 1}, {5, LastFrame, 5},
    };
    for (const Case& c : cases) {
        // Writing CurrentLayer directly does not go through the hook, so after the reset the count
        // holds only what the step itself reports.
        Img(image).CurrentLayer = uint16_t(c.from);
        g_stateChanges = 0;
        c.step(image);
        EXPECT_EQ(int(Img(image).CurrentLayer), c.to) << c.from;
        EXPECT_EQ(g_stateChanges, c.to != c.from ? 1 : 0) << "a step that changes nothing does nothing";
        EXPECT_EQ(int(DirtyRegions[image].Done), 1) << "rendered at once";
    }
    // An image of layers is no animation: the steps leave it alone.
    const uint16_t plain = CreateImage(4, 3, 72, "Plain", 2);
    // The new layer 2 is current and is also the last one, so NextFrame would stay put in any
    // case; PreviousFrame is the call that would show a wrongly accepted image by moving to 1.
    NewLayer(plain, 4, 3, 0, 0, 0, 0);
    NextFrame(plain);
    PreviousFrame(plain);
    EXPECT_EQ(int(Img(plain).CurrentLayer), 2);
}

TEST_F(Animation, TheOnionSkinShowsNeighbouringFrames) {
    const uint16_t image = NewAnimation(6);
    struct Case {
        uint8_t on;
        int16_t before, after, percent;
        int current;
        const char* frames;   // per frame: '-' hidden, 'o' opaque, 't' with the onion transparency
        int weight;           // that transparency
    };
    // The range runs from current - before to current + after, cut to the existing frames: current
    // 2 with 3 before and 2 after gives -1..4, shown as 1..4. The lowest shown frame is opaque and
    // those above it, the current one included, get the weight. Of 255, 25 percent is 63.75,
    // expected as 64, while the halves 127.5 and 25.5 are expected as 127 and 25.
    const Case cases[] = {
        {0, 1, 0, 25, 3, "--o---", 0},
        {1, 1, 0, 25, 3, "-ot---", 64},
        {1, 1, 0, 25, 1, "o-----", 0},   // frame 1 current: shown opaque
        {1, 2, 1, 50, 4, "-ottt-", 127},
        {1, 3, 2, 10, 2, "ottt--", 25},
        {1, 10, 10, 100, 6, "ottttt", 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.frames);
        OnionSkin = c.on;
        OnionFramesBefore = c.before;
        OnionFramesAfter = c.after;
        OnionTransparency = c.percent;
        Img(image).CurrentLayer = uint16_t(c.current);
        // The settings and the current frame were written directly, which marks nothing as dirty,
        // so the image is invalidated to make the render apply them to the layers.
        InvalidateImage(image);
        RenderImage(image);
        for (int j = 1; j <= 6; ++j) {
            const LayerRecord& l = Img(image).Layer(j);
            const char want = c.frames[j - 1];
            EXPECT_EQ(int(l.Visible), want == '-' ? 0 : 1) << j;
            // A hidden frame's transparency has no effect on the picture, so its value is left
            // open.
            if (want != '-') {
                EXPECT_EQ(int(l.Transparency), want == 't' ? c.weight : 0) << j;
            }
        }
    }
}

TEST_F(Animation, ConvertingKeepsPixelsAndFlattensOntoTheBackground) {
    PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 10, g = 20, b = 200; };
    const uint16_t image = CreateImage(4, 3, 72, "Img", 2);
    ASSERT_NE(NewLayer(image, 4, 3, 250, 100, 0, 0), 0);
    // The fourth component is transparency: 0 is opaque and 255 clear. Row 0 of layer 2 thus holds
    // a half clear, a clear and, at x = 2, an untouched opaque pixel.
    PutImagePixel(image, 2, 0, 0, Pixel{250, 100, 0, 128});
    PutImagePixel(image, 2, 1, 0, Pixel{250, 100, 0, 255});
    ImageSlot& s = Img(image);
    BlockHandle mask = 0;
    // One byte per pixel, 4 x 3. The layer takes over the handle, and the test doesn't free it;
    // the conversion must leave the handle at 0.
    AllocBlock(mask, 12);
    std::memset(BlockTable[mask].memory, 0, 12);
    s.Layer(2).MaskBlock = mask;
    s.Layer(2).HasMask = 1;
    s.Layer(2).MaskEnabled = 1;
    // Puts one entry in the history, so that the count of 0 after the conversion shows that it was
    // discarded and not merely empty from the start.
    SaveUndoRect(image, 2, 0, 0, 1, 1, "paint");

    // The answer has to be queued before the call, since the question box reads it while
    // ConvertImageAnimation is still running.
    Answer("n");
    ConvertImageAnimation(image);
    EXPECT_EQ(int(s.IsAnimation), 0) << "No leaves it as it was";
    EXPECT_EQ(int(s.Layer(2).HasMask), 1);

    Answer("y");
    ConvertImageAnimation(image);
    ASSERT_EQ(int(s.IsAnimation), 1);
    EXPECT_EQ(s.Layer(1).Name.View(), "Frame 1");
    EXPECT_EQ(s.Layer(2).Name.View(), "Frame 2");
    EXPECT_EQ(int(s.Layer(2).HasMask), 0) << "dropped without being applied";
    // The unary plus makes a plain value of the field, so the macro binds its reference to a
    // temporary instead of to the record's member.
    EXPECT_EQ(+s.Layer(2).MaskBlock, 0);
    EXPECT_EQ(UndoCount(image), 0);
    EXPECT_EQ(int(s.Changed), 1);
    Pixel p{};
    GetLayerPixel(image, 2, 0, 0, p);
    // c := bg + nearest((255 - T) x (c - bg) / 255): 127 x 240 / 255 = 119.5.., 127 x 80 / 255 = 39.8..,
    // 127 x -200 / 255 = -99.6..
    EXPECT_EQ(P(p), (std::array<int, 4>{10 + 120, 20 + 40, 200 - 100, 0}));
    GetLayerPixel(image, 2, 1, 0, p);
    EXPECT_EQ(P(p), (std::array<int, 4>{10, 20, 200, 0})) << "a clear pixel becomes the background";
    GetLayerPixel(image, 2, 2, 0, p);
    EXPECT_EQ(P(p), (std::array<int, 4>{250, 100, 0, 0})) << "opaque pixels stay";

    // Both values differ from the defaults, so the checks below pass only if converting back
    // resets them on each layer.
    s.Layer(1).Visible = 0;
    s.Layer(2).Transparency = 40;
    Answer("y");
    ConvertImageAnimation(image);
    ASSERT_EQ(int(s.IsAnimation), 0);
    EXPECT_EQ(s.Layer(1).Name.View(), "Background");
    EXPECT_EQ(s.Layer(2).Name.View(), "Layer 2");
    for (int n = 1; n <= 2; ++n) {
        EXPECT_EQ(int(s.Layer(n).Visible), 1);
        EXPECT_EQ(int(s.Layer(n).Transparency), 0);
    }
    GetLayerPixel(image, 2, 2, 0, p);
    EXPECT_EQ(P(p), (std::array<int, 4>{250, 100, 0, 0}));
}

TEST_F(Animation, DuplicateAllFramesAppendsThemInEitherOrder) {
    struct Case {
        const char* answer;
        std::vector<int> reds;
    };
    // "y" appends the copies in reverse order, "n" in the original order.
    const Case cases[] = {{"y", {10, 20, 30, 30, 20, 10}}, {"n", {10, 20, 30, 10, 20, 30}}};
    for (const Case& c : cases) {
        const uint16_t image = NewAnimation(3);
        Answer(c.answer);
        DuplicateAllFrames(image);
        const ImageSlot& s = Img(image);
        ASSERT_EQ(int(s.LayerCount), 6);
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(Red(image, k), c.reds[size_t(k - 1)]) << c.answer << k;
        // With "n" these pairs are source and copy, so each copy must own its pixels. With "y" the
        // sources are mirrored and frame 6 comes from frame 1, which the painting check below
        // takes into account.
        for (int k = 1; k <= 3; ++k) EXPECT_NE(+s.Layer(k).PixelBlock, +s.Layer(k + 3).PixelBlock);
        // Each copied frame is an undo entry of its own, so three copies need three undo steps to
        // go away.
        EXPECT_EQ(UndoCount(image), 3);
        EXPECT_EQ(UndoOperation(image), "duplicate frame");
        // Painting a copy leaves its source alone.
        PutImagePixel(image, 6, 1, 1, Pixel{99, 0, 0, 0});
        EXPECT_EQ(Red(image, c.answer[0] == 'y' ? 1 : 3), c.answer[0] == 'y' ? 10 : 30);
        // Undo takes the copies away again, the newest first.
        UndoStep(image);
        // PutImagePixel recorded no undo entry, so the newest one is still the last duplication
        // and only frame 6 goes.
        EXPECT_EQ(int(Img(image).LayerCount), 5);
        Img(image).Changed = 0;
        CloseImageSlot(image);
    }
}

TEST_F(Animation, DuplicateAllFramesStopsAtTheFrameTable) {
    // Doubling would give 258 frames. The request must be refused as a whole, not carried out
    // until the table is full, and no answer is typed, so the refusal has to come before any
    // question.
    const uint16_t image = NewAnimation(129);
    ASSERT_EQ(int(Img(image).LayerCount), 129);
    DuplicateAllFrames(image);
    EXPECT_EQ(int(Img(image).LayerCount), 129);
    ASSERT_NE(MessageWindow, 0);
    EXPECT_EQ(WindowTable[MessageWindow].Title.View(), "Message");
    bool found = false;
    ControlCursor c;
    // The type is tested first because LabelTextAt is the place of the text in a label; only then
    // is the text compared.
    for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel && ControlText(c, LabelTextAt) == FrameLimitText) found = true;
    EXPECT_TRUE(found);
}

}  // namespace

namespace {

// Shared between a test and WatchFrame: the test sets the stop and the watched point before
// playing and reads the vectors afterwards. A stopAt of 0 never matches, since a frame is pushed
// before the comparison, and a negative wx turns the screen sampling off.
struct Playback {
    std::vector<int> frames;
    int stopAt = 0;               // frames after which Esc (or a press, with press) comes
    bool press = false;
    std::vector<uint32_t> centre; // the screen at a watched point, per frame
    int wx = -1, wy = -1;
    std::vector<int64_t> swapSizes;
    std::vector<uint32_t> view00; // the first view pixel per frame
    uint16_t image = 0;
};
Playback g_play;

// Called by the players through FrameShownHook for each frame shown. It records what can be seen
// only during playback and queues the stopping input at frame stopAt; the player then has to
// notice that input before it shows another frame.
void WatchFrame(uint16_t image, int32_t frame) {
    g_play.frames.push_back(frame);
    if (g_play.wx >= 0) g_play.centre.push_back(ScreenGetPixel(g_play.wx, g_play.wy));
    const BlockHandle v = Img(image).ViewBlock;
    // Cleared first because BytesPerPixel may be less than 4; the bytes not copied must be zero
    // for the comparison with MakeColor.
    uint32_t p = 0;
    std::memcpy(&p, BlockTable[v].memory, BytesPerPixel);
    g_play.view00.push_back(p);
    struct stat st{};
    const char* name = AnimationSwapFileName();
    // The size must be taken here, as the file's name is empty again once playback ends; -1 stands
    // for no name or a failed stat.
    g_play.swapSizes.push_back(*name && stat(name, &st) == 0 ? int64_t(st.st_size) : -1);
    if (int(g_play.frames.size()) == g_play.stopAt) {
        if (g_play.press)
            vgmem::Press(1);
        else
            vgmem::Key(27);
    }
}

// Adds to the base fixture the playback settings, a recorder for the frames shown and a known
// background colour.
class Players : public Animation {
protected:
    int16_t savedTicks = 2, savedShow = 1, savedPlayer = 2;
    void SetUp() override {
        Animation::SetUp();
        ControlPainter = PaintControlList;
        savedTicks = FrameTicks, savedShow = PreviewShow, savedPlayer = PreviewPlayer;
        g_play = Playback{};
        FrameShownHook = WatchFrame;
        PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 10, g = 20, b = 30; };
    }
    void TearDown() override {
        // Lets go of the button WatchFrame may have pressed, before the base TearDown drains the
        // pending events.
        vgmem::Release(1);
        FrameShownHook = nullptr;
        FrameTicks = savedTicks, PreviewShow = savedShow, PreviewPlayer = savedPlayer;
        unsetenv("TMPDIR");
        Animation::TearDown();
    }
    // Returns a value, so the window check uses EXPECT_NE: the ASSERT macros work only in
    // functions returning void. The image is rendered before its window opens.
    static uint16_t Shown(int frames) {
        const uint16_t image = NewAnimation(frames);
        RenderNewImage(image);
        EXPECT_NE(OpenImageWindow(image, 2), 0);
        return image;
    }
};

TEST_F(Players, TheRealtimePlayerLoopsUntilEscOrAClick) {
    const uint16_t image = Shown(3);
    PutImagePixel(image, 2, 0, 0, Pixel{200, 100, 0, 128});
    Img(image).CurrentLayer = 2;
    FrameTicks = 0;
    PreviewShow = 1;
    // Esc after 7 frames covers two full loops and the start of a third; the press after 4 covers
    // one loop and the wrap to frame 1.
    for (bool press : {false, true}) {
        g_play = Playback{};
        g_play.stopAt = press ? 4 : 7;
        g_play.press = press;
        MakeAnimationPreview(image);
        // The button is released and the queue emptied between rounds, so input from one round
        // can't stop or disturb the next.
        vgmem::Release(1);
        while (vgmem::Pending()) VgPoll();
        const std::vector<int> want = press ? std::vector<int>{1, 2, 3, 1} : std::vector<int>{1, 2, 3, 1, 2, 3, 1};
        EXPECT_EQ(g_play.frames, want) << "stops on the frame where Esc or the press came, frame time 0";
        EXPECT_EQ(int(Img(image).CurrentLayer), 2) << "the frame current at the start comes back";
        EXPECT_EQ(KeyPressed(), 0);
    }
    // Each frame's own pixels over the background colour: c := bg + floor((c - bg) x (255 - T) / 256).
    EXPECT_EQ(g_play.view00[1], MakeColor(104, 59, 15));
    EXPECT_EQ(g_play.view00[0], MakeColor(10, 1, 2));
    EXPECT_EQ(g_play.view00[2], MakeColor(30, 1, 2));
}

TEST_F(Players, TheRenderedPreviewStreamsFramesFromItsSwapFile) {
    const uint16_t image = Shown(3);
    ImageSlot& s = Img(image);
    BlockHandle sel = 0;
    // A selection over the whole image and the onion skin are both on, so the pure frame colours
    // expected below show that neither gets into the preview, and the last checks that both
    // survive it.
    AllocBlock(sel, 12);
    std::memset(BlockTable[sel].memory, 255, 12);
    s.SelectionBlock = sel;
    s.HasSelection = 1;
    s.SelectionWidth = 4;
    s.SelectionHeight = 3;
    OnionSkin = 1;
    s.CurrentLayer = 3;
    FrameTicks = 0;
    PreviewShow = 2;
    PreviewPlayer = 2;
    PreviewShowSelection = 0;
    const WindowRecord& w = WindowTable[s.Window];
    // The middle of the window's view, inside its margins; a 4 x 3 frame centred there at 1:1
    // covers this point.
    g_play.wx = (w.X1 + 19 + w.X2 - 19) / 2;
    g_play.wy = (w.Y1 + 36 + w.Y2 - 19) / 2;
    g_play.stopAt = 5;
    MakeAnimationPreview(image);
    PreviewShowSelection = 1;
    EXPECT_EQ(g_play.frames, (std::vector<int>{1, 2, 3, 1, 2}));
    const int64_t frameBytes = 4 * 3 * int64_t(BytesPerPixel);
    // The size is already that of three frames when the first one is shown, so the file is written
    // completely before playback starts. With 4 bytes per pixel that is 3 x 48 = 144.
    for (int64_t size : g_play.swapSizes) EXPECT_EQ(size, 3 * frameBytes) << "every frame, no header";
    // The frames at 1:1, centred in the window's view, without the selection outline.
    for (size_t k = 0; k < g_play.frames.size(); ++k)
        EXPECT_EQ(g_play.centre[k], MakeColor(uint8_t(g_play.frames[k] * 10), 1, 2)) << k;
    EXPECT_EQ(AnimationSwapFileName()[0], '\0');
    EXPECT_EQ(int(s.CurrentLayer), 3);
    EXPECT_EQ(int(s.HasSelection), 1);
    EXPECT_EQ(int(OnionSkin), 1);
    EXPECT_EQ(int(WindowTable[s.Window].Flags & FloatingTool), 0);
}

TEST_F(Players, ADiskErrorIsReportedAndLeavesNothingBehind) {
    const uint16_t image = Shown(3);
    // An array and not a pointer to a literal, because mkdtemp writes the final name over the X's.
    char tmpl[] = "/tmp/vxanimXXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    const std::string dir = tmpl;
    // A temporary directory that is not there: no file can be made in it (whoever runs the test).
    setenv("TMPDIR", (dir + "/gone").c_str(), 1);
    g_play.stopAt = 3;   // should it play after all, it still ends
    PreviewShow = 2;
    FrameTicks = 0;
    Img(image).CurrentLayer = 2;
    MakeAnimationPreview(image);
    EXPECT_TRUE(g_play.frames.empty());
    ASSERT_NE(MessageWindow, 0);
    bool found = false;
    ControlCursor c;
    for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel && ControlText(c, LabelTextAt) == SwapFileErrorText) found = true;
    EXPECT_TRUE(found);
    EXPECT_EQ(int(Img(image).CurrentLayer), 2);
    // Counts whatever was made in the existing parent directory, including a "gone" created on the
    // way; rmdir below works only on an empty directory.
    int entries = 0;
    for (auto& e : std::filesystem::directory_iterator(dir)) entries += e.exists();
    EXPECT_EQ(entries, 0);
    rmdir(dir.c_str());
}

TEST_F(Players, ASingleFrameDoesNotPlay) {
    const uint16_t image = Shown(1);
    // Both ways of showing the preview must refuse a single frame.
    for (int16_t show : {1, 2}) {
        PreviewShow = show;
        MakeAnimationPreview(image);
    }
    EXPECT_TRUE(g_play.frames.empty());
}

}  // namespace

namespace {

class AnimationWindowTest : public Players {};

TEST_F(AnimationWindowTest, TheStripShowsTheFramesAndPicksOne) {
    const uint16_t image = Shown(3);
    ActivateWindow(Img(image).Window);
    WindowPosition savedPosition = AnimationWindowPosition;
    // Cleared so that the window opens at its default place, which the position checks below rely
    // on.
    AnimationWindowPosition = {};
    ShowAnimationWindow();
    ASSERT_NE(AnimationWindow, 0);
    const WindowRecord& w = WindowTable[AnimationWindow];
    EXPECT_EQ(int(w.Flags), 13);
    EXPECT_EQ(int(w.X2 - w.X1), 229);
    EXPECT_EQ(int(w.Y2), int(DesktopArea.y2 - 5));
    EXPECT_EQ(FrameStripFirst, 1);
    // Three frames in five boxes: 3 - 5 + 1 = -1, below the first frame, so there is nothing to
    // scroll.
    EXPECT_EQ(FrameStripMaximum, -1);
    int32_t ox, oy, r, b;
    GetClientArea(AnimationWindow, ox, oy, r, b);
    // Screen position of the first thumbnail's box. The boxes repeat every 43 pixels, and (20, 17)
    // lies well inside one.
    const int sx = w.X1 + ox + 5, sy = w.Y1 + oy + 24;
    for (int k = 0; k < 5; ++k) {
        const uint32_t inside = ScreenGetPixel(sx + 43 * k + 20, sy + 17);
        if (k < 3)
            EXPECT_EQ(inside, MakeColor(uint8_t((k + 1) * 10), 1, 2)) << "thumbnail of frame " << k + 1;
        else
            EXPECT_NE(inside, MakeColor(uint8_t((k + 1) * 10), 1, 2)) << "an empty box: the checkerboard";
    }
    // The current frame has its outline in the label colour, one pixel outside its box.
    EXPECT_EQ(ScreenGetPixel(sx - 1, sy + 10), TextColor);
    EXPECT_NE(ScreenGetPixel(sx + 43 - 1, sy + 10), TextColor);
    // The frame buttons wear the Layer window's pictures from (162, 84), (182, 84), (202, 84):
    // the plus's centre, the front sheet's corner and the cross's first stroke.
    const int bx = w.X1 + ox, by = w.Y1 + oy + 84;
    EXPECT_EQ(ScreenGetPixel(bx + 162 + 7, by + 7), MakeColor(0, 128, 0));
    EXPECT_EQ(ScreenGetPixel(bx + 182 + 5, by + 13), MakeColor(0, 0, 0));
    EXPECT_EQ(ScreenGetPixel(bx + 202 + 3, by + 3), MakeColor(200, 0, 0));

    g_stateChanges = 0;
    // The coordinates are relative to the strip: 96 / 43 = 2, the third box, so frame 3.
    SelectStripFrame(43 * 2 + 10, 5);
    EXPECT_EQ(int(Img(image).CurrentLayer), 3);
    EXPECT_EQ(g_stateChanges, 1);
    // x = 127 is still in the third step of 43, but at offset 41, past the box's edge, so nothing
    // is selected.
    SelectStripFrame(43 * 2 + 41, 5);   // the gap between two boxes
    SelectStripFrame(43 * 2 + 10, 5);   // already current
    EXPECT_EQ(g_stateChanges, 1);
    EXPECT_EQ(ScreenGetPixel(sx + 86 - 1, sy + 10), TextColor);

    // An onion-skin change re-renders the image once.
    DrawWindow(AnimationWindow);
    EXPECT_EQ(int(DirtyRegions[image].Done), 1);
    OnionSkin = 1;
    DrawWindow(AnimationWindow);
    EXPECT_EQ(int(DirtyRegions[image].Done), 0);
    RenderImage(image);
    DrawWindow(AnimationWindow);
    EXPECT_EQ(int(DirtyRegions[image].Done), 1);

    CloseAnimationWindow();
    EXPECT_EQ(AnimationWindow, 0);
    // Restored after closing, so it also overrides anything the window left in the position.
    AnimationWindowPosition = savedPosition;
}

}  // namespace
