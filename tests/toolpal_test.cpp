// The Tools window and the Tool options window on a memory screen: the Tools
// window at its default place against the geometry and painters, cell clicks
// through the click dispatcher with the Tool options page following, the
// sub-tool popups and the icons they put in the cells, the paint and edit
// modes, swap and default colours, and the option pages' controls and limits.
#include "imagekit.h"

#include <memory>
#include <string>
#include <vector>
#include "gui/menu.h"
#include "gui/vg.h"
#include "gui/window.h"
#include "image/layers.h"
#include "image/masks.h"
#include "image/selection.h"
#include "paint/colour.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/loaders.h"
#include "paint/toolopts.h"
#include "paint/toolpal.h"
#include "paint/tools.h"
#include "paint/toolwin.h"
#include "shell/menubar.h"

namespace {

using namespace itest;

int16_t g_active = 0;

// A built-in picture's level 0..3 as a colour component (64 L + 63).
int Level(int l) { return 64 * l + 63; }

class ToolPal : public ImageTest {
protected:
    PaintColor savedFore, savedBack;
    WindowPosition savedTools{}, savedSetup{};
    int16_t savedPoints = 0, savedFuzz = 0, savedCycle = 0, savedDrawWith = 0, savedGradient = 0;
    int32_t savedPatterns = 0;
    bool savedAnti = false;
    uint16_t image = 0;

    void SetUp() override {
        ImageTest::SetUp();
        savedFore = ForegroundColor, savedBack = BackgroundColor;
        savedTools = ToolWindowPosition, savedSetup = ToolSetupWindowPosition;
        savedPoints = GradientPoints, savedFuzz = FillFuzziness, savedCycle = GradientCycling;
        savedDrawWith = ObjectDrawWith, savedGradient = ActiveGradient, savedAnti = SelectionAntialiasing;
        savedPatterns = PatternCount;
        ToolWindowPosition = {};
        ToolSetupWindowPosition = {};
        PatternCount = 0;
        ActiveGradient = 5;   // no built-in gradient: the Gradients window stays out of it
        InitToolOptionLists();
        InitToolSelection();
        InitToolOptions();
        ResetBrushFXList();
        ActiveImageHook = [] { return g_active; };
        g_active = 0;
        ForegroundColor = {200, 10, 30};
        BackgroundColor = {5, 100, 250};
    }
    void TearDown() override {
        CloseToolOptions();
        if (ToolPaletteWindow) RemoveWindow(ToolPaletteWindow);
        if (MessageWindow) RemoveWindow(MessageWindow);
        FreeToolIcons();
        InitToolSelection();
        InitToolOptions();
        ResetBrushFXList();
        ActiveImageHook = nullptr;
        g_active = 0;
        ForegroundColor = savedFore, BackgroundColor = savedBack;
        ToolWindowPosition = savedTools, ToolSetupWindowPosition = savedSetup;
        GradientPoints = savedPoints, FillFuzziness = savedFuzz, GradientCycling = savedCycle;
        ObjectDrawWith = savedDrawWith, ActiveGradient = savedGradient, SelectionAntialiasing = savedAnti;
        PatternCount = savedPatterns;
        ImageTest::TearDown();
    }

    static std::string At(const char* cmd, int x, int y) {
        return std::string(cmd) + " " + std::to_string(x) + " " + std::to_string(y);
    }
    static void Script(std::initializer_list<std::string> lines) {
        for (const std::string& l : lines) ASSERT_TRUE(vgmem::RunScriptLine(l)) << l;
    }
    // A click at a screen point given to window n, then the lines after it
    // (keys for a popup or a field the click opened).
    static void ClickThen(uint16_t n, int x, int y, std::initializer_list<std::string> after = {}) {
        std::vector<std::string> lines{At("move", x, y), "down left", "up left"};
        lines.insert(lines.end(), after.begin(), after.end());
        for (const std::string& l : lines) ASSERT_TRUE(vgmem::RunScriptLine(l)) << l;
        while (!MouseButtonDown(LeftButton) && vgmem::Pending()) {
        }
        ASSERT_TRUE(MouseButtons & LeftButton);
        HandleWindowClick(n);
        while (vgmem::Pending()) VgPoll();
        MouseButtons = 0;
    }
    // The screen point of a client point of window n.
    static int SX(uint16_t n, int x) {
        int32_t ox, oy, r, b;
        GetClientArea(n, ox, oy, r, b);
        return WindowTable[n].X1 + ox + x;
    }
    static int SY(uint16_t n, int y) {
        int32_t ox, oy, r, b;
        GetClientArea(n, ox, oy, r, b);
        return WindowTable[n].Y1 + oy + y;
    }
    // The screen corner of tool cell c (the default place puts the cell area at 10, 48).
    static int CellX(int c) { return SX(ToolPaletteWindow, 2 + 24 * ((c - 1) % 2)); }
    static int CellY(int c) { return SY(ToolPaletteWindow, 3 + 24 * ((c - 1) / 2)); }
    static void ClickCell(int c, std::initializer_list<std::string> after = {}) {
        ClickThen(ToolPaletteWindow, CellX(c) + 12, CellY(c) + 12, after);
    }
    // The keys that choose item k of a popup opened at the pointer (x, y):
    // the pointer moves onto the item's row and Enter takes it.
    static std::vector<std::string> Choose(int x, int y, int k) {
        return {At("move", x + 10, y + 9 + 15 * (k - 1)), "wait 60", "key enter"};
    }
    void ClickCellChoosing(int c, int k) {
        const int x = CellX(c) + 12, y = CellY(c) + 12;
        const std::vector<std::string> keys = Choose(x, y, k);
        ClickThen(ToolPaletteWindow, x, y, {keys[0], keys[1], keys[2]});
    }
    // Every opaque pixel of a built-in picture is on the screen at (x, y).
    static void ExpectPicture(const uint8_t* picture, int x, int y) {
        ASSERT_NE(picture, nullptr);
        const int w = picture[3] | picture[4] << 8, h = picture[5] | picture[6] << 8;
        int opaque = 0;
        for (int j = 0; j < h; ++j)
            for (int i = 0; i < w; ++i) {
                const uint8_t v = picture[12 + j * w + i];
                if (v == 4) continue;
                ++opaque;
                const std::array<int, 3> want{Level(v & 3), Level((v >> 2) & 3), Level((v >> 4) & 3)};
                ASSERT_EQ(Rgb(x + i, y + j), want) << i << "," << j;
            }
        EXPECT_GT(opaque, 10);
    }
    // The texts of the controls the Tool options window shows now, with the
    // current tab's caption first.
    static std::vector<std::string> ShownOptions() {
        std::vector<std::string> out;
        ControlCursor c;
        for (bool more = FirstControl(ToolOptionsWindow, c); more; more = NextControl(c)) {
            const uint8_t t = c.header.Type;
            if (t == CtlTabPage) {
                if (c.tabCurrent) out.insert(out.begin(), "tab " + std::string(ControlText(c, TabCaptionAt)));
                continue;
            }
            if (c.hidden) continue;
            if (t == CtlLabel) out.push_back(std::string(ControlText(c, LabelTextAt)));
            else if (t == CtlCheckBox) out.push_back("check " + std::string(ControlText(c, CheckTextAt)));
            else if (t == CtlSpinEdit) out.push_back("spin " + std::to_string(ControlWord(c, SpinMinAt)) + ".." +
                                                     std::to_string(ControlWord(c, SpinMaxAt)));
            else if (t == CtlDropDown) out.push_back("list");
        }
        return out;
    }
    // The variable bound to the shown spin edit at client (x1, y1).
    static void* SpinAt(int x1, int y1) {
        ControlCursor c;
        for (bool more = FirstControl(ToolOptionsWindow, c); more; more = NextControl(c))
            if (!c.hidden && c.header.Type == CtlSpinEdit && c.header.X1 == x1 && c.header.Y1 == y1)
                return ControlPointer(c, SpinVariableAt);
        return nullptr;
    }
};

TEST_F(ToolPal, DefaultPlaceAndPaintersPixelByPixel) {
    CurrentTool = ToolBrush;
    PaintMode = 4;
    OpenToolPalette();
    ASSERT_NE(ToolPaletteWindow, 0);
    const WindowRecord& w = WindowTable[ToolPaletteWindow];
    EXPECT_EQ(w.Title.Str(), "Tools");
    EXPECT_EQ(int(w.Flags), int(FloatingTool)) << "no close or minimise box";
    EXPECT_EQ((std::array<int, 4>{w.X1, w.Y1, w.X2, w.Y2}), (std::array<int, 4>{5, 26, 62, 384}));
    // The client origin is (8, 45): the cell area starts at (10, 48) and ends at row 287.
    ASSERT_EQ(CellX(1), 10);
    ASSERT_EQ(CellY(1), 48);
    uint8_t r, g, b;
    ColorToRgb(Window_Color, r, g, b);
    const std::array<int, 3> back{r, g, b};
    ASSERT_EQ(Rgb(8, 290), back) << "an untouched client pixel shows the window colour";
    auto shifted = [&](int d) { return std::array<int, 3>{std::clamp(r + d, 0, 255), std::clamp(g + d, 0, 255),
                                                           std::clamp(b + d, 0, 255)}; };
    // A raised cell: its third column is lightened by the inner amount (15),
    // its third-last column darkened by it; a pressed cell (Brush, 6) has the
    // button colour's rings, the second column darkened by the middle amount (30).
    EXPECT_EQ(Rgb(10 + 2, 48 + 10), shifted(15));
    EXPECT_EQ(Rgb(10 + 21, 48 + 10), shifted(-15));
    const int bx = CellX(6), by = CellY(6);
    EXPECT_EQ(bx, 34);
    EXPECT_EQ(by, 96);
    EXPECT_EQ(Rgb(bx + 1, by + 14), (std::array<int, 3>{98, 98, 98}));
    EXPECT_EQ(Rgb(bx + 22, by + 14), (std::array<int, 3>{158, 158, 158}));
    // The sunken frame one pixel outside the cells: left darkened, right lightened by 60.
    EXPECT_EQ(Rgb(9, 150), shifted(-60));
    EXPECT_EQ(Rgb(58, 150), shifted(60));
    // Every cell carries its icon at its corner; Select area starts with the rectangle.
    for (int c = 1; c <= 20; ++c) ExpectPicture(ToolCellPicture(int16_t(c)), CellX(c), CellY(c));
    // Paint mode 4 (gradient) is cell 3 of the first row at (42, 293): pressed.
    EXPECT_EQ(Rgb(10 + 32 + 1, 293 + 8), (std::array<int, 3>{98, 98, 98}));
    EXPECT_EQ(Rgb(10 + 1, 293 + 8), shifted(30)) << "mode 1 is raised";
    // The swatches: block top y = 287 + 43 = 330; foreground 23 x 20 at (21, 331),
    // background at (28, 338), the foreground in front; black outlines.
    EXPECT_EQ(Rgb(21, 331), (std::array<int, 3>{200, 10, 30}));
    EXPECT_EQ(Rgb(43, 350), (std::array<int, 3>{200, 10, 30}));
    EXPECT_EQ(Rgb(30, 340), (std::array<int, 3>{200, 10, 30})) << "the overlap shows the foreground";
    EXPECT_EQ(Rgb(44, 351), (std::array<int, 3>{0, 0, 0})) << "the foreground outline's corner";
    EXPECT_EQ(Rgb(50, 357), (std::array<int, 3>{5, 100, 250}));
    EXPECT_EQ(Rgb(45, 340), (std::array<int, 3>{5, 100, 250}));
    EXPECT_EQ(Rgb(51, 358), (std::array<int, 3>{0, 0, 0})) << "the background outline's corner";
    EXPECT_EQ(Rgb(20, 330), (std::array<int, 3>{0, 0, 0}));
    // Without an active image no edit-mode cell is pressed (row 287 + 76 = 363).
    EXPECT_EQ(Rgb(10 + 1, 363 + 8), shifted(30));
    EXPECT_EQ(Rgb(10 + 33, 363 + 8), shifted(30));
}

TEST_F(ToolPal, CellClicksSelectToolsAndTheOptionsPageFollows) {
    OpenToolPalette();
    ShowToolOptions();
    ASSERT_NE(ToolOptionsWindow, 0);
    const WindowRecord& o = WindowTable[ToolOptionsWindow];
    EXPECT_EQ(o.Title.Str(), "Tool options");
    EXPECT_EQ(int(o.Flags), 1 + 4 + 8 + 0x400);
    // The bottom-right corner of the desktop (0, 19)-(639, 462).
    EXPECT_EQ((std::array<int, 4>{o.X1, o.Y1, o.X2, o.Y2}), (std::array<int, 4>{439, 344, 639, 461}));
    EXPECT_EQ(ShownOptions(), std::vector<std::string>{}) << "no tool, no page";

    FillKind = 1;   // chosen before: the first click selects without the popup
    struct Case {
        int cell;
        std::vector<std::string> shown;
        const char* status;
    } cases[] = {
        {ToolBrush,
         {"tab Brush", "Steps:", "Pressure:", "Fadeout:", "Gradient:", "spin 0..32", "spin 1..100", "spin 0..32",
          "spin 32..1024", "Gradient cycle:", "list"},
         "Brush (Alt - increase pressure, Shift - decrease pressure)"},
        {ToolFill,
         {"tab Fill can & Magic wand", "check Ignore transparency", "Fuzziness:", "spin 0..64"},
         "Fill can, by clicking fill area with same color"},
        {ToolMove, {"tab Move", "There are no options for this tool."},
         "Move layer (Alt - move selection, Ctrl - move both), click inside selection to cut and paste"},
        {ToolEllipse,
         {"tab Circle", "Draw with:", "list", "check Fill object with solid color", "Opacity:", "spin 1..100"},
         "Draw circle or ellipse (Alt - lock circle)"},
        {ToolLasso, {"tab Lasso", "check Selection antialiasing"},
         "Laso selection (Alt - add, Shift - substract, Ctrl - invert)"},
    };
    FillKindName = "Fill can";
    int previous = 0;
    for (const Case& c : cases) {
        ClickCell(c.cell);
        EXPECT_EQ(CurrentTool, c.cell);
        EXPECT_EQ(PreviousTool, previous);
        EXPECT_EQ(ToolOptionsPage, c.cell - 2);
        EXPECT_EQ(ShownOptions(), c.shown) << c.cell;
        EXPECT_EQ(StatusText.Str(), c.status);
        EXPECT_EQ(DefaultStatusText.Str(), c.status);
        // The clicked cell is drawn pressed now.
        EXPECT_EQ(Rgb(CellX(c.cell) + 1, CellY(c.cell) + 14), (std::array<int, 3>{98, 98, 98}));
        previous = c.cell;
    }
    // A point outside every cell (only a caller passes one) leaves no tool and the status alone.
    ToolPaletteClick(48, 5);
    EXPECT_EQ(CurrentTool, 0);
    EXPECT_EQ(ToolOptionsPage, -2);
    EXPECT_EQ(StatusText.Str(), cases[4].status);
    // The Open and Save cells become current for the main loop to run them; no status.
    ClickCell(ToolOpen);
    EXPECT_EQ(CurrentTool, ToolOpen);
    EXPECT_EQ(StatusText.Str(), cases[4].status);
}

TEST_F(ToolPal, SubToolPopupsSetTheKindTheNameAndTheCellIcon) {
    OpenToolPalette();
    const uint8_t* rect = ToolCellPicture(ToolSelect);
    // The first click on Select area opens its popup at once: item 4 is the
    // horizontal line (the separator counts as item 3).
    ClickCellChoosing(ToolSelect, 2);
    EXPECT_EQ(MarqueeShape, 2);
    EXPECT_EQ(MarqueeShapeName.Str(), "Circular selection");
    EXPECT_EQ(CurrentTool, ToolSelect);
    EXPECT_EQ(StatusText.Str(),
              "Circular selection (Alt - add, Ctrl - invert, left Shift - substract, right Shift - lock circle)");
    EXPECT_NE(ToolCellPicture(ToolSelect), rect);
    ExpectPicture(ToolCellPicture(ToolSelect), CellX(ToolSelect), CellY(ToolSelect));
    // The current item carries its check mark; choosing it again keeps the name clean.
    ClickCellChoosing(ToolSelect, 2);
    EXPECT_EQ(MarqueeShapeName.Str(), "Circular selection");
    ClickCellChoosing(ToolSelect, 4);
    EXPECT_EQ(MarqueeShape, 4);
    EXPECT_EQ(MarqueeShapeName.Str(), "Line selection (horizontal)");
    ExpectPicture(ToolCellPicture(ToolSelect), CellX(ToolSelect), CellY(ToolSelect));
    // A dismissed popup returns to the tool before and keeps the kind.
    ClickCell(ToolLasso);
    ClickCell(ToolSpray, {"wait 60", "key escape"});
    EXPECT_EQ(CurrentTool, ToolLasso);
    EXPECT_EQ(SprayKind, 0);
    // With a kind chosen, the first click after another tool selects without a popup.
    ClickCell(ToolSelect);
    EXPECT_EQ(CurrentTool, ToolSelect);
    EXPECT_EQ(MarqueeShape, 4);

    const uint8_t* spray = ToolCellPicture(ToolSpray);
    ClickCellChoosing(ToolSpray, 2);
    EXPECT_EQ(SprayKind, 2);
    EXPECT_EQ(StatusText.Str(), "Airbrush, second click at icon choose tool type");
    EXPECT_NE(ToolCellPicture(ToolSpray), spray);
    ExpectPicture(ToolCellPicture(ToolSpray), CellX(ToolSpray), CellY(ToolSpray));

    const uint8_t* can = ToolCellPicture(ToolFill);
    ClickCellChoosing(ToolFill, 2);
    EXPECT_EQ(FillKind, 2);
    EXPECT_EQ(FillKindName.Str(), "Magic wand");
    EXPECT_NE(ToolCellPicture(ToolFill), can);
    ExpectPicture(ToolCellPicture(ToolFill), CellX(ToolFill), CellY(ToolFill));
    ClickCellChoosing(ToolFill, 1);
    EXPECT_EQ(ToolCellPicture(ToolFill), can);
}

TEST_F(ToolPal, BrushEffectPopupFollowsTheListWithItsExternalCaption) {
    // The scan's separator entry and one library after the fifteen built-ins.
    ASSERT_EQ(BrushFXCount, BuiltinBrushFX);
    BrushFXList[++BrushFXCount] = new BrushFXRecord{};
    BrushFXList[BrushFXCount]->Name.Set("&");
    BrushFXList[++BrushFXCount] = new BrushFXRecord{};
    BrushFXList[BrushFXCount]->Name.Set("Invert");
    BrushFXList[BrushFXCount]->FileName.Set("invert.so");
    OpenToolPalette();
    ClickCellChoosing(ToolBrushFX, 17);
    EXPECT_EQ(ActiveBrushFX, 17) << "positions after the separator are list indexes";
    EXPECT_EQ(BrushFXName.Str(), "Invert");
    EXPECT_EQ(StatusText.Str(), "Invert, second click at icon choose brush type");
    // The "External" caption and the empty separators cannot be chosen.
    for (int k : {16, 7}) {
        ClickCellChoosing(ToolBrushFX, k);
        EXPECT_EQ(ActiveBrushFX, 17) << k;
        EXPECT_EQ(CurrentTool, ToolBrushFX);
    }
    ClickCellChoosing(ToolBrushFX, 5);
    EXPECT_EQ(ActiveBrushFX, 5);
    EXPECT_EQ(BrushFXName.Str(), "Fire");
}

TEST_F(ToolPal, SwapAndDefaultColoursRedrawTheSwatches) {
    OpenToolPalette();
    const uint16_t n = ToolPaletteWindow;
    ClickThen(n, SX(n, 41), SY(n, 286));   // the swap icon
    EXPECT_EQ(ForegroundColor.Red, 5);
    EXPECT_EQ(ForegroundColor.Green, 100);
    EXPECT_EQ(ForegroundColor.Blue, 250);
    EXPECT_EQ(BackgroundColor.Red, 200);
    EXPECT_EQ(BackgroundColor.Green, 10);
    EXPECT_EQ(BackgroundColor.Blue, 30);
    EXPECT_EQ(Rgb(25, 335), (std::array<int, 3>{5, 100, 250}));
    EXPECT_EQ(Rgb(48, 355), (std::array<int, 3>{200, 10, 30}));
    ClickThen(n, SX(n, 13), SY(n, 311));   // the default-colours icon
    EXPECT_EQ(Rgb(25, 335), (std::array<int, 3>{0, 0, 0}));
    EXPECT_EQ(Rgb(48, 355), (std::array<int, 3>{255, 255, 255}));
    EXPECT_EQ(ForegroundColor.Red + ForegroundColor.Green + ForegroundColor.Blue, 0);
    EXPECT_EQ(BackgroundColor.Red + BackgroundColor.Green + BackgroundColor.Blue, 3 * 255);
}

TEST_F(ToolPal, PaintModesNeedPatternsAndEditModesNeedAnImageAndAMask) {
    OpenToolPalette();
    const uint16_t n = ToolPaletteWindow;
    // Cells in order set modes 1, 2, 4, 6, 3, 5; the pattern ones need a pattern.
    ClickThen(n, SX(n, 2 + 4), SY(n, 248 + 16 + 4));                      // cell 4: random colour
    EXPECT_EQ(PaintMode, 6);
    ClickThen(n, SX(n, 2 + 16 + 4), SY(n, 248 + 4));                       // cell 2: pattern
    EXPECT_EQ(PaintMode, 6) << "no pattern is loaded";
    ASSERT_NE(MessageWindow, 0);
    RemoveWindow(MessageWindow);
    ClickThen(n, SX(n, 2 + 32 + 4), SY(n, 248 + 4));                       // cell 3: gradient
    EXPECT_EQ(PaintMode, 4);
    PatternCount = 1;
    ClickThen(n, SX(n, 2 + 32 + 4), SY(n, 248 + 16 + 4));                  // cell 6: pattern and gradient
    EXPECT_EQ(PaintMode, 5);
    PatternCount = 0;

    // Edit modes: nothing without an image; the mask cell only with a mask.
    ClickThen(n, SX(n, 20), SY(n, 325));
    image = CreateImage(8, 6, 72, "Edit", 2);
    ASSERT_NE(image, 0);
    g_active = int16_t(image);
    ClickThen(n, SX(n, 20), SY(n, 325));
    EXPECT_EQ(int(Img(image).EditTarget), 0) << "the layer has no mask";
    ASSERT_TRUE(AddLayerMask(image, 255));
    ClickThen(n, SX(n, 20), SY(n, 325));
    EXPECT_EQ(int(Img(image).EditTarget), 1);
    EXPECT_EQ(Rgb(10 + 16 + 1, 363 + 8), (std::array<int, 3>{98, 98, 98})) << "the mask cell is pressed";
    ClickThen(n, SX(n, 36), SY(n, 325));
    EXPECT_EQ(int(Img(image).EditTarget), 1) << "the selection is not offered here";
    ClickThen(n, SX(n, 4), SY(n, 325));
    EXPECT_EQ(int(Img(image).EditTarget), 0);
}

// A tool chosen without the palette (a tool letter) shows in both windows.
TEST_F(ToolPal, SelectingACellRepaintsBothWindows) {
    OpenToolPalette();
    ShowToolOptions();
    ASSERT_TRUE(wtest::MarkWindow(ToolPaletteWindow));
    ASSERT_TRUE(wtest::MarkWindow(ToolOptionsWindow));
    SelectToolCell(ToolBrush);
    EXPECT_TRUE(wtest::Repainted(ToolPaletteWindow));
    EXPECT_TRUE(wtest::Repainted(ToolOptionsWindow));
    EXPECT_EQ(ToolOptionsPage, ToolBrush - 2);
}

TEST_F(ToolPal, OptionPagesShareStepsAndKeepTheirLimits) {
    OpenToolPalette();
    ShowToolOptions();
    const uint16_t o = ToolOptionsWindow;
    // Steps typed on the Eraser page is the Steps of the Brush, Spray and BrushFX pages.
    ToolPaletteClick(0, 48);   // Eraser
    ASSERT_EQ(ToolOptionsPage, 3);
    ClickThen(o, SX(o, 60), SY(o, 30), {"type 7", "key enter"});
    EXPECT_EQ(BrushSteps, 7);
    SprayKind = 1;
    ActiveBrushFX = 1;
    for (int tool : {ToolBrush, ToolSpray, ToolBrushFX}) {
        SelectToolCell(int16_t(tool));
        EXPECT_EQ(SpinAt(55, 25), static_cast<void*>(&BrushSteps)) << tool;
    }
    // GradientPoints stays within 32..1024, FillFuzziness within 0..64.
    SelectToolCell(ToolBrush);
    struct Case {
        int tool, x, y;
        const char* typed;
        int16_t* variable;
        int want;
    } cases[] = {{ToolBrush, 155, 50, "5000", &GradientPoints, 1024},
                 {ToolBrush, 155, 50, "5", &GradientPoints, 32},
                 {ToolBrush, 155, 50, "100", &GradientPoints, 100},
                 {ToolFill, 90, 46, "99", &FillFuzziness, 64},
                 {ToolFill, 90, 46, "12", &FillFuzziness, 12}};
    FillKind = 1;
    for (const Case& c : cases) {
        SelectToolCell(int16_t(c.tool));
        ClickThen(o, SX(o, c.x), SY(o, c.y), {std::string("type ") + c.typed, "key enter"});
        EXPECT_EQ(*c.variable, c.want) << c.typed;
    }
    // A check box writes its setting; both selection pages show the same one.
    SelectionAntialiasing = false;
    SelectToolCell(ToolLasso);
    ClickThen(o, SX(o, 8), SY(o, 29));
    EXPECT_TRUE(SelectionAntialiasing);
    // The close box closes it; opening it twice builds one window.
    ShowToolOptions();
    EXPECT_EQ(ToolOptionsWindow, o);
    CloseToolOptions();
    EXPECT_EQ(ToolOptionsWindow, 0);
    EXPECT_FALSE(WindowTable[o].InUse);
}

TEST_F(ToolPal, SettingsMenuShowsTheToolOptions) {
    auto b = std::make_unique<MenuBuild>();
    BuildMenu(7, *b);
    MenuItem item;
    ASSERT_TRUE(GetMenuItem(18, b->top, item));
    EXPECT_EQ(item.text, "Show tool options");
    EXPECT_EQ(item.flags, MenuNormal);
    RunMenuAction(7, 18, *b);
    ASSERT_NE(ToolOptionsWindow, 0);
    EXPECT_EQ(WindowTable[ToolOptionsWindow].Title.Str(), "Tool options");
}

TEST(ToolOptionLists, ItemsAndBuiltInBrushEffects) {
    InitToolOptionLists();
    auto items = [](const uint8_t* list) {
        std::vector<std::string> v;
        ShortString t;
        for (int i = 1; i <= CountMenuItems(list); ++i) {
            GetMenuItemText(t, i, list);
            v.push_back(t.Str());
        }
        return v;
    };
    EXPECT_EQ(items(GradientCycleList), (std::vector<std::string>{"none", "normal", "ping pong"}));
    EXPECT_EQ(items(DrawWithList), (std::vector<std::string>{"Brush", "Brush FX", "Spray"}));
    EXPECT_EQ(items(ChannelList), (std::vector<std::string>{"Grayscale", "Red", "Green", "Blue"}));
    EXPECT_EQ(ToolOptionsWindow, 0);
}

}  // namespace
