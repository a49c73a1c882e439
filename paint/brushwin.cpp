// The Brushes window.
#include "paint/brushwin.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/blendtab.h"
#include "image/view.h"
#include "paint/custombrush.h"
#include "paint/loaders.h"

// Runs a floating tool window with three tabs: a brush strip, a pattern strip and live pointer
// information. Painting and clicking take a strip's first entry from the same scroll helpers, so
// both agree on which entry a cell holds. A click on another cell changes ActiveBrush or
// ActivePattern and redraws; a click on the active cell shows it at actual size over the screen
// until the button is released, if it is larger than a cell shows. That view follows a strict
// order: save the screen, draw, wait, restore, free. InitBrushWindow must run first, as it
// installs the hook that keeps the information tab current.
uint16_t BrushWindow = 0;
int16_t BrushWindowPage = 1;
int16_t BrushScrollPos = 2, BrushScrollMax = 0;
int16_t PatternScrollPos = 1, PatternScrollMax = 0;
WindowPosition BrushWindowPosition;

namespace {

constexpr int32_t CellStep = 24;              // cells share their border columns
constexpr int32_t SmallSide = 22;             // what a cell shows at actual size

// The range test comes first, so 0, the value of a closed window, never reaches WindowTable. Every
// redraw function here relies on this and may be called at any time.
bool Shown(uint16_t n) {
    return n >= 1 && n <= MaxWindows && WindowTable[n].InUse && !WindowTable[n].Minimized && !WindowTable[n].RolledUp;
}

// Indices count from 1. An empty list entry also comes back as null, so callers test the pointer
// and need no range check of their own.
const PatternRecord* PatternAt(int index) {
    if (index < 1 || index > PatternCount || index > MaxPatterns) return nullptr;
    return PatternList[index];
}

// The part of a w x h rectangle at (x, y) kept on the screen: moved left or up
// while it passes the far edges, then right or down while its corner is off.
void KeepOnScreen(int32_t& x, int32_t& y, int32_t w, int32_t h) {
    // With ScreenMaxX 799, a 30 wide rectangle at 790 would end at 819, so x becomes 770 and the
    // last column is 799.
    if (x + w - 1 > ScreenMaxX) x = ScreenMaxX - w + 1;
    if (y + h - 1 > ScreenMaxY) y = ScreenMaxY - h + 1;
    // This comes last because the step above goes negative for a rectangle wider than the screen.
    // Its left or top part then stays visible and the excess runs off the far edge.
    x = std::max(x, 0);
    y = std::max(y, 0);
}

// Saves the screen under the rectangle (cut to the screen) into a new block.
Sprite* SaveUnder(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Only the far edges are cut; callers pass a corner that KeepOnScreen has already made
    // non-negative. The saved block can therefore be smaller than the view it lies under.
    x2 = std::min(x2, ScreenMaxX), y2 = std::min(y2, ScreenMaxY);
    // The block comes from malloc and belongs to the caller, who must release it with free, as
    // RestoreActualSize does.
    Sprite* s = static_cast<Sprite*>(std::malloc(size_t(BlockSize(x1, y1, x2, y2))));
    ScreenGetBlock(x1, y1, x2, y2, s);
    return s;
}

void Flush(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    FlushRect(x1, y1, std::min(x2, ScreenMaxX), std::min(y2, ScreenMaxY));
}

void WaitForRelease() {
    // The actual-size view holds the screen: no effect steps or renders meanwhile.
    while (MouseButtonDown(LeftButton)) RestForInput();
}

void PushClipInside(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The new clip is the overlap with the current one, so a cell can narrow the drawing area but
    // never widen it. Each call needs a matching PopClip.
    const ClipRectangle c = ClipRect;
    PushClip(std::max(x1, c.x1), std::max(y1, c.y1), std::min(x2, c.x2), std::min(y2, c.y2));
}

// The hit cell of a strip: first cell left, cells of CellStep pixels from first.
int HitCell(int32_t x, int32_t left, int first, int cells, int count) {
    // Stops at the last existing entry, so empty space after a short list is no hit.
    for (int i = first; i < first + cells && i <= count; ++i) {
        const int32_t l = left + CellStep * (i - first);
        // Both ends count, so a shared border goes to the left cell, which is tested first. With
        // left 27, x 51 hits the first cell and x 52 the second.
        if (l <= x && x <= l + CellStep) return i;
    }
    // 0 can mean "no hit" because entries count from 1.
    return 0;
}

// Brush 1 has a fixed cell of its own, so the scrolling strip never starts before 2.
int FirstBrushShown() { return std::max<int>(2, BrushScrollPos); }
int FirstPatternShown() { return std::max<int>(1, PatternScrollPos); }

}  // namespace

void InitBrushWindow() {
    BrushWindow = 0;
    BrushWindowPage = 1;
    BrushScrollPos = 2, BrushScrollMax = 0;
    PatternScrollPos = 1, PatternScrollMax = 0;
    // The hook may fire while the window is closed or on another tab; RedrawInfoTab checks for
    // both.
    PointerInfoHook = RedrawInfoTab;
    InitCustomBrush();
}

void OpenBrushWindow() {
    // Set on every call, before the early return, so the notice is in place even when the window
    // already exists.
    CustomBrushNotice = RefreshBrushWindow;
    if (BrushWindow != 0 && WindowTable[BrushWindow].InUse) {
        if (WindowTable[BrushWindow].RolledUp) MinimizeWindow(BrushWindow);
        else if (WindowTable[BrushWindow].Minimized) RestoreWindow(BrushWindow);
        return;
    }
    int16_t x1, y1;
    // A saved place counts only when both coordinates are non-zero; otherwise the window goes to
    // the right edge of the screen.
    if (BrushWindowPosition.x != 0 && BrushWindowPosition.y != 0) {
        x1 = BrushWindowPosition.x, y1 = BrushWindowPosition.y;
    } else {
        x1 = int16_t(ScreenMaxX - 200), y1 = 21;
    }
    int16_t x2 = int16_t(x1 + 200), y2 = int16_t(y1 + 90);
    ClampToDesktop(x1, y1, x2, y2);
    BrushWindow = AddWindow(x1, y1, x2, y2, "Brushes", CloseBox | MinimizeBox | FloatingTool);
    // 0 stands for no window, so no controls are built.
    if (BrushWindow == 0) return;
    // Seven cells scroll, so 20 brushes give a last start of 14, showing 14 to 20. A short list
    // gives a value below the minimum of 2.
    BrushScrollMax = int16_t(BrushCount - 6);
    // Eight cells are shown here, so 20 patterns give a last start of 13.
    PatternScrollMax = int16_t(PatternCount - 7);
    BrushWindowPage = 1;
    // Puts the active brush in the fourth cell where possible: brush 10 starts the strip at 7.
    int32_t b = std::max(ActiveBrush - 3, 2);
    // The lower limit is applied last, so a list of 5 brushes, where the upper limit is -1, still
    // starts at 2.
    b = std::max(std::min(b, BrushCount - 6), 2);
    BrushScrollPos = int16_t(b);
    // Puts the active pattern in the fifth cell where possible: pattern 10 starts the strip at 6.
    int32_t p = std::max(ActivePattern - 4, 1);
    p = std::max(std::min(p, PatternCount - 7), 1);
    PatternScrollPos = int16_t(p);
    // The tabs are added in the order of the page numbers 1, 2 and 3. RefreshBrushWindow and
    // RedrawInfoTab test those numbers, so a change of order must reach them too.
    BeginControlList();
    AddTabPage("Brushes", &BrushWindowPage);
    AddPaintArea(0, 21, 193, 45, PaintBrushStrip);
    AddClickArea(0, 21, 193, 45, BrushStripClick);
    AddHint(0, 21, 193, 45, "Hold mouse button to preview brush in original size.");
    AddCommandButton(1, 50, 35, 65, "Edit", OpenCustomBrushDialog, 0);
    AddHint(1, 50, 35, 65, "Click here to edit custom brush.");
    AddScrollBar(128, 51, 192, 64, &BrushScrollPos, 2, &BrushScrollMax);
    AddTabPage("Patterns", &BrushWindowPage);
    AddPaintArea(1, 21, 193, 45, PaintPatternStrip);
    AddClickArea(1, 21, 193, 45, PatternStripClick);
    AddHint(1, 21, 193, 45, "Hold mouse button to preview pattern in original size.");
    AddScrollBar(123, 51, 192, 64, &PatternScrollPos, 1, &PatternScrollMax);
    AddTabPage("Information", &BrushWindowPage);
    AddPaintArea(9, 21, 192, 64, PaintInfoTab);
    EndControlList(BrushWindow);
    WindowTable[BrushWindow].CloseHandler = CloseBrushWindow;
    DrawWindow(BrushWindow);
}

void CloseBrushWindow() {
    if (BrushWindow != 0) RemoveWindow(BrushWindow);
}

void RedrawBrushWindow() {
    if (Shown(BrushWindow)) DrawWindow(BrushWindow);
}

void RefreshBrushWindow() {
    if (Shown(BrushWindow) && BrushWindowPage == 1) DrawWindow(BrushWindow);
}

void RedrawInfoTab() {
    if (Shown(BrushWindow) && BrushWindowPage == 3) DrawWindow(BrushWindow);
}

// ---------------------------------------------------------------- previews

bool LoadActivePatternPixels() {
    // Loads on demand: true means that the active pattern's Pixels can be read, false that there
    // is no such pattern or the read failed.
    PatternRecord* a = ActivePatternRecord();
    if (!a) return false;
    if (a->Pixels) return true;
    // Only the active pattern's full pixels stay in memory.
    for (int i = 1; i <= PatternCount && i <= MaxPatterns; ++i)
        if (PatternList[i] && PatternList[i]->Pixels) {
            // The old pixels go before the new ones are read, so two full pictures are not held at
            // once. The null marks the entry as not loaded.
            std::free(PatternList[i]->Pixels);
            PatternList[i]->Pixels = nullptr;
        }
    a->Pixels = ReadPatternPixels(ActivePattern, 191);
    // After a failed read the pointer stays null, so the next call tries again.
    return a->Pixels != nullptr;
}

void DrawPatternTile(int index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const PatternRecord* p = PatternAt(index);
    if (!p) return;
    // The result does not matter here, since the tile is drawn from Preview alone.
    if (index == ActivePattern) LoadActivePatternPixels();
    const int32_t pw = p->PreviewWidth, ph = p->PreviewHeight;
    if (!p->Preview || pw < 1 || ph < 1) return;
    PushClipInside(x1, y1, x2, y2);
    // A preview smaller than the cell leaves the rest of the cell as it was; a larger one loses
    // its right and bottom parts.
    const int32_t w = std::min(pw, x2 - x1 + 1), h = std::min(ph, y2 - y1 + 1);
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x) {
            // Rows are pw pixels apart even when only w are drawn. With pw 40, pixel (2, 1) starts
            // at byte (40 + 2) * 3 = 126.
            const uint8_t* c = p->Preview + (int64_t(y) * pw + x) * 3;
            // The colour call takes no position, so DitherX and DitherY must be set before it for
            // each pixel.
            DitherX = x1 + x, DitherY = y1 + y;
            ScreenPutPixelClipped(x1 + x, y1 + y, ActiveMakeColor(c[0], c[1], c[2]));
        }
    PopClip();
}

// ---------------------------------------------------------------- strips

void PaintBrushStrip(int16_t x1, int16_t y1, int16_t, int16_t y2) {
    if (BrushCount < 1 || !BrushList[1]) return;
    auto cell = [&](int32_t x, int i) {
        DrawRectOutline(x, y1, x + 24, y2, 0);
        DrawBrushPreview(i, x + 1, y1 + 1, x + 23, y2 - 1);
        if (i == ActiveBrush) DrawRaisedBevel(int16_t(x + 1), int16_t(y1 + 1), int16_t(x + 23), int16_t(y2 - 1));
    };
    cell(x1, 1);
    // The custom cell covers x1 to x1 + 24, so the strip starts after a gap of one column.
    int32_t x = x1 + 26;
    for (int i = FirstBrushShown(); i <= FirstBrushShown() + 6 && i <= BrushCount && i <= MaxBrushes; ++i) {
        cell(x, i);
        x += CellStep;
    }
    if (const BrushRecord* a = ActiveBrush >= 1 && ActiveBrush <= BrushCount ? BrushList[ActiveBrush] : nullptr) {
        SelectFont(1);
        // The name starts at 40 and is cut to 85 pixels, ending at 125, just short of the scroll
        // bar at 128.
        DrawString(int16_t(x1 + 40), int16_t(y1 + 33), FitTextToWidth(a->Name.View(), 85).View(), Window_TextColor);
    }
}

void BrushStripClick(int16_t x, int16_t) {
    // The custom cell is tested apart because it does not scroll. Position 26 falls between it and
    // the strip and hits nothing.
    int hit = x >= 1 && x <= 25 ? 1 : HitCell(x, 27, FirstBrushShown(), 7, std::min(BrushCount, MaxBrushes));
    if (hit == 0 || !BrushList[hit]) return;
    const BrushRecord* b = BrushList[hit];
    // Only a brush that is already active opens the view, so the first click on a cell just
    // selects it. A brush of at most 22 by 22 gets no view.
    if (hit == ActiveBrush && (b->Width > SmallSide || b->Height > SmallSide)) {
        int32_t mx, my;
        GetMousePos(mx, my);
        ShowBrushActualSize(hit, mx, my);
        return;
    }
    ActiveBrush = int16_t(hit);
    RedrawBrushWindow();
}

void PaintPatternStrip(int16_t x1, int16_t y1, int16_t, int16_t y2) {
    if (PatternCount < 1) return;
    int32_t x = x1;
    for (int i = FirstPatternShown(); i <= FirstPatternShown() + 7 && i <= PatternCount && i <= MaxPatterns; ++i) {
        DrawRectOutline(x, y1, x + 24, y2, 0);
        DrawPatternTile(i, x + 1, y1 + 1, x + 23, y2 - 1);
        if (i == ActivePattern) DrawRaisedBevel(int16_t(x + 1), int16_t(y1 + 1), int16_t(x + 23), int16_t(y2 - 1));
        x += CellStep;
    }
    if (const PatternRecord* a = ActivePatternRecord()) {
        SelectFont(1);
        // 5 plus at most 115 pixels keeps the name clear of the scroll bar on this tab.
        DrawString(int16_t(x1 + 5), int16_t(y1 + 33), FitTextToWidth(a->Name.View(), 115).View(), Window_TextColor);
    }
}

void PatternStripClick(int16_t x, int16_t) {
    const int hit = HitCell(x, 1, FirstPatternShown(), 8, std::min(PatternCount, MaxPatterns));
    if (hit == 0 || !PatternList[hit]) return;
    const PatternRecord* p = PatternList[hit];
    if (hit == ActivePattern && (p->Width > SmallSide || p->Height > SmallSide)) {
        int32_t mx, my;
        GetMousePos(mx, my);
        ShowPatternActualSize(hit, mx, my);
        return;
    }
    ActivePattern = int16_t(hit);
    // Loading here does not depend on the tile being painted, which would otherwise be the first
    // to ask for the pixels.
    LoadActivePatternPixels();
    RedrawBrushWindow();
}

// ---------------------------------------------------------------- actual size

bool DrawBrushActualSize(int index, int32_t mx, int32_t my, Sprite*& under, int32_t& x, int32_t& y) {
    // Cleared before any test, so that after a false return there is nothing to restore or free.
    under = nullptr;
    const BrushRecord* b = BrushAt(index);
    if (!b) return false;
    const int32_t w = b->Width, h = b->Height;
    // The frame takes 3 pixels on each side: a brush 40 wide gives a view 46 wide that starts 23
    // left of the pointer.
    x = mx - w / 2 - 3, y = my - h / 2 - 3;
    KeepOnScreen(x, y, w + 6, h + 6);
    // Must come before any drawing, or the view itself would be saved and put back.
    under = SaveUnder(x, y, x + w + 5, y + h + 5);
    // The view may reach beyond the tool window, so the clip is opened to the whole screen.
    PushClip(0, 0, ScreenMaxX, ScreenMaxY);
    DrawRaisedFrame(int16_t(x), int16_t(y), int16_t(x + w + 5), int16_t(y + h + 5));
    // A brush larger than the screen shows the part the screen holds.
    const int32_t rows = std::min(h, ScreenMaxY - (y + 3) + 1), columns = std::min(w, ScreenMaxX - (x + 3) + 1);
    // The loop limits keep to the screen: with ScreenMaxY 599 and y 0, at most 597 rows are drawn.
    // Coverage is still indexed by the full width w.
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < columns; ++j) DarkenScreenPixel(x + 3 + j, y + 3 + i, b->Coverage[int64_t(i) * w + j]);
    PopClip();
    Flush(x, y, x + w + 5, y + h + 5);
    return true;
}

bool DrawPatternActualSize(int index, int32_t mx, int32_t my, Sprite*& under, int32_t& x, int32_t& y) {
    under = nullptr;
    // Only the active pattern keeps full pixels, so any other index is refused.
    if (index != ActivePattern || !LoadActivePatternPixels()) return false;
    const PatternRecord& p = *PatternList[index];
    const int32_t w = p.Width, h = p.Height;
    x = mx - w / 2, y = my - h / 2;
    KeepOnScreen(x, y, w, h);
    under = SaveUnder(x, y, x + w - 1, y + h - 1);
    PushClip(0, 0, ScreenMaxX, ScreenMaxY);
    // The loops cover the whole pattern; the clipped pixel call drops what lies past the screen.
    for (int32_t i = 0; i < h; ++i)
        for (int32_t j = 0; j < w; ++j) {
            const uint8_t* c = p.Pixels + (int64_t(i) * w + j) * 3;
            DitherX = x + j, DitherY = y + i;
            ScreenPutPixelClipped(x + j, y + i, ActiveMakeColor(c[0], c[1], c[2]));
        }
    // Unlike a brush, a pattern has no frame around it; the bevel is drawn over its own outer
    // pixels.
    DrawRaisedBevel(int16_t(x), int16_t(y), int16_t(x + w - 1), int16_t(y + h - 1));
    PopClip();
    Flush(x, y, x + w - 1, y + h - 1);
    return true;
}

void RestoreActualSize(Sprite*& under, int32_t x, int32_t y) {
    if (!under) return;
    ScreenPutBlock(x, y, under);
    // The block's own size is used, as it may have been cut at the screen's edge.
    Flush(x, y, x + under->width - 1, y + under->height - 1);
    std::free(under);
    // The null makes a second call do nothing.
    under = nullptr;
}

void ShowBrushActualSize(int index, int32_t mx, int32_t my) {
    // These are left unset because they are read only after the draw call returns true.
    Sprite* under;
    int32_t x, y;
    if (!DrawBrushActualSize(index, mx, my, under, x, y)) return;
    WaitForRelease();
    RestoreActualSize(under, x, y);
}

void ShowPatternActualSize(int index, int32_t mx, int32_t my) {
    Sprite* under;
    int32_t x, y;
    if (!DrawPatternActualSize(index, mx, my, under, x, y)) return;
    WaitForRelease();
    RestoreActualSize(under, x, y);
}

// ---------------------------------------------------------------- Information

void PaintInfoTab(int16_t x1, int16_t y1, int16_t, int16_t) {
    const PointerInformation& p = PointerInfo;
    const uint32_t c = Window_TextColor;
    auto put = [&](int32_t dx, int32_t dy, const std::string& text) {
        DrawString(int16_t(x1 + dx), int16_t(y1 + dy), text, c);
    };
    SelectFont(1);
    put(22, 0, "X: " + std::to_string(p.X));
    put(22, 12, "Y: " + std::to_string(p.Y));
    put(2, 24, "width: " + std::to_string(p.Width));
    put(0, 36, "height: " + std::to_string(p.Height));
    put(87, 0, "R: " + std::to_string(p.Color[0]));
    put(87, 12, "G: " + std::to_string(p.Color[1]));
    put(88, 24, "B: " + std::to_string(p.Color[2]));
    // Turns 0..255 into a percentage: 128 / 2.55 is 50.2 and shows as 50%, while 255 shows as
    // 100%.
    put(69, 36, "alpha: " + std::to_string(int(std::nearbyint(p.Color[3] / 2.55))) + "%");
}
