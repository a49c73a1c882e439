// The 15-bit (5-5-5) and 16-bit (5-6-5) sets: they share the 16-bit pixel
// access and differ in the colour conversions. Dithering rounds to the nearest
// level on odd positions (DitherX + DitherY) and truncates on even ones.
#include "gui/display.h"
#include "gui/pxaccess.h"

namespace {

// ---- 5-5-5 ----
uint32_t MakeColor15(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
}

uint32_t Dither15(uint32_t r, uint32_t g, uint32_t b, uint32_t position) {
    if (position & 1) {
        r = px::DitherUp(r, 7, 4, 8);
        g = px::DitherUp(g, 7, 4, 8);
        b = px::DitherUp(b, 7, 4, 8);
    }
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

uint32_t MakeDitheredColor15(uint8_t r, uint8_t g, uint8_t b) { return Dither15(r, g, b, px::DitherPosition(0)); }

void ColorToRgb15(uint32_t c, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(((c >> 10) & 31) << 3);
    g = uint8_t(((c >> 5) & 31) << 3);
    b = uint8_t((c & 31) << 3);
}

void RgbRunToScreen15(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += step, dest += 2)
        px::Store<uint16_t>(dest, uint16_t(MakeColor15(source[0], source[1], source[2])));
}

void RgbRunToScreenDithered15(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += step, dest += 2)
        px::Store<uint16_t>(dest, uint16_t(Dither15(source[0], source[1], source[2], px::DitherPosition(i))));
}

void ScreenRunToRgb15(const uint8_t* source, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += 2, dest += 3)
        ColorToRgb15(px::Load<uint16_t>(source), dest[0], dest[1], dest[2]);
}

// ---- 5-6-5 ----
uint32_t MakeColor16(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r >> 3) << 11 | uint32_t(g >> 2) << 5 | uint32_t(b >> 3);
}

uint32_t Dither16(uint32_t r, uint32_t g, uint32_t b, uint32_t position) {
    if (position & 1) {
        r = px::DitherUp(r, 7, 4, 8);
        g = px::DitherUp(g, 3, 2, 4);
        b = px::DitherUp(b, 7, 4, 8);
    }
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

uint32_t MakeDitheredColor16(uint8_t r, uint8_t g, uint8_t b) { return Dither16(r, g, b, px::DitherPosition(0)); }

void ColorToRgb16(uint32_t c, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(((c >> 11) & 31) << 3);
    g = uint8_t(((c >> 5) & 63) << 2);
    b = uint8_t((c & 31) << 3);
}

void RgbRunToScreen16(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += step, dest += 2)
        px::Store<uint16_t>(dest, uint16_t(MakeColor16(source[0], source[1], source[2])));
}

void RgbRunToScreenDithered16(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += step, dest += 2)
        px::Store<uint16_t>(dest, uint16_t(Dither16(source[0], source[1], source[2], px::DitherPosition(i))));
}

void ScreenRunToRgb16(const uint8_t* source, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += 2, dest += 3)
        ColorToRgb16(px::Load<uint16_t>(source), dest[0], dest[1], dest[2]);
}

}  // namespace

void InstallPixelRoutines15() {
    MakeColor = MakeColor15;
    MakeDitheredColor = MakeDitheredColor15;
    RgbRunToScreen = RgbRunToScreen15;
    RgbRunToScreenDithered = RgbRunToScreenDithered15;
    ColorToRgb = ColorToRgb15;
    ScreenRunToRgb = ScreenRunToRgb15;
    px::InstallAccess<uint16_t>();
}

void InstallPixelRoutines16() {
    MakeColor = MakeColor16;
    MakeDitheredColor = MakeDitheredColor16;
    RgbRunToScreen = RgbRunToScreen16;
    RgbRunToScreenDithered = RgbRunToScreenDithered16;
    ColorToRgb = ColorToRgb16;
    ScreenRunToRgb = ScreenRunToRgb16;
    px::InstallAccess<uint16_t>();
}
