// The Print and Page setup dialogs on the memory backend: the lists and the
// start values, printing a rendered image to a file (with the overwrite
// question), the refusal of a print too large, the port names, and the page
// setup's size, centring and preview.
#include "window_testkit.h"
#include "savekit.h"

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "image/blendtab.h"
#include "image/compose.h"
#include "image/slots.h"
#include "shell/print/print.h"
#include "win32/win32.h"

namespace {

using namespace wtest;

// Keys played once the question box is up.
std::vector<std::string> g_answer;
// Installed as IdleHook, so it runs whenever the program idles. Clearing the list makes the keys
// play once, and later idle calls find it empty and do nothing.
void AnswerQuestion() {
    for (const std::string& l : g_answer) vgmem::RunScriptLine(l);
    g_answer.clear();
}

// The dialogs keep their state in globals, so SetUp initialises them and TearDown resets the image
// slots, blocks and handlers. Each test prints to page.prn in its own temporary folder.
class Printing : public ::testing::Test, public ScreenTest {
protected:
    std::string dir, file;
    void SetUp() override {
        Open(32);
        ASSERT_TRUE(InitMemoryEngine(256 << 20));
        LoadWidgetPictures();
        LoadBuiltInSprites();
        SelectFont(1);
        InitClickDispatch();
        InitMessageBoxes();
        InitImageUnit();
        InitPrinting();
        ControlPainter = PaintControlList;
        IdleHook = AnswerQuestion;
        // A writable array, since mkdtemp replaces the X's in place.
        char templ[] = "/tmp/vxprint-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        file = dir + "/page.prn";
        RedrawScreen();
    }
    // The dialog closes first, while its window and render block still exist; the image slots and
    // memory blocks are cleared after it.
    void TearDown() override {
        if (PrintDialogWindow) ClosePrintDialog();
        InitClickDispatch();
        InitMessageBoxes();
        for (int n = 1; n <= kMaxImages; ++n) Img(n).InUse = 0;
        InitImageUnit();
        FreeAllBlocks();
        FreeBuiltInSprites();
        Close();
        std::filesystem::remove_all(dir);
    }
    // An image of w x h at res DPI whose render block is one colour, and the dialog open.
    void Prepare(int w, int h, int res, uint8_t r, uint8_t g, uint8_t b) {
        // Fills PrintImageSlot and PrintRenderBlock by hand before OpenPrintDialog, bypassing the
        // rendering that ShowPrintDialog does. A failed ASSERT here leaves only this helper, and
        // the calling test runs on.
        PrintImageSlot = CreateImage(w, h, res, "print", 0);
        ASSERT_NE(PrintImageSlot, 0);
        // Four bytes a pixel, the fourth left 0. The largest use, 4096 x 4096, takes 64 MB of the
        // 256 MB engine.
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (size_t i = 0; i < px.size(); i += 4) px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = 0;
        AllocBlock(PrintRenderBlock, int32_t(px.size()));
        WriteBlock(px.data(), int32_t(px.size()), PrintRenderBlock, 0);
        OpenPrintDialog();
        ASSERT_NE(PrintDialogWindow, 0);
        PrintPort = W32WindowsPath(file);
    }
    // Gives "" for a missing file as well as for an empty one.
    std::string Written() const {
        std::ifstream in(file, std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Returns the label texts of the open message box joined without separators, or "" when no box
    // is up, so comparing with "" checks that nothing was reported.
    static std::string TakeMessage() {
        if (MessageWindow == 0) return "";
        std::string text;
        ControlCursor c;
        for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
            if (c.header.Type == CtlLabel) text += std::string(ControlText(c, LabelTextAt));
        // The box is closed only after its text has been copied, so the next print starts without
        // it.
        WindowTable[MessageWindow].CloseHandler();
        return text;
    }
};

TEST_F(Printing, ListsAndStartValues) {
    EXPECT_EQ(CountMenuItems(PrinterModelList), 47);
    ShortString item;
    GetMenuItemText(item, 1, PrinterModelList);
    EXPECT_EQ(item.View(), "Acer LP-75,LP-76");
    GetMenuItemText(item, 44, PrinterModelList);
    EXPECT_EQ(item.View(), "Triumph Adler SDR 7706");
    GetMenuItemText(item, 47, PrinterModelList);
    EXPECT_EQ(item.View(), "Xerox DocuPrint");
    EXPECT_EQ(CountMenuItems(DpiList), 4);
    const int dpis[] = {75, 150, 300, 600};
    for (int i = 1; i <= 4; ++i) {
        DpiChoice = int16_t(i);
        EXPECT_EQ(SelectedDpi(), dpis[i - 1]);
    }
    // The loop above left DpiChoice at 4, so finding 3 below shows that InitPrinting really resets
    // it.
    InitPrinting();
    EXPECT_EQ(PrinterModel, 1);
    EXPECT_EQ(DpiChoice, 3);
    EXPECT_EQ(PrintOrientation, 1);
    EXPECT_EQ(PaperKind, 1);
    EXPECT_EQ(PrintColorMode, 2);
    EXPECT_EQ(PrintPort.View(), "LPT1");
    EXPECT_EQ(PrintBrightness, 84);
    EXPECT_EQ(PrintPositionX, 0.0);

    Prepare(10, 10, 72, 0, 0, 0);
    const WindowRecord& w = WindowTable[PrintDialogWindow];
    EXPECT_EQ(w.Title.View(), "Print");
    EXPECT_EQ(w.X2 - w.X1 + 1, 317);
    EXPECT_EQ(w.Y2 - w.Y1 + 1, 232);
}

TEST_F(Printing, PortNames) {
    const std::pair<const char*, const char*> cases[] = {
        {"LPT1", "/dev/lp0"}, {"lpt2", "/dev/lp1"}, {"LPT3:", "/dev/lp2"},
        {"LPT4", ""},         {"LPT", ""},          {"C:\\LPT1.PRN", ""}};
    // Ports 1 to 3 map to lp0 to lp2 in either letter case and with an optional colon. Everything
    // else gives "", including a path that merely contains a port name.
    for (auto [port, device] : cases) EXPECT_EQ(ParallelPortDevice(port), device) << port;
}

TEST_F(Printing, PrintsTheRenderedImageToAFileAndClosesTheDialog) {
    Prepare(100, 50, 72, 255, 255, 255);
    PrintColorMode = 1;
    // Not the start value, so that the 0.0 checked at the end proves the reset.
    PrintPositionX = 3.0;
    DrawWindow(PrintDialogWindow);
    PrintImage();
    EXPECT_EQ(TakeMessage(), "");
    const std::string s = Written();
    // 417 x 208 dots: 208 rows of one 52-byte transfer, white prints nothing.
    ASSERT_EQ(s.size(), 14u + 208u * 58 + 2);
    // The literal is split after \x1b because E is a hex digit and would otherwise join the
    // escape. The 14 bytes are 2 for the reset, 7 for the resolution and 5 for the transfer mode.
    EXPECT_EQ(s.substr(0, 14), "\x1b" "E\x1b*t300R\x1b*b0M");
    for (int row = 0; row < 208; ++row) {
        // Each record is a 6-byte command and 52 data bytes, 58 in all. The width is 100 * 300 /
        // 72 = 417 dots, of which 417 / 8 gives 52 whole bytes.
        const std::string r = s.substr(14 + size_t(row) * 58, 58);
        EXPECT_EQ(r, "\x1b*b52W" + std::string(52, '\0')) << row;
        // Stops at the first wrong row instead of reporting up to 208 failures.
        if (r != "\x1b*b52W" + std::string(52, '\0')) break;
    }
    EXPECT_EQ(PrintDialogWindow, 0);
    EXPECT_EQ(PrintRenderBlock, 0);
    EXPECT_EQ(PrintPositionX, 0.0);
    EXPECT_EQ(Px(ScreenMaxX - 85, 8), DesktopColor) << "the printer icon is gone";
}

TEST_F(Printing, AnExistingFileIsReplacedOnlyAfterYes) {
    std::ofstream(file) << "keep me";
    Prepare(8, 8, 300, 0, 0, 0);
    // Queued before PrintImage, because the question is answered from the idle hook while that
    // call runs.
    g_answer = {"key n"};
    PrintImage();
    EXPECT_EQ(Written(), "keep me");
    EXPECT_NE(PrintDialogWindow, 0) << "the dialog stays for another name";
    EXPECT_NE(PrintRenderBlock, 0);

    // The refusal kept the dialog and render block, so the same image prints now without another
    // Prepare.
    g_answer = {"key y"};
    PrintImage();
    EXPECT_EQ(PrintDialogWindow, 0);
    const std::string s = Written();
    EXPECT_EQ(s.substr(0, 2), "\x1b" "E");
    // Colour mode 2 sends three transfers a row. Eight dots fill one byte, so each takes 5 + 1 = 6
    // bytes: 20 + 144 + 2 = 166.
    EXPECT_EQ(s.size(), 20u + 8u * 3 * 6 + 2);
}

// A print to a file killed half way, and one that finds the disk full (with its
// message), leave the old file as it was.
TEST_F(Printing, AKilledOrFailedPrintLeavesTheOldFileWhole) {
    // Longer than the 4096 bytes at which both prints are cut off, so a partly overwritten or
    // shortened file could not pass for the old one.
    const std::string old(6000, 'k');
    std::ofstream(file, std::ios::binary) << old;
    Prepare(100, 50, 72, 0, 0, 0);
    EXPECT_TRUE(skit::KilledWhileWriting(4096, [] {
        g_answer = {"key y"};
        PrintImage();
    }));
    EXPECT_EQ(Written(), old);
    EXPECT_EQ(skit::LeftoverSize(dir), 4096);
    // Queued again, since the first answer was set inside the run that was killed.
    g_answer = {"key y"};
    {
        skit::DiskFull full(4096);
        ASSERT_TRUE(full.Active());
        PrintImage();
    }
    EXPECT_EQ(TakeMessage(), "Printing stopped: the printer port or file could not be written.");
    EXPECT_EQ(Written(), old);
    // The one leftover is the killed print's; the print that met the full disk removed its own.
    EXPECT_EQ(skit::Leftovers(dir).size(), 1u);
}

TEST_F(Printing, APrintTooLargeOrAPortThatCannotOpenIsRefused) {
    Prepare(4096, 4096, 72, 0, 0, 0);
    DpiChoice = 4;   // 34133 dots a side
    PrintImage();
    EXPECT_EQ(TakeMessage(), "The image is too large to print at this resolution.");
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_NE(PrintDialogWindow, 0);
    // At 300 DPI a side is 4096 * 300 / 72 = 17067 dots, which passes the size check, so the next
    // refusal comes from the port.
    DpiChoice = 3;
    PrintPort = W32WindowsPath(dir + "/no/such/folder/out.prn");
    PrintImage();
    EXPECT_NE(TakeMessage().find("Cannot open"), std::string::npos);
    EXPECT_NE(PrintDialogWindow, 0);
    ClosePrintDialog();
    EXPECT_EQ(PrintRenderBlock, 0);
}

TEST_F(Printing, PageSetupSizeCentringAndPreview) {
    // 1181 pixels at 300 DPI print 10 cm wide.
    Prepare(1181, 590, 300, 100, 100, 100);
    ShowPageSetup();
    ASSERT_NE(PageSetupWindow, 0);
    EXPECT_EQ(WindowTable[PageSetupWindow].Title.View(), "Page setup");
    EXPECT_EQ(PrintWidthDots, 1181);
    EXPECT_EQ(PrintHeightDots, 590);
    EXPECT_NEAR(PrintWidthCm, 10.0, 1e-9);
    CenterPrintX();
    // The 20 cm page width less the 10 cm picture, halved.
    EXPECT_NEAR(PrintPositionX, 5.0, 1e-9);
    CenterPrintY();
    // Half the page height less half the picture: 590 / 118.1 is 4.996 cm, giving about 11.85.
    EXPECT_NEAR(PrintPositionY, 14.35 - 590 / 300.0 * 300 / 118.1 / 2, 1e-9);
    PrintPositionX = 15.0;   // past the page's edge
    // Drawing the window is what pulls the position back, to 20 - 10 = 10 cm.
    DrawWindow(PageSetupWindow);
    EXPECT_NEAR(PrintPositionX, 10.0, 1e-9);

    // The preview: the inner page rectangle outlined, the image lightened by the offset +20.
    ControlCursor c;
    int32_t ax = 0, ay = 0, ax2 = 0;
    for (bool more = FirstControl(PageSetupWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlPaintArea && ax == 0) ax = c.x1, ay = c.y1, ax2 = c.x2;
    const WindowRecord& w = WindowTable[PageSetupWindow];
    const int ix1 = w.X1 + ax + 5, iy1 = w.Y1 + ay + 5, ix2 = w.X1 + ax2 - 5;
    EXPECT_EQ(Px(ix1, iy1), TextColor);
    const int f = ix2 - ix1 + 1;
    // Scales about 10 cm to preview pixels, f standing for 20 cm: f = 200 would give 100.
    const int ox = int(std::nearbyint(f / (20.0 / (10.0 + 0.01))));
    EXPECT_EQ(Px(ix1 + ox + 3, iy1 + 3 + int(std::nearbyint(0))), WhiteColor) << "above the picture";
    int shown = 0;
    // Counts matches down a column, so the picture's exact top row need not be known. Brightness
    // 84 adds 20, turning 100 into 120.
    for (int y = iy1 + 1; y < iy1 + 150; ++y) shown += Px(ix1 + ox + 3, y) == MakeColor(120, 120, 120);
    EXPECT_GT(shown, 10);
    PrintColorMode = 1;
    PrintBrightness = 0;   // offset -64: grey 36
    DrawWindow(PageSetupWindow);
    shown = 0;
    for (int y = iy1 + 1; y < iy1 + 150; ++y) shown += Px(ix1 + ox + 3, y) == MakeColor(36, 36, 36);
    EXPECT_GT(shown, 10);
    ClosePageSetup();
    EXPECT_EQ(PageSetupWindow, 0);
}

TEST_F(Printing, TheDialogRendersTheWholeImageOnWhiteOnce) {
    // Needed here because ShowPrintDialog composes the layers itself, unlike Prepare.
    BuildColorTables();
    InitCompositor();
    const uint16_t image = CreateImage(6, 4, 150, "print", 3);   // one clear layer
    ASSERT_NE(image, 0);
    const uint16_t corner = NewLayer(image, 3, 2, 10, 20, 30, 0); // an opaque corner above it
    ASSERT_NE(corner, 0);
    Img(image).Layer(corner).X = 0;
    Img(image).Layer(corner).Y = 0;
    ShowPrintDialog(image);
    ASSERT_NE(PrintDialogWindow, 0);
    EXPECT_EQ(PrintImageSlot, image);
    ASSERT_NE(PrintRenderBlock, 0);
    // Rendering to memory must be switched off again once the block is filled.
    EXPECT_EQ(RenderToMemory, 0);
    EXPECT_EQ(RenderBuffer, 0);
    std::vector<uint8_t> px(6 * 4 * 4);
    ASSERT_TRUE(ReadBlock(PrintRenderBlock, 0, px.data(), int32_t(px.size())));
    auto at = [&](int x, int y) { return std::array<int, 3>{px[(y * 6 + x) * 4], px[(y * 6 + x) * 4 + 1], px[(y * 6 + x) * 4 + 2]}; };
    EXPECT_EQ(at(0, 0), (std::array<int, 3>{10, 20, 30}));
    // The last pixel inside the 3 x 2 corner; (3, 0) below is the first one to its right.
    EXPECT_EQ(at(2, 1), (std::array<int, 3>{10, 20, 30}));
    EXPECT_EQ(at(3, 0), (std::array<int, 3>{255, 255, 255})) << "clear pixels print as paper";
    EXPECT_EQ(at(5, 3), (std::array<int, 3>{255, 255, 255}));
    const uint16_t w = PrintDialogWindow;
    ShowPrintDialog(image);
    EXPECT_EQ(PrintDialogWindow, w) << "an open dialog only comes forward";
    ClosePrintDialog();
    EXPECT_EQ(PrintRenderBlock, 0);
    EXPECT_EQ(PrintPositionX, 0.0);
}

}  // namespace
