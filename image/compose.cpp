// The compositor: one pending rectangle per image, composited slice by slice from
// the idle hook, or at once behind a progress strip. Rows are read straight out of
// the layer, mask and selection blocks (with EditTarget 0 semantics: columns outside
// a layer read as clear), blended through the weights of the blending tables and
// converted into the view with the installed per-depth run routine.
#include "image/compose.h"

#include <immintrin.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>
#include "gui/display.h"
#include "gui/hint.h"
#include "gui/input.h"
#include "gui/memblock.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "image/blendtab.h"
#include "image/slots.h"

DirtyRegion DirtyRegions[kMaxImages + 1];
int16_t RowsPerSlice = 64;
uint8_t RedrawWhenRendered = 1;
uint8_t RenderToMemory = 0;
BlockHandle RenderBuffer = 0;
uint8_t InvalidateAccepted = 0;
uint8_t BusyMarkerShown = 0;
int32_t RenderTicks = 0;
int32_t RenderedPixels = 0;
uint8_t ChessboardColor1[4] = {192, 192, 192, 0};
uint8_t ChessboardColor2[4] = {128, 128, 128, 0};
uint8_t SelectionOutlineColor[4] = {255, 255, 255, 0};
uint8_t OnionSkin = 0;
int16_t OnionFramesBefore = 1;
int16_t OnionFramesAfter = 0;
int16_t OnionTransparency = 25;
int32_t ComposeVectorStep = CpuHasAvx512Bw() ? 16 : CpuHasAvx2() ? 8 : 4;
int16_t ImageBackground = 1;
uint8_t ImageBackgroundColor1[4] = {0, 0, 0, 0};
uint8_t ImageBackgroundColor2[4] = {0, 0, 0, 0};

namespace {

constexpr int32_t MaxRow = 4096;   // the widest row an image can have

alignas(16) uint8_t g_composite[MaxRow * 4];
alignas(16) uint8_t g_backA[MaxRow * 4];
alignas(16) uint8_t g_backB[MaxRow * 4];
alignas(16) uint8_t g_layerRow[MaxRow * 4];
uint8_t g_selRows[3][MaxRow + 2];
int32_t g_bevel[MaxRow + 2];
alignas(16) uint8_t g_shadowRow[MaxRow * 4];
uint32_t g_composePass = 0;        // counts ComposeRows calls: a layer's shadow is taken afresh in each
uint16_t g_memoryImage = 0;        // the one image RenderImage composites while RenderToMemory is 1

bool ValidImage(uint16_t image) { return image >= 1 && image <= kMaxImages; }

uint8_t Clamp255(int32_t v) { return uint8_t(std::clamp(v, 0, 255)); }

// count bytes of block h from offset, or none when they do not all lie inside it.
uint8_t* BlockAt(BlockHandle h, int64_t offset, int64_t count) {
    if (h < 1 || h > MaxBlocks) return nullptr;
    const BlockEntry& e = BlockTable[h];
    if (!e.inUse || !e.memory || offset < 0 || count < 0 || offset + count > int64_t(e.size)) return nullptr;
    return static_cast<uint8_t*>(e.memory) + offset;
}

// The columns x1..x2 of image row y that a w x h grid placed at (gx, gy) covers, as
// positions i1..i2 of the span and the address of the first covered cell in block h
// (bpp bytes a cell). False when the row misses the grid or the block is short.
bool GridSpan(BlockHandle h, int32_t gx, int32_t gy, int32_t w, int32_t hgt, int bpp, int32_t x1, int32_t x2,
              int32_t y, int32_t& i1, int32_t& i2, const uint8_t*& src) {
    if (w <= 0 || hgt <= 0) return false;
    const int64_t row = int64_t(y) - gy;
    if (row < 0 || row >= hgt) return false;
    const int64_t c1 = std::max<int64_t>(x1, gx), c2 = std::min<int64_t>(x2, int64_t(gx) + w - 1);
    if (c2 < c1) return false;
    src = BlockAt(h, (row * w + (c1 - gx)) * bpp, (c2 - c1 + 1) * bpp);
    if (!src) return false;
    i1 = int32_t(c1 - x1);
    i2 = int32_t(c2 - x1);
    return true;
}

// Selection levels of image row y over columns x1..x1 + count - 1 into dest; 0 outside.
void ReadLevels(const ImageSlot& s, int32_t x1, int32_t y, int32_t count, uint8_t* dest) {
    std::memset(dest, 0, size_t(count));
    int32_t i1, i2;
    const uint8_t* src;
    if (GridSpan(s.SelectionBlock, s.SelectionX, s.SelectionY, s.SelectionWidth, s.SelectionHeight, 1, x1,
                 x1 + count - 1, y, i1, i2, src))
        std::memcpy(dest + i1, src, size_t(i2 - i1 + 1));
}

// The transparency of a layer pixel at an image point; 255 outside the layer.
uint8_t LayerT(const LayerRecord& l, int64_t x, int32_t y) {
    if (x < l.X || x > int64_t(l.X) + l.Width - 1 || y < l.Y || int64_t(y) > int64_t(l.Y) + l.Height - 1) return 255;
    const uint8_t* p = BlockAt(l.PixelBlock, ((int64_t(y) - l.Y) * l.Width + (x - l.X)) * 4 + 3, 1);
    return p ? *p : 255;
}

// Asks for the cache lines of count bytes from p (a row the next pass reads), so that
// they arrive from memory while this row is composited.
void PrefetchSpan(const uint8_t* p, int64_t count) {
    for (int64_t k = 0; k < count; k += 64) _mm_prefetch(reinterpret_cast<const char*>(p + k), _MM_HINT_T0);
}

// ---- the per-pixel steps ----
// The alpha step mixes C + round(w x (P - C) / 255) in 16-bit lanes as
// round((w x P + (255 - w) x C) / 255): the same value, since 255 x C divides evenly,
// and a lane of weight 0 keeps C (the T lanes get weight 0, so the composite's T
// passes through). round(x / 255) for 0 <= x <= 65025 is the high half of
// (x + 128) x 257, exact over that range (no halves occur). The weight of a pixel is
// 255 - T, then scaled by the mask byte and by the layer's opacity with the same
// rounding: the values the transparency and product tables hold.
// Each width has one loop per combination of mask, opacity below 255 and output to
// memory, so that no test of them is left inside the loop. Each step also asks for
// the same place of ahead (the layer's next row), which the next row's pass reads.

inline __m128i RoundDiv255(__m128i x) {
    return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}
inline __m128i MixLanes(__m128i c, __m128i p, __m128i w) {
    const __m128i v = _mm_sub_epi16(_mm_set1_epi16(255), w);
    return RoundDiv255(_mm_add_epi16(_mm_mullo_epi16(w, p), _mm_mullo_epi16(v, c)));
}
// The weights 255 - T of the two pixels of 16-bit lanes in their R, G, B lanes, 0 in the T lanes.
inline __m128i OpacityLanes(__m128i v) {
    const __m128i t = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
    return _mm_sub_epi16(_mm_set_epi16(0, 255, 255, 255, 0, 255, 255, 255),
                         _mm_and_si128(t, _mm_set_epi16(0, -1, -1, -1, 0, -1, -1, -1)));
}

// Four pixels a step (SSE2); returns how many pixels it did.
template <bool Masked, bool Scaled, bool ToMemory>
int32_t AlphaSteps4(uint8_t* c, const uint8_t* p, const uint8_t* mask, int32_t count, uint8_t o,
                    const uint8_t* ahead) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i ov = _mm_set1_epi16(o);
    const __m128i allT = _mm_set1_epi32(int32_t(0xFF000000u));
    const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 4 <= count; i += 4) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 4 * i), _MM_HINT_T0);
        const __m128i pv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 4 * i));
        const __m128i pt = _mm_and_si128(pv, allT);
        const __m128i clear = _mm_cmpeq_epi32(pt, allT);
        if (_mm_movemask_epi8(clear) == 0xFFFF) continue;   // four clear pixels change nothing
        __m128i* out = reinterpret_cast<__m128i*>(c + 4 * i);
        const __m128i cv = _mm_loadu_si128(out);
        if (!Masked && !Scaled && _mm_movemask_epi8(_mm_cmpeq_epi32(pt, zero)) == 0xFFFF) {
            // Four opaque pixels at full opacity: the weight is 255, the colour is the layer's.
            const __m128i keep = ToMemory ? zero : _mm_and_si128(cv, allT);
            _mm_storeu_si128(out, _mm_or_si128(_mm_and_si128(pv, rgb), keep));
            continue;
        }
        const __m128i pl = _mm_unpacklo_epi8(pv, zero), ph = _mm_unpackhi_epi8(pv, zero);
        const __m128i cl = _mm_unpacklo_epi8(cv, zero), chh = _mm_unpackhi_epi8(cv, zero);
        __m128i al = OpacityLanes(pl), ah = OpacityLanes(ph);
        if (Masked) {
            int32_t m4;
            std::memcpy(&m4, mask + i, 4);
            const __m128i m16 = _mm_unpacklo_epi8(_mm_cvtsi32_si128(m4), zero);
            const __m128i m2 = _mm_unpacklo_epi16(m16, m16);
            al = RoundDiv255(_mm_mullo_epi16(al, _mm_unpacklo_epi32(m2, m2)));
            ah = RoundDiv255(_mm_mullo_epi16(ah, _mm_unpackhi_epi32(m2, m2)));
        }
        if (Scaled) {
            al = RoundDiv255(_mm_mullo_epi16(al, ov));
            ah = RoundDiv255(_mm_mullo_epi16(ah, ov));
        }
        __m128i r = _mm_packus_epi16(MixLanes(cl, pl, al), MixLanes(chh, ph, ah));
        // In memory the composite's T becomes 0 under every pixel that is not clear.
        if (ToMemory) r = _mm_andnot_si128(_mm_andnot_si128(clear, allT), r);
        _mm_storeu_si128(out, r);
    }
    return i;
}

// Eight pixels a step where the processor has AVX2.
#define VX_AVX2 __attribute__((target("avx2")))
VX_AVX2 inline __m256i RoundDiv255x(__m256i x, __m256i half, __m256i m257) {
    return _mm256_mulhi_epu16(_mm256_add_epi16(x, half), m257);
}

template <bool Masked, bool Scaled, bool ToMemory>
VX_AVX2 int32_t AlphaSteps8(uint8_t* c, const uint8_t* p, const uint8_t* mask, int32_t count, uint8_t o,
                            const uint8_t* ahead) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i ov = _mm256_set1_epi16(o);
    const __m256i full = _mm256_set1_epi16(255), half = _mm256_set1_epi16(128), m257 = _mm256_set1_epi16(257);
    const __m256i rgbFull = _mm256_set1_epi64x(0x000000FF00FF00FFll);   // 255 in R, G, B lanes, 0 in T
    const __m256i allT = _mm256_set1_epi32(int32_t(0xFF000000u));
    const __m256i rgb = _mm256_set1_epi32(0x00FFFFFF);
    // Byte shuffles within each 128-bit lane: a pixel's T byte into its R, G, B lanes,
    // for the pixels that unpacklo (low) and unpackhi (high) widen.
    const __m256i tLow = _mm256_setr_epi32(int32_t(0x80038003), int32_t(0x80808003), int32_t(0x80078007),
                                           int32_t(0x80808007), int32_t(0x80038003), int32_t(0x80808003),
                                           int32_t(0x80078007), int32_t(0x80808007));
    const __m256i tHigh = _mm256_setr_epi32(int32_t(0x800B800B), int32_t(0x8080800B), int32_t(0x800F800F),
                                            int32_t(0x8080800F), int32_t(0x800B800B), int32_t(0x8080800B),
                                            int32_t(0x800F800F), int32_t(0x8080800F));
    auto mix = [&](__m256i cc, __m256i pp, __m256i w) VX_AVX2 {
        const __m256i v = _mm256_sub_epi16(full, w);
        return RoundDiv255x(_mm256_add_epi16(_mm256_mullo_epi16(w, pp), _mm256_mullo_epi16(v, cc)), half, m257);
    };
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 4 * i), _MM_HINT_T0);
        const __m256i pv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 4 * i));
        const __m256i pt = _mm256_and_si256(pv, allT);
        const __m256i clear = _mm256_cmpeq_epi32(pt, allT);
        if (_mm256_movemask_epi8(clear) == -1) continue;   // all clear
        __m256i* out = reinterpret_cast<__m256i*>(c + 4 * i);
        const __m256i cv = _mm256_loadu_si256(out);
        if (!Masked && !Scaled && _mm256_testz_si256(pt, pt)) {
            const __m256i keep = ToMemory ? zero : _mm256_and_si256(cv, allT);
            _mm256_storeu_si256(out, _mm256_or_si256(_mm256_and_si256(pv, rgb), keep));
            continue;
        }
        const __m256i pl = _mm256_unpacklo_epi8(pv, zero), ph = _mm256_unpackhi_epi8(pv, zero);
        const __m256i cl = _mm256_unpacklo_epi8(cv, zero), chh = _mm256_unpackhi_epi8(cv, zero);
        __m256i al = _mm256_sub_epi16(rgbFull, _mm256_shuffle_epi8(pv, tLow));
        __m256i ah = _mm256_sub_epi16(rgbFull, _mm256_shuffle_epi8(pv, tHigh));
        if (Masked) {
            // Mask bytes of pixels 0..3 and 4..7 into the two 128-bit lanes, each in four 16-bit lanes.
            int32_t m0, m1;
            std::memcpy(&m0, mask + i, 4);
            std::memcpy(&m1, mask + i + 4, 4);
            const __m256i m8 = _mm256_set_m128i(_mm_cvtsi32_si128(m1), _mm_cvtsi32_si128(m0));
            const __m256i m16 = _mm256_unpacklo_epi8(m8, zero);
            const __m256i m2 = _mm256_unpacklo_epi16(m16, m16);
            al = RoundDiv255x(_mm256_mullo_epi16(al, _mm256_unpacklo_epi32(m2, m2)), half, m257);
            ah = RoundDiv255x(_mm256_mullo_epi16(ah, _mm256_unpackhi_epi32(m2, m2)), half, m257);
        }
        if (Scaled) {
            al = RoundDiv255x(_mm256_mullo_epi16(al, ov), half, m257);
            ah = RoundDiv255x(_mm256_mullo_epi16(ah, ov), half, m257);
        }
        __m256i r = _mm256_packus_epi16(mix(cl, pl, al), mix(chh, ph, ah));
        if (ToMemory) r = _mm256_andnot_si256(_mm256_andnot_si256(clear, allT), r);
        _mm256_storeu_si256(out, r);
    }
    return i;
}

// Sixteen pixels a step where the processor has AVX-512BW.
#define VX_AVX512 __attribute__((target("avx512f,avx512bw")))
VX_AVX512 inline __m512i RoundDiv255z(__m512i x, __m512i half, __m512i m257) {
    return _mm512_mulhi_epu16(_mm512_add_epi16(x, half), m257);
}

template <bool Masked, bool Scaled, bool ToMemory>
VX_AVX512 int32_t AlphaSteps16(uint8_t* c, const uint8_t* p, const uint8_t* mask, int32_t count, uint8_t o,
                               const uint8_t* ahead) {
    const __m512i zero = _mm512_setzero_si512();
    const __m512i ov = _mm512_set1_epi16(o);
    const __m512i full = _mm512_set1_epi16(255), half = _mm512_set1_epi16(128), m257 = _mm512_set1_epi16(257);
    const __m512i rgbFull = _mm512_set1_epi64(0x000000FF00FF00FFll);
    const __m512i allT = _mm512_set1_epi32(int32_t(0xFF000000u));
    const __m512i rgb = _mm512_set1_epi32(0x00FFFFFF);
    // As for eight pixels, and a mask byte (widened to 32 bits a pixel) into four lanes.
    const __m512i tLow = _mm512_set4_epi32(int32_t(0x80808007), int32_t(0x80078007), int32_t(0x80808003),
                                           int32_t(0x80038003));
    const __m512i tHigh = _mm512_set4_epi32(int32_t(0x8080800F), int32_t(0x800F800F), int32_t(0x8080800B),
                                            int32_t(0x800B800B));
    const __m512i mLow = _mm512_set4_epi32(int32_t(0x80048004), int32_t(0x80048004), int32_t(0x80008000),
                                           int32_t(0x80008000));
    const __m512i mHigh = _mm512_set4_epi32(int32_t(0x800C800C), int32_t(0x800C800C), int32_t(0x80088008),
                                            int32_t(0x80088008));
    auto mix = [&](__m512i cc, __m512i pp, __m512i w) VX_AVX512 {
        const __m512i v = _mm512_sub_epi16(full, w);
        return RoundDiv255z(_mm512_add_epi16(_mm512_mullo_epi16(w, pp), _mm512_mullo_epi16(v, cc)), half, m257);
    };
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        _mm_prefetch(reinterpret_cast<const char*>(ahead + 4 * i), _MM_HINT_T0);
        const __m512i pv = _mm512_loadu_si512(p + 4 * i);
        const __mmask16 clear = _mm512_cmpeq_epi32_mask(_mm512_and_si512(pv, allT), allT);
        if (clear == 0xFFFF) continue;   // all clear
        uint8_t* out = c + 4 * i;
        const __m512i cv = _mm512_loadu_si512(out);
        if (!Masked && !Scaled && _mm512_test_epi32_mask(pv, allT) == 0) {
            const __m512i keep = ToMemory ? zero : _mm512_and_si512(cv, allT);
            _mm512_storeu_si512(out, _mm512_or_si512(_mm512_and_si512(pv, rgb), keep));
            continue;
        }
        const __m512i pl = _mm512_unpacklo_epi8(pv, zero), ph = _mm512_unpackhi_epi8(pv, zero);
        const __m512i cl = _mm512_unpacklo_epi8(cv, zero), chh = _mm512_unpackhi_epi8(cv, zero);
        __m512i al = _mm512_sub_epi16(rgbFull, _mm512_shuffle_epi8(pv, tLow));
        __m512i ah = _mm512_sub_epi16(rgbFull, _mm512_shuffle_epi8(pv, tHigh));
        if (Masked) {
            const __m512i m =
                _mm512_maskz_cvtepu8_epi32(0xFFFF, _mm_loadu_si128(reinterpret_cast<const __m128i*>(mask + i)));
            al = RoundDiv255z(_mm512_mullo_epi16(al, _mm512_shuffle_epi8(m, mLow)), half, m257);
            ah = RoundDiv255z(_mm512_mullo_epi16(ah, _mm512_shuffle_epi8(m, mHigh)), half, m257);
        }
        if (Scaled) {
            al = RoundDiv255z(_mm512_mullo_epi16(al, ov), half, m257);
            ah = RoundDiv255z(_mm512_mullo_epi16(ah, ov), half, m257);
        }
        __m512i r = _mm512_packus_epi16(mix(cl, pl, al), mix(chh, ph, ah));
        if (ToMemory) r = _mm512_mask_and_epi32(r, __mmask16(~clear), r, rgb);
        _mm512_storeu_si512(out, r);
    }
    return i;
}

// The loops of each width, indexed by masked x 4 + scaled (opacity below 255) x 2 + to memory.
using StepsLoop = int32_t (*)(uint8_t*, const uint8_t*, const uint8_t*, int32_t, uint8_t, const uint8_t*);
#define VX_LOOPS(F)                                                                                         \
    {F<false, false, false>, F<false, false, true>, F<false, true, false>, F<false, true, true>,            \
     F<true, false, false>,  F<true, false, true>,  F<true, true, false>,  F<true, true, true>}
constexpr StepsLoop Steps4[8] = VX_LOOPS(AlphaSteps4);
constexpr StepsLoop Steps8[8] = VX_LOOPS(AlphaSteps8);
constexpr StepsLoop Steps16[8] = VX_LOOPS(AlphaSteps16);
#undef VX_LOOPS

// The alpha step of one layer over count pixels: each pixel with T < 255 moves the
// composite's R, G, B toward its own by the weight 255 - t, t from the transparency
// table (mask first, then the layer's opacity o); the composite's T stays, or
// becomes 0 when the row goes to memory. The widest steps first (a step wider than
// the processor has is taken as the widest it has), then narrower ones and single
// pixels through the tables themselves.
void AlphaRun(uint8_t* c, const uint8_t* p, const uint8_t* mask, int32_t count, uint8_t o, bool toMemory,
              const uint8_t* ahead = nullptr) {
    if (!ahead) ahead = p;   // the row itself: nothing to fetch
    const int k = (mask ? 4 : 0) + (o != 255 ? 2 : 0) + (toMemory ? 1 : 0);
    int32_t i = 0;
    auto steps = [&](const StepsLoop* loops) {
        i += loops[k](c + 4 * i, p + 4 * i, mask ? mask + i : nullptr, count - i, o, ahead + 4 * i);
    };
    if (ComposeVectorStep >= 16 && CpuHasAvx512Bw()) steps(Steps16);
    if (ComposeVectorStep >= 8 && CpuHasAvx2()) steps(Steps8);
    steps(Steps4);
    for (; i < count; ++i) {
        const uint8_t* q = p + 4 * i;
        uint8_t* d = c + 4 * i;
        if (q[3] == 255) continue;
        uint8_t t;
        if (mask) {
            const uint8_t t1 = TransparencyTable[255 - q[3]][mask[i]];
            t = TransparencyTable[255 - t1][o];
        } else {
            t = TransparencyTable[255 - q[3]][o];
        }
        const uint8_t* product = ProductTable[t] + 255;
        for (int k = 0; k < 3; ++k) d[k] = uint8_t(d[k] + product[int(q[k]) - int(d[k])]);
        if (toMemory) d[3] = 0;
    }
}

// Blend type of a layer row over positions i1..i2 (image column x0 + i, row y).
void BlendRow(uint8_t type, uint8_t* p, const uint8_t* c, int32_t x0, int32_t y, int32_t i1, int32_t i2) {
    switch (type) {
    case 3: {  // Multiply: a saturating sum
        int32_t i = i1;
        const __m128i rgb = _mm_set1_epi32(0x00FFFFFF);
        for (; i + 4 <= i2 + 1; i += 4) {
            __m128i* q = reinterpret_cast<__m128i*>(p + 4 * i);
            const __m128i cv = _mm_and_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(c + 4 * i)), rgb);
            _mm_storeu_si128(q, _mm_adds_epu8(_mm_loadu_si128(q), cv));
        }
        for (; i <= i2; ++i)
            for (int k = 0; k < 3; ++k) p[4 * i + k] = uint8_t(std::min(255, p[4 * i + k] + c[4 * i + k]));
        break;
    }
    case 4:
        for (int32_t i = i1; i <= i2; ++i)
            for (int k = 0; k < 3; ++k) p[4 * i + k] = uint8_t(std::abs(p[4 * i + k] - c[4 * i + k]));
        break;
    case 5:
        for (int32_t i = i1; i <= i2; ++i)
            for (int k = 0; k < 3; ++k) p[4 * i + k] = uint8_t((p[4 * i + k] + c[4 * i + k]) / 2);
        break;
    case 7:
    case 8:
        for (int32_t i = i1; i <= i2; ++i) {
            const int m = (p[4 * i] + p[4 * i + 1] + p[4 * i + 2]) / 3;
            for (int k = 0; k < 3; ++k)
                p[4 * i + k] = type == 7 ? uint8_t(std::min(255, c[4 * i + k] + m)) : uint8_t(std::max(0, c[4 * i + k] - m));
        }
        break;
    case 10:
        for (int32_t i = i1; i <= i2; ++i) {
            const uint8_t m = uint8_t((p[4 * i] + p[4 * i + 1] + p[4 * i + 2]) / 3);
            p[4 * i] = p[4 * i + 1] = p[4 * i + 2] = m;
        }
        break;
    case 11:  // Chessboard: every other pixel shows what lies below
        for (int32_t i = i1; i <= i2; ++i)
            if (((uint32_t(x0) + uint32_t(i) + uint32_t(y)) & 1) == 0) std::memcpy(p + 4 * i, c + 4 * i, 4);
        break;
    default:
        break;
    }
}

// Colour shifts, brightness and contrast of a layer row over positions i1..i2.
void AdjustRow(const LayerRecord& l, uint8_t* p, int32_t i1, int32_t i2) {
    const int32_t shift[3] = {l.RedShift, l.GreenShift, l.BlueShift};
    const int32_t bright = l.Brightness, k = l.Contrast;
    if (shift[0] || shift[1] || shift[2])
        for (int32_t i = i1; i <= i2; ++i)
            for (int c = 0; c < 3; ++c)
                if (shift[c]) p[4 * i + c] = Clamp255(p[4 * i + c] + shift[c]);
    if (bright)
        for (int32_t i = i1; i <= i2; ++i)
            for (int c = 0; c < 3; ++c) p[4 * i + c] = Clamp255(p[4 * i + c] + bright);
    if (k > 0) {
        for (int32_t i = i1; i <= i2; ++i)
            for (int c = 0; c < 3; ++c) {
                const int32_t v = p[4 * i + c];
                p[4 * i + c] = v > 127 ? uint8_t(std::min(255, v + k)) : uint8_t(std::max(0, v - k));
            }
    } else if (k < 0) {
        const int32_t a = -k;
        for (int32_t i = i1; i <= i2; ++i)
            for (int c = 0; c < 3; ++c) {
                const int32_t v = p[4 * i + c];
                p[4 * i + c] = v > 127 ? uint8_t(std::max(128, v - a)) : uint8_t(std::min(127, v + a));
            }
    }
}

// The screen colour of a built-in picture's transparent pixels.
uint32_t PictureKeyColor(const uint8_t* picture) {
    BuiltInPicture h;
    std::memcpy(&h, picture, sizeof h);
    const uint32_t code = h.transparentIndex;
    return MakeColor(uint8_t(64 * (code & 3) + 63), uint8_t(64 * ((code >> 2) & 3) + 63),
                     uint8_t(64 * ((code >> 4) & 3) + 63));
}

// The two background rows of n pixels from image column f.
void PrepareBackground(int32_t f, int32_t n) {
    if (RenderToMemory) {
        std::memset(g_backA, 255, size_t(n) * 4);
        std::memset(g_backB, 255, size_t(n) * 4);
        return;
    }
    const uint8_t* one = ChessboardColor1;
    const uint8_t* two = ChessboardColor2;
    bool squares = true;
    switch (ImageBackground) {
    case 2: one = ImageBackgroundColor1, two = ImageBackgroundColor2; break;
    case 3: one = two = ImageBackgroundColor1, squares = false; break;
    case 4: one = two = ImageBackgroundColor2, squares = false; break;
    default: break;   // 1, and 5 (no picture to show behind an image) or a stray value: the chessboard
    }
    for (int32_t i = 0; i < n; ++i) {
        const bool even = !squares || ((f + i) / 8) % 2 == 0;
        std::memcpy(g_backA + 4 * i, even ? one : two, 4);
        std::memcpy(g_backB + 4 * i, even ? two : one, 4);
    }
}

// Animation frames show only the current one, with onion skins around it when asked.
void PrepareFrames(ImageSlot& s) {
    const int32_t count = std::min<int32_t>(s.LayerCount, kMaxLayers);
    const int32_t c = s.CurrentLayer;
    for (int32_t j = 1; j <= count; ++j) {
        LayerRecord& l = s.Layer(j);
        l.Visible = j == c;
        l.BlendType = 1;
        l.Transparency = 0;
    }
    if (!OnionSkin) return;
    const uint8_t weight = uint8_t(std::clamp((255 * int32_t(OnionTransparency) + 49) / 100, 0, 255));
    const int32_t from = std::max(1, c - OnionFramesBefore + 1), to = std::min(count, c + OnionFramesAfter);
    for (int32_t j = from; j <= to; ++j) {
        s.Layer(j).Visible = 1;
        s.Layer(j).Transparency = weight;
    }
    const int32_t first = OnionFramesBefore >= c ? 1 : c - OnionFramesBefore;
    if (first >= 1 && first <= count) {
        s.Layer(first).Visible = 1;
        s.Layer(first).Transparency = 0;
    }
}

void MarkerRectangle(int32_t& x1, int32_t& x2) {
    x1 = ScreenMaxX - 90;
    x2 = ScreenMaxX - 75;
}

}  // namespace

void InitCompositor() {
    for (DirtyRegion& d : DirtyRegions) d = DirtyRegion{1, 0, 0, -1, 0, -1};
    RowsPerSlice = 64;
    RedrawWhenRendered = 1;
    RenderToMemory = 0;
    RenderBuffer = 0;
    InvalidateAccepted = 0;
    BusyMarkerShown = 0;
    RenderTicks = 0;
    RenderedPixels = 0;
    const uint8_t one[4] = {192, 192, 192, 0}, two[4] = {128, 128, 128, 0}, outline[4] = {255, 255, 255, 0};
    std::memcpy(ChessboardColor1, one, 4);
    std::memcpy(ChessboardColor2, two, 4);
    std::memcpy(SelectionOutlineColor, outline, 4);
    OnionSkin = 0;
    OnionFramesBefore = 1;
    OnionFramesAfter = 0;
    OnionTransparency = 25;
    g_memoryImage = 0;
}

void InvalidateImageRect(uint16_t image, int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t rows) {
    InvalidateAccepted = 0;
    if (!ValidImage(image)) return;
    const ImageSlot& s = Img(image);
    // A slice of no rows (or fewer) would never finish: refused like a rectangle that misses.
    if (x1 >= s.Width || y1 >= s.Height || x2 < 0 || y2 < 0 || rows <= 0 || x2 < x1 || y2 < y1) return;
    // A change under a layer shadow also changes the shadow around it.
    if (const int32_t reach = ShadowReach(image); reach > 0) {
        if (rows >= int64_t(y2) - y1 + 1) rows = int32_t(std::min<int64_t>(int64_t(y2) - y1 + 1 + 2 * reach, 32767));
        x1 = int32_t(std::max<int64_t>(int64_t(x1) - reach, INT32_MIN));
        y1 = int32_t(std::max<int64_t>(int64_t(y1) - reach, INT32_MIN));
        x2 = int32_t(std::min<int64_t>(int64_t(x2) + reach, INT32_MAX));
        y2 = int32_t(std::min<int64_t>(int64_t(y2) + reach, INT32_MAX));
    }
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, s.Width - 1);
    y2 = std::min(y2, s.Height - 1);
    InvalidateAccepted = 1;
    DirtyRegions[image] = DirtyRegion{0, DirtyRegions[image].Shown, x1, x2, y1, y2};
    RowsPerSlice = int16_t(std::min<int64_t>({int64_t(rows), int64_t(y2) - y1 + 1, 32767}));
}

void InvalidateImage(uint16_t image) {
    if (!ValidImage(image)) return;
    const ImageSlot& s = Img(image);
    DirtyRegions[image] = DirtyRegion{0, DirtyRegions[image].Shown, 0, s.Width - 1, 0, s.Height - 1};
    RowsPerSlice = 64;
    RedrawWhenRendered = 1;
}

void ComposeRows(uint16_t image) {
    if (!ValidImage(image)) return;
    ImageSlot& s = Img(image);
    DirtyRegion& d = DirtyRegions[image];
    if (d.Done) return;
    const int32_t start = GetTicks();
    ++g_composePass;
    const uint8_t editTarget = s.EditTarget;
    s.EditTarget = 0;

    const int32_t width = s.Width;
    const int32_t f = std::max(d.FirstColumn, 0);
    const int32_t last = std::min({d.LastColumn, width - 1, f + MaxRow - 1});
    const int32_t n = last - f + 1;
    const bool toMemory = RenderToMemory != 0;
    int32_t rowsDone = 0;
    d.LastRow = std::min(d.LastRow, s.Height - 1);   // the image may have shrunk since
    d.NextRow = std::max(d.NextRow, 0);
    if (n <= 0) {
        // Nothing left that lies inside the image: the region is finished.
        d.NextRow = d.LastRow + 1;
    }

    // The selection rows above, at and below the first row, one column more on either side.
    uint8_t* sel[3] = {g_selRows[0], g_selRows[1], g_selRows[2]};
    const bool outline = !toMemory && s.HasSelection && n > 0;
    const bool wholeWidth = f == 0 && last == width - 1;
    auto readSelection = [&](uint8_t* dest, int32_t y) {
        if (wholeWidth) {
            dest[0] = dest[n + 1] = 0;
            ReadLevels(s, f, y, n, dest + 1);
        } else {
            ReadLevels(s, f - 1, y, n + 2, dest);
        }
    };
    if (outline)
        for (int k = 0; k < 3; ++k) readSelection(sel[k], d.NextRow - 1 + k);

    if (n > 0) PrepareBackground(f, n);
    const int32_t slice = std::max<int32_t>(RowsPerSlice, 1);
    const int32_t layerCount = std::min<int32_t>(s.LayerCount, kMaxLayers);
    const int bpp = BytesPerPixel;

    while (rowsDone < slice && d.NextRow <= d.LastRow) {
        const int32_t y = d.NextRow;
        std::memcpy(g_composite, (y / 8) % 2 == 0 ? g_backA : g_backB, size_t(n) * 4);
        // The view's next row is read as it is written (its fourth bytes stay).
        if (!toMemory && y < d.LastRow)
            if (const uint8_t* next = BlockAt(s.ViewBlock, (int64_t(y + 1) * width + f) * bpp, int64_t(n) * bpp))
                PrefetchSpan(next, int64_t(n) * bpp);

        for (int32_t j = 1; j <= layerCount; ++j) {
            const LayerRecord& l = s.Layer(j);
            if (!l.Visible) continue;
            // The shadow lies under the layer and reaches beyond its box.
            if (l.ShadowOn && l.Transparency != 255 && ShadowRow(image, uint16_t(j), f, y, n, g_shadowRow))
                AlphaRun(g_composite, g_shadowRow, nullptr, n, uint8_t(255 - l.Transparency), toMemory);
            int32_t i1, i2;
            const uint8_t* src;
            if (!GridSpan(l.PixelBlock, l.X, l.Y, l.Width, l.Height, 4, f, last, y, i1, i2, src)) continue;
            // The layer's next row is asked for as this one is mixed, its mask's at once.
            const uint8_t* ahead = nullptr;
            if (y < d.LastRow) {
                int32_t n1, n2;
                const uint8_t* next;
                if (GridSpan(l.PixelBlock, l.X, l.Y, l.Width, l.Height, 4, f, last, y + 1, n1, n2, next) &&
                    n1 == i1 && n2 == i2)
                    ahead = next;
                if (l.HasMask && l.MaskEnabled &&
                    GridSpan(l.MaskBlock, l.X, l.Y, l.Width, l.Height, 1, f, last, y + 1, n1, n2, next))
                    PrefetchSpan(next, n2 - n1 + 1);
            }
            const uint8_t type = l.BlendType;
            const bool blends = type == 3 || type == 4 || type == 5 || type == 7 || type == 8 || type == 10 ||
                                type == 11;
            const bool adjusts = l.RedShift || l.GreenShift || l.BlueShift || l.Brightness || l.Contrast;
            const bool bevel = l.BevelOn != 0, grid = l.GridOn != 0;
            const uint8_t* p = src;          // the layer pixels of positions i1..i2
            if (blends || adjusts || bevel || grid) {
                // The layer row is changed in place: a copy of it, and for the bevel the
                // whole span, since the bevel looks at neighbours beyond the layer's edge.
                int32_t t1 = i1, t2 = i2;
                if (bevel) {
                    t1 = 0;
                    t2 = n - 1;
                    std::memset(g_layerRow, 255, size_t(n) * 4);
                }
                std::memcpy(g_layerRow + 4 * i1, src, size_t(i2 - i1 + 1) * 4);
                BlendRow(type, g_layerRow, g_composite, f, y, t1, t2);
                AdjustRow(l, g_layerRow, t1, t2);
                if (bevel) BevelRow(image, uint16_t(j), f, y, n, g_layerRow);
                if (grid) GridRow(image, uint16_t(j), f + t1, y, t2 - t1 + 1, g_layerRow + 4 * t1);
                p = g_layerRow + 4 * i1;
            }
            const uint8_t* mask = nullptr;
            if (l.HasMask && l.MaskEnabled) {
                int32_t m1, m2;
                const uint8_t* m;
                // The mask has the layer's size; a missing or short block shows the layer whole.
                if (GridSpan(l.MaskBlock, l.X, l.Y, l.Width, l.Height, 1, f, last, y, m1, m2, m) && m1 == i1 &&
                    m2 == i2)
                    mask = m;
            }
            AlphaRun(g_composite + 4 * i1, p, mask, i2 - i1 + 1, uint8_t(255 - l.Transparency), toMemory, ahead);
        }

        if (toMemory) {
            if (uint8_t* out = BlockAt(RenderBuffer, (int64_t(y) * width + f) * 4, int64_t(n) * 4))
                std::memcpy(out, g_composite, size_t(n) * 4);
        } else {
            for (int k = 0; k < 3; ++k) {
                const uint8_t shown = k == 0 ? s.ShowRed : k == 1 ? s.ShowGreen : s.ShowBlue;
                if (!shown)
                    for (int32_t i = 0; i < n; ++i) g_composite[4 * i + k] = 0;
            }
            if (outline) {
                const uint8_t *above = sel[0], *at = sel[1], *below = sel[2];
                for (int32_t i = 0; i < n; ++i) {
                    const int32_t q = i + 1;
                    if (at[q] == 0) continue;
                    if (at[q - 1] && at[q + 1] && above[q] && below[q]) continue;
                    const bool light = (uint32_t(f + i) + uint32_t(y)) % 8 < 4;
                    std::memcpy(g_composite + 4 * i, light ? SelectionOutlineColor : ChessboardColor2, 4);
                }
                std::swap(sel[0], sel[1]);
                std::swap(sel[1], sel[2]);
                readSelection(sel[2], y + 2);
            }
            DitherY = y;
            DitherX = f;
            if (uint8_t* out = BlockAt(s.ViewBlock, (int64_t(y) * width + f) * bpp, int64_t(n) * bpp))
                ActiveRgbRunToScreen(g_composite, 4, n, out);
        }
        ++rowsDone;
        d.NextRow = y + 1;
    }

    if (d.NextRow > d.LastRow) {
        d.Done = 1;
        BusyMarkerShown = 0;
        d.Shown = 1;
        if (RedrawWhenRendered) {
            if (PopupOpen) {
                PendingImageRedraw = int16_t(image);
                MarkImageStateChanged();
            } else if (s.Window >= 1 && s.Window <= MaxWindows && WindowTable[s.Window].InUse) {
                DrawWindow(s.Window);
            }
        }
    }
    s.EditTarget = editTarget;
    RenderTicks = int32_t(uint32_t(RenderTicks) + uint32_t(GetTicks() - start));
    RenderedPixels = int32_t(uint32_t(RenderedPixels) + uint32_t(rowsDone) * uint32_t(std::max(n, 0)));
}

// One slice of every pending image; kept out of line so that an idle pass with
// nothing pending stays a handful of flag tests.
__attribute__((noinline)) static void RenderPendingSlices();

void RenderPending() {
    // The common idle pass finds nothing to do: it looks no further than the flags.
    bool any = false;
    for (uint16_t i = 1; i <= kMaxImages && !any; ++i) any = !DirtyRegions[i].Done;
    if (any) RenderPendingSlices();
}

static void RenderPendingSlices() {
    for (uint16_t i = 1; i <= kMaxImages; ++i) {
        ImageSlot& s = Img(i);
        if (DirtyRegions[i].Done || !s.InUse) continue;
        // Rows for memory go only into the buffer of the image they were asked for.
        if (RenderToMemory && i != g_memoryImage) continue;
        IdleWorkDone = 1;
        int32_t x1, x2;
        MarkerRectangle(x1, x2);
        if (RedrawWhenRendered && !BusyMarkerShown && BusyPicture) {
            ScreenPutSprite(x1, 1, BusyPicture, PictureKeyColor(BusyPictureData));
            FlushRect(x1, 1, x2, 16);
            BusyMarkerShown = 1;
        }
        if (s.IsAnimation) PrepareFrames(s);
        ComposeRows(i);
        if (RedrawWhenRendered && DirtyRegions[i].Done) {
            ScreenFillRect(x1, 1, x2, 16, DesktopColor);
            FlushRect(x1, 1, x2, 16);
        }
    }
}

void RenderImage(uint16_t image) {
    if (!ValidImage(image)) return;
    const uint16_t saved = g_memoryImage;
    g_memoryImage = image;
    BeginProgress("Rendering image");
    // Ends as well when the image closes under it (a redraw that closed it, say).
    while (!DirtyRegions[image].Done && Img(image).InUse) {
        RenderPending();
        ShowProgress(DirtyRegions[image].NextRow, DirtyRegions[image].LastRow);
    }
    EndProgress();
    g_memoryImage = saved;
    MouseButtons = 0;
}

void RedrawPendingImage() {
    const int16_t image = PendingImageRedraw;
    PendingImageRedraw = 0;
    if (!ValidImage(uint16_t(image)) || !Img(uint16_t(image)).InUse) return;
    const uint16_t w = Img(uint16_t(image)).Window;
    if (w >= 1 && w <= MaxWindows && WindowTable[w].InUse) DrawWindow(w);
}

// ---- the layer shadow ----
// The layer's coverage (255 - T, scaled by an enabled mask), moved by the distance
// away from the light's angle, spread by three box passes whose radii add up to the
// blur, in the shadow colour at the visibility's weight. Each ComposeRows call takes
// the blurred coverage afresh for the rows of its slice, so painting never leaves a
// stale shadow behind.
namespace {

struct ShadowShape {
    int32_t dx, dy, blur;
    uint8_t weight;
};

ShadowShape ShadowOf(const LayerRecord& l) {
    // Values from a hostile file stay within what a row can afford.
    const int32_t d = std::clamp<int32_t>(l.ShadowDistance, 0, 256);
    const double a = double(l.ShadowAngle) * std::numbers::pi / 180.0;
    ShadowShape g;
    g.dx = int32_t(std::nearbyint(-std::cos(a) * d));
    g.dy = int32_t(std::nearbyint(std::sin(a) * d));
    g.blur = std::clamp<int32_t>(l.ShadowBlur, 0, 64);
    g.weight = uint8_t((255 * std::clamp<int32_t>(l.ShadowVisibility, 0, 100) + 49) / 100);
    return g;
}

struct ShadowCache {
    uint16_t image = 0, layer = 0;
    uint32_t pass = 0;
    int32_t x0 = 0, n = 0, y0 = 0, rows = 0;
    std::vector<uint8_t> grid, other, line, division;   // the coverage and the passes' work rows
    std::vector<int32_t> sums;
};
ShadowCache g_shadowCache[8];
int g_nextShadowCache = 0;
constexpr int32_t MaxShadowRows = 256;   // rows taken at once; a taller slice takes them again

// (sum + r) / span for every sum a pass of radius r meets: the nearest, since an odd
// span has no halves.
void DivisionTable(std::vector<uint8_t>& t, int32_t r) {
    const int32_t span = 2 * r + 1;
    t.resize(size_t(255 * span + 1));
    for (int32_t v = 0; v <= 255 * span; ++v) t[size_t(v)] = uint8_t((v + r) / span);
}

// One box pass of radius r along a row of count values, zero beyond its ends.
void RowPass(uint8_t* v, int32_t count, int32_t r, const uint8_t* div, uint8_t* line) {
    if (std::find_if(v, v + count, [](uint8_t a) { return a != 0; }) == v + count) return;   // stays clear
    int32_t sum = 0;
    for (int32_t k = 0; k <= std::min(r, count - 1); ++k) sum += v[k];
    for (int32_t i = 0; i < count; ++i) {
        line[i] = div[sum];
        if (i + r + 1 < count) sum += v[i + r + 1];
        if (i - r >= 0) sum -= v[i - r];
    }
    std::memcpy(v, line, size_t(count));
}

// One box pass of radius r down every column of a w x h grid, row by row with a sum per column.
void ColumnPass(const uint8_t* in, uint8_t* out, int32_t w, int32_t h, int32_t r, const uint8_t* div,
                std::vector<int32_t>& sums) {
    sums.assign(size_t(w), 0);
    int32_t* sum = sums.data();
    for (int32_t k = 0; k <= std::min(r, h - 1); ++k)
        for (int32_t x = 0; x < w; ++x) sum[x] += in[size_t(k) * w + x];
    for (int32_t i = 0; i < h; ++i) {
        uint8_t* o = out + size_t(i) * w;
        for (int32_t x = 0; x < w; ++x) o[x] = div[sum[x]];
        if (i + r + 1 < h) {
            const uint8_t* a = in + size_t(i + r + 1) * w;
            for (int32_t x = 0; x < w; ++x) sum[x] += a[x];
        }
        if (i - r >= 0) {
            const uint8_t* d = in + size_t(i - r) * w;
            for (int32_t x = 0; x < w; ++x) sum[x] -= d[x];
        }
    }
}

// The blurred coverage of rows y0..y0 + rows - 1, columns x0..x0 + n - 1 (image
// coordinates of the shadow), with the blur's margin around it.
void TakeShadow(ShadowCache& c, const LayerRecord& l, const ShadowShape& g) {
    const int32_t b = g.blur, gw = c.n + 2 * b, gh = c.rows + 2 * b;
    const int64_t gx0 = int64_t(c.x0) - g.dx - b, gy0 = int64_t(c.y0) - g.dy - b;
    c.grid.assign(size_t(gw) * size_t(gh), 0);
    const int64_t lx = l.X, ly = l.Y, lw = l.Width, lh = l.Height;
    const bool masked = l.HasMask && l.MaskEnabled;
    const int64_t c1 = std::max<int64_t>(gx0, lx), c2 = std::min<int64_t>(gx0 + gw - 1, lx + lw - 1);
    for (int32_t r = 0; r < gh && c1 <= c2; ++r) {
        const int64_t row = gy0 + r - ly;
        if (row < 0 || row >= lh) continue;
        const uint8_t* p = BlockAt(l.PixelBlock, (row * lw + (c1 - lx)) * 4, (c2 - c1 + 1) * 4);
        if (!p) continue;
        const uint8_t* m = masked ? BlockAt(l.MaskBlock, row * lw + (c1 - lx), c2 - c1 + 1) : nullptr;
        uint8_t* out = c.grid.data() + size_t(r) * size_t(gw) + size_t(c1 - gx0);
        for (int64_t i = 0; i <= c2 - c1; ++i) {
            const uint8_t cover = uint8_t(255 - p[4 * i + 3]);
            out[i] = m ? uint8_t(255 - TransparencyTable[cover][m[i]]) : cover;
        }
    }
    const int32_t radii[3] = {(b + 2) / 3, (b + 1) / 3, b / 3};
    c.line.resize(size_t(gw));
    c.other.resize(c.grid.size());
    for (int32_t r : radii) {
        if (r == 0) continue;
        DivisionTable(c.division, r);
        for (int32_t y = 0; y < gh; ++y)
            RowPass(c.grid.data() + size_t(y) * size_t(gw), gw, r, c.division.data(), c.line.data());
        ColumnPass(c.grid.data(), c.other.data(), gw, gh, r, c.division.data(), c.sums);
        c.grid.swap(c.other);
    }
}

}  // namespace

int32_t ShadowReach(uint16_t image) {
    if (!ValidImage(image)) return 0;
    const ImageSlot& s = Img(image);
    int32_t reach = 0;
    const int32_t count = std::min<int32_t>(s.LayerCount, kMaxLayers);
    for (int32_t j = 1; j <= count; ++j) {
        const LayerRecord& l = s.Layer(j);
        if (!l.ShadowOn) continue;
        const ShadowShape g = ShadowOf(l);
        reach = std::max(reach, std::max(std::abs(g.dx), std::abs(g.dy)) + g.blur);
    }
    return reach;
}

bool ShadowRow(uint16_t image, uint16_t layer, int32_t x, int32_t y, int32_t n, uint8_t* row) {
    if (!ValidImage(image) || layer < 1 || layer > kMaxLayers || n <= 0 || n > MaxRow) return false;
    const LayerRecord& l = Img(image).Layer(layer);
    if (l.Width <= 0 || l.Height <= 0) return false;
    const ShadowShape g = ShadowOf(l);
    // Rows and columns the shadow cannot reach are passed by at once.
    const int64_t top = int64_t(l.Y) + g.dy - g.blur, bottom = int64_t(l.Y) + l.Height - 1 + g.dy + g.blur;
    const int64_t left = int64_t(l.X) + g.dx - g.blur, right = int64_t(l.X) + l.Width - 1 + g.dx + g.blur;
    if (y < top || y > bottom || right < x || left > int64_t(x) + n - 1) return false;
    ShadowCache* c = nullptr;
    for (ShadowCache& e : g_shadowCache)
        if (e.image == image && e.layer == layer) c = &e;
    if (!c) {
        c = &g_shadowCache[g_nextShadowCache];
        g_nextShadowCache = (g_nextShadowCache + 1) % 8;
        c->image = image, c->layer = layer, c->pass = 0;
    }
    if (c->pass != g_composePass || c->x0 != x || c->n != n || y < c->y0 || y >= c->y0 + c->rows) {
        const DirtyRegion& d = DirtyRegions[image];
        c->pass = g_composePass;
        c->x0 = x, c->n = n, c->y0 = y;
        c->rows = int32_t(std::clamp<int64_t>(std::min<int64_t>(RowsPerSlice, int64_t(d.LastRow) - y + 1), 1,
                                              MaxShadowRows));
        TakeShadow(*c, l, g);
    }
    const int32_t gw = n + 2 * g.blur;
    const uint8_t* a = c->grid.data() + size_t(y - c->y0 + g.blur) * size_t(gw) + size_t(g.blur);
    const uint8_t color[3] = {Clamp255(l.ShadowRed), Clamp255(l.ShadowGreen), Clamp255(l.ShadowBlue)};
    bool any = false;
    for (int32_t i = 0; i < n; ++i) {
        uint8_t* p = row + 4 * i;
        p[0] = color[0], p[1] = color[1], p[2] = color[2];
        p[3] = a[i] == 0 ? 255 : TransparencyTable[a[i]][g.weight];
        any = any || p[3] != 255;
    }
    return any;
}

void BevelRow(uint16_t image, uint16_t layer, int32_t x, int32_t y, int32_t n, uint8_t* row) {
    if (!ValidImage(image) || layer < 1 || layer > kMaxLayers || n <= 0 || n > MaxRow) return;
    const LayerRecord& l = Img(image).Layer(layer);
    const double factor = l.BevelIntensity / 10.0;
    const int32_t dist = l.BevelDistance;
    int32_t* h = g_bevel + 1;   // h[-1] and h[n] are the pads
    auto tAt = [&](int64_t i) -> int32_t {
        if (i >= 0 && i < n) return row[4 * i + 3];
        return LayerT(l, int64_t(x) + i, y);
    };
    for (int32_t i = 0; i < n; ++i) {
        const int32_t a = tAt(int64_t(i) - dist), b = tAt(int64_t(i) + dist);
        h[i] = a == b ? 0 : int32_t(std::nearbyint(factor * (a - b)));
    }
    h[-1] = h[0];
    h[n] = h[n - 1];
    // The dialog offers 0..10 passes; a stored value far beyond would stall every row.
    const int32_t passes = std::min<int32_t>(l.BevelBlur, 64);
    for (int32_t pass = 0; pass < passes; ++pass)
        for (int32_t i = 0; i < n; ++i) h[i] = (h[i - 1] + h[i] + h[i + 1]) / 3;
    for (int32_t i = 0; i < n; ++i)
        if (h[i] != 0)
            for (int c = 0; c < 3; ++c) row[4 * i + c] = Clamp255(row[4 * i + c] + h[i]);
}

void GridRow(uint16_t image, uint16_t layer, int32_t x, int32_t y, int32_t n, uint8_t* row) {
    if (!ValidImage(image) || layer < 1 || layer > kMaxLayers || n <= 0) return;
    const LayerRecord& l = Img(image).Layer(layer);
    const int32_t type = l.GridType;
    if (type < 1 || type > 3) return;
    // A cell size of 0 or less (from a hostile file, say) draws no lines across that axis.
    const bool rowLine = l.GridHeight > 0 && y % l.GridHeight == 0;
    const int32_t gw = l.GridWidth, light = l.GridLight;
    const uint8_t color[3] = {Clamp255(l.GridRed), Clamp255(l.GridGreen), Clamp255(l.GridBlue)};
    for (int32_t i = 0; i < n; ++i) {
        if (!rowLine && !(gw > 0 && (x + i) % gw == 0)) continue;
        uint8_t* p = row + 4 * i;
        for (int c = 0; c < 3; ++c) {
            if (type == 1) p[c] = color[c];
            else if (type == 2) p[c] = Clamp255(p[c] + light);
            else p[c] = Clamp255(p[c] - light);
        }
    }
}
