/*
 * Shows an image repeated three by three in a floating window. ShowTexturePreview creates the
 * window and registers DrawTexturePreview as its paint routine, which asks TextureImageHook for
 * the image at each drawing, so a change of image needs only a redraw. TexturePreviewWindow is the
 * shared state that tells whether the window is there.
 */
#include "effects/texture.h"

#include <algorithm>
#include <cstring>
#include <string>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/memblock.h"
#include "gui/window.h"
#include "image/slots.h"

uint16_t TexturePreviewWindow = 0;
uint16_t (*TextureImageHook)() = nullptr;

// The number alone is not enough: the window's table entry must also still be in use.
bool TexturePreviewShown() { return TexturePreviewWindow != 0 && WindowTable[TexturePreviewWindow].InUse; }

void ShowTexturePreview() {
    if (TexturePreviewShown()) {
        if (WindowTable[TexturePreviewWindow].Minimized) RestoreWindow(TexturePreviewWindow);
        return;
    }
    TexturePreviewWindow = 0;
    int16_t x1, y1, x2, y2;
    PlaceDialog(200, 128, x1, y1, x2, y2);
    TexturePreviewWindow =
        AddWindow(x1, y1, x2, y2, "Texture preview", CloseBox | Resizable | MinimizeBox | FloatingTool);
    if (TexturePreviewWindow == 0) return;
    WindowTable[TexturePreviewWindow].CloseHandler = CloseTexturePreview;
    BeginControlList();
    AddPaintArea(1, 1, -2, -2, DrawTexturePreview);
    EndControlList(TexturePreviewWindow);
    DrawWindow(TexturePreviewWindow);
}

void CloseTexturePreview() {
    if (TexturePreviewWindow != 0) RemoveWindow(TexturePreviewWindow);
    TexturePreviewWindow = 0;
}

void RedrawTexturePreview() {
    if (!TexturePreviewShown()) return;
    const WindowRecord& w = WindowTable[TexturePreviewWindow];
    if (w.Minimized || w.RolledUp || w.Hidden) return;
    DrawWindow(TexturePreviewWindow);
}

void DrawTexturePreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    const uint16_t image = TextureImageHook ? TextureImageHook() : 0;
    if (!ImageOpen(image)) return;
    const ImageSlot& s = Img(image);
    const int32_t W = s.Width, H = s.Height;
    const int bpp = BytesPerPixel;
    const BlockHandle view = s.ViewBlock;
    if (W < 1 || H < 1 || view < 1 || view > MaxBlocks || !BlockTable[view].inUse || !BlockTable[view].memory) return;
    // The product is taken in 64 bits, as 40000 x 40000 pixels of 4 bytes exceed 32 bits.
    if (int64_t(BlockTable[view].size) < int64_t(W) * H * bpp) return;
    const uint8_t* pixels = static_cast<const uint8_t*>(BlockTable[view].memory);
    const int32_t aw = x2 - x1 + 1, ah = y2 - y1 + 1;
    if (aw < 1 || ah < 1) return;
    const int32_t m = std::max(aw, ah);
    // The preview only ever reduces, by a whole factor.
    const int32_t f = std::max({3 * W / m, 3 * H / m, 1});
    const int32_t cx = x1 + aw / 2, cy = y1 + ah / 2;
    const int32_t hw = (3 * W / f) / 2, hh = (3 * H / f) / 2;
    const int32_t left = cx - hw, top = cy - hh, right = cx + hw, bottom = cy + hh;
    const int32_t tw = (right - left + 1) / 3, th = (bottom - top + 1) / 3;
    // Needed because the tiles can overrun the area: in that example they span 213 x 161 pixels.
    PushClip(x1, y1, x2, y2);
    for (int32_t j = 0; j < th; ++j) {
        const int64_t sy = int64_t(j) * f;
        if (sy >= H) break;
        for (int32_t i = 0; i < tw; ++i) {
            const int64_t sx = int64_t(i) * f;
            if (sx >= W) break;
            // Zeroed first, since fewer than four bytes may be copied into it.
            uint32_t c = 0;
            std::memcpy(&c, pixels + (sy * W + sx) * bpp, size_t(bpp));
            // Each sample is read once and drawn in all nine tiles, tw and th apart.
            for (int k = 0; k < 3; ++k)
                for (int l = 0; l < 3; ++l) ScreenPutPixelClipped(left + i + l * tw, top + j + k * th, c);
        }
    }
    PopClip();
    const std::string label = "1:" + std::to_string(f);
    // The second copy, one pixel up and left, must come last to lie over the white one.
    DrawString(int16_t(x1 + 3), int16_t(y1 + 3), label, WhiteColor);
    DrawString(int16_t(x1 + 2), int16_t(y1 + 2), label, 0);
}
