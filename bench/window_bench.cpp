// Window painting speed at 32 bits: one large window under three others, and
// a full-screen repaint of ten overlapping windows.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include "gui/display.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "vidgate/vgmem.h"

namespace {

// Each benchmark function calls this afresh, so no window or drawing state carries over from the
// other one. The last argument of setenv is 0, so a backend already named in the environment wins
// over "memory". A refused video mode returns before any global is touched, and the caller then
// skips its run.
bool OpenScreen() {
    setenv("VIDGATE_BACKEND", "memory", 0);
    vgmem::Reset();
    if (!SetVideoMode(1024, 768, 32, true)) return false;
    MapFrameBuffer();
    ActiveMakeColor = MakeColor;
    ActiveRgbRunToScreen = RgbRunToScreen;
    SkinBackgroundColor = MakeColor(20, 40, 60);
    Window_Color = MakeColor(180, 170, 160);
    DesktopColor = MakeColor(150, 150, 140);
    Button_Color = MakeColor(128, 128, 128);
    TextColor = 0;
    InitWindowManager();
    SetDesktopArea();
    return true;
}

void CloseScreen() {
    for (uint16_t n = 1; n <= MaxWindows; ++n) FreeControlList(n);
    InitWindowManager();
    FreeWidgetPictures();
    CloseDisplay();
}

void BM_DrawWindowUnderThree(benchmark::State& state) {
    if (!OpenScreen()) {
        state.SkipWithError("no display");
        return;
    }
    // The window is 800 x 600, both corners included. "Dialog" lies inside it, "Another" crosses
    // its right edge and "Tools" its left one.
    const uint16_t big = AddWindow(50, 40, 849, 639, "Image", CloseBox | MinimizeBox | Resizable);
    WindowTable[big].IconKind = 1;
    AddWindow(100, 100, 400, 350, "Dialog", CloseBox);
    AddWindow(500, 300, 900, 500, "Another", CloseBox);
    AddWindow(20, 200, 180, 600, "Tools", FloatingTool | MinimizeBox);
    RedrawScreen();
    // The windows and the first RedrawScreen stay outside the timed loop.
    for (auto _ : state) DrawWindow(big);
    CloseScreen();
}
BENCHMARK(BM_DrawWindowUnderThree)->Unit(benchmark::kMillisecond);

void BM_RedrawScreenTenWindows(benchmark::State& state) {
    if (!OpenScreen()) {
        state.SkipWithError("no display");
        return;
    }
    for (int i = 0; i < 10; ++i) {
        // Corners move by 60 and 40 while the size is about 320 x 240, so a window overlaps up to
        // five later ones. The last spans 570..890 by 400..640, still on the screen.
        const int16_t x = int16_t(30 + i * 60), y = int16_t(40 + i * 40);
        AddWindow(x, y, int16_t(x + 320), int16_t(y + 240), "Window", i % 3 == 0 ? FloatingTool : CloseBox);
    }
    for (auto _ : state) RedrawScreen();
    CloseScreen();
}
BENCHMARK(BM_RedrawScreenTenWindows)->Unit(benchmark::kMillisecond);

}  // namespace
