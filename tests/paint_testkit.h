// Shared set-up of the colour, gradient and resource-loader tests: a
// temporary folder that stands for the brushes, gradients and patterns
// directories, a memory-backend screen for the status line and windows, and
// the settings and lists they touch, put back afterwards.
#pragma once
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/click.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "image/blendtab.h"
#include "paint/colour.h"
#include "paint/colourwin.h"
#include "paint/gradient.h"
#include "paint/gradwin.h"
#include "paint/loaders.h"
#include "paint/toolopts.h"
#include "tests/window_testkit.h"
#include "win32/win32.h"

namespace ptest {

inline void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary).write(bytes.data(), std::streamsize(bytes.size()));
}
inline std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
inline void PutInt32(std::string& s, int32_t v) {
    for (int i = 0; i < 4; ++i) s += char((uint32_t(v) >> (8 * i)) & 255);
}

class PaintTest : public ::testing::Test, public wtest::ScreenTest {
protected:
    std::string dir;                           // the real folder
    ShortString savedBrushes, savedGradients, savedPatterns, savedPalette;
    int16_t savedBrush = 0, savedPattern = 0, savedGradient = 0, savedDrawWith = 0;
    PaintColor savedFore, savedBack;

    void SetUp() override {
        char tmpl[] = "/tmp/vxpaintXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        savedBrushes = Brushes, savedGradients = Gradients, savedPatterns = Patterns, savedPalette = Palette;
        savedBrush = ActiveBrush, savedPattern = ActivePattern, savedGradient = ActiveGradient;
        savedDrawWith = ObjectDrawWith;
        savedFore = ForegroundColor, savedBack = BackgroundColor;
        const std::string win = W32WindowsPath(dir);
        Brushes = win + "\\";
        Gradients = win + "\\";
        Patterns = win;                        // the patterns directory is stored without its backslash
        Palette = "TEST.PAL";
        Open(32);
        LoadWidgetPictures();
        LoadBuiltInSprites();
        SelectFont(1);
        InitClickDispatch();
        InitMessageBoxes();
        BuildColorTables();
    }
    void TearDown() override {
        if (ColorWindow) RemoveWindow(ColorWindow);
        if (PickerWindow) RemoveWindow(PickerWindow);
        if (GradientWindow) RemoveWindow(GradientWindow);
        if (GradientEditorWindow) RemoveWindow(GradientEditorWindow);
        InitClickDispatch();
        InitMessageBoxes();
        FreeBrushes();
        FreePatterns();
        FreeGradients();
        FreeFontNames();
        FreeBuiltInSprites();
        Close();
        Brushes = savedBrushes, Gradients = savedGradients, Patterns = savedPatterns, Palette = savedPalette;
        ActiveBrush = savedBrush, ActivePattern = savedPattern, ActiveGradient = savedGradient;
        ObjectDrawWith = savedDrawWith;
        ForegroundColor = savedFore, BackgroundColor = savedBack;
        std::filesystem::remove_all(dir);
    }
    std::string Real(const std::string& name) const { return dir + "/" + name; }
    std::string Win(const std::string& name) const { return W32WindowsPath(dir) + "\\" + name; }
    // The number of file handles this process holds open.
    static size_t OpenFiles() {
        size_t n = 0;
        for (auto& e : std::filesystem::directory_iterator("/proc/self/fd")) (void)e, ++n;
        return n;
    }
};

// Makes a w x h pattern the only and the active one, pixel (x, y) the {R, G, B} of
// f(x, y); FreePatterns gives it back.
template <class F>
void UsePattern(int w, int h, F f) {
    auto* p = new PatternRecord{};
    p->Name = "test";
    p->Width = w, p->Height = h;
    p->Pixels = static_cast<uint8_t*>(std::malloc(size_t(w * h * 3)));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::array<uint8_t, 3> c = f(x, y);
            std::memcpy(p->Pixels + (y * w + x) * 3, c.data(), 3);
        }
    PatternList[1] = p;
    PatternCount = 1;
    ActivePattern = 1;
}

}  // namespace ptest
