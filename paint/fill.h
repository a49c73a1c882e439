// The fill tool: the fill can floods the connected area of similar colour around
// the clicked pixel with the foreground colour, the magic wand adds that area to
// the selection (FillKind). Both run one scanline seed fill with an explicit
// stack of run starts and the colour tolerance FillFuzziness / FillIgnoreAlpha.
#pragma once
#include <cstdint>
#include "image/access.h"

// The fill tool at the view point (px, py) of a press on the layer of the image;
// any key waiting in the input stops it where it is (the key stays for the main loop).
void FloodFillAt(uint16_t image, uint16_t layer, int32_t px, int32_t py);

// ---- helpers of the running fill (they do nothing while no fill runs) ----
void PushFillSeed(int32_t x, int32_t y);      // a run start in image coordinates; each point once per fill
bool PopFillSeed(int32_t& x, int32_t& y);     // the newest seed; false when the stack is empty
void FillSpan(int32_t x1, int32_t x2, int32_t y); // paints (fill can) or selects (wand) one run, either order

// (|dR| + |dG| + |dB|) div 3 with FillIgnoreAlpha, else (|dR| + |dG| + |dB| + |dT|) div 4.
// A pixel matches the seed colour at a distance of at most FillFuzziness.
uint16_t ColorDistance(const Pixel& a, const Pixel& b);
