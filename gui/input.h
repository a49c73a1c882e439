// Pointer, keys and ticks. Nothing queues events: every query that depends on
// the user polls the gateway first, so waiting pointer events reach
// MouseEventHandler before the stored state is read.
#pragma once
#include <cstdint>
#include "gui/display.h"

constexpr uint16_t LeftButton = 1;    // button masks of MouseButtons
constexpr uint16_t RightButton = 2;

// ---- pointer state (written by MouseEventHandler and SetMousePos) ----
extern int32_t MouseX, MouseY;        // screen pixels, inside the range
extern int32_t MouseButtons;          // flags of the latest pointer event; may be cleared to forget a press
extern int32_t MouseRangeX1, MouseRangeY1, MouseRangeX2, MouseRangeY2; // inclusive pointer range
extern int32_t LastClickTick;         // tick of the last true MouseClicked, 0 at start
extern int32_t FreshPresses;          // buttons pressed since the last true MouseClicked of theirs
extern Sprite* CurrentPointerSprite;  // the picture of the current pointer, none until start-up makes it
extern int32_t PointerHotspotX, PointerHotspotY; // pixel of that picture at the pointer position

// ---- pointer ----
void MouseEventHandler(int32_t unused, int32_t x, int32_t y, int32_t flags); // the gateway's pointer handler
void GetMousePos(int32_t& x, int32_t& y);   // the stored position; does not poll
bool MouseButtonDown(uint16_t mask);        // polls; a button of mask is held
// Polls; a button of mask is held and either newly pressed (at once) or held
// on for 4 ticks since the last true answer: one press is one click, and a
// held button repeats at most every 4 ticks.
bool MouseClicked(uint16_t mask);
// MouseClicked on what the latest poll brought, without polling again: a loop
// that also polls for keys takes a press that its key poll handed on, since
// the gateway hands a quick click's release to the poll after.
bool MouseClickedNow(uint16_t mask);
void SetMouseRange(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // the range events are clamped to
void SetMousePos(int32_t x, int32_t y);     // moves the pointer and stores the position
bool MouseInRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // stored position in the rectangle

// ---- keyboard ----
uint8_t KeyPressed();                       // polls; non-zero while a key waits
uint8_t ReadKey();                          // next key; 0 for an extended key, its scan code next
bool CtrlKeyDown();                         // polls, then the modifier bits
bool AltKeyDown();
bool LeftShiftDown();
bool RightShiftDown();
bool ShiftKeyDown();                        // either Shift

// ---- time and waiting ----
int32_t GetTicks();                         // 55-ms ticks since system start
void WaitMs(int32_t milliseconds);          // until more than milliseconds div 55 ticks passed; no polling
// Gives the processor back until input waits for the next poll or the next
// tick begins; the loop that has nothing to do calls it and polls again, so it
// reacts to input at once and sees every tick change as a busy loop would.
void RestForInput();
// While a button of mask stays held, rests until the held button is due to
// repeat (4 ticks after lastTick, which it then advances); false once released.
bool HeldButtonRepeats(uint16_t mask, int32_t& lastTick);
