// Edit fields: the in-place editors for text, integer and floating-point
// values. Each takes over keyboard and mouse in a poll loop of its own (no
// IdleHook) until Enter, Tab, Shift+Tab, Escape or a click outside the area,
// draws the text, the caret and the replace highlight straight on the screen,
// and reports a focus-moving key in FieldExitKey.
#pragma once
#include <cstdint>
#include "gui/pstring.h"

extern ShortString AllowedChars;   // characters the text editor accepts; all of 1..255 normally
extern int32_t FieldExitKey;       // 0 none, 1 Tab (next field), 2 Shift+Tab (previous field)

void InitEditFields();             // AllowedChars := the characters 1..255, FieldExitKey := 0

// Edits the short string at text (length byte, then room for capacity
// characters, capacity 1..255) in the area x1..x2, y1..y2. The text never
// grows beyond capacity, so a bound variable is never overrun.
void EditTextField(int16_t x1, int16_t x2, int16_t y1, int16_t y2, uint8_t* text, int capacity,
                   uint32_t textColor, uint32_t backColor);
template <int N>
void EditTextField(int16_t x1, int16_t x2, int16_t y1, int16_t y2, PStr<N>& text, uint32_t textColor,
                   uint32_t backColor) {
    EditTextField(x1, x2, y1, y2, &text.len, N, textColor, backColor);
}
// Decimal, or hexadecimal after "$", with an optional "-"; 0 when not a number.
void EditIntegerField(int16_t x1, int16_t x2, int16_t y1, int16_t y2, int32_t& value, uint32_t textColor,
                      uint32_t backColor);
// Shown with one decimal; 0 when the text is not a number.
void EditFloatField(int16_t x1, int16_t x2, int16_t y1, int16_t y2, double& value, uint32_t textColor,
                    uint32_t backColor);

bool ParseIntegerText(const ShortString& text, int32_t& value); // the integer editor's reading of a text
bool ParseFloatText(const ShortString& text, double& value);    // the float editor's reading of a text
