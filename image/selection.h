// Selection commands on a whole image: select all, deselect, invert and the two flips.
#pragma once
#include <cstdint>

void SelectAll(uint16_t image);                 // a mask of the image's size if none, every level 255
void Deselect(uint16_t image);                  // frees the mask
void InvertSelection(uint16_t image);           // every level L becomes 255 - L
void FlipSelectionHorizontal(uint16_t image);   // the levels mirrored left to right within the mask
void FlipSelectionVertical(uint16_t image);     // the levels mirrored top to bottom within the mask
