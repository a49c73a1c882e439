// The painting colours, the palette and its file, and the colour models.
#include "paint/colour.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include "gui/msgbox.h"
#include "gui/safefile.h"
#include "paint/gradient.h"
#include "paint/textfile.h"
#include "win32/win32.h"

// Holds the two painting colours and the user's palette, and converts colours between RGB, CMYK
// and HSV. The palette is a 1-based array of three-byte entries with the same layout as its file,
// so loading and saving are single transfers starting at entry 1. An insert checks for room, moves
// the tail up and fills the gap; a delete moves the tail down. Both then update the count and
// scroll limit, save the file and call PaletteNotice if one is set. Colour components are 16-bit
// variables that controls write directly, so they pass through ColorByte before use as bytes.
PaintColor ForegroundColor, BackgroundColor;
uint8_t PaletteColors[MaxPaletteColors + 1][3];
int16_t PaletteCount = 0;
int16_t PaletteScrollPos = 1;
// The value an empty palette gives: 0 / 17 - 2.
int16_t PaletteScrollMax = -2;
ShortString Palette;
void (*PaletteNotice)() = nullptr;

// Uses the current rounding mode, by default halves to even: 2.5 gives 2 and 3.5 gives 4.
int32_t NearestInt(double v) { return int32_t(std::nearbyint(v)); }

uint8_t ColorByte(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

void PaintColorBytes(uint8_t foreground[3], uint8_t background[3]) {
    foreground[0] = ColorByte(ForegroundColor.Red);
    foreground[1] = ColorByte(ForegroundColor.Green);
    foreground[2] = ColorByte(ForegroundColor.Blue);
    background[0] = ColorByte(BackgroundColor.Red);
    background[1] = ColorByte(BackgroundColor.Green);
    background[2] = ColorByte(BackgroundColor.Blue);
}

// ---------------------------------------------------------------- colour models

void RgbToCmyk(uint8_t r, uint8_t g, uint8_t b, uint8_t& c, uint8_t& m, uint8_t& y, uint8_t& k) {
    const double rr = r / 255.0, gg = g / 255.0, bb = b / 255.0;
    // Black is what all three channels lack, set by the brightest one.
    const double kk = std::min({1 - rr, 1 - gg, 1 - bb});
    double d = 1 - kk;
    // Pure black would divide by 0. The numerators are 0 too, so any small divisor gives C, M and
    // Y 0 with K 255.
    if (d == 0) d = 0.00000001;
    // RGB 255, 128, 0 has no black and gives C 0, M 127, Y 255.
    c = ColorByte(NearestInt(255 * (1 - rr - kk) / d));
    m = ColorByte(NearestInt(255 * (1 - gg - kk) / d));
    y = ColorByte(NearestInt(255 * (1 - bb - kk) / d));
    k = ColorByte(NearestInt(255 * kk));
}

void CmykToRgb(uint8_t c, uint8_t m, uint8_t y, uint8_t k, uint8_t& r, uint8_t& g, uint8_t& b) {
    const double cc = c / 255.0, mm = m / 255.0, yy = y / 255.0, kk = k / 255.0;
    double d = 1 - kk;
    if (d == 0) d = 0.00000001;
    // The ink is scaled into the range black leaves free, then black is added. M 127 with K 0
    // gives back green 128.
    r = ColorByte(NearestInt(255 * (1 - std::min(1.0, cc * d + kk))));
    g = ColorByte(NearestInt(255 * (1 - std::min(1.0, mm * d + kk))));
    b = ColorByte(NearestInt(255 * (1 - std::min(1.0, yy * d + kk))));
}

void RgbToHsv(uint8_t r, uint8_t g, uint8_t b, uint16_t& h, uint8_t& s, uint8_t& v) {
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double delta = mx - mn;
    // 0 for black and for greys, which then skip the hue step. Past that test delta cannot be 0,
    // so the divisions below hold.
    const double ss = mx == 0 ? 0 : 255 * delta / mx;
    double hh = 0;
    if (ss != 0) {
        const double rc = (mx - r) / delta, gc = (mx - g) / delta, bc = (mx - b) / delta;
        // The brightest channel picks a third of the circle; on a tie red wins, then green. Pure
        // blue gives 4 + 1 - 1 = 4, so 240 degrees. Hues just below red come out negative and are
        // brought round by adding 360.
        if (r == mx) hh = bc - gc;
        else if (g == mx) hh = 2 + rc - bc;
        else hh = 4 + gc - rc;
        hh *= 60;
        while (hh < 0) hh += 360;
        while (hh >= 360) hh -= 360;
    }
    // Rounding can turn 359.6 into 360, which HsvToRgb takes as 0.
    h = uint16_t(NearestInt(hh));
    s = ColorByte(NearestInt(ss));
    v = ColorByte(NearestInt(mx));
}

void HsvToRgb(uint16_t h, uint8_t s, uint8_t v, uint8_t& r, uint8_t& g, uint8_t& b) {
    // Without saturation the hue has no effect, so the result is a grey of brightness v.
    if (s == 0) {
        r = g = b = v;
        return;
    }
    // 360 is the same hue as 0; anything beyond is taken round the circle.
    h = uint16_t(h % 360);
    // Splits the hue into one of six sectors and the fraction within it: 90 gives sector 1 and
    // fraction 0.5.
    const double hh = h / 60.0;
    const int i = int(hh);
    const double f = hh - i, ss = s / 255.0, vv = v;
    // p is the lowest channel, q one that falls across the sector and t one that rises. Hue 90 at
    // full s and v gives red q = 127.5, rounded to 128, green 255 and blue 0.
    const double p = vv * (1 - ss), q = vv * (1 - ss * f), t = vv * (1 - ss * (1 - f));
    double rr, gg, bb;
    switch (i) {
        case 0: rr = vv, gg = t, bb = p; break;
        case 1: rr = q, gg = vv, bb = p; break;
        case 2: rr = p, gg = vv, bb = t; break;
        case 3: rr = p, gg = q, bb = vv; break;
        case 4: rr = t, gg = p, bb = vv; break;
        // Only sector 5 gets here, as the hue was reduced below 360.
        default: rr = vv, gg = p, bb = q; break;
    }
    r = ColorByte(NearestInt(std::min(rr, 255.0)));
    g = ColorByte(NearestInt(std::min(gg, 255.0)));
    b = ColorByte(NearestInt(std::min(bb, 255.0)));
}

// ---------------------------------------------------------------- palette

std::string PaletteFilePath() { return Gradients.Str() + Palette.Str(); }

// The Palette tab shows four rows. 68 colours fill four rows and give 2, so the last view is rows
// 2 to 5 and ends with an empty row for adding colours.
void RecomputePaletteScroll() { PaletteScrollMax = int16_t(PaletteCount / PaletteRowLength - 2); }

void LoadPaletteFile() {
    KeepLastError keep;
    // Cleared first, so an unset name, a missing file or a failed read all leave an empty palette.
    PaletteCount = 0;
    const std::string path = PaletteFilePath();
    if (!Palette.View().empty()) {
        HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL, nullptr);
        if (file != INVALID_HANDLE_VALUE) {
            const DWORD size = GetFileSize(file, nullptr);
            // Limited to what the array holds from entry 1 on. An incomplete last entry is dropped
            // by the division by 3: 100 bytes give 33 colours.
            const DWORD want = size == INVALID_FILE_SIZE ? 0 : std::min<DWORD>(size, 3 * MaxPaletteColors);
            DWORD done = 0;
            if (want > 0 && ReadFile(file, &PaletteColors[1][0], want, &done, nullptr))
                PaletteCount = int16_t(done / 3);
            CloseHandle(file);
        }
    }
    PaletteScrollPos = 1;
    RecomputePaletteScroll();
}

// The inserts and deletes below ignore the result: if the save fails, the message appears but the
// change stays in memory.
bool SavePalette() {
    const std::string path = PaletteFilePath();
    bool ok = false;
    if (!Palette.View().empty() && PaletteCount >= 0 && PaletteCount <= MaxPaletteColors)
        ok = SaveWholeFile(path, &PaletteColors[1][0], size_t(PaletteCount) * 3);
    if (!ok) ShowMessage("Error saving palette to disk.");
    return ok;
}

namespace {

// Must be asked before OpenPaletteRoom, which moves entries without checking the array's size.
bool RoomFor(int n) {
    if (PaletteCount + n <= MaxPaletteColors) return true;
    ShowMessage("The palette is full.;It holds at most 1024 colors.");
    return false;
}

// Opens n entries at index, moving the rest up; index is limited to 1..count + 1.
int OpenPaletteRoom(int index, int n) {
    // An index of count + 1 appends and moves nothing.
    index = std::clamp(index, 1, PaletteCount + 1);
    // The ranges overlap, so memmove is needed. With 10 colours and one entry opened at 4, the 7
    // entries 4 to 10 move to 5 to 11. The opened entries keep their old bytes until the caller
    // fills them.
    std::memmove(PaletteColors[index + n], PaletteColors[index], size_t(PaletteCount - index + 1) * 3);
    PaletteCount = int16_t(PaletteCount + n);
    RecomputePaletteScroll();
    return index;
}

}  // namespace

bool InsertPaletteColor(int index, uint8_t r, uint8_t g, uint8_t b) {
    if (!RoomFor(1)) return false;
    index = OpenPaletteRoom(index, 1);
    PaletteColors[index][0] = r;
    PaletteColors[index][1] = g;
    PaletteColors[index][2] = b;
    SavePalette();
    if (PaletteNotice) PaletteNotice();
    return true;
}

void FillPaletteSpan(int from, int to, const uint8_t c1[3], const uint8_t c2[3]) {
    const int n = to - from + 1;
    if (n <= 0) return;
    for (int ch = 0; ch < 3; ++ch) {
        // Divides by n, not n - 1, so the ramp stops one step short of the second colour, where
        // the next span can begin. From 0 to 160 over 16 entries the values are 0, 10 and so on up
        // to 150.
        const double step = (double(c2[ch]) - c1[ch]) / n;
        // Entries outside 1..count are skipped, not moved to the edge, so the rest of the ramp
        // keeps its values.
        for (int j = 0; j < n; ++j)
            if (from + j >= 1 && from + j <= PaletteCount)
                PaletteColors[from + j][ch] = ColorByte(NearestInt(c1[ch] + j * step));
    }
}

bool InsertPaletteGradient(int index) {
    if (!RoomFor(PaletteRowLength)) return false;
    index = OpenPaletteRoom(index, PaletteRowLength);
    const GradientRecord* g = CurrentGradient();
    if (g) {
        // Each pair of neighbouring stops fills one span. Position 50 lands 8 entries in and 100
        // lands 16 in, the last of the 17. Neighbouring spans share an entry, which ends up with
        // the later span's first colour.
        for (int i = 1; i < g->StopCount; ++i) {
            const GradientStop& a = g->Stops[i - 1];
            const GradientStop& b = g->Stops[i];
            const uint8_t c1[3] = {a.Red, a.Green, a.Blue}, c2[3] = {b.Red, b.Green, b.Blue};
            FillPaletteSpan(NearestInt(index + a.Position * 0.16), NearestInt(index + b.Position * 0.16), c1, c2);
        }
    }
    SavePalette();
    if (PaletteNotice) PaletteNotice();
    return true;
}

bool DeletePaletteColor(int index) {
    if (index < 1 || index > PaletteCount) return false;
    // Deleting the last colour moves 0 bytes.
    std::memmove(PaletteColors[index], PaletteColors[index + 1], size_t(PaletteCount - index) * 3);
    PaletteCount = int16_t(PaletteCount - 1);
    RecomputePaletteScroll();
    PaletteScrollPos = int16_t(std::max(PaletteScrollMax - 2, 1));
    SavePalette();
    if (PaletteNotice) PaletteNotice();
    return true;
}
