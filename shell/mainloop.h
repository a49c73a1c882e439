// The main poll loop: each pass brings the current image up to date,
// refreshes the bottom strip, then idles (idle hook, clock, screen present,
// hover hint) until a key or a click, which it dispatches to the menu bar,
// the task bar, a window, the desktop or the keyboard shortcuts.
#pragma once
#include <cstdint>
#include "gui/pstring.h"

// ---- the shell's view of the current document ----
extern int16_t ActiveImage;            // image slot of the active window, 0 none (recomputed every pass)
extern int16_t ActiveLayer;            // its current layer, 0 without an active image
extern uint8_t ImageStateChanged;      // 1: a command changed layers, frames, mask or selection
extern int32_t LastDesktopClickX, LastDesktopClickY; // the previous left click on the empty desktop
extern int16_t LastShownImage;         // ActiveImage when the image-dependent windows were last redrawn
// Milliseconds an idle phase may last before the pass ends with nothing
// handled; 0 (the program's value) waits for ever. Tests set it.
extern int32_t IdlePhaseLimit;
extern int16_t ImageMoveValue;         // setting: the arrow keys' scroll step in pixels, 0..32767

// ---- the loop ----
[[noreturn]] void MainLoop();          // runs passes until the exit sequence ends the program
void MainLoopPass();                   // one pass: start, pointer step, idle, one key or click
void StartPass();                      // phase A: queue, ActiveImage, memory text, strip, tool windows
void PointerStep();                    // phase B: the strip's mode follows the pointer
void HandleLeftClick();                // phase D: the click at the pointer
void HandleKey();                      // phase E: one waiting key
void HandleRightClick();               // phase F: the right click at the pointer

// ---- pieces of the passes ----
void GetStatusRatio(int32_t& a, int32_t& b); // the two counts of the memory text's percentage (both 1)
// "a Mb/b Mb" from the byte counts, with " (p%)" for an active image.
ShortString MakeMemoryText(uint32_t available, uint32_t inUse, bool withImage);
void HandleExtendedKey(uint8_t scan);  // the shortcuts after a 0 byte
void HandleCharacterKey(uint8_t code); // the character shortcuts, then the tool letters
int ToolLetterCell(uint8_t code);      // the Tools window cell of a tool letter (any case), 0 none
void MinimizeAllWindows();             // F10: every normal window with a minimise box
void ToggleToolWindows();              // F11: hides the tool windows or shows every window again
