// Image and layer geometry on real images: resampling by nearest pixel and bilinear
// weights, canvas changes by alignment, the proportion lock, rotations by 90 degrees,
// flips, crops with partial selection levels, the selection's rescale, and undo.
#include "imagekit.h"

#include <cmath>
#include <cstring>
#include <functional>
#include <vector>
#include "gui/window.h"
#include "image/newfile.h"
#include "image/transform.h"
#include "image/undo.h"

namespace {

// A packed record field by value (gtest binds its arguments to references).
template <class T>
T V(T v) {
    return v;
}

uint8_t* Bytes(BlockHandle h) { return static_cast<uint8_t*>(BlockTable[h].memory); }

std::vector<uint8_t> Copy(BlockHandle h) {
    if (h == 0 || !BlockTable[h].inUse) return {};
    return {Bytes(h), Bytes(h) + BlockTable[h].size};
}

struct LayerCopy {
    int32_t x, y, w, h;
    std::vector<uint8_t> px, mask;
    bool operator==(const LayerCopy&) const = default;
};

LayerCopy Take(uint16_t image, uint16_t layer) {
    const LayerRecord& l = Img(image).Layer(layer);
    LayerCopy c{l.X, l.Y, l.Width, l.Height, Copy(l.PixelBlock), {}};
    if (l.HasMask) c.mask = Copy(l.MaskBlock);
    return c;
}

// Layer pixel (x, y) as R, G, B, T.
std::array<int, 4> PixelAt(uint16_t image, uint16_t layer, int x, int y) {
    const LayerRecord& l = Img(image).Layer(layer);
    const int32_t w = l.Width;
    const uint8_t* p = Bytes(l.PixelBlock) + (int64_t(y) * w + x) * 4;
    return {p[0], p[1], p[2], p[3]};
}

// Every pixel of the layer from f(x, y).
void Paint(uint16_t image, uint16_t layer, const std::function<std::array<int, 4>(int, int)>& f) {
    const LayerRecord& l = Img(image).Layer(layer);
    const int32_t w = l.Width, h = l.Height;
    uint8_t* p = Bytes(l.PixelBlock);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const auto c = f(x, y);
            for (int k = 0; k < 4; ++k) p[(y * w + x) * 4 + k] = uint8_t(c[k]);
        }
}

void AddMask(uint16_t image, uint16_t layer, const std::function<int(int, int)>& f) {
    LayerRecord& l = Img(image).Layer(layer);
    const int32_t w = l.Width, h = l.Height;
    BlockHandle m = 0;
    AllocBlock(m, w * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) Bytes(m)[y * w + x] = uint8_t(f(x, y));
    l.MaskBlock = m;
    l.HasMask = 1;
    l.MaskEnabled = 1;
}

// A selection of w x h levels at (x, y) from f.
void Select(uint16_t image, int x, int y, int w, int h, const std::function<int(int, int)>& f) {
    ImageSlot& s = Img(image);
    BlockHandle b = 0;
    AllocBlock(b, w * h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) Bytes(b)[j * w + i] = uint8_t(f(i, j));
    s.SelectionBlock = b;
    s.HasSelection = 1;
    s.SelectionWidth = w, s.SelectionHeight = h, s.SelectionX = x, s.SelectionY = y;
}

std::vector<std::string> TakeMessages() {
    std::vector<std::string> out;
    if (MessageWindow) {
        std::string t;
        ControlCursor c;
        for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
            if (c.header.Type == CtlLabel) t += (t.empty() ? "" : ";") + std::string(ControlText(c, LabelTextAt));
        out.push_back(t);
        RemoveWindow(MessageWindow);
        MessageWindow = 0;
    }
    for (int i = 1; i <= MessageQueueCount; ++i) out.push_back(MessageQueue[i].Str());
    MessageQueueCount = 0;
    return out;
}

class Transform : public itest::UndoImageTest {
protected:
    void SetUp() override {
        UndoImageTest::SetUp();
        PaintBackgroundHook = [](uint8_t& r, uint8_t& g, uint8_t& b) { r = 10, g = 20, b = 30; };
    }
    void TearDown() override {
        TakeMessages();
        UndoImageTest::TearDown();
    }
    // An image of w x h whose layer 1 holds (x, y, 7, 0) at each pixel.
    uint16_t Make(int w, int h) {
        const uint16_t n = CreateImage(w, h, 72, "T", 2);
        EXPECT_NE(n, 0);
        Paint(n, 1, [](int x, int y) { return std::array<int, 4>{x, y, 7, 0}; });
        return n;
    }
};

TEST_F(Transform, NearestResamplingRepeatsAndSamplesTruncatedColumns) {
    StretchOnResize = 1;
    ResizeRemapping = 1;
    uint16_t n = Make(100, 50);
    ASSERT_TRUE(ResizeImageTo(n, 1, 200, 100));
    EXPECT_EQ(V(Img(n).Width), 200);
    EXPECT_EQ(V(Img(n).Layer(1).Width), 200);
    for (int y : {0, 1, 98, 99})
        for (int x : {0, 1, 2, 3, 198, 199}) EXPECT_EQ(PixelAt(n, 1, x, y), (std::array<int, 4>{x / 2, y / 2, 7, 0}));
    // 3 x 3 to 2 x 2 reads columns and rows trunc(0 x 1.5) = 0 and trunc(1 x 1.5) = 1.
    uint16_t m = Make(3, 3);
    ASSERT_TRUE(ResizeImageTo(m, 1, 2, 2));
    EXPECT_EQ(PixelAt(m, 1, 1, 1), (std::array<int, 4>{1, 1, 7, 0}));
    EXPECT_EQ(PixelAt(m, 1, 0, 1), (std::array<int, 4>{0, 1, 7, 0}));
}

TEST_F(Transform, BilinearWeightsAndEdgeRepeat) {
    StretchOnResize = 1;
    ResizeRemapping = 2;
    // Two columns 10 and 21 (row 0) over 30 and 41 (row 1); made 4 x 4.
    uint16_t n = CreateImage(2, 2, 72, "B", 2);
    Paint(n, 1, [](int x, int y) { return std::array<int, 4>{10 + 11 * x + 20 * y, 0, 255, 100}; });
    AddMask(n, 1, [](int x, int) { return x == 0 ? 0 : 255; });
    ASSERT_TRUE(ResizeImageTo(n, 1, 4, 4));
    // fx = x / 2: 0, 0.5, 1 (last column), 1.5 (last column: its neighbour is itself).
    // A missing neighbour (past the last column or row) is p00, so p11 falls back to
    // p00 whenever either one is missing: (1.5, 0.5) gives (21 + 41 + 21 + 21) / 4.
    const int rows[4][4] = {{10, 16 /* 15.5, halves to even */, 21, 21},
                            {20, 26 /* 25.5 */, 31, 26},
                            {30, 36 /* 35.5 */, 41, 41},
                            {30, 33 /* (30 + 30 + 41 + 30) / 4 */, 41, 41}};
    for (int x = 0; x < 4; ++x) {
        for (int y = 0; y < 4; ++y) EXPECT_EQ(PixelAt(n, 1, x, y)[0], rows[y][x]) << x << "," << y;
        EXPECT_EQ(PixelAt(n, 1, x, 2)[2], 255);
        EXPECT_EQ(PixelAt(n, 1, x, 2)[3], 100);
    }
    const uint8_t* m = Bytes(Img(n).Layer(1).MaskBlock);
    EXPECT_EQ(m[0], 0);
    EXPECT_EQ(m[1], 128);   // 127.5 to the even neighbour
    EXPECT_EQ(m[2], 255);
}

TEST_F(Transform, CanvasPlacesOldContentByEachAlignmentCell) {
    StretchOnResize = 0;
    struct Case {
        int cell, ox, oy;
    };
    // A 30 x 20 image made 35 x 27: offsets 0, W' div 2 - w div 2 = 2, W' - w = 5 (and 0, 3, 7).
    const Case cases[] = {{1, 0, 0}, {2, 2, 0}, {3, 5, 0}, {4, 0, 3}, {5, 2, 3},
                          {6, 5, 3}, {7, 0, 7}, {8, 2, 7}, {9, 5, 7}};
    for (const Case& c : cases) {
        SizeAlignment = int16_t(c.cell);
        uint16_t n = Make(30, 20);
        const uint16_t second = NewLayer(n, 5, 5, 1, 2, 3, 4);
        ASSERT_EQ(second, 2);
        ASSERT_TRUE(ResizeImageTo(n, 1, 35, 27));
        EXPECT_EQ(V(Img(n).Layer(1).Width), 35);
        EXPECT_EQ(V(Img(n).Layer(2).Width), 5) << "only layer 1 changes its canvas";
        EXPECT_EQ(PixelAt(n, 1, c.ox, c.oy), (std::array<int, 4>{0, 0, 7, 0})) << c.cell;
        EXPECT_EQ(PixelAt(n, 1, c.ox + 29, c.oy + 19), (std::array<int, 4>{29, 19, 7, 0})) << c.cell;
        // The new border is the background colour, opaque.
        const int bx = c.ox == 0 ? 34 : 0, by = c.oy == 0 ? 26 : 0;
        EXPECT_EQ(PixelAt(n, 1, bx, by), (std::array<int, 4>{10, 20, 30, 0})) << c.cell;
        Img(n).Changed = 0;
        CloseImageSlot(n);
    }
    // The same on layer 2 (layer mode) fills the border with fully clear white.
    SizeAlignment = 5;
    uint16_t n = Make(30, 20);
    NewLayer(n, 4, 4, 1, 2, 3, 0);
    const int32_t x0 = Img(n).Layer(2).X;
    ASSERT_TRUE(ResizeImageTo(n, 0, 30, 8));
    EXPECT_EQ(V(Img(n).Layer(2).Width), 30);
    EXPECT_EQ(V(Img(n).Layer(2).X), x0) << "canvas mode keeps the layer's position";
    EXPECT_EQ(PixelAt(n, 2, 0, 0), (std::array<int, 4>{255, 255, 255, 255}));
    EXPECT_EQ(PixelAt(n, 2, 13, 2), (std::array<int, 4>{1, 2, 3, 0}));
    EXPECT_EQ(UndoCount(n), 1);
}

TEST_F(Transform, StretchedImageScalesLayersAndMovesTheSelectionByTheImageSize) {
    StretchOnResize = 1;
    ResizeRemapping = 1;
    uint16_t n = Make(40, 40);
    NewLayer(n, 10, 10, 0, 0, 0, 0);
    Img(n).Layer(2).X = 5;
    Img(n).Layer(2).Y = 3;
    // A loaded selection smaller than the image, at 10, 20.
    Select(n, 10, 20, 8, 4, [](int i, int) { return i < 4 ? 255 : 100; });
    ASSERT_TRUE(ResizeImageTo(n, 1, 80, 20));
    const LayerRecord& l = Img(n).Layer(2);
    EXPECT_EQ((std::array<int, 4>{l.X, l.Y, l.Width, l.Height}), (std::array<int, 4>{10, 2, 20, 5}));  // 1.5 -> 2
    const ImageSlot& s = Img(n);
    EXPECT_EQ((std::array<int, 4>{s.SelectionX, s.SelectionY, s.SelectionWidth, s.SelectionHeight}),
              (std::array<int, 4>{20, 10, 16, 2}));
    EXPECT_EQ(GetSelectionPixel(n, 20 + 5, 10), 255);   // old column nearest(2.5) = 2
    EXPECT_EQ(GetSelectionPixel(n, 20 + 9, 11), 100);
    EXPECT_EQ(UndoCount(n), 0);
    // The same size again changes nothing.
    EXPECT_FALSE(ResizeImageTo(n, 1, 80, 20));
    EXPECT_FALSE(ResizeImageTo(n, 1, 0, 20));
    EXPECT_FALSE(ResizeImageTo(n, 1, 80, 4097));
}

TEST_F(Transform, LayerStretchStaysCentredAndUndoes) {
    StretchOnResize = 1;
    ResizeRemapping = 2;
    uint16_t n = Make(50, 50);
    NewLayer(n, 10, 6, 9, 9, 9, 0);
    Img(n).Layer(2).X = 20;
    Img(n).Layer(2).Y = 20;
    AddMask(n, 2, [](int x, int y) { return x * 20 + y; });
    const LayerCopy before = Take(n, 2);
    ASSERT_TRUE(ResizeImageTo(n, 0, 25, 3));
    const LayerRecord& l = Img(n).Layer(2);
    EXPECT_EQ((std::array<int, 4>{l.X, l.Y, l.Width, l.Height}), (std::array<int, 4>{13, 21, 25, 3}));
    EXPECT_EQ(UndoOperation(n), "resize");
    UndoStep(n);
    EXPECT_EQ(Take(n, 2), before);
}

TEST_F(Transform, ProportionLockKeepsSidesWithinTheirRange) {
    ConstrainProportions = 1;
    struct Case {
        int w, h, newW, expectW, expectH;
    };
    const Case cases[] = {
        {200, 100, 300, 300, 150},
        {2048, 2, 24, 24, 2},        // would be 0 high
        {30, 2000, 60, 60, 2048},    // would be 4000 high
    };
    for (const Case& c : cases) {
        uint16_t n = Make(c.w, c.h);
        ShowImageSizeDialog(n, 1);
        ASSERT_NE(SizeDialogWindow, 0);
        NewImageWidth = int16_t(c.newW);
        KeepProportions();
        EXPECT_EQ(NewImageWidth, c.expectW);
        EXPECT_EQ(NewImageHeight, c.expectH);
        CloseSizeDialog();
        Img(n).Changed = 0;
        CloseImageSlot(n);
    }
    uint16_t n = Make(1500, 600);
    ShowImageSizeDialog(n, 1);
    DoubleImageSize();
    EXPECT_EQ((std::array<int, 2>{NewImageWidth, NewImageHeight}), (std::array<int, 2>{2048, 1200}));
    NewImageWidth = 30, NewImageHeight = 3;
    HalveImageSize();
    EXPECT_EQ((std::array<int, 2>{NewImageWidth, NewImageHeight}), (std::array<int, 2>{24, 2}));
    // OK applies the values; the window's view buffer follows the new size.
    ConstrainProportions = 0;
    NewImageWidth = 750, NewImageHeight = 300;
    ResizeImage();
    EXPECT_EQ(SizeDialogWindow, 0);
    EXPECT_EQ((std::array<int, 2>{Img(n).Width, Img(n).Height}), (std::array<int, 2>{750, 300}));
    const BlockHandle v = Img(n).ViewBlock;
    EXPECT_EQ(V(BlockTable[v].size), 750 * 300 * BytesPerPixel);
}

TEST_F(Transform, RotationsBy90Degrees) {
    // Whole image: 3 x 2, the old top-left at the new top-right (right), bottom-left (left).
    uint16_t n = Make(3, 2);
    RotateRight(n, 1);
    EXPECT_EQ((std::array<int, 2>{Img(n).Width, Img(n).Height}), (std::array<int, 2>{2, 3}));
    EXPECT_EQ(PixelAt(n, 1, 1, 0), (std::array<int, 4>{0, 0, 7, 0}));
    EXPECT_EQ(PixelAt(n, 1, 0, 2), (std::array<int, 4>{2, 1, 7, 0}));
    RotateLeft(n, 1);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x) EXPECT_EQ(PixelAt(n, 1, x, y), (std::array<int, 4>{x, y, 7, 0}));
    RotateLeft(n, 1);
    EXPECT_EQ(PixelAt(n, 1, 0, 2), (std::array<int, 4>{0, 0, 7, 0}));
    // Layer positions in the whole image: right x := H - h - y, y := x.
    uint16_t m = Make(100, 60);
    NewLayer(m, 10, 4, 1, 1, 1, 0);
    Img(m).Layer(2).X = 7, Img(m).Layer(2).Y = 5;
    RotateRight(m, 1);
    EXPECT_EQ((std::array<int, 2>{Img(m).Layer(2).X, Img(m).Layer(2).Y}), (std::array<int, 2>{51, 7}));
    RotateLeft(m, 1);
    EXPECT_EQ((std::array<int, 2>{Img(m).Layer(2).X, Img(m).Layer(2).Y}), (std::array<int, 2>{7, 5}));
    // The current layer turns about its centre: 10 x 4 at 0, 0 goes to 3, -3.
    Img(m).Layer(2).X = 0, Img(m).Layer(2).Y = 0;
    RotateRight(m, 0);
    EXPECT_EQ((std::array<int, 4>{Img(m).Layer(2).X, Img(m).Layer(2).Y, Img(m).Layer(2).Width,
                                  Img(m).Layer(2).Height}),
              (std::array<int, 4>{3, -3, 4, 10}));
}

TEST_F(Transform, FlipsMirrorPixelsMasksAndPositions) {
    uint16_t n = Make(100, 20);
    NewLayer(n, 10, 3, 0, 0, 0, 0);
    Paint(n, 2, [](int x, int y) { return std::array<int, 4>{x, y, 0, 0}; });
    Img(n).Layer(2).X = 5;
    Img(n).Layer(2).Y = 2;
    FlipHorizontal(n, 1);
    EXPECT_EQ(V(Img(n).Layer(2).X), 85);
    EXPECT_EQ(PixelAt(n, 2, 0, 1), (std::array<int, 4>{9, 1, 0, 0}));
    EXPECT_EQ(PixelAt(n, 1, 0, 0), (std::array<int, 4>{99, 0, 7, 0}));
    FlipVertical(n, 1);
    EXPECT_EQ(V(Img(n).Layer(2).Y), 15);
    EXPECT_EQ(PixelAt(n, 2, 0, 0), (std::array<int, 4>{9, 2, 0, 0}));
    EXPECT_EQ(PixelAt(n, 2, 0, 1), (std::array<int, 4>{9, 1, 0, 0}));   // the middle row of 3 stays
    EXPECT_EQ(UndoCount(n), 0);
}

TEST_F(Transform, CropImageFoldsSelectionLevelsIntoTransparency) {
    uint16_t n = Make(60, 40);
    NewLayer(n, 10, 10, 50, 50, 50, 100);
    Img(n).Layer(2).X = 25, Img(n).Layer(2).Y = 12;
    AddMask(n, 1, [](int, int) { return 77; });
    // 23 wide is refused with the message; nothing changes.
    Select(n, 0, 0, 60, 40, [](int x, int y) { return x >= 20 && x < 43 && y >= 10 && y < 20 ? 255 : 0; });
    CropImage(n);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{CropTooSmallText});
    EXPECT_EQ(V(Img(n).Width), 60);
    // A feathered 24 x 3 box at 20, 10: the level 128 in its first column, 0 in a corner.
    const BlockHandle sel = Img(n).SelectionBlock;
    std::memset(Bytes(sel), 0, 60 * 40);
    for (int y = 10; y < 13; ++y)
        for (int x = 20; x < 44; ++x) Bytes(sel)[y * 60 + x] = x == 20 ? 128 : 255;
    Bytes(sel)[12 * 60 + 43] = 0;
    Bytes(sel)[11 * 60 + 43] = 0;
    Bytes(sel)[10 * 60 + 43] = 64;
    CropImage(n);
    EXPECT_TRUE(TakeMessages().empty());
    const ImageSlot& s = Img(n);
    EXPECT_EQ((std::array<int, 3>{s.Width, s.Height, s.HasSelection}), (std::array<int, 3>{24, 3, 0}));
    EXPECT_EQ(PixelAt(n, 1, 0, 0), (std::array<int, 4>{20, 10, 7, 127}));   // 255 - nearest(128 x 255 / 255)
    EXPECT_EQ(PixelAt(n, 1, 1, 0), (std::array<int, 4>{21, 10, 7, 0}));
    EXPECT_EQ(PixelAt(n, 1, 23, 0), (std::array<int, 4>{43, 10, 7, 191}));  // 255 - 64
    EXPECT_EQ(PixelAt(n, 1, 23, 2)[3], 255);
    // Layer 2 begins at column 5 of the crop: outside it reads fully clear white.
    EXPECT_EQ(PixelAt(n, 2, 4, 2), (std::array<int, 4>{255, 255, 255, 255}));
    // T 100 at level 255 stays; at 128: 255 - nearest(128 x 155 / 255) = 255 - 78.
    EXPECT_EQ(PixelAt(n, 2, 5, 2), (std::array<int, 4>{50, 50, 50, 100}));
    EXPECT_EQ(V(Img(n).Layer(2).Width), 24);
    EXPECT_EQ(Bytes(Img(n).Layer(1).MaskBlock)[0], 77) << "the mask is cropped without the level";
    EXPECT_EQ(V(BlockTable[Img(n).ViewBlock].size), 24 * 3 * BytesPerPixel);
    // No selection, or nothing selected: nothing happens, no message.
    CropImage(n);
    Select(n, 0, 0, 24, 3, [](int, int) { return 0; });
    CropImage(n);
    CropLayer(n);
    EXPECT_TRUE(TakeMessages().empty());
    EXPECT_EQ(V(Img(n).Width), 24);
}

TEST_F(Transform, CropLayerKeepsToTheLayer) {
    uint16_t n = Make(40, 40);
    NewLayer(n, 10, 10, 5, 5, 5, 0);
    Img(n).Layer(2).X = 10, Img(n).Layer(2).Y = 10;
    AddMask(n, 2, [](int, int) { return 0; });
    // A selection larger than the layer: the whole layer stays, unselected places clear,
    // and unselected mask bytes fully shown.
    Select(n, 0, 0, 40, 40, [](int x, int) { return x < 15 || x > 30 ? 255 : 0; });
    CropLayer(n);
    const LayerRecord& l = Img(n).Layer(2);
    EXPECT_EQ((std::array<int, 4>{l.X, l.Y, l.Width, l.Height}), (std::array<int, 4>{10, 10, 10, 10}));
    EXPECT_EQ(PixelAt(n, 2, 4, 0)[3], 0);
    EXPECT_EQ(PixelAt(n, 2, 5, 0)[3], 255);
    EXPECT_EQ(Bytes(l.MaskBlock)[4], 0);
    EXPECT_EQ(Bytes(l.MaskBlock)[5], 255);
    EXPECT_EQ(V(Img(n).HasSelection), 0);
    EXPECT_EQ(UndoOperation(n), "crop");
    // A selection beside the layer leaves it.
    Select(n, 0, 0, 5, 5, [](int, int) { return 255; });
    CropLayer(n);
    EXPECT_EQ(V(Img(n).Layer(2).Width), 10);
}

// Every layer form is one undo step that gives back the exact bytes, size and place.
TEST_F(Transform, LayerFormsUndoToExactBytes) {
    struct Case {
        const char* name;
        std::function<void(uint16_t)> run;
    };
    const Case cases[] = {
        {"rotate", [](uint16_t n) { RotateRight(n, 0); }},
        {"rotate", [](uint16_t n) { RotateLeft(n, 0); }},
        {"horizontal flip", [](uint16_t n) { FlipHorizontal(n, 0); }},
        {"vertical flip", [](uint16_t n) { FlipVertical(n, 0); }},
        {"resize", [](uint16_t n) { ResizeImageTo(n, 0, 30, 9); }},
        {"crop", [](uint16_t n) {
             Select(n, 0, 0, 30, 30, [](int x, int y) { return (x * 7 + y) % 256; });
             CropLayer(n);
         }},
    };
    for (const Case& c : cases) {
        uint16_t n = Make(30, 30);
        NewLayer(n, 11, 6, 0, 0, 0, 0);
        Paint(n, 2, [](int x, int y) { return std::array<int, 4>{x, y, x * y, (x + y) % 3 * 100}; });
        AddMask(n, 2, [](int x, int y) { return x * 10 + y; });
        Img(n).Layer(2).X = 4, Img(n).Layer(2).Y = 9;
        // The flips reverse the mask too, whatever is being edited.
        Img(n).EditTarget = 1;
        const LayerCopy before = Take(n, 2);
        c.run(n);
        EXPECT_NE(Take(n, 2), before) << c.name;
        EXPECT_EQ(UndoOperation(n), c.name);
        EXPECT_EQ(UndoCount(n), 1) << c.name;
        UndoStep(n);
        EXPECT_EQ(Take(n, 2), before) << c.name;
        Img(n).Changed = 0;
        CloseImageSlot(n);
    }
}

}  // namespace
