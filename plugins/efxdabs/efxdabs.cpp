// Water painting: small discs of the pixels' own colours are scattered over the
// rectangle a row at a time, then a relief pass at the end of the run darkens
// and lightens along the diagonal.
#include <chrono>
#include <random>

#include "plugins/api/pluginapi.h"

namespace {

int32_t X1, Y1, X2, Y2, NextRow, Total;
bool Empty = true;
bool DabsDone = false;                 // the relief follows only a finished dab pass
std::minstd_rand Random;

PluginPixel Get(uint32_t layer, int32_t x, int32_t y) {
    PluginPixel p{0, 0, 0, 0};
    GetPixelProc(ApiImage, layer, x, y, &p);
    return p;
}

int Brightness(const PluginPixel& p) { return (p.R + p.G + p.B) / 3; }

void PaintDab(uint32_t layer, int32_t x, int32_t y, PluginPixel p) {
    const ImageSlot& s = ApiSlot();
    const int r = 2 + int(Random() % 3);
    for (int dy = -r; dy <= r; ++dy) {
        const int32_t yy = y + dy;
        if (yy < 0 || yy >= s.Height) continue;
        for (int dx = -r; dx <= r; ++dx) {
            const int32_t xx = x + dx;
            if (xx < 0 || xx >= s.Width || dx * dx + dy * dy >= r * r) continue;
            PutPixelProc(ApiImage, layer, xx, yy, p);
        }
    }
}

// P is the pixel at (x, y), Q the one at (x + 1, y + 1): the darker P gets darker,
// else Q gets lighter. True when P changed (else Q did).
bool ReliefPair(PluginPixel& p, PluginPixel& q) {
    if (Brightness(p) < Brightness(q)) {
        p.R = uint8_t(p.R > 16 ? p.R - 16 : 0);
        p.G = uint8_t(p.G > 16 ? p.G - 16 : 0);
        p.B = uint8_t(p.B > 16 ? p.B - 16 : 0);
        return true;
    }
    q.R = uint8_t(q.R < 239 ? q.R + 16 : 255);
    q.G = uint8_t(q.G < 239 ? q.G + 16 : 255);
    q.B = uint8_t(q.B < 239 ? q.B + 16 : 255);
    return false;
}

void ReliefRow(uint32_t layer, int32_t y) {
    const ImageSlot& s = ApiSlot();
    const int16_t l = int16_t(layer);
    const int32_t nextLast = X2 + 1 < s.Width - 1 ? X2 + 1 : s.Width - 1;
    const bool plain = PlainRowAccess(l, X1, X2, y);
    const bool plainNext = plain && y + 1 < s.Height && nextLast >= X1 + 1 && PlainRowAccess(l, X1 + 1, nextLast, y + 1);
    static PluginPixel cur[MaxRowPixels], next[MaxRowPixels];
    if (plain) GetRowProc(ApiImage, layer, X1, y, X2, cur);
    if (plainNext) GetRowProc(ApiImage, layer, X1 + 1, y + 1, nextLast, next);
    for (int32_t x = X1; x <= X2; ++x) {
        // A pixel whose diagonal neighbour lies outside the image has nothing to be
        // compared with: the outside would only darken the image's last column and row.
        if (x + 1 >= s.Width || y + 1 >= s.Height) continue;
        PluginPixel p = plain ? cur[x - X1] : Get(layer, x, y);
        const bool qInRow = plainNext && x + 1 <= nextLast;
        PluginPixel q = qInRow ? next[x - X1] : Get(layer, x + 1, y + 1);
        if (ReliefPair(p, q)) {
            if (plain) cur[x - X1] = p;
            else PutPixelProc(ApiImage, layer, x, y, p);
        } else if (qInRow) {
            next[x - X1] = q;
        } else {
            PutPixelProc(ApiImage, layer, x + 1, y + 1, q);
        }
    }
    if (plain) PutRowProc(ApiImage, layer, X1, y, X2, cur);
    if (plainNext) PutRowProc(ApiImage, layer, X1 + 1, y + 1, nextLast, next);
}

}  // namespace

VX_EXPORT void PluginMain(int32_t command) {
    Empty = true;
    DabsDone = false;
    if (!CheckPluginApi()) return;
    if (command == PluginRun) {
        Empty = !TakeRectangle(X1, Y1, X2, Y2);
        NextRow = Y1;
        Total = 2 * (Y2 - Y1 + 1);
        Random.seed(uint32_t(std::chrono::steady_clock::now().time_since_epoch().count()) | 1u);
    } else if (command == PluginInfo) {
        AddInfoLine("\x07Water painting\x06");
    }
}

VX_EXPORT void PluginThread(int32_t* done) {
    *done = 0;
    if (Empty || NextRow > Y2) {
        DabsDone = !Empty;
        *done = 1;
        return;
    }
    const int32_t y = NextRow;
    ProgressProc(y - Y1, Total);
    const uint32_t layer = uint16_t(ApiLayer());
    for (int32_t x = X1; x <= X2; ++x)
        if (Random() % 16 == 0) PaintDab(layer, x, y, Get(layer, x, y));
    ++NextRow;
    if (NextRow > Y2) {
        DabsDone = true;
        *done = 1;
    }
}

// The relief pass, all rows in this one call; a run that was cut short gets none.
VX_EXPORT void PluginThreadDone() {
    if (!DabsDone) return;
    DabsDone = false;
    const uint32_t layer = uint16_t(ApiLayer());
    for (int32_t y = Y1; y <= Y2; ++y) {
        ProgressProc((Y2 - Y1 + 1) + (y - Y1), Total);
        ReliefRow(layer, y);
    }
}
