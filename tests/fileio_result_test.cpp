// What a file-format library hands back after a load, played by the test slot-play
// library: the host owns the view, window, zoom and scroll of the new image whatever
// the library left there, and no handle a library wrote into the slot ever reaches a
// block of another image, its undo history or anything else the library did not
// allocate itself.
#include "imagekit.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "effects/plugins.h"
#include "gui/filedlg.h"
#include "paint/engine.h"
#include "shell/config.h"
#include "shell/fileio.h"
#include "win32/win32.h"

namespace {

using namespace itest;
namespace fs = std::filesystem;

// The bytes of a slot-play file (see tests/plugtest/slotplay.cpp).
struct SlotFile {
    ImageSlot header{};
    std::vector<LayerRecord> layers;
    uint8_t ok = 1;
    std::string error;
    std::vector<std::tuple<uint8_t, uint8_t, int32_t>> requests;   // kind, layer, size

    std::string Bytes() const {
        std::string b(reinterpret_cast<const char*>(&header), 137);
        b += char(layers.size());
        for (const LayerRecord& l : layers) b.append(reinterpret_cast<const char*>(&l), sizeof l);
        b += char(ok);
        b += char(error.size());
        b += error;
        for (auto [kind, layer, size] : requests) {
            b += char(kind);
            b += char(layer);
            b.append(reinterpret_cast<const char*>(&size), 4);
        }
        return b;
    }
};

LayerRecord PlainLayer(int32_t w, int32_t h) {
    LayerRecord l{};
    l.Width = w;
    l.Height = h;
    l.Visible = 1;
    l.BlendType = 1;
    return l;
}

// A 40 x 30 image of one plain layer, its blocks still to be asked for.
SlotFile OneLayerFile() {
    SlotFile f;
    f.header.InUse = 1;
    f.header.Width = 40;
    f.header.Height = 30;
    f.header.LayerCount = 1;
    f.layers = {PlainLayer(40, 30)};
    return f;
}

class FilterResult : public UndoImageTest {
protected:
    fs::path dir, plugins;
    ShortString savedPlugins;
    bool savedAuto = false;
    uint16_t other = 0;   // the image already open
    void SetUp() override {
        UndoImageTest::SetUp();
        char t1[] = "/tmp/vxresultXXXXXX", t2[] = "/tmp/vxresultplugXXXXXX";
        ASSERT_NE(mkdtemp(t1), nullptr);
        ASSERT_NE(mkdtemp(t2), nullptr);
        dir = t1;
        plugins = t2;
        fs::copy_file(fs::path(VX_TEST_PLUGIN_DIR) / "tstslot.so", plugins / "tstslot.so");
        savedPlugins = Plugins;
        savedAuto = AutodetectAnimations;
        AutodetectAnimations = false;
        Plugins = W32WindowsPath(plugins.string()) + "\\";
        ScanPlugins();
        ASSERT_EQ(FilterCount, 1);
        InitFileIO();
        InitCompositor();
        MessageQueueCount = 0;
        other = CreateImage(64, 48, 72, "Other", 2);
        ASSERT_NE(other, 0);
        RenderNewImage(other);
        ASSERT_NE(OpenImageWindow(other, 1), 0);
        SaveUndo(other, 1, UndoLayerDeleted, "keep");
        ASSERT_EQ(UndoCount(other), 1);
    }
    void TearDown() override {
        TakeMessageText();
        MessageQueueCount = 0;
        Plugins = savedPlugins;
        AutodetectAnimations = savedAuto;
        ScanPlugins();
        InitFileIO();
        UndoImageTest::TearDown();
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove_all(plugins, ec);
    }
    bool Open(const SlotFile& file) {
        std::ofstream(dir / "result.slt", std::ios::binary) << file.Bytes();
        FileDialogName = "result.slt";
        BrowserDirectory = W32WindowsPath(dir.string());
        return OpenImage(false);
    }
    // Every block the open image holds, with its contents.
    std::vector<std::pair<BlockHandle, std::vector<uint8_t>>> OtherBlocks() {
        const ImageSlot& s = Img(other);
        std::vector<std::pair<BlockHandle, std::vector<uint8_t>>> v;
        for (BlockHandle h : {BlockHandle(s.ViewBlock), BlockHandle(s.Layer(1).PixelBlock),
                              BlockHandle(UndoTable[other].Entry(1).DataBlock)})
            v.emplace_back(h, BlockContents(h));
        return v;
    }
};

TEST_F(FilterResult, ACopiedHeaderNeverReachesTheOpenImage) {
    const ImageSlot& o = Img(other);
    const auto blocks = OtherBlocks();
    for (const auto& [h, bytes] : blocks) ASSERT_FALSE(bytes.empty());
    const int otherWindow = o.Window;
    // A header copied from the open image, with sizes of its own: its view, window,
    // zoom and scroll, its pixels named as mask and selection of layer 1, and every
    // handle of the open image and its undo history left in a record above the count.
    SlotFile f;
    std::memcpy(static_cast<void*>(&f.header), &o, 137);
    f.header.InUse = 1;
    f.header.Width = 40;
    f.header.Height = 30;
    f.header.Zoom = 6;
    f.header.ScrollX = 500, f.header.ScrollY = -7, f.header.ScrollMaxX = 9999, f.header.ScrollMaxY = 9999;
    f.header.LayerCount = 1;
    f.header.HasSelection = 0;
    f.header.SelectionBlock = o.Layer(1).PixelBlock;
    f.header.EditTarget = 2;
    f.header.ChannelLock = 9;
    f.layers = {PlainLayer(40, 30), PlainLayer(64, 48)};
    f.layers[0].MaskBlock = o.Layer(1).PixelBlock;
    f.layers[1].PixelBlock = o.Layer(1).PixelBlock;
    f.layers[1].MaskBlock = UndoTable[other].Entry(1).DataBlock;
    f.requests = {{1, 1, 40 * 30 * 4}};
    ASSERT_TRUE(Open(f)) << TakeMessageText();
    uint16_t loaded = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (n != other && ImageOpen(n)) loaded = n;
    ASSERT_NE(loaded, 0);
    const ImageSlot& s = Img(loaded);

    EXPECT_EQ(OtherBlocks(), blocks) << "the open image's view, pixels and undo data are untouched";
    EXPECT_EQ(int(o.Window), otherWindow);
    EXPECT_EQ(int(WindowTable[otherWindow].ImageNumber), other);
    EXPECT_NE(int(s.ViewBlock), int(o.ViewBlock));
    EXPECT_EQ(int(BlockTable[s.ViewBlock].size), 40 * 30 * int(BytesPerPixel)) << "a view of its own size";
    EXPECT_NE(int(s.Window), otherWindow);
    EXPECT_EQ(int(WindowTable[s.Window].ImageNumber), loaded);
    EXPECT_EQ(int(s.Zoom), 0);
    EXPECT_EQ(int(s.ScrollX), 0);
    EXPECT_EQ(int(s.ScrollY), 0);
    EXPECT_EQ(int(s.EditTarget), 0);
    EXPECT_EQ(int(s.ChannelLock), 0);
    EXPECT_EQ(int(s.SelectionBlock), 0);
    EXPECT_EQ(int(s.Layer(1).MaskBlock), 0);
    EXPECT_EQ(int(s.Layer(2).PixelBlock), 0);
    EXPECT_EQ(int(s.Layer(2).MaskBlock), 0);
    EXPECT_EQ(BlockContents(s.Layer(1).PixelBlock), std::vector<uint8_t>(40 * 30 * 4, 0x41));

    // Closing the loaded image gives back its own blocks only.
    ClosingWindow = s.Window;
    CloseImage();
    EXPECT_FALSE(ImageOpen(loaded));
    EXPECT_EQ(OtherBlocks(), blocks);
    UndoStep(other);
    EXPECT_EQ(UndoCount(other), 0);
}

// A refused load frees what the library allocated, and nothing else, whatever its
// records name: the open image's pixels, its undo data, or a block used twice.
TEST_F(FilterResult, ARefusedLoadFreesOnlyWhatTheLibraryAllocated) {
    const ImageSlot& o = Img(other);
    const BlockHandle pixels = o.Layer(1).PixelBlock, undo = UndoTable[other].Entry(1).DataBlock;
    struct Case {
        const char* what;
        void (*shape)(SlotFile&, BlockHandle pixels, BlockHandle undo);
        const char* message;
    };
    const Case cases[] = {
        {"the library reports an error",
         [](SlotFile& f, BlockHandle p, BlockHandle u) {
             f.ok = 0;
             f.error = "Broken file.";
             f.layers[0].PixelBlock = p;
             f.layers[0].MaskBlock = u;
             f.requests = {{1, 2, 4000}, {3, 0, 100}};
         },
         "Broken file."},
        {"pixels named from the open image",
         [](SlotFile& f, BlockHandle p, BlockHandle) {
             f.layers[0].PixelBlock = p;
             f.requests = {{1, 2, 4000}};
         },
         "Error opening specified file."},
        {"undo data named as pixels",
         [](SlotFile& f, BlockHandle, BlockHandle u) {
             f.layers[0] = PlainLayer(64, 48);
             f.layers[0].PixelBlock = u;
         },
         "Error opening specified file."},
        {"a selection too small for its sides",
         [](SlotFile& f, BlockHandle, BlockHandle) {
             f.requests = {{1, 1, 40 * 30 * 4}, {3, 0, 63}};
             f.header.HasSelection = 1;
             f.header.SelectionWidth = 8, f.header.SelectionHeight = 8;
         },
         "Error opening specified file."},
        {"a mask the library left without its block",
         [](SlotFile& f, BlockHandle, BlockHandle u) {
             f.layers[0].HasMask = 1;
             f.layers[0].MaskBlock = u;
             f.requests = {{1, 1, 40 * 30 * 4}};
         },
         "Error opening specified file."},
        {"a block too small for its layer",
         [](SlotFile& f, BlockHandle, BlockHandle) { f.requests = {{1, 1, 40 * 30 * 4 - 1}}; },
         "Error opening specified file."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto blocks = OtherBlocks();
        const BlockUse use = Blocks();
        SlotFile f = OneLayerFile();
        c.shape(f, pixels, undo);
        EXPECT_FALSE(Open(f));
        EXPECT_EQ(TakeMessageText(), c.message);
        EXPECT_EQ(Blocks(), use) << "every block the library allocated is freed again";
        EXPECT_EQ(OtherBlocks(), blocks);
        int open = 0;
        for (uint16_t n = 1; n <= kMaxImages; ++n) open += ImageOpen(n) ? 1 : 0;
        EXPECT_EQ(open, 1);
    }
}

// A library frees through the record only what it allocated in its run: a handle of
// the open image, of its undo data or of any other host block is left alone, its own
// scratch block goes.
TEST_F(FilterResult, ALibraryFreesOnlyWhatItAllocated) {
    const ImageSlot& o = Img(other);
    const auto blocks = OtherBlocks();
    BlockHandle host = 0;
    ASSERT_TRUE(AllocBlock(host, 100));
    const std::vector<uint8_t> hostBytes(100, 7);
    ASSERT_TRUE(WriteBlock(hostBytes.data(), 100, host, 0));
    const BlockUse use = Blocks();
    SlotFile f = OneLayerFile();
    // Copies of the packed fields: a reference to one is misaligned.
    const int32_t undo = UndoTable[other].Entry(1).DataBlock, view = o.ViewBlock;
    f.requests = {{5, 0, 5000},
                  {4, 0, undo},
                  {4, 0, view},
                  {4, 0, host},
                  {1, 1, 40 * 30 * 4}};
    ASSERT_TRUE(Open(f)) << TakeMessageText();
    EXPECT_EQ(OtherBlocks(), blocks);
    EXPECT_EQ(BlockContents(host), hostBytes);
    uint16_t loaded = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (n != other && ImageOpen(n)) loaded = n;
    ASSERT_NE(loaded, 0);
    ClosingWindow = Img(loaded).Window;
    CloseImage();
    EXPECT_EQ(Blocks(), use) << "the scratch block was freed, the loaded image's blocks went with it";
    FreeBlock(host);
}

}  // namespace
