// The fill can and the magic wand: one scanline seed fill over the layer's rectangle.
//
// Every pixel carries marks for the running fill: within reach of the seed colour
// (found when its row is first read), taken (written or selected by this fill) and
// queued (pushed as a seed). A taken pixel never matches again and a queued one is
// never pushed again, so each pixel is taken at most once, the fill ends by itself
// whatever the selection or the tolerance does to the writes, and the seed stack
// never holds more entries than the layer has pixels.
#include "paint/fill.h"

#include <immintrin.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/strip.h"
#include "image/compose.h"
#include "image/slots.h"
#include "image/undo.h"
#include "image/view.h"
#include "paint/colour.h"
#include "paint/toolopts.h"
#include "paint/tools.h"

namespace {

constexpr uint8_t MarkTaken = 1, MarkQueued = 2, MarkMatches = 4;

// The state of the running fill; Active only inside FloodFillAt.
struct FillRun {
    bool Active = false;
    bool Wand = false;
    uint16_t Image = 0, Layer = 0;
    int32_t XMin = 0, YMin = 0, XMax = -1, YMax = -1;   // the layer's rectangle in image coordinates
    int32_t Width = 0;
    Pixel Seed{}, Colour{};
    uint16_t Fuzziness = 0;
    bool PushAbove = true, PushBelow = true;
    std::vector<uint8_t> Marks;                          // one per pixel of the layer rectangle
    std::vector<uint8_t> RowRead;                        // per row: its match marks are there
    std::vector<Pixel> Row;                              // one layer row while it is read
    std::vector<uint8_t> Levels;                         // its selection levels (the wand)
    std::vector<uint32_t> Stack;                         // seeds: layer column | layer row << 16
};
FillRun g_fill;

bool Inside(int32_t x, int32_t y) {
    return x >= g_fill.XMin && x <= g_fill.XMax && y >= g_fill.YMin && y <= g_fill.YMax;
}
uint8_t& MarkAt(int32_t x, int32_t y) {
    return g_fill.Marks[size_t(y - g_fill.YMin) * size_t(g_fill.Width) + size_t(x - g_fill.XMin)];
}

// The largest sum of the channel differences (|dR| + |dG| + |dB|, and |dT| unless the
// alpha option leaves it out) whose ColorDistance is within the fuzziness: the
// distance divides that sum by 3 or 4, rounding down.
int32_t SumLimit() {
    return FillIgnoreAlpha ? 3 * int32_t(g_fill.Fuzziness) + 2 : 4 * int32_t(g_fill.Fuzziness) + 3;
}

// MarkMatches on each of the count pixels within reach of the seed colour and, for the
// wand, not selected already (levels[i] 0); eight pixels a step where the processor
// has AVX2, the byte differences of each pixel summed in its 32-bit lane. Returns how
// many pixels it did.
__attribute__((target("avx2"))) int32_t MatchSteps8(const Pixel* row, int32_t count, const uint8_t* levels,
                                                   uint8_t* marks) {
    int32_t seed;
    std::memcpy(&seed, &g_fill.Seed, 4);
    const __m256i s = _mm256_set1_epi32(seed);
    const __m256i keep = _mm256_set1_epi32(FillIgnoreAlpha ? 0x00FFFFFF : -1);
    const __m256i limit = _mm256_set1_epi32(SumLimit());
    const __m256i ones8 = _mm256_set1_epi8(1), ones16 = _mm256_set1_epi16(1);
    const __m256i mark = _mm256_set1_epi32(MarkMatches);
    // Byte 0 of each 32-bit lane into the low four bytes of its 128-bit half.
    const __m256i gather = _mm256_setr_epi8(0, 4, 8, 12, -128, -128, -128, -128, -128, -128, -128, -128, -128, -128,
                                            -128, -128, 0, 4, 8, 12, -128, -128, -128, -128, -128, -128, -128, -128,
                                            -128, -128, -128, -128);
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row + i));
        const __m256i d = _mm256_and_si256(_mm256_or_si256(_mm256_subs_epu8(v, s), _mm256_subs_epu8(s, v)), keep);
        const __m256i sum = _mm256_madd_epi16(_mm256_maddubs_epi16(d, ones8), ones16);
        const __m256i near = _mm256_shuffle_epi8(_mm256_andnot_si256(_mm256_cmpgt_epi32(sum, limit), mark), gather);
        uint64_t bytes =
            uint32_t(_mm256_extract_epi32(near, 0)) | uint64_t(uint32_t(_mm256_extract_epi32(near, 4))) << 32;
        if (levels) {
            const __m128i clear = _mm_cmpeq_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(levels + i)),
                                                 _mm_setzero_si128());
            bytes &= uint64_t(_mm_cvtsi128_si64(clear));
        }
        uint64_t m;
        std::memcpy(&m, marks + i, 8);
        m |= bytes;
        std::memcpy(marks + i, &m, 8);
    }
    return i;
}

void MatchRow(const Pixel* row, int32_t count, const uint8_t* levels, uint8_t* marks) {
    int32_t i = CpuHasAvx2() ? MatchSteps8(row, count, levels, marks) : 0;
    for (; i < count; ++i)
        if (ColorDistance(row[i], g_fill.Seed) <= g_fill.Fuzziness && (!levels || levels[i] == 0))
            marks[i] |= MarkMatches;
}

// Reads a row the first time the fill reaches it and marks the pixels within reach
// of the seed colour. Only pixels the fill takes change while it runs, and a taken
// pixel never matches again, so what the row held at first stays the answer.
void ReadFillRow(int32_t y) {
    const size_t r = size_t(y - g_fill.YMin);
    if (g_fill.RowRead[r]) return;
    g_fill.RowRead[r] = 1;
    const int32_t w = g_fill.Width;
    Pixel* row = g_fill.Row.data();
    if (Img(g_fill.Image).EditTarget == 2) {
        // The selection's levels are read as single pixels give them (white beside the mask).
        for (int32_t i = 0; i < w; ++i) {
            row[i] = Pixel{255, 255, 255, 0};
            GetImagePixel(g_fill.Image, g_fill.Layer, g_fill.XMin + i, y, row[i]);
        }
    } else {
        ReadImageRow(g_fill.Image, g_fill.Layer, g_fill.XMin, y, g_fill.XMax, row);
    }
    // The wand never takes a pixel that is selected already.
    uint8_t* levels = g_fill.Levels.data();
    if (g_fill.Wand) ReadSelectionRow(g_fill.Image, g_fill.XMin, y, g_fill.XMax, levels);
    MatchRow(row, w, g_fill.Wand ? levels : nullptr, &g_fill.Marks[r * size_t(w)]);
}

// Within reach of the seed colour and not yet taken.
inline bool Free(uint8_t mark) { return (mark & (MarkMatches | MarkTaken)) == MarkMatches; }

// The marks of a row of the layer rectangle, read first; none outside the rectangle.
uint8_t* MarkRow(int32_t y) {
    if (y < g_fill.YMin || y > g_fill.YMax) return nullptr;
    ReadFillRow(y);
    return &g_fill.Marks[size_t(y - g_fill.YMin) * size_t(g_fill.Width)];
}

// The pixels above and below column i of the run being walked on row y: the first
// matching pixel of each run of neighbours is pushed (below before above).
inline void Neighbours(const uint8_t* above, const uint8_t* below, int32_t i, int32_t y, bool& pushAbove,
                       bool& pushBelow) {
    if (below && Free(below[i])) {
        if (pushBelow) {
            PushFillSeed(g_fill.XMin + i, y + 1);
            pushBelow = false;
        }
    } else {
        pushBelow = true;
    }
    if (above && Free(above[i])) {
        if (pushAbove) {
            PushFillSeed(g_fill.XMin + i, y - 1);
            pushAbove = false;
        }
    } else {
        pushAbove = true;
    }
}

// Eight marks as one word, and whether all of them or none of them are free.
constexpr uint64_t Bytes8 = 0x0101010101010101ull;
inline uint64_t MarkWord(const uint8_t* p) {
    uint64_t m;
    std::memcpy(&m, p, 8);
    return m;
}
inline bool AllFree(uint64_t m) { return (m & (Bytes8 * (MarkMatches | MarkTaken))) == Bytes8 * MarkMatches; }
inline bool NoneFree(uint64_t m) {
    const uint64_t x = (m & (Bytes8 * (MarkMatches | MarkTaken))) ^ (Bytes8 * MarkMatches);   // 0 where free
    return ((x - Bytes8) & ~x & (Bytes8 * 0x80)) == 0;
}

// Whether eight neighbours from column at push no seed, walked in either direction
// with the flag as it is: all free while the flag is already clear, or none free (or
// no row there); after is the flag they leave.
inline bool Quiet(const uint8_t* n, int32_t at, bool flag, bool& after) {
    if (!n) {
        after = true;
        return true;
    }
    const uint64_t m = MarkWord(n + at);
    if (AllFree(m)) {
        after = false;
        return !flag;
    }
    after = true;
    return NoneFree(m);
}

// One popped seed: the walk to the left from it (the seed itself is not tested, so
// the clicked pixel is always taken), then to the right, each run filled. Where eight
// pixels of the run in a row push nothing (the wide inside of an area) they are passed
// at once; everywhere else the walk goes pixel by pixel.
void WalkRun(int32_t sx, int32_t sy) {
    const uint8_t* row = MarkRow(sy);
    const uint8_t* above = MarkRow(sy - 1);
    const uint8_t* below = MarkRow(sy + 1);
    const int32_t w = g_fill.Width, start = sx - g_fill.XMin;
    bool pushAbove = g_fill.PushAbove, pushBelow = g_fill.PushBelow;
    // Eight pixels of the run from column at that push nothing: the flags they leave.
    auto passEight = [&](int32_t at) {
        bool a, b;
        if (!AllFree(MarkWord(row + at)) || !Quiet(below, at, pushBelow, b) || !Quiet(above, at, pushAbove, a))
            return false;
        pushAbove = a, pushBelow = b;
        return true;
    };
    Neighbours(above, below, start, sy, pushAbove, pushBelow);
    int32_t i = start - 1;
    while (i >= 0 && Free(row[i])) {
        if (i >= 7 && passEight(i - 7)) {
            i -= 8;
            continue;
        }
        Neighbours(above, below, i, sy, pushAbove, pushBelow);
        --i;
    }
    FillSpan(sx, g_fill.XMin + i + 1, sy);
    i = start + 1;
    if (i < w && Free(row[i])) {
        pushAbove = pushBelow = true;
        while (i < w && Free(row[i])) {
            if (i + 8 <= w && passEight(i)) {
                i += 8;
                continue;
            }
            Neighbours(above, below, i, sy, pushAbove, pushBelow);
            ++i;
        }
        FillSpan(sx + 1, g_fill.XMin + i - 1, sy);
    }
    g_fill.PushAbove = pushAbove, g_fill.PushBelow = pushBelow;
}

// The image's selection, made first when it has none: the image's size at 0, 0, every level 0.
void EnsureSelection(uint16_t image) {
    ImageSlot& s = Img(image);
    if (s.HasSelection && s.SelectionBlock != 0) return;
    BlockHandle old = s.SelectionBlock;
    if (old != 0) FreeBlock(old);
    BlockHandle b = 0;
    AllocBlock(b, int32_t(int64_t(s.Width) * s.Height));
    s.SelectionBlock = b;
    s.SelectionWidth = s.Width, s.SelectionHeight = s.Height;
    s.SelectionX = 0, s.SelectionY = 0;
    s.HasSelection = 1;
    ModifySelectionRect(image, 0, 0, s.Width - 1, s.Height - 1, 0, 1);
}

void EndRun() {
    g_fill.Active = false;
    std::vector<uint8_t>().swap(g_fill.Marks);
    std::vector<uint8_t>().swap(g_fill.RowRead);
    std::vector<uint8_t>().swap(g_fill.Levels);
    std::vector<Pixel>().swap(g_fill.Row);
    std::vector<uint32_t>().swap(g_fill.Stack);
}

}  // namespace

uint16_t ColorDistance(const Pixel& a, const Pixel& b) {
    const int rgb = std::abs(a.R - b.R) + std::abs(a.G - b.G) + std::abs(a.B - b.B);
    if (FillIgnoreAlpha) return uint16_t(rgb / 3);
    return uint16_t((rgb + std::abs(a.T - b.T)) / 4);
}

void PushFillSeed(int32_t x, int32_t y) {
    if (!g_fill.Active || !Inside(x, y)) return;
    uint8_t& m = MarkAt(x, y);
    if (m & (MarkQueued | MarkTaken)) return;   // its run is already on its way
    m |= MarkQueued;
    g_fill.Stack.push_back(uint32_t(x - g_fill.XMin) | uint32_t(y - g_fill.YMin) << 16);
}

bool PopFillSeed(int32_t& x, int32_t& y) {
    if (!g_fill.Active || g_fill.Stack.empty()) return false;
    const uint32_t v = g_fill.Stack.back();
    g_fill.Stack.pop_back();
    x = g_fill.XMin + int32_t(v & 0xFFFF);
    y = g_fill.YMin + int32_t(v >> 16);
    return true;
}

void FillSpan(int32_t x1, int32_t x2, int32_t y) {
    if (!g_fill.Active) return;
    if (x1 > x2) std::swap(x1, x2);
    if (y < g_fill.YMin || y > g_fill.YMax) return;
    x1 = std::max(x1, g_fill.XMin);
    x2 = std::min(x2, g_fill.XMax);
    if (x1 > x2) return;
    if (g_fill.Wand) {
        EnsureSelection(g_fill.Image);
        for (int32_t x = x1; x <= x2; ++x) {
            AddSelectionPixel(g_fill.Image, x, y, 255);
            MarkAt(x, y) |= MarkTaken;
        }
        return;
    }
    // Each stretch of pixels not yet taken goes in one row write, which weighs the
    // selection and the channel lock per column as single writes would; a pixel is
    // written once, since a second write would weigh a partial selection level in again.
    Pixel* row = g_fill.Row.data();
    uint8_t* marks = &MarkAt(g_fill.XMin, y);   // the row's marks, by layer column
    for (int32_t i = x1 - g_fill.XMin, last = x2 - g_fill.XMin; i <= last;) {
        if (marks[i] & MarkTaken) {
            ++i;
            continue;
        }
        // Eight marks a word while none of them is taken, then one by one.
        constexpr uint64_t Taken8 = 0x0101010101010101ull * MarkTaken;
        int32_t end = i;
        for (uint64_t m; end + 8 <= last + 1; end += 8) {
            std::memcpy(&m, marks + end, 8);
            if (m & Taken8) break;
            m |= Taken8;
            std::memcpy(marks + end, &m, 8);
        }
        while (end <= last && !(marks[end] & MarkTaken)) marks[end++] |= MarkTaken;
        std::fill(row, row + (end - i), g_fill.Colour);
        WriteImageRow(g_fill.Image, g_fill.Layer, g_fill.XMin + i, y, g_fill.XMin + end - 1, row);
        i = end;
    }
}

void FloodFillAt(uint16_t image, uint16_t layer, int32_t px, int32_t py) {
    if (FillKind != 1 && FillKind != 2) return;
    if (!ImageOpen(image) || g_fill.Active) return;
    ImageSlot& s = Img(image);
    if (layer < 1 || layer > s.LayerCount || layer > kMaxLayers) return;
    const LayerRecord& l = s.Layer(layer);
    const int32_t lw = l.Width, lh = l.Height;
    if (lw < 1 || lh < 1 || lw > MaxImageSide || lh > MaxImageSide) return;
    int32_t x = px, y = py;
    ScreenToImage(image, x, y);
    const int32_t xmin = l.X, ymin = l.Y;
    if (int64_t(x) < xmin || int64_t(x) > int64_t(xmin) + lw - 1 || int64_t(y) < ymin ||
        int64_t(y) > int64_t(ymin) + lh - 1)
        return;

    // A mask or selection that is not there has nothing to read or to write.
    if ((s.EditTarget == 1 && !(l.HasMask == 1 && l.MaskBlock != 0)) ||
        (s.EditTarget == 2 && !(s.HasSelection && s.SelectionBlock != 0)))
        return;
    const bool wand = FillKind == 2;
    Pixel seed{255, 255, 255, 0};
    GetImagePixel(image, layer, x, y, seed);
    uint8_t fg[3], bg[3];
    PaintColorBytes(fg, bg);
    const Pixel colour{fg[0], fg[1], fg[2], 0};
    if (!wand) {
        if (seed.R == colour.R && seed.G == colour.G && seed.B == colour.B && seed.T == colour.T) return;
        SaveUndoRect(image, layer, xmin, ymin, xmin + lw - 1, ymin + lh - 1, "fill");
    }

    g_fill.Active = true;
    g_fill.Wand = wand;
    g_fill.Image = image, g_fill.Layer = layer;
    g_fill.XMin = xmin, g_fill.YMin = ymin, g_fill.XMax = xmin + lw - 1, g_fill.YMax = ymin + lh - 1;
    g_fill.Width = lw;
    g_fill.Seed = seed, g_fill.Colour = colour;
    g_fill.Fuzziness = uint16_t(std::clamp<int32_t>(FillFuzziness, 0, 64));
    g_fill.Marks.assign(size_t(lw) * size_t(lh), 0);
    g_fill.RowRead.assign(size_t(lh), 0);
    g_fill.Row.assign(size_t(lw), Pixel{});
    g_fill.Levels.assign(size_t(lw), 0);
    g_fill.Stack.clear();

    BeginProgress("Filling");
    PushFillSeed(x, y);
    int32_t sx, sy;
    for (;;) {
        g_fill.PushAbove = g_fill.PushBelow = true;
        if (KeyPressed()) break;   // the key stays for the main loop; the seeds left go
        if (!PopFillSeed(sx, sy)) break;
        // A seed whose run another run has taken meanwhile has nothing left to give.
        // (The clicked pixel is never taken when it is popped: the wand selects it again.)
        if (MarkAt(sx, sy) & MarkTaken) continue;
        WalkRun(sx, sy);
    }
    EndRun();
    EndProgress();
    s.Changed = 1;
    MarkImageStateChanged();
    InvalidateImage(image);
    RenderImage(image);
}
