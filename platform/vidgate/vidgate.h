// vidgate: the display gateway.
// Callers bind its procedures by ordinal (VidgateOrdinal) once; the typedefs
// below give each ordinal's signature. Integers are 32-bit, texts are
// zero-terminated. Two backends: "sdl" (a real window) and "memory" (no window,
// scripted input, readable frame buffer), chosen by VIDGATE_BACKEND at
// ordinal 1.
#pragma once
#include <cstddef>
#include <cstdint>

extern "C" {

// Glyph record filled by ordinal 50: a byte a pixel, 0 empty .. 255 full.
struct VgGlyph {
    uint8_t* bitmap;      // coverage bitmap, owned by the font until the next call
    int32_t width;        // pixels per row
    int32_t rows;         // number of rows
    int32_t pitch;        // bytes per row
    int32_t advance;      // pen advance in pixels
    int32_t xOffset;      // left bearing
    int32_t yOffset;      // rows from the base line up to the top row
};

static_assert(sizeof(VgGlyph) == 32 && offsetof(VgGlyph, width) == 8 && offsetof(VgGlyph, pitch) == 16 &&
              offsetof(VgGlyph, yOffset) == 28, "glyph record layout");

typedef void (*VgPointerHandler)(int32_t unused, int32_t x, int32_t y, int32_t flags);

typedef int32_t (*VgProc36)(int32_t, int32_t);                        // prepare
typedef int32_t (*VgProc1)(void* instance);                           // initialise; non-zero when ready
typedef void    (*VgProc2)(void);                                     // close display and window
typedef void*   (*VgProc4)(int32_t* w, int32_t* h, int32_t* rowLen);  // frame buffer
typedef int32_t (*VgProc6)(int32_t count, const uint8_t* rgb0);       // 8-bit palette
typedef void    (*VgProc7)(void);                                     // present all
typedef void    (*VgProc8)(int32_t x1, int32_t y1, int32_t x2, int32_t y2); // present rectangle
typedef int32_t (*VgProc10)(int32_t);                                 // version
typedef int32_t (*VgProc11)(int32_t w, int32_t h, int32_t bpp, int32_t fullScreen); // set mode
typedef int32_t (*VgProc16)(void);                                    // read key
typedef int32_t (*VgProc17)(void);                                    // poll input
typedef void    (*VgProc20)(int32_t x, int32_t y);                    // warp pointer
typedef int32_t (*VgProc21)(void);                                    // modifier bits
typedef void    (*VgProc33)(const char* caption);                     // caption
typedef void    (*VgProc34)(int32_t kind, VgPointerHandler handler);  // pointer handler
typedef void    (*VgProc39)(int32_t selector, uintptr_t* out2);       // queries
typedef intptr_t (*VgProc48)(const char* face, int32_t size, int32_t style); // create font
typedef void    (*VgProc49)(intptr_t font);                           // free font
typedef int32_t (*VgProc50)(intptr_t font, int32_t code, VgGlyph* g); // render glyph
typedef int32_t (*VgProc51)(int32_t max, const char** names);         // list faces

// The procedure at an ordinal, nullptr for an ordinal the gateway lacks.
void* VidgateOrdinal(int32_t ordinal);

}  // extern "C"

// ---- platform side, not reached by ordinal ----

// Bits per pixel of the desktop the window would open on (32 on the memory backend
// unless VIDGATE_DEPTH says otherwise).
int VgDesktopDepth();
// True when the active backend is the memory backend.
bool VgIsMemoryBackend();
// True when the gateway could open a display now (SDL video, or the memory backend).
bool VgDisplayAvailable();
// True when the backend has a pointer device (the memory backend has one unless
// VIDGATE_POINTER=none).
bool VgHasPointer();
// The SDL window (nullptr on the memory backend or before a mode is set).
void* VgSdlWindow();
// Waits for the display's next refresh; returns at once when nothing is open.
// What was flushed is shown first, and the next flush is shown at once.
void VgWaitRefresh();
// Shows at once whatever was flushed and not shown yet. Flushes (ordinal 8) are
// collected and shown at most once a display refresh, at the latest by the next
// poll once a refresh has passed; a wait that does not poll calls this first
// (the Windows layer's Sleep does), so no drawing stays hidden while it waits.
void VgShowPending();
// Gives the processor back until input waits for the next poll (ordinal 17) or
// ms milliseconds pass; returns at once when input already waits. Before it
// rests it shows what was flushed; it hands nothing on: the input state stays as
// the last poll left it.
void VgWaitInput(int32_t ms);
// True once the user asked the window to close (close button, window manager);
// the gateway also queues Alt+X for it.
bool VgCloseRequested();
// Keeps the pointer inside the inclusive rectangle of frame-buffer pixels: pointer
// events are clamped to it and the real pointer is moved back when it leaves.
// A mode change lifts the range again.
void VgConfinePointer(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
