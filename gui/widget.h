// Widget painters: the raised and sunken look of frames, title bars, buttons,
// fields, sliders, scroll bars, group boxes, separators and option marks.
// They draw into the current target (the screen, or a window's off-screen
// buffer while DrawWindow runs) and read their colours from the skin settings.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/display.h"

// ---- general bevel amounts (80, 40, 20 at 8 bits per pixel; SetBevelAmounts) ----
extern int16_t BevelLarge, ShadeAmount, BevelSmall;
void SetBevelAmounts(int bitsPerPixel);   // the three amounts for a screen depth

// ---- built-in pictures of the painters (made by LoadWidgetPictures) ----
extern Sprite *RadioOffPicture, *RadioOnPicture, *CheckOffPicture, *CheckOnPicture,
    *ImageWindowPicture, *AnimationWindowPicture;
extern uint32_t WidgetKeyColor;           // screen colour of their transparent pixels
void LoadWidgetPictures();                // converts the six pictures for the open depth
void FreeWidgetPictures();                // frees them

// ---- bevel passes (each pass clamped to 0..255, clipped to ClipRect) ----
void LightenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount);  // R, G, B + amount
void DarkenArea(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount);   // R, G, B - amount
void LightenEdges(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount); // four edges, + amount
void DarkenEdges(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t amount);  // four edges, - amount
// Three rows and columns lightened by a, then the far ones darkened by d.
void RaisedBevel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const int16_t a[3], const int16_t d[3]);
// The same with the sides swapped: top and left darkened, right and bottom lightened.
void InverseBevel(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const int16_t a[3], const int16_t d[3]);

// ---- painters ----
void DrawRaisedPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2);           // DesktopColor, general bevel
void TileSprite(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const Sprite* sprite); // sprite repeated over the rect
void DrawWindowFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view title,
                     bool active, uint16_t flags, uint8_t iconKind);             // background, frame, title bar
void DrawButtonFace(int16_t x1, int16_t y1, int16_t x2, int16_t y2);            // face with the button bevel
void DrawRaisedBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2);           // the button bevel alone
void DrawShadowedButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2);        // face plus drop shadow
void DrawShadowedBevel(int16_t x1, int16_t y1, int16_t x2, int16_t y2);         // bevel plus drop shadow
void DrawPressedButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2);         // three rings, inverse bevel
bool TrackButtonPress(int16_t x1, int16_t y1, int16_t x2, int16_t y2);          // pressed until released; inside?
void DrawRaisedFrame(int16_t x1, int16_t y1, int16_t x2, int16_t y2);           // three rings, raised bevel
void DrawPushButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view text,
                    uint32_t color, uint16_t flags);                             // a complete push button
void DrawSunkenField(int16_t x1, int16_t y1, int16_t x2, int16_t y2);           // white field, sunken border
void DrawSlider(int16_t x1, int16_t x2, int16_t y, int32_t value, int32_t min, int32_t max); // groove and thumb
void FillGradient(int16_t x1, int16_t y1, int16_t x2, int16_t y2, uint8_t r1, uint8_t g1, uint8_t b1,
                  uint8_t r2, uint8_t g2, uint8_t b2);                           // horizontal, dithered
void DrawGroupBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view caption); // etched frame
void DrawSeparatorLine(int16_t x1, int16_t x2, int16_t y);                      // etched line
void DrawScrollBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int32_t position, int32_t min,
                   int32_t max);                                                 // arrows and thumb
void DrawOptionMark(int16_t x, int16_t y, std::string_view caption, bool on, uint16_t flags); // radio mark

// ---- scroll-bar thumb geometry, shared with the click dispatcher ----
struct ScrollThumb {
    int32_t start;     // first pixel of the thumb along the bar
    int32_t length;    // thumb length
    double scale;      // positions per pixel of thumb travel
    bool shown;        // false when the bar has no thumb (max < position or min = max)
};
ScrollThumb ScrollBarThumb(int32_t barStart, int32_t barLength, int32_t position, int32_t min, int32_t max);
int32_t SliderOffset(int32_t x1, int32_t x2, int32_t value, int32_t min, int32_t max); // thumb centre - x1
