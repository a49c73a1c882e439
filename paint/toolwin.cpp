// The Tool options window, its lists and the dialogs' start values.
#include "paint/toolwin.h"

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/window.h"
#include "image/blendlist.h"
#include "image/selection.h"
#include "image/view.h"
#include "paint/colourwin.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/gradwin.h"
#include "paint/layerwin.h"
#include "paint/toolopts.h"
#include "paint/toolpal.h"
#include "paint/tools.h"

// Builds the tool options window as a set of tab pages and sets the start values of the paint
// dialogs. The tabs are bound to ToolOptionsPage, which tool selection sets to the tool number
// less 2, so picking a tool and redrawing brings up its page. Controls are given the addresses of
// the option variables, so there is no separate step that applies them. The popup lists have to be
// built before the controls that use them, and ShowToolOptions sees to that.
uint16_t ToolOptionsWindow = 0;
const uint8_t* GradientCycleList = nullptr;
const uint8_t* DrawWithList = nullptr;
const uint8_t* ChannelList = nullptr;
WindowPosition ToolSetupWindowPosition;

namespace {

// Static storage, because the list pointers handed to the drop-downs have to stay valid as long as
// the window does.
uint8_t g_cycleList[64], g_drawWithList[64], g_channelList[64];

// Each AddMenuItem moves pos past the item it wrote, and list + size tells it where the buffer
// ends.
void BuildList(uint8_t* list, size_t size, std::initializer_list<const char*> items) {
    uint8_t* pos = list;
    for (const char* text : items) AddMenuItem(pos, text, MenuNormal, list + size);
}

// In this file x is 5 less than the left edge of the field beside it, and y is 4 more than its
// top: 50, 29 goes with a field at 55, 25.
void Label(int16_t x, int16_t y, const char* text) { AddLabel(x, y, text, TextColor, LabelRight); }

// Steps, Pressure, Fadeout and Gradient with their hints, then the cycle list.
void BrushControls() {
    Label(50, 29, "Steps:");
    Label(50, 49, "Pressure:");
    Label(145, 29, "Fadeout:");
    Label(145, 49, "Gradient:");
    AddSpinEdit(55, 25, 90, 42, &BrushSteps, 0, 32, 0);
    AddHint(55, 25, 90, 42, "How many points will be skipped while drawing.");
    AddSpinEdit(55, 45, 90, 62, &BrushPressure, 1, 100, 0);
    AddHint(55, 45, 90, 62, "Brush pressure, this will set constant fade out value.");
    AddSpinEdit(150, 25, 185, 42, &BrushFadeout, 0, 32, 0);
    AddHint(150, 25, 185, 42, "Speed of brush pressure fading.");
    AddSpinEdit(150, 45, 185, 62, &GradientPoints, 32, 1024, 0);
    AddHint(150, 45, 185, 62, "Gradient size in points.");
    AddSeparatorLine(0, 194, 66);
    Label(95, 75, "Gradient cycle:");
    AddDropDown(100, 71, 185, 88, GradientCycleList, &GradientCycling);
}

void DrawWithControls() {
    Label(65, 29, "Draw with:");
    AddDropDown(70, 25, 150, 42, DrawWithList, &ObjectDrawWith);
}

void ShapeControls() {
    DrawWithControls();
    AddSeparatorLine(0, 194, 47);
    AddCheckBox(5, 55, &ObjectFill, "Fill object with solid color", 0);
    Label(65, 75, "Opacity:");
    AddSpinEdit(70, 71, 105, 88, &ObjectOpacity, 1, 100, 0);
}

// Controls added after this call belong to the new page, until the next call.
void Page(const char* caption) { AddTabPage(caption, &ToolOptionsPage); }

}  // namespace

void NoToolOptionsLabel() { AddLabel(5, 25, "There are no options for this tool.", TextColor, 0); }

void ShowToolOptions() {
    // Set before the early return, so tool changes reach this window even if it was already open.
    ToolSelectionNotice = RedrawToolWindows;
    if (ToolOptionsWindow != 0 && WindowTable[ToolOptionsWindow].InUse) {
        // Asked for while rolled up, it is shown again.
        if (WindowTable[ToolOptionsWindow].RolledUp) MinimizeWindow(ToolOptionsWindow);
        return;
    }
    // Safe for the window number, which InitToolOptionLists sets to 0: past the test above no
    // window is open.
    if (!GradientCycleList) InitToolOptionLists();
    int16_t x1, y1;
    // Both coordinates must differ from 0 for the saved place to count. Otherwise the window goes
    // to the bottom right: its right edge falls on DesktopArea.x2, its bottom edge one pixel above
    // DesktopArea.y2.
    if (ToolSetupWindowPosition.x != 0 && ToolSetupWindowPosition.y != 0) {
        x1 = ToolSetupWindowPosition.x, y1 = ToolSetupWindowPosition.y;
    } else {
        x1 = int16_t(DesktopArea.x2 - 200), y1 = int16_t(DesktopArea.y2 - 118);
    }
    int16_t x2 = int16_t(x1 + 200), y2 = int16_t(y1 + 117);
    ClampToDesktop(x1, y1, x2, y2);
    ToolOptionsWindow = AddWindow(x1, y1, x2, y2, "Tool options", CloseBox | MinimizeBox | FloatingTool | ActiveTabOnly);
    if (ToolOptionsWindow == 0) return;
    BeginControlList();
    // The order of the pages is fixed by the tool numbers: this is page 1 for tool 3, and "Text"
    // is page 10 for tool 12. A tool without options still needs its page, or the later ones would
    // shift.
    Page("Selection");
    AddCheckBox(5, 25, &SelectionAntialiasing, "Selection antialiasing", 0);
    Page("Lasso");
    AddCheckBox(5, 25, &SelectionAntialiasing, "Selection antialiasing", 0);
    Page("Eraser");
    Label(50, 29, "Steps:");
    Label(50, 49, "Pressure:");
    AddSpinEdit(55, 25, 90, 42, &BrushSteps, 0, 32, 0);
    AddSpinEdit(55, 45, 90, 62, &BrushPressure, 1, 100, 0);
    AddCheckBox(5, 69, &EraserIgnorePressure, "Ignore eraser pressure", 0);
    Page("Brush");
    BrushControls();
    Page("Spray & Airbrush");
    BrushControls();
    Page("BrushFX");
    Label(50, 29, "Steps:");
    AddSpinEdit(55, 25, 90, 42, &BrushSteps, 0, 32, 0);
    AddCheckBox(5, 49, &PenIgnoreAlpha, "Ignore layer transparency", 0);
    Page("Fill can & Magic wand");
    AddCheckBox(5, 25, &FillIgnoreAlpha, "Ignore transparency", 0);
    Label(80, 45, "Fuzziness:");
    AddSpinEdit(85, 41, 120, 58, &FillFuzziness, 0, 64, 0);
    Page("Zoom");
    AddCheckBox(5, 25, &ZoomFitWindow, "Fit window size when zooming", 0);
    Page("Move");
    NoToolOptionsLabel();
    Page("Text");
    NoToolOptionsLabel();
    Page("Pan");
    NoToolOptionsLabel();
    Page("Gradient");
    AddCheckBox(5, 25, &GradientDrawEnds, "Draw areas outside gradient", 0);
    Page("Read color");
    NoToolOptionsLabel();
    Page("Line");
    DrawWithControls();
    Page("Bezier curve");
    DrawWithControls();
    Page("Circle");
    ShapeControls();
    Page("Polygon");
    ShapeControls();
    Page("Rectangle");
    ShapeControls();
    EndControlList(ToolOptionsWindow);
    // Can be set only now, as the table entry is known once AddWindow has returned a number.
    WindowTable[ToolOptionsWindow].CloseHandler = CloseToolOptions;
    DrawWindow(ToolOptionsWindow);
}

void CloseToolOptions() {
    if (ToolOptionsWindow != 0) RemoveWindow(ToolOptionsWindow);
}

void RedrawToolOptions() {
    const uint16_t n = ToolOptionsWindow;
    // A window that is closed or rolled up is skipped; it is painted from the current values when
    // shown again.
    if (n >= 1 && n <= MaxWindows && WindowTable[n].InUse && !WindowTable[n].RolledUp) DrawWindow(n);
}

// The item order gives the stored numbers, counted from 1: "ping pong" is GradientCycling 3 and
// "Brush" is ObjectDrawWith 1.
void InitToolOptionLists() {
    BuildList(g_cycleList, sizeof g_cycleList, {"none", "normal", "ping pong"});
    BuildList(g_drawWithList, sizeof g_drawWithList, {"Brush", "Brush FX", "Spray"});
    BuildList(g_channelList, sizeof g_channelList, {"Grayscale", "Red", "Green", "Blue"});
    GradientCycleList = g_cycleList;
    DrawWithList = g_drawWithList;
    ChannelList = g_channelList;
    ToolOptionsWindow = 0;
}

// Sets window numbers to 0 without closing anything, so it belongs at start-up, before the dialogs
// open.
void InitDialogDefaults() {
    BlendList();          // the layer types: item number = blend type
    ResetBrushFXList();   // the fifteen built-in brush effects
    InitToolSelection();  // PaintMode 1, no tool
    ActiveGradient = 1;
    ColorWindow = PickerWindow = 0;
    GradientWindow = GradientEditorWindow = 0;
    EditorStop = 1;
    DrawStopMarkers = 0;
    PickerChanged = 0;
    InitLayerWindow();
}
