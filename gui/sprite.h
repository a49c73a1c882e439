// Sprites, built-in pictures, bitmap files and skins: the pictures the
// program carries are converted into screen-format Sprites for the open
// depth; 8-bit BMP files are read into Sprites; a skin is a directory with
// "skin.ini" and BMP textures whose values fill the skin settings below.
#pragma once
#include <cstddef>
#include <cstdint>
#include "gui/display.h"
#include "gui/pstring.h"

// A built-in picture: a 12-byte header ("X", "I", 0x1A; 16-bit width and
// height; bits per pixel; 32-bit transparent index), then one byte a pixel,
// rows from the top: bits 0-1 red level, 2-3 green, 4-5 blue (64 L + 63).
#pragma pack(push, 1)
struct BuiltInPicture {
    uint8_t signature[3];
    uint16_t width;
    uint16_t height;
    uint8_t bitsPerPixel;
    uint32_t transparentIndex;
};
#pragma pack(pop)
static_assert(sizeof(BuiltInPicture) == 12);
static_assert(offsetof(BuiltInPicture, width) == 3 && offsetof(BuiltInPicture, height) == 5);
static_assert(offsetof(BuiltInPicture, bitsPerPixel) == 7 && offsetof(BuiltInPicture, transparentIndex) == 8);

constexpr int PalettePictureHeader = 768;   // a palette picture: 256 x 6-bit R, G, B, then the indices
constexpr int MaxSkins = 64;                // names SkinList holds
constexpr int MaxBitmapSide = 4096;         // widest and tallest BMP that LoadBitmapFile takes

// ---- conversions ----
extern uint32_t SpriteKeyColor;             // screen colour of the last LoadBuiltInSprite's transparent colour
// Converts an 8-bit built-in picture (header + pixels); sprite stays none otherwise.
void LoadBuiltInSprite(const uint8_t* picture, Sprite*& sprite);
// The same for a pointer picture; SpriteKeyColor untouched, sprite untouched unless 8-bit.
void LoadPointerShape(const uint8_t* picture, Sprite*& sprite);
// Converts a palette picture of width x height; size receives the sprite's byte size.
void LoadBuiltInPicture(const uint8_t* picture, int32_t width, int32_t height, Sprite*& sprite, int32_t& size);
// The same with the transparent pixels made the screen colour key: for a window
// that draws the picture with a key no 6-bit palette colour can give at every depth.
void LoadKeyedPicture(const uint8_t* picture, int32_t width, int32_t height, uint32_t key, Sprite*& sprite,
                      int32_t& size);
Sprite* AllocSprite(int32_t width, int32_t height); // a new sprite of that size, header written
void FreeSprite(Sprite*& sprite);           // frees a sprite (none is fine) and sets it to none
// Reads an uncompressed 8-bit BMP file (Windows path) into a new sprite; none when it cannot.
void LoadBitmapFile(const char* fileName, Sprite*& sprite);

// ---- the built-in pictures (header + pixels, or palette + indices) ----
extern const uint8_t ArrowPointerPicture[], HandPointerPicture[], CrossPointerPicture[],
    ZoomInPointerPicture[], ZoomOutPointerPicture[], CopyPointerPicture[], TextPointerPicture[],
    BusyPointerPicture[], CirclePointerPicture[], SizePointerPicture[];      // 12 x 18
extern const uint8_t MenuBarPictureData[];       // 20 x 16, left of the clock
extern const uint8_t FolderPictureData[];        // 15 x 15, a directory in the file list
extern const uint8_t UpFolderPictureData[];      // 15 x 15, ".." in the file list
extern const uint8_t QuestionPictureData[];      // 24 x 24, the yes/no boxes
extern const uint8_t BusyPictureData[];          // 16 x 16, wait box and rendering marker
extern const uint8_t VisibilityPictureData[];    // 15 x 15, a shown layer
extern const uint8_t LinearGradientPictureData[]; // 23 x 23, gradient type cell 1
extern const uint8_t RadialGradientPictureData[]; // 23 x 23, gradient type cell 2
extern const uint8_t MessagePictureData[];       // 24 x 24, information; each message window converts it
extern const uint8_t AboutPictureData[];         // palette picture 32 x 32, about box
extern const uint8_t SettingsPictureData[];      // palette picture 120 x 120, settings dialog
extern const uint8_t OnlineBannerData[];         // palette picture 314 x 150, on-line window
extern const uint8_t TipPictureData[];           // palette picture 64 x 68, tip of the day
extern const uint8_t RadioOffPictureData[], RadioOnPictureData[];   // 10 x 10, option marks
extern const uint8_t CheckOffPictureData[], CheckOnPictureData[];   // 11 x 11, check boxes
extern const uint8_t ImageWindowPictureData[];   // 11 x 11, image-window title
extern const uint8_t AnimationWindowPictureData[]; // 11 x 11, animation-window title
extern const uint8_t CornerPictureData[];        // 16 x 14, bottom-right corner of the bottom strip
extern const uint8_t PrinterPictureData[];       // 16 x 16, menu-bar strip while printing
extern const uint8_t PortraitPictureData[], LandscapePictureData[]; // 16 x 16, Print dialog orientations

// ---- the converted sprites ----
extern Sprite *ArrowPointer, *HandPointer, *CrossPointer, *ZoomInPointer, *ZoomOutPointer,
    *CopyPointer, *TextPointer, *BusyPointer, *CirclePointer, *SizePointer;
extern Sprite *MenuBarPicture, *FolderPicture, *UpFolderPicture, *QuestionPicture, *BusyPicture,
    *VisibilityPicture, *LinearGradientPicture, *RadialGradientPicture;
void LoadPointerPictures();                 // the ten pointer sprites (start-up, after the mode is set)
void LoadBuiltInSprites();                  // every permanent built-in sprite still none
void FreeBuiltInSprites();                  // frees the pointer and permanent sprites

// ---- skin settings: one variable per "skin.ini" key (the key BackgroundColor is held in
//      SkinBackgroundColor: the painting colours own that name) ----
extern Sprite *BackgroundTexture, *Window_Texture, *Button_Texture, *Menu_Texture; // may share one sprite
extern uint32_t SkinBackgroundColor, TextColor, DesktopColor, ActiveObject, Window_Color,
    Window_TextColor, Window_TitleColor, Button_Color, Button_TextColor, Menu_Color,
    Menu_TextColor, Help_BorderColor;       // screen colours
extern uint8_t ActiveObjectBorder;
extern int16_t Window_TitleLight, Button_Shadow, Button_Highlight;
extern uint8_t Window_TitleBarColor1[3], Window_TitleBarColor2[3],
    Window_TitleBarInactiveColor1[3], Window_TitleBarInactiveColor2[3]; // red, green, blue
extern int16_t Window_Lighten[3], Window_Darken[3], Button_Lighten[3], Button_Darken[3]; // outer, middle, inner
extern uint8_t Help_BackgroundColor1[3], Help_BackgroundColor2[3];   // red, green, blue

// ---- skins ----
extern ShortString Skins;                   // setting: the skins directory
extern ShortString ActiveSkin;              // setting: the active skin's sub-directory name
extern ShortString SkinList[MaxSkins + 1];  // 1-based names of the skin directories
extern int32_t SkinCount;
void ListSkins();                           // fills SkinList from the skins directory, sorted byte-wise
// Reads the active skin's "skin.ini" into the skin settings; a missing file changes nothing.
void ApplySkin();
void FreeSkinTextures();                    // frees the four textures, a shared one once; all none
