// The Tools window.
#include "paint/toolpal.h"

#include <algorithm>
#include <string>
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/layers.h"
#include "image/slots.h"
#include "paint/colour.h"
#include "paint/colourwin.h"
#include "paint/engine.h"
#include "paint/loaders.h"
#include "paint/tools.h"
#include "paint/toolwin.h"

#include "toolicon_data.h"

// Builds and paints the tool window and turns clicks in it into changes of the shared tool, paint
// mode, colours and edit target. OpenToolPalette registers one paint area and several click areas;
// PaintToolPalette draws the whole column from the corners of that one area, so its offsets and
// the click rectangles have to agree. A tool, mode or edit click stores its result first and then
// redraws, since painting reads the state back. Cells with sub-kinds run a popup before the tool
// changes, and dismissing it keeps the old tool. Icons are converted on demand and kept until the
// screen depth changes or FreeToolIcons runs.
WindowPosition ToolWindowPosition;

namespace {

// ---- the icons, converted for the open depth on first use ----
struct Icon {
    // Also the lookup key: SpriteOf compares this address, not the picture's contents.
    const uint8_t* picture;
    // Owned by this table; null until LoadToolIcons fills it.
    Sprite* sprite;
};
// A picture has to be listed here to be drawn, because PutIcon finds its sprite through this
// table. The first entry also tells LoadToolIcons whether a conversion has succeeded.
Icon g_icons[] = {
    {OpenToolIcon, nullptr},       {SaveToolIcon, nullptr},        {SelectRectToolIcon, nullptr},
    {SelectCircleToolIcon, nullptr}, {SelectRowToolIcon, nullptr}, {SelectColumnToolIcon, nullptr},
    {LassoToolIcon, nullptr},      {EraserToolIcon, nullptr},      {BrushToolIcon, nullptr},
    {SprayToolIcon, nullptr},      {AirbrushToolIcon, nullptr},    {BrushFXToolIcon, nullptr},
    {FillCanToolIcon, nullptr},    {MagicWandToolIcon, nullptr},   {ZoomToolIcon, nullptr},
    {MoveToolIcon, nullptr},       {TextToolIcon, nullptr},        {PanToolIcon, nullptr},
    {GradientToolIcon, nullptr},   {PickToolIcon, nullptr},        {LineToolIcon, nullptr},
    {BezierToolIcon, nullptr},     {EllipseToolIcon, nullptr},     {PolygonToolIcon, nullptr},
    {RectangleToolIcon, nullptr},  {ColorModeIcon, nullptr},       {PatternModeIcon, nullptr},
    {GradientModeIcon, nullptr},   {RandomModeIcon, nullptr},      {PatternColorModeIcon, nullptr},
    {PatternGradientModeIcon, nullptr}, {EditImageIcon, nullptr},  {EditMaskIcon, nullptr},
    {EditSelectionIcon, nullptr},  {SwapColorsIcon, nullptr},      {DefaultColorsIcon, nullptr},
};
int g_iconDepth = 0;          // the depth the sprites were made for, 0 none
uint32_t g_iconKey = 0;       // screen colour of their transparent pixels

// Cheap to call before each paint: it returns at once while the depth matches and the first sprite
// exists. If the first sprite is missing, the next call tries the whole table again.
void LoadToolIcons() {
    if (g_iconDepth == ScreenBitsPerPixel && g_icons[0].sprite) return;
    // This test comes before the freeing, so sprites already made stay when there is no pixel
    // format to convert for.
    if (BytesPerPixel == 0) return;
    // Sprites of the former depth go first, as the loop below refills the same pointers.
    FreeToolIcons();
    for (Icon& i : g_icons) LoadBuiltInSprite(i.picture, i.sprite);
    // Copied once the sprites are loaded, so that painting keeps using this key even if
    // SpriteKeyColor changes later.
    g_iconKey = SpriteKeyColor;
    g_iconDepth = ScreenBitsPerPixel;
}

const Sprite* SpriteOf(const uint8_t* picture) {
    for (const Icon& i : g_icons)
        if (i.picture == picture) return i.sprite;
    return nullptr;
}

// A null picture, an unlisted one or a sprite that was not made draws nothing, so callers need no
// check of their own.
void PutIcon(int32_t x, int32_t y, const uint8_t* picture) {
    if (const Sprite* s = SpriteOf(picture)) ScreenPutSpriteClipped(x, y, s, g_iconKey);
}

// The paint mode each of the six cells sets, in cell order.
constexpr int16_t CellMode[6] = {1, 2, 4, 6, 3, 5};
// Runs parallel to CellMode: index 4 holds the pattern and colour icon, and CellMode[4] is 3, the
// mode for pattern and colour. Reorder both together, along with the hints in OpenToolPalette.
const uint8_t* const ModeIcon[6] = {ColorModeIcon, PatternModeIcon, GradientModeIcon,
                                    RandomModeIcon, PatternColorModeIcon, PatternGradientModeIcon};
// Indexed by cell, and the cell number is also the EditTarget value that shows it pressed.
const uint8_t* const EditIcon[3] = {EditImageIcon, EditMaskIcon, EditSelectionIcon};

// Entry 0 is a filler, so that cell numbers 1 to 20 index the table directly.
const char* const CellHint[21] = {
    "", "Open file (F3)", "Save file (F2)", "Select area (S)", "Lasso (L)", "Eraser (E)", "Brush (B)",
    "Spray (Y)", "BrushFX (P)", "Fill can (F)", "Zoom (Z)", "Move layer or area (M)", "Text tool (T)",
    "Move image (N)", "Draw gradient (G)", "Read color (R)", "Line (I)", "Bezier curve (Q)",
    "Circle or ellipse (C)", "Polygon (O)", "Rectangle (A)"};

// The text of a popup item cut to the name's 32 characters, then before its first "|".
void TakeName(const uint8_t* list, int n, PStr<32>& name) {
    // The cut at "|" removes the check mark suffix that AddKindItem put on the current item:
    // "Airbrush|^" gives "Airbrush". A name that fills the 32 characters has already lost the
    // suffix in the first cut; find then returns npos and the text stays whole.
    ShortString text;
    GetMenuItemText(text, n, list);
    std::string t(text.View().substr(0, 32));
    t = t.substr(0, t.find('|'));
    name = t;
}

// One popup item; the current one is the default, with a check mark.
void AddKindItem(uint8_t*& pos, const uint8_t* end, std::string_view text, bool current) {
    if (current)
        AddMenuItem(pos, std::string(text) + "|^", MenuDefault, end);
    else
        AddMenuItem(pos, text, MenuNormal, end);
}

// Runs a popup at the pointer; its choice, 0 when it was dismissed.
int16_t RunAtPointer(const uint8_t* list) {
    int32_t x, y;
    GetMousePos(x, y);
    // Starts at 0, so a popup that leaves it untouched counts as dismissed.
    int16_t result = 0;
    RunPopupMenu(int16_t(x), int16_t(y), list, result);
    return result;
}

// The popup of a tool with a fixed list of kinds; false when it was dismissed.
bool ChooseKind(std::initializer_list<const char*> items, int16_t& kind, PStr<32>& name) {
    uint8_t list[512];
    uint8_t* pos = list;
    const uint8_t* end = list + sizeof list;
    int n = 0;
    for (const char* text : items) {
        // Separators are counted too, which gives the kinds their numbers: in the marquee list the
        // third item is the separator, so the two line shapes are 4 and 5.
        ++n;
        if (*text == 0)
            AddMenuItem(pos, "", MenuSeparator, end);
        else
            AddKindItem(pos, end, text, n == kind);
    }
    const int16_t r = RunAtPointer(list);
    // The range test comes before kind is written, so a bad result cannot reach the stored
    // setting.
    if (r < 1 || r > n) return false;
    kind = r;
    TakeName(list, r, name);
    return true;
}

bool ChooseBrushFX() {
    // Each entry's item is at most 2 + 1 + 32 + 2 bytes; the list ends with 2.
    uint8_t list[(MaxBrushFX + 1) * 40];
    uint8_t* pos = list;
    const uint8_t* end = list + sizeof list;
    // Limits the loop to what the buffer above was sized for.
    const int count = std::min<int>(BrushFXCount, MaxBrushFX);
    for (int i = 1; i <= count; ++i) {
        // A missing entry becomes an empty name and so a separator. It still takes one item, which
        // keeps item numbers equal to BrushFXList indices.
        const std::string_view name = BrushFXList[i] ? BrushFXList[i]->Name.View() : std::string_view();
        if (name.empty())
            AddMenuItem(pos, "", MenuSeparator, end);
        else if (name == "&")
            AddMenuItem(pos, "External", MenuSeparator, end);
        else
            AddKindItem(pos, end, name, i == ActiveBrushFX);
    }
    // With no effects the popup is not run, and the click counts as dismissed.
    if (count == 0) return false;
    const int16_t r = RunAtPointer(list);
    if (r < 1 || r > 100 || r > count) return false;
    ActiveBrushFX = r;
    TakeName(list, r, BrushFXName);
    return true;
}

}  // namespace

// Clearing the depth makes the next LoadToolIcons convert again, so the icons may be freed while
// the window is still open.
void FreeToolIcons() {
    for (Icon& i : g_icons) FreeSprite(i.sprite);
    g_iconDepth = 0;
}

// For cells with sub-kinds the picture follows the chosen kind. A kind of 0, before any choice,
// falls to the last alternative: rectangle, spray or fill can.
const uint8_t* ToolCellPicture(int16_t cell) {
    switch (cell) {
    case ToolOpen: return OpenToolIcon;
    case ToolSave: return SaveToolIcon;
    case ToolSelect:
        return MarqueeShape == 2 ? SelectCircleToolIcon
               : MarqueeShape == 4 ? SelectRowToolIcon
               : MarqueeShape == 5 ? SelectColumnToolIcon
                                   : SelectRectToolIcon;
    case ToolLasso: return LassoToolIcon;
    case ToolEraser: return EraserToolIcon;
    case ToolBrush: return BrushToolIcon;
    case ToolSpray: return SprayKind == 2 ? AirbrushToolIcon : SprayToolIcon;
    case ToolBrushFX: return BrushFXToolIcon;
    case ToolFill: return FillKind == 2 ? MagicWandToolIcon : FillCanToolIcon;
    case ToolZoom: return ZoomToolIcon;
    case ToolMove: return MoveToolIcon;
    case ToolText: return TextToolIcon;
    case ToolPan: return PanToolIcon;
    case ToolGradient: return GradientToolIcon;
    case ToolPick: return PickToolIcon;
    case ToolLine: return LineToolIcon;
    case ToolBezier: return BezierToolIcon;
    case ToolEllipse: return EllipseToolIcon;
    case ToolPolygon: return PolygonToolIcon;
    case ToolRectangle: return RectangleToolIcon;
    default: return nullptr;
    }
}

// Tools 3, 7, 8 and 9 start with the name their popup stored, so the help has to be fetched after
// the choice is made, as ToolPaletteClick does.
ShortString ToolStatusHelp(int16_t tool) {
    switch (tool) {
    case 3:
        return ShortString(std::string(MarqueeShapeName.View()) +
                           " (Alt - add, Ctrl - invert, left Shift - substract, right Shift - lock circle)");
    case 4: return ShortString("Laso selection (Alt - add, Shift - substract, Ctrl - invert)");
    case 5: return ShortString("Eraser (Alt - force transparent erase)");
    case 6: return ShortString("Brush (Alt - increase pressure, Shift - decrease pressure)");
    case 7: return ShortString(std::string(SprayKindName.View()) + ", second click at icon choose tool type");
    case 8: return ShortString(std::string(BrushFXName.View()) + ", second click at icon choose brush type");
    case 9: return ShortString(std::string(FillKindName.View()) + ", by clicking fill area with same color");
    case 10: return ShortString("Zoom (Alt - unzoom)");
    case 11:
        return ShortString(
            "Move layer (Alt - move selection, Ctrl - move both), click inside selection to cut and paste");
    case 12: return ShortString("Text tool, second click select tool type");
    case 13: return ShortString("Image panning");
    case 14: return ShortString("Draw current gradient");
    case 15: return ShortString("Read pixel color from image");
    case 16:
        return ShortString(
            "Draw line, by dragging choose second line point (Alt - lock horizontal, Shift - lock vertical)");
    case 17: return ShortString("Draw bezier curve");
    case 18: return ShortString("Draw circle or ellipse (Alt - lock circle)");
    case 19: return ShortString("Draw polygon, right click finish coords editing");
    case 20: return ShortString("Draw rectangle (Alt - lock side ratio)");
    default: return ShortString();
    }
}

void OpenToolPalette() {
    // Set before the early return, so the redraw is hooked up even if the window is already open.
    ToolSelectionNotice = RedrawToolWindows;
    if (ToolPaletteWindow != 0 && WindowTable[ToolPaletteWindow].InUse) {
        DrawWindow(ToolPaletteWindow);
        return;
    }
    LoadToolIcons();
    int16_t x1 = 5, y1 = 26;
    // A saved place of 0, 0 means none was saved, and the default 5, 26 stands. One coordinate
    // other than 0 is enough for the saved place to be used.
    if (ToolWindowPosition.x != 0 || ToolWindowPosition.y != 0) x1 = ToolWindowPosition.x, y1 = ToolWindowPosition.y;
    int16_t x2 = int16_t(x1 + 57), y2 = int16_t(y1 + 358);
    // May move the corners, so it has to run before they are passed to AddWindow.
    ClampToDesktop(x1, y1, x2, y2);
    ToolPaletteWindow = AddWindow(x1, y1, x2, y2, "Tools", FloatingTool);
    if (ToolPaletteWindow == 0) return;
    // The controls are gathered between this call and EndControlList, which ties them to the
    // window; drawing has to wait until then.
    BeginControlList();
    for (int cell = 1; cell <= 20; ++cell) {
        const int16_t cx = int16_t(2 + 24 * ((cell - 1) % 2)), cy = int16_t(3 + 24 * ((cell - 1) / 2));
        AddHint(cx, cy, int16_t(cx + 23), int16_t(cy + 23), CellHint[cell]);
    }
    // The bottom edge 242 is what painting counts from: the modes start at 242 + 6 = 248, the
    // swatches at 242 + 43 = 285 and the edit cells at 242 + 76 = 318, matching the click areas
    // below. Moving one means moving the other.
    AddPaintArea(2, 3, 49, 242, PaintToolPalette);
    AddClickArea(2, 3, 49, 242, ToolPaletteClick);
    AddClickArea(2, 248, 49, 279, PaintModeClick);
    AddClickArea(2, 318, 49, 333, EditModeClick);
    AddClickArea(39, 284, 44, 289, [](int16_t, int16_t) { SwapColors(); });
    AddClickArea(11, 309, 16, 314, [](int16_t, int16_t) { DefaultColors(); });
    AddClickArea(12, 285, 36, 306, SwatchClick);
    const char* const modeHints[6] = {"Paint with color",          "Paint with pattern",
                                      "Paint with gradient",       "Paint with random color",
                                      "Paint with pattern and color", "Paint with pattern and gradient"};
    for (int k = 0; k < 6; ++k) {
        const int16_t cx = int16_t(2 + 16 * (k % 3)), cy = int16_t(248 + 16 * (k / 3));
        AddHint(cx, cy, int16_t(cx + 15), int16_t(cy + 15), modeHints[k]);
    }
    const char* const editHints[3] = {"Edit image", "Edit mask", "Edit selection"};
    for (int k = 0; k < 3; ++k) AddHint(int16_t(2 + 16 * k), 318, int16_t(17 + 16 * k), 333, editHints[k]);
    AddHint(39, 284, 44, 289, "Swap colors");
    AddHint(11, 309, 16, 314, "Restore to default colors");
    AddHint(12, 285, 36, 306, "Foreground and background colors.;Click here for better color picker.");
    EndControlList(ToolPaletteWindow);
    DrawWindow(ToolPaletteWindow);
}

void RedrawToolWindows() {
    RedrawToolPalette();
    RedrawToolOptions();
}

void RedrawToolPalette() {
    const uint16_t n = ToolPaletteWindow;
    // The number is checked before it indexes WindowTable, so this can be called before the window
    // exists.
    if (n >= 1 && n <= MaxWindows && WindowTable[n].InUse && !WindowTable[n].RolledUp) DrawWindow(n);
}

void PaintToolPalette(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    // The depth may have changed since the window was opened, so the icons are checked again on
    // painting.
    LoadToolIcons();
    // 1. The tool cells, the current one pressed.
    for (int cell = 1; cell <= 20; ++cell) {
        // Two columns of 24 pixel cells: cell 6 is in column 1 and row 2, at x1 + 24, y1 + 48.
        // ToolCellAt does the reverse.
        const int32_t cx = x1 + 24 * ((cell - 1) % 2), cy = y1 + 24 * ((cell - 1) / 2);
        if (cell == CurrentTool)
            DrawPressedButton(int16_t(cx), int16_t(cy), int16_t(cx + 23), int16_t(cy + 23));
        else
            DrawRaisedBevel(int16_t(cx), int16_t(cy), int16_t(cx + 23), int16_t(cy + 23));
        PutIcon(cx, cy, ToolCellPicture(int16_t(cell)));
    }
    // 2. A sunken frame one pixel outside the cells.
    auto sunken = [](int32_t a, int32_t b, int32_t c, int32_t d) {
        // Top and left are darkened, bottom and right lightened. The strips do not overlap, since
        // a corner changed twice would come out too dark or too light.
        DarkenArea(a, b, c, b, BevelLarge);
        DarkenArea(a, b + 1, a, d, BevelLarge);
        LightenArea(a + 1, d, c, d, BevelLarge);
        LightenArea(c, b + 1, c, d - 1, BevelLarge);
    };
    sunken(x1 - 1, y1 - 1, x2 + 1, y2 + 1);
    // 3. The paint modes.
    for (int k = 0; k < 6; ++k) {
        const int32_t cx = x1 + 16 * (k % 3), cy = y2 + 6 + 16 * (k / 3);
        if (PaintMode == CellMode[k])
            DrawPressedButton(int16_t(cx), int16_t(cy), int16_t(cx + 15), int16_t(cy + 15));
        else
            DrawRaisedBevel(int16_t(cx), int16_t(cy), int16_t(cx + 15), int16_t(cy + 15));
        PutIcon(cx + 3, cy + 3, ModeIcon[k]);
    }
    // 4. The swatches: the foreground square covers the background one where they overlap.
    const int32_t y = y2 + 43;
    sunken(x1 + 16, y + 6, x1 + 42, y + 29);
    // Both frames go down before the squares, so the foreground square also hides the part of the
    // background's frame that runs under it.
    sunken(x1 + 9, y - 1, x1 + 35, y + 22);
    DrawRectOutline(x1 + 17, y + 7, x1 + 41, y + 28, 0);
    auto square = [](int32_t sx, int32_t sy, const PaintColor& c) {
        const uint8_t r = ColorByte(c.Red), g = ColorByte(c.Green), b = ColorByte(c.Blue);
        for (int32_t j = 0; j < 20; ++j)
            for (int32_t i = 0; i < 23; ++i) {
                // The position is set before the colour is made, for each pixel anew, so that a
                // dithered colour can differ from one pixel to the next.
                DitherX = sx + i, DitherY = sy + j;
                ScreenPutPixelClipped(sx + i, sy + j, ActiveMakeColor(r, g, b));
            }
    };
    // The background has to come first: the squares share x1 + 18 to x1 + 33 and y + 8 to y + 20,
    // and the later one wins there.
    square(x1 + 18, y + 8, BackgroundColor);
    square(x1 + 11, y + 1, ForegroundColor);
    DrawRectOutline(x1 + 10, y, x1 + 34, y + 21, 0);
    PutIcon(x1 + 37, y - 1, SwapColorsIcon);
    PutIcon(x1 + 9, y + 24, DefaultColorsIcon);
    // 5. The edit modes of the active image.
    const uint16_t image = LayerCommandImage();
    // Without an image the target is -1, which matches no cell, so none is drawn pressed.
    const int target = image != 0 ? Img(image).EditTarget : -1;
    for (int k = 0; k < 3; ++k) {
        const int32_t cx = x1 + 16 * k, cy = y2 + 76;
        if (k == target)
            DrawPressedButton(int16_t(cx), int16_t(cy), int16_t(cx + 15), int16_t(cy + 15));
        else
            DrawRaisedBevel(int16_t(cx), int16_t(cy), int16_t(cx + 15), int16_t(cy + 15));
        PutIcon(x1 + 1 + 16 * k, y2 + 77, EditIcon[k]);
    }
}

// Coordinates start at the top left cell. For x = 30, y = 50 the column is 2 and the row 3, giving
// 2 * 2 + 2 = 6, the brush. A point outside the grid gives 0.
int16_t ToolCellAt(int16_t x, int16_t y) {
    for (int r = 1; r <= 10; ++r)
        for (int c = 1; c <= 2; ++c)
            if (x >= 24 * (c - 1) && x <= 24 * (c - 1) + 23 && y >= 24 * (r - 1) && y <= 24 * (r - 1) + 23)
                return int16_t(2 * (r - 1) + c);
    return 0;
}

void ToolPaletteClick(int16_t x, int16_t y) {
    const int16_t cell = ToolCellAt(x, y);
    PreviousTool = CurrentTool;
    bool undone = false;
    // The popup runs when the tool is clicked while already current, or when no kind has been
    // chosen yet. Otherwise the click just selects the tool with its last kind.
    if (cell == ToolSelect && (PreviousTool == ToolSelect || MarqueeShape == 0))
        undone = !ChooseKind({"Rectangular selection", "Circular selection", "", "Line selection (horizontal)",
                              "Line selection (vertical)"},
                             MarqueeShape, MarqueeShapeName);
    else if (cell == ToolSpray && (PreviousTool == ToolSpray || SprayKind == 0))
        undone = !ChooseKind({"Spray", "Airbrush"}, SprayKind, SprayKindName);
    else if (cell == ToolBrushFX && (PreviousTool == ToolBrushFX || ActiveBrushFX == 0))
        undone = !ChooseBrushFX();
    else if (cell == ToolFill && (PreviousTool == ToolFill || FillKind == 0))
        undone = !ChooseKind({"Fill can", "Magic wand"}, FillKind, FillKindName);
    // A dismissed popup puts the old tool back, so CurrentTool and PreviousTool are then equal.
    CurrentTool = undone ? PreviousTool : cell;
    ToolOptionsPage = int16_t(CurrentTool - 2);
    if (CurrentTool >= 3 && CurrentTool <= 20) {
        const ShortString help = ToolStatusHelp(CurrentTool);
        if (help.Length() > 0) {
            // Stored as the default text as well as the current one, so the help is what the strip
            // falls back to.
            DefaultStatusText = help;
            StatusText = help;
            DrawStatusStrip();
        }
    }
    RedrawToolPalette();
    RedrawToolOptions();
}

void PaintModeClick(int16_t x, int16_t y) {
    // Keeps k within 0..5; x = 48 would otherwise count as a fourth column.
    if (x < 0 || y < 0 || x >= 48 || y >= 32) return;
    // For x = 20, y = 18 this is 1 * 3 + 1 = 4, and CellMode[4] is mode 3.
    const int k = (y / 16) * 3 + x / 16;
    const int16_t mode = CellMode[k];
    // These modes paint from a pattern, so without one the old mode is kept.
    if ((mode == 2 || mode == 3 || mode == 5) && PatternCount < 1) {
        ShowMessage("There are no patterns installed.");
        return;
    }
    PaintMode = mode;
    RedrawToolPalette();
}

void EditModeClick(int16_t x, int16_t) {
    const uint16_t image = LayerCommandImage();
    if (image == 0) return;
    ImageSlot& s = Img(image);
    if (x < 16) {
        s.EditTarget = 0;
    } else if (x < 32) {
        const uint16_t layer = s.CurrentLayer;
        // The layer number is checked against both limits before Layer is called with it. Without
        // a mask the target stays as it was.
        if (layer >= 1 && layer <= s.LayerCount && layer <= kMaxLayers && s.Layer(layer).HasMask == 1)
            s.EditTarget = 1;
    }
    RedrawToolPalette();
}

void SwatchClick(int16_t, int16_t) { OpenPickerWindow(); }

void SwapColors() {
    // The new values have to be in place before RedrawColorViews, which shows them.
    std::swap(ForegroundColor.Red, BackgroundColor.Red);
    std::swap(ForegroundColor.Green, BackgroundColor.Green);
    std::swap(ForegroundColor.Blue, BackgroundColor.Blue);
    RedrawColorViews();
}

void DefaultColors() {
    ForegroundColor = PaintColor{0, 0, 0};
    BackgroundColor = PaintColor{255, 255, 255};
    RedrawColorViews();
}

void MinimizeMainWindow() {
    // Cleared first, so code that looks at the buttons during or after minimising does not find
    // one still held.
    MouseButtons = 0;
    MinimizeGatewayWindow();
}
