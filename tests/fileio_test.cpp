// Opening and saving through a real file-format library (the test PAM library):
// round trips with files ImageMagick writes and compares, numbered files opened as
// one animation, hostile files refused with nothing left behind, the save checks,
// and the close question's save that must have happened before an image goes.
#include "imagekit.h"
#include "paint/engine.h"
#include "savekit.h"

#include <sys/wait.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "effects/plughost.h"
#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "gui/filedlg.h"
#include "image/transform.h"
#include "shell/fileio.h"
#include "shell/startup.h"
#include "win32/win32.h"

namespace {

using namespace itest;
namespace fs = std::filesystem;

// Reads the whole file as raw bytes. A file that cannot be opened gives an empty string instead of
// an error, so a missing file shows up as a failed comparison in the caller.
std::string Slurp(const fs::path& p) {
    std::ifstream f(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
}

// Runs a shell command and returns what it wrote to standard output. The exit status is dropped,
// so callers judge by the text, and a command that reports on standard error needs 2>&1 in its own
// line.
std::string Sh(const std::string& cmd) {
    std::string out;
    if (FILE* p = popen(cmd.c_str(), "r")) {
        char b[4096];
        size_t n;
        while ((n = fread(b, 1, sizeof b, p)) > 0) out.append(b, n);
        pclose(p);
    }
    return out;
}

bool HaveMagick() { return system("convert -version >/dev/null 2>&1") == 0; }

// Every text shown by ShowMessage (the open window and the queue), then all closed.
std::vector<std::string> TakeMessages() {
    std::vector<std::string> out;
    if (MessageWindow) {
        std::string t;
        // Walks the window's controls and joins the label texts with ";", so a message laid out on
        // two labels becomes one string such as "first;second". The expected texts in the tests
        // are written in that form.
        ControlCursor c;
        for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
            if (c.header.Type == CtlLabel) t += (t.empty() ? "" : ";") + std::string(ControlText(c, LabelTextAt));
        out.push_back(t);
        // The handle is zeroed along with the removal, so the next call does not walk a window
        // that is gone.
        RemoveWindow(MessageWindow);
        MessageWindow = 0;
    }
    // The queue counts from 1. Its entries follow the text of the open window, so the message on
    // screen comes first in the result.
    for (int i = 1; i <= MessageQueueCount; ++i) out.push_back(MessageQueue[i].Str());
    MessageQueueCount = 0;
    return out;
}

// Events played once something waits for input; the question texts seen meanwhile.
std::vector<std::string> g_lines;
std::vector<std::string> g_questions;
// Installed as IdleHook, so it runs again and again while the program waits. It notes the question
// on screen before it feeds any events, because those events may close the question.
void Play() {
    for (uint16_t n = 1; n <= MaxWindows; ++n)
        if (IsToolWindow(n) && WindowTable[n].Title.View() == "Message") {
            std::string t;
            ControlCursor c;
            for (bool more = FirstControl(n, c); more; more = NextControl(c))
                if (c.header.Type == CtlLabel) t += (t.empty() ? "" : ";") + std::string(ControlText(c, LabelTextAt));
            // The same question is seen on many idle calls, so a text equal to the last one is not
            // stored again. Two identical questions in a row therefore count as one unless the
            // test clears the list between them.
            if (g_questions.empty() || g_questions.back() != t) g_questions.push_back(t);
        }
    // New lines wait until the earlier events have been used up.
    if (g_lines.empty() || vgmem::Pending()) return;
    // The whole script is handed over in one go and then forgotten, so it plays once. Pauses
    // between its steps have to be "wait" lines inside the script.
    for (const std::string& l : g_lines) vgmem::RunScriptLine(l);
    g_lines.clear();
}

// The file dialog's name field (window at 70, 50, client origin 3, 19), a name, OK.
std::vector<std::string> DialogName(const std::string& name) {
    // The click lands in the name field: 173 - 70 - 3 = 100 across and 82 - 50 - 19 = 13 down in
    // client coordinates. These numbers are tied to the dialog's position and layout and must
    // follow if either changes.
    return {"wait 100", "click left 173 82", "type " + name, "key enter", "key enter"};
}

int ImagesOpen() {
    int n = 0;
    for (int i = 1; i <= kMaxImages; ++i) n += Img(i).InUse ? 1 : 0;
    return n;
}

// A PAM of RGBA pixels.
std::string Pam(int w, int h, const std::vector<uint8_t>& rgba, const std::string& tupl = "RGB_ALPHA", int depth = 4) {
    // The header is built from the arguments without checking them against the pixel bytes. The
    // tests for refused files depend on this: a depth of 7 over four-byte pixels, or sides of
    // 100000 with no pixels at all, can be written as asked.
    std::string s = "P7\nWIDTH " + std::to_string(w) + "\nHEIGHT " + std::to_string(h) + "\nDEPTH " +
                    std::to_string(depth) + "\nMAXVAL 255\nTUPLTYPE " + tupl + "\nENDHDR\n";
    s.append(rgba.begin(), rgba.end());
    return s;
}

// Gives w * h * 4 bytes, for example 480 for a 30 by 4 image. The fourth byte is alpha when the
// result goes into a PAM, but transparency when it is written straight into a layer's block.
std::vector<uint8_t> Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
    std::vector<uint8_t> v;
    for (int i = 0; i < w * h; ++i) v.insert(v.end(), {r, g, b, a});
    return v;
}

// Until start-up hands the plug-in record the pixel and row routines, the tests do.
struct HostPixelProcs {
    GetPixelProcType get = nullptr;
    PutPixelProcType put = nullptr;
    GetRowProcType getRow = nullptr;
    PutRowProcType putRow = nullptr;
    BlendColorProcType blend = nullptr;
    // Saves all five pointers before filling any, then sets just the ones that are null. A routine
    // that is already in place is kept, and Restore can bring back the nulls too.
    void Install() {
        get = HostGetPixel, put = HostPutPixel, getRow = HostGetRow, putRow = HostPutRow, blend = HostBlendColor;
        if (!HostGetPixel)
            HostGetPixel = [](uint32_t i, uint32_t l, int32_t x, int32_t y, PluginPixel* p) {
                // A null target is ignored. The cast relies on PluginPixel and Pixel having the
                // same layout, as the row routines below do for whole buffers.
                if (p) GetImagePixel(uint16_t(i), uint16_t(l), x, y, *reinterpret_cast<Pixel*>(p));
            };
        if (!HostPutPixel)
            HostPutPixel = [](uint32_t i, uint32_t l, int32_t x, int32_t y, PluginPixel p) {
                PutImagePixel(uint16_t(i), uint16_t(l), x, y, Pixel{p.R, p.G, p.B, p.T});
            };
        if (!HostGetRow)
            HostGetRow = [](uint32_t i, uint32_t l, int32_t x1, int32_t y, int32_t x2, PluginPixel* b) {
                ReadImageRow(uint16_t(i), uint16_t(l), x1, y, x2, reinterpret_cast<Pixel*>(b));
            };
        if (!HostPutRow)
            HostPutRow = [](uint32_t i, uint32_t l, int32_t x1, int32_t y, int32_t x2, PluginPixel* b) {
                WriteImageRow(uint16_t(i), uint16_t(l), x1, y, x2, reinterpret_cast<Pixel*>(b));
            };
        if (!HostBlendColor)
            HostBlendColor = [](uint32_t r1, uint32_t g1, uint32_t b1, uint32_t r2, uint32_t g2, uint32_t b2,
                                uint32_t a, uint8_t* r, uint8_t* g, uint8_t* b) {
                // The plug-in side passes 32-bit values, and each is cut to its low 8 bits here.
                MixColor(uint8_t(r1), uint8_t(g1), uint8_t(b1), uint8_t(r2), uint8_t(g2), uint8_t(b2), uint8_t(a), *r,
                         *g, *b);
            };
    }
    void Restore() {
        HostGetPixel = get, HostPutPixel = put, HostGetRow = getRow, HostPutRow = putRow, HostBlendColor = blend;
    }
};

// Gives each test two temporary folders, one for images and one for plug-ins, with the test PAM
// library as the only filter. Global settings that SetUp changes are saved there and put back in
// TearDown, since the tests share one process state.
class FileIO : public ImageTest {
protected:
    fs::path dir, plugins;
    ShortString savedPlugins;
    bool savedAuto = false;
    HostPixelProcs procs;
    void SetUp() override {
        ImageTest::SetUp();
        procs.Install();
        IdleHook = Play;
        g_lines.clear();
        g_questions.clear();
        // mkdtemp writes the chosen name over the X's, so these must be writable arrays and not
        // string literals.
        char t1[] = "/tmp/vxfileioXXXXXX", t2[] = "/tmp/vxfileplugXXXXXX";
        ASSERT_NE(mkdtemp(t1), nullptr);
        ASSERT_NE(mkdtemp(t2), nullptr);
        dir = t1;
        plugins = t2;
        fs::copy_file(fs::path(VX_TEST_PLUGIN_DIR) / "tstpam.so", plugins / "tstpam.so");
        savedPlugins = Plugins;
        savedAuto = AutodetectAnimations;
        // Plugins takes a Windows-style folder with its trailing backslash, so the converted path
        // gets one added.
        Plugins = W32WindowsPath(plugins.string()) + "\\";
        ScanPlugins();
        // A fatal failure here keeps the test body from running without the filter it needs.
        ASSERT_EQ(FilterCount, 1);
        InitFileIO();
        BrowserDirectory = W32WindowsPath(dir.string());
        // Off by default, so that opening a file with a number in its name raises no question. The
        // sequence tests switch it on themselves.
        AutodetectAnimations = false;
        MessageQueueCount = 0;
    }
    void TearDown() override {
        // The unused lines go first: polling below may run the idle hook, which would otherwise
        // feed them in as new events. After that the pending events and keys are drained so none
        // reach the next test.
        g_lines.clear();
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        TakeMessages();
        Plugins = savedPlugins;
        AutodetectAnimations = savedAuto;
        // Scans again with the restored folder, so the filter list no longer refers to the test's
        // plug-in folder when that is deleted below.
        ScanPlugins();
        InitFileIO();
        SaveImageHook = nullptr;
        procs.Restore();
        ImageTest::TearDown();
        // With an error code remove_all does not throw, so a folder that cannot be deleted does
        // not fail the test.
        std::error_code ec;
        fs::remove_all(dir, ec);
        fs::remove_all(plugins, ec);
    }
    // Replaces any file of that name. The stream closes when the function returns, so the bytes
    // are in the file before the caller opens it.
    void Write(const std::string& name, const std::string& bytes) {
        std::ofstream f(dir / name, std::ios::binary);
        f << bytes;
    }
    // Open by name, as the recent files do.
    bool OpenNamed(const std::string& name) {
        FileDialogName = name;
        BrowserDirectory = W32WindowsPath(dir.string());
        return OpenImage(false);
    }
    // Copies a layer's pixels out of its block, four bytes each: red, green, blue, transparency.
    // The last one is 0 for opaque and 255 for clear, the reverse of the alpha in a PAM.
    std::vector<uint8_t> LayerBytes(uint16_t image, int layer) {
        const LayerRecord& l = Img(image).Layer(layer);
        std::vector<uint8_t> v(size_t(l.Width) * size_t(l.Height) * 4);
        EXPECT_TRUE(ReadBlock(l.PixelBlock, 0, v.data(), int32_t(v.size())));
        return v;
    }
};

TEST_F(FileIO, AFileImageMagickWroteOpensAndSavesBackEqual) {
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string in = (dir / "Photo.pam").string();
    // The colour runs from top to bottom and the alpha from left to right, so swapped rows or
    // columns would both show. Alpha is column / 40, from 0 in the first column to about 249 in
    // the last.
    ASSERT_EQ(system(("convert -size 40x6 gradient:'rgb(255,0,0)-rgb(0,0,255)' -alpha set -channel A -fx 'i/w' "
                      "+channel -depth 8 -define pam:format=RGB_ALPHA " + in + " 2>/dev/null").c_str()), 0);
    // ImageMagick's own decoding of the file serves as the reference, so the pixels are not
    // checked against the filter that read them.
    const std::string raw = Sh("convert " + in + " -depth 8 rgba:-");
    ASSERT_EQ(raw.size(), 40u * 6 * 4);
    ASSERT_TRUE(OpenNamed("photo.pam")) << "the name's case does not matter; " << ::testing::PrintToString(TakeMessages());
    const uint16_t image = 1;
    ASSERT_TRUE(Img(image).InUse);
    EXPECT_EQ(int(Img(image).Width), 40);
    EXPECT_EQ(int(Img(image).Height), 6);
    EXPECT_EQ(int(Img(image).LayerCount), 1);
    EXPECT_EQ(Img(image).Name.View(), "Photo");
    const uint16_t w = Img(image).Window;
    ASSERT_NE(w, 0) << "the image opens in its window";
    EXPECT_EQ(WindowTable[w].IconKind, 1);
    EXPECT_EQ(int(WindowTable[w].ImageNumber), int(image));
    const std::vector<uint8_t> px = LayerBytes(image, 1);
    // Green is left out, as a blend of pure red and pure blue has none. For transparency, an alpha
    // of 63 in the file must become 255 - 63 = 192 in the layer.
    for (size_t i = 0; i < 40 * 6; ++i) {
        ASSERT_EQ(px[i * 4], uint8_t(raw[i * 4])) << i;
        ASSERT_EQ(px[i * 4 + 2], uint8_t(raw[i * 4 + 2])) << i;
        ASSERT_EQ(px[i * 4 + 3], uint8_t(255 - uint8_t(raw[i * 4 + 3]))) << "transparency is 255 - alpha, " << i;
    }
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});

    // Save as under another name: the file ImageMagick finds equal, and the image renamed.
    g_lines = DialogName("copy.pam");
    ASSERT_TRUE(SaveImage(image, true));
    EXPECT_EQ(Img(image).Name.View(), "Copy");
    // The AE metric is the number of pixels that differ, and compare prints it on standard error.
    // A text starting with "0" means that no pixel differs.
    const std::string metric = Sh("compare -metric AE " + in + " " + (dir / "copy.pam").string() + " null: 2>&1");
    EXPECT_EQ(metric.substr(0, 1), "0") << metric;
    // A plain save goes to the same file again, without asking.
    Img(image).Name = "Other title";
    // With the file gone, its return proves that the plain save wrote it, and no overwrite
    // question can come up. The changed title shows that the target is the remembered file and not
    // the image's name.
    fs::remove(dir / "copy.pam");
    EXPECT_TRUE(SaveImage(image, false));
    EXPECT_TRUE(fs::exists(dir / "copy.pam"));
    EXPECT_FALSE(fs::exists(dir / "Other title.pam"));
    EXPECT_EQ(g_questions, std::vector<std::string>{});
}

// The fixed geometric commands match ImageMagick's operations on the same file.
TEST_F(FileIO, TransformedImagesEqualImageMagicksOperations) {
    if (!HaveMagick()) GTEST_SKIP() << "ImageMagick is not installed";
    const std::string in = (dir / "fixture.pam").string();
    // Noise makes any misplaced pixel visible, the fixed seed repeats the same picture, and the
    // unequal sides show whether a quarter turn swapped width and height.
    ASSERT_EQ(system(("convert -size 37x23 xc: -seed 7 +noise Random -alpha set -channel A -fx 'i/w' +channel "
                      "-depth 8 -define pam:format=RGB_ALPHA " + in + " 2>/dev/null").c_str()), 0);
    struct Case {
        const char* magick;
        void (*run)(uint16_t);
    };
    const Case cases[] = {
        {"-sample 200%", [](uint16_t n) {
             // The target of 74 by 46 is exactly twice 37 by 23. ImageMagick's -sample copies
             // pixels without blending them, so the resize settings here must give plain pixel
             // doubling to match.
             StretchOnResize = 1;
             ResizeRemapping = 1;
             ASSERT_TRUE(ResizeImageTo(n, 1, 74, 46));
         }},
        {"-rotate 90", [](uint16_t n) { RotateRight(n, 1); }},
        {"-rotate -90", [](uint16_t n) { RotateLeft(n, 1); }},
        {"-flop", [](uint16_t n) { FlipHorizontal(n, 1); }},
        {"-flip", [](uint16_t n) { FlipVertical(n, 1); }},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(OpenNamed("fixture.pam")) << ::testing::PrintToString(TakeMessages());
        // The slot is looked up and not assumed; one image is open at this point because each
        // round closes its own.
        uint16_t image = 0;
        for (uint16_t n = 1; n <= kMaxImages; ++n)
            if (Img(n).InUse) image = n;
        c.run(image);
        g_lines = DialogName("out.pam");
        ASSERT_TRUE(SaveImage(image, true)) << c.magick;
        const std::string ref = (dir / "ref.pam").string(), out = (dir / "out.pam").string();
        // The reference starts from the input file each time, so one case's result does not feed
        // the next.
        ASSERT_EQ(system(("convert " + in + " " + c.magick + " -define pam:format=RGB_ALPHA " + ref).c_str()), 0);
        const std::string metric = Sh("compare -metric AE " + ref + " " + out + " null: 2>&1");
        EXPECT_EQ(metric.substr(0, 1), "0") << c.magick << ": " << metric;
        Img(image).Changed = 0;
        CloseImageSlot(image);
        // Each round saves under the same name, and its script has no answer for an overwrite
        // question, so the file must be gone before the next one.
        fs::remove(out);
    }
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
}

TEST_F(FileIO, NumberedFilesOpenAsOneAnimationInOrder) {
    AutodetectAnimations = true;
    // The red value is ten times the frame number, which lets the order be read back from the
    // first byte of each layer. The second file has other sides, to test the centring.
    Write("frame01.pam", Pam(30, 4, Solid(30, 4, 10, 0, 0, 255)));
    Write("frame02.pam", Pam(26, 6, Solid(26, 6, 20, 0, 0, 255)));
    Write("frame03.pam", Pam(30, 4, Solid(30, 4, 30, 0, 0, 255)));
    const BlockUse blocks = Blocks();
    g_lines = {"wait 100", "type y"};
    // Opening starts at the middle file, so the search has to find neighbours on both sides of it.
    ASSERT_TRUE(OpenNamed("frame02.pam"));
    ASSERT_EQ(g_questions.size(), 1u);
    EXPECT_EQ(g_questions[0], "Seems that this image is part of animation, which was;saved into separate files frame by "
                              "frame.;Animation seems to have 3 frames. (1-3);;Do you want to load this images as one "
                              "animation ?");
    ASSERT_EQ(ImagesOpen(), 1) << "the frames' own slots are given back";
    uint16_t a = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (Img(n).InUse) a = n;
    EXPECT_EQ(Img(a).Name.View(), "Frame");
    ASSERT_NE(int(Img(a).Window), 0);
    EXPECT_EQ(WindowTable[Img(a).Window].IconKind, 2) << "an animation's window";
    EXPECT_EQ(Img(a).IsAnimation, 1);
    ASSERT_EQ(int(Img(a).LayerCount), 3);
    EXPECT_EQ(int(Img(a).Width), 30);
    for (int f = 1; f <= 3; ++f) EXPECT_EQ(LayerBytes(a, f)[0], 10 * f) << "frame " << f;
    // The 26 by 6 frame sits on a 30 by 4 image: (30 - 26) / 2 = 2 across and (4 - 6) / 2 = -1
    // down, so it sticks out by one row at the top and at the bottom.
    EXPECT_EQ(int(Img(a).Layer(2).X), 2);
    EXPECT_EQ(int(Img(a).Layer(2).Y), -1) << "centred on the first file's size";
    EXPECT_EQ(Blocks().count, blocks.count + 3 + 1) << "one block a frame and the view, none leaked";
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
}

TEST_F(FileIO, ASequenceStopsAt256FramesWithTheMessage) {
    AutodetectAnimations = true;
    const std::string frame = Pam(24, 2, Solid(24, 2, 5, 6, 7, 255));
    for (int i = 1; i <= 258; ++i) {
        char name[16];
        // Three digits with leading zeros, s001 to s258, two files more than an animation can
        // hold.
        std::snprintf(name, sizeof name, "s%03d.pam", i);
        Write(name, frame);
    }
    const BlockUse blocks = Blocks();
    g_lines = {"wait 100", "type y"};
    ASSERT_TRUE(OpenNamed("s005.pam"));
    ASSERT_EQ(g_questions.size(), 1u);
    // The question counts all the files found, and the limit takes effect only in the loading that
    // follows.
    EXPECT_NE(g_questions[0].find("Animation seems to have 258 frames. (1-258)"), std::string::npos) << g_questions[0];
    ASSERT_EQ(ImagesOpen(), 1);
    uint16_t a = 0;
    for (uint16_t n = 1; n <= kMaxImages; ++n)
        if (Img(n).InUse) a = n;
    EXPECT_EQ(int(Img(a).LayerCount), 256);
    EXPECT_EQ(Img(a).Name.View(), "S");
    EXPECT_EQ(Blocks().count, blocks.count + 256 + 1) << "each frame's own block and the view, none leaked";
    // Two files are over the limit, yet the message comes once.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Maximum amount of layers/frames reached."});
}

TEST_F(FileIO, HostileFilesAreRefusedWithNothingLeftBehind) {
    struct Case { const char* what; std::string bytes; std::string message; };
    const std::string good = Pam(30, 4, Solid(30, 4, 1, 2, 3, 255));
    // The first four break the format or its limits. The truncated one lacks 9 of its 480 pixel
    // bytes, and the huge one is a header alone that claims 10,000,000,000 pixels. The last two
    // are well-formed files whose sides the editor does not accept.
    const Case cases[] = {
        {"no header", "not a pam file at all", "Not a PAM file of 8-bit RGB or RGB_ALPHA pixels."},
        {"bad depth", Pam(30, 4, Solid(30, 4, 1, 2, 3, 4), "RGB_ALPHA", 7), "Not a PAM file of 8-bit RGB or RGB_ALPHA pixels."},
        {"truncated", good.substr(0, good.size() - 9), "PAM file is truncated."},
        {"huge sides", Pam(100000, 100000, {}), "PAM image too large."},
        {"too small for the editor", Pam(10, 10, Solid(10, 10, 0, 0, 0, 255)), "Image is too small or too big to open."},
        {"too wide for the editor", Pam(3000, 2, Solid(3000, 2, 0, 0, 0, 255)), "Image is too small or too big to open."},
    };
    const BlockUse blocks = Blocks();
    for (const Case& c : cases) {
        Write("bad.pam", c.bytes);
        EXPECT_FALSE(OpenNamed("bad.pam")) << c.what;
        EXPECT_EQ(ImagesOpen(), 0) << c.what;
        // Compares the whole block usage with that before the first case, so a leak in an earlier
        // case would also show in the later ones.
        EXPECT_EQ(Blocks(), blocks) << c.what;
        const std::vector<std::string> shown = TakeMessages();
        ASSERT_FALSE(shown.empty()) << c.what;
        // Just the last message is compared, which leaves room for others before it.
        EXPECT_EQ(shown.back(), c.message) << c.what;
    }
    EXPECT_FALSE(OpenNamed("missing.pam"));
    // The message has two labels, the second with the full Windows path, hence the ";" between
    // them.
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error opening selected file or file does not exist.;" +
                                                       W32WindowsPath(dir.string()) + "\\missing.pam"});
}

TEST_F(FileIO, WithoutAFilterOpenAndSaveSayThereIsNone) {
    Plugins = W32WindowsPath(dir.string()) + "\\";   // a folder without libraries
    ScanPlugins();
    ASSERT_EQ(FilterCount, 0);
    Write("a.pam", Pam(30, 4, Solid(30, 4, 1, 2, 3, 255)));
    EXPECT_FALSE(OpenNamed("a.pam"));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"There is no filter associated with this file type."});
    const uint16_t image = CreateImage(30, 4, 72, "Untitled", 2);
    g_lines = DialogName("b.pam");
    EXPECT_FALSE(SaveImage(image, false));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"There is no filter associated with this file type."});
    EXPECT_FALSE(fs::exists(dir / "b.pam"));
    // The close question's Yes with a save that cannot happen leaves the image open.
    Img(image).Changed = 1;
    // The "y" answers the close question. The second wait gives the file dialog time to open
    // before the name is typed, because the image has no file yet and its save must ask for one.
    g_lines = {"wait 100", "type y", "wait 300"};
    const std::vector<std::string> tail = DialogName("c.pam");
    g_lines.insert(g_lines.end(), tail.begin(), tail.end());
    CloseAllImages();
    EXPECT_TRUE(Img(image).InUse) << "the refused save keeps the image";
    TakeMessages();
}

TEST_F(FileIO, SaveChecksLayersLiveEffectsAndOverwriting) {
    const uint16_t image = CreateImage(30, 4, 72, "Untitled", 2);
    // A new image already has one layer, so these two make three.
    ASSERT_NE(NewLayer(image, 30, 4, 0, 0, 0, 0), 0);
    ASSERT_NE(NewLayer(image, 30, 4, 0, 0, 0, 0), 0);
    g_lines = DialogName("three.pam");
    EXPECT_FALSE(SaveImage(image, true));
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Selected image format does not support layers saving."});
    EXPECT_FALSE(fs::exists(dir / "three.pam"));

    const uint16_t one = CreateImage(30, 4, 72, "Untitled", 2);
    Img(one).Layer(1).BevelOn = 1;
    g_lines = DialogName("bevel.pam");
    // The answer comes after the dialog's own lines, with a pause for the question to appear once
    // the name is accepted.
    g_lines.insert(g_lines.end(), {"wait 300", "type n"});
    EXPECT_FALSE(SaveImage(one, true));
    EXPECT_EQ(g_questions, std::vector<std::string>{"Selected format cannot save live effects, continue ?"});
    EXPECT_FALSE(fs::exists(dir / "bevel.pam"));

    Img(one).Layer(1).BevelOn = 0;
    Write("taken.pam", "keep me");
    // The test needs the overwrite question alone in the list, so the one about live effects is
    // dropped first.
    g_questions.clear();
    g_lines = DialogName("taken.pam");
    g_lines.insert(g_lines.end(), {"wait 300", "type n"});
    EXPECT_FALSE(SaveImage(one, true));
    ASSERT_EQ(g_questions.size(), 1u);
    // The bytes 7 and 6 stand around the name in the question's text. A hex escape in C++ runs on
    // over every hex digit, so a name beginning with a to f would need the literal split after
    // \x07.
    EXPECT_EQ(g_questions[0], "File with name \"\x07taken.pam\x06\" already exists, overwrite ?");
    EXPECT_EQ(Slurp(dir / "taken.pam"), "keep me");
    EXPECT_EQ(Img(one).Name.View(), "Untitled") << "no rename without a save";
    // Typed in capitals, the name must still meet the existing lower-case file: the question comes
    // up again, and taken.pam is the file that gets the new contents.
    g_lines = DialogName("TAKEN.pam");
    g_lines.insert(g_lines.end(), {"wait 300", "type y"});
    EXPECT_TRUE(SaveImage(one, true));
    EXPECT_EQ(Slurp(dir / "taken.pam").substr(0, 2), "P7");
    EXPECT_EQ(Img(one).Name.View(), "Taken");
    EXPECT_EQ(Img(one).Changed, 0);
}

// Save as starts from the image's name; a plain save to the image's own file asks
// before it replaces what is there, and No leaves it.
TEST_F(FileIO, SaveAsStartsFromTheNameAndAPlainSaveAsksBeforeReplacing) {
    const uint16_t image = CreateImage(30, 4, 72, "Picture", 2);
    // Static, so that the hook's lambda can use it without a capture.
    static std::string seen;
    // The dash means that no dialog has been seen yet, which keeps that apart from a dialog opened
    // with an empty name.
    seen = "-";
    IdleHook = [] {
        // Takes the name at the first sight of the dialog, before Play can type anything into it.
        if (FileDialogWindow != 0 && seen == "-") seen = FileDialogName.Str();
        Play();
    };
    g_lines = {"wait 100", "key escape"};
    EXPECT_FALSE(SaveImage(image, true));
    EXPECT_EQ(seen, "Picture");

    Write("own.pam", Pam(30, 4, Solid(30, 4, 1, 2, 3, 255)));
    ASSERT_TRUE(OpenNamed("own.pam"));
    // The image created above holds slot 1, so the opened file lands in slot 2.
    const uint16_t own = 2;
    ASSERT_TRUE(Img(own).InUse);
    const std::string before = Slurp(dir / "own.pam");
    // "n" has to come first: it is checked against the original bytes, which the save after "y"
    // replaces.
    for (const char* answer : {"n", "y"}) {
        g_questions.clear();
        g_lines = {"wait 100", std::string("type ") + answer};
        EXPECT_EQ(SaveImage(own, false), *answer == 'y') << answer;
        EXPECT_EQ(g_questions, std::vector<std::string>{"File with name \"\x07own.pam\x06\" already exists, overwrite ?"});
        if (*answer == 'n') {
            EXPECT_EQ(Slurp(dir / "own.pam"), before);
        }
    }
    EXPECT_EQ(Slurp(dir / "own.pam").substr(0, 2), "P7");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
}

// The filter writes a file of its own beside the target, which replaces the
// target only when the filter succeeds: a save killed half way and one that finds
// the disk full (with the filter's message) leave the old file byte for byte.
TEST_F(FileIO, AKilledOrFailedSaveLeavesTheOldImageFile) {
    // The pixels alone take 1024 * 1024 * 4 bytes, 4 MB. That is well above both limits used
    // below, so each of them strikes in the middle of the write.
    Write("big.pam", Pam(1024, 1024, Solid(1024, 1024, 10, 20, 30, 255)));
    const std::string old = Slurp(dir / "big.pam");
    ASSERT_TRUE(OpenNamed("big.pam"));
    const uint16_t image = 1;
    // The last byte is transparency here, so 0 means opaque and must come out as alpha 255 in the
    // file compared at the end.
    const std::vector<uint8_t> other = Solid(1024, 1024, 90, 80, 70, 0);
    ASSERT_TRUE(WriteBlock(other.data(), int32_t(other.size()), Img(image).Layer(1).PixelBlock, 0));

    g_lines = {"wait 100", "type y"};
    EXPECT_TRUE(skit::KilledWhileWriting(1536 * 1024, [&] { SaveImage(image, false); }));
    // Drops whatever the killed save did not use, so the next script starts clean.
    g_lines.clear();
    EXPECT_EQ(Slurp(dir / "big.pam"), old);
    EXPECT_GT(skit::LeftoverSize(dir), 1024 * 1024) << "killed once the new file had grown past 1 MB";
    // The name is kept because this file stays in the folder to the end; the later checks expect
    // it and nothing else.
    const std::string leftover = skit::Leftovers(dir).at(0);
    EXPECT_EQ(leftover.substr(0, 5), "big~v");
    EXPECT_EQ(leftover.substr(leftover.size() - 4), ".pam") << "the filter's file keeps the extension";

    g_lines = {"wait 100", "type y"};
    {
        // The limit of 1 MB lives in its own scope, which ends before the last save has to write
        // all 4 MB.
        skit::DiskFull full(1024 * 1024);
        ASSERT_TRUE(full.Active());
        EXPECT_FALSE(SaveImage(image, false));
    }
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{"Error writing to file."});
    EXPECT_EQ(Slurp(dir / "big.pam"), old);
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{leftover}) << "the failed save's file is gone";

    g_lines = {"wait 100", "type y"};
    // The same image is saved again after both failures, which shows that they left its state and
    // its remembered path usable.
    ASSERT_TRUE(SaveImage(image, false));
    EXPECT_EQ(Slurp(dir / "big.pam"), Pam(1024, 1024, Solid(1024, 1024, 90, 80, 70, 255)));
    EXPECT_EQ(skit::Leftovers(dir), std::vector<std::string>{leftover});
    EXPECT_EQ(Img(image).Name.View(), "Big");
    EXPECT_EQ(ImageFilePath[image], W32WindowsPath(dir.string()) + "\\big.pam");
    EXPECT_EQ(TakeMessages(), std::vector<std::string>{});
}

// As an ordinary user: a read-only image file is refused before the filter runs,
// and a writable one in a read-only folder is saved in place.
TEST_F(FileIO, PermissionRulesOfAnImageSave) {
    const uint16_t image = CreateImage(30, 4, 72, "Untitled", 2);
    const std::string old = Pam(30, 4, Solid(30, 4, 1, 2, 3, 255));
    // mkdtemp creates folders that only their owner can enter, so both are opened up for the
    // ordinary user.
    ASSERT_EQ(chmod(dir.c_str(), 0755), 0);
    ASSERT_EQ(chmod(plugins.c_str(), 0755), 0);
    std::vector<uint8_t> pixels = LayerBytes(image, 1);
    // Turns transparency into alpha to build the expected file: a transparency of 0 becomes 255.
    for (size_t i = 3; i < pixels.size(); i += 4) pixels[i] = uint8_t(255 - pixels[i]);
    const std::string saved = Pam(30, 4, pixels);
    // If the two were equal, the content checks below could not tell a save from a refusal.
    ASSERT_NE(saved, old);
    struct Case { const char* what; mode_t folder, file; bool saved; };
    for (const Case& c : {Case{"read-only file", 0755, 0444, false}, Case{"read-only folder", 0555, 0666, true}}) {
        SCOPED_TRACE(c.what);
        const fs::path sub = dir / (c.saved ? "in" : "ro");
        ASSERT_TRUE(fs::create_directory(sub));
        skit::Spit(sub / "pic.pam", old);
        skit::GiveToRunner(sub / "pic.pam");
        skit::GiveToRunner(sub);
        // Modes are set last and the folder's after the file's, since a folder without write
        // permission would no longer take the new file.
        ASSERT_EQ(chmod((sub / "pic.pam").c_str(), c.file), 0);
        ASSERT_EQ(chmod(sub.c_str(), c.folder), 0);
        // Only a number comes back from the unprivileged run, so the save's result and its
        // messages are judged inside and folded into one yes or no: 1 means both were as expected.
        const int result = skit::AsUnprivileged([&] {
            BrowserDirectory = W32WindowsPath(sub.string());
            CurrentDirectory = BrowserDirectory;
            g_lines = DialogName("pic.pam");
            g_lines.insert(g_lines.end(), {"wait 300", "type y"});
            const bool saved = SaveImage(image, true);
            const std::vector<std::string> shown = TakeMessages();
            return saved == c.saved && shown == (c.saved ? std::vector<std::string>{}
                                                         : std::vector<std::string>{"Error creating file."});
        });
        // Made writable again before the skip and the checks, so that the clean-up can empty the
        // folder however the case ends.
        chmod(sub.c_str(), 0755);
        if (result == -1) GTEST_SKIP() << "cannot run as an ordinary user";
        EXPECT_EQ(result, 1);
        if (c.saved) EXPECT_EQ(Slurp(sub / "pic.pam"), saved);
        else EXPECT_EQ(Slurp(sub / "pic.pam"), old);
        EXPECT_EQ(skit::Leftovers(sub), std::vector<std::string>{});
    }
}

// Clicks push button `button` (1 OK, 2 Cancel) of the options window once it is up;
// its labels are kept.
int g_optionsButton = 0;
// Grows with each options window answered, so the test clears it before every save.
std::vector<std::string> g_optionLabels;
// Takes the place of Play as the idle hook and calls it first, so the file dialog's script still
// runs. While g_optionsButton is 0 there is nothing more to do.
void AnswerOptions() {
    Play();
    if (g_optionsButton == 0) return;
    for (uint16_t n = 1; n <= MaxWindows; ++n) {
        if (!WindowTable[n].InUse || WindowTable[n].Title.View() != "Options") continue;
        int seen = 0;
        ControlCursor c;
        for (bool more = FirstControl(n, c); more; more = NextControl(c)) {
            if (c.header.Type == CtlLabel) g_optionLabels.emplace_back(ControlText(c, LabelTextAt));
            // Buttons are counted in the order the window stores its controls, so 1 and 2 depend
            // on that order and not on the captions.
            if (c.header.Type == CtlPushButton && ++seen == g_optionsButton) {
                vgmem::RunScriptLine("wait 200");
                // Control coordinates are relative to the window, so its corner is added to the
                // control's middle. With X1 = 100 and a button from 10 to 50, the click goes to
                // 100 + 30 = 130.
                vgmem::RunScriptLine("click left " + std::to_string(WindowTable[n].X1 + (c.x1 + c.x2) / 2) + " " +
                                     std::to_string(WindowTable[n].Y1 + (c.y1 + c.y2) / 2));
            }
        }
        // Reset after the first match, so later idle calls neither click again nor collect the
        // labels twice.
        g_optionsButton = 0;
    }
}

TEST_F(FileIO, SaveOptionsAreAskedForInTheFilterDialog) {
    fs::copy_file(fs::path(VX_TEST_PLUGIN_DIR) / "tstopts.so", plugins / "tstopts.so");
    ScanPlugins();
    ASSERT_EQ(FilterCount, 2);
    IdleHook = AnswerOptions;
    const uint16_t image = CreateImage(30, 4, 72, "Untitled", 2);
    // Cancel goes first: it writes no file, so the second save under the same name meets no
    // overwrite question.
    for (int button : {2, 1}) {
        g_optionLabels.clear();
        g_optionsButton = button;
        g_lines = DialogName("look.opt");
        // Cleared each round, so the value checked below was set by this save and not by the one
        // before.
        PluginTemplate.Values[24] = 0;
        EXPECT_EQ(SaveImage(image, true), button == 1) << "button " << button;
        EXPECT_EQ(g_optionLabels, (std::vector<std::string>{"Size:", "Kind:"}));
        EXPECT_EQ(PluginTemplate.Values[24], button == 1 ? PluginRun : PluginDescribe)
            << "Cancel leaves the filter described, not run";
        EXPECT_EQ(PluginTemplate.Values[0], 10) << "the described default reaches the run";
    }
    EXPECT_EQ(Img(image).Name.View(), "Look");
}

TEST_F(FileIO, ARefusedSaveAtTheExitKeepsTheEditorRunning) {
    const uint16_t image = CreateImage(30, 4, 72, "Untitled", 2);
    Img(image).Changed = 1;
    // Refuses the save without opening a dialog or touching the disk, so one "y" is all the script
    // needs.
    SaveImageHook = [](uint16_t) { return false; };
    g_lines = {"wait 100", "type y"};
    // The exit ends the process when it goes through: it runs in a child.
    fflush(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        ExitSequence();
        // Reached only if ExitSequence returns. _exit leaves at once, so the child does not run
        // the rest of the tests or the clean-up of the folders it shares with the parent. 42 means
        // the image is still open and Exiting is 0, and 43 means one of these failed.
        _exit(Img(image).InUse && Exiting == 0 ? 42 : 43);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child ended by a signal has no exit code to read, so that is ruled out first.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 42) << "the exit returned with the image still open";
    // The child used up its own copy of the script; the parent's copy is still full and must not
    // be played later.
    g_lines.clear();
}

}  // namespace
