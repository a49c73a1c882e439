// The brush, pattern and font-name loaders: hostile files beside good ones,
// each refused file skipped with its handle closed, and the saved choices
// brought into range.
#include <cstring>
#include "gui/ctrl.h"
#include "gui/strip.h"
#include "gui/vg.h"
#include "tests/imagekit.h"
#include "tests/paint_testkit.h"

namespace {

using ptest::PaintTest;
using ptest::PutInt32;
using ptest::WriteBytes;

// Builds a brush file in memory: twelve filler bytes, width and height as 32-bit values, then one
// byte per pixel. That makes a 20-byte header. The pixel count is passed apart from the size so a
// file can lie about itself: BrushFile(4, 4, 10) promises 16 pixels and holds 10.
std::string BrushFile(int32_t w, int32_t h, size_t pixels, uint8_t value = 200) {
    std::string s(12, 'x');
    PutInt32(s, w);
    PutInt32(s, h);
    s += std::string(pixels, char(value));
    return s;
}

class Loaders : public PaintTest {
protected:
    // Starts at 2 because entry 1 is the custom brush, which is there even when no file loads. The
    // list counts from 1, so the loop runs up to and including BrushCount.
    std::vector<std::string> BrushNames() const {
        std::vector<std::string> names;
        for (int i = 2; i <= BrushCount; ++i) names.push_back(BrushList[i]->Name.Str());
        return names;
    }
    // Patterns have no built-in entry, so this list is read from 1.
    std::vector<std::string> PatternNames() const {
        std::vector<std::string> names;
        for (int i = 1; i <= PatternCount; ++i) names.push_back(PatternList[i]->Name.Str());
        return names;
    }
};

TEST_F(Loaders, HostileBrushFilesAreSkippedBesideGoodOnes) {
    // The name is both the label written to BRUSH.INF and the brush name expected in the list;
    // loads says whether it should get there.
    struct Case { const char* name; const char* file; std::string bytes; bool loads; };
    // The order matters: the expected list is built from these rows in turn, and the checks below
    // rely on the first, second and ninth rows becoming entries 2, 3 and 4. Sizes go to both sides
    // of MaxBrushSide in each direction.
    const std::vector<Case> cases = {
        {"good", "good.brs", BrushFile(3, 2, 6), true},
        {"largest", "big.brs", BrushFile(256, 256, 65536), true},
        {"truncated pixels", "trunc.brs", BrushFile(4, 4, 10), false},
        {"truncated header", "head.brs", std::string(15, 'x'), false},
        {"empty", "empty.brs", "", false},
        {"zero width", "zw.brs", BrushFile(0, 5, 10), false},
        {"zero height", "zh.brs", BrushFile(5, 0, 10), false},
        {"negative", "neg.brs", BrushFile(-4, 4, 64), false},
        {"wider than the smear buffer", "wide.brs", BrushFile(257, 257, 257 * 257), true},
        {"as wide as a row holds", "row.brs", BrushFile(MaxBrushSide, 2, 2 * MaxBrushSide), true},
        {"as tall", "tall.brs", BrushFile(1, MaxBrushSide, MaxBrushSide), true},
        {"too wide", "toowide.brs", BrushFile(MaxBrushSide + 1, 1, MaxBrushSide + 1), false},
        {"too tall", "tootall.brs", BrushFile(2, MaxBrushSide + 1, 2 * (MaxBrushSide + 1)), false},
        {"too wide and truncated", "toowidecut.brs", BrushFile(5000, 5000, 100), false},
        {"huge", "huge.brs", BrushFile(0x7FFFFFFF, 0x7FFFFFFF, 16), false},
        {"missing", "nothere.brs", "", false},
    };
    std::string inf = "; the shipped brushes\r\n[Brushes]\r\n\r\n";
    for (const Case& c : cases) {
        // The missing file still gets its line in BRUSH.INF, so the loader meets a name it can't
        // open.
        if (std::string(c.name) != "missing") WriteBytes(Real(c.file), c.bytes);
        inf += std::string(c.name) + ";" + c.file + "\r\n";
    }
    // Brush files live in the brushes directory itself.
    std::filesystem::create_directory(Real("sub"));
    // Both this file and the one outside the folder are well formed, so a line that reaches them
    // can be refused only for its path.
    WriteBytes(Real("sub/in.brs"), BrushFile(2, 2, 4));
    WriteBytes(dir + "/../vxoutside.brs", BrushFile(2, 2, 4));
    for (const char* f : {"sub\\in.brs", "sub/in.brs", "..\\vxoutside.brs", "C:in.brs", "C:\\tmp\\vxoutside.brs"})
        inf += std::string("path ") + f + ";" + f + "\r\n";
    // A good line behind all the refused ones shows that reading goes on to the end, and that one
    // file may serve two entries.
    inf += "after;good.brs\r\n";
    WriteBytes(Real("BRUSH.INF"), inf);
    const size_t files = OpenFiles();
    ActiveBrush = 1;
    LoadBrushes();
    // This file lies beside the test's folder, not in it, so it is removed before a failed ASSERT
    // can end the test early.
    std::filesystem::remove(dir + "/../vxoutside.brs");
    EXPECT_EQ(OpenFiles(), files) << "every file closed";
    std::vector<std::string> expected;
    for (const Case& c : cases)
        if (c.loads) expected.push_back(c.name);
    expected.push_back("after");
    EXPECT_EQ(BrushNames(), expected);
    // An ASSERT, since the lines below index entries that a failed load would not have filled.
    ASSERT_GE(BrushCount, 2);
    EXPECT_EQ(int(BrushList[2]->Width), 3);
    EXPECT_EQ(int(BrushList[2]->Height), 2);
    // Index 5 is the last of the 3 x 2 pixels, so the whole brush was read.
    EXPECT_EQ(BrushList[2]->Coverage[5], 200);
    EXPECT_EQ(int(BrushList[3]->Width), 256);
    EXPECT_EQ(int(BrushList[4]->Width), 257);
    // The last of 66049 bytes, just past what a 256 x 256 brush holds.
    EXPECT_EQ(BrushList[4]->Coverage[257 * 257 - 1], 200);
    EXPECT_EQ(std::string(StatusText.View()), std::string(DefaultStatusText.View()));
    // Whole files over the limit are named; truncated ones are skipped silently.
    EXPECT_EQ(itest::TakeMessageText(), "2 brushes, \"too wide\" the first, were not loaded:;a brush can have at most 4094 x "
                             "4094 pixels.");
    // The oversized brush has no name on its line here, so the message falls back to the file
    // name; with one brush refused it also takes the singular wording.
    WriteBytes(Real("BRUSH.INF"), "good;good.brs\r\ntoowide.brs\r\n");
    LoadBrushes();
    EXPECT_EQ(BrushCount, 2);
    EXPECT_EQ(itest::TakeMessageText(), "The brush \"toowide.brs\" was not loaded:;a brush can have at most 4094 x 4094 pixels.");
    // This file claims 5000 x 5000 but holds 100 pixels. Being cut short outweighs being too
    // large, so no message appears.
    WriteBytes(Real("BRUSH.INF"), "good;good.brs\r\ncut;toowidecut.brs\r\n");
    LoadBrushes();
    EXPECT_EQ(itest::TakeMessageText(), "");
}

TEST_F(Loaders, BrushInfLinesWhateverTheirEnds) {
    WriteBytes(Real("a.brs"), BrushFile(1, 1, 1));
    const std::string longName(40, 'n');
    for (const char* end : {"\r\n", "\n", "\r"}) {
        const std::string e = end;
        // Covers a comment, a section, an empty line, a file without a name, a name of 40
        // characters and a last line with no line end. The line with two semicolons yields no
        // brush, the bare file gives an empty name, and the long name is cut to 32.
        WriteBytes(Real("BRUSH.INF"), ";comment" + e + "[section]" + e + e + "One;a.brs" + e + "a.brs" + e +
                                          longName + ";a.brs" + e + "Semi;colons;a.brs" + e + "Last;a.brs");
        LoadBrushes();
        EXPECT_EQ(BrushNames(), (std::vector<std::string>{"One", "", std::string(32, 'n'), "Last"}))
            << "line end " << int(end[0]) << " " << (e.size() > 1 ? "crlf" : "");
    }
    WriteBytes(Real("BRUSH.INF"), ";only comments\r\n[x]\r\n\r\n");
    LoadBrushes();
    EXPECT_EQ(BrushCount, 1) << "the custom brush alone";
    // Without BRUSH.INF the result is the same as with an empty one.
    std::filesystem::remove(Real("BRUSH.INF"));
    LoadBrushes();
    EXPECT_EQ(BrushCount, 1);
}

TEST_F(Loaders, BrushListHolds64AndTheChoicesAreKeptInRange) {
    WriteBytes(Real("a.brs"), BrushFile(1, 1, 1));
    std::string inf;
    for (int i = 0; i < 70; ++i) inf += "b" + std::to_string(i) + ";a.brs\n";
    WriteBytes(Real("BRUSH.INF"), inf);
    LoadBrushes();
    EXPECT_EQ(BrushCount, 64);
    // Entry 1 is the custom brush and b0 is entry 2, so entry 64 is b62; b63 to b69 find no room.
    EXPECT_EQ(BrushList[64]->Name.Str(), "b62");
    WriteBytes(Real("BRUSH.INF"), "a;a.brs\nb;a.brs\nc;a.brs\n");
    struct Case { int16_t brush, drawWith, brushAfter, drawWithAfter; };
    // Three files and the custom brush make four entries, so a saved brush of 10 becomes 4, and 0
    // or -5 becomes 1. ObjectDrawWith is held to 1 to 3 in the same way: 7 becomes 3 and -1
    // becomes 1. The last case is in range and stays.
    for (const Case& c : {Case{10, 0, 4, 1}, Case{0, 7, 1, 3}, Case{-5, -1, 1, 1}, Case{2, 2, 2, 2}}) {
        ActiveBrush = c.brush;
        ObjectDrawWith = c.drawWith;
        LoadBrushes();
        EXPECT_EQ(ActiveBrush, c.brushAfter) << c.brush;
        EXPECT_EQ(ObjectDrawWith, c.drawWithAfter) << c.drawWith;
    }
}

// ---------------------------------------------------------------- patterns

std::string PatternFile(int32_t pw, int32_t ph, int32_t w, int32_t h, const std::string& name, int64_t previewBytes,
                        int64_t pixelBytes, uint8_t pixel = 77) {
    // The tag, four sizes and the name's length byte take 4 + 16 + 1 = 21 bytes, followed by the
    // name, the preview and the full pixels. The two byte counts are given apart from the sizes,
    // so either part can be cut short.
    std::string s = "PTX1";
    PutInt32(s, pw);
    PutInt32(s, ph);
    PutInt32(s, w);
    PutInt32(s, h);
    s += char(name.size());
    s += name;
    s += std::string(size_t(previewBytes), char(9));
    s += std::string(size_t(pixelBytes), char(pixel));
    return s;
}

TEST_F(Loaders, HostilePatternFilesAreSkippedBesideGoodOnes) {
    // A null name marks a file that must not reach the list.
    struct Case { const char* file; std::string bytes; const char* name; };
    // Pixels take three bytes, so a 2 x 2 image needs 12. The 8 x 8 preview needs 192 bytes and
    // finds 100. The huge preview's byte count would wrap to 0 in 32 bits, and so must not pass
    // for a small one.
    const std::vector<Case> cases = {
        {"b.ptx", PatternFile(2, 2, 2, 2, "b", 12, 12), "b"},
        {"upper.ptx", PatternFile(2, 2, 2, 2, "A", 12, 12), "A"},
        {"lower.ptx", PatternFile(2, 2, 2, 2, "a", 12, 12), "a"},
        {"largest.ptx", PatternFile(4, 4, 256, 256, "largest", 48, 256 * 256 * 3), "largest"},
        {"wide.ptx", PatternFile(4, 4, 257, 1, "wide", 48, 257 * 3), nullptr},
        {"tall.ptx", PatternFile(4, 4, 1, 257, "tall", 48, 257 * 3), nullptr},
        {"zero.ptx", PatternFile(4, 4, 0, 4, "zero", 48, 0), nullptr},
        {"negative.ptx", PatternFile(4, 4, -1, 4, "negative", 48, 0), nullptr},
        {"zeropreview.ptx", PatternFile(0, 4, 4, 4, "zeropreview", 0, 48), nullptr},
        {"hugepreview.ptx", PatternFile(0x40000000, 0x40000000, 4, 4, "hugepreview", 16, 0), nullptr},
        {"shortpreview.ptx", PatternFile(8, 8, 4, 4, "shortpreview", 100, 0), nullptr},
        {"shortname.ptx", std::string("PTX1") + std::string(16, '\x01') + "\x20" + "abc", nullptr},
        {"header.ptx", "PTX1\x02\x00\x00", nullptr},
        {"empty.ptx", "", nullptr},
    };
    for (const Case& c : cases) WriteBytes(Real(c.file), c.bytes);
    // A folder with a pattern's extension must not be taken for a file.
    std::filesystem::create_directory(Real("dir.ptx"));
    const size_t files = OpenFiles();
    ActivePattern = 1;
    LoadPatterns();
    EXPECT_EQ(OpenFiles(), files) << "every file closed";
    // By character codes: upper case first, a shorter name before a longer one.
    EXPECT_EQ(PatternNames(), (std::vector<std::string>{"A", "a", "b", "largest"}));
    const PatternRecord& big = *PatternList[4];
    EXPECT_EQ(int(big.Width), 256);
    EXPECT_EQ(int(big.PreviewWidth), 4);
    // Header, the seven letters of "largest" and the 4 x 4 x 3 preview bytes: the full pixels
    // begin at byte 76.
    EXPECT_EQ(int(big.Offset), 21 + 7 + 48);
    EXPECT_EQ(big.Preview[47], 9);
    EXPECT_EQ(static_cast<uint8_t*>(big.Pixels), nullptr) << "only the active pattern holds its pixels";
    // ActivePattern counts in the sorted list, so 1 means "A" from upper.ptx, whatever order the
    // files were found in.
    ASSERT_NE(static_cast<uint8_t*>(PatternList[1]->Pixels), nullptr);
    EXPECT_EQ(PatternList[1]->Pixels[11], 77);
    EXPECT_EQ(PatternList[1]->FileName.Str(), "upper.ptx");
}

TEST_F(Loaders, PatternNamesAreCutAndLongFileNamesKept) {
    const std::string longFile = std::string(40, 'f') + ".ptx";
    WriteBytes(Real(longFile), PatternFile(1, 1, 2, 1, std::string(200, 'N'), 3, 6, 55));
    ActivePattern = 1;
    LoadPatterns();
    ASSERT_EQ(PatternCount, 1);
    const PatternRecord& p = *PatternList[1];
    EXPECT_EQ(p.Name.Str(), std::string(32, 'N'));
    // The fields behind the name, which plug-ins read, are intact.
    EXPECT_EQ(int(p.Width), 2);
    EXPECT_EQ(int(p.Height), 1);
    // The offset counts all 200 bytes of the name in the file, not the 32 that are kept; otherwise
    // the pixels would be read from the wrong place.
    EXPECT_EQ(int(p.Offset), 21 + 200 + 3);
    // The file name has 44 characters and the record keeps 32, too few to open the file again by.
    EXPECT_EQ(p.FileName.Length(), 32);
    ASSERT_NE(static_cast<uint8_t*>(p.Pixels), nullptr);
    EXPECT_EQ(p.Pixels[5], 55) << "the active pattern is read through its whole file name";
}

TEST_F(Loaders, ActivePatternPixelsAndRange) {
    // The full pixels run short: the pattern stays, its pixels grey.
    WriteBytes(Real("short.ptx"), PatternFile(1, 1, 4, 4, "short", 3, 10));
    WriteBytes(Real("other.ptx"), PatternFile(1, 1, 1, 1, "other", 3, 3));
    // Sorted by name, "other" comes first and "short" is entry 2.
    ActivePattern = 2;
    LoadPatterns();
    ASSERT_EQ(PatternCount, 2);
    ASSERT_EQ(PatternList[2]->Name.Str(), "short");
    ASSERT_NE(static_cast<uint8_t*>(PatternList[2]->Pixels), nullptr);
    // The image needs 48 bytes and the file holds 10. Even those 10 give way to grey, so no
    // half-read image is left.
    for (int i = 0; i < 48; ++i) ASSERT_EQ(PatternList[2]->Pixels[i], 192) << i;
    struct Case { int16_t saved, after; };
    // With two patterns, 3 comes down to 2, while 0 and -7 come up to 1.
    for (const Case& c : {Case{3, 2}, Case{0, 1}, Case{-7, 1}}) {
        ActivePattern = c.saved;
        LoadPatterns();
        EXPECT_EQ(ActivePattern, c.after) << c.saved;
    }
    std::filesystem::remove(Real("short.ptx"));
    std::filesystem::remove(Real("other.ptx"));
    ActivePattern = 3;
    LoadPatterns();
    EXPECT_EQ(ActivePattern, 0) << "no pattern: none";
}

TEST_F(Loaders, PatternListHolds128) {
    // All 130 patterns share one name, so equal names are kept as separate entries until the list
    // is full at 128.
    for (int i = 0; i < 130; ++i) WriteBytes(Real("p" + std::to_string(i) + ".ptx"), PatternFile(1, 1, 1, 1, "p", 3, 3));
    LoadPatterns();
    EXPECT_EQ(PatternCount, 128);
}

TEST_F(Loaders, FontNamesAreSortedFromTheGateway) {
    const char* names[MaxFonts];
    // Only the count is compared; the order is checked on the loaded list itself.
    const int32_t n = VgListFonts(MaxFonts, names);
    LoadFontNames();
    EXPECT_EQ(FontCount, n);
    // Stops one short of FontCount because each step also reads the entry after it.
    for (int i = 1; i < FontCount; ++i)
        EXPECT_LE(std::strcmp(FontList[i]->FaceName.Str().c_str(), FontList[i + 1]->FaceName.Str().c_str()), 0);
    for (int i = 1; i <= FontCount; ++i) EXPECT_EQ(FontList[i]->FileName.Length(), 0);
}

// The program folder's own resources load whole.
TEST_F(Loaders, ShippedResourcesFillTheLists) {
    const std::string bin = W32WindowsPath(VX_BIN_DIR);
    Brushes = bin + "\\BRUSHES\\";
    Patterns = bin + "\\PATTERNS";
    Gradients = bin + "\\GRADIENT\\";
    Palette = "DEFAULT.PAL";
    LoadBrushes();
    EXPECT_GE(BrushCount, 20);
    // The custom brush in entry 1 is passed over, as it comes from no file.
    for (int i = 2; i <= BrushCount; ++i) {
        EXPECT_FALSE(BrushList[i]->Name.View().empty());
        // Shipped brushes stay within 256, although the loader takes wider ones.
        EXPECT_LE(BrushList[i]->Width, 256);
    }
    LoadPatterns();
    EXPECT_GE(PatternCount, 10);
    LoadGradients();
    EXPECT_GE(GradientCount, 2 + 10);
    LoadPaletteFile();
    EXPECT_GE(PaletteCount, 17 * 8);
    // The palette must come out as whole groups of 17 colours, with no part group at the end.
    EXPECT_EQ(PaletteCount % 17, 0);
}

}  // namespace
