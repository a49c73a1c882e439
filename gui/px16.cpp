// The 15-bit (5-5-5) and 16-bit (5-6-5) sets: they share the 16-bit pixel
// access and differ in the colour conversions. Dithering rounds to the nearest
// level on odd positions (DitherX + DitherY) and truncates on even ones.
#include <immintrin.h>

#include "gui/display.h"
#include "gui/memblock.h"
#include "gui/pxaccess.h"

namespace {

// ---- runs of 4-byte pixels (R, G, B, x), the common case: every composite row ----
// Each pixel is one 32-bit lane (R in bits 0-7, G 8-15, B 16-23); the lane's screen
// word is put together with masks and shifts, exactly as MakeColor does. The dither
// addition of an odd position is a saturating byte add of twice the tested bit (bit 2
// for +8, bit 1 for +4), which is the addition limited to 255.
// Green6: the 5-6-5 layout, else 5-5-5.

// The bits each channel tests for its dither addition, as a 32-bit pixel lane.
constexpr int32_t DitherBits(bool green6) { return green6 ? 0x00040204 : 0x00040404; }

inline __m128i ScreenWords4(__m128i v, bool green6) {
    const __m128i r = green6 ? _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF8)), 8)
                             : _mm_slli_epi32(_mm_and_si128(v, _mm_set1_epi32(0xF8)), 7);
    const __m128i g = green6 ? _mm_and_si128(_mm_srli_epi32(v, 5), _mm_set1_epi32(0x7E0))
                             : _mm_and_si128(_mm_srli_epi32(v, 6), _mm_set1_epi32(0x3E0));
    const __m128i b = _mm_and_si128(_mm_srli_epi32(v, 19), _mm_set1_epi32(0x1F));
    // Sign-extended from 16 bits, so that the signed pack keeps every word as it is.
    return _mm_srai_epi32(_mm_slli_epi32(_mm_or_si128(_mm_or_si128(r, g), b), 16), 16);
}

// Pixels of a run four at a time (SSE2); dither: the lanes at odd positions get the
// addition (odd: pixel 0 of the run is at an odd position). Returns how many it did.
template <bool Green6, bool Dither>
int32_t RunWords4(const uint8_t* source, int32_t count, uint8_t* dest, bool odd) {
    const __m128i bits = _mm_and_si128(_mm_set1_epi32(DitherBits(Green6)),
                                       odd ? _mm_set_epi32(0, -1, 0, -1) : _mm_set_epi32(-1, 0, -1, 0));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i));
        __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source + 4 * i + 16));
        if (Dither) {
            const __m128i da = _mm_and_si128(a, bits), db = _mm_and_si128(b, bits);
            a = _mm_adds_epu8(a, _mm_add_epi8(da, da));
            b = _mm_adds_epu8(b, _mm_add_epi8(db, db));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dest + 2 * i),
                         _mm_packs_epi32(ScreenWords4(a, Green6), ScreenWords4(b, Green6)));
    }
    return i;
}

#define VX_AVX2 __attribute__((target("avx2")))
VX_AVX2 inline __m256i ScreenWords8(__m256i v, bool green6) {
    const __m256i r = green6 ? _mm256_slli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF8)), 8)
                             : _mm256_slli_epi32(_mm256_and_si256(v, _mm256_set1_epi32(0xF8)), 7);
    const __m256i g = green6 ? _mm256_and_si256(_mm256_srli_epi32(v, 5), _mm256_set1_epi32(0x7E0))
                             : _mm256_and_si256(_mm256_srli_epi32(v, 6), _mm256_set1_epi32(0x3E0));
    const __m256i b = _mm256_and_si256(_mm256_srli_epi32(v, 19), _mm256_set1_epi32(0x1F));
    return _mm256_or_si256(_mm256_or_si256(r, g), b);
}

// Sixteen at a time where the processor has AVX2.
template <bool Green6, bool Dither>
VX_AVX2 int32_t RunWords8(const uint8_t* source, int32_t count, uint8_t* dest, bool odd) {
    const __m256i bits = _mm256_and_si256(_mm256_set1_epi32(DitherBits(Green6)),
                                          odd ? _mm256_set_epi32(0, -1, 0, -1, 0, -1, 0, -1)
                                              : _mm256_set_epi32(-1, 0, -1, 0, -1, 0, -1, 0));
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
        __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i + 32));
        if (Dither) {
            const __m256i da = _mm256_and_si256(a, bits), db = _mm256_and_si256(b, bits);
            a = _mm256_adds_epu8(a, _mm256_add_epi8(da, da));
            b = _mm256_adds_epu8(b, _mm256_add_epi8(db, db));
        }
        // The pack works within 128-bit halves: the quarter swap puts the words in order.
        const __m256i words = _mm256_packus_epi32(ScreenWords8(a, Green6), ScreenWords8(b, Green6));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dest + 2 * i), _mm256_permute4x64_epi64(words, 0xD8));
    }
    return i;
}

// The part of a run of 4-byte pixels the vector steps do; the caller converts the rest.
template <bool Green6, bool Dither>
int32_t RunWords(const uint8_t* source, int32_t count, uint8_t* dest, uint32_t firstPosition) {
    const bool odd = (firstPosition & 1) != 0;
    int32_t i = CpuHasAvx2() ? RunWords8<Green6, Dither>(source, count, dest, odd) : 0;
    // Both steps do an even number of pixels, so the lanes' positions keep their parity.
    return i + RunWords4<Green6, Dither>(source + 4 * i, count - i, dest + 2 * i, odd);
}

// ---- 5-5-5 ----
uint32_t MakeColor15(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r >> 3) << 10 | uint32_t(g >> 3) << 5 | uint32_t(b >> 3);
}

uint32_t Dither15(uint32_t r, uint32_t g, uint32_t b, uint32_t position) {
    if (position & 1) {
        r = px::DitherUp(r, 7, 4, 8);
        g = px::DitherUp(g, 7, 4, 8);
        b = px::DitherUp(b, 7, 4, 8);
    }
    return (r >> 3) << 10 | (g >> 3) << 5 | (b >> 3);
}

uint32_t MakeDitheredColor15(uint8_t r, uint8_t g, uint8_t b) { return Dither15(r, g, b, px::DitherPosition(0)); }

void ColorToRgb15(uint32_t c, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(((c >> 10) & 31) << 3);
    g = uint8_t(((c >> 5) & 31) << 3);
    b = uint8_t((c & 31) << 3);
}

void RgbRunToScreen15(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    int32_t i = 0;
    if (step == 4) {
        i = RunWords<false, false>(source, count, dest, 0);
        source += 4 * i;
        dest += 2 * i;
    }
    for (; i < count; ++i, source += step, dest += 2)
        px::Store<uint16_t>(dest, uint16_t(MakeColor15(source[0], source[1], source[2])));
}

void RgbRunToScreenDithered15(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    int32_t i = 0;
    if (step == 4) {
        i = RunWords<false, true>(source, count, dest, px::DitherPosition(0));
        source += 4 * i;
        dest += 2 * i;
    }
    for (; i < count; ++i, source += step, dest += 2)
        px::Store<uint16_t>(dest, uint16_t(Dither15(source[0], source[1], source[2], px::DitherPosition(i))));
}

void ScreenRunToRgb15(const uint8_t* source, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += 2, dest += 3)
        ColorToRgb15(px::Load<uint16_t>(source), dest[0], dest[1], dest[2]);
}

// ---- 5-6-5 ----
uint32_t MakeColor16(uint8_t r, uint8_t g, uint8_t b) {
    return uint32_t(r >> 3) << 11 | uint32_t(g >> 2) << 5 | uint32_t(b >> 3);
}

uint32_t Dither16(uint32_t r, uint32_t g, uint32_t b, uint32_t position) {
    if (position & 1) {
        r = px::DitherUp(r, 7, 4, 8);
        g = px::DitherUp(g, 3, 2, 4);
        b = px::DitherUp(b, 7, 4, 8);
    }
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3);
}

uint32_t MakeDitheredColor16(uint8_t r, uint8_t g, uint8_t b) { return Dither16(r, g, b, px::DitherPosition(0)); }

void ColorToRgb16(uint32_t c, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(((c >> 11) & 31) << 3);
    g = uint8_t(((c >> 5) & 63) << 2);
    b = uint8_t((c & 31) << 3);
}

void RgbRunToScreen16(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    int32_t i = 0;
    if (step == 4) {
        i = RunWords<true, false>(source, count, dest, 0);
        source += 4 * i;
        dest += 2 * i;
    }
    for (; i < count; ++i, source += step, dest += 2)
        px::Store<uint16_t>(dest, uint16_t(MakeColor16(source[0], source[1], source[2])));
}

void RgbRunToScreenDithered16(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    int32_t i = 0;
    if (step == 4) {
        i = RunWords<true, true>(source, count, dest, px::DitherPosition(0));
        source += 4 * i;
        dest += 2 * i;
    }
    for (; i < count; ++i, source += step, dest += 2)
        px::Store<uint16_t>(dest, uint16_t(Dither16(source[0], source[1], source[2], px::DitherPosition(i))));
}

void ScreenRunToRgb16(const uint8_t* source, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += 2, dest += 3)
        ColorToRgb16(px::Load<uint16_t>(source), dest[0], dest[1], dest[2]);
}

}  // namespace

void InstallPixelRoutines15() {
    MakeColor = MakeColor15;
    MakeDitheredColor = MakeDitheredColor15;
    RgbRunToScreen = RgbRunToScreen15;
    RgbRunToScreenDithered = RgbRunToScreenDithered15;
    ColorToRgb = ColorToRgb15;
    ScreenRunToRgb = ScreenRunToRgb15;
    px::InstallAccess<uint16_t>();
}

void InstallPixelRoutines16() {
    MakeColor = MakeColor16;
    MakeDitheredColor = MakeDitheredColor16;
    RgbRunToScreen = RgbRunToScreen16;
    RgbRunToScreenDithered = RgbRunToScreenDithered16;
    ColorToRgb = ColorToRgb16;
    ScreenRunToRgb = ScreenRunToRgb16;
    px::InstallAccess<uint16_t>();
}
