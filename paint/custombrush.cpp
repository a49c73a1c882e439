// The custom brush generator and the Custom brush dialog.
#include "paint/custombrush.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include "gui/ctrl.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "paint/loaders.h"

// Draws a brush's intensities from a handful of settings and runs the dialog that edits them. The
// dialog's controls are bound directly to the fields of CustomBrushSettings, and painting the
// preview rebuilds brush 1 from them, so the picture and the brush agree. A rebuild fills
// BrushProfile, looks pixels up in it by their distance from the centre, and last subtracts a
// pattern when texturize is chosen. The drop-downs receive their item lists by address, so the
// lists are filled before the controls are added.
CustomBrushSettingSet CustomBrushSettings;
uint8_t BrushProfile[BrushProfileSize];
uint16_t CustomBrushWindow = 0;
void (*CustomBrushNotice)() = nullptr;
uint8_t* CustomPatternNames = nullptr;

namespace {

// The shape and method lists of the dialog's drop-downs.
uint8_t g_shapeNames[64] = {0xFF, 0xFF};
uint8_t g_methodNames[64] = {0xFF, 0xFF};

int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

// Writes outside the brush are dropped, which lets the ring drawing run over the edge: at size 12
// the radius is 6 and coordinates reach 12, while the last column is 11.
void PutPixel(BrushRecord& b, int32_t x, int32_t y, uint8_t value) {
    if (b.Coverage && x >= 0 && x < b.Width && y >= 0 && y < b.Height) b.Coverage[int64_t(y) * b.Width + x] = value;
}

void SquareRing(BrushRecord& b, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value) {
    for (int32_t x = x1; x <= x2; ++x) {
        PutPixel(b, x, y1, value);
        PutPixel(b, x, y2, value);
    }
    for (int32_t y = y1; y <= y2; ++y) {
        PutPixel(b, x1, y, value);
        PutPixel(b, x2, y, value);
    }
}

// The clamp is needed at the rim, where the scaled distance comes out as 1024, one past the last
// entry.
int32_t ProfileIndex(double v) { return std::clamp<int32_t>(Nearest(v), 0, BrushProfileSize - 1); }

// Subtracts the texture pattern's brightness from every intensity.
void Texturize(BrushRecord& b, int index) {
    if (index < 1 || index > PatternCount || !PatternList[index]) return;
    const PatternRecord& p = *PatternList[index];
    const int32_t pw = p.Width, ph = p.Height;
    if (pw < 1 || ph < 1) return;
    // The active pattern's pixels are in memory; any other is read for this
    // once, into a buffer left zero where the file falls short.
    const bool own = !(index == ActivePattern && p.Pixels);
    uint8_t* pixels = own ? ReadPatternPixels(index, 0) : p.Pixels;
    if (!pixels) return;
    for (int32_t y = 0; y < b.Height; ++y)
        for (int32_t x = 0; x < b.Width; ++x) {
            // The pattern tiles the brush from its top left corner, three bytes to a pixel. An
            // intensity of 200 under (90, 120, 150) loses the mean 120 and becomes 80; a black
            // pattern pixel changes nothing.
            const uint8_t* q = pixels + (int64_t(y % ph) * pw + x % pw) * 3;
            uint8_t& v = b.Coverage[int64_t(y) * b.Width + x];
            v = uint8_t(std::max(0, int(v) - (q[0] + q[1] + q[2]) / 3));
        }
    // The active pattern's pixels still belong to its record, so only a buffer read for this call
    // is released.
    if (own) std::free(pixels);
}

}  // namespace

void InitCustomBrush() {
    CustomBrushSettings = CustomBrushSettingSet{};
    CustomBrushWindow = 0;
    std::free(CustomPatternNames);
    CustomPatternNames = nullptr;
    CustomBrushGenerator = BuildCustomBrushInto;
}

// Entries 0 to d climb from the hardness toward 255, and the rest keep the 255 of the memset. With
// hardness 0 and offset 140, d is 463: entry 0 is 0, entry 463 is 254, and entries 464 to 1023
// form the full core.
void BuildBrushProfile(int hardness, int offset) {
    const int H = std::clamp(hardness, 0, 255), O = std::clamp(offset, 0, 255);
    std::memset(BrushProfile, 255, sizeof BrushProfile);
    const int d = 1023 - 4 * O;   // 3..1023
    for (int k = 0; k <= d; ++k) BrushProfile[k] = uint8_t(Nearest(H + double(k) * (255 - H) / (d + 1)));
}

// Replaces the record's name, size and coverage. The old coverage goes through free, so it must be
// null or come from malloc or calloc, and pointers into it are invalid afterwards.
void BuildCustomBrushInto(BrushRecord& b) {
    const CustomBrushSettingSet& c = CustomBrushSettings;
    const int32_t s = std::clamp<int32_t>(c.Size, 1, 160);
    // 1. A fresh s x s brush of zeros.
    std::free(b.Coverage);
    b.Name = "Custom " + std::to_string(s) + "x" + std::to_string(s);
    b.Width = b.Height = s;
    b.Coverage = static_cast<uint8_t*>(std::calloc(size_t(s) * size_t(s), 1));
    // 2.
    BuildBrushProfile(c.Hardness, c.Offset);
    // 3. Rings from the centre outward; what falls outside s x s is dropped.
    if (s == 1) {
        // Size 1 has radius 0, which would make q zero in the divisions below.
        b.Coverage[0] = 255;
    } else {
        const int32_t r = s / 2;
        if (c.Shape == 2) {
            // Scales the ring number so that the centre ring reads entry 1023 and ring r reads
            // entry 0, the hardness.
            const double q = r / 1024.0;
            for (int32_t k = 0; k <= r; ++k)
                SquareRing(b, r - k, r - k, r + k, r + k, BrushProfile[1023 - ProfileIndex(k / q)]);
        } else {
            const double q = double(r) * r / 1024.0;
            for (int32_t y = -r; y <= r; ++y)
                for (int32_t x = -r; x <= r; ++x) {
                    // The squared distance is used without a root, so the fall-off is quadratic.
                    // At size 12 the point (3, 4) has d2 = 25, which scales to 711 and reads entry
                    // 312; that is 171 with the initial hardness and offset.
                    const int32_t d2 = x * x + y * y;
                    if (d2 <= r * r) PutPixel(b, x + r, y + r, BrushProfile[1023 - ProfileIndex(d2 / q)]);
                }
        }
    }
    // 4.
    if (c.Method == 2) Texturize(b, c.Pattern);
}

// Refills the record of brush 1 but never creates one, so an empty brush list is left as it is.
void BuildCustomBrush() {
    if (BrushCount < 1 || !BrushList[1]) return;
    BuildCustomBrushInto(*BrushList[1]);
}

// A pixel set here lasts until the next rebuild, which starts from fresh coverage.
void SetBrushPixel(int32_t x, int32_t y, uint8_t value) {
    if (BrushCount >= 1 && BrushList[1]) PutPixel(*BrushList[1], x, y, value);
}

uint8_t GetBrushPixel(int32_t x, int32_t y) {
    if (BrushCount < 1 || !BrushList[1]) return 0;
    const BrushRecord& b = *BrushList[1];
    if (!b.Coverage || x < 0 || x >= b.Width || y < 0 || y >= b.Height) return 0;
    return b.Coverage[int64_t(y) * b.Width + x];
}

void DrawBrushSquare(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint8_t value) {
    if (BrushCount >= 1 && BrushList[1]) SquareRing(*BrushList[1], x1, y1, x2, y2, value);
}

// ---------------------------------------------------------------- the dialog

void BuildCustomPatternNames() {
    // An existing block is refilled in place, so a control that holds its address keeps a valid
    // pointer.
    if (!CustomPatternNames) CustomPatternNames = static_cast<uint8_t*>(std::malloc(CustomPatternNamesSize));
    uint8_t* p = CustomPatternNames;
    const uint8_t* end = CustomPatternNames + CustomPatternNamesSize;
    p[0] = p[1] = 0xFF;
    if (PatternCount == 0) {
        AddMenuItem(p, "none", MenuDisabled, end);
        return;
    }
    for (int i = 1; i <= PatternCount && i <= MaxPatterns; ++i) {
        // A missing record is passed on with an empty name to keep the items in step with
        // PatternList, because Pattern is used as an index into it.
        std::string_view name = PatternList[i] ? PatternList[i]->Name.View() : std::string_view();
        // Without a "(" find returns npos and substr keeps the whole name.
        name = name.substr(0, name.find('('));
        AddMenuItem(p, name, MenuNormal, end);
    }
}

void OpenCustomBrushDialog() {
    if (CustomBrushWindow != 0 && WindowTable[CustomBrushWindow].InUse) {
        if (WindowTable[CustomBrushWindow].Minimized || WindowTable[CustomBrushWindow].RolledUp)
            RestoreWindow(CustomBrushWindow);
        else
            ActivateWindow(CustomBrushWindow);
        return;
    }
    int16_t x1, y1, x2, y2;
    PlaceDialog(260, 180, x1, y1, x2, y2);
    CustomBrushWindow = AddWindow(x1, y1, x2, y2, "Custom brush", CloseBox | MinimizeBox);
    if (CustomBrushWindow == 0) return;
    WindowTable[CustomBrushWindow].FocusedButton = 1;   // "Close", the only button
    {
        uint8_t* p = g_shapeNames;
        AddMenuItem(p, "circle", MenuNormal, g_shapeNames + sizeof g_shapeNames);
        AddMenuItem(p, "rectangle", MenuNormal, g_shapeNames + sizeof g_shapeNames);
        p = g_methodNames;
        AddMenuItem(p, "normal", MenuNormal, g_methodNames + sizeof g_methodNames);
        AddMenuItem(p, "texturize", PatternCount == 0 ? MenuDisabled : MenuNormal,
                    g_methodNames + sizeof g_methodNames);
    }
    BuildCustomPatternNames();
    CustomBrushSettingSet& c = CustomBrushSettings;
    BeginControlList();
    AddPaintArea(165, 10, 248, 93, PaintCustomBrushPreview);
    const char* labels[6] = {"Shape:", "Size:", "Hardness:", "Offset:", "Method:", "Pattern:"};
    for (int k = 0; k < 6; ++k) AddLabel(60, int16_t(14 + 20 * k), labels[k], Window_TextColor, LabelRight);
    AddDropDown(65, 10, 155, 27, g_shapeNames, &c.Shape);
    // The slider and the spin box below edit the same field, and the settings are global, so the
    // addresses given to the controls outlive the window.
    AddSlider(68, 117, 36, &c.Size, 1, 160);
    AddSpinEdit(125, 30, 155, 47, &c.Size, 1, 160, 0);
    AddSlider(68, 152, 56, &c.Hardness, 0, 255);
    AddSlider(68, 152, 76, &c.Offset, 0, 255);
    AddDropDown(68, 90, 155, 107, g_methodNames, &c.Method);
    AddDropDown(68, 110, 195, 127, CustomPatternNames, &c.Pattern);
    AddSeparatorLine(0, 253, 132);
    AddCommandButton(188, 137, 248, 154, "Close", CloseCustomBrushDialog, 0);
    AddClickArea(0, 0, -1, -1, [](int16_t, int16_t) {
        // The pointer is read at the click, so a handler installed while the dialog is already
        // open is called too.
        if (CustomBrushNotice) CustomBrushNotice();
    });
    EndControlList(CustomBrushWindow);
    WindowTable[CustomBrushWindow].CloseHandler = CloseCustomBrushDialog;
    DrawWindow(CustomBrushWindow);
}

void CloseCustomBrushDialog() {
    // The window goes first because its pattern drop-down was given the address of the list freed
    // next.
    if (CustomBrushWindow != 0) RemoveWindow(CustomBrushWindow);
    std::free(CustomPatternNames);
    CustomPatternNames = nullptr;
}

void PaintCustomBrushPreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawSunkenField(x1, y1, x2, y2);
    // Rebuilding must come before the preview is drawn, and it also means that a mere repaint
    // discards pixels changed by hand.
    BuildCustomBrush();
    DrawBrushPreview(1, x1 + 2, y1 + 2, x2 - 2, y2 - 2);
}
