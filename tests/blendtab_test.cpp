#include "window_testkit.h"

#include <cmath>
#include "gui/strip.h"
#include "image/blendtab.h"

namespace {
class BlendTables : public ::testing::Test, public wtest::ScreenTest {
protected:
    void SetUp() override { Open(32); InitStatusStrip(); SelectFont(1); }
    void TearDown() override { FreeStripPictures(); Close(); }
};
}  // namespace

// Pinned entries and the symmetries of both tables, against the defining formulas.
TEST_F(BlendTables, EntriesAndSymmetry) {
    BuildColorTables();
    EXPECT_EQ(StatusText.Str(), DefaultStatusText.Str());
    EXPECT_EQ(TransparencyTable[0][0], 255);
    EXPECT_EQ(TransparencyTable[255][255], 0);
    EXPECT_EQ(TransparencyTable[128][255], 127);   // 255 - round(128)
    EXPECT_EQ(TransparencyTable[100][200], 255 - 78); // 20000 / 255 = 78.43
    for (int a = 0; a < 256; a++)
        for (int b = 0; b < 256; b++) {
            ASSERT_EQ(TransparencyTable[a][b], TransparencyTable[b][a]);
            ASSERT_EQ(TransparencyTable[a][b], 255 - std::lround(a * b / 255.0));
        }
    // Row k holds weight 255 - k; entries are low bytes, so negative products wrap.
    EXPECT_EQ(ProductTable[0][255 + 100], 100);     // full weight keeps the difference
    EXPECT_EQ(ProductTable[255][255 + 200], 0);     // weight 0 adds nothing
    EXPECT_EQ(ProductTable[128][255 + 255], 127);   // weight 127 of 255
    EXPECT_EQ(ProductTable[0][255 - 1], 255);       // -1 as a byte
    for (int k = 0; k < 256; k++)
        for (int d = 1; d <= 255; d++)
            ASSERT_EQ(uint8_t(ProductTable[k][255 + d] + ProductTable[k][255 - d]), 0);
}
