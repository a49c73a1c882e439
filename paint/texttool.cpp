// The text tool: its window, its modal loop and the glyphs it renders into the text layer.
#include "paint/texttool.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/hint.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/vg.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/colour.h"
#include "paint/colourwin.h"
#include "paint/loaders.h"
#include "paint/mouse.h"
#include "win32/win32.h"

int16_t TextSize = 24;
int16_t TextKerning = 0;
int16_t TextLeading = 24;
int16_t TextAlignment = 1;
int16_t TextFont = 1;
int16_t TextStyle = 1;
int16_t TextTarget = 1;
uint16_t TextWindow = 0;

namespace {

constexpr const char* TextStatus = "Text tool, press ESC to exit, click on Color picker to change color...";
constexpr int16_t MinTextSize = 8, MaxTextSize = 300;
// The view starts 19 pixels right of and 36 below an image window's corner.
constexpr int32_t ViewLeft = 19, ViewTop = 36, ViewRight = 19, ViewBottom = 19;
// Sides of a glyph box the tool accepts from the gateway.
constexpr int32_t MaxGlyphSide = 4096;

struct Box {
    int32_t x1, y1, x2, y2;
};

Box Union(const Box& a, const Box& b) {
    if (a.x2 < a.x1 || a.y2 < a.y1) return b;
    if (b.x2 < b.x1 || b.y2 < b.y1) return a;
    return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2), std::max(a.y2, b.y2)};
}

// ---- the run's state (valid while TextWindow is not 0) ----
uint16_t g_image = 0, g_layer = 0, g_window = 0;
BlockHandle g_layerBlock = 0;                 // the text layer's pixels: a changed block means another layer
std::vector<TextCharRecord> g_chars;
int32_t g_penX = 0, g_penY = 0, g_lineStartX = 0;
int32_t g_glyphPenX = 0, g_glyphPenY = 0;     // the pen before the last character
uint16_t g_lastAdvance = 0;                   // what the last character moved the pen by
Box g_lastBox{0, 0, -1, -1};                  // the last glyph's box from its pen, empty when none

// The current font and the settings it was made with.
intptr_t g_font = 0;
int16_t g_fontFont = 1, g_fontStyle = 1, g_fontSize = 0;

// The caret on the screen.
bool g_caretShown = false;
ClipRectangle g_caretClip{0, 0, -1, -1};

// The window's lists and picture.
std::vector<uint8_t> g_fontList;
uint8_t g_styleList[64];
uint8_t g_noneList[16];
int16_t g_textureChoice = 1;
Sprite* g_texturePicture = nullptr;

bool Running() { return TextWindow != 0 && ImageOpen(g_image); }

// True while the text layer is still the one the tool made.
bool LayerLive() {
    if (!ImageOpen(g_image)) return false;
    const ImageSlot& s = Img(g_image);
    if (g_layer < 1 || g_layer > s.LayerCount || g_layer > kMaxLayers) return false;
    const BlockHandle b = s.Layer(g_layer).PixelBlock;
    return b == g_layerBlock;
}

int32_t ViewZoom(const ImageSlot& s) { return s.Zoom >= 2 ? s.Zoom : 1; }

// ---- fonts ----

// Style codes of the gateway's create-font operation, by TextStyle.
int32_t StyleCode(int16_t style) {
    static const int32_t codes[5] = {0, 0, 2, 1, 3};
    return style >= 1 && style <= 4 ? codes[style] : 0;
}

intptr_t CreateTextFont(int16_t font, int16_t style, int16_t size) {
    if (font < 2 || font - 1 > FontCount || !FontList[font - 1]) return 0;
    const std::string name(FontList[font - 1]->FaceName.View());
    if (name.empty()) return 0;
    return VgCreateFont(name.c_str(), std::clamp<int32_t>(size, MinTextSize, MaxTextSize), StyleCode(style));
}

void FreeTextFont() {
    if (g_font != 0) VgFreeFont(g_font);
    g_font = 0;
}

// Makes the current font follow the settings when they differ from what it was made with.
void SyncTextFont() {
    if (TextFont == g_fontFont && TextStyle == g_fontStyle && TextSize == g_fontSize) return;
    FreeTextFont();
    g_fontFont = TextFont, g_fontStyle = TextStyle, g_fontSize = TextSize;
    if (TextFont != 1) g_font = CreateTextFont(TextFont, TextStyle, TextSize);
}

// ---- glyphs ----

// Renders code with font at the pen (penX, penY) into the text layer: every pixel of
// the glyph box gets the colour with transparency 255 - coverage. False when the
// gateway cannot render it or hands back a box the tool will not take.
bool DrawGlyph(intptr_t font, uint16_t code, const uint8_t rgb[3], int32_t penX, int32_t penY, int32_t& advance,
               Box& box, const Box* clip = nullptr) {
    if (font == 0) return false;
    VgGlyph g{};
    if (VgRenderGlyph(font, code, g) == 0) return false;
    if (g.width < 0 || g.rows < 0 || g.width > MaxGlyphSide || g.rows > MaxGlyphSide || g.pitch < g.width ||
        (g.width > 0 && g.rows > 0 && !g.bitmap) || g.advance < -MaxGlyphSide || g.advance > MaxGlyphSide ||
        g.xOffset < -MaxGlyphSide || g.xOffset > MaxGlyphSide || g.yOffset < -MaxGlyphSide || g.yOffset > MaxGlyphSide)
        return false;
    advance = g.advance;
    // The pen row is the base line: a glyph's y offset counts the rows above it down to the
    // base line row itself, so a capital's last row lies on the pen row.
    const int32_t left = penX + g.xOffset, top = penY + 1 - g.yOffset;
    for (int32_t i = 0; i < g.rows; ++i) {
        const int32_t y = top + i;
        if (clip && (y < clip->y1 || y > clip->y2)) continue;
        const uint8_t* row = g.bitmap + int64_t(i) * g.pitch;
        for (int32_t j = 0; j < g.width; ++j) {
            const int32_t x = left + j;
            if (clip && (x < clip->x1 || x > clip->x2)) continue;
            PutImagePixel(g_image, g_layer, x, y, Pixel{rgb[0], rgb[1], rgb[2], uint8_t(255 - row[j])});
        }
    }
    box = {left, top, left + g.width - 1, top + g.rows - 1};
    return true;
}

// Composites a rectangle of the image at once and copies it to the screen.
void ShowImageBox(const Box& b, bool wholeWindow) {
    if (!ImageOpen(g_image) || b.x2 < b.x1 || b.y2 < b.y1) return;
    // A rectangle still pending elsewhere would be replaced by this one: it is finished first.
    if (!DirtyRegions[g_image].Done) RenderImage(g_image);
    InvalidateImageRect(g_image, b.x1, b.y1, b.x2, b.y2, b.y2 - b.y1 + 1);
    if (InvalidateAccepted) {
        RedrawWhenRendered = 0;
        RenderPending();
        RedrawWhenRendered = 1;
        RowsPerSlice = 64;
        if (!DirtyRegions[g_image].Done) RenderImage(g_image);
    }
    if (wholeWindow) {
        if (g_window >= 1 && g_window <= MaxWindows && WindowTable[g_window].InUse) DrawWindow(g_window);
        return;
    }
    const ImageSlot& s = Img(g_image);
    RefreshImageRect(g_image, b.x1 - s.ScrollX, b.y1 - s.ScrollY, b.x2 - s.ScrollX, b.y2 - s.ScrollY);
}

void ForegroundBytes(uint8_t rgb[3]) {
    rgb[0] = ColorByte(ForegroundColor.Red);
    rgb[1] = ColorByte(ForegroundColor.Green);
    rgb[2] = ColorByte(ForegroundColor.Blue);
}

// ---- alignment ----

// How far a line's glyphs lie from where the pen laid them out: a centred line moves
// left by half its width, a right-aligned one by all of it.
int32_t LineShift(int32_t endX, int alignment) {
    const int32_t width = endX - g_lineStartX;
    return alignment == 2 ? -(width / 2) : alignment == 3 ? -width : 0;
}

int32_t CurrentLineShift() { return LineShift(g_penX, TextAlignment); }

// The shift of each record's line: a finished line by its break, the last by the pen.
std::vector<int32_t> RecordShifts() {
    std::vector<int32_t> shifts(g_chars.size(), 0);
    size_t start = 0;
    for (size_t i = 0; i <= g_chars.size(); ++i) {
        const bool last = i == g_chars.size();
        if (!last && g_chars[i].Code != TextLineBreak) continue;
        const int32_t shift = last ? CurrentLineShift() : LineShift(g_chars[i].PenX, g_chars[i].Align);
        for (size_t k = start; k < i; ++k) shifts[k] = shift;
        start = i + 1;
    }
    return shifts;
}

Box RecordBox(const TextCharRecord& r, int32_t shift) {
    if (r.BoxWidth == 0 || r.BoxHeight == 0) return {0, 0, -1, -1};
    const int32_t x1 = r.PenX + shift + r.BoxLeft, y1 = r.PenY + r.BoxTop;
    return {x1, y1, x1 + r.BoxWidth - 1, y1 + r.BoxHeight - 1};
}

bool Meets(const Box& a, const Box& b) {
    return a.x1 <= a.x2 && a.y1 <= a.y2 && b.x1 <= b.x2 && b.y1 <= b.y2 && a.x1 <= b.x2 && b.x1 <= a.x2 &&
           a.y1 <= b.y2 && b.y1 <= a.y2;
}

// Clears a rectangle of the text layer (image coordinates) and renders into it, in
// order and clipped to it, every record whose glyph box meets it: the rectangle then
// holds what typing the records again would leave there. Each record keeps the font,
// style, size, colour and place it was typed with; fonts other than the current one
// are made for the redraw only.
void RedrawTextRect(const Box& rect) {
    if (!LayerLive() || rect.x2 < rect.x1 || rect.y2 < rect.y1) return;
    const LayerRecord& l = Img(g_image).Layer(g_layer);
    const int32_t w = l.Width, h = l.Height, lx = l.X, ly = l.Y;
    const BlockHandle pixels = l.PixelBlock;
    const int64_t cx1 = std::max<int64_t>(rect.x1, lx) - lx, cx2 = std::min<int64_t>(rect.x2, int64_t(lx) + w - 1) - lx;
    const int64_t cy1 = std::max<int64_t>(rect.y1, ly) - ly, cy2 = std::min<int64_t>(rect.y2, int64_t(ly) + h - 1) - ly;
    if (cx1 > cx2 || cy1 > cy2) return;
    const int32_t rowBytes = int32_t(cx2 - cx1 + 1) * 4;
    std::vector<uint8_t> clear(size_t(rowBytes), 255);
    for (int64_t y = cy1; y <= cy2; ++y) WriteBlock(clear.data(), rowBytes, pixels, int32_t((y * w + cx1) * 4));
    struct Made {
        uint16_t font, style, size;
        intptr_t handle;
    };
    std::vector<Made> made;
    const std::vector<int32_t> shifts = RecordShifts();
    for (size_t i = 0; i < g_chars.size(); ++i) {
        const TextCharRecord& r = g_chars[i];
        if (r.Code == TextLineBreak || r.Font == 1 || !Meets(RecordBox(r, shifts[i]), rect)) continue;
        intptr_t font = 0;
        if (r.Font == uint16_t(g_fontFont) && r.Style == uint16_t(g_fontStyle) && r.Size == uint16_t(g_fontSize)) {
            font = g_font;
        } else {
            auto it = std::find_if(made.begin(), made.end(), [&](const Made& m) {
                return m.font == r.Font && m.style == r.Style && m.size == r.Size;
            });
            if (it == made.end()) {
                made.push_back({r.Font, r.Style, r.Size, CreateTextFont(int16_t(r.Font), int16_t(r.Style), int16_t(r.Size))});
                it = made.end() - 1;
            }
            font = it->handle;
        }
        int32_t advance = 0;
        Box box{};
        DrawGlyph(font, r.Code, r.Rgb, r.PenX + shifts[i], r.PenY, advance, box, &rect);
    }
    for (const Made& m : made)
        if (m.handle != 0) VgFreeFont(m.handle);
}

// The glyph boxes of the line being typed, at a shift.
Box CurrentLineBox(int32_t shift) {
    Box b{0, 0, -1, -1};
    for (size_t i = g_chars.size(); i-- > 0;) {
        if (g_chars[i].Code == TextLineBreak) break;
        b = Union(b, RecordBox(g_chars[i], shift));
    }
    return b;
}

// The line being typed moves from its old shift to the one its width and alignment
// give now; what it covered either way is drawn again and shown.
void RelayoutLine(int32_t oldShift) {
    const int32_t newShift = CurrentLineShift();
    const Box oldBox = CurrentLineBox(oldShift), newBox = CurrentLineBox(newShift);
    const Box both = Union(oldBox, newBox);
    if (newShift != oldShift) RedrawTextRect(both);
    ShowImageBox(both, false);
}

// ---- the caret ----

// The pen's place on the screen: the left column and the bottom row of its pixel.
void PenOnScreen(int32_t& sx, int32_t& sy) {
    const ImageSlot& s = Img(g_image);
    const WindowRecord& r = WindowTable[g_window];
    const int32_t z = ViewZoom(s);
    sx = int32_t(std::clamp<int64_t>(r.X1 + ViewLeft + int64_t(g_penX + CurrentLineShift() - s.ScrollX) * z, -65536,
                                     65536));
    sy = int32_t(std::clamp<int64_t>(r.Y1 + ViewTop + int64_t(g_penY - s.ScrollY) * z + z - 1, -65536, 65536));
}

void HideCaret() {
    if (g_caretShown) ToggleTextCaret();
}

// ---- records ----

void Append(uint16_t code, int32_t penX, int32_t penY, uint16_t advance) {
    if (int(g_chars.size()) >= MaxTextChars) return;
    TextCharRecord r{};
    r.Code = code;
    r.Font = uint16_t(TextFont);
    r.Size = uint16_t(TextSize);
    const bool lineStart = g_chars.empty() || g_chars.back().Code == TextLineBreak;
    r.LineSize = lineStart ? uint16_t(TextSize) : g_chars.back().LineSize;
    r.Advance = advance;
    r.Style = uint16_t(TextStyle);
    r.Kerning = TextKerning;
    ForegroundBytes(r.Rgb);
    r.Align = uint8_t(TextAlignment);
    r.PenX = penX;
    r.PenY = penY;
    if (code != TextLineBreak && g_lastBox.x1 <= g_lastBox.x2 && g_lastBox.y1 <= g_lastBox.y2) {
        r.BoxLeft = int16_t(std::clamp(g_lastBox.x1, -32768, 32767));
        r.BoxTop = int16_t(std::clamp(g_lastBox.y1, -32768, 32767));
        r.BoxWidth = uint16_t(std::min(g_lastBox.x2 - g_lastBox.x1 + 1, 65535));
        r.BoxHeight = uint16_t(std::min(g_lastBox.y2 - g_lastBox.y1 + 1, 65535));
    }
    g_chars.push_back(r);
}

// ---- the window ----

void BuildLists() {
    size_t size = 16;
    for (int32_t i = 1; i <= FontCount && i <= MaxFonts; ++i)
        if (FontList[i]) size += 3 + FontList[i]->FaceName.View().size();
    g_fontList.assign(size, 0);
    uint8_t* pos = g_fontList.data();
    const uint8_t* end = g_fontList.data() + g_fontList.size();
    AddMenuItem(pos, "none", MenuNormal, end);
    for (int32_t i = 1; i <= FontCount && i <= MaxFonts; ++i)
        if (FontList[i]) AddMenuItem(pos, FontList[i]->FaceName.View(), MenuNormal, end);
    pos = g_styleList;
    for (const char* style : {"Regular", "Italic", "Bold", "Bold Italic"})
        AddMenuItem(pos, style, MenuNormal, g_styleList + sizeof g_styleList);
    pos = g_noneList;
    AddMenuItem(pos, "none", MenuNormal, g_noneList + sizeof g_noneList);
}

// A small texture swatch for the picture beside the one-item list.
Sprite* MakeTexturePicture() {
    constexpr int32_t side = 11;
    Sprite* sprite = AllocSprite(side, side);
    if (!sprite) return nullptr;
    const uint32_t dark = MakeColor(96, 96, 96), light = MakeColor(224, 224, 224), edge = MakeColor(0, 0, 0);
    uint8_t* p = sprite->Pixels();
    for (int32_t y = 0; y < side; ++y)
        for (int32_t x = 0; x < side; ++x) {
            const bool border = x == 0 || y == 0 || x == side - 1 || y == side - 1;
            const uint32_t c = border ? edge : (((x - 1) / 3 + (y - 1) / 3) & 1) ? dark : light;
            std::memcpy(p + (int64_t(y) * side + x) * BytesPerPixel, &c, BytesPerPixel);
        }
    return sprite;
}

// Four lines of an alignment icon in the 22 x 22 button at (bx, by).
void AlignIcon(int32_t bx, int32_t by, int16_t alignment) {
    static const int32_t lengths[4] = {12, 8, 12, 6};
    for (int k = 0; k < 4; ++k) {
        const int32_t len = lengths[k], y = by + 6 + 3 * k;
        const int32_t x1 = alignment == 1 ? bx + 5 : alignment == 2 ? bx + 11 - len / 2 : bx + 17 - len;
        ScreenFillRectClipped(x1, y, x1 + len - 1, y, Button_TextColor);
    }
}

void PaintAlignButtons(int16_t x1, int16_t y1, int16_t, int16_t) {
    for (int16_t k = 1; k <= 3; ++k) {
        const int16_t bx = int16_t(x1 + 25 * (k - 1)), by = y1;
        const int16_t bx2 = int16_t(bx + 21), by2 = int16_t(by + 21);
        const bool chosen = TextAlignment == k;
        if (chosen) {
            ScreenFillRectClipped(bx, by, bx2, by2, Button_Color);
            DrawPressedButton(bx, by, bx2, by2);
        } else {
            DrawButtonFace(bx, by, bx2, by2);
        }
        AlignIcon(bx + (chosen ? 1 : 0), by + (chosen ? 1 : 0), k);
    }
}

void AlignButtonsClick(int16_t x, int16_t) {
    int16_t chosen = 0;
    if (x < 23)
        chosen = 1;
    else if (x >= 25 && x <= 47)
        chosen = 2;
    else if (x >= 50)
        chosen = 3;
    if (chosen == 0) return;
    TextAlignment = chosen;
    if (TextWindow != 0) DrawWindow(TextWindow);
}

void PaintEmptyPanel(int16_t x1, int16_t y1, int16_t x2, int16_t y2) { LightenRect(x1, y1, x2, y2, 16); }

// The close box: the tool's loop sees ModalResult 255 and removes the window itself.
void CloseTextWindow() {}

bool OpenTextWindow() {
    const WindowRecord& r = WindowTable[g_window];
    int32_t x1 = r.X2 - 40, y1 = r.Y1 - 20, x2 = x1 + 258, y2 = y1 + 118;
    ClampToDesktop(x1, y1, x2, y2);
    TextWindow = AddWindow(int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), "Text", CloseBox | FloatingTool);
    if (TextWindow == 0) return false;
    g_texturePicture = MakeTexturePicture();
    g_textureChoice = 1;
    BeginControlList();
    AddDropDown(6, 6, 135, 23, g_fontList.data(), &TextFont);
    AddDropDown(140, 6, 212, 23, g_styleList, &TextStyle);
    AddSpinEdit(217, 6, 247, 23, &TextSize, MinTextSize, MaxTextSize, 0);
    AddPaintArea(6, 28, 77, 49, PaintAlignButtons);
    AddClickArea(6, 28, 77, 49, AlignButtonsClick);
    AddHint(6, 28, 27, 49, "Align text to left");
    AddHint(31, 28, 52, 49, "Center text");
    AddHint(56, 28, 77, 49, "Alight text to right");
    AddLabel(135, 32, "Kerning:", TextColor, LabelRight);
    AddLabel(135, 52, "Leading:", TextColor, LabelRight);
    AddSpinEdit(140, 28, 175, 45, &TextKerning, -32, 32, 0);
    AddSpinEdit(140, 48, 175, 65, &TextLeading, 0, 300, 0);
    if (g_texturePicture) AddPicture(86, 77, g_texturePicture, 0, 0);
    AddDropDown(100, 75, 175, 92, g_noneList, &g_textureChoice);
    AddGroupBox(6, 52, 78, 92, "");
    AddRadioButton(12, 62, "Image", 1, &TextTarget, 0);
    AddRadioButton(12, 77, "Selection", 2, &TextTarget, 0);
    AddPaintArea(180, 28, 247, 92, PaintEmptyPanel);
    EndControlList(TextWindow);
    WindowTable[TextWindow].CloseHandler = CloseTextWindow;
    DrawWindow(TextWindow);
    return true;
}

// ---- the loop ----

void WaitForRelease() {
    while (MouseButtonDown(LeftButton)) {
        IdleWorkDone = 0;
        IdleHook();
        IdlePause();
    }
}

void TypeCharacter(uint16_t code) {
    if (int(g_chars.size()) >= MaxTextChars) {
        // The list is full: the key is refused rather than drawn without a record.
        MessageBeep(MB_OK);
        return;
    }
    RenderTextGlyph(code);
    AppendTextChar(code);
    if (TextAlignment != 1) RelayoutLine(LineShift(g_glyphPenX, TextAlignment));
}

void Backspace() {
    if (g_chars.empty() || g_chars.back().Code == TextLineBreak) return;
    const TextCharRecord last = g_chars.back();
    g_chars.pop_back();
    // The pen goes back to where the removed character began.
    g_penX = last.PenX;
    g_penY = last.PenY;
    RedrawTextLayer();
}

void LineBreak() {
    if (int(g_chars.size()) >= MaxTextChars) {
        MessageBeep(MB_OK);
        return;
    }
    g_glyphPenX = g_penX, g_glyphPenY = g_penY;
    g_lastAdvance = 0;
    g_lastBox = {0, 0, -1, -1};
    AppendTextChar(TextLineBreak);
    g_penX = g_lineStartX;
    g_penY += TextLeading;
}

enum class Wake { Key, Click, Moved };

Wake WaitForInput() {
    int32_t x0, y0;
    GetMousePos(x0, y0);
    const int32_t start = GetTicks();
    int32_t blink = start;
    bool first = true, hinted = false;
    for (;;) {
        IdleWorkDone = 0;
        IdleHook();
        if (first) {
            UpdatePointerShape();
            first = false;
        }
        const int32_t now = GetTicks();
        if (!hinted && now - start > 9) {
            hinted = true;
            // A press that ended the hint is taken before polling again.
            if (ShowHoverHint() && MouseClickedNow(LeftButton)) return Wake::Click;
        }
        if (now - blink > 9) {
            ToggleTextCaret();
            blink = now;
        }
        if (KeyPressed()) return Wake::Key;
        // The key check polled: a press it handed on is taken without polling again.
        if (MouseClickedNow(LeftButton)) return Wake::Click;
        int32_t x, y;
        GetMousePos(x, y);
        if (x != x0 || y != y0) return Wake::Moved;
        IdlePause();
    }
}

// One click while the tool runs; false when the tool is to end.
bool HandleClick() {
    int32_t mx, my;
    GetMousePos(mx, my);
    const uint16_t w = WindowAtPoint(int16_t(std::clamp(mx, -32768, 32767)), int16_t(std::clamp(my, -32768, 32767)));
    const int16_t sizeBefore = TextSize, alignBefore = TextAlignment;
    ModalResult = 0;
    bool handled = false;
    if (w != 0 && (w == TextWindow || w == ColorWindow || w == PickerWindow)) {
        HandleWindowClick(w);
        handled = true;
    } else if (w != 0 && w == g_window) {
        const WindowRecord& r = WindowTable[w];
        const bool inArea = mx >= r.X1 + ViewLeft && mx <= r.X2 - ViewRight && my >= r.Y1 + ViewTop &&
                            my <= r.Y2 - ViewBottom;
        if (!inArea) {
            HandleWindowClick(w);
            handled = true;
        }
    }
    if (!handled) {
        MessageBeep(MB_OK);
        WaitForRelease();
    }
    // The frame's close box may have closed the image: nothing of it is touched then.
    if (!LayerLive() || TextWindow == 0 || !WindowTable[TextWindow].InUse) return false;
    if (ModalResult == 255) return false;
    TextSize = std::clamp(TextSize, MinTextSize, MaxTextSize);
    TextKerning = std::clamp<int16_t>(TextKerning, -32, 32);
    TextLeading = std::clamp<int16_t>(TextLeading, 0, 300);
    SyncTextFont();
    TextAlignment = std::clamp<int16_t>(TextAlignment, 1, 3);
    if (TextAlignment != alignBefore) RelayoutLine(LineShift(g_penX, alignBefore));
    if (TextSize != sizeBefore) {
        if (g_chars.empty() || g_chars.back().Code == TextLineBreak) g_penY += TextSize - sizeBefore;
        TextLeading = TextSize;
    }
    DrawWindow(TextWindow);
    return true;
}

// The text layer goes again without an undo step: what an Esc right after the press
// leaves when no step was recorded.
void RemoveTextLayer() {
    ImageSlot& s = Img(g_image);
    const int count = s.LayerCount;
    if (count <= 1 || g_layer < 1 || g_layer > count) return;
    LayerRecord& l = s.Layer(g_layer);
    BlockHandle pixels = l.PixelBlock;
    if (pixels != 0) FreeBlock(pixels);
    if (l.HasMask == 1) {
        BlockHandle mask = l.MaskBlock;
        if (mask != 0) FreeBlock(mask);
    }
    std::memmove(&s.Layer(g_layer), &s.Layer(g_layer + 1), sizeof(LayerRecord) * size_t(count - g_layer));
    std::memset(static_cast<void*>(&s.Layer(count)), 0, sizeof(LayerRecord));
    s.LayerCount = uint16_t(count - 1);
    InvalidateImage(g_image);
    RenderImage(g_image);
}

// True when the newest undo entry of the image is the text layer's layer-added step.
bool NewestStepIsOurs() {
    if (UndoCount(g_image) == 0) return false;
    const UndoEntry& e = UndoTable[g_image].Entry(UndoTable[g_image].Count);
    const uint16_t layer = e.Layer;
    return e.Kind == UndoLayerAdded && layer == g_layer && e.Operation.View() == "text";
}

// The "Selection" target: the typed text, by its coverage, becomes the image's selection
// in place of the one it had, and the text layer goes again. True when the text left
// any coverage; without any the image keeps its selection and the layer.
bool TextToSelection() {
    ImageSlot& s = Img(g_image);
    const LayerRecord& l = s.Layer(g_layer);
    const int32_t iw = s.Width, ih = s.Height, lw = l.Width, lh = l.Height, lx = l.X, ly = l.Y;
    const BlockHandle pixels = l.PixelBlock;
    if (iw < 1 || ih < 1 || iw > MaxImageSide || ih > MaxImageSide) return false;
    std::vector<uint8_t> levels(size_t(iw) * ih, 0);
    std::vector<Pixel> row(static_cast<size_t>(lw));
    bool any = false;
    for (int32_t y = std::max(ly, 0); y < std::min<int64_t>(int64_t(ly) + lh, ih); ++y) {
        if (!ReadBlock(pixels, int32_t(int64_t(y - ly) * lw * 4), row.data(), lw * 4)) continue;
        for (int32_t x = std::max(lx, 0); x < std::min<int64_t>(int64_t(lx) + lw, iw); ++x) {
            const uint8_t level = uint8_t(255 - row[size_t(x - lx)].T);
            levels[size_t(y) * iw + x] = level;
            any = any || level != 0;
        }
    }
    if (!any) return false;
    BlockHandle mask = s.SelectionBlock;
    if (s.HasSelection && mask >= 1 && mask <= MaxBlocks && BlockTable[mask].inUse) FreeBlock(mask);
    mask = 0;
    AllocBlock(mask, iw * ih);
    WriteBlock(levels.data(), iw * ih, mask, 0);
    s.SelectionBlock = mask;
    s.SelectionX = 0, s.SelectionY = 0;
    s.SelectionWidth = iw, s.SelectionHeight = ih;
    s.HasSelection = 1;
    return true;
}

void EndTextTool(bool touchImage, bool stepRecorded, uint16_t previousLayer) {
    HideCaret();
    g_fontList.clear();
    g_fontList.shrink_to_fit();
    if (TextWindow != 0) RemoveWindow(TextWindow);
    FreeSprite(g_texturePicture);
    if (touchImage && LayerLive()) {
        ImageSlot& s = Img(g_image);
        s.Changed = 1;
        MarkImageStateChanged();
        if (g_chars.empty() || (TextTarget == 2 && TextToSelection())) {
            if (stepRecorded && NewestStepIsOurs())
                UndoStep(g_image);
            else
                RemoveTextLayer();
            if (previousLayer >= 1 && previousLayer <= s.LayerCount) s.CurrentLayer = previousLayer;
        }
    }
    g_chars.clear();
    g_chars.shrink_to_fit();
    ResetStatusText();
    FreeTextFont();
    g_fontFont = 1, g_fontStyle = 1, g_fontSize = 0;
    g_image = g_layer = g_window = 0;
    g_layerBlock = 0;
}

}  // namespace

void RenderTextGlyph(uint16_t code) {
    g_glyphPenX = g_penX, g_glyphPenY = g_penY;
    g_lastAdvance = 0;
    g_lastBox = {0, 0, -1, -1};
    if (!LayerLive() || g_font == 0) return;
    uint8_t rgb[3];
    ForegroundBytes(rgb);
    int32_t advance = 0;
    Box box{};
    const int32_t shift = CurrentLineShift();
    if (!DrawGlyph(g_font, code, rgb, g_penX + shift, g_penY, advance, box)) {
        MessageBeep(MB_OK);
        return;
    }
    g_lastBox = {box.x1 - g_penX - shift, box.y1 - g_penY, box.x2 - g_penX - shift, box.y2 - g_penY};
    // An aligned line is laid out again once the character is recorded.
    if (TextAlignment == 1) ShowImageBox(box, false);
    g_lastAdvance = uint16_t(std::clamp(advance, 0, 65535));
    g_penX += TextKerning + advance;
}

void AppendTextChar(uint16_t code) { Append(code, g_glyphPenX, g_glyphPenY, g_lastAdvance); }

void RedrawTextLayer() {
    if (!LayerLive()) return;
    const LayerRecord& l = Img(g_image).Layer(g_layer);
    const int32_t w = l.Width, h = l.Height, lx = l.X, ly = l.Y;
    const Box whole{lx, ly, int32_t(int64_t(lx) + w - 1), int32_t(int64_t(ly) + h - 1)};
    RedrawTextRect(whole);
    ShowImageBox(whole, true);
}

void ToggleTextCaret() {
    if (g_caretShown) {
        PushClip(g_caretClip.x1, g_caretClip.y1, g_caretClip.x2, g_caretClip.y2);
        RestoreLineUnder();
        PopClip();
        g_caretShown = false;
        return;
    }
    // A minimised image window has no caret to show.
    if (!Running() || g_window < 1 || g_window > MaxWindows || !WindowVisible(g_window)) return;
    const WindowRecord& r = WindowTable[g_window];
    g_caretClip = {std::max(r.X1 + ViewLeft, 0), std::max(r.Y1 + ViewTop, 0), std::min(r.X2 - ViewRight, ScreenMaxX),
                   std::min(r.Y2 - ViewBottom, ScreenMaxY)};
    if (g_caretClip.x1 > g_caretClip.x2 || g_caretClip.y1 > g_caretClip.y2) return;
    int32_t sx, sy;
    PenOnScreen(sx, sy);
    const int32_t top = sy - TextSize * ViewZoom(Img(g_image)) + 1;
    // Only the part inside the image area is saved and drawn.
    const int32_t y1 = std::max(top, g_caretClip.y1), y2 = std::min(sy, g_caretClip.y2);
    if (sx < g_caretClip.x1 || sx > g_caretClip.x2 || y1 > y2) return;
    PushClip(g_caretClip.x1, g_caretClip.y1, g_caretClip.x2, g_caretClip.y2);
    SaveLineUnder(sx, y1, sx, y2);
    DrawDashedLine(sx, y1, sx, y2);
    PopClip();
    g_caretShown = true;
}

void RunTextTool(uint16_t image, int32_t px, int32_t py) {
    if (!ImageOpen(image) || TextWindow != 0) return;
    ImageSlot& s = Img(image);
    const uint16_t window = s.Window;
    if (window < 1 || window > MaxWindows || !WindowTable[window].InUse) return;
    g_image = image;
    g_window = window;
    g_layer = 0;
    g_layerBlock = 0;

    SetStatusText(TextStatus);
    BuildLists();
    TextFont = TextStyle = TextTarget = 1;
    TextKerning = 0;
    TextSize = std::clamp(TextSize, MinTextSize, MaxTextSize);
    TextLeading = TextSize;
    TextAlignment = std::clamp<int16_t>(TextAlignment, 1, 3);
    g_fontFont = 1, g_fontStyle = 1, g_fontSize = TextSize;
    g_font = 0;
    if (!OpenTextWindow()) {
        EndTextTool(false, false, 0);
        return;
    }
    g_chars.clear();
    g_chars.reserve(MaxTextChars);

    const uint16_t previousLayer = s.CurrentLayer;
    const uint16_t layer = NewLayer(image, s.Width, s.Height, 255, 255, 255, 255);
    if (layer == 0) {
        EndTextTool(false, false, 0);
        return;
    }
    g_layer = layer;
    int32_t x = px, y = py;
    ScreenToImage(image, x, y);
    LayerRecord& l = s.Layer(layer);
    g_layerBlock = l.PixelBlock;
    l.X = x - 5;
    l.Y = y - 5 - TextSize + 1;
    l.Name = "Text";
    SaveUndo(image, layer, UndoLayerAdded, "text");
    const bool stepRecorded = std::clamp<int>(UndoSteps, 0, MaxUndoEntries) > 0 && NewestStepIsOurs();
    MarkImageStateChanged();

    g_penX = x, g_penY = y;
    g_lineStartX = x;
    g_glyphPenX = x, g_glyphPenY = y;
    g_lastAdvance = 0;
    CurrentPointerSprite = ArrowPointer;
    PointerHotspotX = 0;
    PointerHotspotY = 0;
    // The press that started the tool is no click inside it.
    WaitForRelease();

    bool running = LayerLive();
    while (running) {
        if (!g_caretShown) ToggleTextCaret();
        const Wake wake = WaitForInput();
        HideCaret();
        if (wake == Wake::Key) {
            const uint8_t k = ReadKey();
            switch (k) {
            case 0: TypeCharacter(uint16_t(ReadKey() * 256)); break;
            case 8: Backspace(); break;
            case 13: LineBreak(); break;
            case 27: running = false; break;
            default: TypeCharacter(k); break;
            }
        } else if (wake == Wake::Click) {
            running = HandleClick();
        }
        if (running && !LayerLive()) running = false;
    }
    EndTextTool(LayerLive(), stepRecorded, previousLayer);
}
