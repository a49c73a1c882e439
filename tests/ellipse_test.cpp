// The anti-aliased ellipse's coverage levels, into the selection and into a layer.
#include "imagekit.h"

#include <vector>
#include "image/access.h"
#include "image/ellipse.h"
#include "image/selection.h"
#include "image/slots.h"

namespace {

class EllipseAA : public itest::ImageTest {
protected:
    uint16_t image = 0;
    void SetUp() override {
        ImageTest::SetUp();
        image = CreateImage(7, 7, 72, "ell", 2);
        ASSERT_NE(image, 0);
    }
    std::vector<int> Levels(int x1, int y1, int x2, int y2) {
        std::vector<int> v;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) v.push_back(GetSelectionPixel(image, x, y));
        return v;
    }
    void ClearSelection() {
        SelectAll(image);
        ModifySelectionRect(image, 0, 0, 6, 6, 0, 1);
    }
};

// Radii 1, 1: the doubled ellipse (centre 2, 2, radii 2, 2) fills the supersampled rows
// 0: 1..3, 1..3: 0..4, 4: 1..3 (the midpoint walk's steps (0, 2), (1, 2), (2, 1), (2, 0));
// each pixel averages its 2 x 2 bytes.
const std::vector<int> kRadiusOne = {191, 255, 64, 255, 255, 128, 64, 128, 0};

TEST_F(EllipseAA, CoverageOfTheSmallestEllipse) {
    std::vector<uint8_t> levels(9, 1);
    EllipseCoverage(1, 1, 0, 0, 2, 2, levels.data());
    EXPECT_EQ(std::vector<int>(levels.begin(), levels.end()), kRadiusOne);
    // A part of the box: its lower right 2 x 2.
    EllipseCoverage(1, 1, 1, 1, 2, 2, levels.data());
    EXPECT_EQ(std::vector<int>(levels.begin(), levels.begin() + 4), (std::vector<int>{255, 128, 128, 0}));
    // Either radius 0: nothing at all.
    for (int mode : {1, 4}) {
        ClearSelection();
        FillEllipseAA(image, 3, 3, 3, 6, mode);
        FillEllipseAA(image, 3, 3, 6, 3, mode);
        EXPECT_EQ(Levels(0, 0, 6, 6), std::vector<int>(49, 0)) << mode;
    }
}

TEST_F(EllipseAA, SelectionModesAllAddTheCoverage) {
    for (int mode : {1, 2, 3}) {
        ClearSelection();
        // The end point's side does not matter: the radii are absolute.
        FillEllipseAA(image, 3, 3, mode == 2 ? 2 : 4, 2, mode);
        EXPECT_EQ(Levels(2, 2, 4, 4), kRadiusOne) << mode;
        EXPECT_EQ(Levels(0, 0, 6, 1), std::vector<int>(14, 0));
        // A partial level adds to what is there, up to 255.
        ModifySelectionRect(image, 0, 0, 6, 6, 100, 1);
        FillEllipseAA(image, 3, 3, 4, 4, mode);
        EXPECT_EQ(Levels(2, 2, 4, 4), (std::vector<int>{255, 255, 164, 255, 255, 228, 164, 228, 100})) << mode;
    }
    // Clipped to the mask: an ellipse over the corner writes only inside.
    ClearSelection();
    FillEllipseAA(image, 0, 0, 1, 1, 1);
    EXPECT_EQ(Levels(0, 0, 1, 1), (std::vector<int>{255, 128, 128, 0}));
    Deselect(image);
}

TEST_F(EllipseAA, PaintsTheForegroundByCoverageAndOpacity) {
    // Layer 1 is opaque white (background layer); black foreground (no colour module).
    const uint16_t layer = Img(image).CurrentLayer;
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 7; ++x) PutImagePixel(image, layer, x, y, Pixel{255, 255, 255, 0});
    PutImagePixel(image, layer, 4, 3, Pixel{255, 255, 255, 255});   // a clear pixel
    FillEllipseAA(image, 3, 3, 4, 4, 4, 100);
    auto red = [&](int x, int y) {
        Pixel p{};
        GetLayerPixel(image, layer, x, y, p);
        return int(p.R);
    };
    // Coverage c moves 255 toward 0 by c / 255: 255 - c.
    EXPECT_EQ(red(2, 2), 255 - 191);
    EXPECT_EQ(red(3, 2), 0);
    EXPECT_EQ(red(4, 2), 255 - 64);
    Pixel edge{};
    GetLayerPixel(image, layer, 4, 3, edge);   // a clear pixel takes the colour, T 255 - c
    EXPECT_EQ((std::vector<int>{edge.R, edge.G, edge.B, edge.T}), (std::vector<int>{0, 0, 0, 127}));
    EXPECT_EQ(red(1, 1), 255);
    // Opacity 50 (weight 127): c = nearest(255 x 127 / 255) = 127 at a full pixel.
    FillEllipseAA(image, 3, 3, 4, 4, 4, 50);
    EXPECT_EQ(red(3, 3), 0);
    PutImagePixel(image, layer, 3, 3, Pixel{255, 255, 255, 0});
    FillEllipseAA(image, 3, 3, 4, 4, 4, 50);
    EXPECT_EQ(red(3, 3), 128);   // 255 + round(127 x -255 / 255)
    EXPECT_EQ(red(4, 4), 255);   // coverage 0 there
}

}  // namespace
