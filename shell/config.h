// The configuration file VEXAL.INI and the Settings globals read from it.
// Values are read once at start-up, used only within the ranges the program
// can work with, and written back on exit (and later by the settings dialog
// and the recent-files list). A missing key reads as 0, false or empty text.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/filedlg.h"
#include "gui/pstring.h"
#include "image/compose.h"

// A tool window's saved place: visibility and top-left corner.
struct WindowPosition {
    int16_t x = 0, y = 0;
    uint8_t visible = 0;
};
// The Quick Zoom window's saved place: visibility and rectangle.
struct WindowRectangle {
    int16_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;
    uint8_t visible = 0;
};
// A colour as the file holds it: red, green, blue bytes.
struct RgbColor {
    uint8_t r = 0, g = 0, b = 0;
};

// ---- Settings (each named as its key) ----
extern int32_t MaxMemoryUse;            // bytes (the file holds megabytes, at most 2047)
extern int16_t XResolution, YResolution; // screen size; both -1 leave it to the display layer
extern uint8_t BitsPerPixel;            // 8, 15, 16, 24 or 32 (0 when the file holds no byte value)
extern bool HardwareFramebuffer;        // kept; nothing depends on it
extern bool FullScreen;                 // full screen or a window
extern ShortString Brushes, Gradients, Images, Patterns, Plugins, Scripts, Fonts, Skins; // directories
extern ShortString ActiveSkin;          // the active skin's sub-directory name
extern bool ReadFontNames, MenuShadows, MenuAnimation, RealTimeDithering, SmoothMovement;
extern ShortString ScreenSaver;         // kept; nothing uses it
extern int32_t ScreenSaverMin;          // ticks (the file holds minutes; minutes x 1080)
extern ShortString Palette;             // palette file name
extern int16_t UndoSteps;               // 0..32
extern ShortString RecentName[5], RecentPath[5]; // Recent1..4 and Recent1path..4path (index 1..4)
extern bool LayerPreview, LayerBorders, RulerCursor;
extern int16_t ActiveBrush;             // 1..64 (the brush loader narrows it to the count)
extern int16_t ActivePattern;           // 0..128, 0 none (the pattern loader narrows it)
extern int16_t ActiveGradient;          // 1..64 (the gradient loader narrows it)
extern bool ZoomFitWindow, GradientDrawEnds;
extern int16_t GradientPoints;          // 32..1024
extern int16_t GradientCycling;         // 1 none, 2 normal, 3 ping pong
extern bool PenIgnoreAlpha, EraserIgnorePressure, FillIgnoreAlpha;
extern int16_t FillFuzziness;           // 0..64
extern bool AutoEffectPreview;          // SelectionAntialiasing: image/selection.h
extern int16_t ObjectDrawWith;          // 0 nothing, 1 brush, 2 brush FX, 3 spray
extern bool ObjectFill, DisplayFrameNumber, AutodetectAnimations, ShowTipsOnStartup;
extern int16_t ActiveTip;               // 1..46
// ImageBackground and its two colours belong to the compositor (image/compose.h).
extern WindowPosition ToolWindowPosition, BrushWindowPosition, ColorWindowPosition,
    GradientWindowPosition, LayerWindowPosition, AnimationWindowPosition, ToolSetupWindowPosition,
    PickerWindowPosition;
extern WindowRectangle ZoomWindowRectangle;
// Where the file dialog starts and what it leaves behind: the dialog's own
// CurrentDirectory under its configuration name, so both stay one value.
inline ShortString& BrowserDirectory = CurrentDirectory;
extern int16_t MouseXSpeed, MouseYSpeed; // kept; nothing depends on them
extern int32_t RefreshRate;             // kept; nothing uses it
extern RgbColor ActiveColor, ActiveBackgroundColor; // the current colours as saved
extern int16_t ImageMoveValue;          // arrow-key scroll step in pixels, 0..32767

// ---- procedures ----
void LoadConfiguration();               // refuses a command line, reads VEXAL.INI, brings the display up
void SaveConfiguration();               // rewrites the exit keys of VEXAL.INI
void ReadWindowPosition(std::string_view text, int16_t& x, int16_t& y, uint8_t& visible);
void ReadWindowRectangle(std::string_view text, int16_t& x1, int16_t& y1, int16_t& x2, int16_t& y2,
                         uint8_t& visible);

// The reading steps of LoadConfiguration, from the loaded key=value store.
void ReadConfigurationKeys();           // every key up to BrowserDirectory, in the file's table order
void ReadPointerAndRefreshKeys();       // MouseYSpeed, MouseXSpeed, RefreshRate
void ReadColorKeys();                   // ActiveColor, ActiveBackgroundColor
void ReadImageMoveValue();              // ImageMoveValue
// A directory value not starting with a drive ("C:") or "\" is taken relative
// to ProgramDirectory; an empty value stays empty.
ShortString ResolveDirectory(std::string_view value);
// The reverse for writing: a directory inside ProgramDirectory is written
// relative to it, so the program folder can move.
ShortString StoredDirectory(std::string_view directory);
