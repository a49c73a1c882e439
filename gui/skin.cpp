// The skins list and applying a skin's "skin.ini".
#include <string>
#include "gui/ini.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "win32/win32.h"

// Until a skin is applied the painters use these; the configuration loader
// sets the remaining colours before the first drawing.
Sprite *BackgroundTexture = nullptr, *Window_Texture = nullptr, *Button_Texture = nullptr,
       *Menu_Texture = nullptr;
// These hold pixel values packed by MakeColor, so they fit only the depth whose routines were
// installed when ApplySkin ran; after a depth change they must be read again. The all-ones title
// colour is still all ones when cut to an 8, 16 or 32-bit pixel.
uint32_t SkinBackgroundColor = 0, TextColor = 0, DesktopColor = 0, ActiveObject = 0, Window_Color = 0,
         Window_TextColor = 0, Window_TitleColor = 0xFFFFFFFFu, Button_Color = 0,
         Button_TextColor = 0, Menu_Color = 0, Menu_TextColor = 0, Help_BorderColor = 0;
uint8_t ActiveObjectBorder = 0;
int16_t Window_TitleLight = 15, Button_Shadow = 16, Button_Highlight = 0;
// Title bar colours stay as separate red, green and blue bytes, independent of the screen depth.
uint8_t Window_TitleBarColor1[3] = {0, 79, 90}, Window_TitleBarColor2[3] = {0, 146, 161},
        Window_TitleBarInactiveColor1[3] = {70, 70, 70},
        Window_TitleBarInactiveColor2[3] = {127, 127, 127};
int16_t Window_Lighten[3] = {60, 30, 15}, Window_Darken[3] = {60, 30, 15},
        Button_Lighten[3] = {60, 30, 15}, Button_Darken[3] = {60, 30, 15};
uint8_t Help_BackgroundColor1[3] = {255, 255, 191}, Help_BackgroundColor2[3] = {191, 191, 127};

// Counted from 1: entries 1..SkinCount are valid and slot 0 stays unused, hence the extra element.
ShortString SkinList[MaxSkins + 1];
int32_t SkinCount = 0;

ShortString Skins, ActiveSkin;

namespace {

// The skins directory as configured, ending with a backslash.
std::string SkinsDirectory() {
    std::string dir = Skins.Str();
    // The empty test must come first, since back() needs a character. An empty setting stays
    // empty, which makes the search relative to the current directory.
    if (!dir.empty() && dir.back() != '\\') dir += '\\';
    return dir;
}

// Changes the letters a to z only; bytes above 127 pass through, so names differing in the case of
// an accented letter count as different.
std::string UpperCase(std::string s) {
    for (char& c : s)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return s;
}

// Byte-wise order of two names: upper case sorts before lower case.
bool NameAfter(const ShortString& a, const ShortString& b) {
    std::string_view x = a.View(), y = b.View();
    return x.compare(y) > 0;
}

// The strips and the desktop exist only while a display is open.
bool DisplayOpen() { return ScreenWidth != 0 && ScreenFillRectClipped != nullptr; }

// Each channel keeps its low byte: 256 becomes 0 and -1 becomes 255. MakeColor must already point
// at the routine of the current depth.
uint32_t ReadScreenColor(std::string_view key) {
    int16_t r, g, b;
    GetIniTriple(key, r, g, b);
    return MakeColor(uint8_t(r), uint8_t(g), uint8_t(b));
}

void ReadAmounts(std::string_view key, int16_t (&amount)[3]) {
    GetIniTriple(key, amount[0], amount[1], amount[2]);
}

void ReadLowBytes(std::string_view key, uint8_t (&rgb)[3]) {
    int16_t r, g, b;
    GetIniTriple(key, r, g, b);
    rgb[0] = uint8_t(r);
    rgb[1] = uint8_t(g);
    rgb[2] = uint8_t(b);
}

void ReadColorBytes(std::string_view key, uint8_t (&rgb)[3]) { GetIniColor(key, rgb[0], rgb[1], rgb[2]); }

// An empty path gives null, which stands for no texture.
Sprite* LoadTexture(const std::string& path) {
    Sprite* sprite = nullptr;
    if (!path.empty()) LoadBitmapFile(path.c_str(), sprite);
    return sprite;
}

}  // namespace

void ListSkins() {
    // Copied before the first SetStatusText, so that the former text can be put back at the end.
    const ShortString before = StatusText;
    if (DisplayOpen()) SetStatusText("Skins...");
    SkinCount = 0;
    std::string pattern = SkinsDirectory() + "*.*";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            std::string_view name(data.cFileName);
            if (!(data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || name == "." || name == "..")
                continue;
            // Directories past the list's capacity are not offered.
            if (SkinCount < MaxSkins) SkinList[++SkinCount] = name;
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // Bubble sort on entries counted from 1. Each pass moves the greatest remaining name to
    // position pass, so the next pass is one shorter: with three names, i runs over 1, 2 and then
    // 1. Zero or one name needs no pass.
    for (int32_t pass = SkinCount; pass > 1; --pass)
        for (int32_t i = 1; i < pass; ++i)
            if (NameAfter(SkinList[i], SkinList[i + 1])) std::swap(SkinList[i], SkinList[i + 1]);
    if (DisplayOpen()) SetStatusText(before.View());
}

void FreeSkinTextures() {
    Sprite* const textures[4] = {BackgroundTexture, Window_Texture, Button_Texture, Menu_Texture};
    for (int i = 0; i < 4; ++i) {
        bool seen = false;
        // Several textures may be one sprite, which must be freed once. If the background and the
        // button share theirs, i = 2 finds it at j = 0 and skips it.
        for (int j = 0; j < i; ++j) seen = seen || textures[j] == textures[i];
        Sprite* sprite = textures[i];
        if (!seen) FreeSprite(sprite);
    }
    // Cleared so that no painter follows a freed pointer and a second call frees nothing twice.
    BackgroundTexture = Window_Texture = Button_Texture = Menu_Texture = nullptr;
}

void ApplySkin() {
    std::string dir = SkinsDirectory() + ActiveSkin.Str() + "\\";
    if (!LoadIniFile(dir + "skin.ini")) return;

    // Texture paths are compared upper-cased, so names differing only in case
    // share one sprite. The old textures go only now that the new skin is
    // readable, so a skin without "skin.ini" keeps the current look.
    const char* keys[4] = {"BackgroundTexture", "Window_Texture", "Button_Texture", "Menu_Texture"};
    // A missing key leaves its path empty. Empty paths compare equal too, so those textures share
    // the null pointer.
    std::string path[4];
    for (int i = 0; i < 4; ++i) {
        std::string value = GetIniString(keys[i]).Str();
        // The upper-cased path is also the one opened, which relies on file names ignoring case.
        if (!value.empty()) path[i] = UpperCase(dir + value);
    }
    FreeSkinTextures();
    BackgroundTexture = LoadTexture(path[0]);
    Window_Texture = path[1] == path[0] ? BackgroundTexture : LoadTexture(path[1]);
    // Each path is compared with all earlier ones before loading, so equal paths yield one
    // pointer; FreeSkinTextures depends on that sharing being visible as equal addresses.
    if (path[2] == path[0]) Button_Texture = BackgroundTexture;
    else if (path[2] == path[1]) Button_Texture = Window_Texture;
    else Button_Texture = LoadTexture(path[2]);
    if (path[3] == path[0]) Menu_Texture = BackgroundTexture;
    else if (path[3] == path[1]) Menu_Texture = Window_Texture;
    else if (path[3] == path[2]) Menu_Texture = Button_Texture;
    else Menu_Texture = LoadTexture(path[3]);

    SkinBackgroundColor = ReadScreenColor("BackgroundColor");
    TextColor = ReadScreenColor("TextColor");
    DesktopColor = ReadScreenColor("DesktopColor");
    ActiveObject = ReadScreenColor("ActiveObject");
    ActiveObjectBorder = uint8_t(GetIniInteger("ActiveObjectBorder"));
    Window_Color = ReadScreenColor("Window_Color");
    Window_TextColor = ReadScreenColor("Window_TextColor");
    Window_TitleColor = ReadScreenColor("Window_TitleColor");
    Window_TitleLight = GetIniInteger("Window_TitleLight");
    ReadColorBytes("Window_TitleBarColor1", Window_TitleBarColor1);
    ReadColorBytes("Window_TitleBarColor2", Window_TitleBarColor2);
    ReadColorBytes("Window_TitleBarInactiveColor1", Window_TitleBarInactiveColor1);
    ReadColorBytes("Window_TitleBarInactiveColor2", Window_TitleBarInactiveColor2);
    ReadAmounts("Window_Lighten", Window_Lighten);
    ReadAmounts("Window_Darken", Window_Darken);
    Button_Color = ReadScreenColor("Button_Color");
    Button_TextColor = ReadScreenColor("Button_TextColor");
    Button_Shadow = GetIniInteger("Button_Shadow");
    Button_Highlight = GetIniInteger("Button_Highlight");
    ReadAmounts("Button_Lighten", Button_Lighten);
    ReadAmounts("Button_Darken", Button_Darken);
    Menu_Color = ReadScreenColor("Menu_Color");
    Menu_TextColor = ReadScreenColor("Menu_TextColor");
    Help_BorderColor = ReadScreenColor("Help_BorderColor");
    ReadLowBytes("Help_BackgroundColor1", Help_BackgroundColor1);
    ReadLowBytes("Help_BackgroundColor2", Help_BackgroundColor2);
    // Must follow the last read, as the values above come from the loaded file.
    ClearIniFile();

    // With no display open the new settings are already stored; only the drawing is left out.
    if (!DisplayOpen()) return;
    DrawMenuBar();
    RedrawScreen();
}
