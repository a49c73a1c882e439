// The tool options and the start values of the unsaved ones.
#include "paint/toolopts.h"

bool GradientDrawEnds = false;
int16_t GradientPoints = 32, GradientCycling = 1;
bool PenIgnoreAlpha = false, EraserIgnorePressure = false, FillIgnoreAlpha = false;
int16_t FillFuzziness = 0;
int16_t ObjectDrawWith = 0;
bool ObjectFill = false;
int16_t BrushSteps = 0, BrushPressure = 100, BrushFadeout = 0, ObjectOpacity = 100;

void InitToolOptions() {
    BrushSteps = 0;
    BrushPressure = 100;
    BrushFadeout = 0;
    ObjectOpacity = 100;
}
