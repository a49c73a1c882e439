// Gradient and palette files: part 1 is a gradient file, part 2 the palette file,
// parts 3 on further gradient files. The lists are loaded; every gradient is shown in
// the Gradients window and the editor, reversed, built into the paint engine's and the
// gradient tool's tables, drawn as a linear and a circle gradient, and spread into
// the palette, which the colour window shows on each of its tabs.
#include "fuzz/fuzz_kit.h"
#include "gui/window.h"
#include "image/slots.h"
#include "paint/colour.h"
#include "paint/colourwin.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/gradtool.h"
#include "paint/gradwin.h"
#include "shell/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    fkit::EmptyScratch();
    const std::vector<std::string> parts = fkit::Parts(data, size);
    fkit::Put("GRADIENT/A.GRD", parts[0]);
    if (parts.size() > 1) fkit::Put("GRADIENT/FUZZ.PAL", parts[1]);
    for (size_t k = 2; k < parts.size(); ++k) fkit::Put("GRADIENT/G" + std::to_string(k) + ".grd", parts[k]);
    Gradients = fkit::Windows(fkit::ScratchFolder() + "/GRADIENT") + "\\";
    Palette = "FUZZ.PAL";
    ActiveGradient = int16_t(1 + size % 64);
    LoadGradients();
    LoadPaletteFile();

    const uint16_t image = CreateImage(40, 30, 72, "gradients", 2);
    for (int16_t g = 1; g <= GradientCount; ++g) {
        ActiveGradient = g;
        OpenGradientWindow();
        if (g >= 3) OpenGradientEditor();
        SwapGradientColors();
        BuildGradientTable();
        BuildToolGradientTable();
        if (image) {
            DrawLinearGradient(image, 2, 3, 37, 25);
            DrawCircleGradient(image, 20, 15, 14);
        }
        InsertPaletteGradient(1 + g % (PaletteCount + 1));
    }
    OpenColorWindow();
    for (int16_t page = 1; page <= 3 && ColorWindow; ++page) {
        ColorWindowPage = page;
        DrawWindow(ColorWindow);
    }
    DeletePaletteColor(1);
    fkit::EndInput();
    FreeGradients();
    PaletteCount = 0;
    return 0;
}
