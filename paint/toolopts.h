// The tool options that live only while the program runs (the stored ones,
// GradientPoints, GradientCycling, EraserIgnorePressure, PenIgnoreAlpha,
// ObjectDrawWith and the rest, are Settings in shell/config.h).
#pragma once
#include <cstdint>

extern int16_t BrushSteps;                    // 0..32: points skipped between dabs (0)
extern int16_t BrushPressure;                 // 1..100 percent (100)
extern int16_t BrushFadeout;                  // 0..32: speed of the fading (0)
extern int16_t ObjectOpacity;                 // 1..100 percent, filled shapes (100)

void InitToolOptions();                       // the start values above
