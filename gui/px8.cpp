// The 8-bit set: a palette index with red level 0..7 in bits 0-2, green 0..7 in
// bits 3-5 and blue 0..3 in bits 6-7 (FixedPalette). Dithering rounds to the
// nearest level on odd positions (DitherX + DitherY) and truncates on even ones.
#include "gui/display.h"
#include "gui/pxaccess.h"

namespace {

uint32_t MakeColor8(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r >> 5) | uint32_t(g >> 5) << 3 | uint32_t(b >> 6) << 6;
}

uint32_t Dither8(uint32_t r, uint32_t g, uint32_t b, uint32_t position) {
    if (position & 1) {
        r = px::DitherUp(r, 31, 16, 32);
        g = px::DitherUp(g, 31, 16, 32);
        b = px::DitherUp(b, 63, 32, 64);
    }
    return (r >> 5) | (g >> 5) << 3 | (b >> 6) << 6;
}

uint32_t MakeDitheredColor8(uint8_t r, uint8_t g, uint8_t b) { return Dither8(r, g, b, px::DitherPosition(0)); }

void ColorToRgb8(uint32_t c, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t((c & 7) << 5);
    g = uint8_t((c & 0x38) << 2);
    b = uint8_t(c & 0xC0);
}

void RgbRunToScreen8(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += step, ++dest)
        *dest = uint8_t(MakeColor8(source[0], source[1], source[2]));
}

void RgbRunToScreenDithered8(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += step, ++dest)
        *dest = uint8_t(Dither8(source[0], source[1], source[2], px::DitherPosition(i)));
}

void ScreenRunToRgb8(const uint8_t* source, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, ++source, dest += 3) ColorToRgb8(*source, dest[0], dest[1], dest[2]);
}

}  // namespace

void InstallPixelRoutines8() {
    MakeColor = MakeColor8;
    MakeDitheredColor = MakeDitheredColor8;
    RgbRunToScreen = RgbRunToScreen8;
    RgbRunToScreenDithered = RgbRunToScreenDithered8;
    ColorToRgb = ColorToRgb8;
    ScreenRunToRgb = ScreenRunToRgb8;
    px::InstallAccess<uint8_t>();
}
