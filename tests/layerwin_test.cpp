// The Layer window on a memory screen: the list's rows and scroll range, clicks on
// the eye, the mask thumbnail and the rows, the channel list, the Setup and Adjust
// fields going to the layer they were loaded from and to no other, and Render
// against values worked out from the adjustment rules.
#include "imagekit.h"

#include <array>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>
#include "gui/window.h"
#include "image/compose.h"
#include "image/layers.h"
#include "image/undo.h"
#include "paint/layerwin.h"

namespace {

using namespace itest;

// Kept at namespace scope because the hook lambda in SetUp captures nothing and can only read a
// variable with static storage.
int16_t g_active = 0;

class LayerWin : public ImageTest {
protected:
    uint16_t image = 0;
    int16_t savedSteps = 0;
    bool savedPreview = false;
    // CreateImage supplies layer 1 and the loop adds layers 2 and 3, which leaves layer 3 current.
    // The tests start from that state: three visible layers, the topmost one picked.
    void SetUp() override {
        ImageTest::SetUp();
        savedSteps = UndoSteps;
        savedPreview = LayerPreview;
        UndoSteps = 32;
        InitUndo();
        InitLayerWindow();
        ActiveImageHook = [] { return g_active; };
        image = CreateImage(8, 6, 72, "Win", 2);
        ASSERT_NE(image, 0);
        g_active = int16_t(image);
        S().Layer(1).Name = "L1";
        for (int n = 2; n <= 3; ++n) {
            // The red fill is 60 * n, so layer 2 is 120 and layer 3 is 180, both opaque at
            // transparency 0. The Render test counts on the 180.
            ASSERT_NE(NewLayer(image, 8, 6, uint8_t(60 * n), 0, 0, 0), 0);
            S().Layer(n).Name = "L" + std::to_string(n);
        }
        LayerPreview = true;
    }
    // Held modifier keys, the hook and the two saved settings are global, so each is put back
    // here; otherwise they would carry over into the next test.
    void TearDown() override {
        vgmem::Modifiers(0);
        CloseLayerWindow();
        for (uint16_t n = 1; n <= kMaxImages; ++n) DiscardUndo(n);
        ActiveImageHook = nullptr;
        g_active = 0;
        UndoSteps = savedSteps;
        LayerPreview = savedPreview;
        ImageTest::TearDown();
    }
    ImageSlot& S() { return Img(image); }
    // A list area three rows high.
    void PaintList() { PaintLayerList(3, 23, 176, 23 + 3 * 17 - 1); }
    // The eye of row r, relative to the list area.
    void ClickEye(int row) { LayerListClick(160, int16_t(1 + 17 * (row - 1) + 6)); }
};

TEST_F(LayerWin, TheTopLayerComesFirstAndRowsPickTheCurrentLayer) {
    PaintList();
    EXPECT_EQ(LayerScrollMax, 1);
    EXPECT_EQ(LayerScrollPos, 1);
    for (auto [row, layer] : {std::pair{1, 3}, {2, 2}, {3, 1}}) {
        LayerListClick(80, int16_t(1 + 17 * (row - 1) + 8));
        EXPECT_EQ(int(S().CurrentLayer), layer) << row;
    }
    // Two rows high: one more place to scroll; the second position shows layer 2 first.
    PaintLayerList(3, 23, 176, 23 + 2 * 17 - 1);
    // Three layers in two rows leave 3 - 2 + 1 = 2 scroll positions; with three rows there was
    // just one.
    EXPECT_EQ(LayerScrollMax, 2);
    LayerScrollPos = 2;
    LayerListClick(80, 8);
    EXPECT_EQ(int(S().CurrentLayer), 2);
}

TEST_F(LayerWin, EyeClicksToggleOneLayerOrWithShiftAllTheOthers) {
    PaintList();
    ClickEye(2);   // layer 2
    EXPECT_EQ(int(S().Layer(2).Visible), 0);
    EXPECT_EQ(int(S().Changed), 1);
    EXPECT_EQ(DirtyRegions[image].Done, 0) << "the image is pending";
    // Makes layer 2 visible again, so that the Shift click starts with all three layers shown and
    // the hidden layers 1 and 3 are its work alone.
    ClickEye(2);
    vgmem::Modifiers(vgmem::ModLeftShift);
    ClickEye(2);
    vgmem::Modifiers(0);
    EXPECT_EQ(int(S().Layer(1).Visible), 0);
    EXPECT_EQ(int(S().Layer(2).Visible), 1);
    EXPECT_EQ(int(S().Layer(3).Visible), 0);
    EXPECT_EQ(int(S().CurrentLayer), 3) << "an eye click picks no layer";
}

TEST_F(LayerWin, TheMaskThumbnailPicksTheEditTargetAndShiftDisablesIt) {
    BlockHandle mask = 0;
    // One mask byte for each pixel of the 8 x 6 layer.
    AllocBlock(mask, 48);
    std::memset(BlockTable[mask].memory, 128, 48);
    S().Layer(3).MaskBlock = mask;
    S().Layer(3).HasMask = 1;
    S().Layer(3).MaskEnabled = 1;
    PaintList();
    // At x 30 the click meets the mask thumbnail of the top row, and at x 10 it falls left of it,
    // which sends editing back to the layer's pixels.
    LayerListClick(30, 8);
    EXPECT_EQ(int(S().EditTarget), 1);
    LayerListClick(10, 8);
    EXPECT_EQ(int(S().EditTarget), 0);
    vgmem::Modifiers(vgmem::ModLeftShift);
    LayerListClick(30, 8);
    vgmem::Modifiers(0);
    EXPECT_EQ(int(S().Layer(3).MaskEnabled), 0);
    // The Shift click switched the mask off without making it the edit target.
    EXPECT_EQ(int(S().EditTarget), 0);
}

TEST_F(LayerWin, AnAnimationShowsNoListAndTakesNoClicks) {
    S().IsAnimation = 1;
    // A position outside the range, so the 1 expected after painting shows that the paint reset
    // it.
    LayerScrollPos = 4;
    PaintList();
    EXPECT_EQ(LayerScrollPos, 1);
    EXPECT_EQ(LayerScrollMax, 0);
    LayerListClick(80, 8);
    ClickEye(1);
    EXPECT_EQ(int(S().CurrentLayer), 3);
    EXPECT_EQ(int(S().Layer(3).Visible), 1);
}

TEST_F(LayerWin, ChannelRowsSetTheLockAndEyesHideChannels) {
    // The row index counted from 0 becomes the lock: y = 1 + 34 + 5 = 40 is the third row, lock 2.
    // The first row stands for all channels and gives lock 0.
    ChannelListClick(80, int16_t(1 + 17 * 2 + 5));
    EXPECT_EQ(int(S().ChannelLock), 2);
    ChannelListClick(160, int16_t(1 + 17 * 1 + 6));
    EXPECT_EQ(int(S().ShowRed), 0);
    EXPECT_EQ(int(S().ChannelLock), 2) << "an eye click keeps the lock";
    ChannelListClick(160, 7);   // the RGB row's eye hides nothing
    EXPECT_EQ(int(S().ShowGreen), 1);
    EXPECT_EQ(int(S().ShowBlue), 1);
    ChannelListClick(80, 5);
    EXPECT_EQ(int(S().ChannelLock), 0);
}

TEST_F(LayerWin, SetupFieldsGoToTheLayerTheyCameFrom) {
    // Transparency runs opposite to the visibility shown: 255 - 230 = 25, and 25 of 255 is 9.8
    // percent, shown as 10. Going back, 50 percent is stored as 128 and 10 percent as 230.
    S().Layer(3).Transparency = 230;
    SyncLayerSetup(0, 0, 0, 0);
    EXPECT_EQ(LayerSetupFields.Name.View(), "L3");
    EXPECT_EQ(LayerSetupFields.Visibility, 10);
    // Cleared so that the flag can tell a sync that only shows the fields from the later one that
    // stores an edit.
    S().Changed = 0;
    SyncLayerSetup(0, 0, 0, 0);
    EXPECT_EQ(int(S().Changed), 0) << "showing the fields changes nothing";
    LayerSetupFields.Visibility = 50;
    LayerSetupFields.Name = "Sky";
    LayerSetupFields.LayerType = 3;
    SyncLayerSetup(0, 0, 0, 0);
    EXPECT_EQ(int(S().Layer(3).Transparency), 128);
    EXPECT_EQ(S().Layer(3).Name.View(), "Sky");
    EXPECT_EQ(int(S().Layer(3).BlendType), 3);
    EXPECT_EQ(int(S().Changed), 1);

    // An edit left in the fields when another layer becomes current goes to its own layer.
    LayerSetupFields.Visibility = 10;
    S().CurrentLayer = 1;
    // The fields still hold layer 3's edit while layer 1 is already current, so the sync has to
    // store the old values before it loads the new ones.
    SyncLayerSetup(0, 0, 0, 0);
    EXPECT_EQ(int(S().Layer(3).Transparency), 230);
    EXPECT_EQ(LayerSetupFields.Name.View(), "L1");

    // The stack changes under the fields: layer 2 goes, L3 takes its place. The edit
    // meant for the deleted layer must not land on L3.
    S().CurrentLayer = 2;
    SyncLayerSetup(0, 0, 0, 0);
    LayerSetupFields.Name = "Meant for L2";
    LayerRecord gone = S().Layer(2);
    BlockHandle pixels = gone.PixelBlock;
    // The layer is deleted by hand: its pixels are freed, the record above moves down, and the
    // vacated slot is zeroed so that two records don't hold the same pixel block.
    FreeBlock(pixels);
    std::memmove(&S().Layer(2), &S().Layer(3), sizeof(LayerRecord));
    std::memset(static_cast<void*>(&S().Layer(3)), 0, sizeof(LayerRecord));
    S().LayerCount = 2;
    // The current layer is number 2 before and after the deletion, so the number alone can't show
    // that the fields belong to a layer that is gone.
    SyncLayerSetup(0, 0, 0, 0);
    EXPECT_EQ(S().Layer(2).Name.View(), "Sky");
    EXPECT_EQ(LayerSetupFields.Name.View(), "Sky");
}

TEST_F(LayerWin, AdjustValuesShowLiveAndRenderBakesThem) {
    SyncLayerAdjust(160, 26, 190, 82);
    // The fields are offset by 100, so 100 means no adjustment and the 50 set below is stored as
    // 50 - 100 = -50.
    for (int16_t v : LayerAdjustValues) EXPECT_EQ(v, 100);
    Pixel p{200, 100, 128, 0};
    WriteBlock(&p, 4, S().Layer(3).PixelBlock, 0);
    LayerAdjustValues[4] = 50;   // contrast -50
    SyncLayerAdjust(160, 26, 190, 82);
    EXPECT_EQ(int(S().Layer(3).Contrast), -50);
    EXPECT_EQ(int(S().Changed), 1);
    // Taken after the test pixel is written and before Render, so it is the exact state that undo
    // must bring back.
    const std::vector<uint8_t> before(static_cast<uint8_t*>(BlockTable[S().Layer(3).PixelBlock].memory),
                                      static_cast<uint8_t*>(BlockTable[S().Layer(3).PixelBlock].memory) + 8 * 6 * 4);
    RenderLayerAdjust();
    Pixel q{};
    GetLayerPixel(image, 3, 0, 0, q);
    // Contrast -50 pulls values toward the middle and stops there: 200 falls to 150, 100 would
    // reach 150 but halts at 127, and 128 can't go below 128.
    EXPECT_EQ(P(q), (std::array<int, 4>{150, 127, 128, 0}));
    GetLayerPixel(image, 3, 1, 0, q);
    EXPECT_EQ(P(q), (std::array<int, 4>{130, 50, 50, 0})) << "180 falls to 130, 0 rises to 50";
    EXPECT_EQ(int(S().Layer(3).Contrast), 0);
    EXPECT_EQ(LayerAdjustValues[4], 100);
    // Another sync must not write the old -50 back, which would apply the contrast a second time
    // to pixels that already contain it.
    SyncLayerAdjust(160, 26, 190, 82);
    EXPECT_EQ(int(S().Layer(3).Contrast), 0);
    EXPECT_EQ(UndoOperation(image), "render");
    UndoStep(image);
    const uint8_t* now = static_cast<uint8_t*>(BlockTable[S().Layer(3).PixelBlock].memory);
    EXPECT_EQ(std::vector<uint8_t>(now, now + before.size()), before);
}

TEST_F(LayerWin, AdjustRulesPerPixel) {
    // In adjust, the first two entries shift red and green, the fourth shifts all three colours
    // and the fifth is contrast. Contrast comes last: in the final case 110 + 10 + 10 = 130 is
    // above the middle and rises to 150, whereas contrast first would have lowered 110.
    struct Case {
        std::array<int16_t, 5> adjust;
        std::array<int, 3> in, out;
    } cases[] = {
        {{0, 0, 0, 0, -50}, {200, 100, 128}, {150, 127, 128}},
        {{0, 0, 0, 0, 30}, {200, 100, 128}, {230, 70, 158}},
        {{20, -20, 0, 0, 0}, {250, 10, 7}, {255, 0, 7}},
        {{0, 0, 0, 10, 0}, {250, 10, 7}, {255, 20, 17}},
        {{10, 0, 0, 10, 20}, {110, 127, 128}, {150, 157, 158}},
    };
    for (const Case& c : cases) {
        uint8_t p[4] = {uint8_t(c.in[0]), uint8_t(c.in[1]), uint8_t(c.in[2]), 9};
        AdjustPixel(p, c.adjust.data());
        EXPECT_EQ((std::array<int, 3>{p[0], p[1], p[2]}), c.out);
        // The fourth byte is transparency, which no adjustment may touch.
        EXPECT_EQ(p[3], 9);
    }
}

TEST_F(LayerWin, TheWindowOpensWithItsFourTabsAndClicksReachTheList) {
    OpenLayerWindow();
    ASSERT_NE(LayerWindow, 0);
    const WindowRecord& w = WindowTable[LayerWindow];
    EXPECT_EQ(w.Title.View(), "Layer");
    // The corners are inclusive, so a difference of 200 is a width of 201, equal to both limits:
    // the width is fixed.
    EXPECT_EQ(w.X2 - w.X1, 200);
    EXPECT_EQ(int(w.MinWidth), 201);
    EXPECT_EQ(int(w.MaxWidth), 201);
    // Each tab header, clicked through the dispatcher, shows its page; the screen of
    // each is kept.
    struct Tab {
        int32_t x1, x2, y;
        std::string caption;
    };
    std::vector<Tab> tabs;
    ControlCursor c;
    for (bool more = FirstControl(LayerWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlTabPage)
            tabs.push_back({c.tabX, c.tabRight, c.originY, std::string(ControlText(c, TabCaptionAt))});
    ASSERT_EQ(tabs.size(), 4u);
    std::filesystem::create_directories(VX_BIN_DIR "/../artifacts");
    // Runs downward so that page 1, the one with the list, is left open for the click at the end.
    for (int16_t page = 4; page >= 1; --page) {
        const Tab& t = tabs[size_t(page - 1)];
        const int x = w.X1 + (t.x1 + t.x2) / 2, y = w.Y1 + t.y + 9;
        // The script only queues the click; VgPoll takes it in before the window handles it, and
        // the loop afterwards drains the rest so the next tab starts with no pending input.
        vgmem::RunScriptLine("click left " + std::to_string(x) + " " + std::to_string(y));
        VgPoll();
        HandleWindowClick(LayerWindow);
        while (vgmem::Pending()) VgPoll();
        EXPECT_EQ(LayerWindowPage, page) << t.caption;
        DrawWindow(LayerWindow);
        vgmem::SavePng(VX_BIN_DIR "/../artifacts/layer-window-" + t.caption + ".png", false);
    }
    // A click on the second row of the list, through the window's click dispatch.
    int32_t ox, oy, r, b;
    GetClientArea(LayerWindow, ox, oy, r, b);
    // The list starts at (3, 23) in the client area, so adding 17 + 8 lands in its second row,
    // which is layer 2.
    const int x = w.X1 + ox + 3 + 80, y = w.Y1 + oy + 23 + 17 + 8;
    vgmem::RunScriptLine("click left " + std::to_string(x) + " " + std::to_string(y));
    VgPoll();
    HandleWindowClick(LayerWindow);
    EXPECT_EQ(int(S().CurrentLayer), 2);
}

}  // namespace
