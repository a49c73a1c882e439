// The help viewer: pages of VEXAL.HLP (a directory of keyed pages whose
// contents are picture and text records over a shared picture area)
// rendered into a screen-format bitmap held in a memory block while the help
// window is open, and painted into the window from there.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "gui/memblock.h"

constexpr int HelpMaxPages = 256;         // directory entries the viewer holds
constexpr int HelpContentSize = 4096;     // bytes of one page's content
constexpr int HelpMaxPageSide = 2048;     // widest and tallest page bitmap
constexpr int HelpHeaderSize = 28;        // bytes before the directory
constexpr int HelpPaletteSize = 768;      // 256 x 6-bit red, green, blue

// ---- record types of a page's content; every other byte is skipped ----
enum : uint8_t { HelpPictureRecord = 1, HelpTextRecord = 2 };

#pragma pack(push, 1)
struct HelpDirectoryEntry {
    uint8_t key[9];                       // length byte and up to 8 characters, nibbles swapped
    uint8_t title[33];                    // length byte and up to 32 characters, nibbles swapped
    uint16_t width, height;               // the page in pixels
    uint8_t background[3];                // red, green, blue
    uint32_t contentOffset;               // added to the base offset
    uint32_t contentSize;
};
#pragma pack(pop)
static_assert(sizeof(HelpDirectoryEntry) == 57);
static_assert(offsetof(HelpDirectoryEntry, title) == 9 && offsetof(HelpDirectoryEntry, width) == 42);
static_assert(offsetof(HelpDirectoryEntry, background) == 46);
static_assert(offsetof(HelpDirectoryEntry, contentOffset) == 49 && offsetof(HelpDirectoryEntry, contentSize) == 53);

// ---- help state ----
extern uint16_t HelpWindow;               // 0 when closed
extern int16_t HelpPageIndex;             // directory entry shown, 0 none
extern BlockHandle HelpPageBlock;         // the page bitmap, 0 none
extern int32_t HelpPageWidth, HelpPageHeight;
extern const char* HelpFileName;          // "VEXAL.HLP": the current directory, else ProgramDirectory

// ---- procedures ----
uint8_t SwapNibbles(uint8_t b);           // the stored form of a character, and back
std::string DecodeHelpString(const uint8_t* stored, int capacity); // length byte kept, cut to capacity
void ShowHelpPage(std::string_view key);  // opens the window if needed, shows the page with the key
void FillHelpPage(uint8_t red, uint8_t green, uint8_t blue);        // the whole bitmap, dithered
void PutHelpPixel(int32_t x, int32_t y, uint32_t color);            // one pixel; outside does nothing
void DrawHelpText(int32_t x, int32_t y, std::string_view text);     // black text into the bitmap
void RenderHelpPage();                    // the page's records into the bitmap
void PaintHelpPage(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // paint area of the help window
void CloseHelpWindow();                   // removes the window, frees the bitmap
