// The colour window and the Color picker dialog.
#include "paint/colourwin.h"

#include <algorithm>
#include <cstring>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "paint/colour.h"
#include "paint/gradient.h"
#include "paint/gradwin.h"
#include "paint/toolpal.h"

// Runs a colour window with three tabs and a larger picker dialog, both editing the shared
// ForegroundColor. Sliders and spin edits are bound straight to its components, so they change it
// without a call; click areas laid over them pass the change on to the other windows. The picker
// also offers CMYK and an HTML code, and its painter compares all three with copies from the last
// paint to find which one the user changed, then recomputes the others. Bars, squares and palette
// cells set the colour themselves and call RedrawColorViews. Painting and picking share the same
// colour functions, so a click takes the colour shown.
uint16_t ColorWindow = 0;
uint16_t PickerWindow = 0;
int16_t ColorWindowPage = 1;
int16_t PickerCMYK[4] = {0, 0, 0, 0};
// Set by PaintColorPicker when it finds a change and cleared by ColorPickerChanged, which redraws
// the other windows.
uint8_t PickerChanged = 0;
PStr<4> PickerPercent[4];
PStr<7> HtmlCode;
WindowPosition ColorWindowPosition, PickerWindowPosition;

namespace {

// What the picker's painter saw last, to tell which side the user changed.
uint8_t g_lastRgb[3] = {0, 0, 0};
// Compared as raw memory with PickerCMYK, so both must keep the same type and length.
int16_t g_lastCmyk[4] = {0, 0, 0, 0};
PStr<7> g_lastHtml;

void Put(int32_t x, int32_t y, int r, int g, int b) {
    // The dither position must be set before the colour is made, as the colour call receives no
    // position.
    DitherX = x, DitherY = y;
    ScreenPutPixelClipped(x, y, ActiveMakeColor(ColorByte(r), ColorByte(g), ColorByte(b)));
}

void SetForeground(const uint8_t c[3]) {
    ForegroundColor.Red = c[0];
    ForegroundColor.Green = c[1];
    ForegroundColor.Blue = c[2];
}

void ForegroundBytes(uint8_t c[3]) {
    c[0] = ColorByte(ForegroundColor.Red);
    c[1] = ColorByte(ForegroundColor.Green);
    c[2] = ColorByte(ForegroundColor.Blue);
}

// Returns -1 for any other character, which ParseHtmlCode takes as a refusal of the whole code.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The six phases of the hue walk: the channel that moves and its direction.
constexpr int PhaseChannel[6] = {1, 0, 2, 1, 0, 2};
// Read together with the table above: green up, red down, blue up, green down, red up, blue down.
// From pure red this passes yellow, green, cyan, blue and magenta, and returns to red.
constexpr int PhaseDirection[6] = {1, -1, 1, -1, 1, -1};

// Steps around the fully saturated hues, changing one channel at a time. Drawing and picking must
// use the same step size and number of advances to get the same colour.
struct HueWalker {
    int c[3] = {255, 0, 0};
    int phase = 0;
    int step;
    explicit HueWalker(int s) : step(s) {}
    void Advance() {
        // After a full circle the walker stays at red, so extra steps do no harm.
        if (phase >= 6) return;
        int& v = c[PhaseChannel[phase]];
        v += PhaseDirection[phase] * step;
        // A phase ends only when the channel passes its limit, which is then set exactly. With
        // step 8 the 32nd advance reaches 256 and becomes 255, so the circle takes 192 advances;
        // with step 12 a phase takes 22 and the circle 132.
        if (v > 255 || v < 0) {
            v = v > 255 ? 255 : 0;
            ++phase;
        }
    }
};

// Rebuilds the CMYK values and the HTML code from the foreground and copies all three into the
// last-seen values, so that the next paint finds no change.
void LoadPickerFromForeground() {
    uint8_t f[3];
    ForegroundBytes(f);
    uint8_t c, m, y, k;
    RgbToCmyk(f[0], f[1], f[2], c, m, y, k);
    PickerCMYK[0] = c, PickerCMYK[1] = m, PickerCMYK[2] = y, PickerCMYK[3] = k;
    std::memcpy(g_lastRgb, f, 3);
    std::memcpy(g_lastCmyk, PickerCMYK, sizeof g_lastCmyk);
    HtmlCode = FormatHtmlCode(f[0], f[1], f[2]).View();
    g_lastHtml = HtmlCode.View();
}

}  // namespace

void RedrawColorWindow() {
    if (WindowShown(ColorWindow)) DrawWindow(ColorWindow);
}

void RedrawPaletteTab() {
    if (WindowShown(ColorWindow) && ColorWindowPage == 2) DrawWindow(ColorWindow);
}

// Used after a pick has set the colour; drawing the picker also brings its CMYK values and HTML
// code into line.
void RedrawColorViews() {
    if (ActiveGradient < 3) RedrawGradientWindow();
    if (WindowShown(PickerWindow)) DrawWindow(PickerWindow);
    RedrawColorWindow();
    RedrawToolPalette();   // its swatches
}

// ---------------------------------------------------------------- colour window

void OpenColorWindow() {
    // Set before the early return, so later palette changes redraw the tab even if the window was
    // already there.
    PaletteNotice = RedrawPaletteTab;
    if (ColorWindow != 0) {
        if (WindowTable[ColorWindow].RolledUp) MinimizeWindow(ColorWindow);
        else if (WindowTable[ColorWindow].Minimized) RestoreWindow(ColorWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    // A saved place with either coordinate 0 counts as none.
    if (ColorWindowPosition.x != 0 && ColorWindowPosition.y != 0) {
        x1 = ColorWindowPosition.x, y1 = ColorWindowPosition.y;
        x2 = int16_t(x1 + 200), y2 = int16_t(y1 + 89);
    } else {
        // The default place is just below that of the Brushes window, which ends at row 111.
        x1 = int16_t(ScreenMaxX - 200), y1 = 113, x2 = int16_t(ScreenMaxX), y2 = 202;
    }
    ClampToDesktop(x1, y1, x2, y2);
    ColorWindow = AddWindow(x1, y1, x2, y2, "Color picker", CloseBox | MinimizeBox | FloatingTool | RightClicks);
    if (ColorWindow == 0) return;
    ColorWindowPage = 1;
    BeginControlList();
    AddTabPage("Color", &ColorWindowPage);
    AddPaintArea(0, 20, 194, 79, PaintColorTab);
    int16_t* channel[3] = {&ForegroundColor.Red, &ForegroundColor.Green, &ForegroundColor.Blue};
    // The sliders write straight into the foreground's components, and the spin edits below share
    // the same variables, so both show one value.
    for (int k = 0; k < 3; ++k) AddSlider(10, 139, int16_t(25 + 16 * k), channel[k], 0, 255);
    for (int k = 0; k < 3; ++k)
        AddSpinEdit(152, int16_t(20 + 16 * k), 190, int16_t(35 + 16 * k), channel[k], 0, 255, 0);
    // Covers the sliders and spin edits, so that a change made with them reaches the other
    // windows.
    AddClickArea(5, 18, 190, 71, ColorTabClick);
    AddTabPage("Palette", &ColorWindowPage);
    AddPaintArea(4, 24, 174, 64, PaintPalette);
    AddClickArea(4, 24, 174, 64, PaletteClick);
    AddHint(4, 24, 174, 64, "With right button click to menu");
    // Scrolls by whole rows of 17, not by single colours.
    AddScrollBar(179, 24, 192, 64, &PaletteScrollPos, 1, &PaletteScrollMax);
    AddTabPage("All colors", &ColorWindowPage);
    AddPaintArea(3, 22, 192, 65, DrawColorSpectrum);
    AddClickArea(3, 22, 192, 65, PickSpectrumColor);
    EndControlList(ColorWindow);
    WindowTable[ColorWindow].CloseHandler = CloseColorWindow;
    DrawWindow(ColorWindow);
}

void CloseColorWindow() {
    if (ColorWindow != 0) RemoveWindow(ColorWindow);
}

void PaintColorTab(int16_t x1, int16_t y1, int16_t, int16_t) {
    // Client (10, 25 + 16k) is the k-th slider; the ramps run 128 pixels below it.
    const int32_t ox = x1, oy = y1 - 20;
    // The components are read once, so all three ramps start from the same colour.
    const int f[3] = {ForegroundColor.Red, ForegroundColor.Green, ForegroundColor.Blue};
    for (int k = 0; k < 3; ++k)
        for (int32_t x = 0; x < 128; ++x)
            for (int32_t y = 0; y < 4; ++y) {
                int c[3] = {f[0], f[1], f[2]};
                // Only this slider's channel varies, from 0 to 254, so the ramp shows what moving
                // the slider would give with the other two unchanged.
                c[k] = 2 * x;
                Put(ox + 11 + x, oy + 25 + 16 * k + 6 + y, c[0], c[1], c[2]);
            }
}

// Called after the controls have changed the foreground. It redraws the other windows but not the
// colour window itself, unlike RedrawColorViews.
void ColorTabClick(int16_t, int16_t) {
    if (ActiveGradient < 3) RedrawGradientWindow();
    if (WindowShown(PickerWindow)) DrawWindow(PickerWindow);
    RedrawToolPalette();
}

void PaintPalette(int16_t x1, int16_t y1, int16_t, int16_t) {
    for (int row = 0; row < 4; ++row)
        for (int col = 0; col < PaletteRowLength; ++col) {
            // Cells are 10 pixels apart but outlined 11 wide, so neighbours share a line and the
            // colour fills the 9 pixels between.
            const int32_t cx = x1 + 10 * col, cy = y1 + 10 * row;
            DrawRectOutline(cx, cy, cx + 10, cy + 10, Window_TextColor);
            // With scroll position 3, row 1 and column 4 the index is 2 * 17 + 1 + 17 + 4 = 56.
            // PaletteClick must use the same formula.
            const int index = (PaletteScrollPos - 1) * PaletteRowLength + 1 + PaletteRowLength * row + col;
            if (index >= 1 && index <= PaletteCount) {
                const uint8_t* c = PaletteColors[index];
                ScreenFillRectClipped(cx + 1, cy + 1, cx + 9, cy + 9, ActiveMakeColor(c[0], c[1], c[2]));
            }
        }
}

void PaletteClick(int16_t x, int16_t y) {
    // Multiples of 10 are grid lines and belong to no cell.
    if (x < 0 || y < 0 || x % 10 == 0 || y % 10 == 0) return;
    const int col = x / 10, row = y / 10;
    if (col >= PaletteRowLength || row >= 4) return;
    const int index = (PaletteScrollPos - 1) * PaletteRowLength + 1 + PaletteRowLength * row + col;
    // The first empty cell, count + 1, is let through because the menu can insert there.
    if (index < 1 || index > PaletteCount + 1) return;
    const bool colour = index <= PaletteCount;
    if (MouseButtons & RightButton) {
        uint8_t list[512];
        uint8_t* p = list;
        const uint8_t* end = list + sizeof list;
        // Items that need an existing colour are disabled on the empty cell; the insert items stay
        // available.
        const uint16_t onColour = colour ? MenuNormal : MenuDisabled;
        AddMenuItem(p, "Set as foreground", onColour, end);
        AddMenuItem(p, "Set as background", onColour, end);
        AddMenuItem(p, "", MenuSeparator, end);
        AddMenuItem(p, "Insert foreground", MenuNormal, end);
        AddMenuItem(p, "Insert background", MenuNormal, end);
        AddMenuItem(p, "Insert gradient", MenuNormal, end);
        AddMenuItem(p, "", MenuSeparator, end);
        AddMenuItem(p, "Delete color", onColour, end);
        AddMenuItem(p, "Delete line", onColour, end);
        AddMenuItem(p, "", MenuSeparator, end);
        AddMenuItem(p, "Load palette", MenuDisabled, end);
        int16_t choice = 0;
        RunPopupMenu(int16_t(MouseX), int16_t(MouseY), list, choice);
        // On the empty cell this points at entry 1 only to stay inside the array; the cases that
        // read it test colour first.
        const uint8_t* c = PaletteColors[colour ? index : 1];
        // The numbers count separators as items: after the two "Set" items and a separator,
        // "Insert foreground" is 4, and "Delete color" is 8.
        switch (choice) {
            case 1:
                if (colour) ForegroundColor = {c[0], c[1], c[2]};
                break;
            case 2:
                if (colour) BackgroundColor = {c[0], c[1], c[2]};
                break;
            case 4:
                InsertPaletteColor(index, ColorByte(ForegroundColor.Red), ColorByte(ForegroundColor.Green),
                                   ColorByte(ForegroundColor.Blue));
                break;
            case 5:
                InsertPaletteColor(index, ColorByte(BackgroundColor.Red), ColorByte(BackgroundColor.Green),
                                   ColorByte(BackgroundColor.Blue));
                break;
            case 6: InsertPaletteGradient(index); break;
            case 8: DeletePaletteColor(index); break;
            case 9:
                // The rest moves down after each delete, so the same index is deleted up to 17
                // times, starting at the clicked cell. The loop ends early when no colour is left
                // there.
                for (int k = 0; k < PaletteRowLength; ++k)
                    if (!DeletePaletteColor(index)) break;
                break;
            // Closing the menu without a choice leaves 0 and redraws nothing.
            default: return;
        }
        RedrawColorViews();
        return;
    }
    // The cell after the last colour holds no colour to take.
    if (!colour) return;
    const uint8_t* c = PaletteColors[index];
    ForegroundColor = {c[0], c[1], c[2]};
    RedrawColorViews();
}

// One walk serves both drawing and picking: the hue changes from column to column, and each column
// runs from white at the top through the pure hue to black at the bottom.
void SpectrumWalk(int32_t x1, int32_t y1, int32_t x2, int32_t y2, bool draw, int32_t px, int32_t py, uint8_t out[3]) {
    // The row of the pure hue. For rows 0 to 43 it is 22, with 22 steps up to white at row 0 and
    // 21 down to black at row 43.
    const int32_t c = y1 + (y2 - y1 + 1) / 2;
    // The minimum of 1 here and below avoids a division by 0 in a very flat rectangle.
    const int32_t half = std::max<int32_t>((y2 - y1 + 1) / 2, 1);
    const int32_t down = std::max<int32_t>(y2 - c, 1);
    HueWalker hue(8);
    // Stays black if the wanted point is outside the rectangle.
    out[0] = out[1] = out[2] = 0;
    for (int32_t x = x1; x <= x2; ++x) {
        // A pick computes only its own column.
        if (draw || x == px) {
            for (int32_t y = y1; y <= y2; ++y) {
                double v[3];
                for (int k = 0; k < 3; ++k) {
                    const double ch = hue.c[k];
                    if (y >= c) v[k] = std::max(0.0, ch - (y - c) * ch / down);
                    else v[k] = std::min(255.0, ch + (c - y) * (255 - ch) / half);
                }
                const uint8_t r = ColorByte(NearestInt(v[0])), g = ColorByte(NearestInt(v[1])),
                              b = ColorByte(NearestInt(v[2]));
                if (draw) {
                    DitherX = x, DitherY = y;
                    ScreenPutPixel(x, y, ActiveMakeColor(r, g, b));
                }
                if (x == px && y == py) out[0] = r, out[1] = g, out[2] = b;
            }
        }
        // Runs for skipped columns too, since each hue follows from the one before.
        hue.Advance();
    }
}

void DrawColorSpectrum(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawSunkenField(int16_t(x1 - 1), int16_t(y1 - 1), int16_t(x2 + 1), int16_t(y2 + 1));
    uint8_t unused[3];
    SpectrumWalk(x1, y1, x2, y2, true, -1, -1, unused);
}

void PickSpectrumColor(int16_t x, int16_t y) {
    uint8_t c[3];
    // 190 by 44 is the size of the tab's spectrum area. The walk must use that same size, or the
    // rows would be split differently from the drawing. Clamping gives a position past the edge
    // the nearest colour.
    SpectrumWalk(0, 0, 189, 43, false, std::clamp<int32_t>(x, 0, 189), std::clamp<int32_t>(y, 0, 43), c);
    SetForeground(c);
    RedrawColorViews();
}

// ---------------------------------------------------------------- Color picker dialog

void HueWalkColor(int steps, int stepSize, uint8_t out[3]) {
    // Repeats the walk from red, so n steps give the colour of the bar's column n, counted from 0.
    HueWalker hue(stepSize);
    for (int i = 0; i < steps; ++i) hue.Advance();
    for (int k = 0; k < 3; ++k) out[k] = uint8_t(hue.c[k]);
}

void ShadeColor(int x, int y, uint8_t out[3]) {
    uint8_t f[3];
    ForegroundBytes(f);
    for (int k = 0; k < 3; ++k) {
        // Darkens the foreground going down, then blends it toward white going right, so the top
        // left corner is the foreground itself. A channel of 200 at (64, 64) first becomes 100,
        // then 100 + 64 * 155 / 128 = 177.5, rounded to 178.
        const double s = f[k] - y * double(f[k]) / 128;
        out[k] = ColorByte(NearestInt(s + x * (255 - s) / 128));
    }
}

ShortString FormatHtmlCode(uint8_t r, uint8_t g, uint8_t b) {
    static const char hex[] = "0123456789ABCDEF";
    // Each byte gives its high digit, then its low one: 255, 128, 0 becomes #FF8000.
    char text[8] = {'#', hex[r >> 4], hex[r & 15], hex[g >> 4], hex[g & 15], hex[b >> 4], hex[b & 15], 0};
    return ShortString(std::string_view(text, 7));
}

bool ParseHtmlCode(std::string_view text, uint8_t& r, uint8_t& g, uint8_t& b) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    // The # is optional. What is left must be exactly six or three hex digits.
    if (!text.empty() && text.front() == '#') text.remove_prefix(1);
    int d[6];
    if (text.size() == 6) {
        // The outputs are written only after all digits have passed, so a refused code leaves them
        // untouched.
        for (int i = 0; i < 6; ++i)
            if ((d[i] = HexDigit(text[size_t(i)])) < 0) return false;
        r = uint8_t(d[0] * 16 + d[1]), g = uint8_t(d[2] * 16 + d[3]), b = uint8_t(d[4] * 16 + d[5]);
        return true;
    }
    if (text.size() == 3) {
        for (int i = 0; i < 3; ++i)
            if ((d[i] = HexDigit(text[size_t(i)])) < 0) return false;
        // Times 17 doubles a digit: F gives 255 and 8 gives 136, so #F80 means the same as
        // #FF8800.
        r = uint8_t(d[0] * 17), g = uint8_t(d[1] * 17), b = uint8_t(d[2] * 17);
        return true;
    }
    return false;
}

void OpenPickerWindow() {
    if (PickerWindow != 0) {
        if (WindowTable[PickerWindow].Minimized || WindowTable[PickerWindow].RolledUp) RestoreWindow(PickerWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    if (PickerWindowPosition.x != 0 && PickerWindowPosition.y != 0) {
        x1 = PickerWindowPosition.x, y1 = PickerWindowPosition.y;
        // Gives the same 300 by 223 size that PlaceDialog is asked for below.
        x2 = int16_t(x1 + 299), y2 = int16_t(y1 + 222);
        ClampToDesktop(x1, y1, x2, y2);
    } else {
        PlaceDialog(300, 223, x1, y1, x2, y2);
    }
    PickerWindow = AddWindow(x1, y1, x2, y2, "Color picker", CloseBox | MinimizeBox);
    if (PickerWindow == 0) return;
    // Must run before the window is drawn: without matching last-seen copies the first paint would
    // take old values for a change by the user.
    LoadPickerFromForeground();
    BeginControlList();
    // The areas match what PaintColorPicker draws: 128 by 12 pixels for the hue bar and 128 by 128
    // for the shades. A click position is therefore directly a step or a shade coordinate.
    AddClickArea(8, 24, 135, 35, PickHueBarColor);
    AddClickArea(8, 44, 135, 171, PickShadeColor);
    AddPaintArea(2, 2, -3, -3, PaintColorPicker);
    const uint32_t text = Window_TextColor;
    AddLabel(288, 5, "RGB", text, CtlBold | LabelRight);
    AddLabel(288, 84, "CMYK", text, CtlBold | LabelRight);
    const char* rgbNames[3] = {"R:", "G:", "B:"};
    for (int k = 0; k < 3; ++k) AddLabel(162, int16_t(21 + 20 * k), rgbNames[k], text, LabelRight);
    const char* cmykNames[4] = {"C:", "M:", "Y:", "K:"};
    for (int k = 0; k < 4; ++k) AddLabel(162, int16_t(100 + 20 * k), cmykNames[k], text, LabelRight);
    int16_t* channel[3] = {&ForegroundColor.Red, &ForegroundColor.Green, &ForegroundColor.Blue};
    for (int k = 0; k < 3; ++k) {
        AddSlider(169, 245, int16_t(23 + 20 * k), channel[k], 0, 255);
        AddSpinEdit(253, int16_t(17 + 20 * k), 288, int16_t(34 + 20 * k), channel[k], 0, 255, 0);
    }
    for (int k = 0; k < 4; ++k) {
        AddSlider(169, 245, int16_t(102 + 20 * k), &PickerCMYK[k], 0, 255);
        // Disabled because the percentages are only shown; the painter writes them from
        // PickerCMYK.
        AddEditField(253, int16_t(96 + 20 * k), 288, int16_t(113 + 20 * k), PickerPercent[k], CtlDisabled);
    }
    // Covers the RGB and CMYK controls. A second area over the HTML field calls the same function,
    // so each kind of edit reaches the other windows.
    AddClickArea(164, 17, 288, 173, ColorPickerChanged);
    AddSeparatorLine(5, 293, 178);
    AddLabel(75, 186, "HTML Code:", text, LabelRight);
    // A code typed here becomes the foreground colour.
    AddEditField(80, 182, 137, 199, HtmlCode, 0);
    AddClickArea(80, 182, 137, 199, ColorPickerChanged);
    AddCommandButton(238, 182, 288, 199, "Close", CloseColorPicker, 0);
    EndControlList(PickerWindow);
    WindowTable[PickerWindow].CloseHandler = CloseColorPicker;
    DrawWindow(PickerWindow);
}

void CloseColorPicker() {
    if (PickerWindow != 0) RemoveWindow(PickerWindow);
}

// Besides drawing, this is where edits are noticed and the three notations brought into line, so
// it must run after a control has changed a value and before ColorPickerChanged.
void PaintColorPicker(int16_t x1, int16_t y1, int16_t, int16_t) {
    const int32_t ox = x1 - 2, oy = y1 - 2;   // the client origin
    uint8_t f[3];
    // A code typed into the HTML field counts as a change of the RGB side.
    if (HtmlCode.View() != g_lastHtml.View()) {
        uint8_t r, g, b;
        // A code that cannot be read changes no colour, and the field is rewritten from the
        // foreground further down.
        if (ParseHtmlCode(HtmlCode.View(), r, g, b)) {
            const uint8_t c[3] = {r, g, b};
            SetForeground(c);
        }
    }
    ForegroundBytes(f);
    // RGB is tested before CMYK, so it wins if both differ. A valid HTML code has already changed
    // the foreground and is handled here as well.
    if (std::memcmp(f, g_lastRgb, 3) != 0) {
        LoadPickerFromForeground();
        PickerChanged = 1;
    } else if (std::memcmp(PickerCMYK, g_lastCmyk, sizeof g_lastCmyk) != 0) {
        uint8_t c[3];
        CmykToRgb(ColorByte(PickerCMYK[0]), ColorByte(PickerCMYK[1]), ColorByte(PickerCMYK[2]),
                  ColorByte(PickerCMYK[3]), c[0], c[1], c[2]);
        SetForeground(c);
        // Stores the converted colour as seen. Otherwise the next paint would take it for an RGB
        // edit and recompute the CMYK values, moving the sliders the user had just set.
        std::memcpy(g_lastRgb, c, 3);
        std::memcpy(g_lastCmyk, PickerCMYK, sizeof g_lastCmyk);
        PickerChanged = 1;
    }
    // Read again, as the CMYK branch may have changed the foreground.
    ForegroundBytes(f);
    // 128 shows as 50% and 255 as 100%.
    for (int k = 0; k < 4; ++k)
        PickerPercent[k] = std::to_string(NearestInt(ColorByte(PickerCMYK[k]) / 2.55)) + "%";
    HtmlCode = FormatHtmlCode(f[0], f[1], f[2]).View();
    // Remembers the text just written, so that only typing makes the two differ.
    g_lastHtml = HtmlCode.View();

    // Ramps under the sliders: pure red, green and blue, then white toward C, M, Y and K.
    for (int j = 0; j < 75; ++j) {
        // Spreads 0..255 over the 75 pixels: the first gives 0 and the last, 74, gives 255.
        const int v = NearestInt(j * 255.0 / 74);
        for (int y = 0; y < 3; ++y) {
            const int32_t px = ox + 170 + j;
            Put(px, oy + 29 + y, v, 0, 0);
            Put(px, oy + 49 + y, 0, v, 0);
            Put(px, oy + 69 + y, 0, 0, v);
            Put(px, oy + 108 + y, 255 - v, 255, 255);
            Put(px, oy + 128 + y, 255, 255 - v, 255);
            Put(px, oy + 148 + y, 255, 255, 255 - v);
            Put(px, oy + 168 + y, 255 - v, 255 - v, 255 - v);
        }
    }
    DrawString(int16_t(ox + 8), int16_t(oy + 6), "Please choose color...", Window_TextColor);
    DrawSunkenField(int16_t(ox + 6), int16_t(oy + 22), int16_t(ox + 137), int16_t(oy + 37));
    // Step 12 must match the one in PickHueBarColor. At 22 columns per phase, the 128 columns come
    // just short of the full circle of 132.
    HueWalker hue(12);
    for (int x = 0; x < 128; ++x) {
        for (int y = 0; y < 12; ++y) Put(ox + 8 + x, oy + 24 + y, hue.c[0], hue.c[1], hue.c[2]);
        hue.Advance();
    }
    DrawSunkenField(int16_t(ox + 6), int16_t(oy + 42), int16_t(ox + 137), int16_t(oy + 173));
    // The whole square is recomputed at each paint because it depends on the foreground, which any
    // control may have changed.
    for (int y = 0; y < 128; ++y)
        for (int x = 0; x < 128; ++x) {
            uint8_t c[3];
            ShadeColor(x, y, c);
            Put(ox + 8 + x, oy + 44 + y, c[0], c[1], c[2]);
        }
}

void ColorPickerChanged(int16_t, int16_t) {
    // Without a change found by the painter, a click on the controls costs no redraws.
    if (!PickerChanged) return;
    // Cleared first, so each change is passed on once. The picker is not redrawn here, having just
    // painted itself.
    PickerChanged = 0;
    RedrawColorWindow();
    if (ActiveGradient < 3) RedrawGradientWindow();
    RedrawToolPalette();
}

void PickHueBarColor(int16_t x, int16_t) {
    uint8_t c[3];
    // The column under the pointer is the number of steps; positions outside the bar take its
    // first or last colour.
    HueWalkColor(std::clamp<int>(x, 0, 127), 12, c);
    SetForeground(c);
    RedrawColorViews();
}

void PickShadeColor(int16_t x, int16_t y) {
    uint8_t c[3];
    // The square is built from the foreground, so after a pick it is redrawn around the new
    // colour, and the same point then gives a different shade.
    ShadeColor(std::clamp<int>(x, 0, 127), std::clamp<int>(y, 0, 127), c);
    SetForeground(c);
    RedrawColorViews();
}
