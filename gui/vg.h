// The editor's binding of the display gateway: the ordinals are looked up once
// (VgBind) and called through these thin wrappers.
#pragma once
#include <cstdint>
#include "vidgate/vidgate.h"

bool VgBind();                                         // binds every ordinal; false if one is missing
int32_t VgInitialize();                                // ordinals 36 and 1; non-zero when ready
int32_t VgSetMode(int32_t w, int32_t h, int32_t bpp, int32_t fullScreen); // ordinal 11
void* VgFrameBuffer(int32_t& w, int32_t& h, int32_t& rowLength);          // ordinal 4
void VgSetPalette(const uint8_t* rgb0);                // ordinal 6, 256 entries R, G, B, 0
void VgPresent();                                      // ordinal 7
void VgPresentRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2);       // ordinal 8
void VgClose();                                        // ordinal 2
int32_t VgPoll();                                      // ordinal 17
int32_t VgReadKey();                                   // ordinal 16
int32_t VgModifiers();                                 // ordinal 21
void VgWarpPointer(int32_t x, int32_t y);              // ordinal 20
void VgSetPointerHandler(VgPointerHandler handler);    // ordinal 34
void VgSetCaption(const char* caption);                // ordinal 33
uintptr_t VgQuery(int32_t selector);                   // ordinal 39, the first value
int32_t VgVersion();                                   // ordinal 10
intptr_t VgCreateFont(const char* face, int32_t size, int32_t style);   // ordinal 48
void VgFreeFont(intptr_t font);                        // ordinal 49
int32_t VgRenderGlyph(intptr_t font, int32_t code, VgGlyph& glyph);    // ordinal 50
int32_t VgListFonts(int32_t max, const char** names);  // ordinal 51
