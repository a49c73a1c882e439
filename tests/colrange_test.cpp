// The colour-range selection on real images: levels by distance and fuzziness, each
// mode over earlier levels, the refusals, the picked-colour list and its swatches.
#include "imagekit.h"

#include <cmath>
#include <vector>
#include "gui/window.h"
#include "image/colrange.h"

namespace {

template <class T>
T V(T v) {
    return v;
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

class ColorRange : public itest::ImageTest {
protected:
    void TearDown() override {
        TakeMessages();
        ImageTest::TearDown();
    }
    // 30 x 2: columns 0..3 of row 0 hold grey 100, (110, 100, 100), (145, 100, 100) and black;
    // layer 1 is white elsewhere. Layer 2 is fully clear over all of it.
    uint16_t Make() {
        const uint16_t n = CreateImage(30, 2, 72, "C", 2);
        const LayerRecord& l = Img(n).Layer(1);
        uint8_t* p = static_cast<uint8_t*>(BlockTable[l.PixelBlock].memory);
        const uint8_t cols[4][3] = {{100, 100, 100}, {110, 100, 100}, {145, 100, 100}, {0, 0, 0}};
        for (int x = 0; x < 4; ++x)
            for (int k = 0; k < 3; ++k) p[x * 4 + k] = cols[x][k];
        NewLayer(n, 30, 2, 0, 0, 0, 255);
        return n;
    }
    void Levels(uint16_t n, std::vector<int> levels) {
        ImageSlot& s = Img(n);
        if (s.HasSelection != 1) {
            BlockHandle b = 0;
            AllocBlock(b, 60);
            s.SelectionBlock = b;
            s.SelectionWidth = 30, s.SelectionHeight = 2, s.SelectionX = 0, s.SelectionY = 0;
            s.HasSelection = 1;
        }
        uint8_t* m = static_cast<uint8_t*>(BlockTable[V(s.SelectionBlock)].memory);
        for (int i = 0; i < 60; ++i) m[i] = 0;
        for (size_t i = 0; i < levels.size(); ++i) m[i] = uint8_t(levels[i]);
    }
    std::vector<int> Row(uint16_t n) {
        std::vector<int> out;
        for (int x = 0; x < 5; ++x) out.push_back(GetSelectionPixel(n, x, 0));
        return out;
    }
    void Apply(uint16_t n, int16_t mode) {
        ShowColorRangeDialog(n);
        ASSERT_NE(ColorRangeWindow, 0);
        ColorRangeMode = mode;
        CreateColorRangeSelection();
        EXPECT_EQ(ColorRangeWindow, 0);
        EXPECT_EQ(ColorRangeBuffer, 0);
    }
};

TEST_F(ColorRange, LevelFallsWithDistanceByTheFuzziness) {
    AddPickedColor(100, 100, 100);
    struct Case {
        int fuzz, r, g, b;
        bool match;
        int level;
    };
    const Case cases[] = {
        {15, 100, 100, 100, true, 255},
        {15, 110, 100, 100, true, 204},   // d 3: 255 - nearest(17 x 3)
        {15, 145, 100, 100, true, 0},     // d 15, the limit
        {15, 130, 120, 110, false, 0},    // d 20
        {15, 90, 100, 100, true, 204},    // distances are absolute
        {7, 109, 100, 100, true, 146},    // 255 - nearest(36.43 x 3 = 109.29)
        {10, 115, 100, 100, true, 127},   // 25.5 x 5 = 127.5 goes to the even 128
        {2, 103, 100, 100, true, 127},    // 127.5 likewise
        {127, 255, 255, 255, false, 0},   // d 155
        {127, 200, 200, 160, true, 0},    // d 86: 255 - nearest(2.00787 x 86 = 172.68)
        {0, 100, 100, 100, true, 255},
        {0, 101, 101, 101, false, 0},     // d 1
        {0, 101, 100, 100, true, 255},    // d = 1 div 3 = 0
    };
    for (const Case& c : cases) {
        ColorFuzziness = int16_t(c.fuzz);
        uint8_t level = 77;
        EXPECT_EQ(ColorRangeLevel(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b), level), c.match) << c.fuzz << " " << c.r;
        EXPECT_EQ(MatchPickedColor(uint8_t(c.r), uint8_t(c.g), uint8_t(c.b)), c.match);
        if (!c.match) continue;
        if (c.fuzz != 127) {
            EXPECT_EQ(level, c.level) << c.fuzz << " " << c.r;
        } else {
            EXPECT_EQ(level, 255 - std::lrint(255.0 / 127 * 86));
        }
    }
    // The first matching entry in list order decides.
    AddPickedColor(110, 100, 100);
    ColorFuzziness = 15;
    uint8_t level = 0;
    ASSERT_TRUE(ColorRangeLevel(110, 100, 100, level));
    EXPECT_EQ(level, 204);
}

TEST_F(ColorRange, ModesOverEarlierLevels) {
    AddPickedColor(100, 100, 100);
    ColorFuzziness = 15;
    struct Case {
        int16_t mode;
        std::vector<int> before, after;
    };
    // Columns: d 0, d 3 (level 204), d 15 (level 0), black (no match), white (no match).
    const Case cases[] = {
        {1, {}, {255, 204, 0, 0, 0}},
        {1, {50, 50, 50, 50, 50}, {255, 204, 0, 0, 0}},
        {2, {10, 100, 100, 100, 9}, {255, 255, 0, 100, 9}},
        {3, {10, 100, 100, 100, 9}, {0, 0, 0, 100, 9}},
        {4, {100, 0, 7, 100, 9}, {0, 255, 0, 100, 9}},
    };
    for (const Case& c : cases) {
        const uint16_t n = Make();
        if (!c.before.empty()) Levels(n, c.before);
        Apply(n, c.mode);
        EXPECT_EQ(Row(n), c.after) << c.mode;
        EXPECT_TRUE(TakeMessages().empty());
        Img(n).Changed = 0;
        CloseImageSlot(n);
    }
}

TEST_F(ColorRange, ClearLayersAreJudgedOnWhite) {
    AddPickedColor(255, 255, 255);
    ColorFuzziness = 0;
    const uint16_t n = Make();
    Apply(n, 1);
    EXPECT_EQ(Row(n), (std::vector<int>{0, 0, 0, 0, 255}));
    EXPECT_EQ(GetSelectionPixel(n, 29, 1), 255);
}

TEST_F(ColorRange, RefusalsLeaveTheSelection) {
    const uint16_t n = Make();
    Apply(n, 1);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{NoPickedColorsText});
    EXPECT_EQ(V(Img(n).HasSelection), 0);
    AddPickedColor(100, 100, 100);
    for (int16_t mode : {2, 3, 4}) {
        Apply(n, mode);
        EXPECT_EQ(TakeMessages(), std::vector<std::string>{NeedSelectionText}) << mode;
        EXPECT_EQ(V(Img(n).HasSelection), 0);
    }
    // A selection with nothing selected counts as none for them.
    Levels(n, {});
    Apply(n, 4);
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{NeedSelectionText});
    EXPECT_EQ(Row(n), (std::vector<int>{0, 0, 0, 0, 0}));
    // Cancel keeps the picked colours and frees the composite.
    ShowColorRangeDialog(n);
    CancelColorRange();
    EXPECT_EQ(ColorRangeWindow, 0);
    EXPECT_EQ(ColorRangeBuffer, 0);
    EXPECT_EQ(PickedColors.Count, 1);
}

TEST_F(ColorRange, PickedListSwatchesAndRemoval) {
    EXPECT_TRUE(AddPickedColor(1, 2, 3));
    EXPECT_FALSE(AddPickedColor(1, 2, 3)) << "listed once";
    for (int i = 0; i < 11; ++i) AddPickedColor(uint8_t(10 + i), 0, 0);
    EXPECT_EQ(PickedColors.Count, 12);
    EXPECT_EQ(PickedColors.Highlighted, 12);
    EXPECT_EQ(PickedColors.Scroll, 2) << "the row shows the last ten";
    // Cell 3 of the row is entry scroll + 3; a border hits no cell.
    SelectColorSwatch(45, 5);
    EXPECT_EQ(PickedColors.Highlighted, 5);
    SelectColorSwatch(40, 5);
    EXPECT_EQ(PickedColors.Highlighted, 0);
    RemovePickedColor();
    EXPECT_EQ(PickedColors.Count, 12) << "nothing highlighted, nothing removed";
    // Remove the highlighted one: the later ones move up.
    SelectColorSwatch(45, 5);
    RemovePickedColor();
    EXPECT_EQ(PickedColors.Count, 11);
    EXPECT_EQ(PickedColors.Entry(5).R, 14);
    EXPECT_EQ(PickedColors.Highlighted, 4);
    EXPECT_EQ(PickedColors.Scroll, 1);
    // Past the listed colours a click highlights nothing.
    PickedColors.Count = 3;
    PickedColors.Scroll = 0;
    SelectColorSwatch(95, 5);
    EXPECT_EQ(PickedColors.Highlighted, 0);
    RemovePickedColor();
    EXPECT_EQ(PickedColors.Count, 3);
    // Entry 1 removed while others remain keeps the highlight on 1.
    SelectColorSwatch(5, 5);
    RemovePickedColor();
    EXPECT_EQ(PickedColors.Highlighted, 1);
    EXPECT_EQ(PickedColors.Count, 2);
    for (int i = 0; i < 300; ++i) AddPickedColor(uint8_t(i % 256), uint8_t(i / 256), 9);
    EXPECT_EQ(PickedColors.Count, MaxPickedColors);
    EXPECT_FALSE(AddPickedColor(200, 200, 200));
}

}  // namespace
