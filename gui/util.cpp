// Text and rectangle utilities, whole-file buffers and the debug log.
#include "gui/util.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include "gui/display.h"
#include "gui/font.h"
#include "gui/sprite.h"
#include "gui/widget.h"
#include "win32/win32.h"

// ---------------------------------------------------------------- rectangles

namespace {

// Adds delta to each colour channel of the rectangle's pixels through the
// routine table, so dithered modes dither the result.
void ShiftRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t delta) {
    // Without an open screen there are no pixels to read, and a delta of 0 would change nothing.
    if (delta == 0 || ScreenWidth == 0 || ScreenHeight == 0) return;
    // The block is read unclipped, so only the part on the screen is taken.
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, ScreenMaxX);
    y2 = std::min(y2, ScreenMaxY);
    // Catches rectangles wholly off the screen as well as reversed corners, before the size is
    // computed.
    if (x2 < x1 || y2 < y1) return;
    int32_t width = x2 - x1 + 1, height = y2 - y1 + 1;
    Sprite* block = static_cast<Sprite*>(std::malloc(size_t(BlockSize(x1, y1, x2, y2))));
    // Without memory the area keeps its old look; the shading is simply left out.
    if (!block) return;
    ScreenGetBlock(x1, y1, x2, y2, block);
    // Rows of any width are handled: the row buffer grows with the rectangle.
    static uint8_t fixedRow[1600 * 3];
    // Widths up to 1600 use the static buffer and wider ones a heap buffer, which is why the
    // release at the end compares the pointer with fixedRow.
    uint8_t* rgb = width <= 1600 ? fixedRow : static_cast<uint8_t*>(std::malloc(size_t(width) * 3));
    if (!rgb) {
        std::free(block);
        return;
    }
    size_t stride = size_t(width) * BytesPerPixel;
    for (int32_t row = 0; row < height; ++row) {
        uint8_t* pixels = block->Pixels() + stride * size_t(row);
        // Dither positions are screen coordinates, not positions within the block, so the pattern
        // does not depend on where the rectangle starts.
        DitherY = y1 + row;
        ScreenRunToRgb(pixels, width, rgb);
        for (int32_t i = 0; i < width * 3; ++i) {
            // Computed as a signed integer so that the limits can be applied: 250 + 45 = 295
            // becomes 255, and 20 - 45 becomes 0.
            int32_t v = rgb[i] + delta;
            rgb[i] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        // Set again for each row, since every run starts at the rectangle's left edge.
        DitherX = x1;
        ActiveRgbRunToScreen(rgb, 3, width, pixels);
    }
    // Reading ignored the clip rectangle, but writing respects it, so pixels outside the clip stay
    // unchanged.
    ScreenPutBlockClipped(x1, y1, block);
    if (rgb != fixedRow) std::free(rgb);
    std::free(block);
}

// The four sides overlap at the corners, so a corner pixel is shifted twice: with an amount of 20
// it moves by 40, within the channel limits.
void ShiftOutline(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t delta) {
    ShiftRect(x1, y1, x2, y1, delta);
    ShiftRect(x1, y2, x2, y2, delta);
    ShiftRect(x1, y1, x1, y2, delta);
    ShiftRect(x2, y1, x2, y2, delta);
}

}  // namespace

void LightenRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t amount) {
    ShiftRect(x1, y1, x2, y2, amount);
}
void DarkenRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t amount) {
    // Widened before the sign change, because -32768 has no positive counterpart in 16 bits.
    ShiftRect(x1, y1, x2, y2, -int32_t(amount));
}
void LightenOutline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t amount) {
    ShiftOutline(x1, y1, x2, y2, amount);
}
void DarkenOutline(int16_t x1, int16_t y1, int16_t x2, int16_t y2, int16_t amount) {
    ShiftOutline(x1, y1, x2, y2, -int32_t(amount));
}

// ---------------------------------------------------------------- text fitting and text view

ShortString FitTextToWidth(std::string_view text, int32_t width) {
    ShortString t(text);
    // TextWidth measures in the selected font, so the caller must choose the font it will draw
    // with before calling this.
    if (TextWidth(t.View()) <= width) return t;
    std::string s = t.Str();
    // Three characters make way for the dots, so the result does not outgrow the 255-character
    // limit. The loop then removes the character just before the dots: "Background" becomes
    // "Backgro...", then "Backgr...". If even "..." is too wide, it is returned anyway.
    s.resize(s.size() >= 3 ? s.size() - 3 : 0);
    s += "...";
    while (s.size() > 3 && TextWidth(s) > width) s.erase(s.size() - 4, 1);
    return ShortString(s);
}

void DrawTextLines(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* buffer,
                   int16_t& scroll, int16_t& maximum) {
    DrawPressedButton(x1, y1, int16_t(x2 - 16), y2);
    uint32_t size = WholeFileSize(buffer);
    // A null buffer has size 0, so the loops below never use this null pointer.
    const uint8_t* bytes = buffer ? buffer + 4 : nullptr;

    int32_t lines = 0;
    // Counts carriage returns, plus the last byte if it is not one. "a", 13, 10, "b" makes two
    // lines; a text ending in 13, 10 gets an extra line for the final line feed.
    for (uint32_t i = 0; i < size; ++i)
        if (bytes[i] == 13 || i + 1 == size) ++lines;
    int32_t textHeight = lines * TextLineHeight;

    int32_t s = scroll;
    int32_t view = int32_t(y2) - y1 - 6;
    // Pulls the scroll back so the view ends with the text: height 500, view 200 and scroll 400
    // give 300. Text shorter than the view gives a negative value, which the next step turns into
    // 0.
    if (textHeight - s < view) s = textHeight - view;
    if (s < 0) s = 0;
    // The corrected position goes back to the caller, so its stored scroll value agrees with what
    // is drawn.
    scroll = int16_t(std::min<int32_t>(s, INT16_MAX));

    // Keeps text 3 pixels inside the pressed frame, whose right edge is at x2 - 16.
    PushClip(x1 + 3, y1 + 3, x2 - 19, y2 - 3);
    SelectFont(1);
    uint32_t color = Window_TextColor;
    // Kept in 32 bits, since a long text runs past the 16-bit range; only lines near the view are
    // narrowed for drawing.
    int32_t y = int32_t(y1) - scroll + 5;
    uint32_t start = 0;
    for (uint32_t i = 0; i < size; ++i) {
        bool last = i + 1 == size;
        if (bytes[i] != 13 && !last) continue;
        // A line ends at its carriage return or at the last byte; a line feed
        // stays as the first character of the next line. The last byte is drawn
        // unless it is a line end, so a file without a final line end keeps its
        // last character.
        if (y >= int32_t(y1) - 15 && y < y2 && y <= INT16_MAX) {
            uint32_t end = (last && bytes[i] != 13 && bytes[i] != 10) ? i + 1 : i;
            // Draws at most 255 characters of a line; the rest of a longer line is skipped, not
            // wrapped.
            uint32_t n = std::min<uint32_t>(end - start, 255);
            DrawString(int16_t(x1 + 5), int16_t(y),
                       std::string_view(reinterpret_cast<const char*>(bytes + start), n), color);
        }
        y += TextLineHeight;
        start = i + 1;
    }
    PopClip();

    // Equals the text height less the view height, the furthest useful scroll. It is zero or
    // negative when the text fits.
    int32_t m = textHeight + y1 - y2 + 6;
    maximum = int16_t(std::clamp<int32_t>(m, INT16_MIN, INT16_MAX));
}

// ---------------------------------------------------------------- whole-file buffers

bool LoadWholeFile(std::string_view fileName, uint8_t*& buffer) {
    // Cleared first, so each failure leaves the caller with null. A buffer already held here is
    // not freed.
    buffer = nullptr;
    // A string_view need not end in a zero byte, which the Windows call requires.
    std::string name(fileName);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return false;
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    // The size word must hold file size + 4 as a positive 32-bit number.
    if (size == 0xFFFFFFFFu || high != 0 || size > 0x7FFFFFFBu) {
        CloseHandle(file);
        return false;
    }
    uint8_t* data = static_cast<uint8_t*>(std::malloc(size_t(size) + 4));
    if (!data) {
        CloseHandle(file);
        return false;
    }
    // The stored size counts its own four bytes: a 10-byte file stores 14, and its data starts at
    // offset 4.
    uint32_t total = size + 4;
    std::memcpy(data, &total, 4);
    DWORD done = 0;
    // An empty file counts as loaded: the buffer then holds just the size word 4, which tells it
    // apart from a failure's null.
    bool ok = size == 0 || (ReadFile(file, data + 4, size, &done, nullptr) && done == size);
    CloseHandle(file);
    if (!ok) {
        std::free(data);
        return false;
    }
    buffer = data;
    return true;
}

void FreeWholeFile(uint8_t*& buffer) {
    std::free(buffer);
    buffer = nullptr;
}

uint32_t WholeFileSize(const uint8_t* buffer) {
    if (!buffer) return 0;
    uint32_t total;
    std::memcpy(&total, buffer, 4);
    // A size word below 4 cannot come from LoadWholeFile; returning 0 keeps the subtraction from
    // wrapping to a huge count.
    return total >= 4 ? total - 4 : 0;
}

// ---------------------------------------------------------------- accents

namespace {

// Maps one code page byte to a base letter followed by an accent byte, so a converted letter takes
// two characters.
struct AccentLetter { uint8_t code; char base; uint8_t accent; };

// Windows code page 1250.
const AccentLetter Accents1250[34] = {
    {0xE1, 'a', 1}, {0xE9, 'e', 1}, {0xED, 'i', 1}, {0xE5, 'l', 1}, {0xF3, 'o', 1}, {0xE0, 'r', 1},
    {0xFA, 'u', 1}, {0xFD, 'y', 1}, {0xC1, 'A', 1}, {0xC9, 'E', 1}, {0xCD, 'I', 1}, {0xC5, 'L', 1},
    {0xD3, 'O', 1}, {0xC0, 'R', 1}, {0xDA, 'U', 1}, {0xDD, 'Y', 1}, {0xE8, 'c', 2}, {0xEF, 'd', 2},
    {0xBE, 'l', 2}, {0xF2, 'n', 2}, {0xF8, 'r', 2}, {0x9A, 's', 2}, {0x9D, 't', 2}, {0x9E, 'z', 2},
    {0xC8, 'C', 2}, {0xCF, 'D', 2}, {0xBC, 'L', 2}, {0xD2, 'N', 2}, {0xD8, 'R', 2}, {0x8A, 'S', 2},
    {0x8D, 'T', 2}, {0x8E, 'Z', 2}, {0xE4, 'a', 3}, {0xF4, 'o', 4},
};

// DOS code page 852.
const AccentLetter Accents852[65] = {
    {0x82, 'e', 1}, {0x90, 'E', 1}, {0xA0, 'a', 1}, {0xB5, 'A', 1}, {0xA1, 'i', 1}, {0xD6, 'I', 1},
    {0xA2, 'o', 1}, {0xE0, 'O', 1}, {0xA3, 'u', 1}, {0xE9, 'U', 1}, {0xEC, 'y', 1}, {0xED, 'Y', 1},
    {0x86, 'c', 1}, {0x8F, 'C', 1}, {0x92, 'l', 1}, {0x91, 'L', 1}, {0xE4, 'n', 1}, {0xE3, 'N', 1},
    {0xEA, 'r', 1}, {0xE8, 'R', 1}, {0x98, 's', 1}, {0x97, 'S', 1}, {0xAB, 'z', 1}, {0x8D, 'Z', 1},
    {0xBE, 'z', 1}, {0xBD, 'Z', 1}, {0x9F, 'c', 2}, {0xAC, 'C', 2}, {0xD4, 'd', 2}, {0xD2, 'D', 2},
    {0xD8, 'e', 2}, {0xB7, 'E', 2}, {0x96, 'l', 2}, {0x95, 'L', 2}, {0xE5, 'n', 2}, {0xD5, 'N', 2},
    {0xFD, 'r', 2}, {0xFC, 'R', 2}, {0xE7, 's', 2}, {0xE6, 'S', 2}, {0x9C, 't', 2}, {0x9B, 'T', 2},
    {0xA7, 'z', 2}, {0xA6, 'Z', 2}, {0xC7, 'a', 2}, {0xC6, 'A', 2}, {0x84, 'a', 3}, {0x8E, 'A', 3},
    {0x89, 'e', 3}, {0xD3, 'E', 3}, {0x94, 'o', 3}, {0x99, 'O', 3}, {0x81, 'u', 3}, {0x9A, 'U', 3},
    {0x8B, 'o', 3}, {0x8A, 'O', 3}, {0xFB, 'u', 3}, {0xEB, 'U', 3}, {0x83, 'a', 4}, {0xB6, 'A', 4},
    {0x93, 'o', 4}, {0xE2, 'O', 4}, {0xD7, 'I', 4}, {0x85, 'u', 0}, {0xDE, 'U', 0},
};

// The table length is deduced from the argument, so one loop serves both code pages. In the first
// table 0xE1 becomes "a" and byte 1; a byte not listed passes through unchanged.
template <size_t N>
ShortString Convert(std::string_view text, const AccentLetter (&table)[N]) {
    std::string out;
    for (char ch : text) {
        const AccentLetter* hit = nullptr;
        for (const AccentLetter& a : table)
            if (a.code == uint8_t(ch)) { hit = &a; break; }
        if (hit) {
            out.push_back(hit->base);
            // The accent may be 0, as for 0x85 in the DOS table, so the result can contain zero
            // bytes and must be handled by length.
            out.push_back(char(hit->accent));
        } else {
            out.push_back(ch);
        }
    }
    return ShortString(out);   // a text that grew past 255 characters is cut
}

}  // namespace

// The two converters are not interchangeable: 0x8D gives "T" with 2 here, but "Z" with 1 in the
// DOS table.
ShortString ConvertAccents(std::string_view text) { return Convert(text, Accents1250); }
ShortString ConvertDosAccents(std::string_view text) { return Convert(text, Accents852); }

// ---------------------------------------------------------------- formatting and strings

ShortString PadLeft(std::string_view text, int length, char fill) {
    std::string s(text);
    if (length > 255) length = 255;
    // Text already long enough is returned without cutting it to length. The signed comparison
    // makes a negative length harmless. "7" padded to 3 with "0" gives "007".
    if (int(s.size()) < length) s.insert(0, size_t(length) - s.size(), fill);
    return ShortString(s);
}

ShortString NumberToText(int32_t n) { return ShortString(std::to_string(n)); }

ShortString NumberToGroupedText(int32_t n) {
    // Uses 64 bits because the lowest 32-bit number cannot be negated in 32. The sign is added
    // last, so it does not disturb the grouping.
    std::string digits = std::to_string(int64_t(n) < 0 ? -int64_t(n) : int64_t(n));
    std::string out;
    // Digits in the first, shorter group. 1234567 has lead 1, so commas go before digits 1 and 4:
    // "1,234,567". For 123456 lead is 0, and the i != 0 test prevents a leading comma.
    int lead = int(digits.size() % 3);
    for (size_t i = 0; i < digits.size(); ++i) {
        if (i != 0 && (int(i) - lead) % 3 == 0) out.push_back(',');
        out.push_back(digits[i]);
    }
    if (n < 0) out.insert(0, 1, '-');
    return ShortString(out);
}

ShortString BooleanToText(bool b) { return ShortString(b ? "TRUE" : "FALSE"); }

ShortString RealToText(double x) {
    // The largest double prints 309 digits before the point, which still fits.
    char text[512];
    std::snprintf(text, sizeof text, "%.1f", x);
    return ShortString(text);
}

ShortString BytesToHex(const void* address, int n) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    if (n > 127) n = 127;   // two digits a byte within 255 characters
    const uint8_t* bytes = static_cast<const uint8_t*>(address);
    // Runs from the last byte to the first, so a little-endian integer reads in normal order:
    // bytes 34 12 in memory give "1234". A count of 0 or less gives an empty text.
    for (int i = n - 1; i >= 0; --i) {
        out.push_back(digits[bytes[i] >> 4]);
        out.push_back(digits[bytes[i] & 15]);
    }
    return ShortString(out);
}

ShortString UpperCaseText(std::string_view text) {
    ShortString s(text);
    // Positions in a ShortString start at 1. Only a to z change, so accented code page letters and
    // accent bytes keep their values.
    for (int i = 1; i <= s.Length(); ++i)
        if (s.At(i) >= 'a' && s.At(i) <= 'z') s.At(i) = char(s.At(i) - 32);
    return s;
}

ShortString LowerCaseText(std::string_view text) {
    ShortString s(text);
    for (int i = 1; i <= s.Length(); ++i)
        if (s.At(i) >= 'A' && s.At(i) <= 'Z') s.At(i) = char(s.At(i) + 32);
    return s;
}

ShortString CStringToText(const char* address) {
    if (!address) return ShortString();
    // Stops at 255 characters, so no more than that is read even if no zero byte follows.
    size_t n = 0;
    while (n < 255 && address[n] != 0) ++n;
    return ShortString(std::string_view(address, n));
}

void SwapWords(int16_t& a, int16_t& b) { std::swap(a, b); }
void SwapWords(uint16_t& a, uint16_t& b) { std::swap(a, b); }
void SwapIntegers(int32_t& a, int32_t& b) { std::swap(a, b); }
void OrderIntegers(int32_t& a, int32_t& b) {
    if (a > b) std::swap(a, b);
}

// ---------------------------------------------------------------- files

void CreateDirectoryPath(std::string_view path) {
    std::string p(path);
    if (p.empty()) return;
    // The added backslash makes the loop create the last directory as well.
    if (p.back() != '\\') p.push_back('\\');
    // Skips a drive prefix such as "C:\". For "C:\a\b" the loop then creates "C:\a" and "C:\a\b",
    // parents first as Windows requires.
    size_t pos = (p.size() > 1 && p[1] == ':') ? 3 : 0;
    for (;;) {
        size_t slash = p.find('\\', pos);
        if (slash == std::string::npos) break;
        // The result is ignored, because directories that already exist make the call fail. A
        // leading backslash would give an empty name and is passed over.
        if (slash > 0) CreateDirectoryA(p.substr(0, slash).c_str(), nullptr);
        pos = slash + 1;
    }
}

bool EraseFile(std::string_view fileName) {
    std::string name(fileName);
    return DeleteFileA(name.c_str()) != 0;
}

void WriteDebugLog(std::string_view text) {
    // The log is written while errors are reported: it must not change the
    // system's last error code that the exit procedure reads afterwards.
    DWORD lastError = GetLastError();
    std::string line(text);
    line += "\r\n";
    // Opens an existing log first so that its earlier lines are kept; a new file is created only
    // when this or the seek to its end fails.
    HANDLE file = CreateFileA("$debug.log", GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file != INVALID_HANDLE_VALUE) {
        if (SetFilePointer(file, 0, nullptr, FILE_END) == INVALID_SET_FILE_POINTER) {
            CloseHandle(file);
            file = INVALID_HANDLE_VALUE;
        }
    }
    if (file == INVALID_HANDLE_VALUE)
        file = CreateFileA("$debug.log", GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
    DWORD done = 0;
    // A line that cannot be written completely goes to standard output in full, so the message is
    // not lost.
    if (file == INVALID_HANDLE_VALUE ||
        !WriteFile(file, line.data(), DWORD(line.size()), &done, nullptr) || done != line.size()) {
        if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
        std::fwrite(line.data(), 1, line.size(), stdout);
        std::fflush(stdout);
    } else {
        CloseHandle(file);
    }
    // Reached on every path, after the last file call that could have changed the error code.
    SetLastError(lastError);
}
