// The per-depth pixel routines at 8, 15, 16 and 32 bits per pixel, on the
// memory backend: conversions and dither, runs, pixels, fills, blocks and
// sprites, clipping at every edge against a model of the frame buffer.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gui/display.h"
#include "gui/vg.h"
#include "vidgate/vgmem.h"

namespace {

// The frame is small so that whole-frame comparisons stay cheap, yet it must hold what the
// unclipped calls below draw, such as the 6 x 5 sprite at (20, 30), and leave a margin around the
// clip rectangle (10, 8)-(30, 25).
constexpr int W = 48, H = 40;
// 15 and 16 bits both take two bytes a pixel and differ in how the channels are packed, so neither
// stands in for the other.
const int kDepths[] = {8, 15, 16, 32};

// Sets up a full-screen mode of that depth as SetVideoMode and MapFrameBuffer
// leave it, without the settling wait that the set-up itself is tested for.
void Open(int depth) {
    // The helper returns void because the ASSERT macros leave a function with a plain return. A
    // failure here ends this helper, not the test that called it.
    ASSERT_NE(VgInitialize(), 0);
    ASSERT_NE(VgSetMode(W, H, depth, 1), 0);
    ScreenWidth = W;
    ScreenHeight = H;
    ScreenMaxX = W - 1;
    ScreenMaxY = H - 1;
    // The size and depth are stored before the routines are selected and the frame is mapped,
    // since both steps prepare for the mode in force. BytesPerPixel, WhiteColor and RowOffsetTable
    // are not set by hand here, so the helpers below may be used after Open has run.
    ScreenBitsPerPixel = uint8_t(depth);
    SelectPixelRoutines();
    MapFrameBuffer();
    ASSERT_NE(FrameBuffer, nullptr);
    // Resetting the stack drops any clip that an earlier test left pushed when an assertion ended
    // it early. The full screen is then pushed as the base that each PushClip and PopClip pair in
    // the tests returns to.
    ClipStackIndex = 0;
    ClipRect = {0, 0, ScreenMaxX, ScreenMaxY};
    PushClip(0, 0, ScreenMaxX, ScreenMaxY);
    // The dither position is global, so it is put back to an even place and no test inherits the
    // one before it.
    DitherX = DitherY = 0;
}

// Reads the frame memory directly instead of through ScreenGetPixel, so the result depends neither
// on the ClipRect nor on a routine under test.
uint32_t Raw(int x, int y) {
    const uint8_t* p = FrameBuffer + RowOffsetTable[y] + x * BytesPerPixel;
    // Cleared first because at 8, 15 and 16 bits the copy fills just the low one or two bytes.
    uint32_t v = 0;
    std::memcpy(&v, p, BytesPerPixel);
    return v;
}
// Changes the expected picture, not the screen. The value is cut to the stored pixel size so that
// it compares equal to what Raw reads back, for example to 0xFF at one byte. Four bytes need their
// own branch because shifting a 32-bit value by 32 is undefined.
void SetRaw(std::vector<uint32_t>& m, int x, int y, uint32_t v) {
    m[size_t(y) * W + x] = BytesPerPixel == 4 ? v : v & ((1u << (8 * BytesPerPixel)) - 1);
}

// Every pixel different from its neighbours, from black and from white.
void FillNoise() {
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            // The values depend on the position alone, so each call gives the same picture at a
            // given depth. Setting bit 0 keeps a pixel from being black. At 32 bits the fourth
            // byte becomes 0x11, which shows whether a routine replaced or kept it; at the other
            // depths halving WhiteColor clears the top colour bit, so no pixel is white.
            uint32_t v = ((uint32_t(x) * 2654435761u) ^ (uint32_t(y) * 40503u + 0x9E37u)) | 1;
            if (BytesPerPixel == 4) v = (v & 0xFFFFFF) | 0x11000000;
            else v &= WhiteColor >> 1;
            std::memcpy(FrameBuffer + RowOffsetTable[y] + x * BytesPerPixel, &v, BytesPerPixel);
        }
}
// Collects the frame row by row, so pixel (x, y) has index y * W + x, the same index SetRaw uses.
// Bytes between the end of a row and the start of the next are not looked at.
std::vector<uint32_t> Snapshot() {
    std::vector<uint32_t> s;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) s.push_back(Raw(x, y));
    return s;
}

// A sprite of w x h in the screen format whose pixel (c, r) is value(c, r).
std::vector<uint8_t> MakeSprite(int w, int h, const std::function<uint32_t(int, int)>& value) {
    // BlockSize takes inclusive corners, hence w - 1 and h - 1. The returned vector owns the
    // memory, so it has to outlive each Sprite pointer cast from it.
    std::vector<uint8_t> buf(size_t(BlockSize(0, 0, w - 1, h - 1)));
    Sprite* s = reinterpret_cast<Sprite*>(buf.data());
    s->width = uint16_t(w);
    s->height = uint16_t(h);
    for (int r = 0; r < h; ++r)
        for (int c = 0; c < w; ++c) {
            uint32_t v = value(c, r);
            // Pixels follow each other without padding between rows, so the row step is w pixels
            // whatever the screen's own row length is.
            std::memcpy(s->Pixels() + (size_t(r) * w + c) * BytesPerPixel, &v, BytesPerPixel);
        }
    return buf;
}
// The small number is repeated in all four bytes so that the pattern survives at each pixel size:
// (1, 0) gives 10, stored as 0x0A at 8 bits and 0x0A0A at 16. The mask removes bits that carry no
// colour, such as the top one at 15 bits.
uint32_t SpritePixelValue(int c, int r) { return (uint32_t(c * 7 + r * 13 + 3) * 0x01010101u) & WhiteColor; }

TEST(Pixels, ConversionsPerDepth) {
    // The first three values are the pure channels as stored; the last three are white widened
    // back to bytes. Widening fills the low bits with zeros: at 8 bits red has three bits, so 255
    // becomes 7 and returns as 7 x 32 = 224, while blue has two and returns as 3 x 64 = 192.
    struct Case { int depth; uint32_t red, green, blue; uint8_t wr, wg, wb; };
    const Case cases[] = {
        {8, 0x07, 0x38, 0xC0, 224, 224, 192},
        {15, 0x7C00, 0x03E0, 0x001F, 248, 248, 248},
        {16, 0xF800, 0x07E0, 0x001F, 248, 252, 248},
        {32, 0xFF0000, 0x00FF00, 0x0000FF, 255, 255, 255},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth));
        Open(c.depth);
        EXPECT_EQ(MakeColor(255, 255, 255), WhiteColor);
        EXPECT_EQ(MakeColor(0, 0, 0), 0u);
        EXPECT_EQ(MakeColor(255, 0, 0), c.red);
        EXPECT_EQ(MakeColor(0, 255, 0), c.green);
        EXPECT_EQ(MakeColor(0, 0, 255), c.blue);
        uint8_t r, g, b;
        ColorToRgb(WhiteColor, r, g, b);
        EXPECT_EQ(r, c.wr);
        EXPECT_EQ(g, c.wg);
        EXPECT_EQ(b, c.wb);
        // Widening and truncating again gives every colour of the depth back.
        if (c.depth != 32) {
            // WhiteColor has all colour bits of the depth set, so counting up to it visits each
            // storable colour: 256, 32768 or 65536 of them.
            for (uint32_t v = 0; v <= WhiteColor; ++v) {
                ColorToRgb(v, r, g, b);
                ASSERT_EQ(MakeColor(r, g, b), v) << v;
            }
        } else {
            // Three different bytes make swapped channels visible: red is the highest of the three
            // and blue the lowest.
            ColorToRgb(0x123456, r, g, b);
            EXPECT_EQ(MakeColor(r, g, b), 0x123456u);
            EXPECT_EQ(r, 0x12);
            EXPECT_EQ(b, 0x56);
        }
    }
    Open(8);
    // 100 truncates to level 3 in red and green and level 1 in blue, which packs to 3 + 3 x 8 + 1
    // x 64 = 91.
    EXPECT_EQ(MakeColor(100, 100, 100), 91u);
}

TEST(Pixels, DitherRoundsOnOddPositionsOnly) {
    struct Case { int depth; uint8_t r, g, b; uint32_t even, odd; };
    // An even position truncates, an odd one first adds half a level. At 8 bits 100 becomes 116
    // for red and green, still level 3, but 132 for blue, level 2: 3 + 24 + 128 = 155. At 16 bits
    // green has the finer step, so 2 is enough to round it up where red and blue need 4. At 32
    // bits there is nothing to round.
    const Case cases[] = {
        {8, 100, 100, 100, 91, 155},
        {8, 240, 240, 240, 0xFF, 0xFF},           // limited to 255, not carried into the next level
        {15, 4, 4, 4, 0x0000, 0x0421},
        {15, 3, 3, 3, 0x0000, 0x0000},
        {15, 244, 244, 244, 0x7BDE, 0x7FFF},
        {15, 252, 253, 254, 0x7FFF, 0x7FFF},
        {16, 4, 2, 4, 0x0000, 0x0821},
        {16, 4, 1, 3, 0x0000, 0x0800},
        {16, 244, 250, 244, 0xF7DE, 0xFFFF},
        {16, 252, 254, 254, 0xFFFF, 0xFFFF},
        {32, 101, 102, 103, 0x656667, 0x656667},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("depth " + std::to_string(c.depth) + " r " + std::to_string(c.r));
        Open(c.depth);
        // The parity of x + y decides, and a coordinate may be negative: (-1, 1) sums to 0 and is
        // even, (-4, 7) sums to 3 and is odd.
        const std::pair<int, int> evens[] = {{0, 0}, {3, 5}, {-1, 1}}, odds[] = {{1, 0}, {2, 5}, {-4, 7}};
        for (auto [x, y] : evens) {
            DitherX = x;
            DitherY = y;
            EXPECT_EQ(MakeDitheredColor(c.r, c.g, c.b), c.even);
        }
        for (auto [x, y] : odds) {
            DitherX = x;
            DitherY = y;
            EXPECT_EQ(MakeDitheredColor(c.r, c.g, c.b), c.odd);
        }
        // The position is still the last odd one here, so this also shows that MakeColor takes no
        // notice of it.
        EXPECT_EQ(MakeColor(c.r, c.g, c.b), c.even);
    }
}

TEST(Pixels, RunsConvertLikeTheColourProcedures) {
    constexpr int N = 37;
    std::vector<uint8_t> rgba(N * 4);
    // The fourth byte of each source pixel varies as well, so a routine that let it into the
    // colour would give a mismatch.
    for (int i = 0; i < N * 4; ++i) rgba[i] = uint8_t(i * 29 + 7);
    for (int depth : kDepths) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        Open(depth);
        const int bpp = BytesPerPixel;
        // Source step 4 (image pixels with transparency), destination with a guard byte.
        std::vector<uint8_t> dest(N * bpp + 1, 0x5A);
        RgbRunToScreen(rgba.data(), 4, N, dest.data());
        for (int i = 0; i < N; ++i) {
            uint32_t v = 0;
            std::memcpy(&v, dest.data() + i * bpp, bpp);
            const uint32_t want = MakeColor(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2]);
            ASSERT_EQ(v & (bpp == 4 ? 0xFFFFFFu : ~0u), want) << i;
            if (bpp == 4) {
                ASSERT_EQ(v >> 24, 0x5Au) << "fourth byte kept";
            }
        }
        EXPECT_EQ(dest[N * bpp], 0x5A);

        // 5 + 2 is odd, so the first pixel of the run is a rounded one and the parity alternates
        // from there.
        DitherX = 5;
        DitherY = 2;
        std::vector<uint8_t> dithered(N * bpp);
        RgbRunToScreenDithered(rgba.data(), 4, N, dithered.data());
        // The run works out each pixel's position itself and must leave the global as it found it;
        // the loop below then moves DitherX by hand to get the single-colour result for pixel i.
        EXPECT_EQ(DitherX, 5);
        for (int i = 0; i < N; ++i) {
            DitherX = 5 + i;
            uint32_t v = 0;
            std::memcpy(&v, dithered.data() + i * bpp, bpp);
            ASSERT_EQ(v & (bpp == 4 ? 0xFFFFFFu : ~0u), MakeDitheredColor(rgba[i * 4], rgba[i * 4 + 1], rgba[i * 4 + 2])) << i;
        }

        // Back to R, G, B triples: always 3 bytes a pixel, like ColorToRgb.
        std::vector<uint8_t> triples(N * 3 + 1, 0xEE);
        // At 32 bits the source pixels still carry 0x5A in their fourth byte, which must not reach
        // the triples. The extra byte at the end catches a routine that writes four bytes a pixel.
        ScreenRunToRgb(dest.data(), N, triples.data());
        for (int i = 0; i < N; ++i) {
            uint32_t v = 0;
            std::memcpy(&v, dest.data() + i * bpp, bpp);
            uint8_t r, g, b;
            ColorToRgb(v, r, g, b);
            ASSERT_EQ(triples[i * 3], r);
            ASSERT_EQ(triples[i * 3 + 1], g);
            ASSERT_EQ(triples[i * 3 + 2], b);
        }
        EXPECT_EQ(triples[N * 3], 0xEE);

        // Runs of no pixels touch nothing.
        std::vector<uint8_t> untouched(16, 0x77);
        RgbRunToScreen(rgba.data(), 4, 0, untouched.data());
        RgbRunToScreenDithered(rgba.data(), 4, 0, untouched.data());
        ScreenRunToRgb(rgba.data(), 0, untouched.data());
        EXPECT_EQ(untouched, std::vector<uint8_t>(16, 0x77));
    }
}

// Runs of every length around the vector steps, from and into places at every
// alignment, dithered from even and odd positions: each pixel as the colour procedures
// make it, and nothing written outside the run. Step 3 goes pixel by pixel.
TEST(Pixels, RunsMatchTheColourProceduresAtEveryLengthAndPlace) {
    constexpr int MaxCount = 70, Guard = 8;
    // The extra bytes leave room for the largest start offset: 70 pixels of step 4 from offset 3
    // end at byte 283 of 288.
    std::vector<uint8_t> source(MaxCount * 4 + 8);
    uint32_t seed = 12345;
    for (uint8_t& v : source) {
        // A fixed seed repeats the same bytes on each run. The value is taken from bits 16 to 23
        // because the low bits of such a generator repeat after short periods.
        seed = seed * 1103515245u + 12345u;
        v = uint8_t(seed >> 16);
    }
    for (int depth : kDepths) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        Open(depth);
        const int bpp = BytesPerPixel;
        // At 15 bits this leaves the unused top bit out of the comparison; at 32 bits the fourth
        // byte is left out and checked on its own below.
        const uint32_t colourBits = bpp == 4 ? 0xFFFFFFu : WhiteColor;
        for (int step : {4, 3})
            for (int from : {0, 1, 3})
                for (int into : {0, bpp, 3 * bpp})
                    for (int count = 0; count <= MaxCount; ++count)
                        for (int dither = 0; dither < 3; ++dither) {
                            // dither 0: plain; 1: dithered from an even position; 2: from an odd one.
                            const uint8_t* run = source.data() + from;
                            if (count > 0 && (count - 1) * step + 3 + from > int(source.size())) continue;
                            // Sized for the longest run at the furthest start, with Guard bytes at
                            // both ends. It is refilled for each run so that a stray write is
                            // blamed on the run that made it.
                            std::vector<uint8_t> dest(size_t(2 * Guard + 3 * bpp + MaxCount * bpp), 0xA5);
                            uint8_t* out = dest.data() + Guard + into;
                            // With DitherY at 6 the sums start at 10 and at -1. The odd start is
                            // negative and crosses zero within the longer runs, so the parity has
                            // to hold on both sides of zero.
                            DitherX = dither == 2 ? -7 : 4;
                            DitherY = 6;
                            if (dither == 0) RgbRunToScreen(run, step, count, out);
                            else RgbRunToScreenDithered(run, step, count, out);
                            for (int i = 0; i < count; ++i) {
                                const uint8_t* q = run + i * step;
                                DitherX = (dither == 2 ? -7 : 4) + i;
                                const uint32_t want =
                                    dither == 0 ? MakeColor(q[0], q[1], q[2]) : MakeDitheredColor(q[0], q[1], q[2]);
                                uint32_t v = 0;
                                std::memcpy(&v, out + i * bpp, bpp);
                                ASSERT_EQ(v & colourBits, want) << "step " << step << " from " << from << " into "
                                                                << into << " count " << count << " pixel " << i
                                                                << " dither " << dither;
                                if (bpp == 4) {
                                    ASSERT_EQ(v >> 24, 0xA5u) << "fourth byte kept";
                                }
                            }
                            for (size_t k = 0; k < dest.size(); ++k) {
                                // The start offset counts as outside too, so a routine that steps
                                // back to an aligned address and writes there is caught even when
                                // it stays clear of the first Guard bytes.
                                const bool inside = k >= size_t(Guard + into) && k < size_t(Guard + into + count * bpp);
                                if (!inside) {
                                    ASSERT_EQ(dest[k], 0xA5) << "byte " << k << " count " << count;
                                }
                            }
                        }
    }
}

TEST(Pixels, PutGetFillAndClear) {
    for (int depth : kDepths) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        Open(depth);
        FillNoise();
        const uint32_t c = MakeColor(200, 100, 50);
        // The bottom right corner is the last pixel of the frame, where an error in the row offset
        // or pixel size would show.
        ScreenPutPixel(W - 1, H - 1, c);
        EXPECT_EQ(ScreenGetPixel(W - 1, H - 1), c);
        std::vector<uint32_t> model = Snapshot();
        ScreenFillRect(3, 4, 9, 6, WhiteColor);
        // SetRaw expects the whole stored pixel, so at 32 bits a fill has to replace the 0x11 that
        // FillNoise put in the fourth byte, unlike the runs, which keep that byte.
        for (int y = 4; y <= 6; ++y)
            for (int x = 3; x <= 9; ++x) SetRaw(model, x, y, WhiteColor);
        EXPECT_EQ(Snapshot(), model);
        // The colour reaches the screen as the gateway reads the mode's format.
        FlushScreen();
        uint8_t r, g, b;
        ColorToRgb(c, r, g, b);
        // 200, 100, 50 is 0xC8, 0x64, 0x32, so at full depth the shown pixel is exact.
        if (depth == 32) {
            EXPECT_EQ(vgmem::ShownPixel(W - 1, H - 1), 0xC86432u);
        }
        // The mask compares just the five, six and five bits that are stored, because the low bits
        // depend on how the gateway widens them. Blue 50 comes back as 48.
        if (depth == 16) {
            EXPECT_EQ(vgmem::ShownPixel(W - 1, H - 1) & 0xF8FCF8, uint32_t(r << 16 | g << 8 | b));
        }

        // Backwards rectangles change nothing.
        ScreenFillRect(9, 4, 8, 6, 0);
        // These miss being drawn by one: 9 to 8 and 6 to 5 each give a count of 0. Colour 0 would
        // stand out, since neither the noise nor the white rectangle contains it.
        ScreenFillRect(3, 6, 9, 5, 0);
        ScreenFillRectClipped(9, 4, 8, 6, 0);
        EXPECT_EQ(Snapshot(), model);

        // Outside the ClipRect nothing is read.
        PushClip(10, 10, 20, 20);
        // The corner holds the colour plotted above and (9, 10) holds noise, neither of them 0, so
        // a result of 0 can come from the clip test alone.
        EXPECT_EQ(ScreenGetPixel(W - 1, H - 1), 0u);
        EXPECT_EQ(ScreenGetPixel(9, 10), 0u);
        // At 32 bits Raw includes the 0x11 of the noise, so ScreenGetPixel has to return the
        // fourth byte as well.
        EXPECT_EQ(ScreenGetPixel(10, 10), Raw(10, 10));
        // ClearScreen ignores the ClipRect and fills every unit of the frame.
        ClearScreen(WhiteColor);
        PopClip();
        EXPECT_EQ(Snapshot(), std::vector<uint32_t>(size_t(W) * H, WhiteColor));
    }
}

TEST(Pixels, BlocksAndSpritesRoundTrip) {
    for (int depth : kDepths) {
        SCOPED_TRACE("depth " + std::to_string(depth));
        Open(depth);
        FillNoise();
        const std::vector<uint32_t> before = Snapshot();
        // A buffer of exactly BlockSize bytes: a write past it shows under the sanitizer.
        const int32_t size = BlockSize(5, 7, 17, 15);
        // Both corners belong to the block, so it is 17 - 5 + 1 = 13 wide and 15 - 7 + 1 = 9 high;
        // the other 4 bytes are the 16-bit width and height. At 32 bits that makes 472 bytes.
        EXPECT_EQ(size, 13 * 9 * BytesPerPixel + 4);
        Sprite* block = static_cast<Sprite*>(std::malloc(size_t(size)));
        ScreenGetBlock(5, 7, 17, 15, block);
        EXPECT_EQ(block->width, 13);
        EXPECT_EQ(block->height, 9);
        // The screen is blanked so that the old pixels can come back from the block and from
        // nowhere else.
        ScreenFillRect(0, 0, W - 1, H - 1, 0);
        ScreenPutBlock(5, 7, block);
        std::vector<uint32_t> model(size_t(W) * H, 0);
        for (int y = 7; y <= 15; ++y)
            for (int x = 5; x <= 17; ++x) model[size_t(y) * W + x] = before[size_t(y) * W + x];
        EXPECT_EQ(Snapshot(), model);
        // A backwards rectangle copies nothing, not even the header.
        block->width = 77;
        ScreenGetBlock(5, 7, 4, 15, block);
        EXPECT_EQ(block->width, 77);
        std::free(block);

        // Key-coloured pixels leave the screen as it was.
        const uint32_t key = MakeColor(255, 0, 255);
        // The checkerboard puts a key pixel next to each drawn one, so drawing and skipping
        // alternate within a row. The drawn values stay below the key at each depth and cannot be
        // mistaken for it.
        auto sprite = MakeSprite(6, 5, [&](int c, int r) { return (c + r) % 2 ? key : SpritePixelValue(c, r); });
        const Sprite* s = reinterpret_cast<const Sprite*>(sprite.data());
        FillNoise();
        model = Snapshot();
        ScreenPutSprite(20, 30, s, key);
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 6; ++c)
                if ((c + r) % 2 == 0) SetRaw(model, 20 + c, 30 + r, SpritePixelValue(c, r));
        EXPECT_EQ(Snapshot(), model);
        auto allKey = MakeSprite(6, 5, [&](int, int) { return key; });
        ScreenPutSprite(1, 1, reinterpret_cast<const Sprite*>(allKey.data()), key);
        ScreenPutSpriteClipped(1, 1, reinterpret_cast<const Sprite*>(allKey.data()), key);
        EXPECT_EQ(Snapshot(), model);
        // Sprites of no pixels draw nothing.
        auto empty = MakeSprite(1, 1, [](int, int) { return 1u; });
        // The buffer still holds one pixel of value 1, which differs from the noise at (0, 0) and
        // from the key 0, so drawing it by mistake would change the snapshot.
        reinterpret_cast<Sprite*>(empty.data())->width = 0;
        ScreenPutBlock(0, 0, reinterpret_cast<const Sprite*>(empty.data()));
        ScreenPutBlockClipped(0, 0, reinterpret_cast<const Sprite*>(empty.data()));
        ScreenPutSpriteClipped(0, 0, reinterpret_cast<const Sprite*>(empty.data()), 0);
        EXPECT_EQ(Snapshot(), model);
    }
    // At 32 bits the key test uses the whole stored pixel, fourth byte included.
    Open(32);
    ScreenFillRect(0, 0, W - 1, H - 1, 0);
    // Both pixels have the same green and differ in the fourth byte. The first equals the key and
    // is skipped, leaving 0; the second does not and is stored whole.
    auto marked = MakeSprite(2, 1, [](int c, int) { return c ? 0x5A00FF00u : 0x0000FF00u; });
    ScreenPutSprite(0, 0, reinterpret_cast<const Sprite*>(marked.data()), 0x00FF00);
    EXPECT_EQ(Raw(0, 0), 0u);
    EXPECT_EQ(Raw(1, 0), 0x5A00FF00u);
}

// One table of clipped operations against ClipRect (10, 8)-(30, 25), each
// checked against a model of the whole frame at every depth.
TEST(Pixels, ClippingAtEveryEdge) {
    // The limits are inclusive, and the frame goes on beyond them on all four sides, so a pixel
    // drawn one place too far lands where the snapshot can see it.
    constexpr int CX1 = 10, CY1 = 8, CX2 = 30, CY2 = 25;
    enum Op { Fill, Plot, Block, Spr };
    struct Case { const char* name; Op op; int x1, y1, x2, y2; };  // sprites: x1, y1 and size x2 x y2
    // Each edge is approached from both sides: shapes that cross it or share one corner pixel, and
    // shapes that stop one short. A 6 wide block at x 7 covers 7 to 12, so its columns 3 to 5
    // remain and the source must start at column 3, not 0; at x 4 it ends at 9 and nothing
    // remains.
    const Case cases[] = {
        {"fill inside", Fill, 12, 10, 20, 20},
        {"fill over everything", Fill, -100, -100, 1000, 1000},
        {"fill touching top-left corner", Fill, 0, 0, CX1, CY1},
        {"fill touching bottom-right corner", Fill, CX2, CY2, W - 1, H - 1},
        {"fill missing left by one", Fill, 0, 0, CX1 - 1, H - 1},
        {"fill missing right by one", Fill, CX2 + 1, 0, W - 1, H - 1},
        {"fill missing top by one", Fill, 0, 0, W - 1, CY1 - 1},
        {"fill missing bottom by one", Fill, 0, CY2 + 1, W - 1, H - 1},
        {"fill across left edge", Fill, 2, 12, 14, 14},
        {"fill across bottom edge", Fill, 15, 20, 16, 40},
        {"plot on top-left corner", Plot, CX1, CY1, 0, 0},
        {"plot on bottom-right corner", Plot, CX2, CY2, 0, 0},
        {"plot left of clip", Plot, CX1 - 1, 12, 0, 0},
        {"plot below clip", Plot, 12, CY2 + 1, 0, 0},
        {"plot far outside", Plot, -5000, 100000, 0, 0},
        {"block inside", Block, 12, 12, 5, 4},
        {"block across left edge", Block, 7, 12, 6, 3},
        {"block across right edge", Block, 28, 12, 6, 3},
        {"block across top edge", Block, 14, 6, 3, 5},
        {"block across bottom edge", Block, 14, 23, 3, 5},
        {"block over the whole clip", Block, 5, 3, 30, 30},
        {"block left of clip by one", Block, 4, 12, 6, 3},
        {"block below clip by one", Block, 12, 26, 3, 3},
        {"block far away", Block, 2000000000, -2000000000, 6, 3},
        {"sprite across left edge", Spr, 8, 10, 5, 4},
        {"sprite across right edge", Spr, 27, 10, 5, 4},
        {"sprite across top edge", Spr, 14, 5, 5, 5},
        {"sprite across bottom edge", Spr, 14, 24, 5, 5},
        {"sprite right of clip by one", Spr, CX2 + 1, 10, 5, 4},
    };
    for (int depth : kDepths) {
        Open(depth);
        // Taken after Open because the stored form of the key depends on the depth.
        const uint32_t key = MakeColor(0, 255, 0);
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at depth " + std::to_string(depth));
            FillNoise();
            std::vector<uint32_t> model = Snapshot();
            PushClip(CX1, CY1, CX2, CY2);
            // The arguments are 64 bits wide so that the far away cases can be added up and
            // compared without overflow.
            auto inside = [&](int64_t x, int64_t y) { return x >= CX1 && x <= CX2 && y >= CY1 && y <= CY2; };
            const uint32_t color = MakeColor(255, 255, 0);
            switch (c.op) {
            case Fill:
                ScreenFillRectClipped(c.x1, c.y1, c.x2, c.y2, color);
                // Each pixel is tested against both rectangles instead of computing their
                // intersection, so the model does not share the arithmetic it checks.
                for (int y = 0; y < H; ++y)
                    for (int x = 0; x < W; ++x)
                        if (inside(x, y) && x >= c.x1 && x <= c.x2 && y >= c.y1 && y <= c.y2) SetRaw(model, x, y, color);
                break;
            case Plot:
                ScreenPutPixelClipped(c.x1, c.y1, color);
                // The test also protects the model: coordinates such as (-5000, 100000) would
                // index far outside it.
                if (inside(c.x1, c.y1)) SetRaw(model, c.x1, c.y1, color);
                break;
            case Block:
            case Spr: {
                auto value = [&](int col, int row) {
                    // Key pixels are scattered, for example at (1, 1), (2, 2) and (4, 1), while
                    // row 0 and column 0 have none by this rule, so clipping away the wrong rows
                    // or columns shifts the holes visibly.
                    return c.op == Spr && (col * row) % 3 == 1 ? key : SpritePixelValue(col, row);
                };
                auto sprite = MakeSprite(c.x2, c.y2, value);
                const Sprite* s = reinterpret_cast<const Sprite*>(sprite.data());
                if (c.op == Block) ScreenPutBlockClipped(c.x1, c.y1, s);
                else ScreenPutSpriteClipped(c.x1, c.y1, s, key);
                for (int row = 0; row < c.y2; ++row)
                    for (int col = 0; col < c.x2; ++col) {
                        const int64_t x = int64_t(c.x1) + col, y = int64_t(c.y1) + row;
                        // The value itself is compared, not the hole rule, because a pattern value
                        // can equal the key: at 8 bits (2, 3) gives 14 + 39 + 3 = 56, which is
                        // 0x38, pure green, and is skipped as well. Blocks have no key; ~0u
                        // matches no pattern value, so all their pixels inside the clip are
                        // expected.
                        if (inside(x, y) && value(col, row) != (c.op == Spr ? key : ~0u))
                            SetRaw(model, int(x), int(y), value(col, row));
                    }
                break;
            }
            }
            // Popped before the assertion so that a failing case does not leave its clip on the
            // stack; Snapshot reads the frame directly and needs no clip.
            PopClip();
            ASSERT_EQ(Snapshot(), model);
        }
    }
}

}  // namespace
