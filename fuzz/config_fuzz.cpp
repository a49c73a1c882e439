// The key=value store with the configuration keys: a VEXAL.INI is loaded and every
// setting read from it; the tool windows open at their saved places; the settings
// dialog shows the settings on each of its pages; then the
// three writers (settings dialog, recent files, exit) write the file back, and what
// the exit wrote must read back as the settings it came from.
#include <cstdio>
#include <cstdlib>

#include "effects/effectdlg.h"
#include "fuzz/fuzz_kit.h"
#include "gui/ini.h"
#include "gui/menu.h"
#include "gui/move.h"
#include "gui/window.h"
#include "image/animation.h"
#include "image/compose.h"
#include "image/quickzoom.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/brushwin.h"
#include "paint/colour.h"
#include "paint/colourwin.h"
#include "paint/gradient.h"
#include "paint/gradwin.h"
#include "paint/layerwin.h"
#include "paint/loaders.h"
#include "paint/toolopts.h"
#include "paint/toolpal.h"
#include "paint/tools.h"
#include "paint/toolwin.h"
#include "shell/config.h"
#include "shell/fileio.h"
#include "shell/mainloop.h"
#include "shell/recent.h"
#include "shell/setup.h"
#include "shell/startup.h"
#include "shell/tips.h"

namespace {

void Require(bool condition, const char* what) {
    if (condition) return;
    std::fprintf(stderr, "vxfuzz: %s\n", what);
    std::abort();
}

bool operator==(const RgbColor& a, const RgbColor& b) { return a.r == b.r && a.g == b.g && a.b == b.b; }

// The settings the exit writes, as they were read.
struct Written {
    int16_t brush, pattern, gradient, points, cycling, fuzziness, drawWith, background;
    bool flags[17];
    RgbColor color, backColor;
    uint8_t background1[3], background2[3];
    bool operator==(const Written&) const = default;
};

Written Take() {
    Written w{};
    w.brush = ActiveBrush, w.pattern = ActivePattern, w.gradient = ActiveGradient;
    w.points = GradientPoints, w.cycling = GradientCycling, w.fuzziness = FillFuzziness;
    w.drawWith = ObjectDrawWith, w.background = ImageBackground;
    const bool flags[17] = {LayerPreview, LayerBorders, RulerCursor, ZoomFitWindow, GradientDrawEnds,
                            PenIgnoreAlpha, EraserIgnorePressure, FillIgnoreAlpha, AutoEffectPreview,
                            ObjectFill, DisplayFrameNumber, AutodetectAnimations, SmoothMovement,
                            ShowTipsOnStartup, ReadFontNames, MenuShadows, MenuAnimation};
    for (int i = 0; i < 17; ++i) w.flags[i] = flags[i];
    w.color = ActiveColor, w.backColor = ActiveBackgroundColor;
    for (int i = 0; i < 3; ++i) w.background1[i] = ImageBackgroundColor1[i], w.background2[i] = ImageBackgroundColor2[i];
    return w;
}

void ReadAll() {
    ReadConfigurationKeys();
    ReadPointerAndRefreshKeys();
    ReadColorKeys();
    ReadImageMoveValue();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fkit::Screen();
    static bool once = false;
    if (!once) {
        once = true;
        InitToolSelection();
        InitToolOptionLists();
        InitDialogDefaults();
        InitBrushWindow();
    }
    fkit::EmptyScratch();
    const std::vector<std::string> parts = fkit::Parts(data, size);
    fkit::Put("VEXAL.INI", parts[0]);
    ProgramDirectory = fkit::Windows(fkit::ScratchFolder()) + "\\";
    const std::string ini = ProgramDirectory.Str() + "VEXAL.INI";

    if (!LoadIniFile(ini)) return 0;
    const int16_t megabytes = GetIniInteger("MaxMemoryUse");
    ReadAll();
    ClearIniFile();
    Require((megabytes < 0) == (MaxMemoryUse < 0), "MaxMemoryUse changed its sign");
    Require(UndoSteps >= 0 && UndoSteps <= 32, "UndoSteps out of range");
    Require(ActiveTip >= 1 && ActiveTip <= 46, "ActiveTip out of range");
    Require(ActiveBrush >= 1 && ActiveBrush <= 64 && ActivePattern >= 0 && ActivePattern <= 128 &&
                ActiveGradient >= 1 && ActiveGradient <= 64,
            "a resource index out of range");
    Require(ImageMoveValue >= 0 && ScreenSaverMin >= 0, "a negative step or time");

    // The tool windows open where the file placed them, as at start-up (over the
    // lists the loaders make of empty folders), and the tip of the day shows its tip.
    Brushes = Gradients = fkit::Windows(fkit::ScratchFolder()) + "\\";
    Patterns = fkit::Windows(fkit::ScratchFolder());
    LoadBrushes();
    LoadGradients();
    LoadPatterns();
    OpenSavedToolWindows();
    RedrawScreen();

    // The settings dialog shows the values on every page and its OK writes them.
    SetupPage = 1;
    ShowSetupDialog();
    for (int16_t page = 1; page <= 5 && SetupWindow; ++page) {
        SetupPage = page;
        DrawWindow(SetupWindow);
    }
    if (SetupWindow) SaveSetup();
    AddRecentFile("Fuzz", "C:\\FUZZ.VXL");

    // What the exit writes reads back as the same settings.
    if (LoadIniFile(ini)) {
        ReadAll();
        ClearIniFile();
        const Written before = Take();
        SaveConfiguration();
        if (LoadIniFile(ini)) {
            ReadAll();
            ClearIniFile();
            Require(Take() == before, "a setting changed through the exit's save");
        }
    }
    fkit::EndInput();
    ToolPaletteWindow = 0;   // the Tools window has no close box: it went with the others
    FreeBrushes();
    FreeGradients();
    FreePatterns();
    return 0;
}
