// The tip of the day: 46 short hints, word-wrapped to the window, stepped
// with wrap-around; the exit sequence advances ActiveTip for the next start.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/display.h"
#include "gui/pstring.h"

constexpr int TipCount = 46;
constexpr int MaxTipLines = 32;
constexpr int TipLineWidth = 245;        // pixels a line may take

extern bool ShowTipsOnStartup;           // setting: the tip of the day opens at start-up
extern int16_t ActiveTip;                // setting: the tip shown next, 1..46
extern const char* const TipTexts[TipCount + 1];   // 1-based
extern uint16_t TipWindow;               // 0 while closed
extern Sprite* TipPicture;               // 64 x 68, owned by the open window
extern int32_t TipPictureSize;
extern ShortString TipLines[MaxTipLines + 1];      // 1-based lines of the tip shown
extern int16_t TipLineCount;

// Breaks text into TipLines by the current font's widths; returns the count.
int16_t BreakTipLines(std::string_view text);
void ShowTipOfTheDay();                  // opens the window, or brings it forward
void BuildTipWindow(bool first);         // builds the window, or rebuilds it in place for ActiveTip
void PreviousTip();                      // ActiveTip - 1, 46 below 1
void ShowNextTip();                      // ActiveTip + 1, 1 above 46
void CloseTipWindow();                   // frees the picture, removes the window
