// Hover hints: a small box with a help text that appears while the pointer
// rests on a window's close or minimise box, its title bar, or a hint area of
// its control list. Also the idle rule shared by the loops that call IdleHook.
#pragma once
#include <cstdint>
#include <string_view>

// Set to 1 by whatever the idle hook runs (effect steps, compositing) when
// that pass did work. A waiting loop clears it before calling IdleHook and,
// when it stays 0 and nothing else happened, gives the processor back.
extern uint8_t IdleWorkDone;
void IdlePause();                        // RestForInput unless IdleWorkDone is set

// Shows the hint under the pointer and waits, calling IdleHook, until the
// pointer moves, a button is pressed, a key waits or an image redraw is
// pending; puts the screen back. Returns at once (false) when there is no
// hint. A press that ended the wait is left in MouseButtons for the caller.
bool ShowHoverHint();
uint16_t HintWindowAt(int32_t x, int32_t y);   // the window whose hint the point would show, 0 none
// Draws one hint box for text near the point (px, py) and leaves it on the
// screen; the box's rectangle including its shadow is returned.
void DrawHintBox(int32_t px, int32_t py, std::string_view text, int32_t& x1, int32_t& y1, int32_t& x2,
                 int32_t& y2);
