// Bitmap fonts and text drawing: the two built-in fonts "System" and
// "System Bold", the current font, and the text procedures with their inline
// control bytes (0..4 accents on the previous letter, 5 key-letter underline,
// 6 and 7 normal and bold font, 9 n pen to the line start + n).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

#pragma pack(push, 1)
// One entry of a font's glyph table.
struct GlyphEntry {
    uint8_t present;    // 1 when the font has the code
    int32_t width;      // pixels
    int32_t height;     // rows from the text line's top
    int32_t offset;     // byte offset of the glyph's bits in the bitmap
};

// The header of a font file; the bitmap of bitmapSize bytes follows it.
// Glyph bits run row after row from the glyph's top, least significant bit
// first, with no gap at row ends; a set bit is ink.
struct BitmapFont {
    char magic[3];                  // 'X', 'F', 0x1A
    char name[17];                  // zero-padded
    GlyphEntry glyph[256];
    int32_t bitmapSize;
};
#pragma pack(pop)
static_assert(sizeof(GlyphEntry) == 13);
static_assert(offsetof(BitmapFont, name) == 3);
static_assert(offsetof(BitmapFont, glyph) == 20);
static_assert(offsetof(BitmapFont, bitmapSize) == 3348);
static_assert(sizeof(BitmapFont) == 3352);

constexpr int TextLineHeight = 15;   // rows of one line of text
constexpr int MaxGlyphSide = 64;     // a table entry wider or taller than this is unusable

// ---- the current font (a copy of the selected font's header and its bitmap) ----
extern BitmapFont CurrentFont;
extern const uint8_t* CurrentFontBitmap;
extern int32_t CurrentFontBitmapSize;   // bytes of CurrentFontBitmap that may be read

// ---- procedures ----
void SelectFont(uint8_t number);       // 1 "System", 2 "System Bold", 3 "System"; others change nothing
bool SelectFontData(const uint8_t* data, size_t size); // makes a font file current; false if it is not one
const uint8_t* BuiltInFontData(int number, size_t& size); // font file of built-in font 1 or 2, else null
bool GlyphUsable(uint8_t code);        // the current font has the code and its bits lie inside the bitmap
bool GlyphInk(uint8_t code, int32_t column, int32_t row); // one pixel of a usable glyph of the current font
void DrawString(int16_t x, int16_t y, std::string_view text, uint32_t color);     // text, top-left at x, y
void DrawShadowText(int16_t x, int16_t y, std::string_view text, uint32_t color); // the same, with a shadow
int16_t TextWidth(std::string_view text);                                         // width the text takes
void DrawTextCentered(int16_t x, int16_t y, std::string_view text, uint32_t color); // centred on x
