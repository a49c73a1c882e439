// vidgate core: the ordinal table, the frame buffer and the input queue that
// both backends share.
#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include "vg_internal.h"

namespace vg {

// Keeps the mode, pixels, palette and input of one display in a single State and offers them
// through functions looked up by number. Ord1 picks a backend, Ord11 opens a mode and sizes the
// frame, the caller draws through the pointer from Ord4, and Ord8 or Ord7 passes rectangles to the
// backend. Input runs the other way: the backend's Pump fills the event queue, Ord17 turns events
// into pointer state, handler calls and key bytes, and Ord16 takes those bytes one at a time.
State& S() {
    static State state;
    return state;
}

// Counts from the first call and wraps after about 49.7 days, so deadlines are compared through a
// signed difference, not with <.
uint32_t NowMs() {
    using namespace std::chrono;
    static const auto start = steady_clock::now();
    return uint32_t(duration_cast<milliseconds>(steady_clock::now() - start).count());
}

static int BytesFor(int bpp) { return bpp == 8 ? 1 : bpp == 32 ? 4 : 2; }

// Gives black for a point outside the frame or while no mode is open.
uint32_t FramePixelRgb(int32_t x, int32_t y) {
    State& s = S();
    if (!s.modeOpen || x < 0 || y < 0 || x >= s.width || y >= s.height) return 0;
    const int bytes = BytesFor(s.bpp);
    // rowLength counts pixels, so the byte size multiplies the whole sum: with 640 per row at 16
    // bpp, pixel (3, 2) starts at byte (1280 + 3) * 2 = 2566.
    const uint8_t* p = s.frame.data() + (size_t(y) * s.rowLength + x) * bytes;
    uint32_t r, g, b;
    switch (s.bpp) {
    case 8: {
        const uint8_t* e = s.palette[*p];
        r = e[0]; g = e[1]; b = e[2];
        break;
    }
    case 15: {
        uint16_t v; std::memcpy(&v, p, 2);
        r = ((v >> 10) & 31) << 3; g = ((v >> 5) & 31) << 3; b = (v & 31) << 3;
        // The top bits are repeated in the low ones so that full intensity reaches 255: 31 << 3 is
        // 248, and 248 | 7 is 255.
        r |= r >> 5; g |= g >> 5; b |= b >> 5;
        break;
    }
    case 16: {
        uint16_t v; std::memcpy(&v, p, 2);
        r = ((v >> 11) & 31) << 3; g = ((v >> 5) & 63) << 2; b = (v & 31) << 3;
        // Green has six bits here, hence its own shift: 63 << 2 is 252, and 252 | 3 is 255.
        r |= r >> 5; g |= g >> 6; b |= b >> 5;
        break;
    }
    default: {
        uint32_t v; std::memcpy(&v, p, 4);
        return v & 0xFFFFFF;
    }
    }
    return (r << 16) | (g << 8) | b;
}

// Only lower-case letters have an entry; anything else gives 0. 'x' is index 23 and gives 45.
int LetterScan(char letter) {
    static const uint8_t kLetterScan[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                                            49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
    return (letter >= 'a' && letter <= 'z') ? kLetterScan[letter - 'a'] : 0;
}

int ModifiedScan(int scan, int mods) {
    // Bit 1 is Ctrl, bit 2 Alt, and 8 or 16 a Shift key. With several held, Alt wins over Ctrl and
    // Ctrl over Shift.
    const bool alt = mods & 2, ctrl = mods & 1, shift = mods & 24;
    // F1 to F10 move as a block: F1 (59) becomes 84 with Shift, 94 with Ctrl and 104 with Alt.
    if (scan >= 59 && scan <= 68) return alt ? scan + 45 : ctrl ? scan + 35 : shift ? scan + 25 : scan;
    if (scan == 133 || scan == 134) return alt ? scan + 6 : ctrl ? scan + 4 : shift ? scan + 2 : scan;
    // Editing and cursor keys: Shift leaves them alone; Ctrl and Alt have codes of their own.
    struct Row { uint8_t plain, ctrl, alt; };
    static const Row kRows[] = {{71, 119, 151}, {72, 141, 152}, {73, 132, 153}, {75, 115, 155},
                                {77, 116, 157}, {79, 117, 159}, {80, 145, 160}, {81, 118, 161},
                                {82, 146, 162}, {83, 147, 163}, {15, 148, 165}};
    // A scan code without a row comes back unchanged, whatever is held.
    for (const Row& r : kRows)
        if (r.plain == scan) return alt ? r.alt : ctrl ? r.ctrl : scan;
    return scan;
}

// The Windows-1252 characters 0x80..0x9F; 0 where the code page has none.
static const uint16_t kCp1252High[32] = {
    0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
    0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// A byte the code page leaves empty stands for itself, so 0x81 gives 0x81; UnicodeToCp1252 turns
// that value into 0, not back into the byte.
uint32_t Cp1252ToUnicode(uint8_t c) {
    if (c >= 0x80 && c < 0xA0) return kCp1252High[c - 0x80] ? kCp1252High[c - 0x80] : c;
    return c;
}

int UnicodeToCp1252(uint32_t u) {
    if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return int(u);
    for (int i = 0; i < 32; ++i)
        if (kCp1252High[i] && kCp1252High[i] == u) return 0x80 + i;
    return 0;
}

// An inverted range on either axis means no limit. The early return also keeps std::clamp within
// its rule that the lower bound may not exceed the upper.
bool ClampToRange(int32_t& x, int32_t& y) {
    State& s = S();
    if (s.rangeX2 < s.rangeX1 || s.rangeY2 < s.rangeY1) return false;
    const int32_t cx = std::clamp(x, s.rangeX1, s.rangeX2), cy = std::clamp(y, s.rangeY1, s.rangeY2);
    const bool moved = cx != x || cy != y;
    x = cx;
    y = cy;
    return moved;
}

static const Backend* ChooseBackend() {
    const char* name = std::getenv("VIDGATE_BACKEND");
    if (name && std::strcmp(name, "memory") == 0) return &MemoryBackend;
    return &SdlBackend;
}

}  // namespace vg

using namespace vg;

// ---- ordinals ----

static int32_t Ord36(int32_t, int32_t) { return 1; }

// Further calls while ready succeed without a second Init. After a failure the backend is cleared,
// so the next call chooses again.
static int32_t Ord1(void*) {
    State& s = S();
    if (s.ready) return 1;
    s.backend = ChooseBackend();
    if (!s.backend->Init()) { s.backend = nullptr; return 0; }
    s.ready = true;
    return 1;
}

// Frees the frame, which ends the life of a pointer got from Ord4. The backend pointer stays set,
// so VgDesktopDepth and VgIsMemoryBackend go on using the same one.
static void Ord2() {
    State& s = S();
    if (!s.ready) return;
    s.backend->Close();
    s.modeOpen = false;
    s.ready = false;
    s.frame.clear();
    s.frame.shrink_to_fit();
}

static int32_t Ord11(int32_t w, int32_t h, int32_t bpp, int32_t fullScreen) {
    State& s = S();
    if (!s.ready) return 0;
    // 24 bits are served as 32, so the caller must write four bytes per pixel.
    if (bpp == 24) bpp = 32;
    if (bpp != 8 && bpp != 15 && bpp != 16 && bpp != 32) return 0;
    // Only -1 for both sizes leaves the choice to the backend; -1 for just one fails the w < 1 or
    // h < 1 test.
    if ((w != -1 || h != -1) && (w < 1 || h < 1 || w > 16384 || h > 16384)) return 0;
    int32_t cw = w, ch = h;
    // The backend may change cw and ch, so the fields below are set from them and not from w and
    // h. A refusal returns before this function alters the State.
    if (!s.backend->OpenMode(cw, ch, bpp, fullScreen != 0)) return 0;
    s.width = cw;
    s.height = ch;
    s.bpp = bpp;
    s.fullScreen = fullScreen != 0;
    s.rowLength = cw;
    // The frame starts zeroed and may move in memory, so the pointer and row length must be
    // fetched from Ord4 again after each mode change.
    s.frame.assign(size_t(cw) * ch * BytesFor(bpp), 0);
    s.modeOpen = true;
    // A range set for the former size is dropped; VgConfinePointer has to be called again.
    s.rangeX1 = s.rangeY1 = 0;
    s.rangeX2 = s.rangeY2 = -1;
    s.pointerX = std::min(s.pointerX, cw - 1);
    s.pointerY = std::min(s.pointerY, ch - 1);
    return 1;
}

// Reports the row length in pixels, not bytes. Each output may be null, and without an open mode
// they are set to zero.
static void* Ord4(int32_t* w, int32_t* h, int32_t* rowLen) {
    State& s = S();
    if (!s.modeOpen) {
        if (w) *w = 0;
        if (h) *h = 0;
        if (rowLen) *rowLen = 0;
        return nullptr;
    }
    if (w) *w = s.width;
    if (h) *h = s.height;
    if (rowLen) *rowLen = s.rowLength;
    return s.frame.data();
}

// Replaces the first count entries of four bytes each and keeps the rest. The table is copied, so
// the caller may reuse it at once.
static int32_t Ord6(int32_t count, const uint8_t* table) {
    State& s = S();
    if (!table) return 0;
    count = std::clamp(count, 0, 256);
    std::memcpy(s.palette, table, size_t(count) * 4);
    if (s.modeOpen && s.bpp == 8 && s.backend->PaletteChanged) s.backend->PaletteChanged();
    return 1;
}

// Corners are inclusive and may come in either order. On a 640 by 480 frame, (700, 10) to (600, 5)
// becomes x 600 to 639 and y 5 to 10; a rectangle wholly outside is dropped.
static void Ord8(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    State& s = S();
    if (!s.modeOpen) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    x1 = std::max(x1, 0); y1 = std::max(y1, 0);
    x2 = std::min(x2, s.width - 1); y2 = std::min(y2, s.height - 1);
    if (x1 > x2 || y1 > y2) return;
    s.backend->Present(x1, y1, x2, y2);
}

static void ShowCollected(bool now) {
    State& s = S();
    if (s.ready && s.modeOpen && s.backend->ShowPending) s.backend->ShowPending(now);
}

// The whole screen is shown at once: it is what a display's speed is measured by.
static void Ord7() {
    State& s = S();
    if (!s.modeOpen) return;
    s.backend->Present(0, 0, s.width - 1, s.height - 1);
    ShowCollected(true);
}

// Hands on waiting input. Pointer events reach the handler; only events up to
// and including the first change of the buttons are handed on in one call, so
// a quick press and release shows as two polls.
static int32_t Ord17() {
    State& s = S();
    if (!s.ready) return 0;
    // What the loop drew before asking for input is shown (once a refresh).
    ShowCollected(false);
    s.backend->Pump();
    bool buttonsChanged = false;
    while (!s.queue.empty() && !buttonsChanged) {
        // A script wait leaves its successors in the queue until the deadline; the signed
        // difference still works when the clock wraps.
        if (s.waitUntil && int32_t(NowMs() - s.waitUntil) < 0) break;
        s.waitUntil = 0;
        // Copied before the pop, which destroys the queued element; the clamp below also writes
        // into this copy.
        Event e = s.queue.front();
        s.queue.pop_front();
        switch (e.kind) {
        case EvKind::Move:
            ClampToRange(e.a, e.b);
            s.pointerX = e.a;
            s.pointerY = e.b;
            if (s.handler) s.handler(0, s.pointerX, s.pointerY, s.buttons);
            break;
        case EvKind::Buttons:
            // A report that changes no button is swallowed and does not end the batch.
            if (e.a != s.buttons) {
                bool wasHeld = s.buttons != 0;
                s.buttons = e.a;
                // Capture switches only between no button and some button: flags going 0, 1, 3, 0
                // turn it on at 1 and off at the last 0.
                if (s.backend->SetPointerConfine && wasHeld != (s.buttons != 0))
                    s.backend->SetPointerConfine(s.buttons != 0);
                if (s.handler) s.handler(0, s.pointerX, s.pointerY, s.buttons);
                buttonsChanged = true;
            }
            break;
        case EvKind::Key:
            if (e.mods >= 0) s.modifiers = e.mods;
            // A key without a character takes two bytes, 0 and then its scan code, so Ord16 must
            // be called twice for it.
            if (e.a != 0) {
                s.keys.push_back(uint8_t(e.a));
            } else {
                s.keys.push_back(0);
                s.keys.push_back(uint8_t(e.b));
            }
            // A key with modifiers ends the batch, so the modifiers read after
            // this poll are the ones held with the key.
            if (e.mods > 0) buttonsChanged = true;
            break;
        case EvKind::Modifiers:
            s.modifiers = e.a;
            break;
        case EvKind::Wait:
            s.waitUntil = NowMs() + uint32_t(std::max(e.a, 0));
            // 0 means that no wait is running, so a deadline landing exactly on 0 is moved by one
            // millisecond.
            if (s.waitUntil == 0) s.waitUntil = 1;
            break;
        case EvKind::Shot: {
            std::vector<uint32_t> px(size_t(s.width) * s.height);
            MemoryShownPixels(px);
            WritePng(e.text, px, s.width, s.height);
            break;
        }
        case EvKind::Close:
            // The close button acts as Alt+X, so closing never loses settings.
            s.closeRequested = true;
            s.keys.push_back(0);
            s.keys.push_back(45);
            break;
        }
    }
    // Reports waiting key bytes, including those left from earlier polls; pointer events alone
    // give 0.
    return s.keys.empty() ? 0 : 1;
}

// Polls once when no byte waits. A result of 0 can mean no key or the first byte of an extended
// key, so ask Ord17 first to tell them apart.
static int32_t Ord16() {
    State& s = S();
    if (s.keys.empty()) {
        Ord17();
        if (s.keys.empty()) return 0;
    }
    uint8_t k = s.keys.front();
    s.keys.pop_front();
    return k;
}

// These are the modifiers as of the last event Ord17 handed on, which can lag behind the keyboard.
static int32_t Ord21() { return S().modifiers; }

// Takes the position as given: it is not clamped to the pointer range, and the handler is not
// called.
static void Ord20(int32_t x, int32_t y) {
    State& s = S();
    s.pointerX = x;
    s.pointerY = y;
    if (s.ready && s.backend->Warp) s.backend->Warp(x, y);
}

static void Ord34(int32_t, VgPointerHandler handler) { S().handler = handler; }

static void Ord33(const char* caption) {
    State& s = S();
    s.caption = caption ? caption : "";
    if (s.ready && s.backend->SetCaption) s.backend->SetCaption(s.caption.c_str());
}

// Writes two elements whatever the selector, so out must have room for both.
static void Ord39(int32_t selector, uintptr_t* out) {
    if (!out) return;
    State& s = S();
    out[0] = 0;
    out[1] = 0;
    if (selector == 1 && s.ready && s.backend->Window) out[0] = uintptr_t(s.backend->Window());
}

static int32_t Ord10(int32_t) { return (1 << 16) | (0 << 8) | 0; }

// TrueType ordinals live in vg_font.cpp.
intptr_t VgFontCreate(const char* face, int32_t size, int32_t style);
void VgFontFree(intptr_t font);
int32_t VgFontRender(intptr_t font, int32_t code, VgGlyph* glyph);
int32_t VgFontList(int32_t max, const char** names);

// The table drops the function types, so a caller must cast back to the exact signature. An
// unknown ordinal gives null.
extern "C" void* VidgateOrdinal(int32_t ordinal) {
    switch (ordinal) {
    case 1: return reinterpret_cast<void*>(&Ord1);
    case 2: return reinterpret_cast<void*>(&Ord2);
    case 4: return reinterpret_cast<void*>(&Ord4);
    case 6: return reinterpret_cast<void*>(&Ord6);
    case 7: return reinterpret_cast<void*>(&Ord7);
    case 8: return reinterpret_cast<void*>(&Ord8);
    case 10: return reinterpret_cast<void*>(&Ord10);
    case 11: return reinterpret_cast<void*>(&Ord11);
    case 16: return reinterpret_cast<void*>(&Ord16);
    case 17: return reinterpret_cast<void*>(&Ord17);
    case 20: return reinterpret_cast<void*>(&Ord20);
    case 21: return reinterpret_cast<void*>(&Ord21);
    case 33: return reinterpret_cast<void*>(&Ord33);
    case 34: return reinterpret_cast<void*>(&Ord34);
    case 36: return reinterpret_cast<void*>(&Ord36);
    case 39: return reinterpret_cast<void*>(&Ord39);
    case 48: return reinterpret_cast<void*>(&VgFontCreate);
    case 49: return reinterpret_cast<void*>(&VgFontFree);
    case 50: return reinterpret_cast<void*>(&VgFontRender);
    case 51: return reinterpret_cast<void*>(&VgFontList);
    default: return nullptr;
    }
}

// ---- platform side ----

int VgDesktopDepth() {
    State& s = S();
    const Backend* b = s.backend ? s.backend : ChooseBackend();
    return b->DesktopDepth();
}

bool VgIsMemoryBackend() {
    State& s = S();
    return (s.backend ? s.backend : ChooseBackend()) == &MemoryBackend;
}

// Tries the display by opening and closing it, and leaves ready unset, so Ord1 is still needed
// afterwards.
bool VgDisplayAvailable() {
    State& s = S();
    if (s.ready) return true;
    const Backend* b = ChooseBackend();
    if (b == &MemoryBackend) return true;
    if (!b->Init()) return false;
    b->Close();
    return true;
}

// A desktop always has a pointer as far as SDL can tell; the memory backend can
// be told to have none (VIDGATE_POINTER=none), for the start-up check.
bool VgHasPointer() {
    if (!VgIsMemoryBackend()) return true;
    const char* pointer = std::getenv("VIDGATE_POINTER");
    return !(pointer && std::strcmp(pointer, "none") == 0);
}

void* VgSdlWindow() {
    State& s = S();
    return (s.ready && s.backend->Window) ? s.backend->Window() : nullptr;
}

void VgWaitRefresh() {
    State& s = S();
    if (s.ready && s.modeOpen && s.backend->WaitRefresh) s.backend->WaitRefresh();
}

void VgShowPending() { ShowCollected(true); }

// Returns early when input is ready to hand on; otherwise it rests for at most ms milliseconds.
void VgWaitInput(int32_t ms) {
    if (ms <= 0) return;
    State& s = S();
    if (s.ready) {
        s.backend->Pump();
        if (!s.keys.empty()) return;
        const uint32_t now = NowMs();
        const bool held = s.waitUntil && int32_t(now - s.waitUntil) < 0;
        // Queued events the next poll hands on, unless a script wait holds them back.
        if (!s.queue.empty() && !held) return;
        // The rest must not outlast a script wait: with ms 50 and 20 left, it sleeps 20.
        if (held) ms = std::min<int32_t>(ms, int32_t(s.waitUntil - now));
        // The loop rests: what it drew is shown before it does.
        ShowCollected(true);
        // During a script wait a system event could not be handed on anyway, so the plain sleep
        // below is used.
        if (s.backend->WaitInput && !held) {
            s.backend->WaitInput(ms);
            return;
        }
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

bool VgCloseRequested() { return S().closeRequested; }

// The corners are sorted, so this call cannot produce the inverted range that means no limit;
// opening a mode does that. Equal corners pin the pointer to one point.
void VgConfinePointer(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    State& s = S();
    if (x1 > x2) std::swap(x1, x2);
    if (y1 > y2) std::swap(y1, y2);
    s.rangeX1 = x1;
    s.rangeY1 = y1;
    s.rangeX2 = x2;
    s.rangeY2 = y2;
    // A pointer already outside is brought back at once, on the screen as well.
    int32_t x = s.pointerX, y = s.pointerY;
    if (ClampToRange(x, y)) {
        s.pointerX = x;
        s.pointerY = y;
        if (s.ready && s.modeOpen && s.backend->Warp) s.backend->Warp(x, y);
    }
}
