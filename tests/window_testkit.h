// Shared set-up of the window, widget and edit-field tests: a memory-backend
// screen, an empty window table and a skin of distinct colours, all put back
// afterwards.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>
#include <vector>

#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/sprite.h"
#include "gui/vg.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "vidgate/vgmem.h"

namespace wtest {

// Drives the real window code against a 640 by 480 in-memory screen with a known skin. The skin
// lives in globals, so Open copies them into a SkinState before overwriting them, and Close writes
// them back. Tests open, build windows and draw, then either read pixels one at a time or compare
// whole-screen snapshots. MarkWindow and Repainted work as a pair around the action under test,
// through a marker colour left on the screen itself.
constexpr int ScreenW = 640, ScreenH = 480;

// Every skin value the painters read, saved and restored around a test.
struct SkinState {
    // Borrowed pointers: Open sets the globals to null without freeing anything, so the sprites
    // must stay alive until Restore puts the pointers back.
    Sprite *bg, *win, *button, *menu;
    uint32_t colors[12];
    uint8_t border;
    int16_t titleLight, shadow, highlight;
    uint8_t bars[4][3];
    int16_t amounts[4][3];
    int16_t bevel[3];

    // Must run before the globals are changed, and before Restore, which would otherwise write the
    // zeros of a fresh SkinState into them.
    void Save() {
        bg = BackgroundTexture, win = Window_Texture, button = Button_Texture, menu = Menu_Texture;
        // The index is the only link between a saved colour and its global, so Restore must list
        // the same twelve addresses in the same order.
        uint32_t* c[12] = {&SkinBackgroundColor, &TextColor, &DesktopColor, &ActiveObject, &Window_Color,
                           &Window_TextColor, &Window_TitleColor, &Button_Color, &Button_TextColor,
                           &Menu_Color, &Menu_TextColor, &Help_BorderColor};
        for (int i = 0; i < 12; ++i) colors[i] = *c[i];
        border = ActiveObjectBorder;
        titleLight = Window_TitleLight, shadow = Button_Shadow, highlight = Button_Highlight;
        std::memcpy(bars[0], Window_TitleBarColor1, 3);
        std::memcpy(bars[1], Window_TitleBarColor2, 3);
        std::memcpy(bars[2], Window_TitleBarInactiveColor1, 3);
        std::memcpy(bars[3], Window_TitleBarInactiveColor2, 3);
        // Six bytes are three int16_t values; the title bar colours above are three single bytes.
        std::memcpy(amounts[0], Window_Lighten, 6);
        std::memcpy(amounts[1], Window_Darken, 6);
        std::memcpy(amounts[2], Button_Lighten, 6);
        std::memcpy(amounts[3], Button_Darken, 6);
        bevel[0] = BevelLarge, bevel[1] = ShadeAmount, bevel[2] = BevelSmall;
    }
    void Restore() {
        BackgroundTexture = bg, Window_Texture = win, Button_Texture = button, Menu_Texture = menu;
        uint32_t* c[12] = {&SkinBackgroundColor, &TextColor, &DesktopColor, &ActiveObject, &Window_Color,
                           &Window_TextColor, &Window_TitleColor, &Button_Color, &Button_TextColor,
                           &Menu_Color, &Menu_TextColor, &Help_BorderColor};
        for (int i = 0; i < 12; ++i) *c[i] = colors[i];
        ActiveObjectBorder = border;
        Window_TitleLight = titleLight, Button_Shadow = shadow, Button_Highlight = highlight;
        std::memcpy(Window_TitleBarColor1, bars[0], 3);
        std::memcpy(Window_TitleBarColor2, bars[1], 3);
        std::memcpy(Window_TitleBarInactiveColor1, bars[2], 3);
        std::memcpy(Window_TitleBarInactiveColor2, bars[3], 3);
        std::memcpy(Window_Lighten, amounts[0], 6);
        std::memcpy(Window_Darken, amounts[1], 6);
        std::memcpy(Button_Lighten, amounts[2], 6);
        std::memcpy(Button_Darken, amounts[3], 6);
        BevelLarge = bevel[0], ShadeAmount = bevel[1], BevelSmall = bevel[2];
    }
};

// Paints window n's rectangle in a colour no window draws, so that Repainted
// tells whether the window was drawn again since; false when the window's
// top-left inner pixel is not its own (another window lies over it).
inline bool MarkWindow(uint16_t n) {
    // The rectangle is filled before the test below, so a false result still leaves the marker
    // painted.
    const int32_t x1 = WindowTable[n].X1, y1 = WindowTable[n].Y1, x2 = WindowTable[n].X2, y2 = WindowTable[n].Y2;
    ScreenFillRect(x1, y1, x2, y2, MakeColor(1, 2, 3));
    return WindowAtPoint(int16_t(x1 + 1), int16_t(y1 + 1)) == n;
}
inline bool Repainted(uint16_t n) {
    // Samples the same inner pixel that MarkWindow checked, so a partial repaint that misses this
    // one pixel counts as not repainted.
    const int32_t x1 = WindowTable[n].X1, y1 = WindowTable[n].Y1;
    return ScreenGetPixel(x1 + 1, y1 + 1) != MakeColor(1, 2, 3);
}

inline void EmptyWindowTable() {
    // Window numbers start at 1 and MaxWindows is itself valid. The control lists are released
    // before the manager starts over.
    for (uint16_t n = 1; n <= MaxWindows; ++n) FreeControlList(n);
    InitWindowManager();
}

// Opens the screen at a depth and sets a skin whose colours all differ.
class ScreenTest {
public:
    SkinState skin{};
    void (*savedPainter)(uint16_t) = nullptr;

    // The ASSERT macros return from this function only, so a caller has to check for a fatal
    // failure before it goes on to draw.
    void Open(int depth) {
        // The kit's screen is the memory backend's, whatever the environment says:
        // without a display the SDL backend cannot open one.
        ::setenv("VIDGATE_BACKEND", "memory", 1);
        vgmem::Reset();
        // The mode comes before every MakeColor call below, since a packed colour depends on the
        // depth.
        ASSERT_TRUE(SetVideoMode(ScreenW, ScreenH, depth, true));
        MapFrameBuffer();
        ASSERT_NE(FrameBuffer, nullptr);
        ActiveMakeColor = MakeColor;
        ActiveRgbRunToScreen = RgbRunToScreen;
        VgSetPointerHandler(MouseEventHandler);
        SetMouseRange(0, 0, ScreenW - 1, ScreenH - 1);
        // Buttons and queued keys are global too; clearing them stops one test's input from
        // reaching the next.
        MouseButtons = 0;
        while (KeyPressed()) ReadKey();
        skin.Save();
        BackgroundTexture = Window_Texture = Button_Texture = Menu_Texture = nullptr;
        SkinBackgroundColor = MakeColor(20, 40, 60);
        TextColor = MakeColor(10, 10, 10);
        DesktopColor = MakeColor(150, 150, 140);
        Window_Color = MakeColor(180, 170, 160);
        Window_TextColor = MakeColor(0, 0, 128);
        Window_TitleColor = WhiteColor;
        Button_Color = MakeColor(128, 128, 128);
        Button_TextColor = MakeColor(0, 0, 0);
        ActiveObject = MakeColor(255, 0, 0);
        ActiveObjectBorder = 1;
        Window_TitleLight = 15;
        Button_Shadow = 16;
        Button_Highlight = 0;
        // Each step is half the one before, and all four tables share them.
        const int16_t a[3] = {60, 30, 15};
        std::memcpy(Window_Lighten, a, 6);
        std::memcpy(Window_Darken, a, 6);
        std::memcpy(Button_Lighten, a, 6);
        std::memcpy(Button_Darken, a, 6);
        SetBevelAmounts(depth);
        EmptyWindowTable();
        SetDesktopArea();
        // The painter is not part of SkinState, so it is kept separately and Close hands it back.
        savedPainter = ControlPainter;
        ControlPainter = nullptr;
        ClearScreen(0);
        FlushScreen();
    }
    void Close() {
        // Windows go first, while the screen is still open; the display is closed last.
        EmptyWindowTable();
        ControlPainter = savedPainter;
        skin.Restore();
        FreeWidgetPictures();
        while (ClipStackIndex > 1) PopClip();
        VgSetPointerHandler(nullptr);
        MouseButtons = 0;
        vgmem::Reset();
        CloseDisplay();
    }

    static uint32_t Px(int x, int y) { return ScreenGetPixel(x, y); }
    // Widened to int so that a failed comparison prints numbers instead of characters.
    static std::array<int, 3> Rgb(int x, int y) {
        uint8_t r, g, b;
        ColorToRgb(ScreenGetPixel(x, y), r, g, b);
        return {r, g, b};
    }
    static std::vector<uint32_t> Snapshot() {
        // Row by row without padding, 307200 entries; At finds (3, 2) at 2 * 640 + 3 = 1283.
        std::vector<uint32_t> s(size_t(ScreenW) * ScreenH);
        for (int y = 0; y < ScreenH; ++y)
            for (int x = 0; x < ScreenW; ++x) s[size_t(y) * ScreenW + x] = ScreenGetPixel(x, y);
        return s;
    }
    // Does no bounds check: x must stay within 0 to 639, as 640 would read the start of the next
    // row.
    static uint32_t At(const std::vector<uint32_t>& s, int x, int y) { return s[size_t(y) * ScreenW + x]; }
};

}  // namespace wtest
