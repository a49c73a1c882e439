// The blending tables, filled once at start-up by BuildColorTables.
#pragma once
#include <cstdint>

// [a][b] = 255 - round(a x b / 255): the transparency left when opacity a is scaled by b.
extern uint8_t TransparencyTable[256][256];
// [255 - w][d + 255] = low byte of round(w x d / 255); added to the old value modulo 256.
extern uint8_t ProductTable[256][511];

void BuildColorTables();                      // fills both tables, with a status line while it works
