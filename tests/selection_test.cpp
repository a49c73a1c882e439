// Whole-image selection commands on a small image.
#include "imagekit.h"

#include <cstring>
#include "image/access.h"
#include "image/compose.h"
#include "image/selection.h"
#include "image/slots.h"

namespace {

class SelectionCommands : public itest::ImageTest {
protected:
    uint16_t image = 0;
    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        image = CreateImage(5, 3, 72, "sel", 2);
        ASSERT_NE(image, 0);
    }
    // The mask's levels row by row.
    std::vector<int> Levels() {
        std::vector<int> v;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) v.push_back(GetSelectionPixel(image, x, y));
        return v;
    }
    // A mask of the image's size with level 10 * x + y at (x, y).
    void Ramp() {
        SelectAll(image);
        uint8_t* m = static_cast<uint8_t*>(BlockTable[Img(image).SelectionBlock].memory);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) m[y * 5 + x] = uint8_t(10 * x + y);
    }
};

TEST_F(SelectionCommands, SelectAllInvertAndDeselect) {
    SelectAll(image);
    ASSERT_EQ(+Img(image).HasSelection, 1);
    EXPECT_EQ(int(Img(image).SelectionWidth), 5);
    EXPECT_EQ(int(Img(image).SelectionHeight), 3);
    EXPECT_EQ(Levels(), std::vector<int>(15, 255));
    InvertSelection(image);
    EXPECT_EQ(Levels(), std::vector<int>(15, 0));
    Ramp();
    const auto ramp = Levels();
    InvertSelection(image);
    for (size_t i = 0; i < ramp.size(); ++i) EXPECT_EQ(Levels()[i], 255 - ramp[i]) << i;
    InvertSelection(image);
    EXPECT_EQ(Levels(), ramp);
    Deselect(image);
    EXPECT_EQ(+Img(image).HasSelection, 0);
    EXPECT_EQ(int(Img(image).SelectionBlock), 0);
    // Invert without a selection changes nothing; a second deselect is harmless.
    InvertSelection(image);
    Deselect(image);
    EXPECT_EQ(+Img(image).HasSelection, 0);
}

TEST_F(SelectionCommands, FlipsMirrorTheLevelsWithinTheMask) {
    Ramp();
    FlipSelectionHorizontal(image);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(GetSelectionPixel(image, x, y), 10 * (4 - x) + y) << x << "," << y;
    FlipSelectionHorizontal(image);
    FlipSelectionVertical(image);
    // An odd height keeps its middle row.
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 5; ++x) EXPECT_EQ(GetSelectionPixel(image, x, y), 10 * x + (2 - y)) << x << "," << y;
}

}  // namespace
