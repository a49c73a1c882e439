// Shared set-up of the image-store tests: a memory-backend screen with message boxes,
// the blending tables, an empty image table, and a watch on the memory blocks so that
// each test can show it gave back what it took.
#pragma once
#include "window_testkit.h"

#include <unistd.h>

#include <string>
#include <vector>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "image/access.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "shell/mainloop.h"

namespace itest {

// Blocks in use and their total size.
struct BlockUse {
    int count = 0;
    int64_t bytes = 0;
    bool operator==(const BlockUse&) const = default;
};
inline BlockUse Blocks() {
    BlockUse u;
    for (int h = 1; h <= MaxBlocks; ++h)
        if (BlockTable[h].inUse) ++u.count, u.bytes += BlockTable[h].size;
    return u;
}

inline BlockHandle NewBlock(int32_t size) {
    BlockHandle h = 0;
    AllocBlock(h, size);
    return h;
}

inline void ClearHooks() {
    SaveImageHook = nullptr;
    DiscardUndoHook = nullptr;
    ImagesWithUndoHook = nullptr;
    ClipboardHoldsDataHook = nullptr;
    EffectActiveHook = nullptr;
    StopEffectHook = nullptr;
    EndEffectHook = nullptr;
    ImageStateHook = nullptr;
    PaintBackgroundHook = nullptr;
}

class ImageTest : public ::testing::Test, public wtest::ScreenTest {
protected:
    BlockUse before;
    void SetUp() override {
        Open(32);
        LoadWidgetPictures();
        LoadBuiltInSprites();
        SelectFont(1);
        InitClickDispatch();
        InitMessageBoxes();
        InitStatusStrip();
        BuildColorTables();
        ClearHooks();
        InitImageUnit();
        before = Blocks();
    }
    void TearDown() override {
        // Whatever a test left open goes without questions.
        ClearHooks();
        for (int n = 1; n <= kMaxImages; ++n) Img(n).Changed = 0;
        CloseAllImages();
        EXPECT_EQ(Blocks(), before) << "blocks left behind";
        InitImageUnit();
        InitClickDispatch();
        InitMessageBoxes();
        FreeBuiltInSprites();
        FreeStripPictures();
        Close();
    }
};

// An image test whose commands keep up to 32 undo steps; every image's steps are
// discarded and the setting put back afterwards.
class UndoImageTest : public ImageTest {
protected:
    int16_t savedSteps = 0;
    void SetUp() override {
        ImageTest::SetUp();
        savedSteps = UndoSteps;
        UndoSteps = 32;
    }
    void TearDown() override {
        for (uint16_t n = 1; n <= kMaxImages; ++n) DiscardUndo(n);
        UndoSteps = savedSteps;
        ImageTest::TearDown();
    }
};

// Image windows at the screen depth the test parameter gives: the image unit and
// the compositor started, view settings neutral (no fit, no frame number, white
// background), all restored afterwards.
class ImageWindowTest : public ::testing::TestWithParam<int>, public wtest::ScreenTest {
protected:
    bool savedFit = false, savedFrames = false;
    int16_t savedBackground = 1, savedSteps = 0;
    void SetUp() override {
        alarm(120);
        Open(GetParam());
        ControlPainter = PaintControlList;
        LoadWidgetPictures();
        LoadBuiltInSprites();
        SelectFont(1);
        InitClickDispatch();
        InitMessageBoxes();
        InitStatusStrip();
        static bool tables = false;
        if (!tables) BuildColorTables();
        tables = true;
        InitImageUnit();
        InitCompositor();
        savedFit = ZoomFitWindow;
        savedFrames = DisplayFrameNumber;
        savedBackground = ImageBackground;
        savedSteps = UndoSteps;
        ZoomFitWindow = false;
        DisplayFrameNumber = false;
        ImageBackground = 1;
    }
    void TearDown() override {
        for (int n = 1; n <= kMaxImages; ++n) Img(n).Changed = 0;
        CloseAllImages();
        ZoomFitWindow = savedFit;
        DisplayFrameNumber = savedFrames;
        ImageBackground = savedBackground;
        for (uint16_t n = 1; n <= kMaxImages; ++n) DiscardUndo(n);
        UndoSteps = savedSteps;
        InitImageUnit();
        InitCompositor();
        InitClickDispatch();
        InitMessageBoxes();
        FreeBuiltInSprites();
        FreeStripPictures();
        IdlePhaseLimit = 0;
        Close();
        alarm(0);
    }

    // A new image through the New file dialog's OK: its slot, 0 when none opened.
    static uint16_t NewImage(int w, int h, int content) {
        NewImageWidth = int16_t(w);
        NewImageHeight = int16_t(h);
        NewImageContent = int16_t(content);
        CreateNewImage();
        for (uint16_t n = 1; n <= kMaxImages; ++n)
            if (ImageOpen(n) && Img(n).Width == w && Img(n).Height == h && Img(n).Window) return n;
        return 0;
    }
    static WindowRecord& Win(uint16_t image) { return WindowTable[Img(image).Window]; }
};

// A pixel as a comparable tuple.
inline std::array<int, 4> P(const Pixel& p) { return {p.R, p.G, p.B, p.T}; }

// The bytes of a memory block in use; none for handle 0 or a free block.
inline std::vector<uint8_t> BlockContents(BlockHandle h) {
    if (h == 0 || !BlockTable[h].inUse) return {};
    const uint8_t* p = static_cast<const uint8_t*>(BlockTable[h].memory);
    return {p, p + BlockTable[h].size};
}

// The text of the open message window, its lines joined by ";", and the window

// Events a test plays once its dialog or question is up: the fixture installs
// PlayPlannedLines as the IdleHook, the test fills PlannedLines before the command.
inline std::vector<std::string> PlannedLines;
inline void PlayPlannedLines() {
    if (PlannedLines.empty()) return;
    for (const std::string& l : PlannedLines) vgmem::RunScriptLine(l);
    PlannedLines.clear();
}

// Types a name into the file dialog's name field and confirms it. The dialog's
// name field: window corner (70, 50), client origin (3, 19), field (40..145, 5..22).
inline void AnswerFileDialog(const std::string& name) {
    PlannedLines = {"wait 100", "click left 173 82", "type " + name, "key enter", "key enter"};
}
// closed; "" when none is open.
inline std::string TakeMessageText() {
    if (MessageWindow == 0) return "";
    std::string t;
    ControlCursor c;
    for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel) t += (t.empty() ? "" : ";") + std::string(ControlText(c, LabelTextAt));
    RemoveWindow(MessageWindow);
    MessageWindow = 0;
    return t;
}

}  // namespace itest
