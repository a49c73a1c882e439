// The Live effects dialog: the shadow, bevel and emboss and grid fields of one image's
// current layer, edited in place (no copy, no Cancel), with a preview composited
// around the layer at every change.
#pragma once
#include <cstdint>

extern uint16_t LiveEffectsImage;          // the image whose current layer the dialog edits
extern int16_t LiveEffectsPage;            // 1 shadow, 2 bevel and emboss, 3 grid (2 at start)
extern uint16_t LiveEffectsWindow;         // the dialog's window, 0 while closed
extern uint8_t LiveEffectItems[128];       // "Layer shadow", "Bevel and emboss", "Layer grid"
extern uint8_t BevelTypeItems[64];         // "Inside", "Outside" (disabled)
extern uint8_t GridTypeItems[64];          // "Color", "Lighten", "Darken"

void InitLiveEffects();                    // start values: page 2, no dialog
void ShowLiveEffects(uint16_t image);      // opens the dialog on page LiveEffectsPage
void DrawLiveEffectsPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // the composited region
void ApplyLiveEffects();                   // "OK": closes the dialog, marks and re-renders the image
