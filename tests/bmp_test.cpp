// LoadBitmapFile on real files: our own writer's layouts, ImageMagick's
// files, and the files it must refuse.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/display.h"
#include "gui/sprite.h"
#include "tools/picbmp.h"
#include "win32/win32.h"

namespace {

// Checks a bitmap loader pixel by pixel and by refusal. The fixture opens a 64 x 48 display and a
// temporary directory, each test puts files there, and the loader turns a path into a sprite or
// null. Expected colours go through MakeColor, so they depend on the current display depth and
// must be worked out after the video mode is set. Sprites belong to the test, which frees them
// before the fixture closes the display.
uint32_t PixelAt(const Sprite* s, int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, s->Pixels() + (size_t(y) * s->width + x) * BytesPerPixel, BytesPerPixel);
    return v;
}

// Channels wrap modulo 256. Since 37 is odd, the red values of up to 256 entries all differ, so at
// 32 bits a wrong index shows as a wrong colour. Entry 7 is (3, 178, 38): 7 x 37 = 259 wraps to 3.
std::vector<uint8_t> TestPalette(int colors) {
    std::vector<uint8_t> pal;
    for (int i = 0; i < colors; ++i) pal.insert(pal.end(), {uint8_t(i * 37), uint8_t(255 - i * 11), uint8_t(i * 5 + 3)});
    return pal;
}

// Rows run from the top with no padding. With 256 colours, pixel (2, 1) gets 6 + 7 + 1 = 14 and
// neighbouring rows differ. With 7 colours the y term drops out and all rows are alike, so row
// order shows only in the larger palette.
std::vector<uint8_t> TestIndices(int w, int h, int colors) {
    std::vector<uint8_t> idx(size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) idx[size_t(y) * w + x] = uint8_t((x * 3 + y * 7 + 1) % colors);
    return idx;
}

class Bmp : public ::testing::Test {
protected:
    std::string dir;
    void SetUp() override {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vxbmpXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        Open(32);
    }
    void TearDown() override {
        CloseDisplay();
        std::filesystem::remove_all(dir);
    }
    void Open(int bpp) {
        ASSERT_TRUE(SetVideoMode(64, 48, bpp, true));
        MapFrameBuffer();
        // MakeColor is what the pixel checks compare with, so the plain conversion is set here. A
        // test that wants dithering changes it after opening.
        ActiveMakeColor = MakeColor;
    }
    std::string Write(const std::string& name, const std::vector<uint8_t>& bytes) {
        std::string path = dir + "/" + name;
        EXPECT_TRUE(PicBmpWrite(path, bytes));
        return path;
    }
    static Sprite* Load(const std::string& hostPath) {
        // The start value is neither null nor usable. A refusal passes only if the loader itself
        // stores null; leaving the argument untouched would fail the test.
        Sprite* s = reinterpret_cast<Sprite*>(1);
        LoadBitmapFile(W32WindowsPath(hostPath).c_str(), s);
        return s;
    }
    // Every pixel equals the palette colour its index names (rows from the top).
    static void ExpectPixels(const Sprite* s, int w, int h, const std::vector<uint8_t>& pal,
                             const std::vector<uint8_t>& idx) {
        // A failed ASSERT returns from this helper only, so the caller goes on to its FreeSprite.
        // The null and size checks come first because the loop reads the sprite's pixels by w and
        // h.
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->width, w);
        ASSERT_EQ(s->height, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const uint8_t* c = &pal[3 * idx[size_t(y) * w + x]];
                ASSERT_EQ(PixelAt(s, x, y), MakeColor(c[0], c[1], c[2])) << x << "," << y;
            }
    }
    static bool HaveConvert() { return std::system("convert -version > /dev/null 2>&1") == 0; }
};

}  // namespace

// Odd widths pad rows to 4 bytes; rows land by the file's own order; the
// palette follows the info header of any version and holds biClrUsed entries.
TEST_F(Bmp, ReadsEveryLayoutOfOurWriter) {
    // These widths need 3, 1, 3 and 0 bytes of row padding.
    for (int w : {1, 3, 5, 8})
        for (bool topDown : {false, true})
            for (int info : {40, 108, 124})
                for (int colors : {0, 7}) {
                    SCOPED_TRACE(testing::Message() << "w " << w << " topDown " << topDown << " info " << info
                                                    << " colors " << colors);
                    // A stored count of 0 stands for the full 256 entries, so the palette is built
                    // with n while the header keeps colors.
                    int h = 4, n = colors ? colors : 256;
                    std::vector<uint8_t> pal = TestPalette(n), idx = TestIndices(w, h, n);
                    std::string f = Write("t.bmp", PicBmpEncode(w, h, pal, idx, {info, topDown, colors}));
                    Sprite* s = Load(f);
                    ExpectPixels(s, w, h, pal, idx);
                    FreeSprite(s);
                }
}

TEST_F(Bmp, ReadsAt16BitsWithDither) {
    // SetUp has already opened the display at 32 bits, so it is closed before the 16-bit mode is
    // set. TearDown then closes this one.
    CloseDisplay();
    Open(16);
    std::vector<uint8_t> pal = {4, 4, 4, 200, 100, 50};
    std::vector<uint8_t> idx = {0, 0, 1, 1, 0, 1};   // 3 x 2
    std::string f = Write("d.bmp", PicBmpEncode(3, 2, pal, idx, {40, true, 2}));
    Sprite* s = Load(f);
    ExpectPixels(s, 3, 2, pal, idx);
    FreeSprite(s);
    ActiveMakeColor = MakeDitheredColor;
    s = Load(f);
    ASSERT_NE(s, nullptr);
    // Both pixels use colour (4, 4, 4), so only their position can make them differ. In 5 bits, 4
    // / 8 is a half: truncated it gives 0, rounded it gives 1. In 6 bits, 4 / 4 is 1 either way,
    // hence 0x0020 and 0x0821.
    EXPECT_EQ(PixelAt(s, 0, 0), 0x0020u);   // column 1, row 1: even, truncated
    EXPECT_EQ(PixelAt(s, 1, 0), 0x0821u);   // column 2, row 1: odd, rounded
    FreeSprite(s);
}

// What ImageMagick writes, compared with ImageMagick's own reading of it.
TEST_F(Bmp, ReadsImageMagickFiles) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    for (const char* format : {"BMP3:", "BMP:"}) {
        SCOPED_TRACE(format);
        std::string bmp = dir + "/im.bmp", rgb = dir + "/im.rgb";
        // Compression is turned off because the loader refuses RLE8. The width of 33 needs 3
        // padding bytes a row. The second convert runs only if the first succeeds, and writes bare
        // RGB triples from the same file.
        std::string cmd = "convert rose: -crop 33x7+0+0 +repage -colors 200 -type Palette -compress none " +
                          std::string(format) + bmp + " && convert " + bmp + " -depth 8 rgb:" + rgb;
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        std::ifstream in(rgb, std::ios::binary);
        std::vector<uint8_t> want((std::istreambuf_iterator<char>(in)), {});
        // The loop below indexes want without a bounds check, so its 693 bytes are confirmed
        // first.
        ASSERT_EQ(want.size(), size_t(33 * 7 * 3));
        Sprite* s = Load(bmp);
        ASSERT_NE(s, nullptr);
        ASSERT_EQ(s->width, 33);
        ASSERT_EQ(s->height, 7);
        for (int y = 0; y < 7; ++y)
            for (int x = 0; x < 33; ++x) {
                const uint8_t* c = &want[3 * (size_t(y) * 33 + x)];
                ASSERT_EQ(PixelAt(s, x, y), MakeColor(c[0], c[1], c[2])) << x << "," << y;
            }
        FreeSprite(s);
    }
}

TEST_F(Bmp, RefusesImageMagickFilesOfOtherKinds) {
    if (!HaveConvert()) GTEST_SKIP() << "ImageMagick's convert is not installed";
    const char* commands[] = {
        "-size 5x3 xc:red -type Palette BMP3:",                                    // 1 bit per pixel
        "-size 5x3 gradient:red-blue -type Palette BMP3:",                         // 4 bits per pixel
        "rose: -crop 33x7+0+0 +repage -colors 200 -type Palette BMP3:",            // RLE8
        "rose: -crop 33x7+0+0 +repage -type TrueColor BMP3:",                      // 24 bits per pixel
    };
    for (const char* c : commands) {
        SCOPED_TRACE(c);
        std::string bmp = dir + "/no.bmp";
        // Each command ends in its format prefix, so the path is joined straight on. The exit
        // status is asserted because a file that was never written would also load as null and
        // hide a wrong acceptance.
        ASSERT_EQ(std::system(("convert " + std::string(c) + bmp).c_str()), 0);
        EXPECT_EQ(Load(bmp), nullptr);
    }
}

TEST_F(Bmp, RefusesBrokenAndHostileFiles) {
    const int w = 5, h = 3;
    // The file is 54 bytes of headers, 1024 of palette and three rows of 8 bytes, 5 pixels and 3
    // padding. The cuts and patches below count on this layout.
    const std::vector<uint8_t> good = PicBmpEncode(w, h, TestPalette(256), TestIndices(w, h, 256));
    // Works on a fresh copy, so patches do not add up. It overwrites without growing the file; at
    // plus the patch length must stay within it.
    auto patched = [&](size_t at, std::vector<uint8_t> bytes) {
        std::vector<uint8_t> f = good;
        std::memcpy(&f[at], bytes.data(), bytes.size());
        return f;
    };
    // Takes 64 bits so that both negative values and 0xFFFFFF00 fit, then keeps the low four
    // bytes, lowest first: -5 becomes FB FF FF FF.
    auto le32 = [](int64_t v) {
        return std::vector<uint8_t>{uint8_t(v), uint8_t(v >> 8), uint8_t(v >> 16), uint8_t(v >> 24)};
    };
    struct Case { const char* what; std::vector<uint8_t> bytes; };
    const Case cases[] = {
        {"empty", {}},
        {"shorter than the headers", std::vector<uint8_t>(good.begin(), good.begin() + 53)},
        {"palette cut short", std::vector<uint8_t>(good.begin(), good.begin() + 54 + 1000)},
        {"last row one byte short", std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"not BM", patched(0, {'B', 'A'})},
        {"4 bits per pixel", patched(28, {4, 0})},
        {"24 bits per pixel", patched(28, {24, 0})},
        {"RLE8", patched(30, le32(1))},
        {"bit fields", patched(30, le32(3))},
        {"width 0", patched(18, le32(0))},
        {"negative width", patched(18, le32(-5))},
        {"height 0", patched(22, le32(0))},
        {"wider than the screen can use", patched(18, le32(MaxBitmapSide + 1))},
        {"taller, top-down", patched(22, le32(-(MaxBitmapSide + 1)))},
        {"most negative height", patched(22, le32(INT32_MIN))},
        {"huge size, tiny file", patched(18, le32(4000)) },
        {"OS/2 core header", patched(14, le32(12))},
        {"300 palette entries", patched(46, le32(300))},
        {"info header past the end", patched(14, le32(0x7FFFFFF0))},
        {"pixel data past the end", patched(10, le32(0x7FFFFFF0))},
        {"pixel offset beyond 2 GB", patched(10, le32(0xFFFFFF00u))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::string f = dir + "/bad.bmp";
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before Load opens the file. Opening also truncates the previous case's file.
        std::ofstream(f, std::ios::binary).write(reinterpret_cast<const char*>(c.bytes.data()), c.bytes.size());
        EXPECT_EQ(Load(f), nullptr);
    }
    EXPECT_EQ(Load(dir + "/missing.bmp"), nullptr);
    EXPECT_EQ(Load(dir), nullptr);   // a directory
    // Without this control, a loader that refused everything would pass the cases above.
    Sprite* s = Load(Write("ok.bmp", good));   // the unpatched file reads
    EXPECT_NE(s, nullptr);
    FreeSprite(s);
}
