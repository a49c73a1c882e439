// Built-in picture conversions at 32 and 16 bits, and the generated picture
// arrays checked against their text sources.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "gui/display.h"
#include "gui/sprite.h"

namespace {

// Sets the mode before mapping the frame buffer, and resets the colour maker, which a test may
// have switched to dithering.
void OpenMode(int bpp) {
    ASSERT_TRUE(SetVideoMode(64, 48, bpp, true));
    MapFrameBuffer();
    ActiveMakeColor = MakeColor;
}

// Rows follow each other without padding. At 16 bits only two bytes are copied and the rest of v
// stays 0, so results compare directly with the 16-bit constants.
uint32_t PixelAt(const Sprite* s, int x, int y) {
    uint32_t v = 0;
    std::memcpy(&v, s->Pixels() + (size_t(y) * s->width + x) * BytesPerPixel, BytesPerPixel);
    return v;
}

// Builds a picture with a 12-byte header: the signature, width and height with the low byte first,
// the bits per pixel, and the transparent index 4 in four bytes. The pixel bytes follow row by
// row.
std::vector<uint8_t> LevelPicture(int w, int h, std::vector<uint8_t> pixels, uint8_t bpp = 8) {
    std::vector<uint8_t> p = {'X', 'I', 0x1A, uint8_t(w), uint8_t(w >> 8), uint8_t(h), uint8_t(h >> 8), bpp, 4, 0, 0, 0};
    p.insert(p.end(), pixels.begin(), pixels.end());
    return p;
}

// The parameter is the display depth, so each TEST_P below runs once at 32 bits and once at 16.
class Sprite_ : public ::testing::TestWithParam<int> {
protected:
    void SetUp() override { OpenMode(GetParam()); }
    void TearDown() override { CloseDisplay(); }
};

}  // namespace

// Each pixel byte's 2-2-2 levels become 64 L + 63; bits 6-7 are not colour.
TEST_P(Sprite_, LevelPictureConvertsEachPixel) {
    // Red sits in bits 0-1, green in 2-3, blue in 4-5. For 0xC9 the levels are 1, 2 and 0, giving
    // 127, 191 and 63. At 16 bits those shift down to 15, 47 and 7, which pack to 0x7DE7.
    struct Case { uint8_t code; uint8_t r, g, b; uint32_t at32, at16; };
    const Case cases[] = {
        {0x3F, 255, 255, 255, 0xFFFFFF, 0xFFFF},
        {0x00, 63, 63, 63, 0x3F3F3F, 0x39E7},
        {0x04, 63, 127, 63, 0x3F7F3F, 0x3BE7},
        {0x03, 255, 63, 63, 0xFF3F3F, 0xF9E7},
        {0x30, 63, 63, 255, 0x3F3FFF, 0x39FF},
        {0xC9, 127, 191, 63, 0x7FBF3F, 0x7DE7},
    };
    std::vector<uint8_t> px;
    for (const Case& c : cases) px.push_back(c.code);
    std::vector<uint8_t> pic = LevelPicture(3, 2, px);
    // An arbitrary value that the load has to replace with the colour of index 4.
    SpriteKeyColor = 12345;
    // Not a usable address: the loader must overwrite the pointer without reading or freeing what
    // it held.
    Sprite* s = reinterpret_cast<Sprite*>(1);
    LoadBuiltInSprite(pic.data(), s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 2);
    for (int i = 0; i < 6; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(PixelAt(s, i % 3, i / 3), GetParam() == 32 ? cases[i].at32 : cases[i].at16);
        // The constants and MakeColor must agree, so an error shared by loader and colour maker
        // would still show against the constants.
        EXPECT_EQ(PixelAt(s, i % 3, i / 3), MakeColor(cases[i].r, cases[i].g, cases[i].b));
    }
    EXPECT_EQ(SpriteKeyColor, GetParam() == 32 ? 0x3F7F3Fu : 0x3BE7u);
    FreeSprite(s);
    EXPECT_EQ(s, nullptr);
    FreeSprite(s);   // none: nothing happens
}

TEST_P(Sprite_, PointerShapeLeavesKeyColourAndRefusesOtherDepths) {
    std::vector<uint8_t> pic = LevelPicture(2, 1, {0x3F, 0x04});
    // An arbitrary value again, but here it must survive, since loading a pointer shape is not to
    // disturb the key colour.
    SpriteKeyColor = 777;
    Sprite* s = nullptr;
    LoadPointerShape(pic.data(), s);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(PixelAt(s, 0, 0), WhiteColor);
    EXPECT_EQ(SpriteKeyColor, 777u);

    std::vector<uint8_t> four = LevelPicture(2, 1, {0x3F, 0x04}, 4);
    Sprite* kept = s;
    LoadPointerShape(four.data(), s);
    EXPECT_EQ(s, kept);                       // untouched when not 8 bits per pixel
    // A copy, because LoadBuiltInSprite sets its pointer to null on refusal. The sprite stays
    // reachable through s and is freed there once.
    Sprite* other = kept;
    LoadBuiltInSprite(four.data(), other);
    EXPECT_EQ(other, nullptr);                // none when not 8 bits per pixel
    EXPECT_EQ(SpriteKeyColor, 777u);
    FreeSprite(s);
}

// The first pixel's index is made exactly (it is the key); every other pixel
// goes through the active colour maker at its 1-based column and row.
TEST_P(Sprite_, PalettePictureDithersAllButTheKey) {
    ActiveMakeColor = MakeDitheredColor;
    // 256 palette entries of three bytes, then one index byte for each of the 6 pixels. Palette
    // components run from 0 to 63 and are multiplied by 4.
    std::vector<uint8_t> pic(768 + 6, 0);
    pic[3 * 0 + 0] = 1; pic[3 * 0 + 1] = 1; pic[3 * 0 + 2] = 1;     // entry 0: (4, 4, 4)
    // The same colour as entry 0 under another index, which shows that the key is recognised by
    // index and not by colour.
    pic[3 * 7 + 0] = 1; pic[3 * 7 + 1] = 1; pic[3 * 7 + 2] = 1;     // entry 7: the same colour
    pic[3 * 9 + 0] = 63; pic[3 * 9 + 1] = 32; pic[3 * 9 + 2] = 0;   // entry 9: (252, 128, 0)
    const uint8_t idx[6] = {0, 7, 0, 7, 9, 7};                      // 3 x 2
    std::memcpy(pic.data() + 768, idx, 6);
    Sprite* s = nullptr;
    int32_t size = 0;
    LoadBuiltInPicture(pic.data(), 3, 2, s, size);
    ASSERT_NE(s, nullptr);
    // Pixel bytes plus 4: 28 at 32 bits and 16 at 16 bits.
    EXPECT_EQ(size, 3 * 2 * int(BytesPerPixel) + 4);
    EXPECT_EQ(s->width, 3);
    EXPECT_EQ(s->height, 2);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) {
            SCOPED_TRACE(testing::Message() << x << "," << y);
            uint8_t i = idx[y * 3 + x];
            const uint8_t* e = pic.data() + 3 * i;
            // MakeDitheredColor takes its position from these globals, so they must be set before
            // each expected value is worked out.
            DitherX = x + 1;
            DitherY = y + 1;
            uint32_t want = i == 0 ? MakeColor(uint8_t(e[0] * 4), uint8_t(e[1] * 4), uint8_t(e[2] * 4))
                                   : MakeDitheredColor(uint8_t(e[0] * 4), uint8_t(e[1] * 4), uint8_t(e[2] * 4));
            EXPECT_EQ(PixelAt(s, x, y), want);
        }
    if (GetParam() == 16) {
        // Made exactly, (4, 4, 4) keeps only its green bit, 4 >> 2 = 1, which is 0x0020. Rounded
        // up, red and blue become 1 too, giving 0x0821.
        EXPECT_EQ(PixelAt(s, 1, 0), 0x0821u);   // (4, 4, 4) rounded up on an odd position
        EXPECT_EQ(PixelAt(s, 2, 0), 0x0020u);   // the key colour, odd position, made exactly
    }
    FreeSprite(s);
}

TEST_P(Sprite_, StartUpSpritesHaveTheirSizes) {
    LoadPointerPictures();
    // Filled after the load, because the array copies the pointer values of that moment.
    Sprite* pointers[] = {ArrowPointer, HandPointer, CrossPointer, ZoomInPointer, ZoomOutPointer,
                          CopyPointer, TextPointer, BusyPointer, CirclePointer, SizePointer};
    for (Sprite* p : pointers) {
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->width, 12);
        EXPECT_EQ(p->height, 18);
    }
    LoadBuiltInSprites();
    struct { Sprite* s; int w, h; } fixed[] = {
        {MenuBarPicture, 20, 16}, {FolderPicture, 15, 15}, {UpFolderPicture, 15, 15},
        {QuestionPicture, 24, 24}, {BusyPicture, 16, 16}, {VisibilityPicture, 15, 15},
        {LinearGradientPicture, 23, 23}, {RadialGradientPicture, 23, 23}};
    for (auto& f : fixed) {
        ASSERT_NE(f.s, nullptr);
        EXPECT_EQ(f.s->width, f.w);
        EXPECT_EQ(f.s->height, f.h);
    }
    // The arrow's tip is its hot spot: drawn, not transparent.
    DitherX = DitherY = 0;
    // (63, 127, 63) is level code 4, the transparent index. The tip must differ from it, while the
    // top right corner must equal it.
    EXPECT_NE(PixelAt(ArrowPointer, 0, 0), MakeColor(63, 127, 63));
    EXPECT_EQ(PixelAt(ArrowPointer, 11, 0), MakeColor(63, 127, 63));
    FreeBuiltInSprites();
    // Freeing also has to null the globals; one pointer shape and one picture are checked.
    EXPECT_EQ(ArrowPointer, nullptr);
    EXPECT_EQ(BusyPicture, nullptr);
}

// Names the two runs 32bit and 16bit in the test output.
INSTANTIATE_TEST_SUITE_P(Sprite, Sprite_, ::testing::Values(32, 16),
                         [](const auto& info) { return std::to_string(info.param) + "bit"; });

// Every generated array holds exactly what its text picture draws.
TEST(Sprite, GeneratedPicturesMatchTheirSources) {
    // Ties the name given inside a text picture to the array compiled into the program. A new
    // picture needs an entry here, or the lookup below fails.
    const std::map<std::string, const uint8_t*> arrays = {
        {"ArrowPointerPicture", ArrowPointerPicture}, {"HandPointerPicture", HandPointerPicture},
        {"CrossPointerPicture", CrossPointerPicture}, {"ZoomInPointerPicture", ZoomInPointerPicture},
        {"ZoomOutPointerPicture", ZoomOutPointerPicture}, {"CopyPointerPicture", CopyPointerPicture},
        {"TextPointerPicture", TextPointerPicture}, {"BusyPointerPicture", BusyPointerPicture},
        {"CirclePointerPicture", CirclePointerPicture}, {"SizePointerPicture", SizePointerPicture},
        {"MenuBarPictureData", MenuBarPictureData}, {"FolderPictureData", FolderPictureData},
        {"UpFolderPictureData", UpFolderPictureData}, {"QuestionPictureData", QuestionPictureData},
        {"BusyPictureData", BusyPictureData}, {"VisibilityPictureData", VisibilityPictureData},
        {"LinearGradientPictureData", LinearGradientPictureData},
        {"RadialGradientPictureData", RadialGradientPictureData},
        {"MessagePictureData", MessagePictureData}, {"AboutPictureData", AboutPictureData},
        {"SettingsPictureData", SettingsPictureData}, {"OnlineBannerData", OnlineBannerData},
        {"TipPictureData", TipPictureData}, {"RadioOffPictureData", RadioOffPictureData},
        {"RadioOnPictureData", RadioOnPictureData}, {"CheckOffPictureData", CheckOffPictureData},
        {"CheckOnPictureData", CheckOnPictureData}, {"ImageWindowPictureData", ImageWindowPictureData},
        {"AnimationWindowPictureData", AnimationWindowPictureData}, {"CornerPictureData", CornerPictureData},
        {"PrinterPictureData", PrinterPictureData}, {"PortraitPictureData", PortraitPictureData},
        {"LandscapePictureData", LandscapePictureData}};
    // Palette arrays carry no width or height of their own, so the size in the text is checked
    // against this table.
    const std::map<std::string, std::pair<int, int>> sizes = {
        {"AboutPictureData", {32, 32}}, {"SettingsPictureData", {120, 120}},
        {"OnlineBannerData", {314, 150}}, {"TipPictureData", {64, 68}}};
    std::set<std::string> seen;
    for (const auto& entry : std::filesystem::directory_iterator(std::string(VX_SOURCE_DIR) + "/tools/pictures")) {
        std::ifstream in(entry.path());
        std::string line, name, kind;
        int w = 0, h = 0;
        std::map<char, std::vector<uint8_t>> legend;
        std::vector<uint8_t> palette;
        // Reads the head of the file up to the line "pixels"; the same stream then continues with
        // the rows. The kind line has to come before the legend lines, because it decides how
        // their values are read.
        while (std::getline(in, line) && line != "pixels") {
            std::istringstream s(line);
            std::string word;
            s >> word;
            if (word == "name") s >> name;
            else if (word == "kind") s >> kind;
            else if (word == "size") s >> w >> h;
            else if (word.size() == 1 && line.size() > 2 && line[0] != ';') {
                // A legend line starts with a single character, which is the one the rows use. For
                // levels its value is three digits, red first: 312 becomes 3 + 1 * 4 + 2 * 16 =
                // 39.
                std::string v;
                s >> v;
                if (v == "transparent") legend[line[0]] = {4};
                else if (kind == "levels")
                    legend[line[0]] = {uint8_t((v[0] - '0') | (v[1] - '0') << 2 | (v[2] - '0') << 4)};
                else {
                    unsigned long rgb = std::stoul(v, nullptr, 16);
                    // Indexes are given in order of appearance, taken before the colour is added,
                    // so the first colour gets 0.
                    legend[line[0]] = {uint8_t(palette.size() / 3)};
                    // Keeps the upper six bits of each component: FF8000 becomes 63, 32, 0.
                    palette.insert(palette.end(), {uint8_t((rgb >> 18) & 63), uint8_t((rgb >> 10) & 63),
                                                   uint8_t((rgb >> 2) & 63)});
                }
            }
        }
        SCOPED_TRACE(entry.path().string());
        // Stops on an unknown name before arrays.at would throw.
        ASSERT_TRUE(arrays.count(name)) << name;
        seen.insert(name);
        const uint8_t* a = arrays.at(name);
        const uint8_t* pixels;
        if (kind == "levels") {
            BuiltInPicture hdr;
            // Copied out, so the byte array need not be aligned for the header type.
            std::memcpy(&hdr, a, sizeof hdr);
            EXPECT_EQ(std::memcmp(hdr.signature, "XI\x1A", 3), 0);
            EXPECT_EQ(int(hdr.width), w);
            EXPECT_EQ(int(hdr.height), h);
            EXPECT_EQ(int(hdr.bitsPerPixel), 8);
            EXPECT_EQ(uint32_t(hdr.transparentIndex), 4u);
            pixels = a + sizeof hdr;
        } else {
            ASSERT_EQ(kind, "palette");
            ASSERT_TRUE(sizes.count(name));
            EXPECT_EQ(std::make_pair(w, h), sizes.at(name));
            // Only the entries that the legend defines are compared; the rest of the array's
            // palette is left unchecked.
            EXPECT_EQ(std::memcmp(a, palette.data(), palette.size()), 0);
            // The pixels start after the fixed-size palette area, however few colours the picture
            // uses.
            pixels = a + PalettePictureHeader;
        }
        for (int y = 0; y < h; ++y) {
            ASSERT_TRUE(std::getline(in, line));
            // The exact width keeps line[x] in range below and catches cut or overlong rows.
            ASSERT_EQ(int(line.size()), w);
            for (int x = 0; x < w; ++x) ASSERT_EQ(pixels[y * w + x], legend.at(line[x])[0]) << x << "," << y;
        }
    }
    // seen holds only names found in arrays, without repeats, so equal sizes mean that each array
    // has a text source.
    EXPECT_EQ(seen.size(), arrays.size());
}
