// The tool selection's globals and their start values.
#include "paint/tools.h"

// Holds the tool selection that the palette, painting and keyboard code share, and sets it without
// a popup through SelectToolCell.
int16_t CurrentTool = 0, PreviousTool = 0, ToolOptionsPage = 0;
int16_t PaintMode = 1;
int16_t ActiveBrushFX = 0, MarqueeShape = 0, SprayKind = 0, FillKind = 0;
PStr<32> MarqueeShapeName, SprayKindName, BrushFXName, FillKindName;
uint16_t ToolPaletteWindow = 0;
void (*ToolSelectionNotice)() = nullptr;

void InitToolSelection() {
    CurrentTool = PreviousTool = ToolOptionsPage = 0;
    PaintMode = 1;
    ActiveBrushFX = MarqueeShape = SprayKind = FillKind = 0;
    MarqueeShapeName = "";
    SprayKindName = "";
    BrushFXName = "";
    FillKindName = "";
}

// The notice comes last, so the redraw it triggers sees the new tool and page; before a window
// installs it, nothing is called.
void SelectToolCell(int16_t cell) {
    PreviousTool = CurrentTool;
    CurrentTool = cell;
    ToolOptionsPage = int16_t(cell - 2);
    if (ToolSelectionNotice) ToolSelectionNotice();
}
