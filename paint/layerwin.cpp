// The Layer window.
#include "paint/layerwin.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>
#include <string>
#include <vector>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/blendlist.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/layericons.h"
#include "image/layers.h"
#include "image/slots.h"
#include "image/undo.h"

// Runs the Layer window: the layer list, the channel list, and the Setup and Adjust pages that
// edit the current layer. The two lists act on clicks directly, while Setup and Adjust work
// through painting: controls change shared fields, and the page's Sync routine compares them with
// the values last loaded to decide whether to store, reload or do nothing. Each page remembers
// which layer its fields came from, so an edit still pending when the selection moves goes to the
// right layer. Code that changes fields or layers therefore finishes with RedrawLayerWindow, whose
// paint does the exchange.
uint16_t LayerWindow = 0;
int16_t LayerWindowPage = 1;
int16_t LayerScrollPos = 1, LayerScrollMax = 0;
LayerSetupFieldSet LayerSetupFields{};
int16_t LayerAdjustValues[5] = {100, 100, 100, 100, 100};
WindowPosition LayerWindowPosition;
bool LayerPreview = false, LayerBorders = false;

namespace {

// Equals the thumbnail height, so rows follow each other without gaps; the click handlers use the
// same pitch.
constexpr int32_t RowHeight = 17;
int32_t g_rows = 0;   // rows the list showed last

// What each tab loaded last: the pair, the layer's pixel block (so a moved or deleted
// layer is never written by the fields of another), and the values as loaded.
struct Loaded {
    uint16_t image = 0, layer = 0, block = 0;
};
Loaded g_setup, g_adjust;
// The values as loaded are the baseline for edits: a field that differs from its copy was changed
// by the user, a layer that differs from it was changed elsewhere.
PStr<32> g_setupName;
int16_t g_setupVisibility = 100, g_setupType = 1;
int16_t g_adjustLoaded[5] = {100, 100, 100, 100, 100};

// The image the window shows and its current layer; none for animations when asked.
bool CurrentOf(uint16_t& image, uint16_t& layer, bool animationsToo) {
    image = LayerCommandImage();
    // Image 0 stands for no image. The layer number is checked as well, so on true callers may use
    // both without further tests; on false the outputs must not be used.
    if (image == 0) return false;
    const ImageSlot& s = Img(image);
    if (s.IsAnimation && !animationsToo) return false;
    layer = s.CurrentLayer;
    return layer >= 1 && layer <= s.LayerCount && s.LayerCount <= kMaxLayers;
}

// The pair still names the layer it was loaded from.
LayerRecord* StillThere(const Loaded& at) {
    if (at.image == 0 || !ImageOpen(at.image)) return nullptr;
    ImageSlot& s = Img(at.image);
    // The number alone is not enough: after a deletion another layer can hold the same number, but
    // its pixel block differs.
    if (at.layer < 1 || at.layer > s.LayerCount || s.Layer(at.layer).PixelBlock != at.block) return nullptr;
    return &s.Layer(at.layer);
}

// Marks the image as changed and due for redrawing. MarkImageStateChanged is left to the caller.
void Pending(uint16_t image) {
    Img(image).Changed = 1;
    InvalidateImage(image);
}

uint32_t Rgb(uint8_t r, uint8_t g, uint8_t b) { return ActiveMakeColor(r, g, b); }

// A chessboard pixel of a thumbnail: white where (x div 4) + (y div 4) is odd, else 192.
uint8_t Chess(int32_t k, int32_t j) { return ((k / 4 + j / 4) & 1) ? 255 : 192; }

uint8_t Over(uint8_t back, uint8_t colour, uint8_t t) {
    // The difference of two bytes lies between -255 and 255, so 255 is added to index the table
    // from 0.
    return uint8_t(back + ProductTable[t][int(colour) - int(back) + 255]);
}

// Halves go to the even neighbour in the default rounding mode: 2.5 gives 2 and 3.5 gives 4.
int32_t Nearest(double v) { return int32_t(std::nearbyint(v)); }

// A 21 x 17 thumbnail at (x, y): source(k, j, r, g, b, t) gives each pixel.
template <typename Source>
void Thumbnail(int32_t x, int32_t y, bool chess, Source source) {
    for (int32_t j = 0; j < 17; ++j)
        for (int32_t k = 0; k < 21; ++k) {
            uint8_t r, g, b, t;
            source(k, j, r, g, b, t);
            const uint8_t c = chess ? Chess(k, j) : 255;
            DitherX = x + k, DitherY = y + j;
            ScreenPutPixelClipped(x + k, y + j, Rgb(Over(c, r, t), Over(c, g, t), Over(c, b, t)));
        }
    // The bevel goes on last, because it covers the outermost pixels of the picture.
    DrawRaisedBevel(int16_t(x), int16_t(y), int16_t(x + 20), int16_t(y + 16));
}

// ---- the icons: small line drawings of our own ----
void EyeIcon(int32_t x, int32_t y) {
    // This and the other row icons stay within offsets 2 to 14 of a 17-pixel cell, so neighbours
    // in a row do not touch. The list's click test relies on the same extent for the eye.
    const uint32_t ink = Rgb(0, 0, 0);
    DrawLine(x + 2, y + 8, x + 5, y + 5, ink);
    DrawLine(x + 6, y + 4, x + 10, y + 4, ink);
    DrawLine(x + 11, y + 5, x + 14, y + 8, ink);
    DrawLine(x + 2, y + 8, x + 5, y + 11, ink);
    DrawLine(x + 6, y + 12, x + 10, y + 12, ink);
    DrawLine(x + 11, y + 11, x + 14, y + 8, ink);
    ScreenFillRectClipped(x + 7, y + 6, x + 9, y + 10, Rgb(0, 0, 160));
}
void MaskIcon(int32_t x, int32_t y) {
    DrawRectOutline(x + 2, y + 3, x + 14, y + 13, Rgb(0, 0, 0));
    ScreenFillRectClipped(x + 6, y + 6, x + 10, y + 10, Rgb(96, 96, 96));
}
void EffectIcon(int32_t x, int32_t y) {
    const uint32_t ink = Rgb(160, 0, 160);
    DrawLine(x + 8, y + 2, x + 8, y + 14, ink);
    DrawLine(x + 2, y + 8, x + 14, y + 8, ink);
    DrawLine(x + 4, y + 4, x + 12, y + 12, ink);
    DrawLine(x + 12, y + 4, x + 4, y + 12, ink);
}
void AdjustIcon(int32_t x, int32_t y) {
    ScreenFillRectClipped(x + 3, y + 9, x + 5, y + 13, Rgb(255, 0, 0));
    ScreenFillRectClipped(x + 7, y + 6, x + 9, y + 13, Rgb(0, 160, 0));
    ScreenFillRectClipped(x + 11, y + 3, x + 13, y + 13, Rgb(0, 0, 255));
}
void TypeIcon(int32_t x, int32_t y) {
    DrawRectOutline(x + 2, y + 3, x + 10, y + 10, Rgb(0, 0, 0));
    DrawRectOutline(x + 6, y + 6, x + 14, y + 13, Rgb(0, 0, 0));
}
void PaintLayerButtons(int16_t x1, int16_t y1, int16_t, int16_t) {
    // The three buttons have empty captions and lie 20 pixels apart, so the icons are painted over
    // them at the same pitch.
    DrawNewLayerIcon(x1 + 1, y1 + 1);
    DrawDuplicateLayerIcon(x1 + 21, y1 + 1);
    DrawDeleteLayerIcon(x1 + 41, y1 + 1);
}

// Stores the Setup fields into a layer.
void StoreSetup(LayerRecord& l) {
    l.Name = LayerSetupFields.Name.View();
    l.Transparency = VisibilityToTransparency(LayerSetupFields.Visibility);
    const int16_t t = LayerSetupFields.LayerType;
    // Types outside 1 to 11, and 2, 6 and 9, are stored as 1. If the field holds 6, the layer gets
    // 1; the next sync then finds the layer differing from the noted 6 and reloads, which brings
    // the field back to 1.
    l.BlendType = (t >= 1 && t <= 11 && t != 2 && t != 6 && t != 9) ? uint8_t(t) : 1;
}

// Fills the fields and their baseline together, so SetupEdited is false right afterwards. The
// fields' old contents are lost, so a pending edit must be stored before this call.
void LoadSetup(uint16_t image, uint16_t layer) {
    const LayerRecord& l = Img(image).Layer(layer);
    LayerSetupFields.Name = l.Name.View();
    LayerSetupFields.Visibility = TransparencyToVisibility(l.Transparency);
    LayerSetupFields.LayerType = l.BlendType;
    LayerSetupFields.Image = image;
    LayerSetupFields.Layer = layer;
    g_setup = Loaded{image, layer, l.PixelBlock};
    g_setupName = l.Name.View();
    g_setupVisibility = LayerSetupFields.Visibility;
    g_setupType = LayerSetupFields.LayerType;
}

bool SetupEdited() {
    // Storing happens on a real difference only. A percentage is coarser than a transparency byte,
    // so writing back an untouched field could shift the layer's exact value.
    return LayerSetupFields.Name.View() != g_setupName.View() || LayerSetupFields.Visibility != g_setupVisibility ||
           LayerSetupFields.LayerType != g_setupType;
}

// The five adjustment fields lie one after the other in the packed record.
uint8_t* AdjustFields(LayerRecord& l, int k) {
    // Relies on RedShift, GreenShift, BlueShift, Brightness and Contrast being adjacent two-byte
    // fields in this order: k = 4 lands 8 bytes after RedShift. A change to the record's layout
    // has to keep that.
    return reinterpret_cast<uint8_t*>(&l) + offsetof(LayerRecord, RedShift) + 2 * k;
}
// The packed record's fields go through copies.
int16_t AdjustField(const LayerRecord& l, int k) {
    const int16_t v[5] = {l.RedShift, l.GreenShift, l.BlueShift, l.Brightness, l.Contrast};
    return v[k];
}
void StoreAdjust(LayerRecord& l) {
    for (int k = 0; k < 5; ++k) {
        // Sliders run from 0 to 200 and the layer holds -100 to 100, so slider 100 is neutral and
        // 130 is stored as 30.
        const int16_t v = int16_t(std::clamp<int>(LayerAdjustValues[k], 0, 200) - 100);
        // A packed field may sit at an odd address, so it is copied by bytes instead of written
        // through an int16_t pointer.
        std::memcpy(AdjustFields(l, k), &v, 2);
    }
}
void LoadAdjust(uint16_t image, uint16_t layer) {
    const LayerRecord& l = Img(image).Layer(layer);
    // Values and baseline are set together, so the page does not count as edited after a load.
    for (int k = 0; k < 5; ++k) g_adjustLoaded[k] = LayerAdjustValues[k] = int16_t(AdjustField(l, k) + 100);
    g_adjust = Loaded{image, layer, l.PixelBlock};
}

}  // namespace

void InitLayerWindow() {
    LayerWindow = 0;
    LayerWindowPage = 1;
    LayerScrollPos = 1;
    LayerScrollMax = 0;
    LayerSetupFields = LayerSetupFieldSet{};
    LayerSetupFields.Visibility = 100;
    LayerSetupFields.LayerType = 1;
    for (int16_t& v : LayerAdjustValues) v = 100;
    // An empty origin has image 0, so StillThere yields nothing and the next sync loads fresh
    // fields without storing old ones. The window's saved place and the preview and borders
    // switches keep their values.
    g_setup = g_adjust = Loaded{};
    g_rows = 0;
}

void OpenLayerWindow() {
    // An existing window is brought back as it is, with its page and scroll position. One that is
    // already visible is left alone.
    if (LayerWindow != 0 && WindowTable[LayerWindow].InUse) {
        if (WindowTable[LayerWindow].RolledUp) MinimizeWindow(LayerWindow);
        else if (WindowTable[LayerWindow].Minimized) RestoreWindow(LayerWindow);
        return;
    }
    LayerWindowPage = 1;
    int16_t x1, y1;
    if (LayerWindowPosition.x != 0 && LayerWindowPosition.y != 0) {
        x1 = LayerWindowPosition.x, y1 = LayerWindowPosition.y;
    } else {
        x1 = int16_t(ScreenMaxX - 205), y1 = int16_t(DesktopArea.y2 - 178);
    }
    int16_t x2 = int16_t(x1 + 200), y2 = int16_t(y1 + 173);
    ClampToDesktop(x1, y1, x2, y2);
    LayerWindow = AddWindow(x1, y1, x2, y2, "Layer", CloseBox | Resizable | MinimizeBox | FloatingTool);
    if (LayerWindow == 0) return;
    WindowRecord& w = WindowTable[LayerWindow];
    // Width is fixed at 201, the inclusive span from x1 to x1 + 200, because the controls and
    // click columns use fixed x positions. The height alone can vary.
    w.MinWidth = w.MaxWidth = 201;
    w.MinHeight = 174;
    // The maximum never falls below the minimum of 174, even on a very low desktop.
    w.MaxHeight = uint16_t(std::max<int32_t>(174, DesktopArea.y2 - DesktopArea.y1 + 1));
    BeginControlList();
    AddSeparatorLine(0, 194, -23);
    AddTabPage("Layers", &LayerWindowPage);
    AddCheckBox(2, -15, &LayerPreview, "Preview", 0);
    AddCheckBox(65, -15, &LayerBorders, "Borders", CtlDisabled);
    AddPaintArea(3, 23, 176, -27, PaintLayerList);
    AddClickArea(3, 23, 176, -27, LayerListClick);
    AddScrollBar(178, 23, 191, -27, &LayerScrollPos, 1, &LayerScrollMax);
    AddCommandButton(134, -19, 152, -2, "", NewLayerDialog, 0);
    AddCommandButton(154, -19, 172, -2, "", DuplicateLayerDialog, 0);
    AddCommandButton(174, -19, 192, -2, "", DeleteLayer, 0);
    AddPaintArea(134, -19, 192, -2, PaintLayerButtons);
    AddHint(134, -19, 152, -2, "New layer");
    AddHint(154, -19, 172, -2, "Duplicate layer");
    AddHint(174, -19, 192, -2, "Delete layer");
    AddTabPage("Channel", &LayerWindowPage);
    AddPaintArea(3, 23, 176, 125, PaintChannelList);
    AddClickArea(3, 23, 176, 125, ChannelListClick);
    AddTabPage("Setup", &LayerWindowPage);
    // An area without size draws nothing; it is there so that painting the Setup page runs the
    // sync. It stands ahead of the fields that show the result.
    AddPaintArea(0, 0, 0, 0, SyncLayerSetup);
    AddLabel(60, 29, "Name:", TextColor, LabelRight);
    AddLabel(60, 49, "Visibility:", TextColor, LabelRight);
    AddLabel(182, 49, "%", TextColor, 0);
    AddLabel(60, 69, "Layer type:", TextColor, LabelRight);
    AddEditField(65, 25, 192, 42, LayerSetupFields.Name, 0);
    AddSlider(68, 137, 51, &LayerSetupFields.Visibility, 0, 100);
    AddEditField(145, 45, 177, 62, &LayerSetupFields.Visibility, EditInt16 | CtlDisabled);
    AddDropDown(65, 65, 192, 82, BlendList(), &LayerSetupFields.LayerType);
    AddTabPage("Adjust", &LayerWindowPage);
    const char* letters[5] = {"R:", "G:", "B:", "l:", "c:"};
    for (int k = 0; k < 5; ++k) AddLabel(16, int16_t(30 + 20 * k), letters[k], TextColor, LabelRight | CtlBold);
    // The sync area precedes the ramps and sliders in the list, since it may load the values that
    // both of them display.
    AddPaintArea(160, 26, 190, 82, SyncLayerAdjust);
    AddPaintArea(25, 32, 150, 78, PaintAdjustRamps);
    for (int k = 0; k < 5; ++k) AddSlider(24, 151, int16_t(32 + 20 * k), &LayerAdjustValues[k], 0, 200);
    AddCommandButton(69, -19, 129, -2, "Render", RenderLayerAdjust, 0);
    AddHint(69, -19, 129, -2, "Render settings into layer.");
    AddCommandButton(132, -19, 192, -2, "Reset", ResetLayerAdjust, 0);
    AddHint(132, -19, 192, -2, "Reset settings to zero.");
    EndControlList(LayerWindow);
    w.CloseHandler = CloseLayerWindow;
    DrawWindow(LayerWindow);
}

void CloseLayerWindow() {
    if (LayerWindow != 0) RemoveWindow(LayerWindow);
}

void RedrawLayerWindow() {
    const uint16_t n = LayerWindow;
    // Besides refreshing the picture, drawing runs the sync of the page being painted, so this
    // call can also store pending edits.
    if (n >= 1 && n <= MaxWindows && WindowTable[n].InUse && !WindowTable[n].Minimized && !WindowTable[n].RolledUp)
        DrawWindow(n);
}

// ---------------------------------------------------------------- Layers tab

void PaintLayerList(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    uint16_t image, current;
    // Whole rows only: 120 pixels hold 7. The count is kept because LayerListClick must walk the
    // same rows that were painted.
    g_rows = std::max(0, (y2 - y1 + 1) / RowHeight);
    if (!CurrentOf(image, current, false)) {
        LayerScrollPos = 1;
        LayerScrollMax = 0;
        return;
    }
    const ImageSlot& s = Img(image);
    const int32_t count = s.LayerCount;
    // The last scroll position still fills the list: 10 layers in 7 rows give 4, showing list
    // places 4 to 10. With fewer layers than rows it stays at 1.
    LayerScrollMax = int16_t(std::max<int32_t>(1, count - (g_rows - 1)));
    LayerScrollPos = int16_t(std::clamp<int32_t>(LayerScrollPos, 1, LayerScrollMax));
    PushClip(x1, y1, x2, y2);
    for (int32_t r = 1; r <= g_rows; ++r) {
        const int32_t i = LayerScrollPos + r - 1;
        if (i > count) break;
        // The highest layer number comes first: with 5 layers, list place 1 is layer 5 and place 5
        // is layer 1.
        const uint16_t n = uint16_t(count - i + 1);
        const LayerRecord& l = s.Layer(n);
        const int32_t y = y1 + 1 + RowHeight * (r - 1);
        int32_t x = x1;
        if (LayerPreview) {
            const uint8_t lt = l.Transparency;
            Thumbnail(x, y, true, [&](int32_t k, int32_t j, uint8_t& cr, uint8_t& cg, uint8_t& cb, uint8_t& t) {
                Pixel p{};
                // The sample spreads over the whole image, not the layer's rectangle, so the
                // thumbnail shows where the layer lies. In an image 210 wide, column 20 samples x
                // = 200.
                GetLayerPixel(image, n, Nearest(double(k) * s.Width / 21), Nearest(double(j) * s.Height / 17), p);
                cr = p.R, cg = p.G, cb = p.B;
                // Layer and pixel transparency add up, with 255 as the ceiling: 100 and 200 give a
                // fully clear pixel.
                t = uint8_t(std::min(255, int(lt) + int(p.T)));
            });
            x += 22;
            if (l.HasMask == 1) {
                const int32_t mx = x;
                Thumbnail(x, y, false, [&](int32_t k, int32_t j, uint8_t& cr, uint8_t& cg, uint8_t& cb, uint8_t& t) {
                    uint8_t m = 255;
                    GetMaskPixel(image, n, Nearest(double(k) * s.Width / 21),
                                 Nearest(double(j) * s.Height / 17), m);
                    cr = cg = cb = m;
                    t = 0;
                });
                // A mask that exists but is switched off keeps its thumbnail, crossed out in red.
                if (l.MaskEnabled == 0) {
                    DrawLine(mx, y, mx + 20, y + 16, Rgb(255, 0, 0));
                    DrawLine(mx + 20, y, mx, y + 16, Rgb(255, 0, 0));
                }
                x += 22;
            }
        }
        // Uses the x reached after the thumbnails, so the highlight does not tint them.
        if (n == current) LightenArea(x, y, x2, y + 16, 48);
        int32_t ix = x2 - 17;
        if (l.Visible) EyeIcon(ix, y);
        // The eye's cell is given up even for a hidden layer, so its place stays fixed for clicks.
        // The icons after it take a cell only when they are drawn.
        ix -= 17;
        if (l.HasMask == 1) MaskIcon(ix, y), ix -= 17;
        if (l.ShadowOn || l.BevelOn || l.GridOn) EffectIcon(ix, y), ix -= 17;
        if (l.RedShift || l.GreenShift || l.BlueShift || l.Brightness || l.Contrast) AdjustIcon(ix, y), ix -= 17;
        if (l.Transparency != 0 || l.BlendType != 1) TypeIcon(ix, y), ix -= 17;
        // The lock belongs to the image, so its letter appears on all the rows, not just the
        // current layer's.
        if (s.ChannelLock >= 1 && s.ChannelLock <= 3) {
            const char* letter[3] = {"R", "G", "B"};
            const uint32_t colour[3] = {Rgb(255, 0, 0), Rgb(0, 128, 0), Rgb(0, 0, 255)};
            DrawString(int16_t(ix + 5), int16_t(y + 4), letter[s.ChannelLock - 1], colour[s.ChannelLock - 1]);
            ix -= 17;
        }
        // The name, shortened to what fits before the icons.
        std::string name(l.Name.View());
        // ix + 17 is the left edge of the leftmost cell taken; 5 pixels are kept free on both
        // sides of the name. With x = 0, x2 = 173 and just the eye cell, ix is 139 and the room is
        // 146.
        const int32_t room = ix + 17 - 5 - (x + 5);
        while (!name.empty() && TextWidth(name) > room) name.pop_back();
        DrawString(int16_t(x + 5), int16_t(y + 4), name, TextColor);
    }
    // The early return comes before PushClip and the loop leaves by break, so each push meets this
    // pop.
    PopClip();
}

void LayerListClick(int16_t x, int16_t y) {
    uint16_t image, current;
    if (!CurrentOf(image, current, false)) return;
    ImageSlot& s = Img(image);
    const int32_t count = s.LayerCount;
    for (int32_t r = 1; r <= g_rows; ++r) {
        const int32_t i = LayerScrollPos + r - 1;
        if (i > count) break;
        const uint16_t n = uint16_t(count - i + 1);
        LayerRecord& l = s.Layer(n);
        // Clicks are relative to the list area, so the first row starts at 1, matching y1 + 1 in
        // PaintLayerList.
        const int32_t top = 1 + RowHeight * (r - 1);
        // The eye is tested before the row itself, so toggling visibility does not select the
        // layer. Columns 158 to 170 follow from the painting: the area is 174 wide, the eye's cell
        // starts at 173 - 17 = 156, and its drawing covers offsets 2 to 14.
        if (x >= 158 && x <= 170 && y >= top + 2 && y <= top + 13) {
            if (ShiftKeyDown()) {
                // Shift flips all the other layers, each from its own state, so a second click
                // restores them. The clicked layer keeps its own.
                for (int32_t m = 1; m <= count; ++m)
                    if (m != n) s.Layer(m).Visible = s.Layer(m).Visible ? 0 : 1;
            } else {
                l.Visible = l.Visible ? 0 : 1;
            }
            Pending(image);
            break;
        }
        if (n == current && l.HasMask == 1 && x <= 41) {
            if (x <= 20) {
                // EditTarget 0 means the layer's pixels and 1 its mask.
                s.EditTarget = 0;
            } else if (ShiftKeyDown()) {
                l.MaskEnabled = l.MaskEnabled ? 0 : 1;
                Pending(image);
            } else {
                s.EditTarget = 1;
            }
            break;
        }
        if (y >= top && y <= top + 16) {
            // Selecting alters no pixels, so Pending is not called here.
            s.CurrentLayer = n;
            break;
        }
    }
    MarkImageStateChanged();
    RedrawLayerWindow();
}

// ---------------------------------------------------------------- Channel tab

void PaintChannelList(int16_t x1, int16_t y1, int16_t x2, int16_t) {
    uint16_t image, current;
    if (!CurrentOf(image, current, true)) return;
    const ImageSlot& s = Img(image);
    const LayerRecord& l = s.Layer(current);
    const char* captions[4] = {"RGB", "Red", "Green", "Blue"};
    // The RGB row has no switch of its own and its eye is always drawn.
    const uint8_t shown[4] = {1, s.ShowRed, s.ShowGreen, s.ShowBlue};
    for (int32_t row = 0; row < 4; ++row) {
        const int32_t y = y1 + 1 + RowHeight * row;
        // ChannelLock holds the row number: 0 for RGB, 1 to 3 for a single colour.
        if (s.ChannelLock == row) LightenArea(x1 + 22, y, x2, y + 16, 48);
        Thumbnail(x1, y, true, [&](int32_t k, int32_t j, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& t) {
            r = g = b = 0;
            // Transparency 255 with an early return leaves the bare chessboard when previews are
            // off.
            t = 255;
            if (!LayerPreview) return;
            Pixel p{};
            // Here the layer's own rectangle fills the thumbnail, unlike in the layer list, where
            // the whole image does.
            GetLayerPixel(image, current, l.X + Nearest(double(k) * l.Width / 21), l.Y + Nearest(double(j) * l.Height / 17),
                          p);
            t = uint8_t(std::min(255, int(l.Transparency) + int(p.T)));
            if (row == 0) r = p.R, g = p.G, b = p.B;
            else r = g = b = row == 1 ? p.R : row == 2 ? p.G : p.B;
        });
        DrawString(int16_t(x1 + 28), int16_t(y + 4), captions[row], TextColor);
        if (shown[row]) EyeIcon(x2 - 17, y);
    }
    if (s.HasSelection == 1 && s.SelectionWidth > 0 && s.SelectionHeight > 0) {
        // The selection sits 22 pixels below the top of the fourth row, at y1 + 74, apart from the
        // channels.
        const int32_t y = y1 + 1 + RowHeight * 3 + 22;
        Thumbnail(x1, y, false, [&](int32_t k, int32_t j, uint8_t& r, uint8_t& g, uint8_t& b, uint8_t& t) {
            const uint8_t v = GetSelectionPixel(image, s.SelectionX + Nearest(double(k) * s.SelectionWidth / 21),
                                                s.SelectionY + Nearest(double(j) * s.SelectionHeight / 17));
            // The selection value is inverted for display: 255 appears black and 0 white.
            r = g = b = uint8_t(255 - v);
            t = 0;
        });
        DrawString(int16_t(x1 + 28), int16_t(y + 4), "Selection", TextColor);
    }
}

void ChannelListClick(int16_t x, int16_t y) {
    uint16_t image, current;
    if (!CurrentOf(image, current, true)) return;
    ImageSlot& s = Img(image);
    for (int32_t row = 0; row < 4; ++row) {
        const int32_t top = 1 + RowHeight * row;
        // The same eye columns as in the layer list, since both areas have equal width and both
        // eyes start at x2 - 17.
        if (x >= 158 && x <= 170 && y >= top + 2 && y <= top + 13) {
            if (row == 1) s.ShowRed = s.ShowRed ? 0 : 1;
            if (row == 2) s.ShowGreen = s.ShowGreen ? 0 : 1;
            if (row == 3) s.ShowBlue = s.ShowBlue ? 0 : 1;
            Pending(image);
            break;
        }
        if (y >= top && y <= top + 16) {
            // Locking a channel changes what is edited, not what is seen, so the image is not
            // invalidated.
            s.ChannelLock = uint8_t(row);
            break;
        }
    }
    MarkImageStateChanged();
    RedrawLayerWindow();
}

// ---------------------------------------------------------------- Setup tab

void SyncLayerSetup(int16_t, int16_t, int16_t, int16_t) {
    uint16_t image, current;
    if (!CurrentOf(image, current, false)) {
        // Without a usable layer the page shows neutral values, and the empty origin keeps them
        // from being stored into a layer later.
        LayerSetupFields = LayerSetupFieldSet{};
        LayerSetupFields.Visibility = 100;
        LayerSetupFields.LayerType = 1;
        g_setup = Loaded{};
        return;
    }
    LayerRecord& l = Img(image).Layer(current);
    // All three parts must match. A different block under the same image and number means that
    // another layer has moved into the place.
    if (g_setup.image != image || g_setup.layer != current || g_setup.block != l.PixelBlock) {
        // The fields go back to the layer they came from, when it is still where it was.
        if (LayerRecord* before = StillThere(g_setup); before && SetupEdited()) {
            // Has to come before LoadSetup, which overwrites both the fields and the baseline that
            // the edit was recognised by.
            StoreSetup(*before);
            Pending(g_setup.image);
        }
        LoadSetup(image, current);
        return;
    }
    if (SetupEdited()) {
        StoreSetup(l);
        // The baseline follows what was just taken from the fields, so the next paint does not
        // store the same edit again.
        g_setupName = LayerSetupFields.Name.View();
        g_setupVisibility = LayerSetupFields.Visibility;
        g_setupType = LayerSetupFields.LayerType;
        Pending(image);
        MarkImageStateChanged();
    } else if (l.Name.View() != g_setupName.View() || l.Transparency != VisibilityToTransparency(g_setupVisibility) ||
               l.BlendType != g_setupType) {
        // Changed elsewhere (undo, a command): the fields follow the layer.
        if (TransparencyToVisibility(l.Transparency) != g_setupVisibility || l.Name.View() != g_setupName.View() ||
            l.BlendType != g_setupType)
            LoadSetup(image, current);
    }
}

// ---------------------------------------------------------------- Adjust tab

void SyncLayerAdjust(int16_t x1, int16_t y1, int16_t x2, int16_t) {
    uint16_t image = 0, current = 0;
    if (!CurrentOf(image, current, true)) {
        for (int16_t& v : LayerAdjustValues) v = 100;
        g_adjust = Loaded{};
    } else {
        LayerRecord& l = Img(image).Layer(current);
        bool edited = false;
        // Worked out before the branches below, because LoadAdjust replaces both sides of the
        // comparison.
        for (int k = 0; k < 5; ++k) edited = edited || LayerAdjustValues[k] != g_adjustLoaded[k];
        if (g_adjust.image != image || g_adjust.layer != current || g_adjust.block != l.PixelBlock) {
            if (LayerRecord* before = StillThere(g_adjust); before && edited) {
                StoreAdjust(*before);
                Pending(g_adjust.image);
            }
            LoadAdjust(image, current);
        } else if (edited) {
            StoreAdjust(l);
            // With the baseline brought level, the following paint sees no edit and can again
            // notice changes made elsewhere.
            for (int k = 0; k < 5; ++k) g_adjustLoaded[k] = LayerAdjustValues[k];
            Pending(image);
            MarkImageStateChanged();
        } else {
            bool differs = false;
            for (int k = 0; k < 5; ++k) differs = differs || AdjustField(l, k) + 100 != g_adjustLoaded[k];
            // Reached without an edit of our own, so the layer was changed by something else, such
            // as an undo, and the sliders take its values.
            if (differs) LoadAdjust(image, current);
        }
    }
    SelectFont(2);
    for (int k = 0; k < 5; ++k) {
        const int16_t top = int16_t(y1 + 20 * k);
        DrawSunkenField(x1, top, x2, int16_t(top + 17));
        DrawString(int16_t(x1 + 6), int16_t(top + 4), std::to_string(LayerAdjustValues[k] - 100), Rgb(191, 191, 191));
    }
    // Font 2 is for these number boxes alone; font 1 is selected again for whatever is drawn next.
    SelectFont(1);
}

void PaintAdjustRamps(int16_t x1, int16_t y1, int16_t x2, int16_t) {
    for (int32_t x = x1; x <= x2; ++x)
        for (int k = 0; k < 5; ++k) {
            // Each ramp is shifted by its setting: 60 pixels in, a neutral 100 gives 120 and a
            // slider at 150 gives 170. Sums outside 0 to 255 are clamped, which leaves a flat
            // stretch at that end.
            const uint8_t v = uint8_t(std::clamp<int32_t>(LayerAdjustValues[k] + 2 * (x - x1) - 100, 0, 255));
            const uint32_t c = k == 0 ? Rgb(v, 0, 0) : k == 1 ? Rgb(0, v, 0) : k == 2 ? Rgb(0, 0, v) : Rgb(v, v, v);
            const int32_t top = y1 + 1 + 20 * k;
            DitherX = x, DitherY = top;
            ScreenFillRectClipped(x, top, x, top + 3, c);
        }
}

void ResetLayerAdjust() {
    // The layer is not touched here. The redraw makes SyncLayerAdjust find the difference from its
    // baseline and store the zeros.
    for (int16_t& v : LayerAdjustValues) v = 100;
    RedrawLayerWindow();
}

void AdjustPixel(uint8_t* p, const int16_t a[5]) {
    auto clamp = [](int v) { return uint8_t(std::clamp(v, 0, 255)); };
    // Every step clamps before the next one starts, so their order shows in the result: 200 with a
    // shift of 100 and brightness -50 becomes 255 and then 205, not 250. The fourth byte is left
    // alone.
    for (int c = 0; c < 3; ++c)
        if (a[c]) p[c] = clamp(p[c] + a[c]);
    if (a[3])
        for (int c = 0; c < 3; ++c) p[c] = clamp(p[c] + a[3]);
    const int k = a[4];
    for (int c = 0; c < 3 && k != 0; ++c) {
        const int v = p[c];
        // Positive contrast pushes values away from the middle: with 30, 150 becomes 180 and 100
        // becomes 70. Negative contrast pulls them in but stops at 128 or 127, so with -30 the
        // same values become 128 and 127 and neither crosses over.
        if (k > 0) p[c] = v > 127 ? uint8_t(std::min(255, v + k)) : uint8_t(std::max(0, v - k));
        else p[c] = v > 127 ? uint8_t(std::max(128, v + k)) : uint8_t(std::min(127, v - k));
    }
}

void RenderLayerAdjust() {
    uint16_t image, current;
    if (!CurrentOf(image, current, true)) return;
    ImageSlot& s = Img(image);
    LayerRecord& l = s.Layer(current);
    const int16_t a[5] = {l.RedShift, l.GreenShift, l.BlueShift, l.Brightness, l.Contrast};
    // With neutral settings nothing is baked and no empty undo step is left behind.
    if (!a[0] && !a[1] && !a[2] && !a[3] && !a[4]) return;
    // The layer's own pixels are baked, whatever is being edited.
    const uint8_t target = s.EditTarget;
    // SaveUndoRect has to record the layer's pixels, so the target is switched for that one call
    // and put back straight after.
    s.EditTarget = 0;
    SaveUndoRect(image, current, l.X, l.Y, l.X + l.Width - 1, l.Y + l.Height - 1, "render");
    s.EditTarget = target;
    BeginProgress("Rendering layer settings");
    std::vector<uint8_t> row(size_t(l.Width) * 4);
    for (int32_t y = 0; y < l.Height; ++y) {
        ShowProgress(y, l.Height - 1);
        // Rows lie one after the other in the block at four bytes a pixel: with width 100, row 2
        // starts at byte 800.
        if (!ReadBlock(l.PixelBlock, y * l.Width * 4, row.data(), l.Width * 4)) break;
        for (int32_t x = 0; x < l.Width; ++x) AdjustPixel(&row[size_t(x) * 4], a);
        WriteBlock(row.data(), l.Width * 4, l.PixelBlock, y * l.Width * 4);
    }
    EndProgress();
    for (int16_t& v : LayerAdjustValues) v = 100;
    // The layer's settings are now in its pixels: the next paint stores zeros.
    for (int k = 0; k < 5; ++k) {
        const int16_t zero = 0;
        std::memcpy(AdjustFields(l, k), &zero, 2);
        // Sliders, record and baseline now agree on neutral, so the redraw finds nothing to store
        // or reload and the adjustment is not applied a second time.
        g_adjustLoaded[k] = 100;
    }
    Pending(image);
    RenderImage(image);
    RedrawLayerWindow();
}
