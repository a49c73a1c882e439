// The tool selection the Tools window owns: the current tool cell, the colour
// source of the brush tools and the sub-tool kinds chosen from its popups.
// The window itself builds on these; the image-window mouse handler, the paint
// engine and the keyboard's tool letters read and set them.
#pragma once
#include <cstdint>
#include "gui/pstring.h"

// ---- tool cells (the number CurrentTool holds) ----
enum : int16_t {
    ToolOpen = 1, ToolSave = 2, ToolSelect = 3, ToolLasso = 4, ToolEraser = 5, ToolBrush = 6, ToolSpray = 7,
    ToolBrushFX = 8, ToolFill = 9, ToolZoom = 10, ToolMove = 11, ToolText = 12, ToolPan = 13, ToolGradient = 14,
    ToolPick = 15, ToolLine = 16, ToolBezier = 17, ToolEllipse = 18, ToolPolygon = 19, ToolRectangle = 20,
};

// ---- state ----
extern int16_t CurrentTool;                   // 1..20, 0 before any choice
extern int16_t PreviousTool;                  // the tool before the latest palette click
extern int16_t ToolOptionsPage;               // CurrentTool - 2
extern int16_t PaintMode;                     // 1 colour, 2 pattern, 3 pattern and colour, 4 gradient,
                                              // 5 pattern and gradient, 6 random colour
extern int16_t ActiveBrushFX;                 // BrushFXList index, 0 none chosen yet
extern int16_t MarqueeShape;                  // 1 rectangular, 2 circular, 4 / 5 line; 0 none yet
extern int16_t SprayKind;                     // 1 spray, 2 airbrush; 0 none yet
extern int16_t FillKind;                      // 1 fill can, 2 magic wand; 0 none yet
extern PStr<32> MarqueeShapeName, SprayKindName, BrushFXName, FillKindName;

void InitToolSelection();                     // the start values above (PaintMode 1)

extern uint16_t ToolPaletteWindow;            // the Tools window's number, 0 until it is created
// Called after SelectToolCell; the Tools and the Tool options windows install
// their redraw when they open (none before: nothing shows the selection).
extern void (*ToolSelectionNotice)();
// Makes a tool cell current without its popup: the previous tool is kept, the
// Tool options page follows and the windows are told.
void SelectToolCell(int16_t cell);
