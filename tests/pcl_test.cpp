// The PCL raster stream, byte for byte, for small render buffers: the header,
// each row's transfers, the dither, one and three planes, brightness, the
// bilinear resampling with its edges, the print size and the stream's length,
// and a failing write.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/memblock.h"
#include "shell/print/pcl.h"
#include "win32/win32.h"

namespace {

const std::string Esc = "\x1b";

class Pcl : public ::testing::Test {
protected:
    std::string dir, out;
    void SetUp() override {
        ASSERT_TRUE(InitMemoryEngine(64 << 20));
        char templ[] = "/tmp/vxpcl-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        out = dir + "/print.prn";
    }
    void TearDown() override {
        FreeAllBlocks();
        std::filesystem::remove_all(dir);
    }
    // A render block of width x height pixels, every pixel from f(x, y).
    template <class F>
    static BlockHandle Render(int w, int h, F f) {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::array<uint8_t, 3> c = f(x, y);
                uint8_t* p = &px[(size_t(y) * w + x) * 4];
                p[0] = c[0], p[1] = c[1], p[2] = c[2], p[3] = 0;
            }
        BlockHandle b = 0;
        AllocBlock(b, int32_t(px.size()));
        WriteBlock(px.data(), int32_t(px.size()), b, 0);
        return b;
    }
    static BlockHandle Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
        return Render(w, h, [&](int, int) { return std::array<uint8_t, 3>{r, g, b}; });
    }
    // Runs the writer into a file and returns the stream.
    std::string Stream(const PrintJob& job, BlockHandle render, bool* ok = nullptr) {
        PrintFile = CreateFileA(W32WindowsPath(out).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(PrintFile, INVALID_HANDLE_VALUE);
        PrintBufferCount = 0;
        PrintWriteFailed = false;
        const bool r = WritePclStream(job, render);
        if (ok) *ok = r;
        else EXPECT_TRUE(r);
        CloseHandle(PrintFile);
        PrintFile = INVALID_HANDLE_VALUE;
        std::ifstream in(out, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    static PrintJob Job(int w, int h, int r, int dpi, int mode, int brightness) {
        PrintJob j;
        j.width = w, j.height = h, j.resolution = r, j.dpi = dpi, j.colorMode = int16_t(mode);
        j.brightness = int16_t(brightness);
        return j;
    }
};

std::string Header(int dpi, bool colour) {
    return Esc + "E" + Esc + "*t" + std::to_string(dpi) + "R" + Esc + "*b0M" + (colour ? Esc + "*r-3U" : "");
}
std::string Row(std::initializer_list<std::string> planes) {
    std::string s;
    size_t k = 0;
    for (const std::string& p : planes)
        s += Esc + "*b" + std::to_string(p.size()) + (++k < planes.size() ? "V" : "W") + p;
    return s;
}
std::string B(std::initializer_list<int> bytes) {
    std::string s;
    for (int b : bytes) s += char(b);
    return s;
}

TEST_F(Pcl, OneRowAt75DotsPerInch) {
    const std::string s = Stream(Job(8, 1, 75, 75, 1, 64), Solid(8, 1, 255, 255, 255));
    EXPECT_EQ(s, Header(75, false) + Row({B({0})}) + Esc + "E");
    EXPECT_EQ(s.substr(0, 13), Esc + "E" + Esc + "*t75R" + Esc + "*b0M");
}

TEST_F(Pcl, BlackAndWhiteDither) {
    // Black at offset 0: every dot inks except where the threshold is 4 x 63 + 3 = 255
    // (column 7 of rows that are a multiple of 8).
    std::string black = Header(300, false);
    for (int y = 0; y < 9; ++y) black += Row({y % 8 == 0 ? B({0xFE, 0xFE}) : B({0xFF, 0xFF})});
    EXPECT_EQ(Stream(Job(16, 9, 300, 300, 1, 64), Solid(16, 9, 0, 0, 0)), black + Esc + "E");
    // Grey 128: ink 127 prints where the index is 30 or less.
    const std::string grey = Header(300, false) + Row({B({0xAA})}) + Row({B({0x54})}) + Esc + "E";
    EXPECT_EQ(Stream(Job(8, 2, 300, 300, 1, 64), Solid(8, 2, 128, 128, 128)), grey);
    // The channel is (r + g + b) div 3: 130, 130, 124 is grey 128.
    EXPECT_EQ(Stream(Job(8, 2, 300, 300, 1, 64), Solid(8, 2, 130, 130, 124)), grey);
}

TEST_F(Pcl, BrightnessOffsetsEveryChannelWithinTheByte) {
    struct Case {
        const char* what;
        uint8_t value;
        int brightness;
        std::string rows;
    };
    const Case cases[] = {
        {"grey 108 lightened by 20", 108, 84, Row({B({0xAA})}) + Row({B({0x54})})},
        {"grey 148 darkened by 20", 148, 44, Row({B({0xAA})}) + Row({B({0x54})})},
        {"white stays white at +63", 255, 127, Row({B({0})}) + Row({B({0})})},
        {"black stays black at -64", 0, 0, Row({B({0xFE})}) + Row({B({0xFF})})},
        // Ink 192 prints where the index is 47 or less.
        {"black lightened to 63 by +63", 0, 127, Row({B({0xAA})}) + Row({B({0xFF})})},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Stream(Job(8, 2, 300, 300, 1, c.brightness), Solid(8, 2, c.value, c.value, c.value)),
                  Header(300, false) + c.rows + Esc + "E")
            << c.what;
}

TEST_F(Pcl, ColourSendsCyanMagentaYellowPlanes) {
    // Red 255 prints no cyan, green 128 the grey-128 pattern in magenta, blue 0 full yellow.
    const std::string expected = Header(150, true) + Row({B({0}), B({0xAA}), B({0xFE})}) +
                                 Row({B({0}), B({0x54}), B({0xFF})}) + Esc + "E";
    EXPECT_EQ(Stream(Job(8, 2, 150, 150, 2, 64), Solid(8, 2, 255, 128, 0)), expected);
}

TEST_F(Pcl, BilinearResamplingAndItsEdges) {
    // Black and white pixels side by side, four times larger: the dots between
    // them mix; past the right and bottom edges the pixel itself stands in.
    const BlockHandle r = Render(2, 1, [](int x, int) {
        const uint8_t v = x == 0 ? 0 : 255;
        return std::array<uint8_t, 3>{v, v, v};
    });
    const std::string expected =
        Header(600, false) + Row({B({0xA0})}) + Row({B({0xC0})}) + Row({B({0xA0})}) + Row({B({0xF0})}) + Esc + "E";
    EXPECT_EQ(Stream(Job(2, 1, 150, 600, 1, 64), r), expected);
}

TEST_F(Pcl, PrintSizesAndStreamLengths) {
    struct Size {
        int w, h, r, dpi, dotsW, dotsH;
    };
    const Size sizes[] = {
        {100, 50, 72, 300, 417, 208},   // 416.67 and 208.33
        {1, 1, 2, 75, 38, 38},          // 37.5: a half goes to the even neighbour
        {3, 3, 2, 75, 112, 112},        // 112.5
        {640, 480, 96, 600, 4000, 3000},
    };
    for (const Size& s : sizes) {
        int32_t w = 0, h = 0;
        EXPECT_TRUE(ComputePrintSize(Job(s.w, s.h, s.r, s.dpi, 1, 64), w, h)) << s.w;
        EXPECT_EQ(w, s.dotsW) << s.w;
        EXPECT_EQ(h, s.dotsH) << s.w;
    }
    // Too large for a 16-bit dot count, or no resolution: refused, nothing written.
    int32_t w, h;
    EXPECT_FALSE(ComputePrintSize(Job(4096, 4096, 72, 600, 1, 64), w, h));
    EXPECT_FALSE(ComputePrintSize(Job(32767, 1, 1, 2, 1, 64), w, h));
    EXPECT_FALSE(ComputePrintSize(Job(10, 10, 0, 300, 1, 64), w, h));
    bool ok = true;
    EXPECT_EQ(Stream(Job(4096, 4096, 72, 600, 1, 64), Solid(4, 4, 0, 0, 0), &ok), "");
    EXPECT_FALSE(ok);

    // 100 x 50 at 72 DPI printed at 300: 208 rows of 52 bytes a plane (the 417th dot is dropped).
    const BlockHandle img = Solid(100, 50, 10, 200, 90);
    const std::string bw = Stream(Job(100, 50, 72, 300, 1, 64), img);
    EXPECT_EQ(bw.size(), 14u + 208u * (6 + 52) + 2);
    const std::string colour = Stream(Job(100, 50, 72, 300, 2, 64), img);
    EXPECT_EQ(colour.size(), 20u + 208u * 3 * (6 + 52) + 2);
    EXPECT_EQ(colour.substr(20, 6), Esc + "*b52V");
    EXPECT_EQ(colour.substr(20 + 2 * 58, 6), Esc + "*b52W");
}

TEST_F(Pcl, AFailingWriteStopsTheStream) {
    PrintFile = CreateFileA(W32WindowsPath("/dev/full").c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(PrintFile, INVALID_HANDLE_VALUE);
    PrintBufferCount = 0;
    PrintWriteFailed = false;
    EXPECT_FALSE(WritePclStream(Job(640, 480, 72, 300, 2, 64), Solid(640, 480, 0, 0, 0)));
    EXPECT_TRUE(PrintWriteFailed);
    CloseHandle(PrintFile);
    PrintFile = INVALID_HANDLE_VALUE;
    PrintWriteFailed = false;
}

}  // namespace
