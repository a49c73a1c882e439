// Shared set-up of the image-store tests: a memory-backend screen with message boxes,
// the blending tables, an empty image table, and a watch on the memory blocks so that
// each test can show it gave back what it took.
#pragma once
#include "window_testkit.h"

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
#include "image/slots.h"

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

// A pixel as a comparable tuple.
inline std::array<int, 4> P(const Pixel& p) { return {p.R, p.G, p.B, p.T}; }

}  // namespace itest
