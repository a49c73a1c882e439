// Plug-ins against the editor's own document store: the template as FillPluginRecord
// leaves it, the blur libraries run by RunPlugin through the real pixel access (with
// selections), the host procedures refusing what a library should not pass, and the
// plug-in side layer's helpers on real image slots.
#include "imagekit.h"

#include "effects/plughost.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "paint/engine.h"
#include "plugin_kit.h"
#include "paint/colour.h"
#include "paint/gradient.h"
#include "paint/loaders.h"
#include "plugins/api/pluginapi.h"

namespace {

using namespace itest;
using Px4 = std::array<int, 4>;

// Fixture that points the editor at the built libraries and gives each test a fresh image and
// record. The calls build on each other: Make creates the image and stores its number in n, Select
// lays a selection over that image, Prepare fills PluginTemplate for it, and At reads layer 1 back
// once RunPlugin has changed it. The template and the plug-in folder are globals shared with the
// editor, so SetUp resets both and TearDown puts the folder back.
class PluginImage : public ImageTest {
protected:
    uint16_t n = 0;
    ShortString savedPlugins;
    void SetUp() override {
        ImageTest::SetUp();
        savedPlugins = Plugins;
        Plugins = W32WindowsPath(VX_PLUGIN_DIR) + "\\";
        // FillPluginRecord leaves Values, Strings and the request fields as they are, so without
        // this reset they would carry over from the previous test.
        PluginTemplate = PluginRecord{};
    }
    void TearDown() override {
        Plugins = savedPlugins;
        ImageTest::TearDown();
    }
    // Writes straight into the layer's block, four bytes a pixel and row after row, so no
    // selection weighs on the starting picture. In a 5-wide image pixel (2, 1) lies at byte (1 * 5
    // + 2) * 4 = 28. A failed ASSERT_NE leaves only this helper; a test body that called it
    // carries on.
    void Make(int w, int h, auto f) {
        n = CreateImage(w, h, 72, "plug", 3);
        ASSERT_NE(n, 0);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                PluginPixel p = f(x, y);
                Pixel q{p.R, p.G, p.B, p.T};
                WriteBlock(&q, 4, Img(n).Layer(1).PixelBlock, (y * w + x) * 4);
            }
    }
    // Takes one level byte per pixel in rows of w; the height follows from the count, so 6 levels
    // with w = 3 make 2 rows. The count must be a multiple of w. The slot's block handle is
    // overwritten, so call this once for each image made.
    void Select(int32_t x, int32_t y, const std::vector<uint8_t>& levels, int32_t w) {
        ImageSlot& s = Img(n);
        int32_t h = int32_t(levels.size()) / w;
        s.SelectionBlock = NewBlock(w * h);
        s.HasSelection = 1;
        s.SelectionX = x, s.SelectionY = y, s.SelectionWidth = w, s.SelectionHeight = h;
        WriteBlock(levels.data(), w * h, s.SelectionBlock, 0);
    }
    Px4 At(int x, int y) {
        Pixel p{};
        GetLayerPixel(n, 1, x, y, p);
        return P(p);
    }
    // FillPluginRecord, then the caller's part: image, layer, rectangle, command.
    void Prepare(uint8_t command, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        // Must come first: it rewrites the host's fields and sets OK, Preview and ErrorText back,
        // but keeps the request fields, which are therefore all set below.
        FillPluginRecord();
        PluginTemplate.ImageNumber = n;
        PluginTemplate.Layer = 1;
        PluginTemplate.X1 = x1, PluginTemplate.Y1 = y1, PluginTemplate.X2 = x2, PluginTemplate.Y2 = y2;
        PluginTemplate.Command = command;
    }
};

// Puts stale values in both kinds of field, then checks that the host's are replaced and the
// caller's survive. Since r refers to the live template, the checks after the second fill cover
// both calls.
TEST_F(PluginImage, FillPluginRecordRefreshesOnlyTheHostFields) {
    PluginTemplate.ImageNumber = 7;
    PluginTemplate.X2 = 99;
    PluginTemplate.Command = PluginDescribe;
    PluginTemplate.Values[4] = 12;
    PluginTemplate.Strings[2].Set("kept");
    PluginTemplate.OK = 0;
    PluginTemplate.Preview = 1;
    PluginTemplate.ErrorText.Set("old");
    const PaintColor fore = ForegroundColor, back = BackgroundColor;
    ForegroundColor = PaintColor{10, 20, 30};
    BackgroundColor = PaintColor{1, 2, 3};
    FillPluginRecord();
    // The colours are restored before the checks, so the record must hold copies taken during the
    // call.
    ForegroundColor = fore, BackgroundColor = back;
    const PluginRecord& r = PluginTemplate;
    // The unary plus hands the macro a promoted copy: no reference is bound to the record's field,
    // and byte values print as numbers.
    EXPECT_EQ(+r.Version, PluginApiVersion);
    ImageSlot* images = r.Images;
    EXPECT_EQ(images, &ImageSlots[0]);
    // Libraries step through the slots with their own compiled layout, so the distance between two
    // slots is fixed to the byte. It is odd, so padding the slot to an even alignment would break
    // this check.
    EXPECT_EQ(reinterpret_cast<uint8_t*>(&Img(2)) - reinterpret_cast<uint8_t*>(images), 29833);
    EXPECT_EQ(+r.ScreenBytes, BytesPerPixel);
    EXPECT_EQ(+r.ScreenBits, ScreenBitsPerPixel);
    ProgressProcType progress = r.ProgressProc;
    GetPixelProcType get = r.GetPixelProc;
    BlendColorProcType blend = r.BlendColorProc;
    EXPECT_EQ(progress, PluginProgressProc);
    EXPECT_NE(get, nullptr);
    EXPECT_NE(blend, nullptr);
    EXPECT_EQ((std::vector<int>{r.Foreground[0], r.Foreground[1], r.Foreground[2]}), (std::vector<int>{10, 20, 30}));
    EXPECT_EQ((std::vector<int>{r.Background[0], r.Background[1], r.Background[2]}), (std::vector<int>{1, 2, 3}));
    PatternRecord* pattern = r.Pattern;
    GradientRecord* gradient = r.Gradient;
    EXPECT_EQ(pattern, PatternCount > 0 ? PatternList[ActivePattern] : nullptr);
    EXPECT_EQ(gradient, CurrentGradient());
    // With a pattern loaded, the active one's record.
    PatternRecord one{};
    PatternRecord* const savedFirst = PatternList[1];
    const int32_t savedCount = PatternCount;
    const int16_t savedActive = ActivePattern;
    // The list is used from index 1. The entry points to a local record, so the three globals have
    // to be restored before the test ends.
    PatternList[1] = &one, PatternCount = 1, ActivePattern = 1;
    FillPluginRecord();
    pattern = PluginTemplate.Pattern;
    EXPECT_EQ(pattern, &one);
    PatternList[1] = savedFirst, PatternCount = savedCount, ActivePattern = savedActive;
    EXPECT_EQ(+r.OK, 1);
    EXPECT_EQ(+r.Preview, 0);
    EXPECT_EQ(r.ErrorText.View(), "");
    EXPECT_EQ(+r.ImageNumber, 7);
    EXPECT_EQ(+r.X2, 99);
    EXPECT_EQ(+r.Command, PluginDescribe);
    EXPECT_EQ(r.Values[4], 12);
    EXPECT_EQ(r.Strings[2].View(), "kept");
    // The colour mix handed out is the editor's: alpha 0 moves 255/256 of the way.
    uint8_t mr = 0, mg = 0, mb = 0;
    // The arguments are both colours, then alpha. As in KitBlend, the step is rounded down: red
    // moves 255 * 255 / 256 = 254.004, so 254, while green moves -254.004, so -255, and lands on 0
    // instead of 1. Equal channels stay put.
    blend(0, 255, 10, 255, 0, 10, 0, &mr, &mg, &mb);
    EXPECT_EQ((std::vector<int>{mr, mg, mb}), (std::vector<int>{254, 0, 10}));
}

// Column 2 also tests what the library reads back. The 132 offered for column 1 is dropped by its
// 0 level, so pair 2 has to start from the stored 100; had it seen 132, the 76 would not come out.
TEST_F(PluginImage, NoiseRemoverHonoursTheSelectionLevels) {
    // Levels 128, 0, 255: the first write is weighted, the second kept, the third whole.
    Make(3, 1, [](int x, int) { return PluginPixel{uint8_t(x == 0 ? 200 : x == 1 ? 100 : 60), 0, 0, 0}; });
    Select(0, 0, {128, 0, 255}, 3);
    Prepare(PluginRun, 0, 0, 2, 0);
    EXPECT_TRUE(RunPlugin(PluginPath("efxcalm.so").View()));
    // Pair 1: 200, 100 become 168, 132; 200 + round(128 x -32 / 255) = 184; 100 stays.
    // Pair 2 reads 100, 60 (difference 40): 84, 76; the 0 level keeps 100, 76 is written.
    EXPECT_EQ(At(0, 0)[0], 184);
    EXPECT_EQ(At(1, 0)[0], 100);
    EXPECT_EQ(At(2, 0)[0], 76);
}

// Uses the kit's plain-memory host as the reference: each library runs there first, then through
// RunPlugin on an equal picture, and the pixels must agree.
TEST_F(PluginImage, BlursThroughTheRealHostMatchTheSmallHost) {
    struct Case {
        const char* file;
        int angle, quality;
        int32_t x1, y1, x2, y2;
    } cases[] = {
        {"efxspin.so", 10, 2, 0, 0, 11, 8}, {"efxspin.so", 20, 3, 2, 1, 9, 7},
        {"efxsmear.so", 0, 0, 3, 1, 6, 6},  {"efxsmear.so", 0, 0, 0, 0, 11, 8},
        {"efxcalm.so", 0, 0, 1, 2, 10, 8},
    };
    auto picture = [](int x, int y) {
        // The channels depend differently on x and y, so swapped axes or channels show up. Red and
        // green wrap at 256: at (11, 8) red is 253 + 56 = 309, stored as 53.
        return PluginPixel{uint8_t(x * 23 + y * 7), uint8_t(x * y * 5), uint8_t(200 - 9 * y), uint8_t(x * 3)};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        // The small host's answer, then the same run on an image with a selection whose
        // bounds are the rectangle.
        pkit::MakeImage(12, 9, picture);
        {
            // The inner scope makes the destructor free the library before RunPlugin is given the
            // same file. The result stays in g_image.
            pkit::Library lib(pkit::EffectPath(c.file));
            ASSERT_TRUE(lib.Loaded());
            PluginRecord r = pkit::MakeRecord(PluginRun, c.x1, c.y1, c.x2, c.y2);
            r.Values[0] = int16_t(c.angle), r.Values[3] = int16_t(c.quality);
            lib.Run(r);
        }
        Make(12, 9, picture);
        int32_t w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
        // Level 255 lets every write through whole, so the selection limits the area without
        // changing the values compared.
        Select(c.x1, c.y1, std::vector<uint8_t>(size_t(w * h), 255), w);
        int32_t bx1, by1, bx2, by2;
        GetSelectionBounds(n, bx1, by1, bx2, by2);
        Prepare(PluginRun, bx1, by1, bx2, by2);
        PluginTemplate.Values[0] = int16_t(c.angle), PluginTemplate.Values[3] = int16_t(c.quality);
        // Counted after Make and Select, whose blocks stay in use, so a difference after the run
        // means that RunPlugin or the library kept or lost a block.
        BlockUse blocks = Blocks();
        EXPECT_TRUE(RunPlugin(PluginPath(c.file).View()));
        EXPECT_EQ(Blocks(), blocks);
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                const PluginPixel& k = pkit::g_image.At(x, y);
                EXPECT_EQ(At(x, y), (Px4{k.R, k.G, k.B, k.T})) << x << "," << y;
                // Column 11 has to keep its source value in every case, even in the two whose
                // rectangle reaches x2 = 11.
                if (x < c.x1 || x == 11 || y < c.y1 || y > c.y2) {
                    PluginPixel p = picture(x, y);
                    EXPECT_EQ(At(x, y), (Px4{p.R, p.G, p.B, p.T})) << "outside, " << x << "," << y;
                }
            }
        CloseAllImages();
    }
}

TEST_F(PluginImage, ToneAndSurfaceFiltersThroughTheRealHostMatchTheSmallHost) {
    // Each filter on a selection whose bounds are the rectangle, with one unselected
    // pixel in it: that pixel stays, every other one is what the small host gives.
    struct Case {
        const char* file;
        // Pairs of slot and value for Values: {3, 16} puts 16 in Values[3].
        std::vector<std::pair<int, int>> values;
        int32_t x1, y1, x2, y2;
    } cases[] = {
        {"efxtiles.so", {{0, 4}, {3, 3}}, 1, 1, 10, 7}, {"efxtiles.so", {{0, 5}, {3, 16}}, 0, 0, 11, 8},
        {"efxwash.so", {{0, 60}}, 2, 1, 9, 7},          {"efxweave.so", {{0, 9}}, 1, 2, 11, 8},
        {"efxmono.so", {{0, 1}}, 3, 1, 10, 6},          {"efxmono.so", {{0, 2}}, 0, 0, 11, 8},
        {"efxbands.so", {{0, 40}, {3, 1}}, 2, 2, 8, 8}, {"efxcarve.so", {}, 0, 0, 11, 8},
        {"efxcarve.so", {}, 3, 2, 9, 6},
        {"efxlines.so", {{0, 2}, {3, 1}, {6, 3}, {7, 20}}, 1, 0, 10, 8},
    };
    auto picture = [](int x, int y) {
        return PluginPixel{uint8_t(x * 23 + y * 7), uint8_t(x * y * 5), uint8_t(200 - 9 * y), uint8_t(x * 3)};
    };
    std::vector<uint8_t> patternPixels;
    for (int i = 0; i < 3 * 2; ++i) patternPixels.insert(patternPixels.end(), {uint8_t(i * 50), uint8_t(i * 40), 90});
    PatternRecord pattern{};
    // Three bytes per pixel, so 18 in all. The pointer is taken after the vector has stopped
    // growing, since growth could move the bytes, and the vector must outlive both runs.
    pattern.Width = 3, pattern.Height = 2, pattern.Pixels = patternPixels.data();
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.file << " " << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        pkit::MakeImage(12, 9, picture);
        {
            pkit::Library lib(pkit::EffectPath(c.file));
            ASSERT_TRUE(lib.Loaded());
            PluginRecord r = pkit::MakeRecord(PluginRun, c.x1, c.y1, c.x2, c.y2);
            for (auto [slot, v] : c.values) r.Values[slot] = int16_t(v);
            r.Pattern = &pattern;
            r.Foreground[0] = 5, r.Foreground[1] = 6, r.Foreground[2] = 7;
            lib.Run(r);
            ASSERT_EQ(+r.OK, 1);
        }
        Make(12, 9, picture);
        int32_t w = c.x2 - c.x1 + 1, h = c.y2 - c.y1 + 1;
        std::vector<uint8_t> levels(size_t(w * h), 255);
        const int hx = c.x1 + 1, hy = c.y1 + 1;       // the unselected pixel
        // The index counts from the rectangle's corner, not the image's. In the first case w is 10
        // and the pixel is (2, 2), giving 1 * 10 + 1 = 11.
        levels[size_t((hy - c.y1) * w + hx - c.x1)] = 0;
        Select(c.x1, c.y1, levels, w);
        Prepare(PluginRun, c.x1, c.y1, c.x2, c.y2);
        for (auto [slot, v] : c.values) PluginTemplate.Values[slot] = int16_t(v);
        // Set after Prepare, because FillPluginRecord puts the editor's own pattern and colours in
        // these fields.
        PluginTemplate.Pattern = &pattern;
        PluginTemplate.Foreground[0] = 5, PluginTemplate.Foreground[1] = 6, PluginTemplate.Foreground[2] = 7;
        EXPECT_TRUE(RunPlugin(PluginPath(c.file).View()));
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 12; ++x) {
                // The dropped write may not affect any neighbour here, unlike in the noise
                // remover's test, where a later pair reads the kept value.
                PluginPixel k = x == hx && y == hy ? picture(x, y) : pkit::g_image.At(x, y);
                EXPECT_EQ(At(x, y), (Px4{k.R, k.G, k.B, k.T})) << x << "," << y;
            }
        CloseAllImages();
    }
}

TEST_F(PluginImage, HostProceduresRefuseWhatALibraryShouldNotPass) {
    Make(4, 2, [](int, int) { return PluginPixel{10, 20, 30, 0}; });
    uint16_t pixels = Img(n).Layer(1).PixelBlock;
    // Freeing goes through a copy because a successful free sets the handle to 0, as the block
    // allocated below shows; an unchanged h means the call was refused.
    uint16_t h = pixels;
    HostFreeBlock(&h);
    EXPECT_EQ(h, pixels) << "an open image's block stays";
    EXPECT_EQ(BlockTable[pixels].inUse, 1);
    uint16_t mine = 0;
    HostAllocBlock(&mine, 16);
    ASSERT_NE(mine, 0);
    HostFreeBlock(&mine);
    EXPECT_EQ(mine, 0);
    for (int32_t size : {0, -5}) {
        // Starts at 99 so that the 0 must come from the call.
        uint16_t none = 99;
        HostAllocBlock(&none, size);
        EXPECT_EQ(none, 0);
    }
    // Cut to 16 bits, 70000 would be handle 4464, so the number has to be checked at full width.
    EXPECT_EQ(HostReadBlock(70000, 0, &mine, 1), 0);

    // Numbers beyond 16 bits name no image or layer.
    HostPutPixel(n, 65537, 0, 0, PluginPixel{99, 99, 99, 0});
    HostPutPixel(n + 65536, 1, 0, 0, PluginPixel{99, 99, 99, 0});
    EXPECT_EQ(At(0, 0), (Px4{10, 20, 30, 0}));
    PluginPixel p{1, 1, 1, 1};
    HostGetPixel(n, 65537, 0, 0, &p);
    EXPECT_EQ(P(p), (Px4{255, 255, 255, 255})) << "outside";

    // A reversed span does nothing; a row wider than the layer keeps to its columns.
    std::vector<PluginPixel> row(5000, PluginPixel{1, 1, 1, 1});
    HostGetRow(n, 1, 3, 0, 0, row.data());
    EXPECT_EQ(row[0].R, 1);
    // Columns -2 to 4997 fill all 5000 entries, and row[i] holds column i - 2. So row[2] is column
    // 0, row[5] is column 3, and the entries on either side read as outside.
    HostGetRow(n, 1, -2, 0, 4997, row.data());
    EXPECT_EQ(row[2].R, 10);
    EXPECT_EQ(row[0].R, 255);
    EXPECT_EQ(row[4999].R, 255);
    for (PluginPixel& q : row) q = PluginPixel{99, 98, 97, 0};
    HostPutRow(n, 1, -2, 1, 4997, row.data());
    EXPECT_EQ(At(3, 1), (Px4{99, 98, 97, 0}));
    EXPECT_EQ(At(3, 0), (Px4{10, 20, 30, 0}));
}

// ---- the plug-in side layer on real slots ----

class PluginLayer : public PluginImage {
protected:
    void SetUp() override {
        PluginImage::SetUp();
        Make(5, 4, [](int, int) { return PluginPixel{0, 0, 0, 0}; });
        Prepare(PluginRun, 1, 1, 3, 2);
        // The side layer's helpers work on the record PluginData points to. Aiming it at the
        // template lets them run in the test program against the editor's own image slots, with
        // the rectangle (1, 1) to (3, 2) on a 5 x 4 layer.
        PluginData = &PluginTemplate;
        ASSERT_TRUE(CheckPluginApi());
    }
};

TEST_F(PluginLayer, AddLayerToImageAppendsACurrentLayerUpTo256) {
    ASSERT_TRUE(AddLayerToImage());
    const ImageSlot& s = Img(n);
    EXPECT_EQ(+s.LayerCount, 2);
    EXPECT_EQ(+s.CurrentLayer, 2);
    const LayerRecord& l = s.Layer(2);
    EXPECT_EQ(l.Name.View(), "Layer 2");
    EXPECT_EQ(+l.Width, 5);
    EXPECT_EQ(+l.Height, 4);
    EXPECT_EQ(+l.BlendType, 1);
    EXPECT_EQ(+l.Visible, 1);
    EXPECT_EQ(+l.ShadowAngle, 135);
    EXPECT_EQ(+l.BevelIntensity, 6);
    EXPECT_EQ(+l.GridLight, 32);
    EXPECT_EQ(+BlockTable[l.PixelBlock].size, 5 * 4 * 4);

    // Only the count is raised, with no layers behind it, to reach the limit cheaply. It goes back
    // to the two layers that exist before TearDown runs.
    Img(n).LayerCount = kMaxLayers;
    EXPECT_FALSE(AddLayerToImage());
    EXPECT_EQ(+Img(n).LayerCount, kMaxLayers);
    EXPECT_EQ(+PluginTemplate.OK, 0);
    EXPECT_EQ(PluginTemplate.ErrorText.View(), "Maximum amount of layers/frames reached.");
    Img(n).LayerCount = 2;
}

TEST_F(PluginLayer, FillLayerRectKeepsToTheRecordsRectangle) {
    struct Case {
        int32_t x1, y1, x2, y2;
    } cases[] = {{-100, -100, 100, 100}, {0, 0, 3, 2}, {2, 1, 10, 10}, {4, 0, 9, 9}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.x1 << "," << c.y1 << "-" << c.x2 << "," << c.y2);
        // Cleared for each case, or pixels filled by the previous one would count as filled now.
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) PutImagePixel(n, 1, x, y, Pixel{0, 0, 0, 0});
        FillLayerRect(n, 1, c.x1, c.y1, c.x2, c.y2, PluginPixel{50, 60, 70, 0});
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 5; ++x) {
                // The fill covers the overlap of both rectangles, ends included. {2, 1, 10, 10}
                // leaves columns 2 to 3 and rows 1 to 2; {4, 0, 9, 9} would need x >= 4 and x <=
                // 3, so nothing is filled.
                bool in = x >= std::max(c.x1, 1) && x <= std::min(c.x2, 3) && y >= std::max(c.y1, 1) &&
                          y <= std::min(c.y2, 2);
                EXPECT_EQ(At(x, y)[0], in ? 50 : 0) << x << "," << y;
            }
    }
}

TEST_F(PluginLayer, BuildersAndHelpers) {
    int32_t x = 0, y = 0;
    LineStepInit(0, 0, 3, 1);
    std::vector<std::pair<int, int>> points{{0, 0}};
    // The count includes the start point, which LineStepNext does not return, so the loop starts
    // at 1. From (0, 0) to (3, 1) there are 4 points; the steep line from (2, 5) to (1, 1) has 5,
    // one for each row.
    for (int i = 1; i < LineStepCount(); ++i) {
        LineStepNext(x, y);
        points.emplace_back(x, y);
    }
    EXPECT_EQ(points, (std::vector<std::pair<int, int>>{{0, 0}, {1, 0}, {2, 1}, {3, 1}}));
    LineStepInit(2, 5, 1, 1);
    points = {{2, 5}};
    for (int i = 1; i < LineStepCount(); ++i) {
        LineStepNext(x, y);
        points.emplace_back(x, y);
    }
    EXPECT_EQ(points.back(), (std::pair<int, int>{1, 1}));
    EXPECT_EQ(points.size(), 5u);

    // Whole rows: columns 0 .. width - 1 through the record's row procedures.
    PluginPixel row[5];
    for (int x = 0; x < 5; ++x) row[x] = PluginPixel{uint8_t(x * 10), 1, 2, 0};
    PutLayerRow(n, 1, 3, row);
    // Emptied so that the 40 checked below must come from GetLayerRow and not from the values just
    // written.
    for (PluginPixel& p : row) p = PluginPixel{};
    GetLayerRow(n, 1, 3, row);
    for (int x = 0; x < 5; ++x) EXPECT_EQ(At(x, 3), (Px4{x * 10, 1, 2, 0}));
    EXPECT_EQ(row[4].R, 40);

    EXPECT_EQ(PadString("7", 3, '0').View(), "700");
    EXPECT_EQ(PadString("1234", 3, '0').View(), "1234");
    EXPECT_EQ(IntToText(-42).View(), "-42");

    uint8_t* items = ItemListStart(PluginItemSlot);
    const uint8_t* start = items;
    AddListItem(items, "low", 0);
    AddListItem(items, "medium", 0);
    AddListItem(items, "high", 0);
    // Each item takes three bytes plus its text: 6 + 9 + 7 = 22. AddListItem moves the pointer
    // past the item, and the two 0xFF end bytes lie at the new position, outside this sum.
    EXPECT_EQ(items - start, 2 + 1 + 3 + 2 + 1 + 6 + 2 + 1 + 4);
    EXPECT_EQ(items[0], 0xFF);
    EXPECT_EQ(items[1], 0xFF);
    EXPECT_TRUE(CheckPluginItemList(PluginTemplate, PluginItemSlot));

    BeginControls();
    // The nine cells are followed by the divisor, so with first slot 0 it sits in Values[9] and
    // starts at 9. The 5 x 5 form below starts at slot 4 and has its divisor in Values[4 + 25],
    // starting at 25.
    AddMatrix3Control(0);
    EXPECT_EQ(+PluginTemplate.Count, 4);
    EXPECT_EQ((std::vector<int>{PluginTemplate.Values[9], PluginTemplate.Values[10], PluginTemplate.Values[11]}),
              (std::vector<int>{9, 1, 128}));
    PluginControl entries[MaxPluginControls];
    int count = 0;
    ShortString message;
    ASSERT_TRUE(ReadPluginControls(PluginTemplate, entries, count, message));
    EXPECT_EQ(entries[0].Type, PcMatrix3);
    EXPECT_EQ(entries[1].Type, PcEmpty);
    EXPECT_EQ(entries[3].Label.View(), "Divider:");
    EXPECT_EQ(entries[3].Slot, 9);
    // Starts the list over: the count afterwards is 6, not 4 + 6.
    BeginControls();
    AddMatrix5Control(4);
    EXPECT_EQ(+PluginTemplate.Count, 6);
    EXPECT_EQ(PluginTemplate.Values[4 + 25], 25);
    ASSERT_TRUE(ReadPluginControls(PluginTemplate, entries, count, message));
    EXPECT_EQ(entries[5].Label.View(), "Divide:");

    // Sixteen information lines at most.
    PluginTemplate.Count = 0;
    for (int i = 0; i < 20; ++i) AddInfoLine("line " + std::to_string(i));
    EXPECT_EQ(+PluginTemplate.Count, 16);
    EXPECT_EQ(PluginTemplate.Strings[15].View(), "line 15");
}

}  // namespace
