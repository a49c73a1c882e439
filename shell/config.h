// The configuration file VEXAL.INI: every setting is read from it once at
// start-up, used only within the ranges the program can work with, and the
// saved ones are written back on exit (and by the settings dialog and the
// recent-files list). A missing key reads as 0, false or empty text.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/pstring.h"

// A colour as the file holds it: red, green, blue bytes.
struct RgbColor {
    uint8_t r = 0, g = 0, b = 0;
};

// ---- Settings (each named as its key) ----
// The settings read from below the shell live with the modules that read them
// (each module's header declares its own); these are the start-up's and the
// settings dialog's.
extern int32_t MaxMemoryUse;            // bytes (the file holds megabytes, at most 2047)
extern int16_t XResolution, YResolution; // screen size; both -1 leave it to the display layer
extern uint8_t BitsPerPixel;            // 8, 15, 16, 24 or 32 (0 when the file holds no byte value)
extern bool HardwareFramebuffer;        // kept; nothing depends on it
extern bool FullScreen;                 // full screen or a window
extern ShortString Images, Scripts, Fonts; // directories the settings dialog shows
extern bool ReadFontNames, RealTimeDithering;
extern ShortString ScreenSaver;         // kept; nothing uses it
extern int32_t ScreenSaverMin;          // ticks (the file holds minutes; minutes x 1080)
extern int16_t MouseXSpeed, MouseYSpeed; // kept; nothing depends on them
extern int32_t RefreshRate;             // kept; nothing uses it
extern RgbColor ActiveColor, ActiveBackgroundColor; // the current colours as saved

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
