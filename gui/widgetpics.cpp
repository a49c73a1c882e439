// The painters' built-in pictures: radio marks, check boxes and the two
// title-bar pictures. Each is drawn here one character per pixel and turned
// into a built-in picture (2-2-2 colour levels) when the program is compiled.
#include <cstddef>
#include <cstdint>
#include "gui/sprite.h"
#include "gui/widget.h"

namespace {

// '.' transparent (index 4), '#' dark, 'o' grey, '+' light grey, 'W' white,
// 'b' sky blue, 'g' green, 'y' yellow, 'r' red.
constexpr uint8_t LevelCode(char c) {
    switch (c) {
        case '.': return 0x04;
        case '#': return 0x00;
        case 'o': return 0x15;
        case '+': return 0x2A;
        case 'W': return 0x3F;
        case 'b': return 0x39;
        case 'g': return 0x08;
        case 'y': return 0x0F;
        case 'r': return 0x03;
        default: throw "unknown picture character";   // stops the compilation
    }
}

template <size_t N>
struct PictureBytes {
    uint8_t data[N];
};

template <int W, int H, size_t L>
constexpr PictureBytes<12 + W * H> TextPicture(const char (&text)[L]) {
    static_assert(L == size_t(W * H) + 1, "picture text does not match its size");
    PictureBytes<12 + W * H> p{};
    p.data[0] = 'X';
    p.data[1] = 'I';
    p.data[2] = 0x1A;
    p.data[3] = uint8_t(W & 0xFF);
    p.data[4] = uint8_t(W >> 8);
    p.data[5] = uint8_t(H & 0xFF);
    p.data[6] = uint8_t(H >> 8);
    p.data[7] = 8;
    p.data[8] = 4;   // transparent index
    for (size_t i = 0; i < size_t(W * H); ++i) p.data[12 + i] = LevelCode(text[i]);
    return p;
}

constexpr auto RadioOffData = TextPicture<10, 10>(
    "...oooo..."
    ".oo####oo."
    ".o#WWWW#+."
    "o#WWWWWW#+"
    "o#WWWWWW#+"
    "o#WWWWWW#+"
    "o#WWWWWW#+"
    ".o#WWWW#+."
    ".++####++."
    "...++++...");

constexpr auto RadioOnData = TextPicture<10, 10>(
    "...oooo..."
    ".oo####oo."
    ".o#WWWW#+."
    "o#WW##WW#+"
    "o#W####W#+"
    "o#W####W#+"
    "o#WW##WW#+"
    ".o#WWWW#+."
    ".++####++."
    "...++++...");

constexpr auto CheckOffData = TextPicture<11, 11>(
    "oooooooooo+"
    "o#########+"
    "o#WWWWWWW#+"
    "o#WWWWWWW#+"
    "o#WWWWWWW#+"
    "o#WWWWWWW#+"
    "o#WWWWWWW#+"
    "o#WWWWWWW#+"
    "o#WWWWWWW#+"
    "o#########+"
    "+++++++++++");

constexpr auto CheckOnData = TextPicture<11, 11>(
    "oooooooooo+"
    "o#########+"
    "o#WWWWWWW#+"
    "o#WWWWWW##+"
    "o#WWWWW###+"
    "o##WWW###W+"
    "o###W###WW+"
    "o#W#####WW+"
    "o#WW###WW#+"
    "o#########+"
    "+++++++++++");

constexpr auto ImageWindowData = TextPicture<11, 11>(
    "###########"
    "#bbbbbbbbb#"
    "#byybbbbbb#"
    "#byybbbbbb#"
    "#bbbbbbbbb#"
    "#bbbbbbgbb#"
    "#bbgbbgggb#"
    "#bgggggggg#"
    "#ggggggggg#"
    "#ggggggggg#"
    "###########");

constexpr auto AnimationWindowData = TextPicture<11, 11>(
    "###########"
    "#W#W#W#W#W#"
    "###########"
    "#bbb#bbr#b#"
    "#byb#brr#b#"
    "#bgb#rrb#g#"
    "#ggg#ggg#g#"
    "###########"
    "#W#W#W#W#W#"
    "###########"
    "...........");

int g_convertedDepth = 0;   // the depth the sprites were made for, 0 none

}  // namespace

Sprite *RadioOffPicture = nullptr, *RadioOnPicture = nullptr, *CheckOffPicture = nullptr,
       *CheckOnPicture = nullptr, *ImageWindowPicture = nullptr, *AnimationWindowPicture = nullptr;
uint32_t WidgetKeyColor = 0;

void FreeWidgetPictures() {
    FreeSprite(RadioOffPicture);
    FreeSprite(RadioOnPicture);
    FreeSprite(CheckOffPicture);
    FreeSprite(CheckOnPicture);
    FreeSprite(ImageWindowPicture);
    FreeSprite(AnimationWindowPicture);
    g_convertedDepth = 0;
}

void LoadWidgetPictures() {
    // Sprites hold screen pixels: a new depth needs new ones.
    if (g_convertedDepth == ScreenBitsPerPixel && RadioOffPicture) return;
    if (BytesPerPixel == 0) return;
    FreeWidgetPictures();
    LoadBuiltInSprite(RadioOffData.data, RadioOffPicture);
    LoadBuiltInSprite(RadioOnData.data, RadioOnPicture);
    LoadBuiltInSprite(CheckOffData.data, CheckOffPicture);
    LoadBuiltInSprite(CheckOnData.data, CheckOnPicture);
    LoadBuiltInSprite(ImageWindowData.data, ImageWindowPicture);
    LoadBuiltInSprite(AnimationWindowData.data, AnimationWindowPicture);
    WidgetKeyColor = SpriteKeyColor;
    g_convertedDepth = ScreenBitsPerPixel;
}
