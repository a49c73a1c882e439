// The skins list and applying skins: the two shipped skins from the built
// program folder, and skins made in temporary folders.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gui/display.h"
#include "gui/ini.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "tools/picbmp.h"
#include "win32/win32.h"

namespace {

// Keys that a shipped skin.ini must give a non-empty value; the loop in
// ShippedSkinsAreCompleteAndListed looks up each one. A key added here is demanded of both Blue
// and Zed.
const char* const SkinKeys[] = {
    "BackgroundTexture", "Window_Texture", "Button_Texture", "Menu_Texture", "BackgroundColor",
    "TextColor", "DesktopColor", "ActiveObject", "Window_Color", "Window_TextColor",
    "Window_TitleColor", "Button_Color", "Button_TextColor", "Menu_Color", "Menu_TextColor",
    "Help_BorderColor", "ActiveObjectBorder", "Window_TitleLight", "Button_Shadow",
    "Button_Highlight", "Window_TitleBarColor1", "Window_TitleBarColor2",
    "Window_TitleBarInactiveColor1", "Window_TitleBarInactiveColor2", "Window_Lighten",
    "Window_Darken", "Button_Lighten", "Button_Darken", "Help_BackgroundColor1",
    "Help_BackgroundColor2"};

// The trailing backslash is part of the value, because a skin name is appended straight after it,
// as in Skins.Str() + skin + "\\skin.ini".
std::string ShippedSkins() { return W32WindowsPath(std::string(VX_BIN_DIR) + "/SKINS") + "\\"; }

// The stream is a temporary, so the file is flushed and closed when the statement ends and can be
// read straight away. An existing file is truncated, which lets a test rewrite skin.ini between
// calls. A path that can't be opened writes nothing and reports nothing.
void WriteText(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }

// A w x h texture of one colour.
void WriteTexture(const std::string& path, int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    // The palette has one entry and the w * h pixel bytes are all 0, so each pixel names that
    // entry. Widening w to size_t keeps the product out of int arithmetic.
    PicBmpWrite(path, PicBmpEncode(w, h, {r, g, b}, std::vector<uint8_t>(size_t(w) * h, 0), {40, false, 1}));
}

// Gives each test an empty temporary folder and a 64 x 48 display at 32 bits, and puts the global
// skin folder and active skin back afterwards. Skins and ActiveSkin are shared by the whole
// program, so a test that changed them without this would affect the next one.
class Skin : public ::testing::Test {
protected:
    std::string dir;
    ShortString savedSkins, savedActive;
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vxskinXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        savedSkins = Skins;
        savedActive = ActiveSkin;
        // A failed ASSERT in SetUp makes GoogleTest skip the test body, so no test runs without a
        // display.
        ASSERT_TRUE(SetVideoMode(64, 48, 32, true));
        MapFrameBuffer();
        // Picks the plain colour maker, so colours read from a skin can be compared with MakeColor
        // values directly.
        ActiveMakeColor = MakeColor;
    }
    // Frees the textures while the display is still open, then restores the globals and removes
    // the folder with all the skins made in it.
    void TearDown() override {
        FreeSkinTextures();
        Skins = savedSkins;
        ActiveSkin = savedActive;
        CloseDisplay();
        std::filesystem::remove_all(dir);
    }
    // A skin folder under dir with the given skin.ini text.
    std::string MakeSkin(const std::string& name, const std::string& ini) {
        // The native path is returned for writing more files into the folder; the skin code itself
        // gets the Windows form through Use.
        std::string d = dir + "/" + name;
        std::filesystem::create_directories(d);
        WriteText(d + "/skin.ini", ini);
        return d;
    }
    // Only points the globals at the skin. Nothing is loaded until the test calls ApplySkin.
    void Use(const std::string& skin) {
        Skins = W32WindowsPath(dir) + "\\";
        ActiveSkin = skin;
    }
};

}  // namespace

// Names compare by byte, so capitals come before small letters: B (0x42), Z (0x5A), a (0x61).
// Basalt precedes Blue because a is below l. The list counts from 1.
TEST_F(Skin, ListsDirectoriesInByteOrder) {
    for (const char* d : {"Blue", "aqua", "Zed", "Basalt"}) std::filesystem::create_directory(dir + "/" + d);
    // A plain file beside the folders must not be counted, so SkinCount stays 4.
    WriteText(dir + "/readme.txt", "not a skin");
    Skins = W32WindowsPath(dir) + "\\";
    ListSkins();
    ASSERT_EQ(SkinCount, 4);
    EXPECT_EQ(SkinList[1].Str(), "Basalt");
    EXPECT_EQ(SkinList[2].Str(), "Blue");
    EXPECT_EQ(SkinList[3].Str(), "Zed");
    EXPECT_EQ(SkinList[4].Str(), "aqua");

    // More directories than the list holds: it stays full and sorted, nothing overruns.
    for (int i = 0; i < MaxSkins + 5; ++i) std::filesystem::create_directory(dir + "/s" + std::to_string(100 + i));
    ListSkins();
    EXPECT_EQ(SkinCount, MaxSkins);
    // Strictly less also rules out the same name listed twice.
    for (int i = 1; i < SkinCount; ++i) EXPECT_LT(SkinList[i].View(), SkinList[i + 1].View());

    // A folder that does not exist has to reset the count to 0, not leave the full list of the
    // previous call.
    Skins = W32WindowsPath(dir + "/none") + "\\";
    ListSkins();
    EXPECT_EQ(SkinCount, 0);
}

TEST_F(Skin, ShippedSkinsAreCompleteAndListed) {
    Skins = ShippedSkins();
    ListSkins();
    // More shipped skins are allowed, provided they sort after Zed; the next two checks need Blue
    // and Zed in the first two places.
    ASSERT_GE(SkinCount, 2);
    EXPECT_EQ(SkinList[1].Str(), "Blue");
    EXPECT_EQ(SkinList[2].Str(), "Zed");
    for (const char* skin : {"Blue", "Zed"}) {
        SCOPED_TRACE(skin);
        ASSERT_TRUE(LoadIniFile(Skins.Str() + skin + "\\skin.ini"));
        for (const char* key : SkinKeys) EXPECT_FALSE(GetIniString(key).View().empty()) << key;
        // The ini store is global. Emptying it keeps a value of Blue from answering for a key that
        // Zed lacks.
        ClearIniFile();
    }
}

TEST_F(Skin, AppliesBlueThenZed) {
    Skins = ShippedSkins();
    ActiveSkin = "Blue";
    ApplySkin();
    Sprite* blue[4] = {BackgroundTexture, Window_Texture, Button_Texture, Menu_Texture};
    for (int i = 0; i < 4; ++i) {
        ASSERT_NE(blue[i], nullptr) << i;
        // Compares each pair once, so Blue has to load four separate sprites.
        for (int j = 0; j < i; ++j) EXPECT_NE(blue[i], blue[j]);
    }
    EXPECT_EQ(BackgroundTexture->width, 128);
    EXPECT_EQ(Window_Texture->width, 96);
    EXPECT_EQ(Window_Texture->height, 64);
    EXPECT_EQ(SkinBackgroundColor, MakeColor(58, 90, 146));
    EXPECT_EQ(Window_TitleColor, 0xFFFFFFu);
    EXPECT_EQ(ActiveObjectBorder, 1);
    EXPECT_EQ(Button_Highlight, 8);
    EXPECT_EQ(Window_TitleBarColor2[0], 72);
    EXPECT_EQ(Window_TitleBarColor2[2], 212);
    EXPECT_EQ(Button_Darken[2], 15);
    EXPECT_EQ(Help_BackgroundColor2[1], 191);
    EXPECT_EQ(IniData.count, 0);   // the store is emptied afterwards

    // Zed names one file (in another case) for all four: it is read once.
    ActiveSkin = "Zed";
    ApplySkin();
    ASSERT_NE(BackgroundTexture, nullptr);
    // These compare pointers, not pictures: all four globals must name one sprite. Freeing the
    // skin textures therefore has to release that sprite only once.
    EXPECT_EQ(Window_Texture, BackgroundTexture);
    EXPECT_EQ(Button_Texture, BackgroundTexture);
    EXPECT_EQ(Menu_Texture, BackgroundTexture);
    EXPECT_EQ(BackgroundTexture->width, 128);
    EXPECT_EQ(BackgroundTexture->height, 96);
    EXPECT_EQ(TextColor, MakeColor(232, 232, 236));
    EXPECT_EQ(Window_Lighten[0], 50);
}

// Which texture keys share a sprite, by the names they give.
TEST_F(Skin, TexturesShareOneSpritePerFile) {
    // Textures are numbered in the order Background, Window, Button, Menu. For the names a, b, b,
    // a the row is {0, 1, 1, 0}: Button reuses Window's sprite and Menu reuses Background's.
    struct Case { const char* names[4]; int same[4]; };   // same[i]: index of the texture i reuses
    const Case cases[] = {
        {{"a.bmp", "b.bmp", "c.bmp", "d.bmp"}, {0, 1, 2, 3}},   // a fifth file goes to Menu_Texture alone
        {{"a.bmp", "A.BMP", "a.Bmp", "A.bmp"}, {0, 0, 0, 0}},
        {{"a.bmp", "b.bmp", "b.bmp", "a.bmp"}, {0, 1, 1, 0}},
        {{"a.bmp", "b.bmp", "c.bmp", "c.bmp"}, {0, 1, 2, 2}},
        {{"a.bmp", "b.bmp", "a.bmp", "b.bmp"}, {0, 1, 0, 1}},
    };
    std::string d = MakeSkin("S", "");
    int n = 1;
    // Each file gets its own size, a.bmp 1 x 2 up to d.bmp 4 x 5, so a sprite's width tells which
    // file it came from.
    for (const char* f : {"a.bmp", "b.bmp", "c.bmp", "d.bmp"}) WriteTexture(d + "/" + f, n, n + 1, 10, 20, 30), ++n;
    Use("S");
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.names[0]) + c.names[1] + c.names[2] + c.names[3]);
        // Only skin.ini changes between cases; the folder and the pictures stay. Each ApplySkin
        // therefore also replaces the textures of the case before.
        WriteText(d + "/skin.ini", std::string("BackgroundTexture=") + c.names[0] + "\nWindow_Texture=" +
                                       c.names[1] + "\nButton_Texture=" + c.names[2] +
                                       "\nMenu_Texture=" + c.names[3] + "\n");
        ApplySkin();
        Sprite* t[4] = {BackgroundTexture, Window_Texture, Button_Texture, Menu_Texture};
        for (int i = 0; i < 4; ++i) {
            ASSERT_NE(t[i], nullptr) << i;
            EXPECT_EQ(t[i], t[c.same[i]]) << i;
            // The expected width is the letter's place in the alphabet, c giving 3. Only a.bmp is
            // also spelt with a capital, so A is the one extra case.
            EXPECT_EQ(t[i]->width, c.names[i][0] == 'a' || c.names[i][0] == 'A' ? 1 : c.names[i][0] - 'a' + 1);
            for (int j = 0; j < 4; ++j) {
                // Textures of different groups must not share a sprite; without this, loading one
                // file for all four would pass the equality check.
                if (c.same[j] != c.same[i]) {
                    EXPECT_NE(t[i], t[j]) << i << j;
                }
            }
        }
    }
}

TEST_F(Skin, MissingSkinIniKeepsTheCurrentLook) {
    Skins = ShippedSkins();
    ActiveSkin = "Blue";
    ApplySkin();
    // Keeps the pointers and a sample of each kind of value: a colour, a signed adjustment and a
    // title bar byte.
    Sprite* before[4] = {BackgroundTexture, Window_Texture, Button_Texture, Menu_Texture};
    uint32_t color = Window_Color;
    int16_t lighten = Window_Lighten[1];
    uint8_t title = Window_TitleBarColor1[2];

    // Two failures are tried in turn: a skin folder without skin.ini, then a skin whose folder
    // does not exist.
    std::filesystem::create_directories(dir + "/Empty");
    Use("Empty");
    ApplySkin();
    Use("NoSuchSkin");
    ApplySkin();
    Sprite* after[4] = {BackgroundTexture, Window_Texture, Button_Texture, Menu_Texture};
    for (int i = 0; i < 4; ++i) EXPECT_EQ(after[i], before[i]);
    EXPECT_EQ(Window_Color, color);
    EXPECT_EQ(Window_Lighten[1], lighten);
    EXPECT_EQ(Window_TitleBarColor1[2], title);
    // Equal pointers alone would not show that the sprite is still allocated, so its width is read
    // as well.
    ASSERT_NE(BackgroundTexture, nullptr);
    EXPECT_EQ(BackgroundTexture->width, 128);   // still readable, not freed
}

TEST_F(Skin, HostileSkinIniNeverCrashes) {
    // Used as a 300-character file name, and again as both key and value of the last line.
    std::string junk(300, 'x');
    std::string d = MakeSkin("Bad",
                             "BackgroundTexture=skin.ini\n"          // not a BMP
                             "Window_Texture=.\n"                    // the directory itself
                             "Button_Texture=..\\..\\nothere.bmp\n"  // does not exist
                             "Menu_Texture=" + junk + "\n"
                             "BackgroundColor=300,-1,abc\n"
                             "TextColor=\n"
                             "ActiveObjectBorder=99999\n"
                             "Button_Shadow=-7\n"
                             "Window_Lighten=1,2\n"
                             "Window_TitleBarColor1=256,,9\n"
                             "Help_BackgroundColor1=70000,-70000,1\n"
                             "\x01\x02\xff=\xfe\n" + junk + "=" + junk + "\n");
    (void)d;
    Use("Bad");
    ApplySkin();
    EXPECT_EQ(BackgroundTexture, nullptr);
    EXPECT_EQ(Window_Texture, nullptr);
    EXPECT_EQ(Button_Texture, nullptr);
    EXPECT_EQ(Menu_Texture, nullptr);
    // Components wrap to a byte and text counts as zero: 300 - 256 = 44, -1 becomes 255, abc
    // becomes 0.
    EXPECT_EQ(SkinBackgroundColor, MakeColor(44, 255, 0));
    EXPECT_EQ(TextColor, 0u);
    // This value is signed and is kept as given, without wrapping to a byte.
    EXPECT_EQ(Button_Shadow, -7);
    // With one comma, as in 1,2, the number before it fills the first component and the number
    // after it the last; the middle one reads as 0.
    EXPECT_EQ(Window_Lighten[0], 1);
    EXPECT_EQ(Window_Lighten[1], 0);
    EXPECT_EQ(Window_Lighten[2], 2);
    // 256 wraps to 0 in a byte, while the 9 after the empty middle part still reaches the third
    // component.
    EXPECT_EQ(Window_TitleBarColor1[0], 0);
    EXPECT_EQ(Window_TitleBarColor1[2], 9);
    EXPECT_EQ(Window_Color, 0u);   // a missing key reads as black
}

// Applying a skin repaints the strips in its colours; listing the skins
// shows its status text and gives the old one back afterwards.
TEST_F(Skin, ApplyingAndListingRedrawTheStrips) {
    SetDesktopArea();
    // Starts from black, so the menu bar and desktop colours found below must have been drawn by
    // ApplySkin.
    ClearScreen(0);
    MakeSkin("Plain", "DesktopColor=10,20,30\nBackgroundColor=40,50,60\nTextColor=0,0,0\n");
    Use("Plain");
    ApplySkin();
    EXPECT_EQ(ScreenGetPixel(2, 10), MakeColor(10, 20, 30));          // the menu bar
    EXPECT_EQ(ScreenGetPixel(2, 18), 0u);                             // its black bottom row
    EXPECT_EQ(ScreenGetPixel(30, 30), MakeColor(40, 50, 60));         // the desktop

    // Black again, so the bottom strip's colour can only come from the redraw inside ListSkins.
    ClearScreen(0);
    StatusText = "Working";
    ListSkins();
    EXPECT_EQ(StatusText.Str(), "Working");
    EXPECT_EQ(ScreenGetPixel(2, ScreenMaxY - 5), MakeColor(10, 20, 30));   // the bottom strip redrawn
    ASSERT_EQ(SkinCount, 1);
    EXPECT_EQ(SkinList[1].Str(), "Plain");
}
