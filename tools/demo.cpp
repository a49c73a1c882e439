// Display demonstration: opens a window, paints a test picture through the
// routine table only and waits for Escape (or the window's close button).
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gui/display.h"
#include "gui/input.h"
#include "gui/vg.h"
#include "win32/win32.h"

namespace {

void ColourBars(int32_t y1, int32_t y2) {
    static const uint8_t bars[8][3] = {{255, 255, 255}, {255, 255, 0}, {0, 255, 255}, {0, 255, 0},
                                       {255, 0, 255},   {255, 0, 0},   {0, 0, 255},   {0, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        // Each bar ends one pixel before the next begins, so rounding leaves neither gap nor
        // overlap. At width 645 the first two bars are 0 to 79 and 80 to 160, and the last ends at
        // 644.
        const int32_t x1 = ScreenWidth * i / 8, x2 = ScreenWidth * (i + 1) / 8 - 1;
        ScreenFillRect(x1, y1, x2, y2, MakeColor(bars[i][0], bars[i][1], bars[i][2]));
    }
}

// Red, green, blue and grey ramps, one row converted per call.
void Gradients(int32_t y1, int32_t bandHeight) {
    std::vector<uint8_t> rgb(size_t(ScreenWidth) * 3);
    for (int band = 0; band < 4; ++band) {
        for (int32_t x = 0; x < ScreenWidth; ++x) {
            // Multiplying first keeps the precision: at width 640, x 320 gives 81600 / 639 = 127,
            // and the ends give exactly 0 and 255. A screen one pixel wide divides by 1 instead of
            // 0.
            const uint8_t v = uint8_t(x * 255 / (ScreenWidth > 1 ? ScreenWidth - 1 : 1));
            rgb[x * 3] = band == 0 || band == 3 ? v : 0;
            rgb[x * 3 + 1] = band == 1 || band == 3 ? v : 0;
            rgb[x * 3 + 2] = band == 2 || band == 3 ? v : 0;
        }
        for (int32_t r = 0; r < bandHeight; ++r) {
            const int32_t y = y1 + band * bandHeight + r;
            // These rows are written straight into the frame buffer, so y is checked before it
            // indexes RowOffsetTable. Since y only grows, nothing later could fit either.
            if (y > ScreenMaxY) return;
            DitherX = 0;
            DitherY = y;
            ActiveRgbRunToScreen(rgb.data(), 3, ScreenWidth, FrameBuffer + RowOffsetTable[y]);
        }
    }
}

void Checker(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t cell) {
    const uint32_t light = MakeColor(200, 200, 200), dark = MakeColor(90, 90, 110);
    // cell must be above 0, or the loops would not advance. Cells are drawn whole, so the last
    // ones may reach up to cell - 1 pixels past x2 or y2.
    for (int32_t y = y1; y <= y2; y += cell)
        for (int32_t x = x1; x <= x2; x += cell)
            ScreenFillRectClipped(x, y, x + cell - 1, y + cell - 1, ((x - x1) / cell + (y - y1) / cell) % 2 ? dark : light);
}

// A ring on a key-coloured square, built in the screen format.
Sprite* MakeRing(int32_t size, uint32_t key) {
    // The caller owns the block and releases it with std::free; null means no memory. BlockSize is
    // given inclusive corners, hence size - 1.
    Sprite* s = static_cast<Sprite*>(std::malloc(size_t(BlockSize(0, 0, size - 1, size - 1))));
    if (!s) return nullptr;
    s->width = uint16_t(size);
    s->height = uint16_t(size);
    // Squared radii spare a square root. For size 64, c is 32 and the ring covers squared
    // distances 676 to 1024: pixel (32, 2) has 900 and is coloured, the centre has 0 and keeps the
    // key.
    const int32_t c = size / 2, outer = c * c, inner = (c - 6) * (c - 6);
    for (int32_t y = 0; y < size; ++y)
        for (int32_t x = 0; x < size; ++x) {
            const int32_t d = (x - c) * (x - c) + (y - c) * (y - c);
            uint32_t v = key;
            if (d <= outer && d >= inner) v = MakeColor(uint8_t(255 * x / size), 64, uint8_t(255 * y / size));
            uint8_t* p = s->Pixels() + (size_t(y) * size + x) * BytesPerPixel;
            // Stores the colour low byte first, in as many bytes as the screen format uses per
            // pixel.
            for (int b = 0; b < BytesPerPixel; ++b) p[b] = uint8_t(v >> (8 * b));
        }
    return s;
}

void Paint() {
    ClearScreen(MakeColor(32, 32, 48));
    const int32_t h = ScreenHeight;
    ColourBars(0, h / 6);
    Gradients(h / 6 + 4, h / 16);
    // Starts below the four gradient bands with a gap of 4 rows. At height 480 the bands fill rows
    // 84 to 203 and top is 208.
    const int32_t top = h / 6 + 8 + 4 * (h / 16);
    Checker(16, top, ScreenMaxX - 16, ScreenMaxY - 16, 24);

    const uint32_t key = MakeColor(255, 0, 255);
    if (Sprite* ring = MakeRing(64, key)) {
        for (int i = 0; i < 5; ++i) ScreenPutSpriteClipped(40 + i * 90, top + 20 + (i % 2) * 30, ring, key);
        // Half outside on the right and the bottom: the clipped forms cut it.
        ScreenPutSpriteClipped(ScreenMaxX - 32, ScreenMaxY - 32, ring, key);
        std::free(ring);
    }
    // Fills hanging over every edge of a clip rectangle inset from the screen.
    PushClip(8, 8, ScreenMaxX - 8, ScreenMaxY - 8);
    const uint32_t edge = MakeColor(255, 128, 0);
    ScreenFillRectClipped(-40, -40, 40, 40, edge);
    ScreenFillRectClipped(ScreenMaxX - 40, -40, ScreenMaxX + 40, 40, edge);
    ScreenFillRectClipped(-40, ScreenMaxY - 40, 40, ScreenMaxY + 40, edge);
    ScreenFillRectClipped(ScreenMaxX - 40, ScreenMaxY - 40, ScreenMaxX + 40, ScreenMaxY + 40, edge);
    PopClip();
    FlushScreen();
}

}  // namespace

int main() {
    if (!SetVideoMode(-1, -1, 32, false)) {
        std::fprintf(stderr, "vexalon: the display could not be opened\n");
        return 1;
    }
    // Has to come before Paint, because Gradients writes through FrameBuffer directly.
    MapFrameBuffer();
    if (!FrameBuffer) {
        CloseDisplay();
        std::fprintf(stderr, "vexalon: the display has no frame buffer\n");
        return 1;
    }
    VgSetCaption("Orvenstad Vexalon");
    VgSetPointerHandler(MouseEventHandler);
    SetMouseRange(0, 0, ScreenMaxX, ScreenMaxY);
    Paint();
    for (bool done = false; !done;) {
        // Empties the key queue before each 1 ms sleep; after Escape the keys still waiting are
        // read too, then the outer loop ends.
        while (KeyPressed()) {
            const uint8_t key = ReadKey();
            if (key == 27) done = true;
            // Extended keys: Alt+X is what the window's close button sends.
            if (key == 0 && ReadKey() == 45) done = true;
        }
        Sleep(1);
    }
    CloseDisplay();
    return 0;
}
