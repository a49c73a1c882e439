// The Gradients window and the Gradient editor.
#include "paint/gradwin.h"

#include <algorithm>
#include <cmath>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/blendtab.h"
#include "image/checker.h"
#include "paint/colour.h"
#include "paint/gradient.h"

// Shows the gradient picker and the gradient editor and keeps both in step with the gradient list.
// The editor works through its painting: controls write into shared Editor fields, and
// PaintEditorBar moves those values into the gradient record, or reloads them when another
// gradient or stop was chosen. It tells the two cases apart by the selection noted in
// g_lastGradient and g_lastStop, so code that fills the fields itself must call
// NoteEditorSelection before the next redraw. Opening either window also installs
// ShowGradientChange as the notice through which gradient changes lead to redraws.
uint16_t GradientWindow = 0;
uint16_t GradientEditorWindow = 0;
WindowPosition GradientWindowPosition;

namespace {

int16_t g_lastGradient = -1, g_lastStop = -1;   // the selection the bar painter saw last

// The editor's numbers start at 1 and skip the first two list places, so editor gradient 1 is list
// entry 3. The range test comes first, which keeps a stale or zero number from indexing the list.
bool ValidEditorGradient(int e) { return e >= 1 && e + 2 <= GradientCount && GradientList[e + 2]; }

// The type cells' icons: a left-to-right ramp, rings from the centre, a cross.
void DrawTypeIcon(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int kind) {
    // Each kind yields t from 0 to 1, turned into a brightness from 40 to 255 with a little extra
    // blue. The cross takes the smaller distance to the two centre lines, so both lines are dark
    // and the corners bright.
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    const double cx = x1 + (w - 1) / 2.0, cy = y1 + (h - 1) / 2.0;
    for (int32_t y = y1; y <= y2; ++y)
        for (int32_t x = x1; x <= x2; ++x) {
            double t;
            // The max keeps a cell one pixel wide from dividing by zero.
            if (kind == 1) t = double(x - x1) / std::max(w - 1, 1);
            else if (kind == 2) t = std::min(1.0, std::hypot(x - cx, y - cy) / (w / 2.0));
            else t = std::min(1.0, std::min(std::abs(x - cx), std::abs(y - cy)) / (w / 4.0));
            const uint8_t v = ColorByte(NearestInt(40 + 215 * t));
            DitherX = x, DitherY = y;
            ScreenPutPixelClipped(x, y, ActiveMakeColor(v, v, uint8_t(std::min(255, v + 30))));
        }
}

}  // namespace

bool WindowShown(uint16_t n) {
    // Window number 0 means closed, so the range has to be tested before the table is indexed.
    return n >= 1 && n <= MaxWindows && WindowTable[n].InUse && !WindowTable[n].Minimized && !WindowTable[n].RolledUp;
}

// ---------------------------------------------------------------- Gradients window

void ShowGradientChange(uint8_t view) {
    if (view == GradientWindowView) RedrawGradientWindow();
    // Noting the selection first makes the coming redraw treat the fields as already loaded.
    // Otherwise PaintEditorBar would see a changed selection and could write the typed name into
    // the previously edited gradient.
    if (view == GradientEditorReload) NoteEditorSelection();
    if (view == GradientEditorView || view == GradientEditorReload) RedrawGradientEditor();
}

void OpenGradientWindow() {
    GradientNotice = ShowGradientChange;
    if (GradientWindow != 0) {
        // Being rolled up is tested ahead of being minimized, and each state has its own call to
        // bring the window back. No second window is created.
        if (WindowTable[GradientWindow].RolledUp) MinimizeWindow(GradientWindow);
        else if (WindowTable[GradientWindow].Minimized) RestoreWindow(GradientWindow);
        return;
    }
    int16_t x1, y1;
    // A saved coordinate of 0 counts as no saved place, so both have to be nonzero to be used.
    if (GradientWindowPosition.x != 0 && GradientWindowPosition.y != 0) {
        x1 = GradientWindowPosition.x, y1 = GradientWindowPosition.y;
    } else {
        x1 = int16_t(ScreenMaxX - 200), y1 = 204;
    }
    int16_t x2 = int16_t(x1 + 200), y2 = int16_t(y1 + 91);
    ClampToDesktop(x1, y1, x2, y2);
    GradientWindow = AddWindow(x1, y1, x2, y2, "Gradients", CloseBox | MinimizeBox | FloatingTool);
    if (GradientWindow == 0) return;
    BeginControlList();
    AddPaintArea(3, 3, 191, 70, PaintGradientWindow);
    AddDropDown(3, 22, 191, 39, GradientNames, &ActiveGradient);
    AddCommandButton(108, 46, 148, 63, "Swap", SwapGradientColors, 0);
    AddHint(108, 46, 148, 63, "Swap gradient colors.");
    AddCommandButton(151, 46, 191, 63, "Edit", OpenGradientEditor, 0);
    AddHint(151, 46, 191, 63, "Gradient editor and manager.");
    AddHint(3, 22, 191, 39, "Select gradient type");
    // The hints use window coordinates, while the click handler gets them relative to the area at
    // (3, 3): this cell's 8 to 30 is 5 to 27 there.
    AddHint(8, 44, 30, 66, "Linear gradient");
    AddHint(33, 44, 55, 66, "Circle gradient");
    AddHint(58, 44, 80, 66, "Cross gradient");
    AddClickArea(3, 3, 191, 70, GradientTypeClick);
    EndControlList(GradientWindow);
    WindowTable[GradientWindow].CloseHandler = CloseGradientWindow;
    DrawWindow(GradientWindow);
}

void CloseGradientWindow() {
    if (GradientWindow != 0) RemoveWindow(GradientWindow);
}

void PaintGradientWindow(int16_t x1, int16_t y1, int16_t x2, int16_t) {
    // The default gradients are set up before CurrentGradient is asked for one to draw.
    SetDefaultGradients();
    DrawSunkenField(x1, y1, x2, int16_t(y1 + 15));
    DrawCheckerboard(x1 + 2, y1 + 2, x2 - 2, y1 + 13);
    if (const GradientRecord* g = CurrentGradient()) {
        DrawStopMarkers = 0;
        DrawGradientBar(x1 + 2, y1 + 2, x2 - 2, y1 + 13, *g);
    }
    for (int k = 0; k < 3; ++k) {
        // The cells are 23 pixels wide and repeat every 25: the second spans x1 + 30 to x1 + 52,
        // the range GradientTypeClick tests for type 2.
        const int16_t cx1 = int16_t(x1 + 5 + 25 * k), cx2 = int16_t(x1 + 27 + 25 * k);
        const int16_t cy1 = int16_t(y1 + 41), cy2 = int16_t(y1 + 63);
        if (GradientType == k + 1) DrawPressedButton(cx1, cy1, cx2, cy2);
        else DrawButtonFace(cx1, cy1, cx2, cy2);
        // The icon moves one pixel down and right along with the pressed cell.
        const int32_t shift = GradientType == k + 1 ? 1 : 0;
        DrawTypeIcon(cx1 + 5 + shift, cy1 + 5 + shift, cx2 - 5 + shift, cy2 - 5 + shift, k + 1);
    }
}

void GradientTypeClick(int16_t x, int16_t y) {
    if (y >= 41 && y <= 63) {
        if (x >= 5 && x <= 27) GradientType = 1;
        else if (x >= 30 && x <= 52) GradientType = 2;
    }
    RedrawGradientWindow();
}

void RedrawGradientWindow() {
    if (WindowShown(GradientWindow)) DrawWindow(GradientWindow);
}

// ---------------------------------------------------------------- Gradient editor

void NoteEditorSelection() {
    // With nothing to edit, the first gradient that appears counts as a new selection.
    g_lastGradient = ValidEditorGradient(EditorGradient) ? EditorGradient : int16_t(-1);
    // The stop is noted even without a valid gradient; the -1 above already makes the next valid
    // one differ.
    g_lastStop = EditorStop;
}

void OpenGradientEditor() {
    GradientNotice = ShowGradientChange;
    if (GradientEditorWindow != 0) {
        if (WindowTable[GradientEditorWindow].Minimized || WindowTable[GradientEditorWindow].RolledUp)
            RestoreWindow(GradientEditorWindow);
        else
            ActivateWindow(GradientEditorWindow);
        return;
    }
    // ActiveGradient counts the two leading list entries that the editor leaves out: 5 opens
    // editor gradient 3, while 1 and 2 both open gradient 1.
    EditorGradient = int16_t(std::max(ActiveGradient - 2, 1));
    if (ValidEditorGradient(EditorGradient)) {
        const GradientRecord& g = *GradientList[EditorGradient + 2];
        if (EditorStop < 1 || EditorStop > g.StopCount) EditorStop = 1;
        EditorName = g.Name.View();
        const GradientStop& s = g.Stops[EditorStop - 1];
        EditorColor[0] = s.Red, EditorColor[1] = s.Green, EditorColor[2] = s.Blue, EditorColor[3] = s.Transparency;
    } else {
        EditorName = "";
    }
    // The fields were just loaded from this selection, so the first paint must not take it for a
    // new one.
    NoteEditorSelection();
    RebuildGradientNames();
    int16_t x1, y1, x2, y2;
    PlaceDialog(270, 180, x1, y1, x2, y2);
    GradientEditorWindow = AddWindow(x1, y1, x2, y2, "Gradient editor", CloseBox | MinimizeBox);
    if (GradientEditorWindow == 0) return;
    BeginControlList();
    AddClickArea(7, 44, 195, 52, DragGradientStop);
    AddPaintArea(5, 25, 197, 42, PaintEditorBar);
    AddPaintArea(59, 83, 184, 150, PaintEditorRamps);
    AddDropDown(5, 5, 197, 22, EditorGradientNames, &EditorGradient);
    AddCommandButton(202, 5, 260, 22, "OK", CloseGradientEditor, CtlBold);
    AddCommandButton(202, 30, 260, 47, "New", NewGradient, 0);
    AddHint(202, 30, 260, 47, "Create new gradient");
    AddCommandButton(202, 50, 260, 67, "Save", SaveGradient, 0);
    AddHint(202, 50, 260, 67, "Save current gradient to disk");
    AddCommandButton(202, 70, 260, 87, "Delete", DeleteGradient, 0);
    AddHint(202, 70, 260, 87, "Remove current gradient");
    AddCommandButton(202, 95, 260, 112, "New color", InsertGradientColor, 0);
    AddHint(202, 95, 260, 112, "Insert new color to gradient");
    AddCommandButton(202, 115, 260, 132, "Delete", DeleteGradientColor, 0);
    AddHint(202, 115, 260, 132, "Delete color from gradient");
    AddLabel(50, 60, "Name:", Window_TextColor, LabelRight);
    AddLabel(50, 80, "R:", Window_TextColor, LabelRight | CtlBold);
    AddLabel(50, 100, "G:", Window_TextColor, LabelRight | CtlBold);
    AddLabel(50, 120, "B:", Window_TextColor, LabelRight | CtlBold);
    AddLabel(50, 140, "Alpha:", Window_TextColor, LabelRight);
    AddEditField(55, 56, 188, 73, EditorName, 0);
    // The sliders write straight into EditorColor; the values reach the selected stop at the next
    // PaintEditorBar.
    for (int k = 0; k < 4; ++k) AddSlider(58, 185, int16_t(82 + 20 * k), &EditorColor[k], 0, 255);
    EndControlList(GradientEditorWindow);
    WindowTable[GradientEditorWindow].CloseHandler = CloseGradientEditor;
    DrawWindow(GradientEditorWindow);
}

void CloseGradientEditor() {
    if (GradientEditorWindow != 0) RemoveWindow(GradientEditorWindow);
    // The edited gradient may be the one shown in the Gradients window, so its bar is drawn again.
    RedrawGradientWindow();
}

void RedrawGradientEditor() {
    if (WindowShown(GradientEditorWindow)) DrawWindow(GradientEditorWindow);
}

void PaintEditorBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (ValidEditorGradient(EditorGradient)) {
        GradientRecord* g = GradientList[EditorGradient + 2];
        // Compared before anything below changes EditorStop, since the result chooses between
        // storing the typed name and loading new fields.
        const bool same = EditorGradient == g_lastGradient && EditorStop == g_lastStop;
        // 1. A new name typed into the field.
        if (same && EditorName.View() != g->Name.View()) {
            g->Name = EditorName.View();
            RebuildGradientNames();
        }
        // 2. Another gradient or stop chosen: the name goes to the one edited
        //    until now, the fields load from the new selection.
        if (!same) {
            if (EditorGradient != g_lastGradient) EditorStop = 1;
            // The former gradient may have been deleted since, so its number is checked again
            // before its record is touched.
            if (ValidEditorGradient(g_lastGradient) && g_lastGradient != EditorGradient &&
                EditorName.View() != GradientList[g_lastGradient + 2]->Name.View()) {
                GradientList[g_lastGradient + 2]->Name = EditorName.View();
                RebuildGradientNames();
            }
            if (EditorStop < 1 || EditorStop > g->StopCount) EditorStop = 1;
            EditorName = g->Name.View();
            const GradientStop& s = g->Stops[EditorStop - 1];
            EditorColor[0] = s.Red, EditorColor[1] = s.Green, EditorColor[2] = s.Blue;
            EditorColor[3] = s.Transparency;
            NoteEditorSelection();
        }
        // The stop count can shrink while the selection stays the same, so the stop is checked
        // here too before it indexes the array.
        if (EditorStop < 1 || EditorStop > g->StopCount) EditorStop = 1;
        // 3. The sliders into the selected stop.
        GradientStop& s = g->Stops[EditorStop - 1];
        // After a fresh load this writes back the values just read; otherwise it carries the
        // slider movement into the record.
        s.Red = ColorByte(EditorColor[0]);
        s.Green = ColorByte(EditorColor[1]);
        s.Blue = ColorByte(EditorColor[2]);
        s.Transparency = ColorByte(EditorColor[3]);
    }
    // 4. Frame, chessboard and the bar with its markers.
    DrawSunkenField(x1, y1, x2, y2);
    DrawCheckerboard(x1 + 2, y1 + 2, x2 - 2, y2 - 2);
    if (ValidEditorGradient(EditorGradient)) {
        // The flag is shared with the other users of DrawGradientBar, so it is raised for this
        // call and lowered again.
        DrawStopMarkers = 1;
        DrawGradientBar(x1 + 2, y1 + 2, x2 - 2, y2 - 2, *GradientList[EditorGradient + 2]);
        DrawStopMarkers = 0;
    }
}

void PaintEditorRamps(int16_t x1, int16_t y1, int16_t x2, int16_t) {
    const int c[3] = {ColorByte(EditorColor[0]), ColorByte(EditorColor[1]), ColorByte(EditorColor[2])};
    for (int32_t x = x1; x <= x2; ++x) {
        // Two levels per pixel: the column 50 pixels from the left shows the channel at 100. The
        // other two channels keep their slider values, so each band previews what moving that
        // slider would give.
        const int v = std::min(2 * (x - x1), 255);
        for (int ch = 0; ch < 3; ++ch) {
            int rgb[3] = {c[0], c[1], c[2]};
            rgb[ch] = v;
            for (int32_t y = y1 + 20 * ch; y < y1 + 20 * ch + 4; ++y) {
                DitherX = x, DitherY = y;
                ScreenPutPixelClipped(x, y, ActiveMakeColor(uint8_t(rgb[0]), uint8_t(rgb[1]), uint8_t(rgb[2])));
            }
        }
    }
    // The alpha ramp: the colour over the chessboard, clearer to the right.
    DrawCheckerboard(x1, y1 + 60, x2, y1 + 63);
    for (int32_t x = x1; x <= x2; ++x) {
        const int t = std::min(2 * (x - x1), 255);
        for (int32_t y = y1 + 60; y < y1 + 64; ++y) {
            uint8_t p[3];
            // The chessboard is read back from the screen as the backdrop, so it has to be drawn
            // before this loop.
            ColorToRgb(ScreenGetPixel(x, y), p[0], p[1], p[2]);
            uint8_t out[3];
            // The difference lies between -255 and 255; adding 255 turns it into a table index
            // from 0 to 510.
            for (int k = 0; k < 3; ++k) out[k] = uint8_t(p[k] + ProductTable[t][c[k] - p[k] + 255]);
            DitherX = x, DitherY = y;
            ScreenPutPixelClipped(x, y, ActiveMakeColor(out[0], out[1], out[2]));
        }
    }
}
