// The colour window, the Color picker, the Gradients window and the Gradient
// editor on the skinned desktop in a real X server, with the shipped
// palette and gradients, kept as screenshots under the build's artifacts
// folder. The drawing runs in a child process because the gateway keeps
// global state.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "gui/display.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/vg.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/blendtab.h"
#include "paint/colour.h"
#include "paint/colourwin.h"
#include "paint/gradient.h"
#include "paint/gradwin.h"
#include "win32/win32.h"
#include "xvfb_kit.h"

namespace {

using namespace std::chrono_literals;
namespace fs = std::filesystem;

using xkit::kArtifacts;

using xkit::Mark;

std::string RectText(uint16_t n) {
    const WindowRecord& r = WindowTable[n];
    return std::to_string(r.X1) + ' ' + std::to_string(r.Y1) + ' ' + std::to_string(r.X2) + ' ' + std::to_string(r.Y2) +
           '\n';
}

struct Rect {
    int x1, y1, x2, y2;
};

// Distinct colours inside a rectangle of a screenshot.
size_t Colours(const xkit::Png& png, const Rect& r) {
    std::vector<uint32_t> seen;
    for (int y = r.y1; y <= r.y2; ++y)
        for (int x = r.x1; x <= r.x2; ++x) {
            const uint32_t c = png.At(x, y);
            if (std::find(seen.begin(), seen.end(), c) == seen.end()) seen.push_back(c);
            if (seen.size() > 400) return seen.size();
        }
    return seen.size();
}

TEST(PaintXvfb, ColourAndGradientWindowsOnTheSkinnedDesktop) {
    xkit::Xvfb server;
    XKIT_START_OR_SKIP(server, "xdotool", "import");
    const std::string x = "DISPLAY=" + server.Name() + " ";
    const std::string dir = xkit::MakeTempDir("vxpaintx");
    ASSERT_FALSE(dir.empty());
    fs::create_directories(kArtifacts);

    const pid_t child = xkit::StartTestChild(server.Name(), "PaintXvfbChild.DISABLED_Draw", "VX_PAINT_SCREENS_DIR", dir);
    ASSERT_GE(child, 0);
    xkit::ChildReaper reaper{child};

    for (const char* step : {"colour", "gradients"}) {
        ASSERT_TRUE(xkit::WaitForFile(dir + "/" + step, 30s)) << step << " was not drawn";
        const std::string window = xkit::ShOut(x + "xdotool search --name '^Orvenstad Vexalon$'");
        ASSERT_FALSE(window.empty());
        const std::string shot = kArtifacts + "/screen-" + step + ".png";
        ASSERT_TRUE(xkit::Sh(x + "import -window " + window + " png:" + shot));
        xkit::Png png;
        ASSERT_TRUE(xkit::ReadPng(shot, png));
        std::ifstream rects(dir + "/" + step);
        Rect a{}, b{};
        ASSERT_TRUE(bool(rects >> a.x1 >> a.y1 >> a.x2 >> a.y2 >> b.x1 >> b.y1 >> b.x2 >> b.y2));
        ASSERT_LT(std::max(a.x2, b.x2), png.w);
        ASSERT_LT(std::max(a.y2, b.y2), png.h);
        // Palette cells, ramps, the spectrum and gradient bars: many colours in each window.
        EXPECT_GT(Colours(png, {a.x1 + 4, a.y1 + 24, a.x2 - 4, a.y2 - 4}), 60u) << step;
        EXPECT_GT(Colours(png, {b.x1 + 4, b.y1 + 24, b.x2 - 4, b.y2 - 4}), 60u) << step;
        Mark(dir + "/" + step + ".seen", "1");
    }
    int status = 0;
    for (int i = 0; i < 500 && waitpid(child, &status, WNOHANG) == 0; ++i) std::this_thread::sleep_for(20ms);
    reaper.pid = -1;
    ASSERT_TRUE(WIFEXITED(status)) << "the drawing child did not finish";
    EXPECT_EQ(WEXITSTATUS(status), 0) << "the drawing child failed (its output is above)";
    fs::remove_all(dir);
}

// Runs only inside the child of the test above.
TEST(PaintXvfbChild, DISABLED_Draw) {
    const char* d = getenv("VX_PAINT_SCREENS_DIR");
    if (!d) GTEST_SKIP() << "runs inside PaintXvfb";
    const std::string dir = d;
    ASSERT_TRUE(SetVideoMode(-1, -1, 32, false));
    MapFrameBuffer();
    ActiveMakeColor = MakeColor;
    ActiveRgbRunToScreen = RgbRunToScreen;
    SetMainWindowTitle("Orvenstad Vexalon");
    SelectFont(1);
    SetDesktopArea();
    SetBevelAmounts(ScreenBitsPerPixel);
    VgSetPointerHandler(MouseEventHandler);
    SetMouseRange(0, 0, ScreenMaxX, ScreenMaxY);
    Skins = W32WindowsPath(VX_BIN_DIR "/SKINS") + "\\";
    ActiveSkin = "Blue";
    ListSkins();
    ApplySkin();
    LoadWidgetPictures();
    LoadBuiltInSprites();
    LoadStripPictures();
    LoadBuiltInSprite(MenuBarPictureData, MenuBarPicture);
    DrawMenuBar();
    RedrawScreen();
    DrawStatusStrip();
    BuildColorTables();
    Gradients = W32WindowsPath(VX_BIN_DIR "/GRADIENT") + "\\";
    Palette = "DEFAULT.PAL";
    LoadPaletteFile();
    ForegroundColor = {220, 90, 30};
    BackgroundColor = {30, 60, 160};
    LoadGradients();
    ASSERT_GE(GradientCount, 3);

    // The colour window on its Palette tab and the Color picker.
    OpenColorWindow();
    ColorWindowPage = 2;
    DrawWindow(ColorWindow);
    OpenPickerWindow();
    FlushScreen();
    Mark(dir + "/colour", RectText(ColorWindow) + RectText(PickerWindow));
    for (int i = 0; i < 1500 && !fs::exists(dir + "/colour.seen"); ++i) std::this_thread::sleep_for(20ms);
    CloseColorPicker();
    ColorWindowPage = 3;
    DrawWindow(ColorWindow);

    // The Gradients window and the Gradient editor on a shipped gradient.
    ActiveGradient = 3;
    OpenGradientWindow();
    OpenGradientEditor();
    FlushScreen();
    Mark(dir + "/gradients", RectText(GradientWindow) + RectText(GradientEditorWindow));
    for (int i = 0; i < 1500 && !fs::exists(dir + "/gradients.seen"); ++i) std::this_thread::sleep_for(20ms);
    CloseGradientEditor();
    CloseGradientWindow();
    CloseColorWindow();
    FreeGradients();
    CloseDisplay();
}

}  // namespace
