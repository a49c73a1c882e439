// The effect explorer on the real effect libraries: the stretched 90 x 55 copy, the
// categories grouped and sorted, one thumbnail per effect that each starts from the
// copy (also when the undo history keeps no steps), the source untouched, everything
// given back on Close; no free image slot opens nothing; the 32 x 32 lists hold; and
// the texture preview's tiling and factor.
#include "imagekit.h"
#include "effects_kit.h"

#include <filesystem>

#include "effects/effectrun.h"
#include "effects/explorer.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "effects/texture.h"
#include "gui/click.h"
#include "gui/font.h"
#include "gui/hint.h"
#include "gui/menu.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/undo.h"

namespace {

using namespace itest;
namespace fs = std::filesystem;

std::string Shown() {
    std::string text;
    if (!MessageWindow) return text;
    ControlCursor c;
    for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel) text += (text.empty() ? "" : ";") + std::string(ControlText(c, LabelTextAt));
    return text;
}

class Explorer : public ImageTest {
protected:
    etest::PluginFolder plugins;
    int16_t savedSteps = 0;

    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        ASSERT_FALSE(plugins.Make("vxexpl").empty());
        InitEffectHost();
        savedSteps = UndoSteps;
        UndoSteps = 32;
        RenderHook = RenderPending;
        RedrawWhenRendered = 0;
        ControlPainter = PaintControlList;
        PluginTemplate = PluginRecord{};
    }
    void TearDown() override {
        if (ExplorerWindow) CloseEffectExplorer();
        for (uint16_t n = 1; n <= kMaxImages; ++n) EndEffectRun(n);
        UndoSteps = savedSteps;
        RenderHook = nullptr;
        plugins.Restore();
        InitCompositor();
        ImageTest::TearDown();
    }
    uint16_t Make(int w, int h) {
        const uint16_t n = CreateImage(w, h, 72, "source", 3);
        EXPECT_NE(n, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                Pixel p{uint8_t(x * 5), uint8_t(y * 2), uint8_t((x * y) & 255), 0};
                WriteBlock(&p, 4, Img(n).Layer(1).PixelBlock, (y * w + x) * 4);
            }
        Img(n).Changed = 0;
        return n;
    }
    static std::vector<uint8_t> Bytes(BlockHandle h) {
        std::vector<uint8_t> v(BlockTable[h].size);
        std::memcpy(v.data(), BlockTable[h].memory, v.size());
        return v;
    }
    static std::vector<uint8_t> SpriteBytes(const Sprite* s) {
        const uint8_t* p = reinterpret_cast<const uint8_t*>(s);
        return std::vector<uint8_t>(p, p + 4 + 90 * 55 * BytesPerPixel);
    }
    static std::string Name(int k) {
        const EffectCategory& c = EffectCategories[k];
        return std::string(reinterpret_cast<const char*>(c.Name + 1), c.Name[0]);
    }
    static int CategoryOf(std::string_view name) {
        for (int k = 1; k <= CategoryCount; ++k)
            if (Name(k) == name) return k;
        return 0;
    }
    static void Choose(int k) {
        SelectedCategory = int16_t(k + 1);
        RenderCategoryThumbnails();
    }
};

TEST_F(Explorer, StretchedCopyAndSortedCategories) {
    const uint16_t src = Make(45, 110);
    ShowEffectExplorer(src);
    ASSERT_NE(ExplorerWindow, 0);
    EXPECT_EQ(WindowTable[ExplorerWindow].Title.View(), "Effect Explorer");
    ASSERT_TRUE(ImageOpen(ExplorerImage));
    const ImageSlot& e = Img(ExplorerImage);
    EXPECT_EQ(e.Width, 90);
    EXPECT_EQ(e.Height, 55);
    EXPECT_EQ(e.Window, 0) << "no window of its own";
    // 45 x 110: every column twice, every second row.
    for (int i : {0, 1, 27, 54})
        for (int j : {0, 1, 2, 57, 89}) {
            Pixel a{}, b{};
            GetImagePixel(ExplorerImage, 1, j, i, a);
            GetImagePixel(src, 1, j / 2, 2 * i, b);
            EXPECT_EQ(P(a), P(b)) << j << "," << i;
        }
    const std::vector<std::string> want = {"Artistic", "Blur", "Color", "Noise", "Pixelate", "Stylize", "Texture"};
    ASSERT_EQ(CategoryCount, int(want.size()));
    for (int k = 1; k <= CategoryCount; ++k) EXPECT_EQ(Name(k), want[size_t(k - 1)]);
    ShortString item;
    GetMenuItemText(item, 1, CategoryItems);
    EXPECT_EQ(item.View(), "-");
    GetMenuItemText(item, 3, CategoryItems);
    EXPECT_EQ(item.View(), "Blur");
    // Members in EffectTable order.
    const EffectCategory& blur = EffectCategories[2];
    ASSERT_EQ(blur.Count, 2);
    EXPECT_LT(blur.Members[0], blur.Members[1]);
}

// One thumbnail per effect of the chosen category, each the effect applied to the
// copy alone: the same effect gives the same picture whether it runs first or after
// another, with or without undo steps; the source stays as it was.
TEST_F(Explorer, EveryThumbnailStartsFromTheCopyAndTheSourceStaysUntouched) {
    for (int16_t steps : {int16_t(32), int16_t(0)}) {
        UndoSteps = steps;
        const uint16_t src = Make(60, 40);
        const std::vector<uint8_t> before = Bytes(Img(src).Layer(1).PixelBlock);
        const BlockUse blocks = Blocks();
        ShowEffectExplorer(src);
        ASSERT_NE(ExplorerWindow, 0);
        const int k = CategoryOf("Color");
        ASSERT_NE(k, 0);
        EffectCategory& c = EffectCategories[k];
        ASSERT_EQ(c.Count, 2);
        Choose(k);
        ASSERT_NE(EffectThumbnails[c.Members[0]], nullptr);
        ASSERT_NE(EffectThumbnails[c.Members[1]], nullptr);
        int thumbnails = 0;
        for (const Sprite* t : EffectThumbnails) thumbnails += t != nullptr;
        EXPECT_EQ(thumbnails, 2) << "one per member";
        const std::vector<uint8_t> second = SpriteBytes(EffectThumbnails[c.Members[1]]);
        const std::vector<uint8_t> first = SpriteBytes(EffectThumbnails[c.Members[0]]);
        EXPECT_NE(first, second);
        // The same category again keeps its thumbnails; "-" frees them.
        const Sprite* kept = EffectThumbnails[c.Members[0]];
        Choose(k);
        EXPECT_EQ(EffectThumbnails[c.Members[0]], kept);
        Choose(0);
        EXPECT_EQ(EffectThumbnails[c.Members[0]], nullptr);
        EXPECT_EQ(RenderedCategory, 0);
        // The members the other way round.
        std::swap(c.Members[0], c.Members[1]);
        Choose(k);
        EXPECT_EQ(SpriteBytes(EffectThumbnails[c.Members[0]]), second) << "undo steps " << steps;
        EXPECT_EQ(SpriteBytes(EffectThumbnails[c.Members[1]]), first) << "undo steps " << steps;
        EXPECT_EQ(UndoCount(ExplorerImage), 0) << "no history is left to grow";
        const uint16_t slot = ExplorerImage;
        CloseEffectExplorer();
        EXPECT_EQ(ExplorerWindow, 0);
        EXPECT_FALSE(ImageOpen(slot));
        EXPECT_EQ(LastEffect, 0);
        EXPECT_EQ(Bytes(Img(src).Layer(1).PixelBlock), before);
        EXPECT_EQ(UndoCount(src), 0);
        EXPECT_EQ(Img(src).Changed, 0);
        EXPECT_EQ(Blocks(), blocks) << "thumbnails and the explorer image given back";
        Img(src).Changed = 0;
        CloseImageSlot(src);
    }
}

// Running effects and those without preview get no thumbnail, only their shadowed name;
// the paint area shows the first nine cells.
TEST_F(Explorer, RunningEffectGetsNoThumbnail) {
    const uint16_t src = Make(30, 30);
    ShowEffectExplorer(src);
    const int k = CategoryOf("Blur");
    ASSERT_NE(k, 0);
    const EffectCategory& c = EffectCategories[k];
    EffectTable[c.Members[0]]->Running = 1;
    Choose(k);
    EffectTable[c.Members[0]]->Running = 0;
    EXPECT_EQ(EffectThumbnails[c.Members[0]], nullptr);
    EXPECT_NE(EffectThumbnails[c.Members[1]], nullptr);
    DrawWindow(ExplorerWindow);   // paints without trouble
}

TEST_F(Explorer, NoFreeSlotShowsTheMessageAndOpensNothing) {
    const uint16_t src = Make(20, 20);
    for (int i = 2; i <= kMaxImages; ++i) ASSERT_NE(CreateImage(4, 4, 72, "fill", 2), 0);
    const int windows = [] {
        int n = 0;
        for (int w = 1; w <= MaxWindows; ++w) n += WindowTable[w].InUse;
        return n;
    }();
    ShowEffectExplorer(src);
    EXPECT_EQ(ExplorerWindow, 0);
    EXPECT_EQ(ExplorerImage, 0);
    EXPECT_NE(Shown().find("Too many images are open."), std::string::npos) << Shown();
    int after = 0;
    for (int w = 1; w <= MaxWindows; ++w) after += WindowTable[w].InUse;
    EXPECT_EQ(after, windows + 1) << "only the message";
    if (MessageWindow) RemoveWindow(MessageWindow);
}

// The lists hold 32 categories of 32 effects: a table of 96 effects in 40 groups, or 40
// effects in one group, never runs past them; names sort byte by byte, case counting.
TEST_F(Explorer, GroupsStayWithinTheLists) {
    EffectRecord* saved[MaxEffects + 1];
    std::memcpy(saved, EffectTable, sizeof saved);
    const int32_t savedCount = EffectCount;
    static EffectRecord fake[MaxEffects + 1];
    auto fill = [&](auto group) {
        for (int e = 1; e <= MaxEffects; ++e) {
            fake[e] = EffectRecord{};
            fake[e].Group.Set(group(e));
            EffectTable[e] = &fake[e];
        }
        EffectCount = MaxEffects;
        GroupExplorerEffects();
    };
    fill([](int e) { return "G" + std::to_string(100 + e % 40); });
    EXPECT_EQ(CategoryCount, 32);
    for (int k = 1; k < CategoryCount; ++k) EXPECT_LT(Name(k), Name(k + 1));
    EXPECT_EQ(CountMenuItems(CategoryItems), 33);
    fill([](int e) { return std::string(e <= 40 ? "One" : e % 2 ? "Blur" : "blur"); });
    EXPECT_EQ(CategoryCount, 3);
    EXPECT_EQ(Name(1), "Blur");
    EXPECT_EQ(Name(2), "One");
    EXPECT_EQ(Name(3), "blur");
    EXPECT_EQ(EffectCategories[2].Count, 32);
    EXPECT_EQ(EffectCategories[2].Members[31], 32);
    fill([](int e) { return std::string(e == 1 ? "Blur" : "Blu"); });
    EXPECT_EQ(Name(1), "Blu") << "a prefix is the smaller";
    std::memcpy(EffectTable, saved, sizeof saved);
    EffectCount = savedCount;
}

// ---- the texture preview ----

class TexturePreview : public ImageTest {
protected:
    static inline uint16_t shown = 0;
    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        RedrawWhenRendered = 0;
        ControlPainter = PaintControlList;
        TextureImageHook = [] { return shown; };
    }
    void TearDown() override {
        CloseTexturePreview();
        TextureImageHook = nullptr;
        shown = 0;
        InitCompositor();
        ImageTest::TearDown();
    }
};

// A paint area of 192 x 104 (the edge cases of the design): a 1000 x 400 image is reduced
// by 15 into tiles of 67 x 27; a 100 x 100 image is shown at 1:1 and clipped to the area.
TEST_F(TexturePreview, TilesAndFactor) {
    ActiveMakeColor = MakeColor;
    const struct {
        int w, h, factor, tw, th;
    } cases[] = {{1000, 400, 15, 67, 27}, {100, 100, 1, 100, 100}};
    for (const auto& c : cases) {
        const uint16_t n = CreateImage(c.w, c.h, 72, "tile", 2);
        ASSERT_NE(n, 0);
        // Image point (x, y) is red x mod 256, blue y mod 256.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x) {
                Pixel p{uint8_t(x & 255), 0, uint8_t(y & 255), 0};
                WriteBlock(&p, 4, Img(n).Layer(1).PixelBlock, (y * c.w + x) * 4);
            }
        RenderNewImage(n);
        shown = n;
        ClearScreen(MakeColor(7, 7, 7));
        const int x1 = 100, y1 = 100, x2 = 291, y2 = 203;
        PushClip(0, 0, wtest::ScreenW - 1, wtest::ScreenH - 1);
        DrawTexturePreview(x1, y1, x2, y2);
        PopClip();
        const int f = c.factor;
        const int hw = (3 * c.w / f) / 2, hh = (3 * c.h / f) / 2;
        const int left = x1 + 96 - hw, top = y1 + 52 - hh;
        for (int k : {0, 1, 2})
            for (int l : {0, 1, 2})
                for (auto [i, j] : {std::pair{3, 1}, std::pair{c.tw - 1, c.th - 1}}) {
                    const int sx = left + i + l * c.tw, sy = top + j + k * c.th;
                    if (sx < x1 + 20 || sx > x2 || sy < y1 + 12 || sy > y2) continue;   // clipped, or under the label
                    EXPECT_EQ(Rgb(sx, sy), (std::array<int, 3>{(i * f) & 255, 0, (j * f) & 255}))
                        << c.w << " tile " << k << "," << l << " at " << i << "," << j;
                }
        EXPECT_EQ(Rgb(x2 + 1, y1 + 50), (std::array<int, 3>{7, 7, 7})) << "nothing outside the area";
        // "1:" and the factor, black over a white shadow.
        const std::string label = "1:" + std::to_string(f);
        bool black = false, white = false;
        for (int y = y1 + 2; y < y1 + 14; ++y)
            for (int x = x1 + 2; x < x1 + 3 + TextWidth(label); ++x) {
                black = black || Rgb(x, y) == std::array<int, 3>{0, 0, 0};
                white = white || Rgb(x, y) == std::array<int, 3>{255, 255, 255};
            }
        EXPECT_TRUE(black && white) << label;
        Img(n).Changed = 0;
        CloseImageSlot(n);
    }
}

TEST_F(TexturePreview, OpenCloseAndOpenAgain) {
    EXPECT_FALSE(TexturePreviewShown());
    ShowTexturePreview();
    ASSERT_TRUE(TexturePreviewShown());
    const WindowRecord& w = WindowTable[TexturePreviewWindow];
    EXPECT_EQ(w.Title.View(), "Texture preview");
    EXPECT_EQ(w.Flags & 15, CloseBox | Resizable | MinimizeBox | FloatingTool);
    const uint16_t first = TexturePreviewWindow;
    ShowTexturePreview();
    EXPECT_EQ(TexturePreviewWindow, first) << "at most one";
    RedrawTexturePreview();   // no image: only the background
    ClosingWindow = TexturePreviewWindow;
    WindowTable[TexturePreviewWindow].CloseHandler();
    EXPECT_FALSE(TexturePreviewShown());
    EXPECT_EQ(TexturePreviewWindow, 0);
    ShowTexturePreview();
    EXPECT_TRUE(TexturePreviewShown());
}

}  // namespace
