// vidgate internals shared by the core and the backends.
#pragma once
#include <cstdint>
#include <deque>
#include <string>
#include <vector>
#include "vidgate.h"

namespace vg {

enum class EvKind { Move, Buttons, Key, Modifiers, Wait, Shot, Close };

struct Event {
    EvKind kind = EvKind::Move;
    int32_t a = 0, b = 0;   // Move: x, y; Buttons: flags; Key: ascii, scan; Modifiers: bits; Wait: ms
    int32_t mods = -1;      // Key: modifier bits while the key is down (-1 leaves them)
    std::string text;       // Shot: file name
};

// What a backend supplies. The core owns the frame buffer and the queue.
struct Backend {
    const char* name;
    bool (*Init)();                                   // false when no display can be had
    bool (*OpenMode)(int32_t& w, int32_t& h, int32_t bpp, bool fullScreen); // sizes may be chosen
    // Takes a rectangle of State.frame to show: at once, or collected until ShowPending.
    void (*Present)(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void (*Close)();
    void (*Pump)();                                   // moves system events into the queue
    void (*Warp)(int32_t x, int32_t y);
    void (*SetCaption)(const char* text);
    void* (*Window)();
    int (*DesktopDepth)();
    void (*WaitRefresh)();
    void (*SetPointerConfine)(bool captured);         // pointer capture while a button is held
    void (*PaletteChanged)();                         // 8-bit: the shown screen follows the new palette
    // Shows the collected rectangles: with now at once, else once a display
    // refresh has passed since the last showing (nullptr: Present shows at once).
    void (*ShowPending)(bool now);
    // Blocks until a system event waits for Pump or ms milliseconds pass, leaving
    // the event for Pump (the core has shown the collected rectangles first).
    // None: the core sleeps.
    void (*WaitInput)(int32_t ms);
};

struct State {
    const Backend* backend = nullptr;
    bool ready = false;
    bool modeOpen = false;
    int32_t width = 0, height = 0, bpp = 0;
    bool fullScreen = false;
    std::vector<uint8_t> frame;           // the frame buffer in the mode's format
    int32_t rowLength = 0;                // pixels per row
    uint8_t palette[256][4] = {};         // R, G, B, 0
    std::deque<Event> queue;              // input not yet handed on
    std::deque<uint8_t> keys;             // bytes for ordinal 16
    int32_t modifiers = 0;
    int32_t pointerX = 0, pointerY = 0, buttons = 0;
    VgPointerHandler handler = nullptr;
    uint32_t waitUntil = 0;               // script wait: no events before this millisecond
    bool closeRequested = false;
    std::string caption;
    // Pointer range the editor keeps the pointer in (frame pixels, inclusive);
    // rangeX2 < rangeX1 means the whole screen.
    int32_t rangeX1 = 0, rangeY1 = 0, rangeX2 = -1, rangeY2 = -1;
};

State& S();
uint32_t NowMs();
// 0x00RRGGBB of frame-buffer pixel (x, y) in the mode's format.
uint32_t FramePixelRgb(int32_t x, int32_t y);
// Queues a key press as the PC keyboard delivers it; the modifiers are
// released again after it (scripted keys).
void QueueKey(int ascii, int scan, int mods);
// Queues a key press with the modifiers that stay held (a real keyboard).
void QueueKeyHeld(int ascii, int scan, int mods);
// The BIOS scan code of an extended key (arrows, editing keys, F1..F12, given
// by their plain codes) with Shift, Ctrl or Alt held (mods as ordinal 21).
int ModifiedScan(int scan, int mods);
// The BIOS scan code of a letter 'a'..'z' (Alt+letter gives 0 and it).
int LetterScan(char letter);
// Windows-1252 byte to Unicode and back (0 when the character has no byte).
uint32_t Cp1252ToUnicode(uint8_t c);
int UnicodeToCp1252(uint32_t u);
// Clamps (x, y) into the pointer range; true when it moved.
bool ClampToRange(int32_t& x, int32_t& y);
// Parses a key name ("alt+x", "f2", "enter", "a"); false when unknown.
bool ParseKeyName(const std::string& name, int& ascii, int& scan, int& mods);
// Writes the given 0x00RRGGBB pixels as a PNG file.
bool WritePng(const std::string& path, const std::vector<uint32_t>& rgb, int w, int h);

// The memory backend's shown screen, 0x00RRGGBB.
void MemoryShownPixels(std::vector<uint32_t>& out);

extern const Backend MemoryBackend;
extern const Backend SdlBackend;

}  // namespace vg
