// Pixel and row access on small images: the selection's weighting, the channel lock,
// each edit target, the outside values, fills, bounds, selection edits, the colour mix,
// and records that do not match their blocks.
#include "imagekit.h"

#include <cmath>

#include "effects/plugrec.h"

namespace {

using namespace itest;
using Px4 = std::array<int, 4>;

// round(w x d / 255) as the weighting defines it.
int Part(int w, int d) { return int(std::lround(w * d / 255.0)); }

class Access : public ImageTest {
protected:
    uint16_t n = 0;
    void SetUp() override {
        ImageTest::SetUp();
        PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 7, g = 8, b = 9; };
        // A 6 x 3 image whose layer 1 is all 0, 0, 0, 0.
        n = CreateImage(6, 3, 72, "small", 3);
        Fill(1, Pixel{0, 0, 0, 0});
    }
    void Fill(uint16_t layer, Pixel p) {
        const LayerRecord& l = Img(n).Layer(layer);
        for (int y = 0; y < l.Height; ++y)
            for (int x = 0; x < l.Width; ++x) WriteBlock(&p, 4, l.PixelBlock, (y * l.Width + x) * 4);
    }
    // A selection mask of w x h levels at (x, y), every level v.
    void Select(int32_t x, int32_t y, int32_t w, int32_t h, uint8_t v) {
        ImageSlot& s = Img(n);
        s.SelectionBlock = NewBlock(w * h);
        s.HasSelection = 1;
        s.SelectionX = x, s.SelectionY = y, s.SelectionWidth = w, s.SelectionHeight = h;
        std::vector<uint8_t> levels(size_t(w * h), v);
        WriteBlock(levels.data(), w * h, s.SelectionBlock, 0);
    }
    void DropSelection() {
        ImageSlot& s = Img(n);
        BlockHandle h = s.SelectionBlock;
        FreeBlock(h);
        s.SelectionBlock = 0;
        s.HasSelection = 0;
    }
    void SetLevel(int32_t x, int32_t y, uint8_t v) {
        const ImageSlot& s = Img(n);
        WriteBlock(&v, 1, s.SelectionBlock, (y - s.SelectionY) * s.SelectionWidth + (x - s.SelectionX));
    }
    void AddMask(uint16_t layer, uint8_t v) {
        LayerRecord& l = Img(n).Layer(layer);
        l.HasMask = 1;
        l.MaskBlock = NewBlock(l.Width * l.Height);
        std::vector<uint8_t> bytes(size_t(l.Width * l.Height), v);
        WriteBlock(bytes.data(), l.Width * l.Height, l.MaskBlock, 0);
    }
    Px4 Layer(int x, int y, uint16_t layer = 1) {
        Pixel p{};
        GetLayerPixel(n, layer, x, y, p);
        return P(p);
    }
    int Mask(int x, int y, uint16_t layer = 1) {
        uint8_t v = 77;
        GetMaskPixel(n, layer, x, y, v);
        return v;
    }
    Px4 Get(int x, int y, uint16_t layer = 1, Pixel start = Pixel{1, 2, 3, 4}) {
        GetImagePixel(n, layer, x, y, start);
        return P(start);
    }
};

TEST_F(Access, SelectionLevelsWeighPixelWrites) {
    Select(0, 0, 6, 3, 255);
    struct Case {
        uint8_t level;
        int32_t shift;
        Px4 result;
    } cases[] = {
        {128, 1, {128, 0, 0, 0}},  // round(128 x 255 / 255)
        {128, 3, {16, 0, 0, 0}},   // during a stroke the level counts 128 div 8
        {0, 1, {0, 0, 0, 0}},      // not selected: the old pixel stays
        {255, 3, {255, 0, 0, 200}},  // fully selected: written unchanged
        {1, 1, {Part(1, 255), 0, 0, Part(1, 200)}},
        {77, 1, {Part(77, 255), 0, 0, Part(77, 200)}},
    };
    int x = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.level));
        const Pixel put = c.level == 255 || c.level == 1 || c.level == 77 ? Pixel{255, 0, 0, 200} : Pixel{255, 0, 0, 0};
        SetLevel(x % 6, x / 6, c.level);
        SelectionWeightShift = c.shift;
        PutImagePixel(n, 1, x % 6, x / 6, put);
        EXPECT_EQ(Layer(x % 6, x / 6), c.result);
        ++x;
    }
    SelectionWeightShift = 1;
    // Downward moves land between old and new too.
    Fill(1, Pixel{200, 100, 50, 255});
    SetLevel(0, 0, 64);
    PutImagePixel(n, 1, 0, 0, Pixel{0, 100, 250, 0});
    EXPECT_EQ(Layer(0, 0), (Px4{200 + Part(64, -200), 100, 50 + Part(64, 200), 255 + Part(64, -255)}));
}

TEST_F(Access, RowWritesWeighEachColumnByItsOwnLevelAndClipToTheLayer) {
    // Layer 2 covers columns 2..4 of row 1 only; the selection levels differ per column.
    ImageSlot& s = Img(n);
    s.CurrentLayer = 1;
    ASSERT_EQ(NewLayer(n, 3, 1, 0, 0, 0, 0), 2);
    ASSERT_EQ(+s.Layer(2).X, 1 + 1);   // 6 div 2 - 3 div 2
    ASSERT_EQ(+s.Layer(2).Y, 1);
    Select(0, 0, 6, 3, 0);
    const uint8_t levels[6] = {255, 255, 0, 128, 255, 255};
    for (int x = 0; x < 6; ++x) SetLevel(x, 1, levels[x]);
    Pixel row[6];
    for (Pixel& p : row) p = Pixel{250, 250, 250, 250};
    WriteImageRow(n, 2, 0, 1, 5, row);
    EXPECT_EQ(Layer(2, 1, 2), (Px4{0, 0, 0, 0})) << "level 0 keeps the old pixel";
    EXPECT_EQ(Layer(3, 1, 2), (Px4{Part(128, 250), Part(128, 250), Part(128, 250), Part(128, 250)}));
    EXPECT_EQ(Layer(4, 1, 2), (Px4{250, 250, 250, 250}));
    // The buffer tells what each layer column received; columns outside stay as given.
    EXPECT_EQ(P(row[2]), (Px4{0, 0, 0, 0}));
    EXPECT_EQ(P(row[3]), Layer(3, 1, 2));
    EXPECT_EQ(P(row[4]), (Px4{250, 250, 250, 250}));
    EXPECT_EQ(P(row[0]), (Px4{250, 250, 250, 250}));
    // A row above or below the layer writes nothing.
    for (Pixel& p : row) p = Pixel{9, 9, 9, 9};
    WriteImageRow(n, 2, 0, 0, 5, row);
    WriteImageRow(n, 2, 0, 2, 5, row);
    EXPECT_EQ(Layer(4, 1, 2), (Px4{250, 250, 250, 250}));
    // Reading: 255 in every byte outside the layer, its pixels inside.
    Pixel out[8];
    ReadImageRow(n, 2, -1, 1, 6, out);
    EXPECT_EQ(P(out[0]), (Px4{255, 255, 255, 255}));
    EXPECT_EQ(P(out[3]), (Px4{0, 0, 0, 0}));
    EXPECT_EQ(P(out[5]), (Px4{250, 250, 250, 250}));
    EXPECT_EQ(P(out[6]), (Px4{255, 255, 255, 255}));
    ReadImageRow(n, 2, 0, 0, 5, out);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(P(out[i]), (Px4{255, 255, 255, 255})) << "row above the layer";
}

TEST_F(Access, ChannelLockKeepsTheOtherColours) {
    struct Case {
        uint8_t lock;
        Px4 result;
    } cases[] = {
        {0, {10, 20, 30, 40}}, {1, {10, 2, 3, 40}}, {2, {1, 20, 3, 40}}, {3, {1, 2, 30, 40}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.lock));
        Img(n).ChannelLock = c.lock;
        Fill(1, Pixel{1, 2, 3, 4});
        PutImagePixel(n, 1, 0, 0, Pixel{10, 20, 30, 40});
        EXPECT_EQ(Layer(0, 0), c.result);
        Pixel row[6];
        for (Pixel& p : row) p = Pixel{10, 20, 30, 40};
        WriteImageRow(n, 1, 0, 1, 5, row);
        EXPECT_EQ(Layer(5, 1), c.result);
        EXPECT_EQ(P(row[5]), c.result);
        // The unlocked write ignores the lock and leaves it set.
        for (Pixel& p : row) p = Pixel{10, 20, 30, 40};
        WriteRowUnlocked(n, 1, 0, 2, 5, row);
        EXPECT_EQ(Layer(5, 2), (Px4{10, 20, 30, 40}));
        EXPECT_EQ(+Img(n).ChannelLock, c.lock);
    }
    // The lock applies after the selection weight.
    Img(n).ChannelLock = 2;
    Fill(1, Pixel{0, 0, 0, 0});
    Select(0, 0, 6, 3, 128);
    PutImagePixel(n, 1, 1, 1, Pixel{255, 255, 255, 255});
    EXPECT_EQ(Layer(1, 1), (Px4{0, 128, 0, 128}));
}

TEST_F(Access, EditTargetsReadAndWriteTheMaskAndTheSelection) {
    ImageSlot& s = Img(n);
    // Without a mask the mask target leaves the variable and the layer alone.
    s.EditTarget = 1;
    EXPECT_EQ(Get(0, 0), (Px4{1, 2, 3, 4}));
    PutImagePixel(n, 1, 0, 0, Pixel{90, 90, 90, 0});
    EXPECT_EQ(Layer(0, 0), (Px4{0, 0, 0, 0}));
    EXPECT_EQ(Mask(0, 0), 77) << "inside a layer without mask the value is left";
    EXPECT_EQ(Mask(-1, 0), 255);
    AddMask(1, 200);
    EXPECT_EQ(Get(2, 1), (Px4{200, 200, 200, 0}));
    EXPECT_EQ(Get(6, 1), (Px4{255, 255, 255, 0})) << "outside the layer";
    PutImagePixel(n, 1, 2, 1, Pixel{10, 20, 61, 200});   // grey (10 + 20 + 61) div 3
    EXPECT_EQ(Mask(2, 1), 30);
    EXPECT_EQ(Layer(2, 1), (Px4{0, 0, 0, 0})) << "the pixels are not touched";
    // With a selection: level 0 keeps the mask byte, any other level writes in full.
    Select(0, 0, 6, 3, 0);
    SetLevel(3, 1, 1);
    PutImagePixel(n, 1, 2, 1, Pixel{99, 99, 99, 0});
    PutImagePixel(n, 1, 3, 1, Pixel{99, 99, 99, 0});
    EXPECT_EQ(Mask(2, 1), 30);
    EXPECT_EQ(Mask(3, 1), 99);
    Pixel row[6];
    for (Pixel& p : row) p = Pixel{3, 6, 9, 0};
    WriteImageRow(n, 1, 0, 1, 5, row);
    EXPECT_EQ(Mask(3, 1), 6);
    EXPECT_EQ(Mask(4, 1), 200);
    ReadImageRow(n, 1, 2, 1, 4, row);
    EXPECT_EQ(P(row[0]), (Px4{30, 30, 30, 0}));
    EXPECT_EQ(P(row[1]), (Px4{6, 6, 6, 0}));
    uint8_t bytes[4];
    ReadMaskRow(n, 1, 4, 1, 7, bytes);
    EXPECT_EQ(bytes[0] + 0, 200);
    EXPECT_EQ(bytes[2] + bytes[3], 510) << "255 outside the layer";

    // The selection target reads and writes the levels at their own mask place.
    DropSelection();
    s.EditTarget = 2;
    EXPECT_EQ(Get(0, 0), (Px4{1, 2, 3, 4})) << "no selection: left unchanged";
    Select(1, 1, 4, 2, 50);   // a mask of another width than the layer
    SetLevel(3, 2, 140);
    EXPECT_EQ(Get(3, 2), (Px4{140, 140, 140, 0}));
    EXPECT_EQ(Get(0, 0), (Px4{255, 255, 255, 0})) << "outside the mask";
    PutImagePixel(n, 1, 4, 1, Pixel{30, 60, 90, 255});
    EXPECT_EQ(GetSelectionPixel(n, 4, 1), 60);
    PutImagePixel(n, 1, 5, 1, Pixel{30, 60, 90, 255});   // outside the mask: nothing
    EXPECT_EQ(GetSelectionPixel(n, 5, 1), 0);
    // Rows reach the selection as the single pixels do.
    for (Pixel& p : row) p = Pixel{12, 12, 12, 0};
    WriteImageRow(n, 1, 0, 2, 5, row);
    uint8_t levels[6];
    ReadSelectionRow(n, 0, 2, 5, levels);
    EXPECT_EQ((std::vector<int>(levels, levels + 6)), (std::vector<int>{0, 12, 12, 12, 12, 0}));
    ReadImageRow(n, 1, 0, 1, 5, row);
    EXPECT_EQ(P(row[0]), (Px4{255, 255, 255, 255}));
    EXPECT_EQ(P(row[3]), (Px4{50, 50, 50, 0}));
    EXPECT_EQ(P(row[4]), (Px4{60, 60, 60, 0}));
    EXPECT_EQ(Layer(4, 1), (Px4{0, 0, 0, 0})) << "layer pixels untouched";
    // And the layer target reads the layer again; outside it the background colour, clear.
    s.EditTarget = 0;
    EXPECT_EQ(Get(-1, 0), (Px4{7, 8, 9, 255}));
    EXPECT_EQ(Get(0, 3), (Px4{7, 8, 9, 255}));
}

TEST_F(Access, FillImageRectByOpacity) {
    ImageSlot& s = Img(n);
    Fill(1, Pixel{0, 0, 0, 255});
    // 50 percent is the weight 127 (exact halves go down); a clear pixel takes the colour.
    FillImageRect(n, 1, 0, 0, 1, 0, Pixel{200, 100, 50, 0}, 50);
    EXPECT_EQ(Layer(0, 0), (Px4{200, 100, 50, 128}));
    EXPECT_EQ(Layer(2, 0), (Px4{0, 0, 0, 255}));
    // Opaque pixels move their colour only; half-clear ones all four bytes.
    Fill(1, Pixel{100, 100, 100, 0});
    WriteBlock(std::array<uint8_t, 4>{100, 100, 100, 100}.data(), 4, s.Layer(1).PixelBlock, 4);
    FillImageRect(n, 1, 0, 0, 1, 0, Pixel{200, 0, 100, 255}, 10);
    const int w = 25;   // (255 x 10 + 49) div 100
    EXPECT_EQ(Layer(0, 0), (Px4{100 + Part(w, 100), 100 + Part(w, -100), 100, 0}));
    EXPECT_EQ(Layer(1, 0), (Px4{100 + Part(w, 100), 100 + Part(w, -100), 100, 100 + Part(w, 155)}));
    // Opacities out of range are held to 0..100; a corner-reversed box is empty.
    FillImageRect(n, 1, 0, 2, 5, 2, Pixel{1, 1, 1, 1}, 900);
    EXPECT_EQ(Layer(5, 2), (Px4{1, 1, 1, 1}));
    FillImageRect(n, 1, 5, 1, 0, 1, Pixel{2, 2, 2, 2}, 100);
    EXPECT_EQ(Layer(3, 1), (Px4{100, 100, 100, 0}));
    // At 100 percent every selected pixel of every row takes the colour; a box reaching
    // past the image is clipped to the layer.
    Select(0, 0, 6, 3, 0);
    const bool round[3][6] = {{0, 1, 1, 1, 1, 0}, {1, 1, 1, 1, 1, 1}, {0, 1, 1, 1, 1, 0}};
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x) SetLevel(x, y, round[y][x] ? 255 : 0);
    Fill(1, Pixel{0, 0, 0, 0});
    FillImageRect(n, 1, -10, -10, 100, 100, Pixel{9, 8, 7, 6}, 100);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 6; ++x)
            EXPECT_EQ(Layer(x, y), round[y][x] ? (Px4{9, 8, 7, 6}) : (Px4{0, 0, 0, 0})) << x << "," << y;
}

TEST_F(Access, Bounds) {
    int32_t x1, y1, x2, y2;
    GetSelectionBounds(n, x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{0, 0, 5, 2})) << "no selection: the whole image";
    Select(2, 1, 3, 2, 0);
    GetSelectionBounds(n, x1, y1, x2, y2);
    EXPECT_GT(x1, x2) << "nothing selected is an empty box";
    EXPECT_GT(y1, y2);
    SetLevel(3, 2, 1);
    GetSelectionBounds(n, x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{3, 2, 3, 2}));
    SetLevel(2, 1, 9);
    GetSelectionBounds(n, x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{2, 1, 3, 2}));

    Fill(1, Pixel{0, 0, 0, 255});
    GetLayerBounds(n, 1, x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{0, 0, 0, 0})) << "a clear layer";
    WriteBlock(std::array<uint8_t, 4>{0, 0, 0, 254}.data(), 4, Img(n).Layer(1).PixelBlock, (1 * 6 + 4) * 4);
    GetLayerBounds(n, 1, x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{4, 1, 4, 1}));
}

TEST_F(Access, SelectionLevelEdits) {
    Select(1, 1, 4, 2, 100);
    struct Case {
        uint8_t add;
        int result;
    } cases[] = {{200, 255}, {255, 255}, {0, 0}, {20, 120}};
    int x = 1;
    for (const Case& c : cases) {
        AddSelectionPixel(n, x, 1, c.add);
        EXPECT_EQ(GetSelectionPixel(n, x, 1), c.result) << int(c.add);
        ++x;
    }
    AddSelectionPixel(n, 0, 0, 50);   // outside the mask: nothing, no fault
    EXPECT_EQ(GetSelectionPixel(n, 0, 0), 0);

    // Mask coordinates, corners in any order, clipped to the mask.
    ModifySelectionRect(n, 10, 5, -3, 1, 70, 1);
    uint8_t row[6];
    ReadSelectionRow(n, 0, 2, 5, row);
    EXPECT_EQ((std::vector<int>(row, row + 6)), (std::vector<int>{0, 70, 70, 70, 70, 0}));
    ModifySelectionRect(n, 1, 1, 2, 1, 0, 2);
    ReadSelectionRow(n, 0, 2, 5, row);
    EXPECT_EQ((std::vector<int>(row, row + 6)), (std::vector<int>{0, 70, 185, 185, 70, 0}));
    ModifySelectionRect(n, 0, 0, 3, 0, 0, 3);
    ReadSelectionRow(n, 0, 1, 5, row);
    EXPECT_EQ((std::vector<int>(row, row + 6)), (std::vector<int>{0, 0, 0, 0, 0, 0}));
    ModifySelectionRect(n, 4, 0, 9, 9, 33, 1);   // misses the mask
    ModifySelectionRect(n, -9, -9, -1, -1, 33, 1);
    ReadSelectionRow(n, 0, 2, 5, row);
    EXPECT_EQ(row[4] + 0, 70);
}

TEST_F(Access, MixColorFloorsTowardMinusInfinity) {
    struct Case {
        uint8_t c1, c2, alpha;
        int result;
    } cases[] = {
        {0, 255, 0, 254},   {255, 0, 0, 0},  // -254.0039 goes down to -255
        {10, 200, 255, 10}, {100, 50, 128, 100 + int(std::floor(-50.0 * 127 / 256))},
        {0, 255, 128, 126},
    };
    for (const Case& c : cases) {
        uint8_t r, g, b;
        MixColor(c.c1, c.c1, c.c1, c.c2, c.c2, c.c2, c.alpha, r, g, b);
        EXPECT_EQ(r, c.result) << int(c.c1) << "->" << int(c.c2) << " alpha " << int(c.alpha);
        EXPECT_EQ(r + 0, g + 0);
        EXPECT_EQ(r + 0, b + 0);
    }
}

TEST_F(Access, ARowReadLeavesNothingOfWhatTheBufferHeld) {
    // What a row read does not take from the image reads as clear whatever the buffer
    // held: the same row read into zeros and into junk comes out the same.
    ImageSlot& s = Img(n);
    Fill(1, Pixel{10, 20, 30, 40});
    AddMask(1, 90);
    Select(2, 1, 3, 2, 200);
    struct Case {
        const char* what;
        uint8_t target, hasMask;
        int32_t x1, y, x2, layerWidth;
    } cases[] = {
        {"layer, both sides outside", 0, 1, -2, 1, 8, 6},  {"layer, row below it", 0, 1, 0, 3, 5, 6},
        {"layer record past its block", 0, 1, -1, 1, 7, 4000}, {"mask, both sides outside", 1, 1, -3, 2, 7, 6},
        {"mask switched off", 1, 0, 0, 1, 5, 6},           {"selection, both sides outside", 2, 1, -1, 1, 7, 6},
        {"selection, row above it", 2, 1, 0, 0, 5, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        s.EditTarget = c.target;
        s.Layer(1).HasMask = c.hasMask;
        s.Layer(1).Width = c.layerWidth;
        std::vector<Pixel> zeros(size_t(c.x2 - c.x1 + 1), Pixel{0, 0, 0, 0}), junk(zeros.size(), Pixel{165, 90, 7, 33});
        ReadImageRow(n, 1, c.x1, c.y, c.x2, zeros.data());
        ReadImageRow(n, 1, c.x1, c.y, c.x2, junk.data());
        for (size_t i = 0; i < zeros.size(); ++i) {
            EXPECT_EQ(P(zeros[i]), P(junk[i])) << "column " << c.x1 + int32_t(i);
            if (c.x1 + int32_t(i) < 0 || c.x1 + int32_t(i) > 5) {
                EXPECT_EQ(P(junk[i]), (Px4{255, 255, 255, 255}));
            }
        }
    }
    s.EditTarget = 0;
    s.Layer(1).Width = 6;
    s.Layer(1).HasMask = 1;
    DropSelection();
}

// Records a plug-in or a damaged file left: sizes beyond their blocks, bad numbers.
TEST_F(Access, RecordsThatDoNotMatchTheirBlocksReadAsOutside) {
    ImageSlot& s = Img(n);
    s.Layer(1).Width = 4000;   // the block holds 6 x 3 pixels
    EXPECT_EQ(Get(100, 1), (Px4{7, 8, 9, 255}));
    PutImagePixel(n, 1, 100, 1, Pixel{1, 1, 1, 1});
    Pixel row[8];
    ReadImageRow(n, 1, 0, 1, 7, row);
    EXPECT_EQ(P(row[0]), (Px4{255, 255, 255, 255}));
    WriteImageRow(n, 1, 0, 1, 7, row);
    FillImageRect(n, 1, 0, 0, 3999, 2, Pixel{1, 1, 1, 1}, 40);
    int32_t x1, y1, x2, y2;
    GetLayerBounds(n, 1, x1, y1, x2, y2);
    EXPECT_EQ(x2, 0);
    s.Layer(1).Width = 6;
    EXPECT_EQ(Layer(5, 2), (Px4{0, 0, 0, 0})) << "nothing was written";

    s.HasSelection = 1;
    s.SelectionWidth = 1 << 20, s.SelectionHeight = 1 << 10, s.SelectionBlock = s.Layer(1).PixelBlock;
    EXPECT_EQ(GetSelectionPixel(n, 0, 0), 0);
    GetSelectionBounds(n, x1, y1, x2, y2);
    EXPECT_EQ((std::array{x1, y1, x2, y2}), (std::array{0, 0, 5, 2}));
    AddSelectionPixel(n, 0, 0, 9);
    ModifySelectionRect(n, 0, 0, 100, 100, 9, 1);
    s.HasSelection = 0, s.SelectionBlock = 0;
    EXPECT_EQ(Layer(0, 0), (Px4{0, 0, 0, 0}));

    // Numbers outside the table or the layer count.
    for (uint16_t image : {uint16_t(0), uint16_t(33), uint16_t(2)})
        for (uint16_t layer : {uint16_t(0), uint16_t(1), uint16_t(2), uint16_t(300)}) {
            if (image == n && layer == 1) continue;
            Pixel p{1, 2, 3, 4};
            GetImagePixel(image, layer, 0, 0, p);
            EXPECT_EQ(p.T, 255);
            PutImagePixel(image, layer, 0, 0, Pixel{5, 5, 5, 5});
            WriteImageRow(image, layer, 0, 0, 5, row);
            FillImageRect(image, layer, 0, 0, 5, 2, Pixel{5, 5, 5, 5}, 100);
        }
    GetImagePixel(n, 2, 0, 0, *row);
    EXPECT_EQ(P(row[0]), (Px4{7, 8, 9, 255})) << "layer 2 does not exist yet";
    EXPECT_EQ(Layer(0, 0), (Px4{0, 0, 0, 0}));
}

}  // namespace

namespace {

// What plug-ins call: 32-bit numbers that must not wrap onto another image or layer.
TEST_F(Access, PluginEntryPointsRefuseNumbersBeyondSixteenBits) {
    Pixel p{};
    PluginGetImagePixel(n, 1, 0, 0, &p);
    EXPECT_EQ(P(p), (Px4{0, 0, 0, 0}));
    PluginPutImagePixel(n + 0x10000u, 1, 0, 0, Pixel{5, 5, 5, 5});
    PluginPutImagePixel(n, 1 + 0x10000u, 0, 0, Pixel{5, 5, 5, 5});
    EXPECT_EQ(Layer(0, 0), (Px4{0, 0, 0, 0}));
    PluginPutImagePixel(n, 1, 0, 0, Pixel{5, 5, 5, 5});
    EXPECT_EQ(Layer(0, 0), (Px4{5, 5, 5, 5}));
    Pixel row[6];
    for (Pixel& q : row) q = Pixel{6, 6, 6, 6};
    PluginWriteImageRow(n, 1, 0, 1, 5, row);
    PluginWriteImageRow(n + 0x10000u, 1, 0, 2, 5, row);
    PluginReadImageRow(n, 1, 0, 2, 5, row);
    EXPECT_EQ(P(row[0]), (Px4{0, 0, 0, 0}));
    PluginReadImageRow(n, 1, 0, 1, 5, row);
    EXPECT_EQ(P(row[5]), (Px4{6, 6, 6, 6}));
    PluginGetImagePixel(n, 1, 0, 0, nullptr);
    uint8_t r = 0, g = 0, b = 0;
    PluginMixColor(0, 0, 0, 255, 255, 255, 0, &r, &g, &b);
    EXPECT_EQ(r + g + b, 3 * 254);
    PluginMixColor(0, 0, 0, 255, 255, 255, 0, nullptr, nullptr, nullptr);
}

// The record a plug-in receives carries these entry points.
TEST_F(Access, ThePluginRecordCarriesTheAccessRoutines) {
    const PluginRecord saved = PluginTemplate;
    FillPluginRecord();
    PluginTemplate.PutPixelProc(n, 1, 2, 1, Pixel{4, 5, 6, 7});
    EXPECT_EQ(Layer(2, 1), (Px4{4, 5, 6, 7}));
    Pixel p{};
    PluginTemplate.GetPixelProc(n, 1, 2, 1, &p);
    EXPECT_EQ(P(p), (Px4{4, 5, 6, 7}));
    Pixel row[3] = {{1, 1, 1, 1}, {2, 2, 2, 2}, {3, 3, 3, 3}};
    PluginTemplate.PutRowProc(n, 1, 3, 2, 5, row);
    PluginTemplate.GetRowProc(n, 1, 2, 2, 4, row);
    EXPECT_EQ(P(row[0]), (Px4{0, 0, 0, 0}));
    EXPECT_EQ(P(row[2]), (Px4{2, 2, 2, 2}));
    uint8_t r, g, b;
    PluginTemplate.BlendColorProc(255, 0, 0, 0, 0, 0, 0, &r, &g, &b);
    EXPECT_EQ(r + 0, 0);
    PluginTemplate = saved;
}

}  // namespace
