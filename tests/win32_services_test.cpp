// Windows services: pointer shapes and cursor files, plug-in libraries and error
// texts, message boxes, icon, drives and clock, on the memory backend.
#include <gtest/gtest.h>
#include <png.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cctype>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>
#include "gui/winsvc.h"
#include "vidgate/vidgate.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Writes the low byte first, the order the file's fields use: 500 becomes F4 01.
void Put16(Bytes& b, unsigned v) { b.push_back(uint8_t(v)); b.push_back(uint8_t(v >> 8)); }
void Put32(Bytes& b, uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(uint8_t(v >> (8 * i))); }
// Overwrites four bytes in place without growing the buffer, so at + 4 must not exceed its size;
// the index is not checked.
void Set32(Bytes& b, size_t at, uint32_t v) { for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i)); }

// A cursor file of one picture: the directory, its entry, then the picture.
Bytes CursorFile(const Bytes& picture, int w, int h, int hotX, int hotY) {
    Bytes f;
    // Type 2 marks a cursor and the third word counts the pictures. The refusal cases below patch
    // these by offset: byte 2 is the type, bytes 4 and 5 the count.
    Put16(f, 0); Put16(f, 2); Put16(f, 1);
    // Each size has one byte here, so a width of 300 cannot be stored; the test for an oversized
    // PNG passes 0 instead.
    f.push_back(uint8_t(w)); f.push_back(uint8_t(h)); f.push_back(0); f.push_back(0);
    Put16(f, unsigned(hotX)); Put16(f, unsigned(hotY));
    // The picture starts at 22: 6 bytes of directory and one entry of 16. That puts the size field
    // at offset 14 and the offset field at 18, where the patched cases expect them.
    Put32(f, uint32_t(picture.size())); Put32(f, 22);
    f.insert(f.end(), picture.begin(), picture.end());
    return f;
}

// A bitmap picture w x h: colour rows of bits per pixel, then the mask; the pixel
// at (x, y) (top row 0) gets colour index or BGR value pixel(x, y), mask bit mask(x, y).
template <typename Pixel, typename Mask>
Bytes Dib(int w, int h, int bits, const std::vector<uint32_t>& palette, Pixel pixel, Mask mask, bool withMask = true) {
    Bytes b;
    // The header's height counts the colour rows and the mask rows together, so a picture 32 high
    // is stored as 64. It is doubled even when withMask is false.
    Put32(b, 40); Put32(b, uint32_t(w)); Put32(b, uint32_t(2 * h)); Put16(b, 1); Put16(b, unsigned(bits));
    Put32(b, 0); Put32(b, 0); Put32(b, 0); Put32(b, 0); Put32(b, uint32_t(palette.size())); Put32(b, 0);
    // An entry given as 0x112233 is written as 33 22 11 00, which is the blue, green, red, zero
    // order of a palette.
    for (uint32_t c : palette) Put32(b, c);
    // Rows of both parts are padded to whole groups of four bytes: 5 pixels at 4 bits need 20 bits
    // and take 4 bytes, 3 pixels at 24 bits need 72 bits and take 12.
    size_t stride = (size_t(w) * bits + 31) / 32 * 4, maskStride = (size_t(w) + 31) / 32 * 4;
    // Rows are stored bottom up, so the loop runs from the last row to row 0 while callers keep
    // counting from the top.
    for (int y = h - 1; y >= 0; --y) {
        Bytes row(stride, 0);
        for (int x = 0; x < w; ++x) {
            uint32_t v = pixel(x, y);
            if (bits == 32) std::memcpy(&row[size_t(x) * 4], &v, 4);
            else if (bits == 24) { row[size_t(x) * 3] = uint8_t(v); row[size_t(x) * 3 + 1] = uint8_t(v >> 8); row[size_t(x) * 3 + 2] = uint8_t(v >> 16); }
            else if (bits == 8) row[size_t(x)] = uint8_t(v);
            else if (bits == 4) row[size_t(x) / 2] |= uint8_t(v << (x % 2 ? 0 : 4));
            else row[size_t(x) / 8] |= uint8_t((v & 1) << (7 - x % 8));
        }
        b.insert(b.end(), row.begin(), row.end());
    }
    if (withMask) {
        // The mask follows in the same bottom-up order, one bit per pixel with the leftmost in the
        // top bit. A set bit makes the pixel transparent.
        for (int y = h - 1; y >= 0; --y) {
            Bytes row(maskStride, 0);
            for (int x = 0; x < w; ++x) row[size_t(x) / 8] |= uint8_t((mask(x, y) ? 1 : 0) << (7 - x % 8));
            b.insert(b.end(), row.begin(), row.end());
        }
    }
    return b;
}

// All pixels share one colour, and the alpha alternates with the pixel index: pixel (0, 0) is
// clear and (1, 0) is opaque, which the picture test relies on.
Bytes PngPicture(int w, int h) {
    std::vector<uint8_t> rgba(size_t(w) * size_t(h) * 4);
    for (int i = 0; i < w * h; ++i) {
        rgba[size_t(i) * 4] = 10; rgba[size_t(i) * 4 + 1] = 20; rgba[size_t(i) * 4 + 2] = 30;
        rgba[size_t(i) * 4 + 3] = uint8_t(i % 2 ? 255 : 0);
    }
    png_image image;
    std::memset(&image, 0, sizeof image);
    image.version = PNG_IMAGE_VERSION;
    image.width = uint32_t(w);
    image.height = uint32_t(h);
    image.format = PNG_FORMAT_RGBA;
    png_alloc_size_t size = 0;
    // With a null buffer libpng only works out the size; the second call then writes into a buffer
    // of that size.
    EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, rgba.data(), 0, nullptr));
    Bytes out(size);
    EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, rgba.data(), 0, nullptr));
    // The second call sets size to the bytes really written, so trim to it and leave no stray tail
    // in the cursor file.
    out.resize(size);
    return out;
}

// Gives each test its own temporary directory, known by two names: root for direct file access by
// the test, and winRoot for the same place as the Windows-style calls expect it.
class WinSvc : public ::testing::Test {
protected:
    std::string root, winRoot;
    void SetUp() override {
        char tmpl[] = "/tmp/vxsvcXXXXXX";
        // mkdtemp replaces the X characters in place, so the name has to be a writable array and
        // not a string literal.
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        winRoot = W32WindowsPath(root);
    }
    void TearDown() override {
        // The variable belongs to the whole process; left set, it would point later tests at a
        // directory that is about to be deleted.
        unsetenv("VEXALON_WINDIR");
        std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
    }
    void Write(const std::string& rel, const Bytes& data) {
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before anything loads it.
        std::ofstream(root + "/" + rel, std::ios::binary).write(reinterpret_cast<const char*>(data.data()), long(data.size()));
    }
    // Reuses one file name for every picture, so each call replaces the file of the call before.
    HCURSOR Load(const Bytes& data) {
        Write("c.cur", data);
        return LoadCursorFromFileA((winRoot + "\\c.cur").c_str());
    }
};

TEST_F(WinSvc, PointerShapesWithoutThePenFile) {
    // The variable must be set before InitWindowsServices, whose results below are derived from
    // it.
    ASSERT_EQ(setenv("VEXALON_WINDIR", root.c_str(), 1), 0);
    InitWindowsServices();
    EXPECT_EQ(WindowsDirectory.Str(), winRoot);
    EXPECT_EQ(ExplorerPath.Str(), winRoot + "\\explorer.exe");
    HCURSOR cross = LoadCursorA(nullptr, IDC_CROSS);
    ASSERT_NE(cross, nullptr);
    // The directory holds no pen file, so the pen pointer falls back to the cross. Comparing
    // handles works only because loading the same standard cursor again gives the same handle.
    EXPECT_EQ(PenPointer, cross);

    SetPointerShape(1);
    HCURSOR arrow = LoadCursorA(nullptr, IDC_ARROW);
    EXPECT_EQ(W32CurrentCursor(), arrow);
    // Numbers outside 1 to 12 leave the arrow showing. It is already current here, so each round
    // starts from the same state.
    for (int n : {0, 13, -1, 255}) {
        SetPointerShape(n);
        EXPECT_EQ(W32CurrentCursor(), arrow) << n;
    }
    SetPointerShape(10);
    EXPECT_EQ(W32CurrentCursor(), cross);
    // The table leaves out 1, the arrow, and 10, the pen pointer, because both are checked above.
    struct Shape { int n; const char* id; };
    const Shape shapes[] = {{2, IDC_IBEAM}, {3, IDC_WAIT}, {4, IDC_CROSS}, {5, IDC_SIZENWSE}, {6, IDC_APPSTARTING},
                            {7, IDC_SIZEALL}, {8, IDC_NO}, {9, IDC_HELP}, {11, IDC_SIZEWE}, {12, IDC_SIZENS}};
    for (const Shape& s : shapes) {
        SetPointerShape(s.n);
        EXPECT_EQ(W32CurrentCursor(), LoadCursorA(nullptr, s.id)) << s.n;
    }
    EXPECT_EQ(LoadCursorA(nullptr, "NOSUCH"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
}

TEST_F(WinSvc, PenFileUnderTheWindowsDirectory) {
    ASSERT_EQ(mkdir((root + "/CURSORS").c_str(), 0777), 0);
    Bytes pic = Dib(32, 32, 1, {0x000000, 0xFFFFFF}, [](int x, int) { return uint32_t(x & 1); },
                    [](int x, int y) { return x + y > 40; });
    Write("CURSORS/Pen_1.CUR", CursorFile(pic, 32, 32, 2, 30));
    ASSERT_EQ(setenv("VEXALON_WINDIR", root.c_str(), 1), 0);
    InitWindowsServices();
    ASSERT_NE(PenPointer, nullptr);
    // Being different from the cross shows that the file was really read and the fallback not
    // taken.
    EXPECT_NE(PenPointer, LoadCursorA(nullptr, IDC_CROSS));
    int w, h, hx, hy;
    ASSERT_TRUE(W32CursorInfo(PenPointer, w, h, hx, hy));
    EXPECT_EQ(w, 32);
    EXPECT_EQ(h, 32);
    EXPECT_EQ(hx, 2);
    EXPECT_EQ(hy, 30);
    SetPointerShape(10);
    EXPECT_EQ(W32CurrentCursor(), PenPointer);
}

TEST_F(WinSvc, CursorFilePictures) {
    // Top-left pixel, pixel (1, 0) and the mask's effect, for each picture kind.
    auto check = [&](HCURSOR c, int w, int h, std::vector<uint8_t> p00, std::vector<uint8_t> p10, const char* what) {
        // A fatal assertion inside the lambda leaves only the lambda, so the pictures after a
        // failed one are still checked; what names the one that failed.
        ASSERT_NE(c, nullptr) << what;
        int cw, ch, hx, hy;
        ASSERT_TRUE(W32CursorInfo(c, cw, ch, hx, hy));
        EXPECT_EQ(cw, w) << what;
        EXPECT_EQ(ch, h) << what;
        const uint8_t* px = W32CursorPixels(c);
        ASSERT_NE(px, nullptr);
        // Pixels come back as four bytes in the order red, green, blue, alpha, so px + 4 is pixel
        // (1, 0).
        EXPECT_EQ(std::vector<uint8_t>(px, px + 4), p00) << what;
        EXPECT_EQ(std::vector<uint8_t>(px + 4, px + 8), p10) << what;
    };
    // Index 1 on the top row only; the mask clears column 1.
    auto top = [](int, int y) { return uint32_t(y == 0 ? 1 : 0); };
    auto col1 = [](int x, int) { return x == 1; };
    // Index 1 selects 0x112233 for the whole top row. The mask bit in column 1 changes only the
    // alpha to 0 and leaves the colour bytes alone.
    check(Load(CursorFile(Dib(16, 8, 1, {0x000000, 0x112233}, top, col1), 16, 8, 0, 0)), 16, 8,
          {0x11, 0x22, 0x33, 255}, {0x11, 0x22, 0x33, 0}, "1 bit");
    // The odd width leaves half of the third byte in each row unused. Pixel (1, 0) has index 1, so
    // it comes out as green with alpha 0.
    check(Load(CursorFile(Dib(5, 3, 4, {0, 0x00FF00, 0xABCDEF}, [](int x, int) { return uint32_t(x % 3); }, col1), 5, 3, 0, 0)),
          5, 3, {0, 0, 0, 255}, {0, 0xFF, 0, 0}, "4 bits");
    // 0xFF0000 is stored as 00 00 FF and must come back with red first, which catches a swap of
    // red and blue.
    check(Load(CursorFile(Dib(3, 2, 24, {}, [](int x, int) { return x ? 0x0000FFu : 0xFF0000u; }, col1), 3, 2, 0, 0)),
          3, 2, {0xFF, 0, 0, 255}, {0, 0, 0xFF, 0}, "24 bits");
    // 32 bits with alpha: the alpha channel rules and no mask is needed.
    check(Load(CursorFile(Dib(2, 2, 32, {}, [](int x, int) { return x ? 0x80102030u : 0xFF405060u; }, col1, false), 2, 2, 0, 0)),
          2, 2, {0x40, 0x50, 0x60, 0xFF}, {0x10, 0x20, 0x30, 0x80}, "32 bits");
    // A PNG picture carries no mask, so the two alpha values come straight from the image.
    check(Load(CursorFile(PngPicture(4, 4), 4, 4, 1, 1)), 4, 4, {10, 20, 30, 0}, {10, 20, 30, 255}, "png");
    // The hotspot stays on the picture.
    HCURSOR c = Load(CursorFile(Dib(8, 8, 1, {0, 0}, top, col1), 8, 8, 500, 9));
    int w, h, hx, hy;
    ASSERT_TRUE(W32CursorInfo(c, w, h, hx, hy));
    // 500 and 9 both lie past the last pixel of an 8 by 8 picture, so each is pulled back to 7.
    EXPECT_EQ(hx, 7);
    EXPECT_EQ(hy, 7);
}

TEST_F(WinSvc, HostileCursorFilesAreRefused) {
    auto zero = [](int, int) { return 0u; };
    auto none = [](int, int) { return false; };
    Bytes good = CursorFile(Dib(32, 32, 1, {0, 0xFFFFFF}, zero, none), 32, 32, 0, 0);
    // The unpatched file has to load; otherwise the refusals below would prove nothing.
    ASSERT_NE(Load(good), nullptr);
    // Every cut of a file that needs its mask.
    for (size_t len = 0; len < good.size(); ++len)
        EXPECT_EQ(Load(Bytes(good.begin(), good.begin() + long(len))), nullptr) << len;

    // Works on a copy, so each case differs from the good file in one field only.
    auto patched = [&](size_t at, uint32_t v) { Bytes b = good; Set32(b, at, v); return b; };
    // Start of the bitmap header within the file. Added to it, 4 is the width, 8 the doubled
    // height, 14 the bit count, 16 the compression and 32 the palette length.
    const size_t dib = 22;
    struct Case { const char* what; Bytes data; };
    // Some values sit on an arithmetic edge: a size of 0xFFFFFFF0 plus the offset 22 wraps to 6 in
    // 32 bits, and a doubled height of 1 halves to 0. Three palette entries are one more than 1
    // bit can index. Fields narrower than four bytes are patched bytewise, since Set32 would also
    // overwrite their neighbours.
    const Case cases[] = {
        {"icon type", [&] { Bytes b = good; b[2] = 1; return b; }()},
        {"no pictures", [&] { Bytes b = good; b[4] = 0; return b; }()},
        {"many pictures claimed", [&] { Bytes b = good; b[4] = 0xFF; b[5] = 0xFF; return b; }()},
        {"offset past end", patched(18, 0xFFFFFFF0u)},
        {"size wraps", patched(14, 0xFFFFFFF0u)},
        {"header size huge", patched(dib + 0, 0x7FFFFFFFu)},
        {"width too big", patched(dib + 4, 300)},
        {"width negative", patched(dib + 4, 0xFFFFFFFFu)},
        {"height negative", patched(dib + 8, 0x80000000u)},
        {"height zero", patched(dib + 8, 1)},
        {"bit count 3", [&] { Bytes b = good; b[dib + 14] = 3; return b; }()},
        {"compressed", patched(dib + 16, 1)},
        {"palette too long", patched(dib + 32, 3)},
        {"png garbage", [&] { Bytes p = PngPicture(4, 4); p.resize(30); return CursorFile(p, 4, 4, 0, 0); }()},
        {"png too big", CursorFile(PngPicture(300, 2), 0, 2, 0, 0)},
    };
    for (const Case& c : cases) EXPECT_EQ(Load(c.data), nullptr) << c.what;
    EXPECT_EQ(LoadCursorFromFileA((winRoot + "\\none.cur").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
}

std::string UpperPath(std::string s) {
    // The cast matters: toupper is undefined for negative values, which plain char can hold for
    // bytes above 127.
    for (char& c : s) c = char(std::toupper((unsigned char)c));
    return s;
}

TEST_F(WinSvc, PluginLibrariesAndTheirErrors) {
    // The whole path is upper-cased, so loading succeeds only if the name is matched to the real
    // file without regard to case.
    HMODULE m = LoadPluginLibrary(UpperPath(W32WindowsPath(VX_TESTLIB)).c_str());
    ASSERT_NE(m, nullptr) << GetLastErrorText().Str();
    auto answer = reinterpret_cast<int (*)()>(GetPluginProc(m, "TestLibAnswer"));
    ASSERT_NE(answer, nullptr);
    EXPECT_EQ(answer(), 42);
    auto* data = static_cast<int*>(GetPluginProc(m, "TestLibData"));
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(*data, 7);
    EXPECT_EQ(GetPluginProc(m, "NoSuchExport"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_PROC_NOT_FOUND));
    EXPECT_EQ(GetLastErrorText().Str(), "The specified procedure could not be found.\r\n");
    FreePluginLibrary(m);
    // A handle already freed is refused, not handed to the loader again.
    EXPECT_FALSE(FreeLibrary(m));
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(GetPluginProc(m, "TestLibAnswer"), nullptr);

    EXPECT_EQ(LoadPluginLibrary((winRoot + "\\nolib.dll").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_MOD_NOT_FOUND));
    std::string text = GetLastErrorText().Str();
    // For a failed load the text names the file and gives the system's reason, yet keeps the line
    // ending of the fixed Windows messages.
    EXPECT_NE(text.find("nolib.dll"), std::string::npos) << text;
    EXPECT_NE(text.find("No such file"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // A file that exists but is no library must give a different error from a missing one. It is
    // asked for in capitals, and the error text is expected to show the name as it is on disk.
    Write("fake.dll", Bytes(100, 'x'));
    EXPECT_EQ(LoadPluginLibrary((winRoot + "\\FAKE.DLL").c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BAD_EXE_FORMAT));
    text = GetLastErrorText().Str();
    EXPECT_NE(text.find("fake.dll"), std::string::npos) << text;
    EXPECT_EQ(text.substr(text.size() - 2), "\r\n");

    // A later error of another call has its own text.
    EXPECT_EQ(CreateFileA((winRoot + "\\missing.txt").c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
              INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastErrorText().Str(), "The system cannot find the file specified.\r\n");
}

TEST_F(WinSvc, MessagesGoToStandardErrorWithoutADisplay) {
    // Stops here on any other backend, since the text is expected on standard error only when
    // there is no display.
    ASSERT_TRUE(VgIsMemoryBackend());
    testing::internal::CaptureStderr();
    ShowErrorBox("Disk on fire.");
    ShowInfoMessage("Only 256 colours.");
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error: Disk on fire."), std::string::npos) << err;
    EXPECT_NE(err.find("Message: Only 256 colours."), std::string::npos) << err;
    // The counter is not reset, so the check compares it with its value before the two calls.
    unsigned before = W32BeepCount();
    MessageBeep(0);
    MessageBeep(MB_ICONWARNING);
    EXPECT_EQ(W32BeepCount(), before + 2);
}

TEST_F(WinSvc, WindowIconDrivesClipboardAndClock) {
    HICON icon = LoadIconA(nullptr, "VEXALON_ICON");
    ASSERT_NE(icon, nullptr);
    const uint8_t* px = W32IconPixels(icon);
    ASSERT_NE(px, nullptr);
    EXPECT_EQ(px[3], 0);                          // a rounded corner is clear
    // Row 16, column 16 of a picture 32 pixels wide: pixel 528, whose alpha is byte 2115.
    EXPECT_EQ(px[(16 * 32 + 16) * 4 + 3], 255);   // the middle is drawn
    EXPECT_EQ(LoadIconA(nullptr, "OTHER"), nullptr);
    // No window on the memory backend: the calls fail quietly.
    EXPECT_EQ(GetVidgateWindow(), nullptr);
    EXPECT_EQ(SetClassLongA(nullptr, GCL_HICON, reinterpret_cast<uintptr_t>(icon)), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
    // Clears the error left by the failed call above, so that a zero afterwards really speaks for
    // SetMainWindowIcon.
    SetLastError(0);
    SetMainWindowIcon();                          // no window: nothing to do, no error left
    EXPECT_EQ(GetLastError(), 0u);
    MinimizeGatewayWindow();
    EXPECT_EQ(GetDesktopDepth(), VgDesktopDepth());

    // Bit 2 alone is set, which is drive C. DriveSize counts from 1, so C is 3 there, and 0 gives
    // the same result as C.
    EXPECT_EQ(GetLogicalDrivesMask(), 4u);
    EXPECT_GT(DriveSize(3), 0);
    EXPECT_EQ(DriveSize(0), DriveSize(3));
    // Covers letters that are not in the mask (1, 4 and 26) and numbers that are no letter at all
    // (27 and -1).
    for (int d : {1, 4, 26, 27, -1}) EXPECT_EQ(DriveSize(d), -1) << d;
    EXPECT_EQ(GetVolumeLabel(0).Length(), 0);
    EXPECT_LE(GetVolumeLabel(2).Length(), 32);

    EXPECT_TRUE(OpenSystemClipboard());
    EXPECT_EQ(GetClipboardDib(), nullptr);
    CloseSystemClipboard();

    uint32_t t0 = GetTickCountMs();
    Sleep(30);
    uint32_t t1 = GetTickCountMs();
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x20 is still
    // 48. The upper bound is wide so that a busy machine does not fail the test.
    EXPECT_GE(t1 - t0, 30u);
    EXPECT_LT(t1 - t0, 5000u);
    SYSTEMTIME st;
    GetLocalTime(&st);
    EXPECT_GE(st.wYear, 2020);
    EXPECT_TRUE(st.wMonth >= 1 && st.wMonth <= 12);
}

}  // namespace
