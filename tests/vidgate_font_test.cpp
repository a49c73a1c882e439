// TrueType glyphs through the gateway's font ordinals, with the installed
// "DejaVu Sans".
#include <gtest/gtest.h>
#include <strings.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "vidgate/vidgate.h"

namespace {

// Drives font ordinals 48 to 51 through thin wrappers that cast each VidgateOrdinal result to its
// procedure type: create a font, free it, render one character code into a VgGlyph, and list face
// names. A font is an integer handle where 0 means failure, and it must be created before
// rendering and freed afterwards. The glyph's bitmap pointer leads to memory the font keeps, so
// the tests sum or copy pixels before rendering again with the same handle.
intptr_t Create(const char* face, int size, int style) {
    return reinterpret_cast<VgProc48>(VidgateOrdinal(48))(face, size, style);
}
void Free(intptr_t f) { reinterpret_cast<VgProc49>(VidgateOrdinal(49))(f); }
int Render(intptr_t f, int code, VgGlyph& g) { return reinterpret_cast<VgProc50>(VidgateOrdinal(50))(f, code, &g); }
int List(int max, const char** names) { return reinterpret_cast<VgProc51>(VidgateOrdinal(51))(max, names); }

// Steps by pitch but adds only width bytes per row, so any row padding is left out. A glyph with
// no rows gives 0 without its bitmap being read.
int Ink(const VgGlyph& g) {
    int sum = 0;
    for (int y = 0; y < g.rows; ++y)
        for (int x = 0; x < g.width; ++x) sum += g.bitmap[y * g.pitch + x];
    return sum;
}

// Takes a packed copy without padding, which stays valid when a later render reuses the font's
// bitmap.
std::vector<uint8_t> Pixels(const VgGlyph& g) {
    std::vector<uint8_t> v;
    for (int y = 0; y < g.rows; ++y) v.insert(v.end(), g.bitmap + y * g.pitch, g.bitmap + y * g.pitch + g.width);
    return v;
}

TEST(VidgateFont, DejaVuSansGlyphsHaveSaneMetrics) {
    const intptr_t f = Create("DejaVu Sans", 16, 0);
    ASSERT_NE(f, 0);
    VgGlyph g{};
    ASSERT_NE(Render(f, 'H', g), 0);
    ASSERT_NE(g.bitmap, nullptr);
    EXPECT_GE(g.width, 7);
    EXPECT_LE(g.width, 13);
    EXPECT_GE(g.rows, 10);   // cap height of a 16-pixel face
    EXPECT_LE(g.rows, 13);
    EXPECT_EQ(g.pitch, g.width);
    EXPECT_EQ(g.yOffset, g.rows);  // sits on the base line
    EXPECT_GE(g.xOffset, 0);
    EXPECT_LE(g.xOffset, 3);
    EXPECT_GT(g.advance, g.width);
    EXPECT_LE(g.advance, 16);
    // The stems are solid, the counter between them empty.
    EXPECT_EQ(g.bitmap[2 * g.pitch + 0] | g.bitmap[2 * g.pitch + 1], 255);
    // Row 2 lies above the crossbar, so the middle column falls in the gap: with a width of 10,
    // that is column 5.
    EXPECT_EQ(g.bitmap[2 * g.pitch + g.width / 2], 0);

    VgGlyph p{};
    ASSERT_NE(Render(f, 'p', p), 0);  // descender: the top row lies below the cap height
    EXPECT_LT(p.yOffset, p.rows);
    EXPECT_LT(p.yOffset, g.yOffset);

    VgGlyph space{};
    ASSERT_NE(Render(f, ' ', space), 0);
    EXPECT_EQ(Ink(space), 0);
    EXPECT_GT(space.advance, 2);

    // Codes below 256 are Windows-1252: 0x80 is the euro sign.
    VgGlyph euro{};
    ASSERT_NE(Render(f, 0x80, euro), 0);
    // Copied now because the next render uses the same font.
    const std::vector<uint8_t> euroPixels = Pixels(euro);
    VgGlyph euro2{};
    ASSERT_NE(Render(f, 0x20AC, euro2), 0);
    EXPECT_EQ(Pixels(euro2), euroPixels);
    // Two blank glyphs would also compare equal, so this proves that something was drawn.
    EXPECT_GT(Ink(euro2), 0);

    EXPECT_EQ(Render(f, 0xE123, g), 0);  // a private-use code the face lacks
    EXPECT_EQ(Render(f, -5, g), 0);
    Free(f);
}

TEST(VidgateFont, StylesAndSizesDiffer) {
    // Style bit 1 is bold and bit 2 italic, so 3 asks for both. The lower-case name checks that
    // face lookup ignores case.
    const intptr_t regular = Create("DejaVu Sans", 32, 0), bold = Create("dejavu sans", 32, 1),
                   italic = Create("DejaVu Sans", 32, 2), both = Create("DejaVu Sans", 32, 3),
                   small = Create("DejaVu Sans", 8, 0);
    for (intptr_t f : {regular, bold, italic, both, small}) ASSERT_NE(f, 0);
    VgGlyph r{}, b{}, i{}, s{};
    ASSERT_NE(Render(regular, 'l', r), 0);
    const int regularInk = Ink(r), regularHeight = r.rows;
    ASSERT_NE(Render(bold, 'l', b), 0);
    // Demands over a quarter more ink: a regular sum of 4000 needs a bold sum above 5000.
    EXPECT_GT(Ink(b), regularInk * 5 / 4);
    ASSERT_NE(Render(italic, 'l', i), 0);
    EXPECT_GT(i.width, r.width + 2);  // slanted stem
    ASSERT_NE(Render(small, 'l', s), 0);
    // The sizes differ fourfold; asking for only threefold leaves room for rounding to whole rows.
    EXPECT_LT(s.rows * 3, regularHeight);
    // Each font keeps its own bitmap: rendering with one leaves the other's alone.
    ASSERT_NE(Render(regular, 'l', r), 0);
    const std::vector<uint8_t> before = Pixels(r);
    ASSERT_NE(Render(both, 'W', b), 0);
    EXPECT_EQ(Pixels(r), before);
    for (intptr_t f : {regular, bold, italic, both, small}) Free(f);
}

TEST(VidgateFont, UnknownFacesAndBadHandlesAreRefused) {
    EXPECT_EQ(Create("No Such Face At All", 16, 0), 0);
    EXPECT_EQ(Create("", 16, 0), 0);
    EXPECT_EQ(Create(nullptr, 16, 0), 0);
    EXPECT_EQ(Create("DejaVu Sans", 0, 0), 0);
    EXPECT_EQ(Create("DejaVu Sans", 100000, 0), 0);

    const intptr_t f = Create("DejaVu Sans", 12, 0);
    ASSERT_NE(f, 0);
    Free(f);
    VgGlyph g{};
    // Here f is a freed handle and &g a readable address that is no font, so a nonzero value alone
    // must not be accepted.
    for (intptr_t bad : {intptr_t(0), f, intptr_t(-1), intptr_t(123456), intptr_t(&g)}) {
        EXPECT_EQ(Render(bad, 'A', g), 0) << bad;
        Free(bad);  // harmless
    }
    const intptr_t again = Create("DejaVu Sans", 12, 0);
    ASSERT_NE(again, 0);
    EXPECT_NE(Render(again, 'A', g), 0);
    // Calls the ordinal directly because Render takes a reference and cannot pass a null glyph.
    EXPECT_EQ(reinterpret_cast<VgProc50>(VidgateOrdinal(50))(again, 'A', nullptr), 0);
    Free(again);
}

TEST(VidgateFont, ListNamesInstalledFaces) {
    std::vector<const char*> names(1024, nullptr);
    const int n = List(1024, names.data());
    ASSERT_GE(n, 1);
    bool dejavu = false;
    for (int i = 0; i < n; ++i) {
        ASSERT_NE(names[i], nullptr);
        ASSERT_GT(std::strlen(names[i]), 0u);
        if (std::strcmp(names[i], "DejaVu Sans") == 0) dejavu = true;
        // The first name has no predecessor. The strict comparison also rejects names that differ
        // only in case.
        if (i) {
            EXPECT_LT(strcasecmp(names[i - 1], names[i]), 0) << "sorted, each name once";
        }
        const intptr_t f = Create(names[i], 12, 0);  // every listed face can be made
        EXPECT_NE(f, 0) << names[i];
        Free(f);
    }
    EXPECT_TRUE(dejavu);
    EXPECT_EQ(names[n], nullptr);

    // The second slot is a sentinel: with a maximum of 1 it must stay null.
    const char* one[2] = {nullptr, nullptr};
    EXPECT_EQ(List(1, one), 1);
    EXPECT_EQ(one[1], nullptr);
    EXPECT_EQ(List(0, one), 0);
    EXPECT_EQ(List(5, nullptr), 0);
}

}  // namespace
