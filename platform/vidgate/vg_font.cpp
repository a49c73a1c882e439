// TrueType glyphs (being written).
#include "vg_internal.h"
intptr_t VgFontCreate(const char*, int32_t, int32_t) { return 0; }
void VgFontFree(intptr_t) {}
int32_t VgFontRender(intptr_t, int32_t, VgGlyph*) { return 0; }
int32_t VgFontList(int32_t, const char**) { return 0; }
