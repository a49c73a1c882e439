// TrueType glyphs: fontconfig finds the file of a face name and style,
// FreeType renders coverage bitmaps. Font handles are small numbers into a
// table, so a stale or made-up handle is refused instead of followed.
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_SYNTHESIS_H
#include <fontconfig/fontconfig.h>
#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <strings.h>
#include <vector>
#include "vg_internal.h"

namespace vg {
namespace {

// Turns a face name, size and style into a handle, and characters into 8-bit coverage bitmaps.
// VgFontCreate finds and opens the face and stores it in a table slot, VgFontRender draws into a
// buffer owned by that font, and VgFontFree empties the slot. Pixels handed out therefore last
// only until the next render with the same font or its release. Names from VgFontList last until a
// later call rebuilds the list.
struct Font {
    FT_Face face = nullptr;
    bool fakeBold = false;    // the family has no bold face: embolden the outlines
    bool fakeItalic = false;  // the family has no italic face: slant the outlines
    std::vector<uint8_t> bitmap;
};

FT_Library g_ft = nullptr;
// Freed slots stay as null entries, so the other handles keep their numbers.
std::vector<std::unique_ptr<Font>> g_fonts;  // handle n is g_fonts[n - 1]
std::vector<std::string> g_names;            // the last face list handed out
// Points into the strings of g_names, so both must be rebuilt together.
std::vector<const char*> g_namePtrs;

constexpr int32_t kMaxPixelSize = 2048;

// The static runs FcInit once and remembers a failure, whereas FreeTypeReady tries again on each
// call until it succeeds.
bool FontConfigReady() {
    static bool ready = FcInit() == FcTrue;
    return ready;
}

bool FreeTypeReady() {
    if (!g_ft && FT_Init_FreeType(&g_ft) != 0) g_ft = nullptr;
    return g_ft != nullptr;
}

// Gives null for a number out of range and also for a slot that has been freed.
Font* FontOf(intptr_t handle) {
    if (handle < 1 || size_t(handle) > g_fonts.size()) return nullptr;
    return g_fonts[size_t(handle) - 1].get();
}

// True when one of the pattern's family names is the name asked for.
bool HasFamily(FcPattern* p, const char* name) {
    // A font may carry several family names; asking for an index past the last one ends the loop.
    // Case is ignored.
    FcChar8* family = nullptr;
    for (int i = 0; FcPatternGetString(p, FC_FAMILY, i, &family) == FcResultMatch; ++i)
        if (strcasecmp(reinterpret_cast<const char*>(family), name) == 0) return true;
    return false;
}

}  // namespace
}  // namespace vg

using namespace vg;

intptr_t VgFontCreate(const char* faceName, int32_t size, int32_t style) {
    // The range is tested before the sign is dropped, so negating cannot overflow. Sizes -16 and
    // 16 then mean the same.
    if (!faceName || !*faceName || size == 0 || size < -kMaxPixelSize || size > kMaxPixelSize) return 0;
    if (size < 0) size = -size;
    if (!FontConfigReady() || !FreeTypeReady()) return 0;
    const bool bold = style & 1, italic = style & 2;

    FcPattern* want = FcPatternCreate();
    if (!want) return 0;
    FcPatternAddString(want, FC_FAMILY, reinterpret_cast<const FcChar8*>(faceName));
    FcPatternAddDouble(want, FC_PIXEL_SIZE, double(size));
    FcPatternAddInteger(want, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(want, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(want, FC_OUTLINE, FcTrue);
    // FcFontMatch expects both substitutions first. They can add other families to the pattern,
    // which is why the answer is compared with faceName below.
    FcConfigSubstitute(nullptr, want, FcMatchPattern);
    FcDefaultSubstitute(want);
    FcResult result = FcResultNoMatch;
    FcPattern* got = FcFontMatch(nullptr, want, &result);
    FcPatternDestroy(want);
    if (!got) return 0;

    // fontconfig always answers with some font; only the face asked for will do.
    FcChar8* file = nullptr;
    int index = 0, weight = FC_WEIGHT_REGULAR, slant = FC_SLANT_ROMAN;
    FcBool outline = FcFalse;
    const bool found = HasFamily(got, faceName) && FcPatternGetString(got, FC_FILE, 0, &file) == FcResultMatch &&
                       FcPatternGetBool(got, FC_OUTLINE, 0, &outline) == FcResultMatch && outline;
    // The file string belongs to got, so it is copied before the pattern is destroyed.
    std::string path = found ? reinterpret_cast<const char*>(file) : "";
    // A property the pattern lacks leaves the default set above.
    FcPatternGetInteger(got, FC_INDEX, 0, &index);
    FcPatternGetInteger(got, FC_WEIGHT, 0, &weight);
    FcPatternGetInteger(got, FC_SLANT, 0, &slant);
    FcPatternDestroy(got);
    if (!found) return 0;

    auto font = std::make_unique<Font>();
    if (FT_New_Face(g_ft, path.c_str(), index, &font->face) != 0) return 0;
    if (!FT_IS_SCALABLE(font->face) || FT_Set_Pixel_Sizes(font->face, 0, FT_UInt(size)) != 0) {
        // Font has no destructor that closes the face, so each way out after FT_New_Face must do
        // it by hand.
        FT_Done_Face(font->face);
        return 0;
    }
    // Styles are imitated only where the match lacks them; an oblique face already slants and is
    // not sheared again.
    font->fakeBold = bold && weight < FC_WEIGHT_DEMIBOLD;
    font->fakeItalic = italic && slant == FC_SLANT_ROMAN;

    // The first empty slot is reused: after handle 2 is freed, the next font can get 2 again, so a
    // caller must forget a freed handle.
    for (size_t i = 0; i < g_fonts.size(); ++i) {
        if (!g_fonts[i]) {
            g_fonts[i] = std::move(font);
            return intptr_t(i + 1);
        }
    }
    g_fonts.push_back(std::move(font));
    return intptr_t(g_fonts.size());
}

// The face is closed first, since reset only deletes the Font and its bitmap. A second free of an
// empty slot does nothing.
void VgFontFree(intptr_t handle) {
    Font* font = FontOf(handle);
    if (!font) return;
    FT_Done_Face(font->face);
    g_fonts[size_t(handle) - 1].reset();
}

int32_t VgFontRender(intptr_t handle, int32_t code, VgGlyph* glyph) {
    Font* font = FontOf(handle);
    if (!font || !glyph || code < 0) return 0;
    // Codes below 256 are Windows-1252 characters; larger ones are Unicode.
    const uint32_t u = code < 256 ? Cp1252ToUnicode(uint8_t(code)) : uint32_t(code);
    FT_Face face = font->face;
    const FT_UInt index = FT_Get_Char_Index(face, u);
    // Index 0 is FreeType's answer for a character the face lacks; the caller gets 0 and no
    // substitute box.
    if (index == 0) return 0;
    // Embedded bitmaps are refused because slanting and emboldening need an outline.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP | FT_LOAD_TARGET_NORMAL) != 0) return 0;
    FT_GlyphSlot slot = face->glyph;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (font->fakeItalic) {
            // In 16.16 fixed point 0x366A is about 0.21, so a point 20 pixels above the baseline
            // moves right by about 4 while the baseline stays put.
            FT_Matrix shear = {0x10000, 0x0366A, 0, 0x10000};  // about 12 degrees
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (font->fakeBold) FT_GlyphSlot_Embolden(slot);
    }
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0) return 0;

    const FT_Bitmap& bm = slot->bitmap;
    const int w = int(bm.width), rows = int(bm.rows);
    if (w < 0 || rows < 0 || size_t(w) * size_t(rows) > size_t(64) << 20) return 0;
    // At least one byte is kept, so an empty glyph such as a space still has a bitmap pointer that
    // is not null.
    font->bitmap.assign(std::max<size_t>(size_t(w) * rows, 1), 0);
    for (int y = 0; y < rows; ++y) {
        // A negative pitch stores the rows bottom up.
        const uint8_t* src = bm.pitch >= 0 ? bm.buffer + size_t(y) * bm.pitch
                                           : bm.buffer + size_t(rows - 1 - y) * size_t(-bm.pitch);
        uint8_t* dst = font->bitmap.data() + size_t(y) * w;
        switch (bm.pixel_mode) {
        case FT_PIXEL_MODE_GRAY:
            if (bm.num_grays == 256) {
                std::memcpy(dst, src, size_t(w));
            } else {
                // Spreads fewer grey levels over 0 to 255: with 5 levels, 2 becomes 2 * 255 / 4 =
                // 127. The max prevents a division by zero.
                for (int x = 0; x < w; ++x) dst[x] = uint8_t(src[x] * 255 / std::max(int(bm.num_grays) - 1, 1));
            }
            break;
        case FT_PIXEL_MODE_MONO:
            // Eight pixels share a byte, leftmost in the top bit: x = 10 reads byte 1 with mask
            // 0x20.
            for (int x = 0; x < w; ++x) dst[x] = (src[x >> 3] & (0x80 >> (x & 7))) ? 255 : 0;
            break;
        case FT_PIXEL_MODE_BGRA:
            // Only the fourth byte, alpha, is coverage; the colours are dropped.
            for (int x = 0; x < w; ++x) dst[x] = src[x * 4 + 3];
            break;
        default:
            return 0;
        }
    }
    glyph->bitmap = font->bitmap.data();
    glyph->width = w;
    glyph->rows = rows;
    glyph->pitch = w;
    // The advance is in 64ths of a pixel, and adding 32 rounds it: 480 (7.5 pixels) gives 8.
    glyph->advance = int32_t((slot->advance.x + 32) >> 6);
    glyph->xOffset = slot->bitmap_left;
    glyph->yOffset = slot->bitmap_top;
    return 1;
}

int32_t VgFontList(int32_t max, const char** names) {
    if (max <= 0 || !names || !FontConfigReady()) return 0;
    FcPattern* pattern = FcPatternCreate();
    // FcFontList fills in only the properties named here, so FC_OUTLINE must be asked for to be
    // tested below.
    FcObjectSet* fields = FcObjectSetBuild(FC_FAMILY, FC_OUTLINE, nullptr);
    FcFontSet* set = (pattern && fields) ? FcFontList(nullptr, pattern, fields) : nullptr;
    std::vector<std::string> found;
    if (set) {
        for (int i = 0; i < set->nfont; ++i) {
            FcBool outline = FcFalse;
            FcChar8* family = nullptr;
            if (FcPatternGetBool(set->fonts[i], FC_OUTLINE, 0, &outline) != FcResultMatch || !outline) continue;
            // Only a font's first family name is listed, though VgFontCreate accepts the others
            // too.
            if (FcPatternGetString(set->fonts[i], FC_FAMILY, 0, &family) != FcResultMatch) continue;
            found.emplace_back(reinterpret_cast<const char*>(family));
        }
        FcFontSetDestroy(set);
    }
    if (fields) FcObjectSetDestroy(fields);
    if (pattern) FcPatternDestroy(pattern);
    std::sort(found.begin(), found.end(),
              [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; });
    // unique removes only neighbours, so it relies on the sort above using the same case-blind
    // comparison.
    found.erase(std::unique(found.begin(), found.end(),
                            [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) == 0; }),
                found.end());
    g_names = std::move(found);
    // Pointers are taken once g_names is complete, because a growing vector would move its
    // strings.
    g_namePtrs.clear();
    for (const std::string& n : g_names) g_namePtrs.push_back(n.c_str());
    // The caller gets at most max names, although the whole list is kept.
    const int32_t count = int32_t(std::min<size_t>(g_namePtrs.size(), size_t(max)));
    for (int32_t i = 0; i < count; ++i) names[i] = g_namePtrs[size_t(i)];
    return count;
}
