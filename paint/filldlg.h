// The "Fill with..." dialog: fills a whole layer, the current layer's mask or the
// selection (by the image's EditTarget) with a colour, transparency or the active
// pattern at an opacity.
#pragma once
#include <cstdint>

// ---- state (the choice and the opacity keep their values between openings) ----
extern uint16_t FillDialogWindow;             // 0 while closed
extern int16_t FillDialogLayer;               // the chosen layer; the image's current one at opening
extern int16_t FillWithChoice;                // "With:" list position (5 is the separator), 1 at start
extern int16_t FillOpacity;                   // 1..100 percent, 100 at start
constexpr int16_t FillWithPattern = 4;        // "Active pattern"
constexpr int16_t FillWithTransparent = 3;    // white at the opacity's transparency

void ShowFillDialog(uint16_t image);          // opens the dialog for the image, or brings it forward
void FillLayer();                             // the OK procedure: fills, with one undo step
void CloseFillDialog();                       // Cancel and the close box
