// The image Information window's figures for known images and layers, and
// the System Info lines with their forms.
#include "imagekit.h"

#include <sstream>
#include <string>
#include <vector>

#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/util.h"
#include "image/compose.h"
#include "shell/info.h"
#include "shell/startup.h"

namespace {

using namespace wtest;

// Fixture for the Information window and the System Info text. The window's figures are checked in
// two ways, because its name, size and selection values are label controls that can be read back
// as text, while the layer lines are painted and have to be compared pixel by pixel.
class InfoTest : public itest::ImageTest {
protected:
    void SetUp() override {
        ImageTest::SetUp();
        // A window number left over from an earlier test would otherwise be taken for an open
        // Information window.
        ImageInfoWindow = 0;
        UndoBytesHook = nullptr;
        ClipboardBytesHook = nullptr;
    }
    void TearDown() override {
        // Both windows go before the base TearDown, which compares the memory blocks in use with
        // those counted at set-up.
        if (ImageInfoWindow) CloseImageInfo();
        CloseTextWindow();
        // ClearHooks in the base fixture does not cover these two hooks, so they are reset here as
        // well.
        UndoBytesHook = nullptr;
        ClipboardBytesHook = nullptr;
        ImageTest::TearDown();
    }
    // The value labels of the window (x 75), by their y.
    static std::vector<std::pair<int, std::string>> Values() {
        // The pairs come in control order, so comparing the whole vector also fails on a missing,
        // extra or moved row.
        std::vector<std::pair<int, std::string>> v;
        ControlCursor c;
        for (bool ok = FirstControl(ImageInfoWindow, c); ok; ok = NextControl(c))
            if (c.header.Type == CtlLabel && c.header.X1 == 75) v.emplace_back(c.header.Y1, ControlText(c, LabelTextAt));
        return v;
    }
    // The captions are told from the values only by their column, X1 70 against 75.
    static std::vector<std::string> Labels() {
        std::vector<std::string> v;
        ControlCursor c;
        for (bool ok = FirstControl(ImageInfoWindow, c); ok; ok = NextControl(c))
            if (c.header.Type == CtlLabel && c.header.X1 == 70) v.emplace_back(ControlText(c, LabelTextAt));
        return v;
    }
    // One line of the layer area as painted, against the text drawn alone in
    // black on the window's colour at the same place ("" for nothing drawn).
    static void ExpectAreaLine(int line, const std::string& text) {
        int32_t ox, oy, r, b;
        GetClientArea(ImageInfoWindow, ox, oy, r, b);
        const int x = WindowTable[ImageInfoWindow].X1 + ox + 75;
        const int y = WindowTable[ImageInfoWindow].Y1 + oy + 120 + 15 * (line - 1);
        // The painted pixels must be copied first, since the reference text is drawn over the same
        // place. Only 13 rows are touched in a pitch of 15, so checking one line leaves the next
        // one intact.
        std::vector<uint32_t> shown;
        for (int rr = 0; rr < 13; ++rr)
            for (int cc = 0; cc < 160; ++cc) shown.push_back(Px(x + cc, y + rr));
        ScreenFillRect(x, y, x + 159, y + 12, Window_Color);
        SelectFont(1);
        DrawString(int16_t(x), int16_t(y), text, 0);
        // A failed ASSERT leaves only this helper; the calling test runs on.
        for (int rr = 0; rr < 13; ++rr)
            for (int cc = 0; cc < 160; ++cc)
                ASSERT_EQ(shown[size_t(rr) * 160 + cc], Px(x + cc, y + rr)) << "line " << line << " at " << cc << "," << rr;
    }
};

TEST_F(InfoTest, ImageFiguresForAKnownImage) {
    const uint16_t n = CreateImage(640, 480, 72, "Holiday", 2);
    ASSERT_NE(n, 0);
    Img(n).Author = "Ann";
    ShowImageInfo(n);
    ASSERT_NE(ImageInfoWindow, 0);
    EXPECT_EQ(WindowTable[ImageInfoWindow].Title.Str(), "Information");
    EXPECT_EQ(uint16_t(WindowTable[ImageInfoWindow].Flags), CloseBox | MinimizeBox);
    // All nine captions are present even without a selection. The value labels are fewer, because
    // a missing selection has no row and the layer's figures are painted.
    EXPECT_EQ(Labels(), (std::vector<std::string>{"Name:", "Author:", "Resolution:", "Size:", "Selection:", "Layer:",
                                                  "Resolution:", "Type:", "Mask:"}));
    // 640 x 480 x 4 for the screen copy and as much again for the layer: 2,400 kB.
    EXPECT_EQ(Values(), (std::vector<std::pair<int, std::string>>{
                            {10, "Holiday"}, {25, "Ann"}, {40, "640x480, 72 DPI"}, {55, "2,400 kB"}}));
    // 640 x 480 x 4 is 1,228,800 bytes, and divided by 1,024 that is 1,200 kB.
    ExpectAreaLine(1, "640x480 (1,200 kB)");
    ExpectAreaLine(2, "Normal");
    ExpectAreaLine(3, "");

    // A mask on the layer and a selection; the resolution rounds halves to even.
    CloseImageInfo();
    LayerRecord& l = Img(n).Layer(1);
    // Only the flag is set and no mask is stored, so the mask's size has to come from the layer's
    // dimensions.
    l.HasMask = 1;
    l.BlendType = 3;
    Img(n).HasSelection = 1;
    Img(n).SelectionWidth = 100;
    Img(n).SelectionHeight = 50;
    Img(n).Resolution = 150.5;
    // The window was closed first because showing an image whose window is already open keeps that
    // window.
    ShowImageInfo(n);
    // The 2,764,800 bytes are two pixel buffers of 1,228,800 and a mask of 307,200 at one byte a
    // pixel. With the selection the sum is 2,769,800, or 2,704.9 kB, and the fraction is cut off.
    // The selection's own 5,000 bytes likewise show as 4 kB.
    EXPECT_EQ(Values(), (std::vector<std::pair<int, std::string>>{{10, "Holiday"},
                                                                   {25, "Ann"},
                                                                   {40, "640x480, 150 DPI"},
                                                                   {55, "2,704 kB"},   // 2,764,800 + 5,000 bytes
                                                                   {70, "100x50 (4 kB)"}}));
    ExpectAreaLine(2, "Multiply");
    ExpectAreaLine(3, "300 kB");
    // The flags had no data behind them, so they are taken back before TearDown closes the image.
    Img(n).HasSelection = 0;
    Img(n).Layer(1).HasMask = 0;
}

TEST_F(InfoTest, TheChosenLayerAndTheWindowsLife) {
    const uint16_t n = CreateImage(300, 200, 72, "Two layers", 2);
    ASSERT_NE(NewLayer(n, 100, 40, 0, 0, 0, 255), 0);
    Img(n).Layer(2).Name = "Small";
    Img(n).Layer(2).BlendType = 11;
    ShowImageInfo(n);
    ShortString item;
    // List items count from 1, in step with the layer numbers.
    GetMenuItemText(item, 1, InfoLayerList);
    EXPECT_EQ(item.Str(), "Background");
    GetMenuItemText(item, 2, InfoLayerList);
    EXPECT_EQ(item.Str(), "Small");
    EXPECT_EQ(InfoLayer, 1);
    // Kept to show that the upper figures belong to the image and not to the chosen layer.
    const auto totals = Values();
    // Choosing the second layer changes only the layer lines.
    InfoLayer = 2;
    // Assigning InfoLayer paints nothing by itself, so the window is redrawn before its pixels are
    // read.
    DrawWindow(ImageInfoWindow);
    // 100 x 40 x 4 is 16,000 bytes, 15.6 kB, shown without its fraction.
    ExpectAreaLine(1, "100x40 (15 kB)");
    ExpectAreaLine(2, "Chessboard");
    EXPECT_EQ(Values(), totals);

    // The same image again brings the window forward; another replaces it.
    const uint16_t w = ImageInfoWindow;
    ShowImageInfo(n);
    EXPECT_EQ(ImageInfoWindow, w);
    // The chosen layer survives, which shows that the window was not built anew. For another image
    // the choice goes back to layer 1.
    EXPECT_EQ(InfoLayer, 2);
    const uint16_t other = CreateImage(24, 2, 72, "Other", 2);
    ShowImageInfo(other);
    EXPECT_EQ(InfoImage, other);
    EXPECT_EQ(InfoLayer, 1);
    int open = 0;
    // The title counts only together with InUse, so a closed entry that still holds its text is
    // not counted.
    for (int k = 1; k <= MaxWindows; ++k) open += WindowTable[k].InUse && WindowTable[k].Title.View() == "Information";
    EXPECT_EQ(open, 1);
    // Its image closed, the window stays and its layer area shows nothing.
    CloseImageSlot(other);
    ASSERT_NE(ImageInfoWindow, 0);
    DrawWindow(ImageInfoWindow);
    ExpectAreaLine(1, "");
}

// Splits at CR LF and drops the line ends. Text after the last CR LF would not be in the result,
// so the final check reports it.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    for (size_t p; (p = text.find("\r\n", start)) != std::string::npos; start = p + 2)
        lines.push_back(text.substr(start, p - start));
    EXPECT_EQ(start, text.size()) << "every line ends with CR LF";
    return lines;
}

TEST_F(InfoTest, SystemInfoLinesAndForms) {
    // 960,000 x 60 is 57,600,000 bytes a second, and divided by 1,048,576 that is 54.932.
    EXPECT_EQ(VideoSpeedLine(960000, 60), "Video Speed 60fps, 54.932Mb/s");
    EXPECT_EQ(VideoSpeedLine(0, 0), "Video Speed 0fps, 0.000Mb/s");
    // The ticks count 18 to the second: 360 are 20 seconds, so 1,000,000 pixels make 50,000 a
    // second, which at 4 bytes each is 195 kB.
    EXPECT_EQ(RenderSpeedLine(360, 1000000), "Render speed 195kB/s");
    EXPECT_EQ(RenderSpeedLine(0, 0), "Render speed unknown yet");
    // Under 18 ticks there is not one whole second to divide by. The next case has exactly one,
    // and its 8,000,000,000 bytes need more than 32 bits.
    EXPECT_EQ(RenderSpeedLine(17, 1000000), "Render speed unknown yet");
    EXPECT_EQ(RenderSpeedLine(18, 2000000000), "Render speed 7,812,500kB/s");
    EXPECT_EQ(GroupedNumber(0), "0");
    EXPECT_EQ(GroupedNumber(999), "999");
    EXPECT_EQ(GroupedNumber(1000), "1,000");
    EXPECT_EQ(GroupedNumber(4294967295), "4,294,967,295");
    EXPECT_EQ(GroupedNumber(-1234567), "-1,234,567");

    ASSERT_NE(CreateImage(640, 480, 72, "Picture", 2), 0);
    // A known figure for the undo line. The clipboard hook stays null, which the report shows as 0
    // bytes.
    UndoBytesHook = [] { return int64_t(1234567); };
    const int32_t savedSpeed = VideoSpeed, savedTicks = RenderTicks, savedPixels = RenderedPixels;
    VideoSpeed = 60;
    RenderTicks = 360;
    RenderedPixels = 1000000;
    BuildSystemInfo();
    // Put back before the first check on the text, since a failed ASSERT would leave the test with
    // the made-up figures in place.
    VideoSpeed = savedSpeed;
    RenderTicks = savedTicks;
    RenderedPixels = savedPixels;
    const std::vector<std::string> lines = Lines(JoinInfoPieces());
    ASSERT_EQ(lines.size(), 25u);
    // The literal is split because C is a hexadecimal digit and would otherwise be read as part of
    // the \x07 escape.
    EXPECT_EQ(lines[0], "\x07" "Computer\x06");
    EXPECT_EQ(lines[1], "Processor: " + CpuVendor.Str());
    EXPECT_EQ(lines[2], std::string("Multimedia Extension (MMX)") + (CpuHasMmx ? " present" : " not present"));
    EXPECT_EQ(lines[3], std::string("CPU ID Support") + (CpuHasCpuid ? " present" : " not present"));
    EXPECT_EQ(lines[4], std::string("FPU Optimizations") +
                            (CpuIsIntel ? " present" : " not present (not original Intel processor)"));
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "\x07" "Memory\x06");
    const char* labels[] = {"Total: ", "Virtual: ", "Available: ", "Disk swap: ", "Used swap: ",
                            "Pictures: ", "Undo stack: ", "Clipboard: "};
    for (int i = 0; i < 8; ++i) {
        const std::string& l = lines[size_t(7 + i)];
        // Searching backwards from position 0 finds the label only at the very start, so this is a
        // prefix test. The amounts of the first three lines depend on the machine and are left
        // open.
        EXPECT_EQ(l.rfind(labels[i], 0), 0u) << l;
        EXPECT_EQ(l.substr(l.size() - 6), " bytes") << l;
    }
    EXPECT_EQ(lines[10], "Disk swap: 0 bytes");
    EXPECT_EQ(lines[11], "Used swap: 0 bytes");
    EXPECT_EQ(lines[12], "Pictures: 2,457,600 bytes");   // 640 x 480 x 4 for the screen copy and the layer
    EXPECT_EQ(lines[13], "Undo stack: 1,234,567 bytes");
    EXPECT_EQ(lines[14], "Clipboard: 0 bytes");
    EXPECT_EQ(lines[15], "");
    EXPECT_EQ(lines[16], "\x07" "Video\x06");
    EXPECT_EQ(lines[17], VideoSpeedLine(FrameBufferSize, 60));
    EXPECT_EQ(lines[18], "OEM Name: " + DisplayDriverName.Str());
    EXPECT_EQ(lines[19], "Resolution: 640x480, 32bit");
    EXPECT_EQ(lines[20], "");
    EXPECT_EQ(lines[21], "\x07" "Other\x06");
    EXPECT_EQ(lines[22], "Render speed 195kB/s");
    EXPECT_EQ(lines[23], "Windows 95/98");
    EXPECT_EQ(lines[24].rfind("Windows Plus! ", 0), 0u);

    // The viewer gets the text behind its size word.
    ShowSystemInfo();
    ASSERT_NE(TextViewerWindow, 0);
    EXPECT_EQ(WindowTable[TextViewerWindow].Title.Str(), "System Info");
    EXPECT_EQ(int32_t(WindowTable[TextViewerWindow].X2 - WindowTable[TextViewerWindow].X1), 279);
}

TEST_F(InfoTest, InfoPiecesStayWithinTheirTable) {
    // The pieces are shared by all callers, so the counts below hold only from an empty table.
    ClearInfoPieces();
    AddInfoPiece(std::string(200, 'x'));
    // A piece holds 96 characters and the rest is cut off.
    EXPECT_EQ(JoinInfoPieces(), std::string(96, 'x'));
    for (int i = 0; i < 400; ++i) AddInfoLine("line");
    // 256 pieces: the long one, then 127 lines with their ends and one more "line".
    const std::string joined = JoinInfoPieces();
    // Each line takes two pieces, its text and its CR LF. After the long piece 255 are left,
    // enough for 127 pairs and one text without its end; later pieces are dropped. That gives 96 +
    // 762 + 4 = 862 characters.
    EXPECT_EQ(joined.size(), 96u + 127 * 6 + 4);
    EXPECT_EQ(joined.substr(joined.size() - 10), "line\r\nline");
}

}  // namespace
