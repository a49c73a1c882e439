// The tool options: the settings that the configuration file keeps, and the
// ones that live only while the program runs.
#pragma once
#include <cstdint>

// ---- settings ----
extern bool GradientDrawEnds;                 // the gradient tool also fills the areas beyond its ends
extern int16_t GradientPoints;                // 32..1024 entries of the painting gradient
extern int16_t GradientCycling;               // 1 none, 2 normal, 3 ping pong
extern bool PenIgnoreAlpha, EraserIgnorePressure;
extern bool FillIgnoreAlpha;                  // fill can and magic wand compare without transparency
extern int16_t FillFuzziness;                 // 0..64, their colour tolerance
extern int16_t ObjectDrawWith;                // shapes: 0 nothing, 1 brush, 2 brush FX, 3 spray
extern bool ObjectFill;                       // shapes are filled

// ---- unsaved ----

extern int16_t BrushSteps;                    // 0..32: points skipped between dabs (0)
extern int16_t BrushPressure;                 // 1..100 percent (100)
extern int16_t BrushFadeout;                  // 0..32: speed of the fading (0)
extern int16_t ObjectOpacity;                 // 1..100 percent, filled shapes (100)

void InitToolOptions();                       // the start values above
