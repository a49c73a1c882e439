// The two strips around the desktop, drawn straight on the screen: the
// menu bar (rows 0..18: titles, picture, clock) and the bottom strip (last 17
// rows: memory text, status line or task bar, corner picture), plus the
// progress display that long operations draw into the bottom strip.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/display.h"
#include "gui/pstring.h"

// ---- state ----
extern ShortString StatusText;            // what the status line shows
extern ShortString DefaultStatusText;     // what ResetStatusText restores ("Ready." at start)
extern uint8_t StatusMode;                // 1 status line, 2 task bar
extern uint8_t TaskBarPinned;             // 1 while an effect runs: the main loop leaves StatusMode alone
extern ShortString MemoryText;            // the free-memory text at the left of the bottom strip
extern Sprite* CornerPicture;             // bottom-right corner, none until LoadStripPictures
extern uint16_t LastClockMinute;          // the minute the clock shows; 60 forces a redraw
extern int32_t ProgressStart;             // ticks when the current long operation began
extern ShortString ProgressCaption;       // its caption followed by "..."
extern uint8_t ProgressCaptionPending;    // 1 until the caption is in the status line
extern uint16_t LastPercent;              // percentage drawn last; 65535 after BeginProgress

// The menu-bar title line, key letters marked with byte 5.
extern const std::string_view MenuBarTitles;
// Reads the wall clock (hour 0..23, minute); tests replace it.
extern void (*ReadClockTime)(int& hour, int& minute);

// ---- procedures ----
void InitStatusStrip();                   // "Ready." texts, status line mode, nothing pinned, no memory text
void LoadStripPictures();                 // converts the corner picture for the open depth
void FreeStripPictures();                 // frees it
void DrawMenuBar();                       // the whole top strip, then the whole screen flushed
void DrawClock();                         // redraws the clock when the minute changed
ShortString ClockText(int hour, int minute); // "14:05PM": two-digit hour and minute, AM below 12
void DrawStatusStrip();                   // the whole bottom strip, flushed
void SetStatusText(std::string_view text); // StatusText := text; DrawStatusStrip
void ResetStatusText();                   // StatusText := DefaultStatusText; DrawStatusStrip
// Task-bar layout, shared with its click handler: the normal windows in number
// order (count returned) and the width of each button.
int TaskBarWindows(uint16_t (&windows)[129]);
int32_t TaskButtonWidth(int count);
constexpr int32_t TaskBarLeft = 106;      // x of the first task-bar button

// ---- progress ----
void BeginProgress(std::string_view caption); // starts a sequence
void ShowProgress(int32_t i, int32_t n);  // step i of n; shown from 18 ticks on, every tenth step
void EndProgress();                       // arrow pointer, default status text, program caption
