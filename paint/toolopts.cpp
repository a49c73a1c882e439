// The unsaved tool options and their start values.
#include "paint/toolopts.h"

int16_t BrushSteps = 0, BrushPressure = 100, BrushFadeout = 0, ObjectOpacity = 100;

void InitToolOptions() {
    BrushSteps = 0;
    BrushPressure = 100;
    BrushFadeout = 0;
    ObjectOpacity = 100;
}
