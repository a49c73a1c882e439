// Colour-range selection. The dialog keeps the image composited in 32 bits for as long
// as it is open: the preview and the selection both read that copy, never the view.
#include "image/colrange.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"

// Gathers picked colours and selects the image's pixels that lie close enough to one of them.
// Opening the dialog renders the image into ColorRangeBuffer and binds the controls to the globals
// here by address. Picking, removing and highlighting change the list and redraw the window. The
// preview and the final selection put the buffer's pixels through the same test, ColorRangeLevel,
// so they agree on what matches. Each way out of the dialog must free the buffer, while the picked
// colours and the fuzziness stay for the next time.
PickedColorList PickedColors{};
int16_t ColorFuzziness = 15;
int16_t ColorRangeMode = 1;
uint16_t ColorRangeWindow = 0;
uint16_t ColorRangeImage = 0;
BlockHandle ColorRangeBuffer = 0;
uint8_t ColorRangeModeList[96];

namespace {

int16_t SwatchScrollMax = 0;                  // the scroll bar's maximum, count - 10

// The mean of the three channel differences, cut to a whole number: 10, 4 and 3 give 17 / 3 = 5.
int32_t Distance(const PickedColor& c, uint8_t r, uint8_t g, uint8_t b) {
    return (std::abs(r - c.R) + std::abs(g - c.G) + std::abs(b - c.B)) / 3;
}

// The composite's pixels when the buffer still matches the image's size.
const uint8_t* Composite(int32_t& w, int32_t& h) {
    if (!ImageOpen(ColorRangeImage)) return nullptr;
    const ImageSlot& s = Img(ColorRangeImage);
    w = s.Width, h = s.Height;
    const BlockHandle b = ColorRangeBuffer;
    // The handle is checked against the block table before its memory is used; callers must be
    // ready for null.
    if (b < 1 || b > MaxBlocks || !BlockTable[b].inUse || !BlockTable[b].memory) return nullptr;
    // Computed in 64 bits. A block smaller than the image's present size would be read past its
    // end.
    if (int64_t(BlockTable[b].size) < int64_t(w) * h * 4) return nullptr;
    return static_cast<const uint8_t*>(BlockTable[b].memory);
}

// Works without a buffer too, as the opening of the dialog needs. The handle is zeroed, so a
// second call frees nothing.
void FreeComposite() {
    if (ColorRangeBuffer != 0) FreeBlock(ColorRangeBuffer);
    ColorRangeBuffer = 0;
    KeepBlockFromSweep(&ColorRangeBuffer, false);
}

void CloseDialog() {
    RemoveWindow(ColorRangeWindow);
    FreeComposite();
}

void Redraw() {
    if (ColorRangeWindow != 0 && WindowTable[ColorRangeWindow].InUse) DrawWindow(ColorRangeWindow);
}

}  // namespace

void InitColorRange() {
    PickedColors = {};
    ColorFuzziness = 15;
    ColorRangeMode = 1;
    ColorRangeWindow = 0;
    ColorRangeImage = 0;
    ColorRangeBuffer = 0;
    uint8_t* pos = ColorRangeModeList;
    const uint8_t* end = ColorRangeModeList + sizeof ColorRangeModeList;
    // The order of the items gives the values of ColorRangeMode, 1 to 4, which
    // CreateColorRangeSelection tests by number.
    AddMenuItem(pos, "Create new", MenuNormal, end);
    AddMenuItem(pos, "Add to existing", MenuNormal, end);
    AddMenuItem(pos, "Substract", MenuNormal, end);
    AddMenuItem(pos, "Invert", MenuNormal, end);
}

// Returns false, with the list unchanged, when it is full or already has the colour; the caller
// redraws only on true.
bool AddPickedColor(uint8_t r, uint8_t g, uint8_t b) {
    PickedColorList& p = PickedColors;
    if (p.Count >= MaxPickedColors) return false;
    for (int i = 1; i <= p.Count; ++i)
        if (p.Entry(i).R == r && p.Entry(i).G == g && p.Entry(i).B == b) return false;
    ++p.Count;
    p.Entry(p.Count) = {r, g, b, 0};
    // The highlight moves on one step, held within the count; with nothing highlighted, the first
    // pick highlights entry 1.
    p.Highlighted = int16_t(std::min<int>(p.Highlighted + 1, p.Count));
    // Ten swatches are visible, so this brings the newest into the last one: 13 colours give
    // scroll 3, showing 4 to 13.
    if (p.Count > 10) p.Scroll = int16_t(p.Count - 10);
    return true;
}

bool MatchPickedColor(uint8_t r, uint8_t g, uint8_t b) {
    uint8_t level;
    return ColorRangeLevel(r, g, b, level);
}

// The first listed colour within the fuzziness decides, not the nearest, so the order of the list
// can affect the level. On false the level is left unset.
bool ColorRangeLevel(uint8_t r, uint8_t g, uint8_t b, uint8_t& level) {
    const int32_t fuzz = std::clamp<int16_t>(ColorFuzziness, 0, 127);
    for (int i = 1; i <= std::min<int>(PickedColors.Count, MaxPickedColors); ++i) {
        const int32_t d = Distance(PickedColors.Entry(i), r, g, b);
        if (d > fuzz) continue;
        // Handled apart to avoid dividing by zero. Because the distance is cut to a whole number,
        // channel differences that add up to 2 still count as a match.
        if (fuzz == 0) {
            level = 255;
        } else {
            const long double q = 255.0L / fuzz;
            // The level falls evenly with distance: at fuzziness 15, distance 0 gives 255,
            // distance 5 gives 255 - 85 = 170 and distance 15 gives 0.
            level = uint8_t(std::clamp<long>(255 - std::lrint(static_cast<double>(q * d)), 0, 255));
        }
        return true;
    }
    return false;
}

void ShowColorRangeDialog(uint16_t image) {
    // There is one dialog at a time, as its state is global; a second call only brings the open
    // window forward.
    if (ColorRangeWindow != 0 && WindowTable[ColorRangeWindow].InUse) {
        ActivateWindow(ColorRangeWindow);
        return;
    }
    if (!ImageOpen(image)) return;
    const ImageSlot& s = Img(image);
    const int32_t w = s.Width, h = s.Height;
    if (w < 1 || h < 1 || w > MaxImageSide || h > MaxImageSide) return;
    ColorRangeImage = image;
    FreeComposite();
    AllocBlock(ColorRangeBuffer, w * h * 4);
    KeepBlockFromSweep(&ColorRangeBuffer);
    // Sends one render into the buffer instead of the view. Both switches must be reset at once,
    // or later renders would go there too. The image is invalidated before, so that all of it is
    // composed, and again after, for the view's own next render.
    RenderBuffer = ColorRangeBuffer;
    RenderToMemory = 1;
    InvalidateImage(image);
    RenderImage(image);
    RenderToMemory = 0;
    RenderBuffer = 0;
    InvalidateImage(image);
    ColorRangeMode = 1;
    int16_t x1, y1, x2, y2;
    PlaceDialog(300, 283, x1, y1, x2, y2);
    ColorRangeWindow = AddWindow(x1, y1, x2, y2, "Select color range", CloseBox | Modal);
    if (ColorRangeWindow == 0) {
        FreeComposite();
        return;
    }
    // The close box takes the same path as Cancel, so the buffer is freed there as well.
    WindowTable[ColorRangeWindow].CloseHandler = CancelColorRange;
    SwatchScrollMax = int16_t(std::max(PickedColors.Count - 10, 0));
    BeginControlList();
    AddGroupBox(5, 6, 290, 90, "Selected colors");
    AddLabel(70, 24, "Fuzziness:", TextColor, LabelRight);
    // The slider and the disabled field beside it share ColorFuzziness by address, so the field
    // shows what the slider sets.
    AddSlider(78, 178, 26, &ColorFuzziness, 0, 127);
    AddEditField(186, 20, 215, 37, &ColorFuzziness, EditInt16 | CtlDisabled);
    AddPaintArea(15, 45, 215, 65, DrawColorSwatches);
    AddClickArea(15, 45, 215, 65, SelectColorSwatch);
    AddScrollBar(10, 70, 220, 83, &PickedColors.Scroll, 0, &SwatchScrollMax);
    AddLabel(255, 20, "R:", TextColor, LabelRight | CtlBold);
    AddLabel(255, 35, "G:", TextColor, LabelRight | CtlBold);
    AddLabel(255, 50, "B:", TextColor, LabelRight | CtlBold);
    AddPaintArea(260, 20, 290, 65, DrawPickedRgb);
    AddCommandButton(228, 68, 285, 85, "Remove", RemovePickedColor, 0);
    AddPaintArea(10, 95, 220, 230, DrawColorRangePreview);
    AddCommandButton(225, 95, 290, 112, "OK", CreateColorRangeSelection, CtlBold);
    AddCommandButton(225, 115, 290, 132, "Cancel", CancelColorRange, 0);
    AddCommandButton(225, 213, 242, 230, "+", PickScreenColor, 0);
    AddSeparatorLine(0, 293, 234);
    AddLabel(50, 244, "Selection:", TextColor, LabelRight);
    AddDropDown(55, 240, 155, 257, ColorRangeModeList, &ColorRangeMode);
    EndControlList(ColorRangeWindow);
    WindowTable[ColorRangeWindow].FocusedButton = 2;
    DrawWindow(ColorRangeWindow);
}

void CancelColorRange() { CloseDialog(); }

void CreateColorRangeSelection() {
    const uint16_t image = ColorRangeImage;
    int32_t w = 0, h = 0;
    // The pointer outlives the window, but only until FreeComposite. From here on each early
    // return has to free the buffer itself.
    const uint8_t* px = Composite(w, h);
    RemoveWindow(ColorRangeWindow);
    if (PickedColors.Count == 0) {
        FreeComposite();
        ShowMessage(NoPickedColorsText);
        return;
    }
    if (!px) {
        FreeComposite();
        return;
    }
    ImageSlot& s = Img(image);
    const int16_t mode = std::clamp<int16_t>(ColorRangeMode, 1, 4);
    // A selection with nothing selected counts as none for the modes that change it.
    bool empty = s.HasSelection != 1;
    if (!empty) {
        int32_t bx1, by1, bx2, by2;
        GetSelectionBounds(image, bx1, by1, bx2, by2);
        empty = bx1 > bx2 || by1 > by2;
    }
    if (empty && mode != 1) {
        FreeComposite();
        ShowMessage(NeedSelectionText);
        return;
    }
    if (s.HasSelection != 1) {
        if (mode != 1) {
            FreeComposite();
            ShowMessage(NeedSelectionText);
            return;
        }
        // The new mask has the image's size, starts at its origin and is zeroed, so that pixels
        // without a match stay unselected.
        BlockHandle b = 0;
        AllocBlock(b, w * h);
        if (BlockTable[b].memory) std::memset(BlockTable[b].memory, 0, size_t(w) * h);
        s.SelectionBlock = b;
        s.SelectionWidth = w, s.SelectionHeight = h, s.SelectionX = 0, s.SelectionY = 0;
        s.HasSelection = 1;
    } else if (mode == 1) {
        // Creating anew over an existing selection keeps its block and position and sets the whole
        // mask to level 0.
        const int32_t mw = s.SelectionWidth, mh = s.SelectionHeight;
        ModifySelectionRect(image, 0, 0, mw - 1, mh - 1, 0, 1);
    }
    BeginProgress("Creating selection");
    for (int32_t y = 0; y < h; ++y) {
        ShowProgress(y, h);
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t* p = px + (int64_t(y) * w + x) * 4;
            uint8_t level;
            if (!ColorRangeLevel(p[0], p[1], p[2], level)) continue;
            // Create and add share this path, since for create the mask was emptied beforehand.
            if (mode <= 2) {
                AddSelectionPixel(image, x, y, level);
                continue;
            }
            // Levels are set through the mask's own coordinates.
            const int32_t mx = x - s.SelectionX, my = y - s.SelectionY;
            const uint8_t old = GetSelectionPixel(image, x, y);
            // Subtracting clears a matching pixel whatever its level. Inverting turns a nonzero
            // level into 0 and 0 into 255, so the graded level matters only to the first two
            // modes.
            const uint8_t now = mode == 3 ? 0 : (old == 0 ? 255 : 0);
            ModifySelectionRect(image, mx, my, mx, my, now, 1);
        }
    }
    EndProgress();
    // Freed only now, after the last read through px.
    FreeComposite();
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}

// Collects colours from anywhere on the screen until the right button is pressed. Both buttons
// start as held, so the click that started the picking is not taken as a pick.
void PickScreenColor() {
    SetPointerShape(4);
    // Presses are told by the change of the buttons between polls, both read from one
    // poll: a quick click's press and release come in consecutive polls.
    bool leftWas = true, rightWas = true;
    for (;;) {
        while (KeyPressed()) ReadKey();
        const bool left = MouseButtonDown(LeftButton);
        const bool right = (MouseButtons & RightButton) != 0;
        const bool rightPress = right && !rightWas, leftPress = left && !leftWas;
        leftWas = left, rightWas = right;
        if (rightPress) break;
        if (!leftPress) {
            RestForInput();
            continue;
        }
        int32_t x, y;
        GetMousePos(x, y);
        uint8_t r, g, b;
        ColorToRgb(ScreenGetPixel(x, y), r, g, b);
        if (AddPickedColor(r, g, b)) Redraw();
    }
    SetPointerShape(1);
}

void RemovePickedColor() {
    PickedColorList& p = PickedColors;
    if (p.Count == 0 || p.Highlighted < 1 || p.Highlighted > p.Count) return;
    const int k = p.Highlighted;
    // Later entries move down one place, which keeps the list free of gaps and in order.
    for (int i = k; i < p.Count; ++i) p.Entry(i) = p.Entry(i + 1);
    --p.Count;
    // Scrolls back one step when the ten visible places would run past the end: 12 colours at
    // scroll 2 become 11, and the scroll 1.
    if (p.Count < p.Scroll + 10) p.Scroll = int16_t(std::max(p.Scroll - 1, 0));
    // The highlight goes to the entry before the removed one. Removing the first leaves it on the
    // colour that moves up; removing the last one left gives 0, none.
    if (!(k == 1 && p.Count > 0)) p.Highlighted = int16_t(k - 1);
    Redraw();
}

void DrawColorSwatches(int16_t x1, int16_t y1, int16_t, int16_t y2) {
    const PickedColorList& p = PickedColors;
    for (int i = 1; i <= 10; ++i) {
        // Cells are 20 apart and share their border lines, which leaves 19 columns of colour in
        // each.
        const int32_t x = x1 + 20 * (i - 1);
        DrawRectOutline(x, y1, x + 20, y2, 0);
        const int n = p.Scroll + i;
        if (n < 1 || n > p.Count) continue;
        const PickedColor& c = p.Entries[n - 1];
        for (int32_t yy = y1 + 1; yy <= y2 - 1; ++yy)
            for (int32_t xx = x + 1; xx <= x + 19; ++xx) {
                // The position is set before each colour is made, so that a dithered colour can
                // depend on it.
                DitherX = xx, DitherY = yy;
                ScreenPutPixelClipped(xx, yy, ActiveMakeColor(c.R, c.G, c.B));
            }
        if (n == p.Highlighted) DrawRaisedBevel(int16_t(x + 1), int16_t(y1 + 1), int16_t(x + 19), int16_t(y2 - 1));
    }
    // Brings the scroll bar's maximum up to date with the list on each redraw.
    SwatchScrollMax = int16_t(std::max(p.Count - 10, 0));
}

void SelectColorSwatch(int16_t x, int16_t) {
    // A click on a cell border, or past the listed colours, highlights nothing.
    int cell = 0;
    for (int i = 1; i <= 10; ++i) {
        const int start = 20 * (i - 1);
        // x counts from the left edge of the area: 45 falls within 41 to 59, cell 3, which at
        // scroll 2 is colour 5.
        if (x > start && x < start + 20) cell = i;
    }
    const int n = PickedColors.Scroll + cell;
    PickedColors.Highlighted = int16_t(cell != 0 && n <= PickedColors.Count ? n : 0);
    Redraw();
}

void DrawPickedRgb(int16_t x1, int16_t y1, int16_t, int16_t) {
    const PickedColorList& p = PickedColors;
    if (p.Highlighted < 1 || p.Highlighted > p.Count) return;
    SelectFont(1);
    const PickedColor& c = p.Entries[p.Highlighted - 1];
    const uint8_t v[3] = {c.R, c.G, c.B};
    for (int k = 0; k < 3; ++k) DrawString(x1, int16_t(y1 + 15 * k), std::to_string(v[k]), TextColor);
}

void DrawColorRangePreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawSunkenField(x1, y1, x2, y2);
    if (PickedColors.Count == 0) return;
    int32_t w = 0, h = 0;
    const uint8_t* px = Composite(w, h);
    if (!px) return;
    const int32_t iw = (x2 - 2) - (x1 + 2) + 1, ih = (y2 - 2) - (y1 + 2) + 1;
    if (iw < 1 || ih < 1) return;
    // A whole-number step, rounded up so that both sides fit: 1000 x 600 in a field of 207 x 132
    // gives step 5 and a preview of 200 x 120.
    const int32_t step = std::max({(w + iw - 1) / iw, (h + ih - 1) / ih, 1});
    const int32_t pw = w / step, ph = h / step;
    const int32_t ox = x1 + 2 + (iw - pw) / 2, oy = y1 + 2 + (ih - ph) / 2;
    for (int32_t v = 0; v < ph; ++v)
        for (int32_t u = 0; u < pw; ++u) {
            const int32_t sx = u * step, sy = v * step;
            if (sx >= w || sy >= h) continue;
            const uint8_t* p = px + (int64_t(sy) * w + sx) * 4;
            // Only matches are drawn, in colour 0, whatever their level; the rest shows the empty
            // field.
            if (MatchPickedColor(p[0], p[1], p[2])) ScreenPutPixelClipped(ox + u, oy + v, 0);
        }
    DrawRectOutline(ox - 1, oy - 1, ox + pw, oy + ph, TextColor);
}
