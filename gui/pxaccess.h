// Pixel access shared by the per-depth sets: put, get, fill, blocks and
// sprites over a pixel unit P (uint8_t, uint16_t or uint32_t). The 15-bit and
// 16-bit sets install the same uint16_t instances.
#pragma once
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include "gui/display.h"

namespace px {

// Address of pixel (x, y): row from the row table, no multiplication by the pitch.
template <typename P> inline uint8_t* At(int32_t x, int32_t y) {
    return FrameBuffer + RowOffsetTable[y] + intptr_t(x) * intptr_t(sizeof(P));
}

// Sprite and run data may sit at any address: loads and stores go through memcpy,
// which compiles to one move.
template <typename P> inline P Load(const uint8_t* p) { P v; std::memcpy(&v, p, sizeof(P)); return v; }
template <typename P> inline void Store(uint8_t* p, P v) { std::memcpy(p, &v, sizeof(P)); }

inline bool InsideClip(int32_t x, int32_t y) {
    return x >= ClipRect.x1 && x <= ClipRect.x2 && y >= ClipRect.y1 && y <= ClipRect.y2;
}

template <typename P> void PutPixel(int32_t x, int32_t y, uint32_t color) { Store<P>(At<P>(x, y), P(color)); }

template <typename P> void PutPixelClipped(int32_t x, int32_t y, uint32_t color) {
    if (InsideClip(x, y)) Store<P>(At<P>(x, y), P(color));
}

template <typename P> uint32_t GetPixel(int32_t x, int32_t y) {
    if (!InsideClip(x, y)) return 0;
    return Load<P>(At<P>(x, y));
}

// count pixels of value from p on. wmemset is the C library's fill of 32-bit
// units (wchar_t is 4 bytes here), which runs at memset's speed; a 16-bit row
// gets its word pairs that way and a single word at either end.
static_assert(sizeof(wchar_t) == 4);
template <typename P> inline void FillRow(uint8_t* p, size_t count, P value) {
    if constexpr (sizeof(P) == 1) {
        std::memset(p, value, count);
    } else if constexpr (sizeof(P) == 2) {
        if (count == 0) return;
        if (reinterpret_cast<uintptr_t>(p) & 2) {
            Store<P>(p, value);
            p += 2;
            --count;
        }
        std::wmemset(reinterpret_cast<wchar_t*>(p), wchar_t(uint32_t(value) * 0x10001u), count / 2);
        if (count & 1) Store<P>(p + (count - 1) * 2, value);
    } else {
        std::wmemset(reinterpret_cast<wchar_t*>(p), wchar_t(value), count);
    }
}

template <typename P> void FillRect(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
    if (x2 < x1 || y2 < y1) return;
    const size_t count = size_t(int64_t(x2) - x1 + 1);
    const P value = P(color);
    for (int32_t y = y1; y <= y2; ++y) FillRow<P>(At<P>(x1, y), count, value);
}

template <typename P> void FillRectClipped(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint32_t color) {
    if (y2 < ClipRect.y1 || y1 > ClipRect.y2 || x2 < ClipRect.x1 || x1 > ClipRect.x2) return;
    FillRect<P>(std::max(x1, ClipRect.x1), std::max(y1, ClipRect.y1), std::min(x2, ClipRect.x2),
                std::min(y2, ClipRect.y2), color);
}

template <typename P> void GetBlock(int32_t x1, int32_t y1, int32_t x2, int32_t y2, Sprite* dest) {
    if (x2 < x1 || y2 < y1) return;
    const int32_t w = x2 - x1 + 1, h = y2 - y1 + 1;
    dest->width = uint16_t(w);
    dest->height = uint16_t(h);
    const size_t rowBytes = size_t(w) * sizeof(P);
    uint8_t* out = dest->Pixels();
    for (int32_t r = 0; r < h; ++r, out += rowBytes) std::memcpy(out, At<P>(x1, y1 + r), rowBytes);
}

// Copies columns c1..c2 of rows r1..r2 of the sprite to the frame buffer with the
// sprite's (0, 0) at (x, y).
template <typename P>
void CopyBlockPart(int32_t x, int32_t y, const Sprite* s, int32_t c1, int32_t r1, int32_t c2, int32_t r2) {
    if (c2 < c1 || r2 < r1) return;
    const size_t rowBytes = size_t(s->width) * sizeof(P);
    const size_t bytes = size_t(c2 - c1 + 1) * sizeof(P);
    const uint8_t* in = s->Pixels() + size_t(r1) * rowBytes + size_t(c1) * sizeof(P);
    for (int32_t r = r1; r <= r2; ++r, in += rowBytes) std::memcpy(At<P>(x + c1, y + r), in, bytes);
}

template <typename P>
void CopySpritePart(int32_t x, int32_t y, const Sprite* s, uint32_t key, int32_t c1, int32_t r1, int32_t c2,
                    int32_t r2) {
    if (c2 < c1 || r2 < r1) return;
    const P k = P(key);
    const size_t rowBytes = size_t(s->width) * sizeof(P);
    const uint8_t* in = s->Pixels() + size_t(r1) * rowBytes + size_t(c1) * sizeof(P);
    for (int32_t r = r1; r <= r2; ++r, in += rowBytes) {
        uint8_t* out = At<P>(x + c1, y + r);
        const uint8_t* src = in;
        for (int32_t c = c1; c <= c2; ++c, src += sizeof(P), out += sizeof(P)) {
            const P v = Load<P>(src);
            if (v != k) Store<P>(out, v);
        }
    }
}

// The part of a sprite at (x, y) that lies inside the ClipRect, in sprite
// columns and rows; false when none does. 64-bit so that no position overflows.
inline bool ClipSprite(int32_t x, int32_t y, const Sprite* s, int32_t& c1, int32_t& r1, int32_t& c2, int32_t& r2) {
    if (s->width == 0 || s->height == 0) return false;
    const int64_t right = int64_t(x) + s->width - 1, bottom = int64_t(y) + s->height - 1;
    if (y > ClipRect.y2 || bottom < ClipRect.y1 || x > ClipRect.x2 || right < ClipRect.x1) return false;
    c1 = int32_t(std::max<int64_t>(ClipRect.x1, x) - x);
    r1 = int32_t(std::max<int64_t>(ClipRect.y1, y) - y);
    c2 = int32_t(std::min<int64_t>(ClipRect.x2, right) - x);
    r2 = int32_t(std::min<int64_t>(ClipRect.y2, bottom) - y);
    return true;
}

template <typename P> void PutBlock(int32_t x, int32_t y, const Sprite* s) {
    CopyBlockPart<P>(x, y, s, 0, 0, int32_t(s->width) - 1, int32_t(s->height) - 1);
}

template <typename P> void PutBlockClipped(int32_t x, int32_t y, const Sprite* s) {
    int32_t c1, r1, c2, r2;
    if (ClipSprite(x, y, s, c1, r1, c2, r2)) CopyBlockPart<P>(x, y, s, c1, r1, c2, r2);
}

template <typename P> void PutSprite(int32_t x, int32_t y, const Sprite* s, uint32_t key) {
    CopySpritePart<P>(x, y, s, key, 0, 0, int32_t(s->width) - 1, int32_t(s->height) - 1);
}

template <typename P> void PutSpriteClipped(int32_t x, int32_t y, const Sprite* s, uint32_t key) {
    int32_t c1, r1, c2, r2;
    if (ClipSprite(x, y, s, c1, r1, c2, r2)) CopySpritePart<P>(x, y, s, key, c1, r1, c2, r2);
}

// Every unit of the first FrameBufferSize bytes, whatever the ClipRect; a byte
// or word value is thus repeated through each 32-bit unit.
template <typename P> void Clear(uint32_t color) {
    if (!FrameBuffer || FrameBufferSize <= 0) return;
    FillRow<P>(FrameBuffer, size_t(FrameBufferSize) / sizeof(P), P(color));
}

// Installs the access procedures of unit P.
template <typename P> void InstallAccess() {
    ScreenPutPixel = PutPixel<P>;
    ScreenPutPixelClipped = PutPixelClipped<P>;
    ScreenGetPixel = GetPixel<P>;
    ScreenFillRect = FillRect<P>;
    ScreenFillRectClipped = FillRectClipped<P>;
    ScreenGetBlock = GetBlock<P>;
    ScreenPutBlock = PutBlock<P>;
    ScreenPutBlockClipped = PutBlockClipped<P>;
    ScreenPutSprite = PutSprite<P>;
    ScreenPutSpriteClipped = PutSpriteClipped<P>;
    ClearScreen = Clear<P>;
}

// The dither position of pixel i of a run: DitherX + i + DitherY, in unsigned
// arithmetic since only its parity counts.
inline uint32_t DitherPosition(int32_t i) { return uint32_t(DitherX) + uint32_t(i) + uint32_t(DitherY); }

// A channel's dither addition: add when (v and mask) >= half, limited to 255.
inline uint32_t DitherUp(uint32_t v, uint32_t mask, uint32_t half, uint32_t add) {
    return (v & mask) >= half ? std::min<uint32_t>(v + add, 255) : v;
}

}  // namespace px
