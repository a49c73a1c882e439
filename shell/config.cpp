// Reading and writing VEXAL.INI.
#include "shell/config.h"

#include <algorithm>
#include <string>
#include "effects/effectdlg.h"
#include "gui/filedlg.h"
#include "gui/ini.h"
#include "gui/menu.h"
#include "gui/move.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/window.h"
#include "image/animation.h"
#include "image/compose.h"
#include "image/quickzoom.h"
#include "image/selection.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/brushwin.h"
#include "paint/colour.h"
#include "paint/colourwin.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/gradwin.h"
#include "paint/layerwin.h"
#include "paint/loaders.h"
#include "paint/toolopts.h"
#include "paint/toolpal.h"
#include "paint/tools.h"
#include "paint/toolwin.h"
#include "shell/fileio.h"
#include "shell/mainloop.h"
#include "shell/recent.h"
#include "shell/startup.h"
#include "shell/tips.h"

int32_t MaxMemoryUse = 0;
int16_t XResolution = 0, YResolution = 0;
uint8_t BitsPerPixel = 0;
bool HardwareFramebuffer = false;
bool FullScreen = false;
ShortString Images, Scripts, Fonts;
bool ReadFontNames = false, RealTimeDithering = false;
ShortString ScreenSaver;
int32_t ScreenSaverMin = 0;
int16_t MouseXSpeed = 0, MouseYSpeed = 0;
int32_t RefreshRate = 0;
RgbColor ActiveColor, ActiveBackgroundColor;

namespace {

// The next comma-separated field; a missing comma gives an empty field and
// leaves the text for the next one.
std::string_view TakeField(std::string_view& text) {
    // Taking fields from "1,20,30" gives "1", then "20", and leaves "30" as the text. The last
    // field has no comma after it, so callers read what remains directly.
    size_t p = text.find(',');
    if (p == std::string_view::npos) return std::string_view();
    std::string_view field = text.substr(0, p);
    text.remove_prefix(p + 1);
    return field;
}

int32_t FieldNumber(std::string_view field) {
    int32_t v;
    return IniTextToInteger(field, v) ? v : 0;
}

// Keeps the low 16 bits instead of clamping, by way of unsigned types: 65535 becomes -1 and 70000
// becomes 4464.
int16_t Field16(std::string_view field) { return int16_t(uint16_t(uint32_t(FieldNumber(field)))); }

// The bounds must themselves fit 16 bits, as they do in the calls below; then the cast after
// clamping loses nothing.
int16_t Clamp16(int32_t v, int32_t lo, int32_t hi) { return int16_t(std::clamp(v, lo, hi)); }

std::string ColorText(uint8_t r, uint8_t g, uint8_t b) {
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

// An open window is saved as visible at its current corner; a closed one as
// not visible, keeping its last corner.
void NoteWindowPosition(uint16_t n, WindowPosition& p) {
    // The range test has to come first because n indexes WindowTable; 0, the number of a window
    // that is not open, goes to the else branch.
    if (n >= 1 && n <= MaxWindows && WindowTable[n].InUse) {
        p.visible = 1;
        p.x = int16_t(WindowTable[n].X1);
        p.y = int16_t(WindowTable[n].Y1);
    } else {
        p.visible = 0;
    }
}

// Writes the fields in the order ReadWindowPosition takes them, so the two must change together: a
// visible window at 20, 30 becomes "1,20,30".
std::string PositionText(const WindowPosition& p) {
    return std::to_string(p.visible ? 1 : 0) + "," + std::to_string(p.x) + "," + std::to_string(p.y);
}

std::string RectangleText(const WindowRectangle& r) {
    return std::to_string(r.visible ? 1 : 0) + "," + std::to_string(r.x1) + "," + std::to_string(r.y1) +
           "," + std::to_string(r.x2) + "," + std::to_string(r.y2);
}

void ReadPosition(std::string_view key, WindowPosition& p) {
    ReadWindowPosition(GetIniString(key).View(), p.x, p.y, p.visible);
}

void SetInteger(std::string_view key, int32_t v) { SetIniString(key, NumberToText(v).View()); }
void SetBoolean(std::string_view key, bool b) { SetIniString(key, BooleanToText(b).View()); }

}  // namespace

// With empty text the corner becomes 0, 0 but visible keeps the value the caller had, so a missing
// key does not open or close a window. Otherwise only the number 1 means visible; 2 or a word
// means hidden.
void ReadWindowPosition(std::string_view text, int16_t& x, int16_t& y, uint8_t& visible) {
    x = 0;
    y = 0;
    if (text.empty()) return;
    visible = FieldNumber(TakeField(text)) == 1 ? 1 : 0;
    x = Field16(TakeField(text));
    y = Field16(text);
}

// Works as ReadWindowPosition does, with two corners: "1,10,20,110,90" gives a visible window from
// 10, 20 to 110, 90. The statements must keep their order, since each call of TakeField shortens
// the text. The corners are stored as read, without comparing them.
void ReadWindowRectangle(std::string_view text, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2,
                         uint8_t& visible) {
    x1 = y1 = x2 = y2 = 0;
    if (text.empty()) return;
    visible = FieldNumber(TakeField(text)) == 1 ? 1 : 0;
    x1 = Field16(TakeField(text));
    y1 = Field16(TakeField(text));
    x2 = Field16(TakeField(text));
    y2 = Field16(text);
}

ShortString ResolveDirectory(std::string_view value) {
    if (value.empty()) return ShortString();
    // The size is tested before value[1] is read, since a single letter has no second character. A
    // leading "/" counts as absolute too.
    bool absolute = value[0] == '\\' || value[0] == '/' || (value.size() >= 2 && value[1] == ':');
    if (absolute) return ShortString(value);
    // Nothing is put between the two parts, so ProgramDirectory has to end in a backslash:
    // "C:\VEXAL\" and "BRUSHES" give "C:\VEXAL\BRUSHES".
    std::string joined = ProgramDirectory.Str();
    joined.append(value);
    return ShortString(joined);
}

ShortString StoredDirectory(std::string_view directory) {
    std::string_view base = ProgramDirectory.View();
    // A directory equal to the program's own is written in full: cutting it would leave an empty
    // value, which ResolveDirectory does not turn back into the program directory.
    if (base.empty() || directory.size() <= base.size()) return ShortString(directory);
    // Upper case serves the comparison only; the part written keeps its letters. With the base
    // "C:\VEXAL\", "c:\vexal\Skins" is stored as "Skins".
    if (UpperCaseText(directory.substr(0, base.size())).View() != UpperCaseText(base).View())
        return ShortString(directory);
    return ShortString(directory.substr(base.size()));
}

// Fills the settings of this and other modules from the loaded key store. ProgramDirectory must be
// set before, because the directory keys are resolved against it. Settings with a fixed range,
// such as list indices and point counts, are clamped or replaced here, so a file edited by hand
// cannot push them outside it.
void ReadConfigurationKeys() {
    // The file holds megabytes in 16 bits; the byte count must fit 32 bits
    // signed, so the figure stops at 2047. A negative figure is passed on:
    // the memory engine refuses it with its own run-time error.
    int32_t megabytes = std::min<int32_t>(GetIniInteger("MaxMemoryUse"), 2047);
    // 2047 x 1048576 is 2146435072, just below the signed 32-bit limit; 2048 would already
    // overflow.
    MaxMemoryUse = megabytes * 1048576;
    XResolution = GetIniInteger("XResolution");
    YResolution = GetIniInteger("YResolution");
    // A depth beyond a byte would wrap into another depth; 0 makes the mode fail instead.
    int32_t depth = GetIniInteger("BitsPerPixel");
    // A figure of 300 gives 0 and not 44, which is what its low byte would hold.
    BitsPerPixel = depth >= 0 && depth <= 255 ? uint8_t(depth) : 0;
    HardwareFramebuffer = GetIniBoolean("HardwareFramebuffer");
    FullScreen = GetIniBoolean("FullScreen");
    Brushes = ResolveDirectory(GetIniString("Brushes").View());
    Gradients = ResolveDirectory(GetIniString("Gradients").View());
    Images = ResolveDirectory(GetIniString("Images").View());
    Patterns = ResolveDirectory(GetIniString("Patterns").View());
    Plugins = ResolveDirectory(GetIniString("Plugins").View());
    Scripts = ResolveDirectory(GetIniString("Scripts").View());
    Fonts = ResolveDirectory(GetIniString("Fonts").View());
    Skins = ResolveDirectory(GetIniString("Skins").View());
    ActiveSkin = GetIniString("ActiveSkin");
    ReadFontNames = GetIniBoolean("ReadFontNames");
    MenuShadows = GetIniBoolean("MenuShadows");
    MenuAnimation = GetIniBoolean("MenuAnimation");
    RealTimeDithering = GetIniBoolean("RealTimeDithering");
    SmoothMovement = GetIniBoolean("SmoothMovement");
    ScreenSaver = GetIniString("ScreenSaver");
    // Negative minutes become 0 before the multiplication. 5 minutes give 5400 ticks, and the
    // largest 16-bit figure, 32767, still fits 32 bits after it.
    ScreenSaverMin = int32_t(std::max<int16_t>(GetIniInteger("ScreenSaverMin"), 0)) * 1080;
    Palette = GetIniString("Palette");
    UndoSteps = Clamp16(GetIniInteger("UndoSteps"), 0, 32);
    // The list counts from 1: Recent1 with Recent1path up to Recent4 with Recent4path. The name
    // and path with the same number belong together.
    for (int i = 1; i <= 4; ++i) {
        std::string n = std::to_string(i);
        RecentName[i] = GetIniString("Recent" + n);
        RecentPath[i] = GetIniString("Recent" + n + "path");
    }
    LayerPreview = GetIniBoolean("LayerPreview");
    LayerBorders = GetIniBoolean("LayerBorders");
    RulerCursor = GetIniBoolean("RulerCursor");
    // Indices into the resource lists stay inside the lists' tables; the
    // loaders narrow them further to what was loaded.
    ActiveBrush = Clamp16(GetIniInteger("ActiveBrush"), 1, 64);
    // The pattern index may be 0, while the brush and gradient indices start at 1; a missing
    // pattern key therefore stays 0 and a missing brush key becomes 1.
    ActivePattern = Clamp16(GetIniInteger("ActivePattern"), 0, 128);
    ActiveGradient = Clamp16(GetIniInteger("ActiveGradient"), 1, 64);
    ZoomFitWindow = GetIniBoolean("ZoomFitWindow");
    GradientDrawEnds = GetIniBoolean("GradientDrawEnds");
    GradientPoints = Clamp16(GetIniInteger("GradientPoints"), 32, 1024);
    GradientCycling = Clamp16(GetIniInteger("GradientCycling"), 1, 3);
    PenIgnoreAlpha = GetIniBoolean("PenIgnoreAlpha");
    EraserIgnorePressure = GetIniBoolean("EraserIgnorePressure");
    FillIgnoreAlpha = GetIniBoolean("FillIgnoreAlpha");
    FillFuzziness = Clamp16(GetIniInteger("FillFuzziness"), 0, 64);
    AutoEffectPreview = GetIniBoolean("AutoEffectPreview");
    SelectionAntialiasing = GetIniBoolean("SelectionAntialiasing");
    ObjectDrawWith = Clamp16(GetIniInteger("ObjectDrawWith"), 0, 3);
    ObjectFill = GetIniBoolean("ObjectFill");
    DisplayFrameNumber = GetIniBoolean("DisplayFrameNumber");
    AutodetectAnimations = GetIniBoolean("AutodetectAnimations");
    ShowTipsOnStartup = GetIniBoolean("ShowTipsOnStartup");
    {
        int16_t tip = GetIniInteger("ActiveTip");
        // Unlike the clamped settings, a tip number out of range goes back to the first tip: 0
        // from a missing key and 47 both become 1.
        ActiveTip = tip >= 1 && tip <= 46 ? tip : 1;
    }
    ImageBackground = Clamp16(GetIniInteger("ImageBackground"), 1, 5);
    GetIniColor("ImageBackgroundColor1", ImageBackgroundColor1[0], ImageBackgroundColor1[1],
                ImageBackgroundColor1[2]);
    // The key holds three colour bytes; the fourth byte of the array is not covered by it and is
    // set here.
    ImageBackgroundColor1[3] = 0;
    GetIniColor("ImageBackgroundColor2", ImageBackgroundColor2[0], ImageBackgroundColor2[1],
                ImageBackgroundColor2[2]);
    ImageBackgroundColor2[3] = 0;
    ReadPosition("ToolWindow", ToolWindowPosition);
    ReadPosition("BrushWindow", BrushWindowPosition);
    ReadPosition("ColorWindow", ColorWindowPosition);
    ReadPosition("GradientWindow", GradientWindowPosition);
    ReadPosition("LayerWindow", LayerWindowPosition);
    ReadPosition("AnimationWindow", AnimationWindowPosition);
    ReadWindowRectangle(GetIniString("ZoomWindow").View(), ZoomWindowRectangle.x1, ZoomWindowRectangle.y1,
                        ZoomWindowRectangle.x2, ZoomWindowRectangle.y2, ZoomWindowRectangle.visible);
    ReadPosition("ToolSetupWindow", ToolSetupWindowPosition);
    ReadPosition("PickerWindow", PickerWindowPosition);
    BrowserDirectory = ResolveDirectory(GetIniString("BrowserDirectory").View());
}

void ReadPointerAndRefreshKeys() {
    MouseYSpeed = GetIniInteger("MouseYSpeed");
    MouseXSpeed = GetIniInteger("MouseXSpeed");
    RefreshRate = GetIniInteger("RefreshRate");
}

void ReadColorKeys() {
    GetIniColor("ActiveColor", ActiveColor.r, ActiveColor.g, ActiveColor.b);
    GetIniColor("ActiveBackgroundColor", ActiveBackgroundColor.r, ActiveBackgroundColor.g,
                ActiveBackgroundColor.b);
}

void ReadImageMoveValue() { ImageMoveValue = std::max<int16_t>(GetIniInteger("ImageMoveValue"), 0); }

void SaveConfiguration() {
    // The file is loaded again so that the calls below change single keys in its present contents,
    // and SaveIniFile writes the result. When it cannot be loaded nothing is touched: the
    // remembered window positions and the tip number stay as they are.
    if (!LoadIniFile(ProgramDirectory.Str() + "VEXAL.INI")) return;

    // Window positions. The Tools window always counts as visible. The other
    // tool windows report their open state and rectangle here once they exist;
    // until then each keeps the place it was read with.
    ToolWindowPosition.visible = 1;
    NoteWindowPosition(BrushWindow, BrushWindowPosition);
    // NoteWindowPosition is not used here, as it would mark a closed Tools window as hidden. Only
    // the corner is taken, and only while the window is open.
    if (ToolPaletteWindow >= 1 && ToolPaletteWindow <= MaxWindows && WindowTable[ToolPaletteWindow].InUse) {
        ToolWindowPosition.x = int16_t(WindowTable[ToolPaletteWindow].X1);
        ToolWindowPosition.y = int16_t(WindowTable[ToolPaletteWindow].Y1);
    }
    NoteWindowPosition(ToolOptionsWindow, ToolSetupWindowPosition);
    NoteWindowPosition(ColorWindow, ColorWindowPosition);
    NoteWindowPosition(GradientWindow, GradientWindowPosition);
    NoteWindowPosition(LayerWindow, LayerWindowPosition);
    NoteWindowPosition(PickerWindow, PickerWindowPosition);
    NoteWindowPosition(AnimationWindow, AnimationWindowPosition);
    if (QuickZoomWindow >= 1 && QuickZoomWindow <= MaxWindows && WindowTable[QuickZoomWindow].InUse) {
        const WindowRecord& z = WindowTable[QuickZoomWindow];
        // This window keeps both corners, so its size is saved as well. The values follow the
        // member order of WindowRectangle, with the visible flag last.
        ZoomWindowRectangle = {int16_t(z.X1), int16_t(z.Y1), int16_t(z.X2), int16_t(z.Y2), 1};
    } else {
        // A closed window loses only its flag; the corners it had last are still written.
        ZoomWindowRectangle.visible = 0;
    }
    SetIniString("ToolWindow", PositionText(ToolWindowPosition));
    SetIniString("BrushWindow", PositionText(BrushWindowPosition));
    SetIniString("ColorWindow", PositionText(ColorWindowPosition));
    SetIniString("GradientWindow", PositionText(GradientWindowPosition));
    SetIniString("LayerWindow", PositionText(LayerWindowPosition));
    SetIniString("AnimationWindow", PositionText(AnimationWindowPosition));
    SetIniString("ZoomWindow", RectangleText(ZoomWindowRectangle));
    SetIniString("ToolSetupWindow", PositionText(ToolSetupWindowPosition));
    SetIniString("PickerWindow", PositionText(PickerWindowPosition));

    // The counterpart of ResolveDirectory in ReadConfigurationKeys. The other directory keys, such
    // as Brushes and Skins, are not set here.
    SetIniString("BrowserDirectory", StoredDirectory(BrowserDirectory.View()).View());
    SetIniString("ActiveColor", ColorText(ActiveColor.r, ActiveColor.g, ActiveColor.b));
    SetIniString("ActiveBackgroundColor",
                 ColorText(ActiveBackgroundColor.r, ActiveBackgroundColor.g, ActiveBackgroundColor.b));
    SetIniString("Palette", Palette.View());
    SetBoolean("LayerPreview", LayerPreview);
    SetBoolean("LayerBorders", LayerBorders);
    SetBoolean("RulerCursor", RulerCursor);
    SetInteger("ActiveBrush", ActiveBrush);
    SetInteger("ActivePattern", ActivePattern);
    SetInteger("ActiveGradient", ActiveGradient);
    SetIniString("ActiveSkin", ActiveSkin.View());
    SetBoolean("ZoomFitWindow", ZoomFitWindow);
    SetBoolean("GradientDrawEnds", GradientDrawEnds);
    SetInteger("GradientPoints", GradientPoints);
    SetInteger("GradientCycling", GradientCycling);
    SetBoolean("PenIgnoreAlpha", PenIgnoreAlpha);
    SetBoolean("EraserIgnorePressure", EraserIgnorePressure);
    SetBoolean("FillIgnoreAlpha", FillIgnoreAlpha);
    SetInteger("FillFuzziness", FillFuzziness);
    SetBoolean("AutoEffectPreview", AutoEffectPreview);
    SetBoolean("SelectionAntialiasing", SelectionAntialiasing);
    SetInteger("ObjectDrawWith", ObjectDrawWith);
    SetBoolean("ObjectFill", ObjectFill);
    SetBoolean("DisplayFrameNumber", DisplayFrameNumber);
    SetBoolean("AutodetectAnimations", AutodetectAnimations);
    SetBoolean("SmoothMovement", SmoothMovement);
    SetBoolean("ShowTipsOnStartup", ShowTipsOnStartup);

    // The next start shows the following tip.
    ActiveTip = int16_t(ActiveTip + 1);
    // After tip 46 the counter reaches 47 and starts again at 1; the test for less than 1 catches
    // a number that was out of range before.
    if (ActiveTip > 46 || ActiveTip < 1) ActiveTip = 1;
    SetInteger("ActiveTip", ActiveTip);

    SetInteger("ImageBackground", ImageBackground);
    SetIniString("ImageBackgroundColor1",
                 ColorText(ImageBackgroundColor1[0], ImageBackgroundColor1[1], ImageBackgroundColor1[2]));
    SetIniString("ImageBackgroundColor2",
                 ColorText(ImageBackgroundColor2[0], ImageBackgroundColor2[1], ImageBackgroundColor2[2]));
    // Up to here only the key store has changed; this call writes it out, so it has to come after
    // the last key is set.
    SaveIniFile();
}
