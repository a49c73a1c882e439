// The 32-bit set: 0x00RRGGBB, in memory blue, green, red and a fourth byte that
// the colour routines leave alone. No dithering at this depth.
#include "gui/display.h"
#include "gui/pxaccess.h"

namespace {

uint32_t MakeColor32(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

void ColorToRgb32(uint32_t c, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(c >> 16);
    g = uint8_t(c >> 8);
    b = uint8_t(c);
}

// Whole words: the destination's fourth byte (an image's transparency or
// whatever was there) is kept.
void RgbRunToScreen32(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += step, dest += 4) {
        const uint32_t old = px::Load<uint32_t>(dest);
        px::Store<uint32_t>(dest, (old & 0xFF000000u) | MakeColor32(source[0], source[1], source[2]));
    }
}

void ScreenRunToRgb32(const uint8_t* source, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 3) {
        const uint32_t c = px::Load<uint32_t>(source);
        dest[0] = uint8_t(c >> 16);
        dest[1] = uint8_t(c >> 8);
        dest[2] = uint8_t(c);
    }
}

}  // namespace

void InstallPixelRoutines32() {
    MakeColor = MakeColor32;
    MakeDitheredColor = MakeColor32;
    RgbRunToScreen = RgbRunToScreen32;
    RgbRunToScreenDithered = RgbRunToScreen32;
    ColorToRgb = ColorToRgb32;
    ScreenRunToRgb = ScreenRunToRgb32;
    px::InstallAccess<uint32_t>();
}
