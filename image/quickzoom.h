// The Quick Zoom magnifier (the composite around the pointer, 1 to 32 times, with
// its grid, zoom value and pointer copy), the duplicate of an open image with all
// its layers, masks and selection, and the screenshot as a new image.
#pragma once
#include <cstdint>
#include "gui/window.h"

// ---- quick zoom settings ----
extern int16_t QuickZoomFactor;               // 1..32, kept even above 1 (1)
extern int16_t QuickZoomGrid;                 // 1 none, 2 standard, 3 lighten, 4 darken (1 at every opening)
extern uint8_t QuickZoomCursorCopy;           // 1: the pointer picture is drawn magnified (1)
extern uint8_t QuickZoomShowValue;            // 1: "z:1" in the corner (1)
extern int16_t QuickZoomPage;                 // 1 "Zoom", 2 "Options"
extern uint16_t QuickZoomWindow;              // 0 while closed
extern WindowRectangle ZoomWindowRectangle;   // setting: its saved place
extern uint8_t QuickZoomGridList[64];         // the "Grid:" list

void InitQuickZoom();                         // start values, window closed
void ShowQuickZoom();                         // opens the window (saved rectangle or placed); nothing when open
void CloseQuickZoom();                        // its close handler
void DrawQuickZoom(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the "Zoom" page's paint area
void KeepQuickZoomEven(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // odd factors above 1 become even
bool QuickZoomFollowing();                    // open, not rolled up, on its "Zoom" page
void RedrawQuickZoom();                       // redraws the window when it follows the pointer
// The main loop's follow step: a pointer over the view of the active image's window
// becomes PointerInfo in view coordinates, anything else -1, -1; the window is
// redrawn unless the pointer stayed outside.
void FollowQuickZoom(uint16_t image, int32_t x, int32_t y);

// ---- duplicate and screenshot ----
// A copy of the image in a window of its own, 10 pixels right and down; 0 when no
// slot or window is free (nothing changes then).
uint16_t DuplicateImage(uint16_t image);
uint16_t MakeScreenShot();                    // the screen as drawn into a new image "ScreenShot"; its slot
