// The menu-bar strip with its clock, the bottom strip with the status line or
// the task bar, and the progress display.
#include "gui/strip.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <string>
#include "gui/font.h"
#include "gui/input.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/vg.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"

// Draws the menu bar and the bottom strip from global state straight onto the screen, then flushes
// the area touched. DrawMenuBar empties the clock's box and resets LastClockMinute, which makes
// the next DrawClock fill it. DrawStatusStrip rebuilds the whole bottom strip from the memory
// text, the mode, and either the status text or the window table. Progress runs as BeginProgress,
// repeated ShowProgress calls, then EndProgress; it borrows the memory text's area for the bar and
// the status line for the caption. The corner picture appears only after LoadStripPictures.
ShortString StatusText("Ready.");
ShortString DefaultStatusText("Ready.");
uint8_t StatusMode = 1;
uint8_t TaskBarPinned = 0;
ShortString MemoryText;
Sprite* CornerPicture = nullptr;
// 60 is never a real minute, so the first DrawClock always draws.
uint16_t LastClockMinute = 60;
int32_t ProgressStart = 0;
ShortString ProgressCaption;
uint8_t ProgressCaptionPending = 0;
// Lies outside 0..100, so the first percentage always differs from it.
uint16_t LastPercent = 65535;

// The literals are split after some \x05 marks because a hex escape takes in every hex digit that
// follows: unsplit, the "d" of "dit" would become part of the number.
const std::string_view MenuBarTitles =
    "F\x05ile   E\x05" "dit   I\x05mage   L\x05" "ayer   Effec\x05ts   S\x05" "elect   Set\x05tings   "
    "W\x05indow   H\x05" "elp   ";

namespace {

void ReadLocalClock(int& hour, int& minute) {
    SYSTEMTIME t{};
    GetLocalTime(&t);
    hour = t.wHour;
    minute = t.wMinute;
}

// Saturates instead of wrapping: 40000 becomes 32767, not a negative coordinate.
int16_t S16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

void FlushClamped(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { FlushOnScreen(x1, y1, x2, y2); }

// A task-bar button: sunken for the active window, raised otherwise.
void DrawTaskButton(int32_t x, int32_t b, int32_t Y, bool sunken) {
    auto outer = [&](bool lighten, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        if (lighten)
            LightenArea(x1, y1, x2, y2, BevelLarge);
        else
            DarkenArea(x1, y1, x2, y2, BevelLarge);
    };
    auto inner = [&](bool lighten, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        if (lighten)
            LightenArea(x1, y1, x2, y2, BevelSmall);
        else
            DarkenArea(x1, y1, x2, y2, BevelSmall);
    };
    // Light top and left edges with dark bottom and right ones look raised; swapping the two makes
    // the button look pressed in.
    const bool topLight = !sunken;
    // Leaves two free columns before the next button: with x 106 and b 100 the right edge is 203
    // and the next button starts at 206.
    const int32_t r = x + b - 3;
    outer(topLight, x, Y - 14, x, Y - 1);
    outer(topLight, x, Y - 14, r, Y - 14);
    inner(topLight, x + 1, Y - 13, x + 1, Y - 2);
    inner(topLight, x + 1, Y - 13, r - 1, Y - 13);
    outer(!topLight, r, Y - 14, r, Y - 1);
    outer(!topLight, x, Y - 1, r, Y - 1);
    inner(!topLight, r - 1, Y - 13, r - 1, Y - 2);
    inner(!topLight, x + 1, Y - 2, r - 1, Y - 2);
}

ShortString TaskButtonText(uint16_t n) {
    std::string title;
    // Bytes 6 and 7 are left out of the button text; the other characters stay as they are.
    for (char ch : WindowTable[n].Title.View())
        if (ch != 6 && ch != 7) title.push_back(ch);
    const std::string_view prefix = TaskBarPrefix[n].View();
    if (!prefix.empty()) title = std::string(prefix) + " " + title;
    return ShortString(title);
}

}  // namespace

void (*ReadClockTime)(int& hour, int& minute) = ReadLocalClock;

void InitStatusStrip() {
    DefaultStatusText = "Ready.";
    StatusText = "Ready.";
    StatusMode = 1;
    TaskBarPinned = 0;
    MemoryText = ShortString();
}

void LoadStripPictures() {
    // LoadBuiltInSprite overwrites the pointer without freeing it, so the check prevents a leak.
    // After a change of depth, call FreeStripPictures first.
    if (!CornerPicture) LoadBuiltInSprite(CornerPictureData, CornerPicture);
}

void FreeStripPictures() { FreeSprite(CornerPicture); }

// ---------------------------------------------------------------- menu bar and clock

void DrawMenuBar() {
    const int32_t X = ScreenMaxX;
    ScreenFillRectClipped(0, 0, X, 17, DesktopColor);
    LightenArea(0, 0, X, 0, 45);
    DarkenArea(0, 17, X, 17, 45);
    DarkenArea(X - 95, 1, X - 95, 16, ShadeAmount);
    LightenArea(X - 94, 1, X - 94, 16, ShadeAmount);
    ScreenFillRectClipped(0, 18, X, 18, 0);
    SelectFont(1);
    DrawString(10, 4, MenuBarTitles, TextColor);
    SelectFont(1);
    DrawSunkenField(S16(X - 51), 1, S16(X - 1), 16);
    if (MenuBarPicture) ScreenPutSpriteClipped(X - 73, 1, MenuBarPicture, SpriteKeyColor);
    // The clock's box is empty now: the next DrawClock fills it whatever the minute.
    LastClockMinute = 60;
    FlushScreen();
}

ShortString ClockText(int hour, int minute) {
    char text[16];
    // Clamping keeps both numbers at two digits, so the text fits the buffer. The hour stays on
    // the 24-hour scale beside the suffix: 0 and 5 give "00:05AM", 14 and 5 give "14:05PM".
    std::snprintf(text, sizeof text, "%02d:%02d%s", std::clamp(hour, 0, 99), std::clamp(minute, 0, 99),
                  hour < 12 ? "AM" : "PM");
    return ShortString(text);
}

void DrawClock() {
    int hour = 0, minute = 0;
    ReadClockTime(hour, minute);
    // Makes frequent calls cheap: nothing is drawn until the minute differs from the one shown.
    if (minute == LastClockMinute) return;
    LastClockMinute = uint16_t(minute);
    const int32_t X = ScreenMaxX;
    SelectFont(1);
    // Paints over the old digits inside the sunken field that DrawMenuBar drew, without touching
    // its frame.
    ScreenFillRectClipped(X - 46, 5, X - 7, 13, WhiteColor);
    DrawString(S16(X - 46), 5, ClockText(hour, minute).View(), 0);
    FlushClamped(X - 46, 5, X - 7, 13);
}

// ---------------------------------------------------------------- bottom strip

int TaskBarWindows(uint16_t (&windows)[129]) {
    // Window numbers start at 1 but the result is filled from index 0. The array must have room
    // for MaxWindows entries.
    int k = 0;
    for (uint16_t n = 1; n <= MaxWindows; ++n)
        if (WindowTable[n].InUse && !(WindowTable[n].Flags & FloatingTool)) windows[k++] = n;
    return k;
}

int32_t TaskButtonWidth(int count) {
    // Buttons are 100 wide until they no longer fit, then share the room evenly. With ScreenMaxX
    // 799 the room is 668: six windows keep 100, seven get 668 / 7 = 95.
    const int32_t room = ScreenMaxX - 131;
    if (count <= 0) return 100;
    return int32_t(count) * 100 > room ? room / count : 100;
}

void DrawStatusStrip() {
    const int32_t X = ScreenMaxX, Y = ScreenMaxY;
    ScreenFillRectClipped(0, Y - 16, X, Y - 16, 0);
    ScreenFillRectClipped(0, Y - 15, X, Y, DesktopColor);
    LightenArea(0, Y - 15, X, Y - 15, ShadeAmount);
    DarkenArea(0, Y, X, Y, ShadeAmount);
    SelectFont(1);
    // The text starts at 5 and may take 95 pixels, so it ends before the separator at 100.
    DrawString(5, S16(Y - 12), FitTextToWidth(MemoryText.View(), 95).View(), TextColor);
    DarkenArea(100, Y - 15, 100, Y - 1, ShadeAmount);
    LightenArea(101, Y - 15, 101, Y - 1, ShadeAmount);
    if (StatusMode == 2) {
        uint16_t windows[129];
        const int k = TaskBarWindows(windows);
        const int32_t b = TaskButtonWidth(k);
        // A width of 3 or less leaves no inside for the text, so no buttons are drawn then.
        for (int i = 0; i < k && b > 3; ++i) {
            const int32_t x = TaskBarLeft + i * b;
            DrawTaskButton(x, b, Y, windows[i] == ActiveWindow);
            // A very narrow button keeps its text inside itself.
            PushClip(std::max(x, ClipRect.x1), ClipRect.y1, std::min(x + b - 4, ClipRect.x2), ClipRect.y2);
            // Text begins 6 pixels in and is limited to b - 15, which leaves a margin before the
            // right bevel: for b 100 it ends by x + 90 and the edge is at x + 97.
            DrawString(S16(x + 6), S16(Y - 12), FitTextToWidth(TaskButtonText(windows[i]).View(), b - 15).View(),
                       TextColor);
            // Each button's clip is cut from the current ClipRect, so it has to be removed before
            // the next one is computed.
            PopClip();
        }
    } else {
        DrawString(TaskBarLeft, S16(Y - 12), FitTextToWidth(StatusText.View(), X - 131).View(), TextColor);
    }
    if (CornerPicture) ScreenPutSpriteClipped(X - 18, Y - 15, CornerPicture, SpriteKeyColor);
    FlushClamped(0, Y - 16, X, Y);
}

void SetStatusText(std::string_view text) {
    // In task-bar mode the text is stored but not visible until StatusMode changes.
    StatusText = text;
    DrawStatusStrip();
}

void ResetStatusText() {
    StatusText = DefaultStatusText;
    DrawStatusStrip();
}

// ---------------------------------------------------------------- progress

void BeginProgress(std::string_view caption) {
    ShowFlushed();   // the work polls nothing until its first step is drawn
    ProgressStart = GetTicks();
    // The caption is only noted here. ShowProgress puts it on the strip once enough ticks have
    // passed, so a short operation leaves the strip alone.
    ProgressCaptionPending = 1;
    ProgressCaption = std::string(caption) + "...";
    LastPercent = 65535;
}

void ShowProgress(int32_t i, int32_t n) {
    if (i % 10 != 0 && i < n) return;
    // This also drops the final step, so work that finishes within 18 ticks shows no progress at
    // all.
    if (GetTicks() - ProgressStart < 18) return;
    if (ProgressCaptionPending) {
        ProgressCaptionPending = 0;
        // Must come before the bar is drawn, because it repaints the whole strip, including the
        // bar's area.
        SetStatusText(ProgressCaption.View());
    }
    SetPointerShape(3);
    // An empty or overrun range shows as done; the bar never leaves its area.
    const double ratio = n > 0 ? double(i) / (double(n) / 100.0) : 100.0;
    // Step 30 of 200 gives 30 / 2 = 15. In the default rounding mode halves go to the even number,
    // so 12.5 becomes 12.
    const int32_t p = int32_t(std::nearbyint(std::clamp(ratio, 0.0, 100.0)));
    if (uint16_t(p) == LastPercent) return;
    LastPercent = uint16_t(p);
    const int32_t Y = ScreenMaxY;
    // Clears the previous bar and number; the colour swap below relies on this plain DesktopColor
    // background.
    ScreenFillRectClipped(2, Y - 13, 98, Y - 2, DesktopColor);
    SelectFont(1);
    DrawTextCentered(50, S16(Y - 12), (NumberToText(p).Str() + "%"), TextColor);
    VgPoll();
    // Maps 0..100 percent to a last column of 2..97: 20 percent gives 19 + 2 = 21.
    const int32_t last = int32_t(std::nearbyint(0.95 * p)) + 2;
    for (int32_t y = Y - 13; y <= Y - 2; ++y)
        for (int32_t x = 2; x <= last; ++x) {
            // Swaps background and text colours up to the bar's end, so digits under the bar stay
            // readable. It reads the screen, so the number must already be drawn.
            const uint32_t c = ScreenGetPixel(x, y);
            ScreenPutPixelClipped(x, y, c == DesktopColor ? TextColor : DesktopColor);
        }
    FlushClamped(2, Y - 15, 98, Y);
}

void EndProgress() {
    SetPointerShape(1);
    // If the caption was never shown the texts are still equal and no redraw is needed. Otherwise
    // the redraw also replaces the bar with the memory text.
    if (StatusText.View() != DefaultStatusText.View()) {
        StatusText = DefaultStatusText;
        DrawStatusStrip();
    }
    SetMainWindowTitle("Orvenstad Vexalon");
}
