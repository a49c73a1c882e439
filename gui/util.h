// Small shared routines: lightening and darkening screen rectangles, fitting
// captions to a width, the multi-line text view, accented letters to accent
// bytes, number and text formatting, whole-file buffers, files and the debug log.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/pstring.h"

// ---- screen rectangles (nothing is flushed; the part outside the screen is skipped) ----
void LightenRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t amount);   // R, G, B + amount, limited to 0..255
void DarkenRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t amount);    // R, G, B - amount, limited to 0..255
void LightenOutline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t amount); // the same on the four edges
void DarkenOutline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t amount);  // the same on the four edges

// ---- text fitting and the text view ----
ShortString FitTextToWidth(std::string_view text, int32_t width); // cut with "..." until it fits
// Paints a text view from a whole-file buffer; clamps scroll, sets the scroll maximum.
void DrawTextLines(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* buffer,
                   int16_t& scroll, int16_t& maximum);

// ---- whole-file buffers: a 32-bit size (file size + 4), then the file's bytes ----
bool LoadWholeFile(std::string_view fileName, uint8_t*& buffer); // reads a file; buffer null on failure
void FreeWholeFile(uint8_t*& buffer);                            // frees such a buffer (std::malloc'ed), sets null
uint32_t WholeFileSize(const uint8_t* buffer);                   // the bytes of the file in a buffer

// ---- accented letters to the fonts' accent bytes (0 ring, 1 acute, 2 caron, 3 diaeresis, 4 circumflex) ----
ShortString ConvertAccents(std::string_view text);     // code page 1250 text
ShortString ConvertDosAccents(std::string_view text);  // code page 852 text

// ---- formatting and strings ----
ShortString PadLeft(std::string_view text, int length, char fill); // fill in front up to length characters
ShortString NumberToText(int32_t n);                    // decimal
ShortString NumberToGroupedText(int32_t n);             // decimal with "," between groups of three
ShortString BooleanToText(bool b);                      // "TRUE" or "FALSE"
ShortString RealToText(double x);                       // fixed point, one decimal, no leading blanks
ShortString BytesToHex(const void* address, int n);     // n bytes from the last to the first, upper-case hex
ShortString UpperCaseText(std::string_view text);       // a..z to A..Z only
ShortString LowerCaseText(std::string_view text);       // A..Z to a..z only
ShortString CStringToText(const char* address);         // a zero-terminated text, at most 255 characters
void SwapWords(int16_t& a, int16_t& b);                 // exchanges two 16-bit values
void SwapWords(uint16_t& a, uint16_t& b);               // exchanges two 16-bit values
void SwapIntegers(int32_t& a, int32_t& b);              // exchanges two 32-bit values
void OrderIntegers(int32_t& a, int32_t& b);             // afterwards a <= b

// ---- files (Windows paths) ----
void CreateDirectoryPath(std::string_view path);        // creates each level from the top, ignoring errors
bool EraseFile(std::string_view fileName);              // deletes a file; true when that worked
void WriteDebugLog(std::string_view text);              // appends a line to "$debug.log" in the current directory
