// Moving and resizing windows, by dragging or from the frame menu, and the
// task bar's clicks with the frame menu. Dragging either pulls a dashed
// outline and changes the window once at the end, or (SmoothMovement) moves
// the window itself on every pointer step. The loops poll the pointer
// themselves and do not call IdleHook: effects and compositing pause.
#pragma once
#include <cstdint>

// ---- setting ----
extern bool SmoothMovement;               // windows are drawn while dragged, not as an outline

// ---- moving and resizing ----
void MoveWindowByMouse(uint16_t n);       // drags window n by its title bar while the left button is held
void MoveWindowFromMenu(uint16_t n);      // the pointer on the title bar, moves with it until a left click
void ResizeWindowByMouse(uint16_t n, bool keepWidth, bool keepHeight); // drags the bottom-right corner
void ResizeWindowFromMenu(uint16_t n);    // the pointer on the corner, resizes with it until a left click

// ---- the task bar ----
// A left or right click in the bottom strip while it shows the task bar:
// activates or restores the window of the button, or runs its frame menu.
void HandleTaskBarClick(bool right);
uint16_t TaskBarWindowAt(int32_t x, int32_t y);   // the window whose task-bar button holds the point, 0 none
void RunFrameMenu(uint16_t n, int16_t x, int16_t y); // the six-item frame menu of window n at (x, y)
