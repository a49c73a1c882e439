// The Gradients tool window (current gradient, type cells, Swap, Edit) and
// the Gradient editor window.
#pragma once
#include <cstdint>
#include "gui/window.h"

extern uint16_t GradientWindow;               // 0 while closed
extern uint16_t GradientEditorWindow;         // 0 while closed
extern WindowPosition GradientWindowPosition;  // setting: the Gradients window's saved place

bool WindowShown(uint16_t n);                 // open, not minimised, not rolled up
void OpenGradientWindow();                    // creates it, or unrolls it when rolled up
void CloseGradientWindow();                   // the close box
void PaintGradientWindow(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // bar and type cells
void GradientTypeClick(int16_t x, int16_t y); // the Linear and Circle cells
void RedrawGradientWindow();                  // when open and not minimised
void OpenGradientEditor();                    // creates, restores or activates it
void CloseGradientEditor();                   // OK and the close box
void RedrawGradientEditor();                  // when open and not minimised
void PaintEditorBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2);   // takes the field edits, draws the bar
void PaintEditorRamps(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // ramps under the sliders
void NoteEditorSelection();                   // the editor's selection counts as seen by the bar painter
void ShowGradientChange(uint8_t view);        // the gradients' notice: the view's redraw (GradientNotice)
