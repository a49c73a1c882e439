// The 32-bit set: 0x00RRGGBB, in memory blue, green, red and a fourth byte that
// the colour routines leave alone. No dithering at this depth.
#include <immintrin.h>

#include "gui/display.h"
#include "gui/memblock.h"
#include "gui/pxaccess.h"

namespace {

uint32_t MakeColor32(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) << 16 | uint32_t(g) << 8 | b; }

void ColorToRgb32(uint32_t c, uint8_t& r, uint8_t& g, uint8_t& b) {
    r = uint8_t(c >> 16);
    g = uint8_t(c >> 8);
    b = uint8_t(c);
}

// Whole words: the destination's fourth byte (an image's transparency or
// whatever was there) is kept. Rows of 4-byte pixels, the common case (every
// composite row), go four pixels at a time: red and blue swap places in each word.
// Eight pixels at a time where the processor has AVX2: one byte shuffle puts blue,
// green, red in place and clears the fourth byte, which the old word then fills.
__attribute__((target("avx2"))) int32_t RgbRunToScreen32x8(const uint8_t* source, int32_t count, uint8_t* dest) {
    const __m256i order = _mm256_setr_epi8(2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128,
                                           2, 1, 0, -128, 6, 5, 4, -128, 10, 9, 8, -128, 14, 13, 12, -128);
    const __m256i top = _mm256_set1_epi32(int32_t(0xFF000000u));
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(source + 4 * i));
        __m256i* d = reinterpret_cast<__m256i*>(dest + 4 * i);
        const __m256i old = _mm256_and_si256(_mm256_loadu_si256(d), top);
        _mm256_storeu_si256(d, _mm256_or_si256(_mm256_shuffle_epi8(s, order), old));
    }
    return i;
}

void RgbRunToScreen32(const uint8_t* source, int32_t step, int32_t count, uint8_t* dest) {
    int32_t i = 0;
    if (step == 4 && CpuHasAvx2()) {
        i = RgbRunToScreen32x8(source, count, dest);
        source += 4 * i;
        dest += 4 * i;
    }
    if (step == 4) {
        const __m128i low = _mm_set1_epi32(0xFF), green = _mm_set1_epi32(0xFF00);
        const __m128i top = _mm_set1_epi32(int32_t(0xFF000000u));
        for (; i + 4 <= count; i += 4, source += 16, dest += 16) {
            const __m128i s = _mm_loadu_si128(reinterpret_cast<const __m128i*>(source));
            const __m128i old = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dest));
            const __m128i rgb = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(_mm_and_si128(s, low), 16),
                                                          _mm_and_si128(s, green)),
                                             _mm_and_si128(_mm_srli_epi32(s, 16), low));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dest), _mm_or_si128(_mm_and_si128(old, top), rgb));
        }
    }
    for (; i < count; ++i, source += step, dest += 4) {
        const uint32_t old = px::Load<uint32_t>(dest);
        px::Store<uint32_t>(dest, (old & 0xFF000000u) | MakeColor32(source[0], source[1], source[2]));
    }
}

void ScreenRunToRgb32(const uint8_t* source, int32_t count, uint8_t* dest) {
    for (int32_t i = 0; i < count; ++i, source += 4, dest += 3) {
        const uint32_t c = px::Load<uint32_t>(source);
        dest[0] = uint8_t(c >> 16);
        dest[1] = uint8_t(c >> 8);
        dest[2] = uint8_t(c);
    }
}

}  // namespace

void InstallPixelRoutines32() {
    MakeColor = MakeColor32;
    MakeDitheredColor = MakeColor32;
    RgbRunToScreen = RgbRunToScreen32;
    RgbRunToScreenDithered = RgbRunToScreen32;
    ColorToRgb = ColorToRgb32;
    ScreenRunToRgb = ScreenRunToRgb32;
    px::InstallAccess<uint32_t>();
}
