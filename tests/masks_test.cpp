// Layer masks: adding, removing with its question, applying and inverting against
// values worked out by hand, and mask files written byte for byte, read back, and
// refused (wrong signature, size, truncation) with the layer left as it was; saves
// killed or failing leave the old file whole.
#include "imagekit.h"
#include "savekit.h"

#include <unistd.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>

#include "gui/filedlg.h"
#include "image/compose.h"
#include "image/masks.h"
#include "image/undo.h"
#include "win32/win32.h"

namespace {

using namespace itest;
namespace fs = std::filesystem;

// Reads the current layer's mask, one byte per pixel, row after row. The read is checked with
// EXPECT because ASSERT only works in a function that returns nothing.
std::vector<uint8_t> MaskBytes(uint16_t image) {
    const LayerRecord& l = Img(image).Layer(Img(image).CurrentLayer);
    std::vector<uint8_t> out(size_t(l.Width) * size_t(l.Height));
    EXPECT_TRUE(ReadBlock(l.MaskBlock, 0, out.data(), int32_t(out.size())));
    return out;
}

// Writes straight into the mask block, so no command runs and no undo step is taken. A failed
// ASSERT leaves only this helper; the calling test goes on.
void SetMask(uint16_t image, const std::vector<uint8_t>& bytes) {
    const LayerRecord& l = Img(image).Layer(Img(image).CurrentLayer);
    ASSERT_EQ(bytes.size(), size_t(l.Width) * size_t(l.Height));
    ASSERT_TRUE(WriteBlock(bytes.data(), int32_t(bytes.size()), l.MaskBlock, 0));
}

// Binary mode keeps each byte as it is on disk. A file that cannot be opened gives an empty
// string.
std::string FileBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Gives each test a 3 x 2 image, so a mask is six bytes, and a directory of its own for the files
// it writes.
class Masks : public UndoImageTest {
protected:
    fs::path dir;
    uint16_t image = 0;
    void SetUp() override {
        UndoImageTest::SetUp();
        InitUndo();
        // RemoveLayerMask waits for its answer inside the call, so a test plans the key lines
        // first and this hook plays them during the wait.
        IdleHook = itest::PlayPlannedLines;
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vxmaskXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // The file dialog tests answer with bare names, which are looked up here.
        CurrentDirectory = W32WindowsPath(dir.string());
        image = CreateImage(3, 2, 72, "Edge", 2);
        ASSERT_NE(image, 0);
    }
    void TearDown() override {
        // Planned lines, events, keys and message text are shared by the whole program. What one
        // test leaves over would answer the next one's questions, so all of it is drained, the
        // unplayed lines first.
        itest::PlannedLines.clear();
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        TakeMessageText();
        UndoImageTest::TearDown();
        // With an error code remove_all does not throw, so a failed clean-up cannot break the
        // tear-down.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    LayerRecord& Layer() { return Img(image).Layer(Img(image).CurrentLayer); }
    std::string Win(const std::string& name) { return W32WindowsPath((dir / name).string()); }
};

TEST_F(Masks, AddShowsOrHidesAllAndMakesTheMaskTheEditTarget) {
    for (uint8_t value : {uint8_t(255), uint8_t(0)}) {
        Img(image).Changed = 0;
        // Reset, so that the 1 expected below can only come from this AddLayerMask.
        Img(image).EditTarget = 0;
        ASSERT_TRUE(AddLayerMask(image, value));
        EXPECT_EQ(Layer().HasMask, 1);
        EXPECT_EQ(Layer().MaskEnabled, 1);
        EXPECT_EQ(Img(image).EditTarget, 1);
        EXPECT_EQ(Img(image).Changed, 1);
        EXPECT_EQ(MaskBytes(image), std::vector<uint8_t>(6, value));
        EXPECT_FALSE(AddLayerMask(image, value)) << "a layer has one mask";
        Layer().HasMask = 1;
        // The mask must go before the second round, since a layer that has one refuses another.
        itest::PlannedLines = {"wait 100", "type y"};
        ASSERT_TRUE(RemoveLayerMask(image));
    }
}

TEST_F(Masks, RemoveAsksFirstAndNoKeepsTheMask) {
    ASSERT_TRUE(AddLayerMask(image, 200));
    Layer().Name = "Sky";
    itest::PlannedLines = {"wait 100", "type n"};
    EXPECT_FALSE(RemoveLayerMask(image));
    EXPECT_EQ(Layer().HasMask, 1);
    EXPECT_EQ(MaskBytes(image), std::vector<uint8_t>(6, 200));
    itest::PlannedLines = {"wait 100", "type y"};
    EXPECT_TRUE(RemoveLayerMask(image));
    EXPECT_EQ(Layer().HasMask, 0);
    // Handle 0 names no block: reading it is refused and freeing it does nothing.
    EXPECT_EQ(int(Layer().MaskBlock), 0);
    EXPECT_EQ(Img(image).EditTarget, 0);
}

TEST_F(Masks, ApplyAddsTheHiddenPartToTheTransparency) {
    // T' = min(255, T + 255 - mask), whether or not the mask is enabled.
    struct Case { uint8_t t, mask, expected; };
    // For example T 200 with mask 128 gives 200 + 127 = 327, held at 255; T 10 with mask 250 gives
    // 10 + 5 = 15.
    const Case cases[] = {{0, 0, 255}, {0, 255, 0}, {0, 128, 127}, {200, 128, 255}, {10, 250, 15}, {255, 255, 255}};
    uint16_t img = CreateImage(6, 1, 72, "Row", 0);
    ASSERT_NE(NewLayer(img, 6, 1, 9, 8, 7, 0), 0);
    LayerRecord& l = Img(img).Layer(1);
    ASSERT_TRUE(AddLayerMask(img, 255));
    l.MaskEnabled = 0;
    std::vector<uint8_t> pixels, mask;
    for (const Case& c : cases) {
        // Four bytes a pixel, the transparency last; 0 is opaque and 255 fully transparent.
        pixels.insert(pixels.end(), {9, 8, 7, c.t});
        mask.push_back(c.mask);
    }
    ASSERT_TRUE(WriteBlock(pixels.data(), 24, l.PixelBlock, 0));
    SetMask(img, mask);
    // A selection and a channel lock do not narrow it: the whole layer takes the mask.
    Img(img).ChannelLock = 1;
    ASSERT_TRUE(ApplyLayerMask(img));
    EXPECT_EQ(l.HasMask, 0);
    EXPECT_EQ(int(l.MaskBlock), 0);
    EXPECT_EQ(Img(img).EditTarget, 0);
    std::vector<uint8_t> after(24);
    ASSERT_TRUE(ReadBlock(l.PixelBlock, 0, after.data(), 24));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(after[i * 4 + 3], cases[i].expected) << "T " << int(cases[i].t) << " mask " << int(cases[i].mask);
        EXPECT_EQ(after[i * 4], 9) << "colour untouched";
    }
}

TEST_F(Masks, InvertGivesTheComplementAndTwiceRestores) {
    ASSERT_TRUE(AddLayerMask(image, 0));
    // Each level becomes 255 - m, so 127 and 128 change places. No level is its own complement,
    // and a byte that was skipped would show.
    const std::vector<uint8_t> m = {0, 1, 127, 128, 254, 255};
    SetMask(image, m);
    ASSERT_TRUE(InvertLayerMask(image));
    EXPECT_EQ(MaskBytes(image), (std::vector<uint8_t>{255, 254, 128, 127, 1, 0}));
    ASSERT_TRUE(InvertLayerMask(image));
    EXPECT_EQ(MaskBytes(image), m);
}

// 13 bytes of signature, 4 of width, 4 of height and 3 x 2 levels make 27.
TEST_F(Masks, TheFileOfA3x2LayerIs27BytesAndReadsBackEqual) {
    ASSERT_TRUE(AddLayerMask(image, 0));
    SetMask(image, {1, 2, 3, 40, 50, 60});
    ASSERT_TRUE(WriteMaskFile(image, Win("edge.vxm"), "edge.vxm"));
    // The lengths are given because the sizes contain zero bytes; without them the second string
    // would end after its first byte. The sides are stored low byte first, and \x28 \x32 \x3C are
    // 40, 50 and 60.
    const std::string bytes = FileBytes(dir / "edge.vxm");
    const std::string expected = std::string("Vexalon_Mask\x1A", 13) + std::string("\3\0\0\0\2\0\0\0", 8) +
                                 std::string("\1\2\3\x28\x32\x3C", 6);
    EXPECT_EQ(bytes.size(), 27u);
    EXPECT_EQ(bytes, expected);
    // Onto a layer without a mask: one is made, enabled, holding the file's bytes.
    const uint16_t other = CreateImage(3, 2, 72, "Other", 2);
    // Counted after the second image exists, so the one extra block below is the new mask alone.
    const BlockUse blocks = Blocks();
    ASSERT_TRUE(ReadMaskFile(other, Win("edge.vxm"), "edge.vxm"));
    EXPECT_EQ(Img(other).Layer(1).HasMask, 1);
    EXPECT_EQ(Img(other).Layer(1).MaskEnabled, 1);
    EXPECT_EQ(MaskBytes(other), (std::vector<uint8_t>{1, 2, 3, 40, 50, 60}));
    EXPECT_EQ(Blocks().count, blocks.count + 1);
    EXPECT_EQ(TakeMessageText(), "");

    // Bytes after the last row are not read: the rows load.
    {
        std::ofstream f(dir / "tail.vxm", std::ios::binary);
        // The first 21 bytes are the header for 3 x 2; "abcdef" then fills the six levels exactly.
        f << expected.substr(0, 21) << "abcdef" << "and what follows";
    }
    ASSERT_TRUE(ReadMaskFile(other, Win("tail.vxm"), "tail.vxm"));
    EXPECT_EQ(MaskBytes(other), (std::vector<uint8_t>{'a', 'b', 'c', 'd', 'e', 'f'}));
    EXPECT_EQ(TakeMessageText(), "");
}

// A save killed half way, and one that finds the disk full, leave the old file as
// it was (the second with its message); the next save replaces it whole.
TEST_F(Masks, AKilledOrFailedSaveLeavesTheOldFileWhole) {
    // The mask takes 4 MB, so both the kill at 1.5 MB and the full disk at 1 MB fall in the middle
    // of the rows.
    const uint16_t big = CreateImage(2048, 2048, 72, "Big", 2);
    ASSERT_NE(big, 0);
    ASSERT_TRUE(AddLayerMask(big, 10));
    const std::string path = Win("big.vxm");
    ASSERT_TRUE(WriteMaskFile(big, path, "big.vxm"));
    const std::string old = FileBytes(dir / "big.vxm");
    ASSERT_EQ(old.size(), 21u + 2048u * 2048u);
    // The new levels differ from the saved 10s, so even a partly overwritten old file would fail
    // the comparisons below.
    SetMask(big, std::vector<uint8_t>(2048 * 2048, 200));

    // The old file can only survive this if the save writes to a separate file and takes over the
    // name once that is complete.
    EXPECT_TRUE(skit::KilledWhileWriting(1536 * 1024, [&] { WriteMaskFile(big, path, "big.vxm"); }));
    EXPECT_EQ(FileBytes(dir / "big.vxm"), old);
    EXPECT_GT(skit::LeftoverSize(dir), 1024 * 1024) << "killed once the new file had grown past 1 MB";
    {
        // The inner block ends the full disk before the last save, which has to succeed.
        skit::DiskFull full(1024 * 1024);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(WriteMaskFile(big, path, "big.vxm"));
    }
    EXPECT_EQ(TakeMessageText(), "Error writing to file.");
    EXPECT_EQ(FileBytes(dir / "big.vxm"), old);
    // The failed save has to remove its own unfinished file; a second leftover would make this 2.
    EXPECT_EQ(skit::Leftovers(dir).size(), 1u) << "only the killed save's file";

    // The leftover is in nobody's way.
    ASSERT_TRUE(WriteMaskFile(big, path, "big.vxm"));
    // Cleared first, so the 200s must come from the file.
    SetMask(big, std::vector<uint8_t>(2048 * 2048, 0));
    ASSERT_TRUE(ReadMaskFile(big, path, "big.vxm"));
    EXPECT_EQ(MaskBytes(big), std::vector<uint8_t>(2048 * 2048, 200));
    EXPECT_EQ(TakeMessageText(), "");
}

TEST_F(Masks, BadFilesAreRefusedAndTheLayerStaysAsItWas) {
    const std::string sig("Vexalon_Mask\x1A", 13);
    auto header = [&](int32_t w, int32_t h) {
        std::string s = sig;
        s.append(reinterpret_cast<const char*>(&w), 4);
        s.append(reinterpret_cast<const char*>(&h), 4);
        return s;
    };
    struct Case { const char* what; std::string bytes; std::string message; };
    // Each case breaks one thing. The first signature has the right length but a wrong twelfth
    // byte. The 100 x 80 file has all its 8000 levels, so only the size is at fault. The huge
    // sides overflow 32 bits when multiplied, so they must be refused by comparison with the
    // layer. The last file has four of its six levels.
    const Case cases[] = {
        {"other signature", "Vexalon_Mas\x1A\x1A" + header(3, 2).substr(13) + std::string(6, 'x'),
         "File corrupt or not Vexalon mask file."},
        {"short header", sig + "\3\0", "File corrupt or not Vexalon mask file."},
        {"other size", header(100, 80) + std::string(8000, 'x'),
         "Mask has different resolution than current layer. (100x80)"},
        {"huge sides", header(0x7FFFFFFF, 0x7FFFFFFF), "Mask has different resolution than current layer. (2147483647x2147483647)"},
        {"truncated rows", header(3, 2) + "abcd", "Error reading from file."},
    };
    // A layer without a mask and one with a mask: neither changes.
    for (bool withMask : {false, true}) {
        // The mask is added once and stays for all the cases of the second round.
        if (withMask) {
            ASSERT_TRUE(AddLayerMask(image, 0));
            SetMask(image, {9, 9, 9, 9, 9, 9});
        }
        for (const Case& c : cases) {
            {
                std::ofstream f(dir / "bad.vxm", std::ios::binary);
                f << c.bytes;
            }
            // Taken before each read: a refused file must give back every block it allocated on
            // the way.
            const BlockUse blocks = Blocks();
            Img(image).Changed = 0;
            EXPECT_FALSE(ReadMaskFile(image, Win("bad.vxm"), "bad.vxm")) << c.what;
            EXPECT_EQ(TakeMessageText(), c.message) << c.what;
            EXPECT_EQ(Blocks(), blocks) << c.what;
            EXPECT_EQ(Layer().HasMask, withMask ? 1 : 0) << c.what;
            EXPECT_EQ(Img(image).Changed, 0) << c.what;
            if (withMask) {
                // Matters most for the truncated file: its four good levels must not reach the
                // layer's mask before the read has failed.
                EXPECT_EQ(MaskBytes(image), std::vector<uint8_t>(6, 9)) << c.what;
            }
        }
    }
}

TEST_F(Masks, SavingUnderAnotherExtensionWritesTheMaskFileAndLoadingFindsIt) {
    ASSERT_TRUE(AddLayerMask(image, 77));
    // The answer is set before the call, because the dialog runs inside SaveMaskFile.
    itest::AnswerFileDialog("edge.png");
    SaveMaskFile(image);
    EXPECT_TRUE(fs::exists(dir / "edge.vxm"));
    EXPECT_FALSE(fs::exists(dir / "edge.png"));
    EXPECT_EQ(FileBytes(dir / "edge.vxm").size(), 27u);
    // Overwritten, so that the 77s below show the file was really loaded.
    SetMask(image, std::vector<uint8_t>(6, 1));
    itest::AnswerFileDialog("edge");   // no extension: ".vxm" is added
    LoadMaskFile(image);
    EXPECT_EQ(MaskBytes(image), std::vector<uint8_t>(6, 77));
    EXPECT_EQ(TakeMessageText(), "");
}

}  // namespace

namespace {

// The composite of image i rendered into memory: R, G, B, T of pixel (x, y).
std::array<int, 4> Composite(uint16_t i, int x, int y) {
    // Four bytes for each pixel of the image. RenderBuffer and RenderToMemory are globals that
    // turn the rendering from the screen into this block.
    BlockHandle buffer = 0;
    AllocBlock(buffer, Img(i).Width * Img(i).Height * 4);
    RenderBuffer = buffer;
    RenderToMemory = 1;
    // Marks the whole image for drawing, so a changed mask flag counts without the caller doing
    // more.
    InvalidateImage(i);
    RenderImage(i);
    RenderToMemory = 0;
    uint8_t p[4] = {};
    // Pixel (1, 1) of an image 4 wide starts at byte 4 * (1 * 4 + 1) = 20.
    ReadBlock(buffer, 4 * (y * Img(i).Width + x), p, 4);
    // Cleared before the block is freed, so the global never holds a dead handle.
    RenderBuffer = 0;
    FreeBlock(buffer);
    return {p[0], p[1], p[2], p[3]};
}

TEST_F(Masks, AHideAllMaskHidesTheLayerWhileEnabled) {
    const uint16_t img = CreateImage(4, 2, 72, "Two", 0);
    ASSERT_NE(NewLayer(img, 4, 2, 255, 0, 0, 0), 0);
    ASSERT_NE(NewLayer(img, 4, 2, 0, 0, 255, 0), 0);
    ASSERT_EQ(Img(img).CurrentLayer, 2);
    EXPECT_EQ(Composite(img, 1, 1), (std::array<int, 4>{0, 0, 255, 0}));
    // The mask goes to the current layer, the blue one on top.
    ASSERT_TRUE(AddLayerMask(img, 0));
    EXPECT_EQ(Composite(img, 1, 1), (std::array<int, 4>{255, 0, 0, 0})) << "the red layer below shows";
    Img(img).Layer(2).MaskEnabled = 0;
    EXPECT_EQ(Composite(img, 1, 1), (std::array<int, 4>{0, 0, 255, 0})) << "a disabled mask hides nothing";
}

TEST_F(Masks, EachCommandTakesItsUndoStep) {
    // A layer away from 0, 0: the invert's step covers the whole of it.
    const uint16_t img = CreateImage(40, 30, 72, "Off", 0);
    ASSERT_NE(NewLayer(img, 3, 2, 1, 2, 3, 0), 0);
    LayerRecord& l = Img(img).Layer(1);
    // The layer now covers columns 17..19 and rows 11..12 of the image. A step saved for columns
    // 0..2 and rows 0..1 would miss it, and the undo below would not restore the mask.
    l.X = 17, l.Y = 11;
    ASSERT_TRUE(AddLayerMask(img, 255));
    EXPECT_EQ(UndoOperation(img), "add mask");
    const std::vector<uint8_t> m = {0, 10, 20, 30, 40, 250};
    // Takes no step of its own, so the undo of the invert comes back to exactly these levels.
    SetMask(img, m);
    ASSERT_TRUE(InvertLayerMask(img));
    EXPECT_EQ(UndoOperation(img), "invert");
    EXPECT_EQ(Img(img).EditTarget, 1) << "the edit target is put back";
    UndoStep(img);
    EXPECT_EQ(MaskBytes(img), m) << "one undo restores the whole mask";
    itest::PlannedLines = {"wait 100", "type y"};
    ASSERT_TRUE(RemoveLayerMask(img));
    EXPECT_EQ(UndoOperation(img), "remove mask");
    UndoStep(img);
    // An ASSERT, since without a mask the next line would have no block to read.
    ASSERT_EQ(l.HasMask, 1);
    EXPECT_EQ(MaskBytes(img), m) << "the removed mask comes back";
    UndoStep(img);   // the add
    EXPECT_EQ(l.HasMask, 0);
    // This add takes a step again, so the count of 0 below shows that applying clears the steps
    // already there.
    ASSERT_TRUE(AddLayerMask(img, 0));
    ASSERT_TRUE(ApplyLayerMask(img));
    EXPECT_EQ(int(UndoCount(img)), 0) << "applying cannot be undone";
}

}  // namespace
