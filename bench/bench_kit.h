// Shared set-up of the benchmarks that run image commands: a 32-bit
// memory-backend screen with the image core's tables.
#pragma once
#include <cstdlib>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/strip.h"
#include "image/blendtab.h"
#include "image/compose.h"

namespace bkit {

// A w x h 32-bit screen on the memory backend (kept when one is up already) with
// the status strip, the system font, the blending tables and the compositor the
// commands draw their progress and render with; false when the mode cannot be set.
inline bool ImageScreen(int w, int h) {
    ::setenv("VIDGATE_BACKEND", "memory", 0);
    if (!(ScreenBitsPerPixel == 32 && ScreenWidth == w && ScreenHeight == h && FrameBuffer)) {
        if (!SetVideoMode(w, h, 32, true)) return false;
        MapFrameBuffer();
        ActiveMakeColor = MakeColor;
        ActiveRgbRunToScreen = RgbRunToScreen;
    }
    InitStatusStrip();
    SelectFont(1);
    BuildColorTables();
    InitCompositor();
    return true;
}

}  // namespace bkit
