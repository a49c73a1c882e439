// The paint engine: Bresenham strokes, the dabs and their colour sources.
#include "paint/engine.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include "gui/input.h"
#include "gui/msgbox.h"
#include "gui/winsvc.h"
#include "image/blendtab.h"
#include "image/slots.h"
#include "paint/colour.h"
#include "paint/gradient.h"
#include "paint/loaders.h"
#include "paint/toolopts.h"
#include "paint/tools.h"
#include "plugins/api/vxplugin.h"

// Turns pointer movement into paint on the current layer of StrokeImage. StrokeLine walks the
// points of a segment and calls a dab procedure at the chosen spacing; the dab reads the layer row
// by row into LayerRowBuffer, changes the pixels under the brush and writes each row back.
// Position, spacing, fade and gradient progress live in globals that carry over from segment to
// segment, so BeginStroke has to run before the first segment of a stroke. Gradient colours need
// BuildGradientTable beforehand, Smear needs AllocSmearBuffer, and effects from a library need
// LoadBrushFX.
uint16_t StrokeImage = 0;
StrokeRgb StrokeColor;
// Centre of the previous dab, or -1 in both when the stroke has none yet. The dabs use it to skip
// a repeated point, and Smear uses it to find where to pick up colour.
int32_t LastDabX = -1, LastDabY = -1;
// StrokeStep counts the points walked and decides where dabs fall; StrokeDistance grows only with
// dabs laid and drives the fade.
int32_t StrokeStep = 0, StrokeDistance = 0;
int32_t GradientIndex = 0;
uint16_t GradientDirection = 1;
StrokeRgb RandomColor;
Pixel* SmearBuffer = nullptr;
Pixel GradientTable[MaxGradientPoints];
BrushFXRecord* BrushFXList[MaxBrushFX + 1] = {};
int32_t BrushFXCount = 0;
ShortString Plugins;

namespace {

// The fixed seed gives the same random sequence in each run until SeedPaintRandom is called.
std::mt19937 g_random(1);
HMODULE g_library = nullptr;
BrushFXMainType g_libraryMain = nullptr;

uint8_t Clamp255(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }
int32_t Steps() { return std::clamp<int32_t>(BrushSteps, 0, 32); }
int32_t Pressure() { return std::clamp<int32_t>(BrushPressure, 1, 100); }
int32_t Fadeout() { return std::clamp<int32_t>(BrushFadeout, 0, 32); }
int32_t Points() { return std::clamp<int32_t>(GradientPoints, 32, MaxGradientPoints); }

// The brush of ActiveBrush when it has coverage to lay; an empty brush paints nothing.
const BrushRecord* ActiveBrushRecord() {
    if (ActiveBrush < 1 || ActiveBrush > BrushCount || ActiveBrush > MaxBrushes) return nullptr;
    const BrushRecord* b = BrushList[ActiveBrush];
    // The two pixels held back in the row buffer are the extra column on each side that BrushFXDab
    // reads for its neighbours.
    if (!b || !b->Coverage || b->Width < 1 || b->Height < 1 || b->Width > RowBufferPixels - 2) return nullptr;
    return b;
}

// The active pattern when its full pixels are there.
const PatternRecord* PaintPattern() {
    const PatternRecord* p = ActivePatternRecord();
    if (!p || !p->Pixels || p->Width < 1 || p->Height < 1) return nullptr;
    return p;
}

// The pattern pixel at an image point; the pattern tiles the plane from its origin.
const uint8_t* PatternAt(const PatternRecord& p, int32_t x, int32_t y) {
    // The remainder takes the sign of x in C++, so points left of or above the origin need the
    // correction: with a width of 64, x = -1 gives -1 and then column 63.
    int32_t px = x % p.Width, py = y % p.Height;
    if (px < 0) px += p.Width;
    if (py < 0) py += p.Height;
    return p.Pixels + (int64_t(py) * p.Width + px) * 3;
}

// Adds the points from one dab to the next, so the fade follows the length of the stroke whatever
// the spacing. The sum is formed in 64 bits and stops at INT32_MAX.
void AddDistance() {
    const int64_t d = int64_t(StrokeDistance) + Steps() + 1;
    StrokeDistance = int32_t(std::min<int64_t>(d, INT32_MAX));
}

// Coverage after pressure and fade, within 0..255.
int32_t Weigh(int32_t c, bool pressure, uint8_t p) {
    if (pressure) c = ScaleCoverage(uint8_t(c), p);
    const int32_t f = Fadeout();
    if (f > 0) {
        // nearest(Fadeout / 10 x distance), a half to the even neighbour, in whole numbers.
        const int64_t q = int64_t(f) * std::max(StrokeDistance, 0);
        int64_t fade = q / 10;
        const int64_t rest = q % 10;
        if (rest > 5 || (rest == 5 && (fade & 1))) ++fade;
        c = int32_t(std::max<int64_t>(int64_t(c) - fade, 0));
    }
    return std::clamp(c, 0, 255);
}

// The one composition rule of painting: a colour laid over a pixel by coverage c.
void Compose(Pixel& px, uint8_t r, uint8_t g, uint8_t b, uint8_t c) {
    // T runs from 0 for opaque to 255 for fully transparent. A fully transparent pixel takes the
    // new colour whole, since mixing would let its invisible old colour show through; only its
    // transparency depends on the coverage.
    if (px.T == 255) {
        px = Pixel{r, g, b, uint8_t(255 - c)};
        return;
    }
    px.R = Pull(px.R, r, c);
    px.G = Pull(px.G, g, c);
    px.B = Pull(px.B, b, c);
    if (px.T != 0) px.T = Pull(px.T, 0, c);
}

enum class Grain { Brush, Spray };

// The common frame of BrushDab and SprayDab.
void LayDab(int32_t x, int32_t y, Grain grain) {
    // StrokeLine visits both ends of a segment, so the point where two segments join comes up
    // twice; without this test it could be painted twice.
    if (x == LastDabX && y == LastDabY) return;
    LastDabX = x, LastDabY = y;
    const BrushRecord* brush = ActiveBrushRecord();
    if (!brush || !ImageOpen(StrokeImage)) return;
    const ImageSlot& s = Img(StrokeImage);
    const uint16_t layer = s.CurrentLayer;
    const bool eraser = CurrentTool == ToolEraser && grain == Grain::Brush;
    const int32_t pressure = Pressure();
    const uint8_t p = PercentWeight(pressure);
    // Full pressure skips the scaling, and so does the eraser when it is set to ignore pressure.
    // The fade in Weigh applies in either case.
    const bool pressed = pressure < 100 && !(eraser && EraserIgnorePressure && grain == Grain::Brush);

    // The base colour and what varies per pixel.
    uint8_t base[3] = {StrokeColor.R, StrokeColor.G, StrokeColor.B};
    bool patternPixel = false, patternGrey = false;
    const PatternRecord* pattern = nullptr;
    if (!eraser) {
        switch (PaintMode) {
        case 2: patternPixel = true; break;
        case 3: patternGrey = true; break;
        case 4:
        case 5:
            // A colour is drawn from the gradient here only for spray and for tools above
            // ToolEraser. Otherwise the base stays StrokeColor and the gradient does not advance
            // in this dab.
            if (grain == Grain::Spray || CurrentTool > ToolEraser) {
                Pixel e;
                // A spent gradient ends the dab before a pixel is touched, and the distance does
                // not grow either.
                if (!NextGradientColor(e)) return;
                base[0] = e.R, base[1] = e.G, base[2] = e.B;
            }
            patternGrey = PaintMode == 5;
            break;
        case 6:
            if (grain == Grain::Brush) {
                // The dab uses the current random colour and then shifts it for the next one, so
                // the colour wanders along the stroke and stays uniform within a dab.
                base[0] = RandomColor.R, base[1] = RandomColor.G, base[2] = RandomColor.B;
                JitterColor(RandomColor.R, RandomColor.G, RandomColor.B);
            }
            break;
        default: break;
        }
        // Without a usable pattern the pointer stays null and the plain base colour is laid
        // instead.
        if (patternPixel || patternGrey) pattern = PaintPattern();
    }
    // The eraser on a layer above the first (not in an animation), or with Alt: transparency rises.
    const bool clearing = eraser && ((!s.IsAnimation && layer > 1) || AltKeyDown());

    // The brush is centred by halves rounded down: a width of 12 covers x - 6 to x + 5.
    const int32_t w = brush->Width, h = brush->Height, hw = w / 2, hh = h / 2;
    const int32_t x1 = x - hw, x2 = x1 + w - 1;
    Pixel* row = reinterpret_cast<Pixel*>(LayerRowBuffer);
    for (int32_t r = 0; r < h; ++r) {
        const int32_t py = y - hh + r;
        const uint8_t* bytes = brush->Coverage + int64_t(r) * w;
        ReadImageRow(StrokeImage, layer, x1, py, x2, row);
        for (int32_t j = 0; j < w; ++j) {
            const uint8_t b = bytes[j];
            if (b == 0) continue;
            Pixel& px = row[j];
            if (clearing) {
                // Clearing adds the raw coverage to the transparency, without pressure or fade,
                // and leaves the colour channels alone.
                px.T = uint8_t(std::min(255, px.T + b));
                continue;
            }
            int32_t c = b;
            // Halves the coverage and takes off a random 0 to 63 for each pixel. Coverage 255 ends
            // between 64 and 127, while coverage 100 starts from 50 and drops to nothing for draws
            // of 50 and up, which makes the grain.
            if (grain == Grain::Spray) c = std::max(c / 2 - PaintRandom(64), 0);
            c = Weigh(c, pressed, p);
            if (c == 0) continue;
            uint8_t r8 = base[0], g8 = base[1], b8 = base[2];
            if (pattern) {
                // The pattern is looked up by image position, not by position in the brush, so
                // overlapping dabs continue one unbroken texture.
                const uint8_t* pp = PatternAt(*pattern, x1 + j, py);
                if (patternPixel) {
                    r8 = pp[0], g8 = pp[1], b8 = pp[2];
                } else {
                    const int grey = (pp[0] + pp[1] + pp[2]) / 3;
                    r8 = uint8_t(r8 * grey / 256), g8 = uint8_t(g8 * grey / 256), b8 = uint8_t(b8 * grey / 256);
                }
            }
            Compose(px, r8, g8, b8, uint8_t(c));
        }
        WriteImageRow(StrokeImage, layer, x1, py, x2, row);
    }
    AddDistance();
}

// The white, fully transparent preset is the result wherever GetImagePixel does not fill in a
// pixel. This reads the layer itself and therefore does not see changes still waiting in the row
// buffer.
Pixel Neighbour(uint16_t layer, int32_t x, int32_t y) {
    Pixel p{255, 255, 255, 255};
    GetImagePixel(StrokeImage, layer, x, y, p);
    return p;
}

// A negative s darkens; the transparency is left as it is.
void Brighten(Pixel& p, int32_t s) {
    p.R = Clamp255(p.R + s), p.G = Clamp255(p.G + s), p.B = Clamp255(p.B + s);
}

}  // namespace

// ---------------------------------------------------------------- arithmetic

uint8_t Pull(uint8_t v, uint8_t t, uint8_t c) { return uint8_t(v + ProductTable[255 - c][int(t) - int(v) + 255]); }
uint8_t ScaleCoverage(uint8_t c, uint8_t p) { return ProductTable[255 - p][int(c) + 255]; }
// Turns a percentage into a weight of 0 to 255, rounding to the nearest with halves going down:
// 100 gives 255, 50 gives 127 and 10 gives 25.
uint8_t PercentWeight(int32_t v) { return Clamp255((255 * v + 49) / 100); }

// Returns 0 to n - 1. For n of 1 or less it returns 0 without drawing a number, which also avoids
// a remainder by zero.
int32_t PaintRandom(int32_t n) {
    if (n <= 1) return 0;
    return int32_t(g_random() % uint32_t(n));
}
void SeedPaintRandom(uint32_t seed) { g_random.seed(seed); }

// ---------------------------------------------------------------- strokes

void BeginStroke(uint16_t image) {
    StrokeImage = image;
    LastDabX = LastDabY = -1;
    StrokeStep = 0;
    StrokeDistance = 0;
    GradientIndex = 0;
    GradientDirection = 1;
}

// Bresenham's line in whole numbers, both ends included, so equal ends still give one point. From
// (0, 0) to (5, 2), d starts at -1 and the points are (0,0), (1,0), (2,1), (3,1), (4,2), (5,2).
// The 64-bit terms keep the doubled differences of far-apart points from overflowing.
void StrokeLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2, DabProc dab) {
    const int64_t dx = std::llabs(int64_t(x2) - x1), dy = std::llabs(int64_t(y2) - y1);
    const int32_t sx = x2 >= x1 ? 1 : -1, sy = y2 >= y1 ? 1 : -1;
    const bool alongX = dx >= dy;
    const int64_t n = (alongX ? dx : dy) + 1;
    int64_t d = alongX ? 2 * dy - dx : 2 * dx - dy;
    const int64_t straight = alongX ? 2 * dy : 2 * dx;
    const int64_t diagonal = alongX ? 2 * (dy - dx) : 2 * (dx - dy);
    const int32_t steps = Steps();
    int32_t x = x1, y = y1;
    for (int64_t i = 0; i < n; ++i) {
        // StrokeStep is not reset between segments, so the spacing runs on evenly through a curve
        // made of short lines. With 3 steps, dabs fall on counts 0, 4, 8 and so on.
        if (dab && (steps == 0 || StrokeStep % (steps + 1) == 0)) dab(x, y);
        if (d < 0) {
            d += straight;
            if (alongX) x += sx; else y += sy;
        } else {
            d += diagonal;
            x += sx;
            y += sy;
        }
        // The counter only feeds the spacing: it starts over rather than overflow.
        StrokeStep = StrokeStep == INT32_MAX ? 0 : StrokeStep + 1;
    }
}

void BrushDab(int32_t x, int32_t y) { LayDab(x, y, Grain::Brush); }

void SprayDab(int32_t x, int32_t y) {
    // Kind 2 is an ordinary brush dab at 10 percent pressure. LayDab reads the pressure from the
    // global, so it is swapped for the call and put back.
    if (SprayKind == 2) {
        const int16_t kept = BrushPressure;
        BrushPressure = 10;
        BrushDab(x, y);
        BrushPressure = kept;
        return;
    }
    LayDab(x, y, Grain::Spray);
}

// Applies one effect under the brush. The number in ActiveBrushFX selects both the record in
// BrushFXList and the case below; a record with a file name hands its pixels to the loaded library
// instead.
void BrushFXDab(int32_t x, int32_t y) {
    if (x == LastDabX && y == LastDabY) return;
    const BrushRecord* brush = ActiveBrushRecord();
    if (!brush || !ImageOpen(StrokeImage)) return;
    const int16_t type = ActiveBrushFX;
    if (type < 1 || type > BrushFXCount || !BrushFXList[type]) return;
    const bool library = !BrushFXList[type]->FileName.View().empty();
    uint8_t fg[3], bg[3];
    PaintColorBytes(fg, bg);
    Pixel k{fg[0], fg[1], fg[2], 0};
    // In mode 4 each dab uses up a gradient entry whichever effect is active, and a spent gradient
    // stops the effect.
    if (PaintMode == 4 && !NextGradientColor(k)) return;

    const ImageSlot& s = Img(StrokeImage);
    const uint16_t layer = s.CurrentLayer;
    const int32_t width = s.Width, height = s.Height;
    int32_t w = brush->Width, h = brush->Height;
    const bool smear = type == 15 && !library;
    // The brush's part laid: all of it, but for Smear only what its 256 x 256 work
    // area holds, taken around the brush's centre so that it stays under the pointer.
    int32_t ox = 0, oy = 0;
    if (smear) {
        if (!SmearBuffer) return;
        // A brush 300 wide skips 22 columns and keeps 256, so the part laid starts at x - 150 + 22
        // = x - 128.
        ox = std::max(w - SmearSide, 0) / 2, oy = std::max(h - SmearSide, 0) / 2;
        w = std::min(w, SmearSide), h = std::min(h, SmearSide);
    }
    const int32_t left = x - brush->Width / 2 + ox, top = y - brush->Height / 2 + oy;
    // Must be taken while LastDabX still holds the previous dab, which is why this function
    // updates the position only at its end.
    const bool firstDab = LastDabX == -1;
    const PatternRecord* pattern = type == 13 ? PaintPattern() : nullptr;
    // With the extra columns, row[0] and row[w + 1] are the outside neighbours, and row[j] belongs
    // to brush column j - 1.
    const int32_t x1 = left - 1, x2 = left + w;   // one pixel beyond the brush on each side
    Pixel* row = reinterpret_cast<Pixel*>(LayerRowBuffer);
    for (int32_t r = 0; r < h; ++r) {
        const int32_t py = top + r;
        const uint8_t* bytes = brush->Coverage + int64_t(r + oy) * brush->Width + ox;
        ReadImageRow(StrokeImage, layer, x1, py, x2, row);
        for (int32_t j = 1; j <= w; ++j) {
            const uint8_t c = bytes[j - 1];
            const int32_t px = left + j - 1;
            Pixel& p = row[j];
            if (smear) {
                // Smear collects its result in SmearBuffer and leaves the image untouched until
                // all rows are done, so each lookup under the previous dab sees the picture as it
                // was before this one.
                Pixel& out = SmearBuffer[int64_t(r) * SmearSide + (j - 1)];
                out = p;
                if (firstDab || c < 2) continue;
                // The same place of the brush under the previous dab.
                const Pixel q = Neighbour(layer, px - x + LastDabX, py - y + LastDabY);
                // Weakening the coverage by 16 keeps some of the pixel's own colour even at full
                // coverage, where 239 remains; coverage of 16 or less moves nothing.
                const uint8_t cs = uint8_t(std::max(0, c - 16));
                out.R = Pull(p.R, q.R, cs), out.G = Pull(p.G, q.G, cs), out.B = Pull(p.B, q.B, cs);
                continue;
            }
            if (c < 2) continue;
            if (library) {
                // The library gets the image position, the coverage and the pixel's bytes in
                // place; what it writes there reaches the layer with the row.
                if (g_libraryMain) g_libraryMain(px, py, c, reinterpret_cast<uint8_t*>(&p));
                continue;
            }
            const Pixel& lr = row[j - 1];
            const Pixel& rr = row[j + 1];
            switch (type) {
            case 1: {
                const int32_t sh = ((k.R + k.G + k.B) / 3) / 4;
                // Both neighbours lie in the rows above and below, never in the row held in the
                // buffer, whose write-back would undo a direct change. The upper row is already
                // written, and the lower one is read afterwards with the change in it.
                Pixel a = Neighbour(layer, px - 1, py - 1), b = Neighbour(layer, px + 1, py + 1);
                // An even mix with the paint colour; the coverage only decides whether the pixel
                // takes part.
                p.R = uint8_t((p.R + k.R) / 2), p.G = uint8_t((p.G + k.G) / 2), p.B = uint8_t((p.B + k.B) / 2);
                Brighten(a, sh);
                PutImagePixel(StrokeImage, layer, px - 1, py - 1, a);
                Brighten(b, -sh);
                PutImagePixel(StrokeImage, layer, px + 1, py + 1, b);
                break;
            }
            case 2: {
                const Pixel u = Neighbour(layer, px, py - 1), d = Neighbour(layer, px, py + 1);
                // The left neighbour and the one above already carry this dab's result, while the
                // right and lower ones are still old, so the blur runs on toward the lower right.
                p.R = uint8_t((lr.R + rr.R + u.R + d.R) / 4);
                p.G = uint8_t((lr.G + rr.G + u.G + d.G) / 4);
                p.B = uint8_t((lr.B + rr.B + u.B + d.B) / 4);
                if (!PenIgnoreAlpha) p.T = uint8_t((lr.T + rr.T + u.T + d.T) / 4);
                break;
            }
            case 3: {
                // One offset from -8 to 8 serves all three channels, so the noise varies
                // brightness more than hue.
                const int32_t n = PaintRandom(17) - 8;
                p.R = Pull(p.R, Clamp255(p.R + n), c);
                p.G = Pull(p.G, Clamp255(p.G + n), c);
                p.B = Pull(p.B, Clamp255(p.B + n), c);
                break;
            }
            case 4: {
                // Picks a pixel up to 2 away on each axis and keeps it inside the image. The inner
                // max stops the upper bound from falling below the lower one, which std::clamp
                // does not allow.
                const int32_t qx = std::clamp(px - 2 + PaintRandom(5), 0, std::max(width - 1, 0));
                const int32_t qy = std::clamp(py - 2 + PaintRandom(5), 0, std::max(height - 1, 0));
                const Pixel q = Neighbour(layer, qx, qy);
                p.R = Pull(p.R, q.R, c), p.G = Pull(p.G, q.G, c), p.B = Pull(p.B, q.B, c);
                break;
            }
            case 5: {
                const Pixel d = Neighbour(layer, px, py + 1);
                // Averaging with the pixel below but not the one above draws colour upward. Full
                // coverage then adds 7 to red and 3 to green, and blue gets nothing, which warms
                // the result.
                const int32_t mr = (p.R + lr.R + rr.R + d.R) / 4, mg = (p.G + lr.G + rr.G + d.G) / 4,
                              mb = (p.B + lr.B + rr.B + d.B) / 4;
                p.R = uint8_t(std::min(255, mr + c / 32));
                p.G = uint8_t(std::min(255, mg + c / 64));
                p.B = uint8_t(mb);
                break;
            }
            case 6: {
                // The pixel itself stays as it is; its brightness sets how strongly the two
                // diagonal neighbours are lightened and darkened, at most 15 levels.
                const int32_t sh = ((p.R + p.G + p.B) / 3) / 16;
                Pixel a = Neighbour(layer, px - 1, py - 1), b = Neighbour(layer, px + 1, py + 1);
                Brighten(a, sh);
                PutImagePixel(StrokeImage, layer, px - 1, py - 1, a);
                Brighten(b, -sh);
                PutImagePixel(StrokeImage, layer, px + 1, py + 1, b);
                break;
            }
            case 8:
                // The target is only 4 levels away, so the effect builds up over repeated dabs.
                p.R = Pull(p.R, uint8_t(std::min(255, p.R + 4)), c);
                p.G = Pull(p.G, uint8_t(std::min(255, p.G + 4)), c);
                p.B = Pull(p.B, uint8_t(std::min(255, p.B + 4)), c);
                break;
            case 9:
                p.R = Pull(p.R, uint8_t(std::max(0, p.R - 4)), c);
                p.G = Pull(p.G, uint8_t(std::max(0, p.G - 4)), c);
                p.B = Pull(p.B, uint8_t(std::max(0, p.B - 4)), c);
                break;
            case 11:
                // A channel below the foreground's rises by one level and any other falls by one,
                // whatever the coverage. This reads fg rather than k, so a gradient colour has no
                // influence here.
                p.R = Clamp255(p.R + (fg[0] > p.R ? 1 : -1));
                p.G = Clamp255(p.G + (fg[1] > p.G ? 1 : -1));
                p.B = Clamp255(p.B + (fg[2] > p.B ? 1 : -1));
                break;
            case 12: {
                // All channels are pulled toward the mean taken before the first of them changes.
                const uint8_t g = uint8_t((p.R + p.G + p.B) / 3);
                p.R = Pull(p.R, g, c), p.G = Pull(p.G, g, c), p.B = Pull(p.B, g, c);
                break;
            }
            case 13:
                if (pattern) {
                    const uint8_t* t = PatternAt(*pattern, px, py);
                    // Maps the pattern's brightness to -4 to 3: a mean of 128 leaves the pixel
                    // alone, darker spots darken it and lighter ones lighten it.
                    const int32_t v = ((t[0] + t[1] + t[2]) / 3) / 32 - 4;
                    p.R = Pull(p.R, Clamp255(p.R + v), c);
                    p.G = Pull(p.G, Clamp255(p.G + v), c);
                    p.B = Pull(p.B, Clamp255(p.B + v), c);
                }
                break;
            case 14:
                // Moves each channel toward the middle of its band of 32 levels: 100 lies in the
                // band from 96 and heads for 111.
                p.R = Pull(p.R, uint8_t(p.R / 32 * 32 + 15), c);
                p.G = Pull(p.G, uint8_t(p.G / 32 * 32 + 15), c);
                p.B = Pull(p.B, uint8_t(p.B / 32 * 32 + 15), c);
                break;
            default: break;   // the separators
            }
        }
        if (!smear) WriteImageRow(StrokeImage, layer, x1, py, x2, row);
    }
    if (smear)
        for (int32_t r = 0; r < h; ++r)
            WriteImageRow(StrokeImage, layer, left, top + r, left + w - 1, SmearBuffer + int64_t(r) * SmearSide);
    // Set only once the dab has been laid, so one given up earlier neither counts as the previous
    // position nor adds distance.
    LastDabX = x, LastDabY = y;
    AddDistance();
}

// An unknown setting gives null, which StrokeLine and SymmetricDab both accept by painting
// nothing.
DabProc ObjectDabProc() {
    switch (ObjectDrawWith) {
    case 1: return BrushDab;
    case 2: return BrushFXDab;
    case 3: return SprayDab;
    default: return nullptr;
    }
}

// Mirrors one offset into four dabs around the centre. With dx = 0 the left and right points
// coincide and follow each other directly, so the dab's own repeat test drops the second.
void SymmetricDab(int32_t cx, int32_t cy, int32_t dx, int32_t dy) {
    const DabProc dab = ObjectDabProc();
    if (!dab) return;
    dab(cx + dx, cy + dy);
    dab(cx - dx, cy + dy);
    dab(cx + dx, cy - dy);
    dab(cx - dx, cy - dy);
}

// ---------------------------------------------------------------- colour sources

void BuildGradientTable() {
    const GradientRecord* g = CurrentGradient();
    if (!g) return;
    const int32_t points = Points();
    const double scale = double(points - 1) / 100.0;
    const int stops = std::clamp<int>(g->StopCount, 0, MaxGradientStops);
    for (int i = 0; i + 1 < stops; ++i) {
        const GradientStop& a = g->Stops[i];
        const GradientStop& b = g->Stops[i + 1];
        const int32_t s = NearestInt(a.Position * scale), e = NearestInt(b.Position * scale);
        const uint8_t ca[4] = {a.Red, a.Green, a.Blue, a.Transparency};
        const uint8_t cb[4] = {b.Red, b.Green, b.Blue, b.Transparency};
        for (int32_t k = std::max(s, 0); k <= std::min(e, points - 1); ++k) {
            uint8_t out[4];
            for (int c = 0; c < 4; ++c)
                out[c] = ColorByte(NearestInt(ca[c] + double(k - s) * (cb[c] - ca[c]) / double(e - s + 1)));
            GradientTable[k] = Pixel{out[0], out[1], out[2], out[3]};
        }
    }
}

bool NextGradientColor(Pixel& colour) {
    const int32_t last = Points() - 1;
    // Without cycling the index stays past the end, so this refuses further calls until
    // BeginStroke resets it. It also catches an index left too high when GradientPoints is
    // lowered.
    if (GradientIndex < 0 || GradientIndex > last) return false;
    colour = GradientTable[GradientIndex];
    switch (GradientCycling) {
    case 3:
        if (GradientDirection == 2) {
            // The way back turns at entry 1, so entry 0 is used only at the start of a stroke.
            if (--GradientIndex <= 1) GradientDirection = 1;
        } else {
            if (++GradientIndex >= last) GradientDirection = 2;
        }
        return true;
    case 2:
        if (++GradientIndex > last) GradientIndex = 0;
        return true;
    default:
        // "none": the dab that took the last entry and every later one paint nothing.
        return ++GradientIndex <= last;
    }
}

// Moves each channel by -1, 0 or 1 independently, stopping at 0 and 255.
void JitterColor(uint8_t& r, uint8_t& g, uint8_t& b) {
    r = Clamp255(r + PaintRandom(3) - 1);
    g = Clamp255(g + PaintRandom(3) - 1);
    b = Clamp255(b + PaintRandom(3) - 1);
}

// ---------------------------------------------------------------- libraries

void ResetBrushFXList() {
    static const char* const names[BuiltinBrushFX] = {
        "Brush FX", "Sponge", "Noise", "Diffuse", "Fire", "Bevel", "", "Lighten",
        "Darken", "", "Colorize", "Monochrome", "Texturize", "Posterize", "Smear"};
    for (int i = 1; i <= BrushFXCount; ++i) {
        delete BrushFXList[i];
        BrushFXList[i] = nullptr;
    }
    BrushFXCount = 0;
    for (int i = 0; i < BuiltinBrushFX; ++i) {
        BrushFXRecord* b = new BrushFXRecord{};
        b->Name.Set(names[i]);
        BrushFXList[++BrushFXCount] = b;
    }
}

ShortString PluginPath(std::string_view fileName) {
    // The folder and the name are joined as they stand, so Plugins has to end with its own
    // separator.
    std::string path = Plugins.Str();
    path.append(fileName);
    // A bare name would go to the system's library search.
    if (path.find_first_of("\\/:") == std::string::npos) path.insert(0, ".\\");
    return ShortString(path);
}

// The previous library is released first, so after a failure none is loaded. An empty name just
// unloads and counts as success.
bool LoadBrushFX(std::string_view dllName) {
    FreeBrushFX();
    if (dllName.empty()) return true;
    const std::string path = PluginPath(dllName).Str();
    HMODULE library = LoadPluginLibrary(path.c_str());
    if (!library) {
        ShowMessage("There was an error loading library \"" + std::string(dllName) + "\"");
        return false;
    }
    void* main = GetPluginProc(library, "PluginMain");
    if (!main) {
        // Nothing of it is used: the library does not stay loaded.
        FreePluginLibrary(library);
        ShowMessage("This library has incorrect format.");
        return false;
    }
    g_library = library;
    g_libraryMain = reinterpret_cast<BrushFXMainType>(main);
    return true;
}

void FreeBrushFX() {
    if (g_library) FreePluginLibrary(g_library);
    // Both are cleared together, so BrushFXDab cannot call into a library that is gone and a
    // second call here does nothing.
    g_library = nullptr;
    g_libraryMain = nullptr;
}

bool BrushFXLoaded() { return g_libraryMain != nullptr; }

// Keeps a buffer that already exists, so repeated calls are harmless; false means there was no
// memory, and Smear then paints nothing.
bool AllocSmearBuffer() {
    if (!SmearBuffer) SmearBuffer = static_cast<Pixel*>(std::calloc(size_t(SmearSide) * SmearSide, sizeof(Pixel)));
    return SmearBuffer != nullptr;
}

void FreeSmearBuffer() {
    std::free(SmearBuffer);
    // The null lets BrushFXDab see that the buffer is gone and AllocSmearBuffer create a new one.
    SmearBuffer = nullptr;
}
