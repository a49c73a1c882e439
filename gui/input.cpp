// Pointer state kept from the gateway's events, keys, modifier keys and the
// program clock in 55-ms ticks.
#include "gui/input.h"

#include <algorithm>
#include <climits>
#include "gui/vg.h"
#include "win32/win32.h"

int32_t MouseX = 0, MouseY = 0;
int32_t MouseButtons = 0;
// Until start-up sets the whole screen, no position is refused.
int32_t MouseRangeX1 = 0, MouseRangeY1 = 0, MouseRangeX2 = INT32_MAX, MouseRangeY2 = INT32_MAX;
int32_t LastClickTick = 0;
int32_t FreshPresses = 0;
Sprite* CurrentPointerSprite = nullptr;
int32_t PointerHotspotX = 0, PointerHotspotY = 0;

namespace {
enum : int32_t { ModCtrl = 1, ModAlt = 2, ModLeftShift = 8, ModRightShift = 16 };

int32_t g_gatewayButtons = 0;   // the buttons of the gateway's latest event

bool ModifierDown(int32_t bit) {
    VgPoll();
    return (VgModifiers() & bit) != 0;
}
}  // namespace

// ---- pointer ----

void MouseEventHandler(int32_t, int32_t x, int32_t y, int32_t flags) {
    // max before min: a range given backwards still yields a defined position.
    MouseX = std::min(std::max(x, MouseRangeX1), MouseRangeX2);
    MouseY = std::min(std::max(y, MouseRangeY1), MouseRangeY2);
    // A press stays new while its button is held and nobody cleared it from
    // MouseButtons to forget it; only a button going down makes a new one.
    FreshPresses = (FreshPresses & MouseButtons & flags) | (flags & ~g_gatewayButtons);
    g_gatewayButtons = flags;
    MouseButtons = flags;
}

void GetMousePos(int32_t& x, int32_t& y) {
    x = MouseX;
    y = MouseY;
}

bool MouseButtonDown(uint16_t mask) {
    VgPoll();
    return (MouseButtons & mask) != 0;
}

bool MouseClickedNow(uint16_t mask) {
    if ((MouseButtons & mask) == 0) return false;
    const int32_t now = GetTicks();
    if ((FreshPresses & MouseButtons & mask) == 0 && now - LastClickTick < 4) return false;
    FreshPresses &= ~int32_t(mask);
    LastClickTick = now;
    return true;
}

bool MouseClicked(uint16_t mask) {
    VgPoll();
    return MouseClickedNow(mask);
}

void SetMouseRange(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    VgConfinePointer(x1, y1, x2, y2);  // the real pointer stays inside as well
    MouseRangeX1 = x1;
    MouseRangeY1 = y1;
    MouseRangeX2 = x2;
    MouseRangeY2 = y2;
}

void SetMousePos(int32_t x, int32_t y) {
    VgWarpPointer(x, y);
    MouseX = x;
    MouseY = y;
}

bool MouseInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return MouseX >= x1 && MouseX <= x2 && MouseY >= y1 && MouseY <= y2;
}

// ---- keyboard ----

uint8_t KeyPressed() { return uint8_t(VgPoll() & 0xFF); }
uint8_t ReadKey() { return uint8_t(VgReadKey() & 0xFF); }
bool CtrlKeyDown() { return ModifierDown(ModCtrl); }
bool AltKeyDown() { return ModifierDown(ModAlt); }
bool LeftShiftDown() { return ModifierDown(ModLeftShift); }
bool RightShiftDown() { return ModifierDown(ModRightShift); }
bool ShiftKeyDown() { return LeftShiftDown() || RightShiftDown(); }

// ---- time ----

int32_t GetTicks() { return int32_t(GetTickCount() / 55); }

namespace {
// Milliseconds until the next tick begins, 1..55.
int32_t MsToNextTick() { return int32_t(55 - GetTickCount() % 55); }
}  // namespace

void WaitMs(int32_t milliseconds) {
    const int32_t start = GetTicks();
    const int32_t ticks = milliseconds / 55;
    // Asleep to each tick change: the wait keeps its tick accuracy without
    // holding a core.
    while (GetTicks() - start <= ticks) Sleep(DWORD(MsToNextTick()));
}

void RestForInput() { VgWaitInput(MsToNextTick()); }

bool HeldButtonRepeats(uint16_t mask, int32_t& lastTick) {
    for (;;) {
        if (!MouseButtonDown(mask)) return false;
        const int32_t now = GetTicks();
        if (now - lastTick >= 4) {
            lastTick = now;
            return true;
        }
        RestForInput();
    }
}
