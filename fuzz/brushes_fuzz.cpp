// BRUSH.INF, brush files and pattern files: part 1 is BRUSH.INF, and each further
// part k is written both as the file the k-th brush line of BRUSH.INF names and as
// pattern file Pk.PTX. The lists are loaded, the Brushes window shows both strips and
// the actual-size views of the active brush and pattern, and the first eight
// brushes and the last paint a stroke with the colour and with the active pattern.
#include "fuzz/fuzz_kit.h"
#include "gui/sprite.h"
#include "gui/window.h"
#include "image/slots.h"
#include "paint/brushwin.h"
#include "paint/colour.h"
#include "paint/engine.h"
#include "paint/loaders.h"
#include "paint/textfile.h"
#include "paint/toolopts.h"
#include "paint/tools.h"
#include "shell/config.h"

namespace {

// The brush file names of BRUSH.INF's lines, as the loader reads them.
std::vector<std::string> BrushFileNames(const std::string& inf) {
    std::vector<std::string> lines, names;
    if (!ReadTextLines(inf, 1 << 20, lines)) return names;
    for (const std::string& line : lines) {
        if (line.empty() || line[0] == ';' || line[0] == '[') continue;
        const size_t semi = line.find(';');
        names.push_back(fkit::OwnName(semi == std::string::npos ? line : line.substr(semi + 1)));
    }
    return names;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    static bool once = false;
    if (!once) {
        once = true;
        InitBrushWindow();
        InitToolSelection();
        InitToolOptions();
    }
    fkit::EmptyScratch();
    const std::vector<std::string> parts = fkit::Parts(data, size);
    const std::string inf = fkit::Put("BRUSHES/BRUSH.INF", parts[0]);
    const std::vector<std::string> names = BrushFileNames(inf);
    for (size_t k = 1; k < parts.size(); ++k) {
        if (k - 1 < names.size() && !names[k - 1].empty()) fkit::Put("BRUSHES/" + names[k - 1], parts[k]);
        fkit::Put("PATTERNS/P" + std::to_string(k) + ".PTX", parts[k]);
    }
    Brushes = fkit::Windows(fkit::ScratchFolder() + "/BRUSHES") + "\\";
    Patterns = fkit::Windows(fkit::ScratchFolder() + "/PATTERNS");
    ActiveBrush = int16_t(1 + size % 64);
    ActivePattern = int16_t(size % 129);
    LoadBrushes();
    LoadPatterns();

    OpenBrushWindow();
    for (int16_t page = 1; page <= 3 && BrushWindow; ++page) {
        BrushWindowPage = page;
        DrawWindow(BrushWindow);
    }
    Sprite* under = nullptr;
    int32_t x = 0, y = 0;
    if (DrawBrushActualSize(ActiveBrush, 300, 200, under, x, y)) RestoreActualSize(under, x, y);
    if (PatternCount > 0 && DrawPatternActualSize(ActivePattern, 300, 200, under, x, y))
        RestoreActualSize(under, x, y);
    if (BrushWindow) CloseBrushWindow();

    const uint16_t image = CreateImage(64, 48, 72, "brushes", 2);
    CurrentTool = ToolBrush;
    // The first eight brushes and the last one paint.
    for (int16_t b = 1; b <= BrushCount && image; b = b == 8 && BrushCount > 9 ? int16_t(BrushCount) : int16_t(b + 1)) {
        ActiveBrush = b;
        for (int16_t mode : {int16_t(1), int16_t(2)}) {
            PaintMode = PatternCount > 0 ? mode : 1;
            BeginStroke(image);
            StrokeLine(-10, 5, 70, 40, BrushDab);
        }
    }
    PaintMode = 1;
    fkit::EndInput();
    FreeBrushes();
    FreePatterns();
    return 0;
}
