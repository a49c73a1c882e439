// Shared set-up of the benchmarks that run image commands: a 32-bit
// memory-backend screen with the image core's tables.
#pragma once
#include <cstdlib>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/slots.h"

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

// The 800 x 600 screen of ImageScreen once per run, with the widget and built-in
// pictures and the image unit the tools draw with; false when the mode cannot be set.
inline bool EditorScreen() {
    static int ok = -1;
    if (ok >= 0) return ok == 1;
    ok = ImageScreen(800, 600) ? 1 : 0;
    if (!ok) return false;
    LoadWidgetPictures();
    LoadBuiltInSprites();
    InitImageUnit();
    InitCompositor();
    return true;
}

}  // namespace bkit
