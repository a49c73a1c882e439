// Binding of the display gateway by ordinal.
#include "gui/vg.h"

namespace {
// Keeps one function pointer per gateway ordinal and forwards the wrapper calls through them. Each
// wrapper asks VgBind first, so the lookup happens on first use and callers need no separate
// binding step. While an ordinal is missing, the wrappers do nothing or return 0 or null instead
// of calling through an empty slot.
struct Bound {
    VgProc36 o36; VgProc1 o1; VgProc2 o2; VgProc4 o4; VgProc6 o6; VgProc7 o7; VgProc8 o8;
    VgProc10 o10; VgProc11 o11; VgProc16 o16; VgProc17 o17; VgProc20 o20; VgProc21 o21;
    VgProc33 o33; VgProc34 o34; VgProc39 o39; VgProc48 o48; VgProc49 o49; VgProc50 o50; VgProc51 o51;
};
Bound g;
bool g_bound = false;

template <typename T>
bool BindOne(T& slot, int ordinal) {
    // The slot's own pointer type drives the cast, so the signature declared for the slot must
    // match the ordinal passed with it.
    slot = reinterpret_cast<T>(VidgateOrdinal(ordinal));
    return slot != nullptr;
}
}  // namespace

bool VgBind() {
    if (g_bound) return true;
    // The single & evaluates both sides, so the remaining ordinals are still looked up after one
    // is missing.
    bool ok = BindOne(g.o36, 36) & BindOne(g.o1, 1) & BindOne(g.o2, 2) & BindOne(g.o4, 4) &
              BindOne(g.o6, 6) & BindOne(g.o7, 7) & BindOne(g.o8, 8) & BindOne(g.o10, 10) &
              BindOne(g.o11, 11) & BindOne(g.o16, 16) & BindOne(g.o17, 17) & BindOne(g.o20, 20) &
              BindOne(g.o21, 21) & BindOne(g.o33, 33) & BindOne(g.o34, 34) & BindOne(g.o39, 39) &
              BindOne(g.o48, 48) & BindOne(g.o49, 49) & BindOne(g.o50, 50) & BindOne(g.o51, 51);
    // A failed attempt leaves this false, and the next wrapper call repeats the lookup.
    g_bound = ok;
    return ok;
}

int32_t VgInitialize() {
    if (!VgBind()) return 0;
    g.o36(2, 1);
    return g.o1(nullptr);
}
int32_t VgSetMode(int32_t w, int32_t h, int32_t bpp, int32_t fs) { return VgBind() ? g.o11(w, h, bpp, fs) : 0; }
void* VgFrameBuffer(int32_t& w, int32_t& h, int32_t& rowLength) {
    // On this path w, h and rowLength keep the caller's values.
    if (!VgBind()) return nullptr;
    return g.o4(&w, &h, &rowLength);
}
void VgSetPalette(const uint8_t* rgb0) { if (VgBind()) g.o6(256, rgb0); }
void VgPresent() { if (VgBind()) g.o7(); }
void VgPresentRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2) { if (VgBind()) g.o8(x1, y1, x2, y2); }
void VgClose() { if (VgBind()) g.o2(); }
int32_t VgPoll() { return VgBind() ? g.o17() : 0; }
int32_t VgReadKey() { return VgBind() ? g.o16() : 0; }
int32_t VgModifiers() { return VgBind() ? g.o21() : 0; }
void VgWarpPointer(int32_t x, int32_t y) { if (VgBind()) g.o20(x, y); }
void VgSetPointerHandler(VgPointerHandler handler) { if (VgBind()) g.o34(1, handler); }
void VgSetCaption(const char* caption) { if (VgBind()) g.o33(caption); }
uintptr_t VgQuery(int32_t selector) {
    // Zeroed so that the result is 0 when binding fails.
    uintptr_t out[2] = {0, 0};
    if (VgBind()) g.o39(selector, out);
    return out[0];
}
int32_t VgVersion() { return VgBind() ? g.o10(0) : 0; }
intptr_t VgCreateFont(const char* face, int32_t size, int32_t style) { return VgBind() ? g.o48(face, size, style) : 0; }
void VgFreeFont(intptr_t font) { if (VgBind()) g.o49(font); }
int32_t VgRenderGlyph(intptr_t font, int32_t code, VgGlyph& glyph) { return VgBind() ? g.o50(font, code, &glyph) : 0; }
int32_t VgListFonts(int32_t max, const char** names) { return VgBind() ? g.o51(max, names) : 0; }
