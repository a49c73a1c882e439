// Selection files: the bytes a save writes, loads placed by their size, the names the
// dialog's answer becomes, and hostile files refused with the selection left as it was.
#include "imagekit.h"
#include "savekit.h"

#include <unistd.h>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "gui/filedlg.h"
#include "gui/window.h"
#include "image/compose.h"
#include "image/selection.h"
#include "vidgate/vgmem.h"
#include "win32/win32.h"

namespace {

namespace fs = std::filesystem;

// Returns its argument by value, so the test macros, which take their arguments by reference, bind
// to a temporary copy and not to the image's field itself.
template <class T>
T V(T v) {
    return v;
}

// Binary mode keeps the bytes unchanged. A file that can't be opened gives an empty string, so a
// comparison with expected contents fails without an exception.
std::string FileBytes(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Replaces what the file held before. The length comes from the string's size, so zero bytes
// inside it are written too.
void PutFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f.write(bytes.data(), std::streamsize(bytes.size()));
}

// Least significant byte first: 300 becomes 2C 01 00 00. The cast to unsigned gives negative sides
// their two's complement bytes, so -3 becomes FD FF FF FF.
std::string Int32(int32_t v) {
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i) s[size_t(i)] = char(uint32_t(v) >> (8 * i));
    return s;
}

// The explicit length 18 covers 17 characters and the closing 1A byte. With two 4-byte sides the
// header takes 26 bytes, and the levels follow directly.
std::string Header(int32_t w, int32_t h) { return std::string("Vexalon_Selection\x1A", 18) + Int32(w) + Int32(h); }

class SelectionFiles : public itest::ImageTest {
protected:
    fs::path dir;
    uint16_t image = 0;
    void SetUp() override {
        ImageTest::SetUp();
        InitCompositor();
        IdleHook = itest::PlayPlannedLines;
        char tmpl[] = "/tmp/vxselXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        // A bare name typed in the file dialog resolves against this directory, which is why the
        // dialog test finds its file in dir.
        CurrentDirectory = W32WindowsPath(dir.string());
        image = CreateImage(5, 3, 72, "sel", 2);
        ASSERT_NE(image, 0);
    }
    void TearDown() override {
        // Planned lines, waiting events, keys and message text are globals that outlive the
        // fixture, so they are emptied here before the next test can meet them.
        itest::PlannedLines.clear();
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        itest::TakeMessageText();
        IdleHook = nullptr;
        ImageTest::TearDown();
        // The error_code form of remove_all reports failure without throwing, so a leftover
        // directory can't fail the teardown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Win(const std::string& name) { return W32WindowsPath((dir / name).string()); }
    // A mask of the image's size with level 10 x + y at (x, y).
    void Ramp() {
        SelectAll(image);
        uint8_t* m = static_cast<uint8_t*>(BlockTable[Img(image).SelectionBlock].memory);
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) m[y * 5 + x] = uint8_t(10 * x + y);
    }
    // The same levels in file order, top row first and without padding between rows. They must
    // stay in step with Ramp, whose last level is 10 * 4 + 2 = 42.
    std::string RampBytes() {
        std::string s;
        for (int y = 0; y < 3; ++y)
            for (int x = 0; x < 5; ++x) s += char(10 * x + y);
        return s;
    }
};

TEST_F(SelectionFiles, SaveWritesSignatureSidesAndLevels) {
    Ramp();
    Img(image).Changed = 0;
    ASSERT_TRUE(WriteSelectionFile(image, Win("r.vxs")));
    EXPECT_EQ(FileBytes(dir / "r.vxs"), Header(5, 3) + RampBytes());
    EXPECT_EQ(V(Img(image).Changed), 0) << "saving does not mark the image";
    // Read back into a cleared mask of the same size: the levels return, the place stays.
    ModifySelectionRect(image, 0, 0, 4, 2, 0, 1);
    ASSERT_TRUE(ReadSelectionFile(image, Win("r.vxs")));
    EXPECT_EQ(V(Img(image).Changed), 1);
    EXPECT_EQ(GetSelectionPixel(image, 4, 2), 42);
    EXPECT_EQ(GetSelectionPixel(image, 1, 0), 10);
    EXPECT_EQ(itest::TakeMessageText(), "");
}

TEST_F(SelectionFiles, DialogNamesBecomeVxsFiles) {
    Ramp();
    // The name is cut at its first dot, not its last: "pic.old.txt" becomes "pic.vxs" and not
    // "pic.old.vxs".
    itest::AnswerFileDialog("pic.old.txt");
    SaveSelectionFile(image);
    EXPECT_TRUE(fs::exists(dir / "pic.vxs"));
    EXPECT_EQ(FileBytes(dir / "pic.vxs").size(), 26u + 15u);
    ModifySelectionRect(image, 0, 0, 4, 2, 0, 1);
    itest::AnswerFileDialog("pic");   // no dot: ".vxs" is added
    LoadSelectionFile(image);
    EXPECT_EQ(GetSelectionPixel(image, 4, 2), 42);
    EXPECT_EQ(itest::TakeMessageText(), "");
}

TEST_F(SelectionFiles, AFileOfAnotherSizeIsCentred) {
    std::string levels(100 * 50, '\x80');
    PutFile(dir / "wide.vxs", Header(100, 50) + levels);
    struct Case {
        int w, h, x, y;
    };
    // The offset is half the difference of the sides, rounded down: (300 - 100) / 2 = 100 and (200
    // - 50) / 2 = 75. For the smaller image (51 - 100) / 2 = -24.5 gives -25, where plain integer
    // division would give -24, and (51 - 50) / 2 gives 0.
    for (const Case c : {Case{300, 200, 100, 75}, Case{51, 51, -25, 0}}) {
        const uint16_t n = CreateImage(c.w, c.h, 72, "big", 2);
        SelectAll(n);   // an image-sized mask is replaced by the file's
        ASSERT_TRUE(ReadSelectionFile(n, Win("wide.vxs")));
        EXPECT_EQ(V(Img(n).SelectionWidth), 100);
        EXPECT_EQ(V(Img(n).SelectionHeight), 50);
        EXPECT_EQ(V(Img(n).SelectionX), c.x);
        EXPECT_EQ(V(Img(n).SelectionY), c.y);
        // When the mask starts left of the image, column 0 is probed instead. The next check reads
        // one column past the mask's right side, where the level is 0.
        EXPECT_EQ(GetSelectionPixel(n, std::max(c.x, 0), c.y), 128);
        EXPECT_EQ(GetSelectionPixel(n, c.x + 100, c.y), 0);
        // A file of the mask's size keeps the mask where it lies.
        Img(n).SelectionX = 7;
        // 7 differs from both centred positions, so finding it afterwards shows that this load did
        // not place the mask anew.
        ASSERT_TRUE(ReadSelectionFile(n, Win("wide.vxs")));
        EXPECT_EQ(V(Img(n).SelectionX), 7);
        Img(n).Changed = 0;
        CloseImageSlot(n);
    }
}

// A save killed half way, and one that finds the disk full, leave the old file as
// it was (the second with its message); the next save replaces it whole.
TEST_F(SelectionFiles, AKilledOrFailedSaveLeavesTheOldFileWhole) {
    // The 4 MB of levels are large enough for both the kill at 1.5 MB and the full disk at 1 MB to
    // strike in the middle of the rows.
    const uint16_t big = CreateImage(2048, 2048, 72, "Big", 2);
    ASSERT_NE(big, 0);
    SelectAll(big);
    const std::string path = Win("big.vxs");
    ASSERT_TRUE(WriteSelectionFile(big, path));
    const std::string old = FileBytes(dir / "big.vxs");
    ASSERT_EQ(old.size(), 26u + 2048u * 2048u);
    uint8_t* m = static_cast<uint8_t*>(BlockTable[Img(big).SelectionBlock].memory);
    // The levels now differ from those in the saved file, so even a partial overwrite of it would
    // show in the comparisons below.
    std::memset(m, 77, 2048 * 2048);

    EXPECT_TRUE(skit::KilledWhileWriting(1536 * 1024, [&] { WriteSelectionFile(big, path); }));
    EXPECT_EQ(FileBytes(dir / "big.vxs"), old);
    EXPECT_GT(skit::LeftoverSize(dir), 1024 * 1024) << "killed once the new file had grown past 1 MB";
    {
        // The limit lasts for this block; the later save needs the space back.
        skit::DiskFull full(1024 * 1024);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(WriteSelectionFile(big, path));
    }
    EXPECT_EQ(itest::TakeMessageText(), "Error writing to file.");
    EXPECT_EQ(FileBytes(dir / "big.vxs"), old);
    EXPECT_EQ(skit::Leftovers(dir).size(), 1u) << "only the killed save's file";

    ASSERT_TRUE(WriteSelectionFile(big, path));
    // The mask is cleared first, so the 77s found after loading must come from the file.
    std::memset(m, 0, 2048 * 2048);
    ASSERT_TRUE(ReadSelectionFile(big, path));
    // The block is looked up again because a load may give the selection another one, leaving the
    // old pointer stale.
    m = static_cast<uint8_t*>(BlockTable[Img(big).SelectionBlock].memory);
    EXPECT_EQ(m[0], 77);
    EXPECT_EQ(m[2048 * 2048 - 1], 77);
    EXPECT_EQ(itest::TakeMessageText(), "");
    Img(big).Changed = 0;
    CloseImageSlot(big);
}

TEST_F(SelectionFiles, HostileFilesAreRefusedAndTheSelectionStays) {
    const std::string corrupt = "File corrupted or not Vexalon selection file.";
    struct Case {
        const char* what;
        std::string bytes;
        std::string message;
    };
    // Byte 17 is the last of the signature; the rest of this file is valid, so the refusal rests
    // on that byte.
    std::string wrongLast = Header(5, 3) + RampBytes();
    wrongLast[17] = '\x1B';
    // Some cases aim at one check each. 22 bytes hold the signature and width but no height. 65536
    // * 65536 is 2^32, which wraps to 0 in 32 bits. -5 * -3 is 15, exactly the number of levels
    // supplied, so testing the product alone would accept it.
    const Case cases[] = {
        {"bad signature", "Vexalon_Mask\x1A" + std::string(40, '\0'), corrupt},
        {"wrong last signature byte", wrongLast, corrupt},
        {"empty file", "", corrupt},
        {"truncated header", Header(5, 3).substr(0, 22), corrupt},
        {"truncated rows", Header(5, 3) + RampBytes().substr(0, 14), corrupt},
        {"zero width", Header(0, 3), corrupt},
        {"negative height", Header(5, -3) + RampBytes(), corrupt},
        {"side above 4096", Header(5000, 1) + std::string(5000, '\1'), corrupt},
        {"size past 32 bits", Header(65536, 65536) + RampBytes(), corrupt},
        {"negative sides whose product is small", Header(-5, -3) + RampBytes(), corrupt},
    };
    // A refused load must neither damage an existing selection nor create one where there was
    // none, so the cases run from both states.
    for (const bool withSelection : {true, false}) {
        for (const Case& c : cases) {
            if (withSelection) Ramp();
            else Deselect(image);
            Img(image).Changed = 0;
            PutFile(dir / "bad.vxs", c.bytes);
            EXPECT_FALSE(ReadSelectionFile(image, Win("bad.vxs"))) << c.what;
            EXPECT_EQ(itest::TakeMessageText(), c.message) << c.what;
            EXPECT_EQ(V(Img(image).Changed), 0) << c.what;
            EXPECT_EQ(V(Img(image).HasSelection), withSelection ? 1 : 0) << c.what;
            if (withSelection) {
                EXPECT_EQ(V(Img(image).SelectionWidth), 5) << c.what;
                EXPECT_EQ(GetSelectionPixel(image, 4, 2), 42) << c.what;
            }
        }
    }
    // A file that doesn't exist is refused with the same message as a corrupt one.
    EXPECT_FALSE(ReadSelectionFile(image, Win("missing.vxs")));
    EXPECT_EQ(itest::TakeMessageText(), corrupt);
}

}  // namespace
