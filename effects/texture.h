// The texture preview: a floating tool window that shows the active image tiled
// three by three, reduced by a whole factor, so that seams show at once.
#pragma once
#include <cstdint>

extern uint16_t TexturePreviewWindow;      // the window, 0 while closed
// The image the preview shows: the shell installs its ActiveImage; none shows nothing.
extern uint16_t (*TextureImageHook)();

bool TexturePreviewShown();                // the window exists (the menu's "On")
void ShowTexturePreview();                 // opens the window, or restores it when minimized
void CloseTexturePreview();                // closes it (also its close handler)
void RedrawTexturePreview();               // redraws it when it is open and not minimized
void DrawTexturePreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the tiled picture and "1:" factor
