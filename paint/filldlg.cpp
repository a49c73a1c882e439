// The Fill dialog and its fill, row by row through the shared row buffer.
#include "paint/filldlg.h"

#include <algorithm>
#include <string>
#include "gui/ctrl.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "paint/colour.h"
#include "paint/engine.h"
#include "paint/loaders.h"

uint16_t FillDialogWindow = 0;
int16_t FillDialogLayer = 1;
int16_t FillWithChoice = 1;
int16_t FillOpacity = 100;

namespace {

constexpr int16_t WithItems = 16, WithSeparator = 5;

// The "With:" list: its texts and, for the fixed colours, R, G, B (the first
// three come from the painting colours and the opacity).
struct WithEntry {
    const char* Text;
    uint8_t R, G, B;
};
constexpr WithEntry WithTable[WithItems + 1] = {
    {"", 0, 0, 0},
    {"Foreground color", 0, 0, 0}, {"Background color", 0, 0, 0}, {"Transparent", 255, 255, 255},
    {"Active pattern", 0, 0, 0},   {"", 0, 0, 0},                 {"Black color", 0, 0, 0},
    {"Gray 25%", 63, 63, 63},      {"Gray 50%", 127, 127, 127},   {"Gray 75%", 191, 191, 191},
    {"White color", 255, 255, 255}, {"Red color", 255, 0, 0},     {"Yellow color", 255, 255, 0},
    {"Green color", 0, 255, 0},    {"Cyan color", 0, 255, 255},   {"Blue color", 0, 0, 255},
    {"Magenta color", 255, 0, 255},
};

uint16_t g_image = 0;                            // the image the dialog was opened for
uint8_t g_layerList[kMaxLayers * 40 + 2];        // every name fits: flags, length byte, 32 characters
uint8_t g_withList[WithItems * 24 + 2];

// The active pattern when its pixels are there to tile.
const PatternRecord* FillPattern() {
    const PatternRecord* p = ActivePatternRecord();
    if (!p || !p->Pixels || p->Width < 1 || p->Height < 1) return nullptr;
    return p;
}

void BuildLists(const ImageSlot& s) {
    uint8_t* pos = g_layerList;
    const uint8_t* end = g_layerList + sizeof g_layerList;
    pos[0] = pos[1] = 0xFF;
    for (int n = 1; n <= s.LayerCount && n <= kMaxLayers; ++n) AddMenuItem(pos, s.Layer(n).Name.View(), MenuNormal, end);
    pos = g_withList;
    end = g_withList + sizeof g_withList;
    pos[0] = pos[1] = 0xFF;
    for (int16_t i = 1; i <= WithItems; ++i) {
        if (i == WithSeparator) {
            AddMenuItem(pos, "", MenuSeparator, end);
            continue;
        }
        const uint16_t flags = i == FillWithPattern && PatternCount < 1 ? MenuDisabled : MenuNormal;
        AddMenuItem(pos, WithTable[i].Text, flags, end);
    }
}

// The colour of a "With:" choice with its transparency; false for the pattern and non-items.
bool ChoiceColour(int16_t choice, uint8_t o, Pixel& c) {
    if (choice < 1 || choice > WithItems || choice == WithSeparator || choice == FillWithPattern) return false;
    uint8_t fg[3], bg[3];
    PaintColorBytes(fg, bg);
    if (choice == 1) c = Pixel{fg[0], fg[1], fg[2], 0};
    else if (choice == 2) c = Pixel{bg[0], bg[1], bg[2], 0};
    else c = Pixel{WithTable[choice].R, WithTable[choice].G, WithTable[choice].B, uint8_t(choice == FillWithTransparent ? o : 0)};
    return true;
}

// One pixel toward the pattern pixel p at weight o (a = 255 - o).
void BlendPattern(Pixel& q, const uint8_t* p, bool full, uint8_t o, uint8_t a) {
    if (full) {
        q = Pixel{p[0], p[1], p[2], 0};
    } else if (q.T == 0) {
        uint8_t r, g, b;
        MixColor(q.R, q.G, q.B, p[0], p[1], p[2], a, r, g, b);
        q = Pixel{r, g, b, 0};
    } else if (q.T < 255) {
        q = Pixel{Pull(q.R, p[0], o), Pull(q.G, p[1], o), Pull(q.B, p[2], o), Pull(q.T, 0, o)};
    } else {
        q = Pixel{p[0], p[1], p[2], a};
    }
}

// One pixel toward the colour c at weight o.
void BlendColour(Pixel& q, const Pixel& c, bool full, uint8_t o, uint8_t a) {
    if (full) q = c;
    else if (q.T < 255) q = Pixel{Pull(q.R, c.R, o), Pull(q.G, c.G, o), Pull(q.B, c.B, o), Pull(q.T, c.T, o)};
    else q = Pixel{c.R, c.G, c.B, a};
}

}  // namespace

void CloseFillDialog() {
    if (FillDialogWindow != 0) RemoveWindow(FillDialogWindow);
}

void ShowFillDialog(uint16_t image) {
    if (!ImageOpen(image)) return;
    if (FillDialogWindow != 0 && WindowTable[FillDialogWindow].InUse) {
        ActivateWindow(FillDialogWindow);
        return;
    }
    const ImageSlot& s = Img(image);
    g_image = image;
    FillDialogLayer = int16_t(s.CurrentLayer);
    // A choice that cannot be used now (no pattern any more, a stray value) falls back to the first.
    if (FillWithChoice < 1 || FillWithChoice > WithItems || FillWithChoice == WithSeparator ||
        (FillWithChoice == FillWithPattern && PatternCount < 1))
        FillWithChoice = 1;
    FillOpacity = int16_t(std::clamp<int32_t>(FillOpacity, 1, 100));
    BuildLists(s);
    int16_t x1, y1, x2, y2;
    PlaceDialog(220, 120, x1, y1, x2, y2);
    FillDialogWindow = AddWindow(x1, y1, x2, y2, "Fill with...", CloseBox | Modal);
    if (FillDialogWindow == 0) return;
    WindowTable[FillDialogWindow].CloseHandler = CloseFillDialog;
    BeginControlList();
    AddLabel(50, 14, "Layer:", TextColor, LabelRight);
    AddLabel(50, 34, "With:", TextColor, LabelRight);
    AddLabel(50, 54, "Opacity:", TextColor, LabelRight);
    if (s.EditTarget == 1) {
        std::string name(s.Layer(s.CurrentLayer).Name.View());
        AddLabel(55, 14, name + " (Mask)", TextColor, 0);
    } else if (s.EditTarget == 2) {
        AddLabel(55, 14, "Selection", TextColor, 0);
    } else {
        AddDropDown(55, 10, 208, 27, g_layerList, &FillDialogLayer);
    }
    AddDropDown(55, 30, 208, 47, g_withList, &FillWithChoice);
    AddSlider(58, 145, 56, &FillOpacity, 1, 100);
    AddSpinEdit(153, 50, 193, 67, &FillOpacity, 1, 100, 0);
    AddLabel(197, 54, "%", TextColor, 0);
    AddSeparatorLine(0, 213, 71);
    AddCommandButton(85, 75, 145, 92, "OK", FillLayer, CtlBold);
    AddCommandButton(148, 75, 208, 92, "Cancel", CloseFillDialog, 0);
    EndControlList(FillDialogWindow);
    DrawWindow(FillDialogWindow);
}

void FillLayer() {
    CloseFillDialog();
    const uint16_t image = g_image;
    if (!ImageOpen(image)) return;
    ImageSlot& s = Img(image);
    const uint8_t target = s.EditTarget;
    // Only the layer list chooses a layer; the mask and the selection belong to the current one.
    const int32_t layer = target == 0 ? FillDialogLayer : s.CurrentLayer;
    if (layer < 1 || layer > s.LayerCount || layer > kMaxLayers) return;
    const LayerRecord& l = s.Layer(layer);

    const int32_t opacity = std::clamp<int32_t>(FillOpacity, 1, 100);
    const bool full = opacity == 100;
    const uint8_t o = PercentWeight(opacity), a = uint8_t(255 - o);
    const PatternRecord* pattern = nullptr;
    Pixel colour{};
    if (FillWithChoice == FillWithPattern) {
        pattern = FillPattern();
        if (!pattern) return;
    } else if (!ChoiceColour(FillWithChoice, o, colour)) {
        return;
    }

    // The area the fill reaches: the whole layer (also where it lies outside the
    // image), or the selection's mask when the selection is edited.
    int32_t left = l.X, top = l.Y, width = l.Width, height = l.Height;
    if (target == 2) {
        if (!s.HasSelection || s.SelectionBlock == 0) return;
        left = s.SelectionX, top = s.SelectionY, width = s.SelectionWidth, height = s.SelectionHeight;
    }
    if (width < 1 || height < 1 || width > RowBufferPixels || height > MaxImageSide) return;
    const int32_t right = left + width - 1, bottom = top + height - 1;
    SaveUndoRect(image, uint16_t(layer), left, top, right, bottom, "fill");
    BeginProgress("Filling");
    Pixel* row = reinterpret_cast<Pixel*>(LayerRowBuffer);
    for (int32_t y = top; y <= bottom; ++y) {
        ShowProgress(y - top, height - 1);
        if (!full) ReadImageRow(image, uint16_t(layer), left, y, right, row);
        if (pattern) {
            int32_t py = y % pattern->Height;
            if (py < 0) py += pattern->Height;
            const uint8_t* prow = pattern->Pixels + size_t(py) * size_t(pattern->Width) * 3;
            for (int32_t j = 0; j < width; ++j)
                BlendPattern(row[j], prow + size_t(j % pattern->Width) * 3, full, o, a);
        } else {
            for (int32_t j = 0; j < width; ++j) BlendColour(row[j], colour, full, o, a);
        }
        WriteImageRow(image, uint16_t(layer), left, y, right, row);
    }
    EndProgress();
    s.Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}
