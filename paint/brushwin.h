// The Brushes tool window: the brush strip (with the custom brush and its
// Edit button), the pattern strip, the previews at actual size while the
// button is held, and the pointer information page.
#pragma once
#include <cstdint>
#include "gui/display.h"
#include "gui/window.h"

extern uint16_t BrushWindow;                  // 0 while closed
extern WindowPosition BrushWindowPosition;    // setting: its saved place
extern int16_t BrushWindowPage;               // 1 Brushes, 2 Patterns, 3 Information
extern int16_t BrushScrollPos, BrushScrollMax;     // first brush after the custom one; count - 6
extern int16_t PatternScrollPos, PatternScrollMax; // first pattern shown; count - 7

void InitBrushWindow();                       // closed, scroll positions 2 and 1, the hooks installed
void OpenBrushWindow();                       // creates it, or brings it back when rolled up or minimised
void CloseBrushWindow();                      // the close box
void RedrawBrushWindow();                     // when open and shown
void RefreshBrushWindow();                    // when open, shown and on the Brushes tab
void RedrawInfoTab();                         // when open, shown and on the Information tab
// The pattern's preview picture at (x1, y1), clipped to the cell; the active
// pattern's full pixels are read first when they are not in memory.
void DrawPatternTile(int index, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
bool LoadActivePatternPixels();               // the active pattern's full pixels, the others' freed
void PaintBrushStrip(int16_t x1, int16_t y1, int16_t x2, int16_t y2);   // custom cell, seven cells, name
void BrushStripClick(int16_t x, int16_t y);   // chooses a brush, or shows the active one at actual size
void PaintPatternStrip(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // eight cells, name
void PatternStripClick(int16_t x, int16_t y); // chooses a pattern, or shows the active one at actual size
void PaintInfoTab(int16_t x1, int16_t y1, int16_t x2, int16_t y2);     // position, drag size, colour
// The actual-size views: the screen under the view is saved into under (a
// new block the caller frees with RestoreActualSize) and the view is drawn and
// flushed; ShowActual... waits for the button's release and restores it.
bool DrawBrushActualSize(int index, int32_t mx, int32_t my, Sprite*& under, int32_t& x, int32_t& y);
bool DrawPatternActualSize(int index, int32_t mx, int32_t my, Sprite*& under, int32_t& x, int32_t& y);
void RestoreActualSize(Sprite*& under, int32_t x, int32_t y);
void ShowBrushActualSize(int index, int32_t mx, int32_t my);
void ShowPatternActualSize(int index, int32_t mx, int32_t my);
