// Widget painters.
#include "gui/widget.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/window.h"

// Paints buttons, fields, sliders, scroll bars and window frames, and follows a button while the
// mouse holds it down. Depth comes from shifting the brightness of pixels already in the target: a
// painter lays down a colour or texture, then its bevel passes go through Shift, which cuts them
// to ClipRect. Because a shift is relative, the base must come first, and repeating a bevel on the
// same pixels deepens it. The three amounts here are shared by the painters and take effect at the
// next painting. TrackButtonPress alone flushes and waits for input.
int16_t BevelLarge = 60, ShadeAmount = 30, BevelSmall = 15;

// Nothing is repainted here, so pixels already drawn keep the old amounts. The button and window
// bevels take their steps from their own theme arrays and are not affected.
void SetBevelAmounts(int bitsPerPixel) {
    // Eight-bit colour levels are coarse: smaller steps would vanish.
    const bool coarse = bitsPerPixel == 8;
    BevelLarge = coarse ? 80 : 60;
    ShadeAmount = coarse ? 40 : 30;
    BevelSmall = coarse ? 20 : 15;
}

namespace {

// Nearest integer, halves to the even neighbour.
int32_t Nearest(double v) {
    // Infinity and NaN give 0. The clamp before the cast matters because converting a double
    // outside the int32_t range is undefined. In the default rounding mode 2.5 gives 2 and 3.5
    // gives 4.
    if (!std::isfinite(v)) return 0;
    v = std::nearbyint(v);
    return int32_t(std::clamp(v, double(INT32_MIN), double(INT32_MAX)));
}

// Pushes the intersection of the rectangle and the current ClipRect, so that
// a painter's own clip never reaches outside the target it draws into.
void PushClipInside(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Each call needs a matching PopClip, or later painting stays confined to this rectangle.
    PushClip(std::max(x1, ClipRect.x1), std::max(y1, ClipRect.y1), std::min(x2, ClipRect.x2),
             std::min(y2, ClipRect.y2));
}

void Fill(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
    ScreenFillRectClipped(x1, y1, x2, y2, color);
}

// One lighten or darken pass, cut to ClipRect: the pixel helpers read the
// rectangle unclipped, and inside a window's buffer the screen size is no bound.
void Shift(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount) {
    // The sign of amount picks the direction: -40 becomes DarkenRect with 40. The limits below
    // also make the casts to int16_t lossless, since after the empty test both corners lie in
    // 0..32767.
    if (amount == 0) return;
    x1 = std::max({x1, ClipRect.x1, int32_t(0)});
    y1 = std::max({y1, ClipRect.y1, int32_t(0)});
    x2 = std::min({x2, ClipRect.x2, int32_t(INT16_MAX)});
    y2 = std::min({y2, ClipRect.y2, int32_t(INT16_MAX)});
    if (x1 > x2 || y1 > y2) return;
    const int16_t a = int16_t(std::clamp(std::abs(amount), 0, int(INT16_MAX)));
    if (amount > 0)
        LightenRect(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), a);
    else
        DarkenRect(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), a);
}

// The strips overlap at the corners, so in an ordinary rectangle a corner pixel is shifted twice:
// an amount of 30 changes it by 60, within the 0..255 limit.
void ShiftEdges(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount) {
    // Top, bottom, left, right: a one-row rectangle is treated twice, its ends three times.
    Shift(x1, y1, x2, y1, amount);
    Shift(x1, y2, x2, y2, amount);
    Shift(x1, y1, x1, y2, amount);
    Shift(x2, y1, x2, y2, amount);
}

void ButtonBody(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (Button_Texture)
        TileSprite(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), Button_Texture);
    else
        Fill(x1, y1, x2, y2, Button_Color);
}

// The two strips lie outside the button, reaching two pixels right and below, so a caller that
// erases or flushes must include them. They do not overlap: the lower right corner belongs to the
// second strip alone and is darkened once.
void ButtonShadow(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    DarkenArea(x1 + 2, y2 + 1, x2, y2 + 2, Button_Shadow);
    DarkenArea(x2 + 1, y1 + 2, x2 + 2, y2 + 2, Button_Shadow);
}

// Resets the three outermost rings to the flat button colour so that a following bevel starts from
// a known base instead of adding to an older one. The interior is left alone.
void ThreeRings(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    for (int i = 0; i < 3; ++i) DrawRectOutline(x1 + i, y1 + i, x2 - i, y2 - i, Button_Color);
}

}  // namespace

// ---------------------------------------------------------------- bevel passes

void LightenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount) { Shift(x1, y1, x2, y2, amount); }
// Darkening is a negated shift, so a negative amount here lightens.
void DarkenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount) { Shift(x1, y1, x2, y2, -amount); }
void LightenEdges(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount) {
    ShiftEdges(x1, y1, x2, y2, amount);
}
void DarkenEdges(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount) {
    ShiftEdges(x1, y1, x2, y2, -amount);
}

// Index 0 of a and d is the outermost line, index 2 the innermost. The strips run the full length
// and add up at the corners: with 60 first in both arrays, the top left pixel gains 120 while the
// top right one gains 60 and loses 60. The order shows near the limits: a value of 220 at the top
// right goes to 255 and then to 195.
void RaisedBevel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const int16_t a[3], const int16_t d[3]) {
    for (int i = 0; i < 3; ++i) Shift(x1, y1 + i, x2, y1 + i, a[i]);
    for (int i = 0; i < 3; ++i) Shift(x1 + i, y1, x1 + i, y2, a[i]);
    for (int i = 0; i < 3; ++i) Shift(x2 - i, y1, x2 - i, y2, -d[i]);
    for (int i = 0; i < 3; ++i) Shift(x1, y2 - i, x2, y2 - i, -d[i]);
}

// The same strips as RaisedBevel with the signs exchanged, so light seems to come from the lower
// right. Here the darkening passes come first, which decides the corner values when a channel
// reaches 0 or 255.
void InverseBevel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const int16_t a[3], const int16_t d[3]) {
    for (int i = 0; i < 3; ++i) Shift(x1, y1 + i, x2, y1 + i, -d[i]);
    for (int i = 0; i < 3; ++i) Shift(x1 + i, y1, x1 + i, y2, -d[i]);
    for (int i = 0; i < 3; ++i) Shift(x2 - i, y1, x2 - i, y2, a[i]);
    for (int i = 0; i < 3; ++i) Shift(x1, y2 - i, x2, y2 - i, a[i]);
}

// ---------------------------------------------------------------- painters

void DrawRaisedPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The fill must precede the bevel, which only shifts what it finds.
    Fill(x1, y1, x2, y2, DesktopColor);
    const int16_t amounts[3] = {BevelLarge, ShadeAmount, BevelSmall};
    RaisedBevel(x1, y1, x2, y2, amounts, amounts);
}

// Tiles are anchored at x1, y1 and the clip cuts the last ones. For an area 100 pixels wide and a
// sprite of 32, i runs from 0 to 99 / 32 = 3: tiles start at 0, 32, 64 and 96, and the last shows
// four columns. The size test also protects the divisions from zero.
void TileSprite(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Sprite* sprite) {
    if (!sprite || sprite->width == 0 || sprite->height == 0 || x2 < x1 || y2 < y1) return;
    PushClipInside(x1, y1, x2, y2);
    const int32_t w = sprite->width, h = sprite->height;
    for (int32_t j = 0; j <= (y2 - y1) / h; ++j) {
        const int32_t y = y1 + j * h;
        // Rows only move down, so one below the clip ends the loop, while one above it is merely
        // skipped. The columns work the same way.
        if (y > ClipRect.y2) break;
        if (y + h - 1 < ClipRect.y1) continue;
        for (int32_t i = 0; i <= (x2 - x1) / w; ++i) {
            const int32_t x = x1 + i * w;
            if (x > ClipRect.x2) break;
            if (x + w - 1 < ClipRect.x1) continue;
            ScreenPutBlockClipped(x, y, sprite);
        }
    }
    PopClip();
}

// The highlight lifts the whole face before the bevel is added, so both build on a freshly painted
// body and repeated calls give the same result.
void DrawButtonFace(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ButtonBody(x1, y1, x2, y2);
    LightenArea(x1, y1, x2, y2, Button_Highlight);
    RaisedBevel(x1, y1, x2, y2, Button_Lighten, Button_Darken);
}

// Changes existing pixels only. The caller provides the surface and repaints it before drawing the
// bevel again.
void DrawRaisedBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    RaisedBevel(x1, y1, x2, y2, Button_Lighten, Button_Darken);
}

void DrawShadowedButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawButtonFace(x1, y1, x2, y2);
    ButtonShadow(x1, y1, x2, y2);
}

void DrawShadowedBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawRaisedBevel(x1, y1, x2, y2);
    ButtonShadow(x1, y1, x2, y2);
}

// Only the outer three pixels on each side change, so the caption and face inside stay as they
// were. TrackButtonPress relies on this to show a press without knowing the caption.
void DrawPressedButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ThreeRings(x1, y1, x2, y2);
    InverseBevel(x1, y1, x2, y2, Button_Lighten, Button_Darken);
}

void DrawRaisedFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    ThreeRings(x1, y1, x2, y2);
    RaisedBevel(x1, y1, x2, y2, Button_Lighten, Button_Darken);
}

// The flag bits are: 1 font 2 instead of 1, 2 caption at the left, 4 at the right, 8 an outline,
// 0x10 no shadow, 0x20 no face, 0x8000 caption in DesktopColor instead of color. The chosen font
// stays selected on return.
void DrawPushButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view text, uint32_t color,
                    uint16_t flags) {
    const bool noShadow = flags & 0x10, noFace = flags & 0x20;
    if (!noShadow && !noFace)
        DrawShadowedButton(x1, y1, x2, y2);
    else if (noFace && !noShadow)
        DrawShadowedBevel(x1, y1, x2, y2);
    else if (noShadow && !noFace)
        DrawButtonFace(x1, y1, x2, y2);
    else
        DrawRaisedBevel(x1, y1, x2, y2);
    // The outline lies one pixel outside the button and is drawn last, over the first line of the
    // shadow.
    if (flags & 8) DrawRectOutline(x1 - 1, y1 - 1, x2 + 1, y2 + 1, 0);
    SelectFont((flags & 1) ? 2 : 1);
    const int32_t width = TextWidth(text);
    // For x1 = 10, x2 = 89 and a caption 31 wide, x is 10 + 40 - 15 = 35. The left flag gives 16
    // and the right flag 53, each leaving six pixels to the edge; with both set, right wins.
    int32_t x = x1 + (x2 - x1 + 1) / 2 - width / 2;
    const int32_t y = y1 + (y2 - y1 + 1) / 2 - 5;
    if (flags & 2) x = x1 + 6;
    if (flags & 4) x = x2 - 5 - width;
    // A caption wider than the button is cut two pixels inside each edge instead of running over
    // its neighbours.
    PushClipInside(x1 + 2, y1 + 2, x2 - 2, y2 - 2);
    DrawShadowText(int16_t(x), int16_t(y), text, (flags & 0x8000) ? DesktopColor : color);
    PopClip();
}

// The outer ring is first painted flat so its shifts start from DesktopColor. The dark strips stop
// one pixel short, leaving the top right and bottom left corners to the light ones. A plain ring
// and the white interior follow inside.
void DrawSunkenField(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawRectOutline(x1, y1, x2, y2, DesktopColor);
    DarkenArea(x1, y1, x2 - 1, y1, BevelLarge);
    DarkenArea(x1, y1, x1, y2 - 1, BevelLarge);
    LightenArea(x2, y1, x2, y2, BevelLarge);
    LightenArea(x1, y2, x2, y2, BevelLarge);
    DrawRectOutline(x1 + 1, y1 + 1, x2 - 1, y2 - 1, DesktopColor);
    Fill(x1 + 2, y1 + 2, x2 - 2, y2 - 2, WhiteColor);
}

// Takes the value as a percentage of the range, then that many hundredths of the track. With x1 =
// 0, x2 = 99, min = 0, max = 200 and value = 50 this is 25 * 1 = 25. A value equal to max gives
// 100, the full pixel count. The value is not limited here, so one outside the range yields an
// offset outside the track.
int32_t SliderOffset(int32_t x1, int32_t x2, int32_t value, int32_t min, int32_t max) {
    // A range without width has no thumb travel: the thumb stays at the start.
    if (max <= min) return 0;
    return Nearest((double(value) - min) / ((double(max) - min) / 100.0) * ((double(x2) - x1 + 1) / 100.0));
}

void DrawSlider(int16_t x1, int16_t x2, int16_t y, int32_t value, int32_t min, int32_t max) {
    const int32_t p = SliderOffset(x1, x2, value, min, max);
    // These four lines shift the pixels around the track, so the background must be repainted
    // before the slider is drawn at a new value.
    DarkenArea(x1 - 1, y - 1, x2 + 1, y - 1, ShadeAmount);
    DarkenArea(x1 - 1, y - 1, x1 - 1, y + 6, ShadeAmount);
    LightenArea(x1 - 1, y + 6, x2 + 1, y + 6, ShadeAmount);
    LightenArea(x2 + 1, y - 1, x2 + 1, y + 6, ShadeAmount);
    DrawRectOutline(x1, y, x2, y + 5, 0);
    // The thumb is seven pixels wide, centred on the offset, so at the ends it reaches beyond the
    // track, and its shadow goes two pixels further.
    DrawShadowedButton(int16_t(x1 + p - 3), int16_t(y - 3), int16_t(x1 + p + 3), int16_t(y + 8));
}

void FillGradient(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t r1, uint8_t g1, uint8_t b1, uint8_t r2,
                  uint8_t g2, uint8_t b2) {
    if (x2 < x1 || y2 < y1) return;
    const double columns = double(x2) - x1 + 1;
    // Dividing by the column count means the last column stays one step short of the second
    // colour: from 0 to 200 over 100 columns the step is 2 and the last value 198.
    const double dr = (double(r2) - r1) / columns, dg = (double(g2) - g1) / columns,
                 db = (double(b2) - b1) / columns;
    double r = r1, g = g1, b = b1;
    // Only the columns and rows inside ClipRect are visited: the rest would be clipped.
    const int32_t cy1 = std::max<int32_t>(y1, ClipRect.y1), cy2 = std::min<int32_t>(y2, ClipRect.y2);
    // DitherX and DitherY are shared variables that hold the current position while
    // ActiveMakeColor runs, which is why the colour is made anew for each pixel although R, G and
    // B are constant down a column.
    for (DitherX = x1; DitherX <= x2; ++DitherX) {
        if (DitherX >= ClipRect.x1 && DitherX <= ClipRect.x2) {
            const uint8_t R = uint8_t(std::clamp(Nearest(r), 0, 255));
            const uint8_t G = uint8_t(std::clamp(Nearest(g), 0, 255));
            const uint8_t B = uint8_t(std::clamp(Nearest(b), 0, 255));
            for (DitherY = cy1; DitherY <= cy2; ++DitherY)
                ScreenPutPixelClipped(DitherX, DitherY, ActiveMakeColor(R, G, B));
        }
        // Advanced for clipped columns too, so a partial repaint gives a visible column the same
        // colour as a full one.
        r += dr;
        g += dg;
        b += db;
    }
}

// Two frames offset by one pixel, light to the lower right and dark to the upper left, form an
// engraved groove. Its top runs at y1 + 4 and y1 + 5, leaving room for the caption to straddle it.
void DrawGroupBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view caption) {
    LightenEdges(x1 + 1, y1 + 5, x2, y2, ShadeAmount);
    DarkenEdges(x1, y1 + 4, x2 - 1, y2 - 1, ShadeAmount);
    if (caption.empty()) return;
    SelectFont(1);
    // Erases both groove rows behind the caption with a small margin at each end. The font is
    // selected first because the gap depends on the text width.
    Fill(x1 + 10, y1 + 4, x1 + 20 + TextWidth(caption), y1 + 5, DesktopColor);
    DrawShadowText(int16_t(x1 + 15), y1, caption, Window_TextColor);
}

// A one-row rectangle passes through the edge routine, so its pixels are shifted twice and its end
// pixels three times: with ShadeAmount 30 the line changes by 60 and its ends by 90.
void DrawSeparatorLine(int16_t x1, int16_t x2, int16_t y) {
    DarkenEdges(x1, y, x2, y, ShadeAmount);
    LightenEdges(x1, y + 1, x2, y + 1, ShadeAmount);
}

// barLength is the last coordinate minus the first, not the pixel count. When shown is false,
// length is 0 and start and scale hold only defaults. In the result, scale is the number of range
// units per pixel of thumb travel.
ScrollThumb ScrollBarThumb(int32_t barStart, int32_t barLength, int32_t position, int32_t min, int32_t max) {
    ScrollThumb t{barStart + 15, 0, 0.5, false};
    const int32_t L = barLength - 29;
    // A track of under two pixels has no room for a thumb.
    if (max < position || min == max || L < 2) return t;
    // With barStart 0, barLength 129 and a range of 0..199, L is 100 and r is 2, giving a length
    // of 50. The 0.1 floor keeps the divisor positive. Length is at least 10, but the cap of two
    // thirds of the track comes last and wins on short tracks: for L = 10 it is 7.
    const double r = std::max((double(max) - min + 1) / L, 0.1);
    const int32_t length = std::min(std::max(Nearest(L / r), 10), Nearest(L / 1.5));
    const int32_t free = L - length;
    t.length = length;
    // Continuing the example, free is 50 and scale is 199 / 50 = 3.98. Position 50 then starts the
    // thumb at 15 + 13 = 28, and position 199 at 65.
    t.scale = free != 0 ? (double(max) - min) / free : 0.5;
    t.start = barStart + 15 + (free != 0 ? Nearest((double(position) - min) / t.scale) : 0);
    t.shown = true;
    return t;
}

// A bar that is wider than tall is horizontal; a square one counts as vertical. The bevels and
// track shading only shift existing pixels, so the caller paints the background beforehand.
void DrawScrollBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t p, int32_t min, int32_t max) {
    const bool horizontal = y2 - y1 < x2 - x1;
    if (horizontal) {
        DrawRaisedBevel(x1, y1, int16_t(x1 + 13), y2);
        // Four columns growing towards the middle form an arrow pointing outward: on a bar 14
        // pixels thick they are 2, 4, 6 and 8 pixels tall.
        for (int i = 0; i < 4; ++i) Fill(x1 + 5 + i, y1 + 6 - i, x1 + 5 + i, y2 - 6 + i, 0);
        DrawRaisedBevel(int16_t(x2 - 13), y1, x2, y2);
        for (int i = 0; i < 4; ++i) Fill(x2 - 5 - i, y1 + 6 - i, x2 - 5 - i, y2 - 6 + i, 0);
    } else {
        DrawRaisedBevel(x1, y1, x2, int16_t(y1 + 13));
        for (int i = 0; i < 4; ++i) Fill(x1 + 6 - i, y1 + 5 + i, x2 - 6 + i, y1 + 5 + i, 0);
        DrawRaisedBevel(x1, int16_t(y2 - 13), x2, y2);
        for (int i = 0; i < 4; ++i) Fill(x1 + 6 - i, y2 - 5 - i, x2 - 6 + i, y2 - 5 - i, 0);
    }
    const ScrollThumb t = horizontal ? ScrollBarThumb(x1, x2 - x1, p, min, max) : ScrollBarThumb(y1, y2 - y1, p, min, max);
    // With nothing to scroll, the space between the arrow buttons becomes one raised surface.
    if (!t.shown) {
        if (horizontal)
            DrawRaisedBevel(int16_t(x1 + 15), y1, int16_t(x2 - 15), y2);
        else
            DrawRaisedBevel(x1, int16_t(y1 + 15), x2, int16_t(y2 - 15));
        return;
    }
    // Keeping e exclusive lets the track before, the thumb and the track after meet without
    // overlapping. For a bar from 0 to 129 with s = 28 and e = 78, they cover 14..27, 28..77 and
    // 78..115.
    const int32_t s = t.start, e = t.start + t.length;   // e: first pixel after the thumb
    if (horizontal) {
        DarkenArea(x1 + 14, y1, s - 1, y1, 75);
        DarkenArea(x1 + 14, y1 + 1, s - 1, y2 - 1, 50);
        LightenArea(x1 + 14, y2, x2 - 14, y2, 25);
        LightenArea(x1 + 14, y2, s - 1, y2, 25);
        DrawRaisedBevel(int16_t(s), y1, int16_t(e - 1), y2);
        DarkenArea(e, y1, x2 - 14, y1, 75);
        DarkenArea(e, y1 + 1, x2 - 14, y2 - 1, 50);
        LightenArea(e, y2, x2 - 14, y2, 25);
    } else {
        DarkenArea(x1, y1 + 14, x1, s - 1, 75);
        DarkenArea(x1 + 1, y1 + 14, x2 - 1, s - 1, 50);
        LightenArea(x2, y1 + 14, x2, s - 1, 25);
        DrawRaisedBevel(x1, int16_t(s), x2, int16_t(e - 1));
        DarkenArea(x1, e, x1, y2 - 14, 75);
        DarkenArea(x1 + 1, e, x2 - 1, y2 - 14, 50);
        LightenArea(x2, e, x2, y2 - 14, 25);
    }
}

// The pictures are loaded before their pointers are read. If one is absent, the caption still
// appears at the same place. Flag 1 selects font 2, and 0x8000 draws the caption shadowed in
// DesktopColor.
void DrawOptionMark(int16_t x, int16_t y, std::string_view caption, bool on, uint16_t flags) {
    LoadWidgetPictures();
    const Sprite* mark = on ? RadioOnPicture : RadioOffPicture;
    if (mark) ScreenPutSpriteClipped(x, y, mark, WidgetKeyColor);
    SelectFont((flags & 1) ? 2 : 1);
    if (flags & 0x8000)
        DrawShadowText(int16_t(x + 14), y, caption, DesktopColor);
    else
        DrawString(int16_t(x + 14), y, caption, Window_TextColor);
}

// The flag bits are: 1 close box, 4 minimise box, 8 single-colour title bar, 0x20 no texture,
// 0x4000 rolled up. The background comes first because the frame and title-bar edges only shift
// it. Font 1 is selected on return.
void DrawWindowFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view title, bool active,
                     uint16_t flags, uint8_t iconKind) {
    // 1. Background.
    if ((flags & 0x20) || !Window_Texture)
        Fill(x1, y1, x2, y2, Window_Color);
    else
        TileSprite(x1, y1, x2, y2, Window_Texture);
    // 2. Frame.
    RaisedBevel(x1, y1, x2, y2, Window_Lighten, Window_Darken);
    // 3. Title-bar frame.
    DarkenArea(x1 + 3, y1 + 3, x2 - 3, y1 + 3, Window_TitleLight);
    DarkenArea(x1 + 3, y1 + 3, x1 + 3, y1 + 18, Window_TitleLight);
    LightenArea(x2 - 3, y1 + 3, x2 - 3, y1 + 18, Window_TitleLight);
    LightenArea(x1 + 3, y1 + 18, x2 - 3, y1 + 18, Window_TitleLight);
    // With a zero Window_TitleLight the title-bar frame leaves no visible line, so the bar grows
    // by one pixel on each side to take its place.
    const int32_t inset = Window_TitleLight != 0 ? 4 : 3;
    const int32_t bx1 = x1 + inset, by1 = y1 + inset, bx2 = x2 - inset, by2 = y1 + 21 - inset;
    // 4. Bar fill.
    if (flags & 8) {
        // The single-colour bar uses the active colour whether or not the window is active.
        const uint8_t* c = Window_TitleBarColor1;
        Fill(bx1, by1, bx2, by2, MakeColor(c[0], c[1], c[2]));
    } else {
        const uint8_t* c1 = active ? Window_TitleBarColor1 : Window_TitleBarInactiveColor1;
        const uint8_t* c2 = active ? Window_TitleBarColor2 : Window_TitleBarInactiveColor2;
        FillGradient(int16_t(bx1), int16_t(by1), int16_t(bx2), int16_t(by2), c1[0], c1[1], c1[2], c2[0], c2[1], c2[2]);
    }
    // 5. Close box.
    int32_t limit = x2 - 9;
    if (flags & 1) {
        limit = x2 - 20;
        DrawButtonFace(int16_t(x2 - 16), int16_t(y1 + 5), int16_t(x2 - 5), int16_t(y1 + 16));
        DrawLine(x2 - 13, y1 + 8, x2 - 8, y1 + 13, TextColor);
        DrawLine(x2 - 8, y1 + 8, x2 - 13, y1 + 13, TextColor);
    }
    // 6. Minimise box (its mark goes up while rolled up).
    if (flags & 4) {
        // The box keeps its place left of the close box even when that is not drawn, and this
        // limit replaces the earlier one.
        limit = x2 - 33;
        DrawButtonFace(int16_t(x2 - 29), int16_t(y1 + 5), int16_t(x2 - 18), int16_t(y1 + 16));
        const int32_t y = (flags & 0x4000) ? y1 + 8 : y1 + 13;
        DrawLine(x2 - 26, y, x2 - 21, y, TextColor);
    }
    // 7. Icon.
    int32_t tx = x1;
    if (iconKind == 1 || iconKind == 2) {
        LoadWidgetPictures();
        const Sprite* icon = iconKind == 1 ? ImageWindowPicture : AnimationWindowPicture;
        if (icon) ScreenPutBlockClipped(x1 + 5, y1 + 5, icon);
    }
    // The title moves right for a nonzero iconKind even when no picture was drawn.
    if (iconKind != 0) tx += 12;
    // 8. Title.
    SelectFont(2);
    // The limit is the last column the title may use. For x1 = 0, x2 = 199, both boxes and an
    // icon, the text starts at 20, the limit is 166 and the width 147. Font 2 must already be
    // selected, as the fitting depends on it.
    const ShortString shown = FitTextToWidth(title, limit - (tx + 8) + 1);
    DrawShadowText(int16_t(tx + 8), int16_t(y1 + 6), shown.View(), Window_TitleColor);
    SelectFont(1);
}

// Blocks until the left button is released, then restores the old pixels and tells whether the
// press counts as a click. ClickWindow must already name the window that holds the button.
bool TrackButtonPress(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The saved block is read unclipped: only the part on the screen is taken.
    const int32_t sx1 = std::max<int32_t>(x1, 0), sy1 = std::max<int32_t>(y1, 0);
    const int32_t sx2 = std::min<int32_t>(x2, ScreenMaxX), sy2 = std::min<int32_t>(y2, ScreenMaxY);
    Sprite* saved = nullptr;
    if (sx1 <= sx2 && sy1 <= sy2) {
        // This block is owned here and freed after the restore. For a button wholly off the screen
        // it stays null and both steps are skipped.
        saved = AllocSprite(sx2 - sx1 + 1, sy2 - sy1 + 1);
        ScreenGetBlock(sx1, sy1, sx2, sy2, saved);
    }
    DrawPressedButton(x1, y1, x2, y2);
    // Windows above the clicked one keep their pixels over the pressed look.
    const uint16_t c = ClickWindow;
    const bool clickedTool = IsToolWindow(c);
    const bool clickedNormal = WindowVisible(c) && !clickedTool;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        if (n == c || !WindowVisible(n)) continue;
        const WindowRecord& w = WindowTable[n];
        // Windows that do not touch the button cannot cover it and need no redraw.
        if (w.X1 > x2 || w.X2 < x1 || w.Y1 > y2 || w.Y2 < y1) continue;
        const bool tool = w.Flags & FloatingTool;
        bool above;
        // Tool windows lie above normal ones whatever their ZOrder, which decides only between
        // windows of the same kind.
        if (clickedTool)
            above = tool && w.ZOrder > WindowTable[c].ZOrder;
        else if (clickedNormal)
            above = tool || w.ZOrder > WindowTable[c].ZOrder;
        else
            above = true;   // a button on no window lies below every window
        if (!above) continue;
        DeferFlush = 0;
        DrawWindow(n);
        DeferFlush = 1;
    }
    FlushOnScreen(x1, y1, x2, y2);
    // Keeps the pressed look visible for at least this long, even after a very quick click.
    WaitMs(100);
    while (MouseButtonDown(LeftButton)) RestForInput();
    if (saved) {
        ScreenPutBlock(sx1, sy1, saved);
        FreeSprite(saved);
    }
    FlushOnScreen(x1, y1, x2, y2);
    // Read after the release, so moving off the button before letting go cancels the click. It is
    // taken before the last wait, so later pointer movement does not change the answer.
    const bool inside = MouseInRect(x1, y1, x2, y2);
    WaitMs(100);
    return inside;
}
