/*
 * Checks how settings pass between the text of VEXAL.INI and the program's global variables, in
 * both directions. The fixture points the program at a temporary folder; its Load helper writes a
 * text there, parses it and runs the key readers, and the test then compares the globals. The save
 * tests go on to change some globals, call SaveConfiguration and compare the file on disk line by
 * line. The globals outlive a single test, so set-up resets the window places and tear-down puts
 * the program folder back. Window position parsing and the default file need no such folder and
 * run without the fixture.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>
#include "gui/filedlg.h"
#include "gui/ini.h"
#include "gui/sprite.h"
#include "image/animation.h"
#include "image/compose.h"
#include "image/quickzoom.h"
#include "image/undo.h"
#include "paint/brushwin.h"
#include "paint/colourwin.h"
#include "paint/engine.h"
#include "paint/gradient.h"
#include "paint/gradwin.h"
#include "paint/layerwin.h"
#include "paint/loaders.h"
#include "paint/toolopts.h"
#include "paint/toolpal.h"
#include "paint/toolwin.h"
#include "shell/config.h"
#include "shell/mainloop.h"
#include "shell/recent.h"
#include "shell/startup.h"
#include "shell/tips.h"
#include "win32/win32.h"

namespace {

class ConfigFile : public ::testing::Test {
protected:
    // Host path of the temporary folder, without a trailing separator. The file helpers use it
    // directly, while the program sees the same folder through ProgramDirectory.
    std::string dir;
    // Holds the global's value from before the test, because ProgramDirectory is shared by the
    // whole test process.
    LongString savedProgramDirectory;
    void SetUp() override {
        // mkdtemp replaces the X's in place, so the template has to be a writable array and not a
        // pointer to a literal.
        char templ[] = "/tmp/vxcfg-XXXXXX";
        ASSERT_NE(mkdtemp(templ), nullptr);
        dir = templ;
        savedProgramDirectory = ProgramDirectory;
        // A start of the program: no window place read yet.
        ToolWindowPosition = BrushWindowPosition = ColorWindowPosition = GradientWindowPosition = {};
        LayerWindowPosition = AnimationWindowPosition = ToolSetupWindowPosition = PickerWindowPosition = {};
        ZoomWindowRectangle = {};
        // The trailing backslash is part of the value: file and folder names are appended to it
        // directly, as Load does with VEXAL.INI.
        ProgramDirectory = W32WindowsPath(dir) + "\\";
        // Entries left in the parsed table by an earlier test would otherwise be visible to this
        // one.
        ClearIniFile();
    }
    void TearDown() override {
        ClearIniFile();
        ProgramDirectory = savedProgramDirectory;
        std::string cmd = "rm -rf '" + dir + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    // Binary mode keeps the \r\n pairs exactly as the test spells them. The temporary stream
    // closes at the end of the statement, so the text is on disk before LoadIniFile opens it.
    void WriteIni(const std::string& text) const { std::ofstream(dir + "/VEXAL.INI", std::ios::binary) << text; }
    // Returns the raw bytes, line ends included. A file that can't be opened gives an empty string
    // rather than a failure.
    std::string ReadIni() const {
        std::ifstream in(dir + "/VEXAL.INI", std::ios::binary);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }
    // Runs one whole read: text to file, file to table, table to globals. The readers must run
    // before the final ClearIniFile, since they take their values from the table. Clearing it
    // afterwards means that a later SaveConfiguration in the test can't lean on entries left by
    // this load. A failed ASSERT leaves only this helper; the calling test carries on.
    void Load(const std::string& text) {
        WriteIni(text);
        ASSERT_TRUE(LoadIniFile(ProgramDirectory.Str() + "VEXAL.INI"));
        ReadConfigurationKeys();
        ReadPointerAndRefreshKeys();
        ReadColorKeys();
        ReadImageMoveValue();
        ClearIniFile();
    }
};

// Cuts at \r\n and drops the pair. A closing \r\n adds no empty last line, and a last line without
// one is still kept: for "a\r\nb" start goes 0, 3, 6 and the result is "a", "b". An empty text
// gives no lines, while empty lines in the middle are kept, so the indexes match the file.
std::vector<std::string> SplitLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

}  // namespace

TEST(Config, WindowPositionFields) {
    // The text is one key's value in the order visible, x, y; the other members are what must come
    // out of it. In the fourth row 70000 - 65536 = 4464 is what remains in 16 bits.
    struct Case { const char* text; int16_t x, y; uint8_t visible; };
    const Case cases[] = {
        {"1,10,20", 10, 20, 1},
        {"0,10,30", 10, 30, 0},
        {"2,5,6", 5, 6, 0},           // only 1 means visible
        {"1,-4,70000", -4, 4464, 1},  // coordinates keep 16 bits
        {"1,x,y", 0, 0, 1},           // fields that are not numbers read 0
        {"1,10", 0, 10, 1},           // the missing comma empties x, the rest is y
        {"5", 0, 5, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Start values that no row expects, so a field the parser fails to write shows up as a
        // mismatch.
        int16_t x = 99, y = 99;
        uint8_t visible = 7;
        ReadWindowPosition(c.text, x, y, visible);
        EXPECT_EQ(x, c.x);
        EXPECT_EQ(y, c.y);
        EXPECT_EQ(visible, c.visible);
    }
    int16_t x = 99, y = 99;
    uint8_t visible = 1;
    ReadWindowPosition("", x, y, visible);   // empty: coordinates 0, visibility left as it was
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
    EXPECT_EQ(visible, 1);

    int16_t x1, y1, x2, y2;
    ReadWindowRectangle("1,10,20,300,400", x1, y1, x2, y2, visible);
    EXPECT_EQ(visible, 1);
    EXPECT_EQ(x1, 10);
    EXPECT_EQ(y1, 20);
    EXPECT_EQ(x2, 300);
    EXPECT_EQ(y2, 400);
}

TEST_F(ConfigFile, KeysAreReadWithinTheirRanges) {
    // One text covers many keys at once. Gradients, Recent1, BrushWindow and MouseYSpeed are
    // absent and serve below as the missing-key cases, and "fullscreen" in lower case shows that
    // key names match regardless of case.
    Load("MaxMemoryUse=24\r\nXResolution=-1\r\nYResolution=-1\r\nBitsPerPixel=24\r\nfullscreen=Yes\r\n"
         "Brushes=BRUSHES\\\r\nPatterns=C:\\PAT\r\nPlugins=\\abs\\PLUG\\\r\nSkins=SKINS\\\r\nImages=\r\n"
         "ActiveSkin=Blue\r\nRealTimeDithering=on\r\nScreenSaverMin=3\r\nUndoSteps=99\r\n"
         "Recent2=Two\r\nRecent2path=C:\\two.vxl\r\nActiveTip=47\r\nGradientPoints=5000\r\n"
         "FillFuzziness=-3\r\nImageBackground=9\r\nImageBackgroundColor1=1,2,3\r\n"
         "ToolWindow=0,10,30\r\nZoomWindow=1,1,2,3,4\r\nBrowserDirectory=IMAGES\r\n"
         "MouseXSpeed=5\r\nRefreshRate=75\r\nActiveColor=10,20,30\r\nImageMoveValue=-8\r\n");
    // The file's number is multiplied by 1048576, so the global counts bytes.
    EXPECT_EQ(MaxMemoryUse, 24 * 1048576);
    EXPECT_EQ(XResolution, -1);
    EXPECT_EQ(YResolution, -1);
    EXPECT_EQ(BitsPerPixel, 24);
    EXPECT_TRUE(FullScreen);
    const std::string base = ProgramDirectory.Str();
    EXPECT_EQ(Brushes.Str(), base + "BRUSHES\\");   // relative to the program folder
    EXPECT_EQ(Patterns.Str(), "C:\\PAT");            // absolute values stay
    EXPECT_EQ(Plugins.Str(), "\\abs\\PLUG\\");
    EXPECT_EQ(Skins.Str(), base + "SKINS\\");
    EXPECT_EQ(Images.Length(), 0);                   // empty stays empty
    EXPECT_EQ(Gradients.Length(), 0);                // missing reads empty
    EXPECT_EQ(ActiveSkin.Str(), "Blue");
    EXPECT_TRUE(RealTimeDithering);
    // The global holds the file's number times 1080, here 3240, not the number itself.
    EXPECT_EQ(ScreenSaverMin, 3 * 1080);
    // Too large a number is cut to the upper limit: 99 becomes 32. GradientPoints (5000 to 1024)
    // and ImageBackground (9 to 5) below follow the same pattern.
    EXPECT_EQ(UndoSteps, 32);
    EXPECT_EQ(RecentName[2].Str(), "Two");
    EXPECT_EQ(RecentPath[2].Str(), "C:\\two.vxl");
    EXPECT_EQ(RecentName[1].Length(), 0);
    // A tip number past 46 goes back to the first tip instead of stopping at the last, so 47 reads
    // as 1.
    EXPECT_EQ(ActiveTip, 1);
    EXPECT_EQ(GradientPoints, 1024);
    // Negative input is raised to the lower limit, -3 to 0; ImageMoveValue does the same with -8.
    EXPECT_EQ(FillFuzziness, 0);
    EXPECT_EQ(ImageBackground, 5);
    EXPECT_EQ(ImageBackgroundColor1[0], 1);
    EXPECT_EQ(ImageBackgroundColor1[2], 3);
    // The text gives three components, and the fourth byte of the colour must then be 0.
    EXPECT_EQ(ImageBackgroundColor1[3], 0);
    EXPECT_EQ(ToolWindowPosition.visible, 0);
    EXPECT_EQ(ToolWindowPosition.x, 10);
    EXPECT_EQ(ToolWindowPosition.y, 30);
    EXPECT_EQ(BrushWindowPosition.x, 0);              // missing: closed at 0, 0
    EXPECT_EQ(BrushWindowPosition.visible, 0);
    EXPECT_EQ(ZoomWindowRectangle.x2, 3);
    EXPECT_EQ(BrowserDirectory.Str(), base + "IMAGES");
    EXPECT_EQ(MouseXSpeed, 5);
    EXPECT_EQ(MouseYSpeed, 0);
    EXPECT_EQ(RefreshRate, 75);
    EXPECT_EQ(ActiveColor.g, 20);
    EXPECT_EQ(ImageMoveValue, 0);
}

// Covers numbers that fit the text but not the variable. 4096 * 1048576 is 2 to the power 32 and
// would wrap to 0 in 32 bits, so the factor stops at 2047. A depth of 288 would wrap to 32 in a
// byte and pass for a real one; it must read 0, as must -8. A memory value of -1 is still
// multiplied and stays negative.
TEST_F(ConfigFile, NumbersThatWouldWrapAreBounded) {
    struct Case { const char* text; int32_t memory; uint8_t depth; int16_t undo; int16_t tip; };
    const Case cases[] = {
        {"MaxMemoryUse=2047\r\nBitsPerPixel=32\r\nUndoSteps=0\r\nActiveTip=46\r\n", 2047 * 1048576, 32, 0, 46},
        {"MaxMemoryUse=4096\r\nBitsPerPixel=288\r\nUndoSteps=-1\r\nActiveTip=0\r\n", 2047 * 1048576, 0, 0, 1},
        {"MaxMemoryUse=-1\r\nBitsPerPixel=-8\r\nUndoSteps=33\r\n", -1048576, 0, 32, 1},
        {"MaxMemoryUse=x\r\n", 0, 0, 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Each load starts from a new text, so a key missing from a row has to fall back to its
        // default and can't keep the previous row's value: the last row expects depth 0, undo 0
        // and tip 1.
        Load(c.text);
        EXPECT_EQ(MaxMemoryUse, c.memory);
        EXPECT_EQ(BitsPerPixel, c.depth);
        EXPECT_EQ(UndoSteps, c.undo);
        EXPECT_EQ(ActiveTip, c.tip);
    }
}

TEST_F(ConfigFile, BooleanForms) {
    // The words on, yes and true count in any mix of case shown here. Everything else in the table
    // reads false, the digit 1 and the single letter Y included.
    const struct { const char* value; bool on; } cases[] = {
        {"on", true}, {"Yes", true}, {"TRUE", true}, {"1", false}, {"Y", false}, {"", false},
    };
    for (auto& c : cases) {
        Load(std::string("FullScreen=") + c.value + "\r\n");
        EXPECT_EQ(FullScreen, c.on) << c.value;
    }
}

// The exit writer replaces existing lines in place, keeps the lines it does not
// touch and appends missing keys in its own order.
TEST_F(ConfigFile, SaveReplacesInPlaceAndAppendsInOrder) {
    // The lines mix a section header, a note, keys the writer updates and one it leaves alone
    // (UndoSteps), with activetip in lower case to show that the existing spelling is kept.
    Load("[Screen]\r\nFullScreen=TRUE\r\n; note\r\nactivetip=46\r\nToolWindow=0,10,30\r\nUndoSteps=7\r\n");
    ActiveSkin = "Zed";
    ActiveColor = {1, 2, 3};
    BrowserDirectory = "C:\\pictures";
    SaveConfiguration();
    std::vector<std::string> lines = SplitLines(ReadIni());
    // What the original lines must look like after the save. The note has no equals sign and gains
    // one when written. Tip 46 is the last, so the next one is 1. The tool window was loaded with
    // visibility 0, yet its line is written with 1.
    const std::vector<std::string> head = {"[Screen]", "FullScreen=TRUE", "; note=", "activetip=1",
                                           "ToolWindow=1,10,30", "UndoSteps=7"};
    // Stops here if the file is too short, because the loop below indexes lines without a check of
    // its own.
    ASSERT_GE(lines.size(), head.size());
    for (size_t i = 0; i < head.size(); ++i) EXPECT_EQ(lines[i], head[i]);
    // Keys absent from the loaded text, in the order they must be added. Apart from the three
    // values set above they show what is written when the file gave none: mostly 0 or FALSE, but 1
    // for brush, gradient, cycling and image background, and 32 for GradientPoints.
    const std::vector<std::string> appended = {
        "BrushWindow=0,0,0", "ColorWindow=0,0,0", "GradientWindow=0,0,0", "LayerWindow=0,0,0",
        "AnimationWindow=0,0,0", "ZoomWindow=0,0,0,0,0", "ToolSetupWindow=0,0,0", "PickerWindow=0,0,0",
        "BrowserDirectory=C:\\pictures", "ActiveColor=1,2,3", "ActiveBackgroundColor=0,0,0", "Palette=",
        "LayerPreview=FALSE", "LayerBorders=FALSE", "RulerCursor=FALSE", "ActiveBrush=1", "ActivePattern=0",
        "ActiveGradient=1", "ActiveSkin=Zed", "ZoomFitWindow=FALSE", "GradientDrawEnds=FALSE",
        "GradientPoints=32", "GradientCycling=1", "PenIgnoreAlpha=FALSE", "EraserIgnorePressure=FALSE",
        "FillIgnoreAlpha=FALSE", "FillFuzziness=0", "AutoEffectPreview=FALSE", "SelectionAntialiasing=FALSE",
        "ObjectDrawWith=0", "ObjectFill=FALSE", "DisplayFrameNumber=FALSE", "AutodetectAnimations=FALSE",
        "SmoothMovement=FALSE", "ShowTipsOnStartup=FALSE", "ImageBackground=1",
        "ImageBackgroundColor1=0,0,0", "ImageBackgroundColor2=0,0,0"};
    // An exact count also catches a key that is appended although its line already exists, such as
    // a second ActiveTip beside activetip.
    ASSERT_EQ(lines.size(), head.size() + appended.size());
    for (size_t i = 0; i < appended.size(); ++i) EXPECT_EQ(lines[head.size() + i], appended[i]);

    // A second exit shows the following tip; a directory inside the program
    // folder is written relative to it.
    BrowserDirectory = ProgramDirectory.Str() + "IMAGES\\Holiday";
    SaveConfiguration();
    lines = SplitLines(ReadIni());
    // The file now holds tip 1 from the first save, so this save moves on to 2, at the same line
    // as before.
    EXPECT_EQ(lines[3], "activetip=2");
    // BrowserDirectory is the ninth appended key, hence index 8 after the head. It was added by
    // the first save and is now replaced in place.
    EXPECT_EQ(lines[head.size() + 8], "BrowserDirectory=IMAGES\\Holiday");
}

// Set-up creates the folder but no VEXAL.INI, and saving must not create one.
TEST_F(ConfigFile, SaveWithoutAFileWritesNothing) {
    SaveConfiguration();
    std::ifstream in(dir + "/VEXAL.INI");
    EXPECT_FALSE(in.good());
}

// The shipped default configuration names every key with a usable value.
TEST(Config, DefaultFileIsComplete) {
    // This test has no fixture, so it has to clear the shared table itself, here and again at the
    // end.
    ClearIniFile();
    ASSERT_TRUE(LoadIniFile(W32WindowsPath(std::string(VX_SOURCE_DIR) + "/data/VEXAL.INI")));
    const char* keys[] = {
        "MaxMemoryUse", "XResolution", "YResolution", "BitsPerPixel", "HardwareFramebuffer", "FullScreen",
        "Brushes", "Gradients", "Images", "Patterns", "Plugins", "Scripts", "Fonts", "Skins", "ActiveSkin",
        "ReadFontNames", "MenuShadows", "MenuAnimation", "RealTimeDithering", "SmoothMovement", "ScreenSaver",
        "ScreenSaverMin", "Palette", "UndoSteps", "Recent1", "Recent2", "Recent3", "Recent4", "Recent1path",
        "Recent2path", "Recent3path", "Recent4path", "LayerPreview", "LayerBorders", "RulerCursor",
        "ActiveBrush", "ActivePattern", "ActiveGradient", "ZoomFitWindow", "GradientDrawEnds",
        "GradientPoints", "GradientCycling", "PenIgnoreAlpha", "EraserIgnorePressure", "FillIgnoreAlpha",
        "FillFuzziness", "AutoEffectPreview", "SelectionAntialiasing", "ObjectDrawWith", "ObjectFill",
        "DisplayFrameNumber", "AutodetectAnimations", "ShowTipsOnStartup", "ActiveTip", "ImageBackground",
        "ImageBackgroundColor1", "ImageBackgroundColor2", "ToolWindow", "BrushWindow", "ColorWindow",
        "GradientWindow", "LayerWindow", "AnimationWindow", "ZoomWindow", "ToolSetupWindow", "PickerWindow",
        "BrowserDirectory", "MouseYSpeed", "MouseXSpeed", "RefreshRate", "ActiveColor",
        "ActiveBackgroundColor", "ImageMoveValue"};
    for (const char* key : keys) {
        bool found = false;
        // Searches the parsed entries directly. Reading through the getters would not do, because
        // a missing key and an empty or zero value could look alike there.
        for (int i = 0; i < IniData.count; ++i)
            if (IniData.entries[i].key.View() == key) found = true;
        EXPECT_TRUE(found) << key;
    }
    EXPECT_EQ(GetIniInteger("XResolution"), -1);
    EXPECT_EQ(GetIniInteger("YResolution"), -1);
    EXPECT_EQ(GetIniInteger("BitsPerPixel"), 32);
    EXPECT_FALSE(GetIniBoolean("FullScreen"));
    EXPECT_EQ(GetIniInteger("UndoSteps"), 32);
    EXPECT_EQ(GetIniString("ActiveSkin").Str(), "Blue");
    ClearIniFile();
}
