// Scripts that make images and write their pixels, checked pixel by pixel in
// the document store, and the refusals of the image commands.
#include "imagekit.h"

#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>

#include "image/compose.h"
#include "shell/mainloop.h"
#include "shell/script/script.h"
#include "win32/win32.h"

namespace {

using itest::P;

// Feeds small generated scripts to the script engine and compares the results with values worked
// out by hand. Run writes the text to a file in a temporary folder, points ScriptFileName at it
// and calls RunScript. The outcome is then read back from the image slots, the layer pixels (At),
// the composite (View), the console lines and the error text. Images and ActiveImage outlive a
// single Run, so later scripts in a test continue where earlier ones stopped. SetUp and TearDown
// therefore clear these globals.
class ScriptImages : public itest::ImageTest {
protected:
    std::string root;
    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        char tmpl[] = "/tmp/vxscriptimgXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ActiveImage = 0;
        ActiveLayer = 0;
        ImageStateChanged = 0;
        ScriptConsoleHook = nullptr;
    }
    void TearDown() override {
        ActiveImage = 0;
        ActiveLayer = 0;
        ImageStateChanged = 0;
        ScriptFileName = "";
        const std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ImageTest::TearDown();
    }
    // The two parts are the bodies of the script's sections. The number in an error text counts
    // lines from the one after <MAIN>: with no variables, the first command stands on the file's
    // third line and is reported as #1.
    bool Run(const std::string& variables, const std::string& main) {
        // The stream is a temporary, destroyed at the end of this statement, so the text is
        // flushed and closed before RunScript reads it. Opening it truncates what the previous Run
        // left.
        std::ofstream(root + "/i.vxs", std::ios::binary) << "<VARIABLES>\n" + variables + "<MAIN>\n" + main;
        ScriptFileName = W32WindowsPath(root + "/i.vxs");
        return RunScript();
    }
    // Empty when the last script raised no error, so a test can compare the text without looking
    // at the code first.
    static std::string Error() { return ScriptError ? ScriptErrorText(ScriptError).Str() : ""; }
    // The composite's pixel as the screen format holds it.
    static uint32_t View(uint16_t image, int x, int y) {
        const ImageSlot& s = Img(image);
        uint32_t v = 0;
        // Rows are s.Width pixels long with no padding: in a 24 x 3 image, (23, 2) is pixel 2 x 24
        // + 23 = 71, the last one. The slot must already have its ViewBlock, as there is no check
        // here.
        std::memcpy(&v, static_cast<uint8_t*>(BlockTable[s.ViewBlock].memory) + (y * s.Width + x) * BytesPerPixel,
                    BytesPerPixel);
        // With four bytes per pixel the top byte is dropped, so that only the colour is compared
        // with MakeColor.
        return BytesPerPixel == 4 ? v & 0xFFFFFF : v;
    }
    static Pixel At(uint16_t image, uint16_t layer, int x, int y) {
        Pixel p{};
        GetLayerPixel(image, layer, x, y, p);
        return p;
    }
};

// Both script loops test at the bottom: X is raised first and the jump back is taken while it is
// below 30, so columns 0 to 29 are written, and rows 0 to 19 likewise.
TEST_F(ScriptImages, ABuiltImageHoldsEveryWrittenPixel) {
    // A 30 x 20 white image; every pixel (x, y) becomes x * 8, y * 12, x + y,
    // with the row's transparency y * 13 (components are taken as their low byte).
    ASSERT_TRUE(Run("X:INTEGER(0)\nY:INTEGER(0)\nR:INTEGER(0)\nG:INTEGER(0)\nB:INTEGER(0)\nT:INTEGER(0)\n",
                    "CREATEIMAGE(30,20,150,\"Pattern\")\n"
                    "@ROW:\nMOV(X,0)\nMOV(G,Y)\nMUL(G,12)\nMOV(T,Y)\nMUL(T,13)\n"
                    "@COLUMN:\nMOV(R,X)\nMUL(R,8)\nMOV(B,X)\nADD(B,Y)\n"
                    "LAYERPUTPIXEL(X,Y,R,G,B,T)\nINC(X)\nCOMPAREINT(X,30)\nJUMP<(COLUMN)\n"
                    "INC(Y)\nCOMPAREINT(Y,20)\nJUMP<(ROW)\n"
                    "MESSAGE(ACTIVEIMAGE,\"/\",ACTIVELAYER)\n"));
    ASSERT_EQ(ActiveImage, 1);
    EXPECT_EQ(ActiveLayer, 1);
    const ImageSlot& s = Img(1);
    EXPECT_EQ(s.Name.Str(), "Pattern");
    EXPECT_EQ(int32_t(s.Width), 30);
    EXPECT_EQ(int32_t(s.Height), 20);
    EXPECT_EQ(double(s.Resolution), 150.0);
    EXPECT_EQ(int(s.Changed), 1);
    // The console counts from 1, so this is the first message. It also shows that CREATEIMAGE sets
    // the active layer while the script is still running.
    EXPECT_EQ(ScriptConsole[1].Str(), "1/1");
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(P(At(1, 1, x, y)), (std::array<int, 4>{(x * 8) & 255, y * 12, x + y, (y * 13) & 255}))
                << x << "," << y;

    // Low bytes and writes outside the layer; nothing else changes.
    ASSERT_TRUE(Run("", "LAYERPUTPIXEL(0,0,261,-1,-256,512)\nLAYERPUTPIXEL(-1,0,1,2,3,4)\nLAYERPUTPIXEL(30,19,1,2,3,4)\n"));
    // 261 - 256 = 5, -1 becomes 255, and both -256 and 512 have a low byte of 0.
    EXPECT_EQ(P(At(1, 1, 0, 0)), (std::array<int, 4>{5, 255, 0, 0}));
    // The write at (30, 19) lies one column past this last pixel. It must be dropped without an
    // error and leave 232, 228, 48, 247 from the first script.
    EXPECT_EQ(P(At(1, 1, 29, 19)), (std::array<int, 4>{232, 228, 48, 247}));
}

TEST_F(ScriptImages, NewImagesAreCompositedAndRenderImageShowsTheWrites) {
    ASSERT_TRUE(Run("", "CREATEIMAGE(24,3,72,\"View\")\nLAYERPUTPIXEL(3,1,10,20,30,0)\nLAYERPUTPIXEL(4,1,200,100,50,0)\n"));
    ASSERT_EQ(ActiveImage, 1);
    ASSERT_NE(int(Img(1).ViewBlock), 0);
    // Both flags are still 1 after the two pixel writes, so LAYERPUTPIXEL alone does not reopen
    // the region.
    EXPECT_EQ(int(DirtyRegions[1].Done), 1);
    EXPECT_EQ(int(DirtyRegions[1].Shown), 1);
    // Made white and composited at once; the writes wait for RENDERIMAGE.
    EXPECT_EQ(View(1, 3, 1), MakeColor(255, 255, 255));
    ASSERT_TRUE(Run("", "RENDERIMAGE()\n"));
    EXPECT_EQ(View(1, 3, 1), MakeColor(10, 20, 30));
    EXPECT_EQ(View(1, 4, 1), MakeColor(200, 100, 50));
    EXPECT_EQ(View(1, 0, 0), MakeColor(255, 255, 255));
    EXPECT_EQ(View(1, 23, 2), MakeColor(255, 255, 255));
    EXPECT_FALSE(Run("", "RENDERIMAGE(1)\n"));
    EXPECT_EQ(ScriptError, ScriptErrParamCount);
    ActiveImage = 0;
    EXPECT_TRUE(Run("", "RENDERIMAGE\n"));   // nothing to render
}

// A pixel write with no active image is not an error: the script goes on to its message, and no
// image is made.
TEST_F(ScriptImages, WithoutAnImagePixelsGoNowhere) {
    ASSERT_TRUE(Run("", "LAYERPUTPIXEL(1,1,0,0,0,0)\nMESSAGE(ACTIVEIMAGE)\n"));
    EXPECT_EQ(ScriptConsole[1].Str(), "0");
    EXPECT_FALSE(ImageOpen(1));
}

// Accepted widths run from 24 to 2048 and resolutions from 72 to 600; heights start at 2, and 2049
// is refused. The last case uses the smallest 32-bit integer for both sides.
TEST_F(ScriptImages, CreateImageKeepsToTheNewFileRanges) {
    struct Case {
        const char* args;
        bool made;
    } cases[] = {
        {"24,2,72", true},     {"2048,2,600", true},  {"23,2,72", false},  {"2049,2,72", false},
        {"24,1,72", false},    {"24,2049,72", false}, {"24,2,71", false},  {"24,2,601", false},
        {"-2147483648,-2147483648,72", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args);
        const bool ok = Run("", std::string("CREATEIMAGE(") + c.args + ",\"x\")\n");
        EXPECT_EQ(ok, c.made);
        if (!c.made) {
            EXPECT_EQ(Error(), "#1: Image size or resolution out of range.");
        }
    }
    EXPECT_EQ(Error(), "#1: Image size or resolution out of range.");
    // Only the two accepted cases took a slot; the refused ones left none occupied.
    EXPECT_TRUE(ImageOpen(2));
    EXPECT_FALSE(ImageOpen(3));
    EXPECT_FALSE(Run("", "CREATEIMAGE(30,30,72,1)\n"));
    EXPECT_EQ(Error(), "#1: Type mismatch or variable 1 missing.");
    EXPECT_FALSE(Run("", "CREATEIMAGE(30,30,72)\n"));
    EXPECT_EQ(ScriptError, ScriptErrParamCount);
}

TEST_F(ScriptImages, AFullImageTableStopsTheScript) {
    ASSERT_TRUE(Run("I:INTEGER(0)\n", "@L:\nCREATEIMAGE(24,2,72,\"n\")\nINC(I)\nCOMPAREINT(I,32)\nJUMP<(L)\n"));
    EXPECT_EQ(ActiveImage, 32);
    EXPECT_FALSE(Run("", "MESSAGE(1)\nCREATEIMAGE(24,2,72,\"one more\")\nMESSAGE(2)\n"));
    EXPECT_EQ(Error(), "#2: Too many images open.");
    EXPECT_EQ(ScriptConsoleCount, 1);
}

TEST_F(ScriptImages, ActiveImageAndLayerChoose) {
    ASSERT_TRUE(Run("", "CREATEIMAGE(40,40,72,\"first\")\nCREATEIMAGE(40,40,72,\"second\")\n"));
    ASSERT_EQ(ActiveImage, 2);
    ASSERT_NE(NewLayer(1, 40, 40, 0, 0, 0, 255), 0);   // image 1 has layers 1 and 2, 2 current
    // Cleared after the setup so that the values checked below can come only from the next script.
    ActiveLayer = 0;
    ImageStateChanged = 0;
    ASSERT_TRUE(Run("", "SETACTIVEIMAGE(1)\nSETACTIVELAYER(1)\nLAYERPUTPIXEL(3,4,10,20,30,0)\n"
                        "MESSAGE(ACTIVEIMAGE,\",\",ACTIVELAYER)\n"));
    EXPECT_EQ(ActiveImage, 1);
    EXPECT_EQ(int(Img(1).CurrentLayer), 1);
    EXPECT_EQ(ImageStateChanged, 1);
    EXPECT_EQ(ScriptConsole[1].Str(), "1,0");   // ACTIVELAYER waits for the main loop
    // The write followed image 1's CurrentLayer, already 1, although ActiveLayer was still 0.
    // Layer 2 and the second image keep their fill.
    EXPECT_EQ(P(At(1, 1, 3, 4)), (std::array<int, 4>{10, 20, 30, 0}));
    EXPECT_EQ(P(At(1, 2, 3, 4)), (std::array<int, 4>{0, 0, 0, 255}));
    EXPECT_EQ(P(At(2, 1, 3, 4)), (std::array<int, 4>{255, 255, 255, 0}));

    // Image 3 is a free slot, 33 lies past the 32-slot table, and image 1 has just two layers;
    // numbering starts at 1, so 0 is refused for both.
    const std::pair<const char*, const char*> refusals[] = {
        {"SETACTIVEIMAGE(3)", "#1: Selected image does not exist."},
        {"SETACTIVEIMAGE(0)", "#1: Selected image does not exist."},
        {"SETACTIVEIMAGE(33)", "#1: Selected image does not exist."},
        {"SETACTIVELAYER(3)", "#1: There is no such layer in image."},
        {"SETACTIVELAYER(0)", "#1: There is no such layer in image."},
    };
    for (const auto& [line, error] : refusals) {
        EXPECT_FALSE(Run("", std::string(line) + "\n")) << line;
        EXPECT_EQ(Error(), error);
    }
    ActiveImage = 0;
    EXPECT_FALSE(Run("", "SETACTIVELAYER(1)\n"));
    EXPECT_EQ(Error(), "#1: There is no such layer in image.");
}

// Worked example for the disc's rim: (176, 100) is 76 from the centre, D = 5776, and (5776 - 5184)
// x 255 div 1216 = 124. (181, 100) has D = 6561, beyond 80 squared = 6400, and stays white. The
// chessboard has squares of 32: (255, 224) is square 7, 7, an even sum and light, while (31, 32)
// is square 0, 1, an odd sum and dark.
TEST_F(ScriptImages, TheShippedScriptsRunWithoutErrors) {
    const std::string folder = W32WindowsPath(std::string(VX_BIN_DIR) + "/SCRIPTS");
    struct Shipped {
        const char* file;
        const char* title;
        int width, height;
        std::vector<std::pair<std::array<int, 2>, std::array<int, 4>>> pixels;   // x, y and R, G, B, T
    } shipped[] = {
        {"COLOURS.vxs", "Colour square", 256, 256, {{{0, 0}, {0, 0, 128, 0}}, {{200, 17}, {200, 17, 128, 0}},
                                                    {{255, 255}, {255, 255, 128, 0}}}},
        {"CHECKER.vxs", "Chessboard", 256, 256, {{{0, 0}, {230, 230, 230, 0}}, {{32, 0}, {40, 40, 40, 0}},
                                                 {{40, 40}, {230, 230, 230, 0}}, {{255, 224}, {230, 230, 230, 0}},
                                                 {{31, 32}, {40, 40, 40, 0}}}},
        // Inside radius 72 opaque blue; on the rim (D - 5184) x 255 div 1216; outside untouched white.
        {"DISC.vxs", "Blue disc", 200, 200, {{{100, 100}, {30, 60, 200, 0}}, {{176, 100}, {30, 60, 200, 124}},
                                             {{181, 100}, {255, 255, 255, 0}}, {{0, 0}, {255, 255, 255, 0}}}},
        {"ROOTS.vxs", "Square roots", 0, 0, {}},
    };
    for (const Shipped& f : shipped) {
        SCOPED_TRACE(f.file);
        ScriptFileName = folder + "\\" + f.file;
        ASSERT_TRUE(LoadScript(ScriptFileName.View()));
        EXPECT_EQ(ScriptError, 0);
        EXPECT_EQ(GetScriptInitValue("Script").Str(), f.title);
        const int16_t before = ActiveImage;
        ASSERT_TRUE(RunScript()) << Error();
        // Width 0 marks a script that makes no image, so the active one must not have changed.
        if (f.width == 0) {
            EXPECT_EQ(ActiveImage, before);
            continue;
        }
        // Images of the earlier scripts stay open, so each new one gets a higher number.
        ASSERT_GT(ActiveImage, before);
        EXPECT_EQ(int32_t(Img(ActiveImage).Width), f.width);
        EXPECT_EQ(int32_t(Img(ActiveImage).Height), f.height);
        for (const auto& [at, want] : f.pixels) {
            EXPECT_EQ(P(At(uint16_t(ActiveImage), 1, at[0], at[1])), want) << at[0] << "," << at[1];
            // Each script ends by rendering: opaque pixels show as they are.
            if (want[3] == 0) {
                EXPECT_EQ(View(uint16_t(ActiveImage), at[0], at[1]),
                          MakeColor(uint8_t(want[0]), uint8_t(want[1]), uint8_t(want[2])));
            }
        }
    }
    // ROOTS stands last in the table, so the console is read right after its run; the 3 is 2.6457
    // rounded to the nearest whole number.
    EXPECT_EQ(ScriptConsole[7].Str(), "sqrt 7 = 2.645751311064591E+000 ~ 3");
}

}  // namespace
