// Image windows: the paint area with its two rulers, the view of the image's
// ViewBuffer at its zoom, the grid and the frame number; the quick refresh of a
// view rectangle, scrolling past the view's edge, zooming with the window's title
// and size rules, the ruler cursor, the pointer information, and the Grid and
// Image background dialogs.
#pragma once
#include <cstdint>
#include <string>

// ---- the grid (the Grid dialog edits these directly) ----
extern int16_t GridSizeX, GridSizeY;          // 4..256 screen pixels (16)
extern int16_t GridStartX, GridStartY;        // 0..255 (0)
extern uint8_t GridWhileEditing;              // 1: freehand strokes snap to the grid (0)
extern uint8_t GridOnImages;                  // 1: the views show the grid (0)
extern uint8_t GridAbsolutePixels;            // 1: anchored to image pixels, not the view's edge (0)

// ---- settings ----
extern bool RulerCursor;                      // the pointer's place is marked on the rulers
extern bool ZoomFitWindow;                    // a zoom change refits the window to the image (zoom tool option)
extern bool DisplayFrameNumber;               // animation views show the frame number

// What the Brushes window's Information page shows about the pointer.
struct PointerInformation {
    int32_t X, Y;                             // image coordinates
    int32_t Width, Height;                    // of a drag, in image pixels
    uint8_t Color[4];                         // R, G, B, T
};
extern PointerInformation PointerInfo;
// Called after each UpdatePointerInfo; the Brushes window installs its Information page's redraw.
extern void (*PointerInfoHook)();

extern uint16_t GridDialogWindow;             // 0 while closed
extern uint16_t BackgroundDialogWindow;       // 0 while closed
constexpr int32_t MaxZoom = 32;

// ---- the window ----
void InitImageView();                         // grid defaults, no markers, dialogs closed
// The click procedure of the view, installed by the tools; without one the view
// takes no presses.
extern void (*ImageWindowMouse)(int16_t x, int16_t y);
// Adds the controls every image window has (paint area, scroll bars bound to the
// image's scroll fields, the click area) to the list being built.
void AddImageWindowControls(uint16_t image);
// The window title: the name in bold and the size, with the zoom above 0 (32 characters at most).
std::string ImageWindowTitle(uint16_t image);
int32_t ImageMaxWidth(uint16_t image);        // window width that shows the whole image at its zoom
int32_t ImageMaxHeight(uint16_t image);       // window height likewise
void ImageWindowPaint(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // paint area of image windows
// Copies a rectangle of zoom-0 view coordinates (image minus scroll) from the
// ViewBuffer to the window on the screen and flushes it.
void RefreshImageRect(uint16_t image, int32_t x1, int32_t y1, int32_t x2, int32_t y2);
void AutoScroll(uint16_t image, int32_t sx, int32_t sy); // scrolls when a screen point lies past the view
// Zooms about a point given as scroll position plus view offset (screen pixels).
void SetImageZoom(uint16_t image, int32_t x, int32_t y, int16_t zoom);
void ScreenToImage(uint16_t image, int32_t& x, int32_t& y); // scroll plus view offset to image coordinates
void DrawRulerCursor(uint16_t image, int32_t sx, int32_t sy); // ruler markers at a screen point (RulerCursor on)
void UpdatePointerInfo(uint16_t image, int32_t x, int32_t y, int32_t w, int32_t h, const uint8_t colour[4]);
void ScrollImageBy(uint16_t image, int32_t dx, int32_t dy); // the arrow keys: clamped, window redrawn

// ---- pixel replicators: each of n screen pixels k times into dest ----
using ReplicateProc = void (*)(const uint8_t* source, int32_t n, int32_t k, uint8_t* dest);
void ReplicatePixels8(const uint8_t* source, int32_t n, int32_t k, uint8_t* dest);
void ReplicatePixels16(const uint8_t* source, int32_t n, int32_t k, uint8_t* dest);
void ReplicatePixels32(const uint8_t* source, int32_t n, int32_t k, uint8_t* dest);
ReplicateProc PixelReplicator();              // the one for the open depth

// ---- dialogs ----
void GridDialog();                            // "Grid...": sizes, start and the three options
void CloseGridDialog();                       // removes it and redraws every shown image window
void ShowBackgroundDialog();                  // "Image background": the five choices
void ApplyBackground();                       // OK: the painting colours become the chessboard's, all re-rendered
void CloseBackgroundDialog();                 // removes it
void DrawChessboard(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // 4 x 4 squares of the painting colours
void DrawBackgroundSwatches(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the dialog's four swatches
