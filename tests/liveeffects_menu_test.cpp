// The menu items of the live effects, the explorer and the texture preview: enabled
// with an image, each opening its window (the live-effects items on their own pages),
// and the texture-mode item reading "On" while the preview is shown.
#include <gtest/gtest.h>
#include <unistd.h>

#include "effects/explorer.h"
#include "effects/liveeffects.h"
#include "effects/texture.h"
#include "gui/ctrl.h"
#include "gui/menu.h"
#include "gui/window.h"
#include "image/slots.h"
#include "image/undo.h"
#include "shell/mainloop.h"
#include "shell/menubar.h"
#include "window_testkit.h"

namespace {

// When the item doesn't exist, enabled keeps the value the caller passed in; only the returned
// text tells.
std::string ItemText(const uint8_t* list, int n, bool& enabled) {
    MenuItem item;
    if (!GetMenuItem(n, list, item)) return "(none)";
    enabled = item.flags != MenuDisabled;
    return std::string(item.text);
}

const uint8_t* Submenu(const uint8_t* list, int n) {
    MenuItem item;
    return GetMenuItem(n, list, item) ? item.submenu : nullptr;
}

class LiveEffectsMenu : public ::testing::Test, public wtest::ScreenTest {
protected:
    MenuBuild* b = nullptr;
    // The alarm ends the process if a window waits for input for more than 60 seconds; TearDown
    // cancels it.
    void SetUp() override {
        alarm(60);
        Open(32);
        InitImageUnit();
        InitUndo();
        InitLiveEffects();
        ActiveImage = ActiveLayer = 0;
        b = new MenuBuild;
    }
    // Windows and the preview go first, while the images they show are still open.
    void TearDown() override {
        if (LiveEffectsWindow) RemoveWindow(LiveEffectsWindow);
        if (ExplorerWindow) CloseEffectExplorer();
        CloseTexturePreview();
        delete b;
        for (int n = 1; n <= kMaxImages; ++n) Img(n).Changed = 0;
        CloseAllImages();
        InitImageUnit();
        ActiveImage = ActiveLayer = 0;
        Close();
        alarm(0);
    }
};

TEST_F(LiveEffectsMenu, ItemsOpenTheirWindows) {
    bool on = false;
    BuildMenu(5, *b);
    // The matching text proves the item was found, so the false in on was really read from it.
    EXPECT_EQ(ItemText(b->top, 2, on), "Effect explorer;Preview effects in categories.");
    EXPECT_FALSE(on) << "no image";

    const uint16_t n = CreateImage(32, 16, 72, "img", 2);
    ActiveImage = int16_t(n);
    ActiveLayer = 1;
    BuildMenu(4, *b);
    const uint8_t* live = Submenu(b->top, 5);
    ASSERT_NE(live, nullptr);
    for (int k = 1; k <= 3; ++k) {
        ItemText(live, k, on);
        EXPECT_TRUE(on) << k;
    }
    for (int page = 1; page <= 3; ++page) {
        // Actions 101 to 103 open the one dialog on pages 1 to 3. It is removed after each turn,
        // so every action has to open it anew.
        RunMenuAction(4, 100 + page, *b);
        ASSERT_NE(LiveEffectsWindow, 0);
        EXPECT_EQ(LiveEffectsPage, page);
        EXPECT_EQ(LiveEffectsImage, n);
        RemoveWindow(LiveEffectsWindow);
    }

    // The enabled state is fixed when a menu is built, so menu 5 is built again now that an image
    // is active.
    BuildMenu(5, *b);
    ItemText(b->top, 2, on);
    EXPECT_TRUE(on);
    RunMenuAction(5, 2, *b);
    ASSERT_NE(ExplorerWindow, 0);
    // The explorer remembers the image it was opened on and keeps a working image of its own open.
    EXPECT_EQ(ExplorerSourceImage, n);
    EXPECT_TRUE(ImageOpen(ExplorerImage));
    CloseEffectExplorer();

    BuildMenu(3, *b);
    const uint8_t* mode = Submenu(b->top, 2);
    ASSERT_NE(mode, nullptr);
    // The bytes 7 and 6 enclose the state word. The hex escape ends before the O, which is no hex
    // digit.
    EXPECT_EQ(ItemText(mode, 5, on), "Texture mode|\x07Off\x06;Turn ON or OFF texture mode.");
    EXPECT_TRUE(on);
    RunMenuAction(3, 205, *b);
    EXPECT_TRUE(TexturePreviewShown());
    // The state word is written during the build too, so the menu must be rebuilt before it can
    // read On.
    BuildMenu(3, *b);
    EXPECT_EQ(ItemText(Submenu(b->top, 2), 5, on), "Texture mode|\x07On\x06;Turn ON or OFF texture mode.");
    // The same action toggles: the first run showed the preview, this one hides it.
    RunMenuAction(3, 205, *b);
    EXPECT_FALSE(TexturePreviewShown());
}

}  // namespace
