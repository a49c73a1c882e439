// The file dialog on the memory backend, driven by event lines: browsing into
// a folder and back, picking and typing names in mixed case, keys, Delete
// with its question, cancelling, file types, the 512-entry limit and the
// native-image thumbnail preview with hostile headers.
#include "window_testkit.h"

#include <sys/stat.h>
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>

#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/filedlg.h"
#include "gui/menu.h"
#include "gui/util.h"
#include "gui/winsvc.h"
#include "gui/msgbox.h"
#include "win32/win32.h"

namespace {

using namespace wtest;
namespace fs = std::filesystem;

// Steps run one after the other from the idle hook, each once the events of
// the one before have been played.
struct Steps {
    // A step may queue several events and check the results of earlier ones; what it queues is
    // judged by the step after it.
    std::vector<std::function<void()>> list;
    // Index of the step to run next. It equals the size of the list once every step has been
    // started, which is what Run checks at the end.
    size_t next = 0;
} g_steps;

// Returns at once while queued events remain, so a step sees the dialog after all the events of
// the step before it. The index moves on before the step is called, so a step that lets the idle
// hook run again cannot start itself a second time.
void RunSteps() {
    if (vgmem::Pending() != 0 || g_steps.next >= g_steps.list.size()) return;
    g_steps.list[g_steps.next++]();
}

void Queue(const std::string& line) { vgmem::RunScriptLine(line); }

// Screen point of a client position in the dialog.
std::pair<int, int> ClientPoint(int x, int y) {
    // The client area is given relative to the window, so both the window's corner and that offset
    // are added to reach the screen. The dialog has to be open, which holds inside a step.
    const uint16_t n = FileDialogWindow;
    int32_t ox, oy, r, b;
    GetClientArea(n, ox, oy, r, b);
    return {WindowTable[n].X1 + ox + x, WindowTable[n].Y1 + oy + y};
}

void ClickClient(int x, int y) {
    const auto [sx, sy] = ClientPoint(x, y);
    // The pause is queued ahead of the press, so two clicks queued by one step do not arrive back
    // to back.
    Queue("wait 300");
    Queue("click left " + std::to_string(sx) + " " + std::to_string(sy));
}

// Row k (1..9) of the list as shown.
void ClickRow(int k) { ClickClient(5 + 40, 25 + 4 + 12 * (k - 1) + 4); }


// Entries count from 1, which leaves 0 free for "not in the list". The name has to be given in
// lower case, as the list holds it.
int FindEntry(std::string_view name) {
    for (int i = 1; i <= FileCount; ++i)
        if (FileList[i].Name.View() == name) return i;
    return 0;
}

// Copies the names, so that the result does not depend on the list being left as it is.
std::vector<std::string> Names() {
    std::vector<std::string> out;
    for (int i = 1; i <= FileCount; ++i) out.emplace_back(FileList[i].Name.View());
    return out;
}

// The message box is known by its title alone; the file dialog itself is passed over. 0 means that
// no question is open.
uint16_t QuestionBox() {
    for (uint16_t n = 1; n <= MaxWindows; ++n)
        if (IsToolWindow(n) && n != FileDialogWindow && WindowTable[n].Title.View() == "Message") return n;
    return 0;
}

// Joins the labels in control order with nothing between them, so a question spread over several
// labels compares as one string.
std::string QuestionText(uint16_t n) {
    std::string t;
    ControlCursor c;
    for (bool more = FirstControl(n, c); more; more = NextControl(c))
        if (c.header.Type == CtlLabel) t += ControlText(c, LabelTextAt);
    return t;
}

// k is the control's record number, not its place among the buttons. The press goes to the middle
// of the control, whose coordinates count from the window's corner, so no client offset is added
// as in ClientPoint. If no control has that number the test fails and nothing is queued.
void ClickButtonOf(uint16_t n, int k) {
    ControlCursor c;
    for (bool more = FirstControl(n, c); more; more = NextControl(c))
        if (c.number == k) {
            Queue("wait 300");
            Queue("click left " + std::to_string(WindowTable[n].X1 + (c.x1 + c.x2) / 2) + " " +
                  std::to_string(WindowTable[n].Y1 + (c.y1 + c.y2) / 2));
            return;
        }
    ADD_FAILURE() << "no record " << k;
}

// Gives an empty string when the directory cannot be read.
std::string Cwd() {
    char b[4096];
    return getcwd(b, sizeof b) ? b : "";
}

// Only the name and the length matter to these tests. The name is created in exactly the case
// given, which the mixed-case tests depend on.
void Touch(const fs::path& p, size_t bytes = 0) {
    std::ofstream f(p, std::ios::binary);
    f << std::string(bytes, 'x');
}

// Each test gets a fresh screen on the memory backend and a temporary folder of its own. The
// dialog's state is global, so SetUp sets what the tests read and TearDown drains or restores it.
class FileDialog : public ::testing::Test, public ScreenTest {
protected:
    fs::path dir;
    // The same folder as dir in Windows form: tests create files through dir and compare
    // CurrentDirectory with this.
    std::string win;
    ClipRectangle desktop{};

    void SetUp() override {
        // Saved before the screen is opened, so that TearDown can put back the value found here.
        desktop = DesktopArea;
        Open(32);
        LoadWidgetPictures();
        LoadBuiltInSprites();
        SelectFont(1);
        InitClickDispatch();
        InitMessageBoxes();
        IdleHook = RunSteps;
        // With an empty list the hook does nothing, so it can stay installed while the screen is
        // being drawn.
        g_steps = Steps{};
        LastClickTick = 0;
        RedrawScreen();
        // mkdtemp writes the final name over the X's, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/vxfiledlgXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        win = W32WindowsPath(dir.string());
        // The order of adding gives the index: 1 lists everything, 2 only *.pam. The file type
        // test relies on these numbers.
        ClearFileTypes();
        AddFileType("*.*", "all files");
        AddFileType("*.pam", "Portable any map");
        FileTypeIndex = 1;
        FileDialogName = "";
        CurrentDirectory = win;
    }
    // Events and keys still waiting are played out first, while the screen is open, so that none
    // reach the next test.
    void TearDown() override {
        while (vgmem::Pending()) VgPoll();
        while (KeyPressed()) ReadKey();
        MouseButtons = 0;
        InitClickDispatch();
        InitMessageBoxes();
        FreeBuiltInSprites();
        Close();
        DesktopArea = desktop;
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    // RunFileDialog returns only when the dialog has ended, so the last step has to queue
    // something that closes it. A test may call this more than once; each call starts with a new
    // list.
    void Run(std::vector<std::function<void()>> steps) {
        g_steps = Steps{};
        g_steps.list = std::move(steps);
        // Forgets the time of a click made in an earlier Run of the same test.
        LastClickTick = 0;
        RunFileDialog("Open file...");
        EXPECT_EQ(g_steps.next, g_steps.list.size()) << "the dialog ended before every step ran";
        EXPECT_EQ(FileDialogWindow, 0);
    }
};

TEST_F(FileDialog, BrowsesIntoAFolderAndBackAndPicksAMixedCaseFile) {
    fs::create_directory(dir / "Holiday");
    Touch(dir / "Holiday" / "Beach.PAM", 3000);
    Touch(dir / "MixedCase.PAM", 5000);
    Touch(dir / "b.txt");
    Touch(dir / "a.pam");
    const std::string before = Cwd();
    Run({
        [&] {
            // Folders come before files, and each name is shown in lower case, whatever its case
            // on disk; the files are in order of those names.
            EXPECT_EQ(Names(), (std::vector<std::string>{"..", "Holiday", "a.pam", "b.txt", "mixedcase.pam"}));
            // A size of -1 marks a folder.
            EXPECT_EQ(FileList[2].Size, -1);
            EXPECT_EQ(FileList[5].Size, 5000);
            // Row 2 is clicked at client (45, 45): 25 + 4 + 12 * 1 + 4 down.
            ClickRow(2);
            ClickRow(2);   // a second click on the selected folder opens it
        },
        [&] {
            EXPECT_EQ(CurrentDirectory.Str(), win + "\\Holiday");
            EXPECT_EQ(Names(), (std::vector<std::string>{"..", "beach.pam"}));
            // Entering a folder drops the selection, so the next click on a row selects and only
            // the one after it opens.
            EXPECT_EQ(FileListSelected, 0);
            ClickRow(1);
            ClickRow(1);
        },
        [&] {
            EXPECT_EQ(CurrentDirectory.Str(), win);
            ClickRow(5);
        },
        [&] {
            EXPECT_EQ(FileListSelected, 5);
            EXPECT_EQ(FileDialogName.Str(), "MixedCase.PAM") << "the name the file really has";
            ClickRow(5);   // again: the dialog ends as OK
        },
    });
    EXPECT_EQ(FileDialogName.Str(), "MixedCase.PAM");
    EXPECT_EQ(CurrentDirectory.Str(), win);
    EXPECT_EQ(Cwd(), before) << "the process's directory is left alone";
    // The folder and the picked name together must lead to the real file; its 5000 bytes tell it
    // from the empty ones and from the 3000 bytes of Beach.PAM.
    HANDLE f = CreateFileA(FileDialogPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetFileSize(f, nullptr), 5000u);
    CloseHandle(f);
}

TEST_F(FileDialog, TypedNamesOpenWhateverTheirCaseAndTypedFoldersAreBrowsed) {
    fs::create_directory(dir / "Work");
    Touch(dir / "Work" / "Scan.PAM", 10);
    Run({
        [&] {
            ClickClient(100, 13);   // the name field
            // Typed in lower case, yet the directory checked in the next step ends in "Work", the
            // folder's case on disk.
            Queue("type work");
            Queue("key enter");
            ClickClient(180, 13);   // OK: a folder name is browsed into
        },
        [&] {
            EXPECT_EQ(CurrentDirectory.Str(), win + "\\Work");
            // The name is emptied on browsing, so the next typing starts from an empty field.
            EXPECT_EQ(FileDialogName.Str(), "");
            ClickClient(100, 13);
            Queue("type SCAN.pam");
            // This first Enter ends the editing of the field; it does not close the dialog.
            Queue("key enter");
            Queue("key enter");   // Enter in the dialog: OK
        },
    });
    // A typed name is kept as typed, although the file is Scan.PAM. A name picked from the list
    // takes the case on disk instead.
    EXPECT_EQ(FileDialogName.Str(), "SCAN.pam");
    HANDLE f = CreateFileA(FileDialogPath().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    EXPECT_NE(f, INVALID_HANDLE_VALUE) << "opened without regard to case";
    if (f != INVALID_HANDLE_VALUE) CloseHandle(f);
}

TEST_F(FileDialog, CancelAndEscapeEmptyTheName) {
    Touch(dir / "one.pam");
    // The Cancel button and the Escape key.
    const std::vector<std::function<void()>> endings = {
        [] { ClickClient(180, 33); },
        [] { Queue("key escape"); },
    };
    for (const auto& end : endings) {
        FileDialogName = "";
        Run({[&] {
            ClickRow(2);
        }, [&] {
            // The name is seen filled before the ending is played, so the empty name afterwards is
            // the work of the cancel.
            EXPECT_EQ(FileDialogName.Str(), "one.pam");
            end();
        }});
        EXPECT_EQ(FileDialogName.Str(), "") << "cancelled";
    }
}

TEST_F(FileDialog, KeysMoveTheSelectionAndALetterFindsTheFirstFile) {
    fs::create_directory(dir / "Banana");
    for (const char* n : {"apple.pam", "berry.pam", "cherry.pam", "date.pam", "elder.pam", "fig.pam",
                          "grape.pam", "hazel.pam", "iris.pam", "juniper.pam", "kiwi.pam"})
        Touch(dir / n);
    // 2 directories (.., Banana) and 11 files: 13 entries.
    Run({
        [] {
            EXPECT_EQ(FileCount, 13);
            // The highest top row: 13 entries less the 9 rows shown, plus 1.
            EXPECT_EQ(FileScrollMaximum, 5);
            Queue("key b");   // the first file with B, not the folder Banana
        },
        [] {
            // That is entry 4, after "..", banana and apple.pam.
            EXPECT_EQ(FileListSelected, FindEntry("berry.pam"));
            EXPECT_EQ(FileDialogName.Str(), "berry.pam");
            Queue("key end");
        },
        [] {
            EXPECT_EQ(FileListSelected, 13);
            EXPECT_EQ(FileListTop, 5);
            EXPECT_EQ(FileDialogName.Str(), "kiwi.pam");
            Queue("key up");
        },
        [] {
            EXPECT_EQ(FileListSelected, 12);
            Queue("key home");
        },
        [] {
            EXPECT_EQ(FileListSelected, 1);
            EXPECT_EQ(FileListTop, 1);
            Queue("key down");
        },
        [] {
            EXPECT_EQ(FileListSelected, 2);
            EXPECT_EQ(FileDialogName.Str(), "") << "a folder gives no name";
            Queue("key pagedown");
        },
        [] {
            // From entry 2 with the list at its top, the first Page Down goes only to row 9, the
            // last one shown; the second scrolls and stops at the last entry.
            EXPECT_EQ(FileListSelected, 9) << "the bottom row first";
            Queue("key pagedown");
        },
        [] {
            EXPECT_EQ(FileListSelected, 13);
            EXPECT_EQ(FileListTop, 5);
            Queue("key pageup");
        },
        [] {
            // The mirror case: with entries 5 to 13 shown, Page Up from 13 goes to 5 without
            // scrolling.
            EXPECT_EQ(FileListSelected, 5) << "the top row first";
            Queue("key escape");
        },
    });
}

TEST_F(FileDialog, DeleteAsksAndRemovesTheFileOnlyOnYes) {
    Touch(dir / "keep.pam");
    Touch(dir / "Gone.PAM");
    Run({
        [] { ClickRow(2); },   // gone.pam
        [] { Queue("key delete"); },
        [&] {
            const uint16_t q = QuestionBox();
            // A failed ASSERT leaves only this step; the steps after it still run.
            ASSERT_NE(q, 0);
            // The hex escape ends at the "g" because that is no hex digit. A file name starting
            // with a to f or a digit would be drawn into the escape, and the literal would have to
            // be split there.
            EXPECT_EQ(QuestionText(q), "Are you sure you want to delete \"\x07gone.pam\x06\" ?");
            ClickButtonOf(q, 2);   // No
        },
        [&] {
            EXPECT_TRUE(fs::exists(dir / "Gone.PAM"));
            // "No" leaves the list at "..", gone.pam and keep.pam with the selection in place, so
            // the next Delete asks about the same file.
            EXPECT_EQ(FileCount, 3);
            Queue("key delete");
        },
        [&] { ClickButtonOf(QuestionBox(), 1); },   // Yes
        [&] {
            EXPECT_FALSE(fs::exists(dir / "Gone.PAM"));
            EXPECT_EQ(Names(), (std::vector<std::string>{"..", "keep.pam"}));
            // The selection stays at entry 2, which is now keep.pam, and the name follows it.
            EXPECT_EQ(FileListSelected, 2);
            EXPECT_EQ(FileDialogName.Str(), "keep.pam");
            Queue("key escape");
        },
    });
}

TEST_F(FileDialog, FileTypesFilterTheListAndAChangeRereadsIt) {
    Touch(dir / "x.pam");
    Touch(dir / "y.txt");
    Touch(dir / "x~vx0123abcd~.pam");   // left by a killed save: never listed
    FileTypeIndex = 2;
    Run({
        [] {
            EXPECT_EQ(Names(), (std::vector<std::string>{"..", "x.pam"}));
            ClickRow(2);
        },
        [] {
            EXPECT_EQ(FileListSelected, 2);
            FileTypeIndex = 1;   // as the drop-down leaves it
            // Setting the index does nothing by itself. The list is reread during this draw, as
            // the checks right after it need no further event.
            DrawWindow(FileDialogWindow);
            EXPECT_EQ(Names(), (std::vector<std::string>{"..", "x.pam", "y.txt"}));
            EXPECT_EQ(FileListSelected, 0);
            Queue("key escape");
        },
    });
    // Cancelling empties the name but keeps the chosen type.
    EXPECT_EQ(FileTypeIndex, 1);
}

TEST_F(FileDialog, ListsAtMost512EntriesDirectoriesFirst) {
    // Numbering from 100, and from 1000 for the files, keeps the digits equal in count, so order
    // by name is order by number.
    for (int i = 0; i < 20; ++i) fs::create_directory(dir / ("d" + std::to_string(100 + i)));
    for (int i = 0; i < 580; ++i) Touch(dir / ("f" + std::to_string(1000 + i) + ".pam"));
    CurrentDirectory = win;
    FileTypeIndex = 1;
    // Called directly, without a dialog. There are 601 candidates: "..", 20 folders and 580 files.
    // All 21 folder entries stay, which leaves room for 491 files in entries 22 to 512.
    ReadFileList();
    EXPECT_EQ(FileCount, 512);
    EXPECT_EQ(FileList[1].Name.View(), "..");
    for (int i = 2; i <= 21; ++i) EXPECT_EQ(FileList[i].Size, -1) << i;
    for (int i = 22; i <= 512; ++i) ASSERT_NE(FileList[i].Size, -1) << i;
    // Starts at 23 because each file is compared with the one before it, and 22 is the first file.
    for (int i = 23; i <= 512; ++i) ASSERT_LT(FileList[i - 1].Name.View(), FileList[i].Name.View());
    // 512 entries less 9 rows, plus 1.
    EXPECT_EQ(FileScrollMaximum, 504);
}

// ---------------------------------------------------------------- preview

// A native image file: the preview header, the thumbnail, the image header.
std::string NativeFile(int tw, int th, int bits, int32_t byteSize, int width, int height, uint8_t animation,
                       const std::string& pixels) {
    // The part before the pixels takes 46 bytes: 32, 1, three 4-byte numbers and 1 for the depth.
    // The truncated cases below count on this figure. Sizes are written as given, without regard
    // to the pixels, so that a header can contradict its data.
    std::string f(32, 'V');
    f += char(1);
    auto put32 = [&](int32_t v) { f.append(reinterpret_cast<const char*>(&v), 4); };
    put32(tw);
    put32(th);
    put32(byteSize);
    f += char(bits);
    f += pixels;
    std::string header(137, '\0');
    // The width lies at offset 67 and the height at 71, neither of them aligned for an int, hence
    // the copies.
    std::memcpy(&header[67], &width, 4);
    std::memcpy(&header[71], &height, 4);
    header[104] = char(animation);
    f += header;
    return f;
}

// 32 x 24 at 16 bits: pixel (x, y) is red x, green y, blue 31 - x in 5-6-5.
std::string Thumb16() {
    // The columns differ in red and blue and the rows in green, so no two pixels are alike and a
    // shifted or flipped picture shows up. The result is 32 * 24 * 2 = 1536 bytes.
    std::string p;
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            const uint16_t v = uint16_t((x << 11) | (y << 5) | (31 - x));
            p.append(reinterpret_cast<const char*>(&v), 2);
        }
    return p;
}

// The 5-bit parts are scaled by 8 and the 6-bit part by 4, the low bits staying 0. Pixel (17, 9)
// gives red 136, green 36 and blue 14 * 8 = 112, or 0x882470.
uint32_t Expected16(int x, int y) {
    const uint32_t r = uint32_t(x) * 8, g = uint32_t(y) * 4, b = uint32_t(31 - x) * 8;
    return (r << 16) | (g << 8) | b;
}

// Opening truncates an earlier file of that name, and leaving the function closes the stream, so
// the bytes are written before the dialog reads them.
void WriteFile(const fs::path& p, const std::string& bytes) {
    std::ofstream f(p, std::ios::binary);
    f << bytes;
}

TEST_F(FileDialog, PreviewShowsTheThumbnailInsideTheArea) {
    WriteFile(dir / "Thumb.VXL", NativeFile(32, 24, 16, 32 * 24 * 2, 640, 480, 0, Thumb16()));
    // Set before the dialog starts, so the preview is already drawn when the first step runs.
    FileDialogName = "Thumb.VXL";
    Run({[] {
        // The four corners catch a wrong position or size, the inner point a wrong row length.
        for (auto [x, y] : {std::pair{0, 0}, {31, 0}, {0, 23}, {31, 23}, {17, 9}}) {
            const auto [sx, sy] = ClientPoint(153 + x, 97 + y);
            EXPECT_EQ(vgmem::FramePixel(sx, sy), Expected16(x, y)) << x << "," << y;
        }
        // Right of and below the thumbnail the frame's field shows through.
        const auto [fx, fy] = ClientPoint(186, 122);
        // The thumbnail covers client x 153 to 184 and y 97 to 120. Both points lie beyond it on
        // both axes and must have the same colour.
        const auto [gx, gy] = ClientPoint(200, 130);
        EXPECT_EQ(vgmem::FramePixel(fx, fy), vgmem::FramePixel(gx, gy));
        Queue("key escape");
    }});
}

TEST_F(FileDialog, HostilePreviewHeadersShowNothing) {
    // The preview area as it is without any native file.
    FileDialogName = "none.txt";
    std::vector<uint32_t> plain;
    // Takes the 59 x 57 pixels of the area, row by row, and always into plain.
    auto grab = [&plain] {
        plain.clear();
        for (int y = 80; y <= 136; ++y)
            for (int x = 151; x <= 209; ++x) {
                const auto [sx, sy] = ClientPoint(x, y);
                plain.push_back(vgmem::FramePixel(sx, sy));
            }
    };
    Run({[&] { grab(); Queue("key escape"); }});
    ASSERT_FALSE(plain.empty());
    const std::string pix = Thumb16();
    struct Case { const char* what; std::string bytes; };
    // Each case spoils one thing. 30000 * 30000 * 2 is 1.8 billion, which still fits 31 bits, so
    // it tests the comparison with the bytes present and not an overflow. The overflowing product
    // is just above 2 to the 63rd, negative as a signed number. The cut after 70 header bytes
    // leaves three of the width's four; the cut at 100 leaves 54 thumbnail bytes.
    const Case cases[] = {
        {"byte size past the end", NativeFile(32, 24, 16, 0x7FFFFF00, 640, 480, 0, pix)},
        {"negative byte size", NativeFile(32, 24, 16, -5, 640, 480, 0, pix)},
        {"sides larger than the bytes", NativeFile(30000, 30000, 16, 32 * 24 * 2, 640, 480, 0, pix)},
        // width x height x 4 wraps 64 bits to a figure below the byte size
        {"sides whose product overflows", NativeFile(2147483392, 1074790400, 32, 400, 640, 480, 0, std::string(400, 'p'))},
        {"negative sides", NativeFile(-32, 24, 16, 32 * 24 * 2, 640, 480, 0, pix)},
        {"unknown depth", NativeFile(32, 24, 12, 32 * 24 * 2, 640, 480, 0, pix)},
        {"truncated image header", NativeFile(32, 24, 16, 32 * 24 * 2, 640, 480, 0, pix).substr(0, 46 + 1536 + 70)},
        {"truncated thumbnail", NativeFile(32, 24, 16, 32 * 24 * 2, 640, 480, 0, pix).substr(0, 100)},
        {"ten bytes", std::string(10, '\x01')},
    };
    for (const Case& c : cases) {
        WriteFile(dir / "bad.vxl", c.bytes);
        FileDialogName = "bad.vxl";
        std::vector<uint32_t> now;
        Run({[&] {
            // grab writes only to plain, so the reference picture is parked in now meanwhile. The
            // second swap puts it back and leaves the fresh pixels in now.
            std::swap(now, plain);
            grab();
            std::swap(now, plain);
            Queue("key escape");
        }});
        EXPECT_EQ(now, plain) << c.what;
    }
}

// A drive item as the drop-down draws it: the size from 16 pixels, the label
// from its column; tabs jump to the pixel the next byte gives.
struct DriveItem {
    std::string letter, size, label;
    int sizeColumn = 0, labelColumn = 0;
};

// Splits an item at its tabs, each followed by one byte holding a column. A first disk of 500 Mb
// reads as "C:", tab, 16, "500.0Mb", tab, 65, "(SYSTEM)".
DriveItem ReadDriveItem(int n) {
    ShortString t;
    GetMenuItemText(t, int16_t(n), DriveList);
    const std::string text(t.View());
    DriveItem d;
    const size_t tab1 = text.find('\t');
    d.letter = text.substr(0, tab1);
    const size_t tab2 = text.find('\t', tab1 + 1);
    if (tab2 == std::string::npos) {   // no size: letter, tab, label
        // Through uint8_t, because a column above 127 would come out negative where char is
        // signed.
        d.labelColumn = uint8_t(text[tab1 + 1]);
        d.label = text.substr(tab1 + 2);
        return d;
    }
    d.sizeColumn = uint8_t(text[tab1 + 1]);
    d.size = text.substr(tab1 + 2, tab2 - tab1 - 2);
    d.labelColumn = uint8_t(text[tab2 + 1]);
    d.label = text.substr(tab2 + 2);
    return d;
}

TEST_F(FileDialog, DriveItemsKeepTheirSizeAndLabelApart) {
    constexpr int64_t Mb = 1048576;
    struct Drive {
        char letter;
        int64_t bytes;
        const char* label;
        const char* size;                  // as shown; empty for "(Disk)"
        const char* shown;
    };
    struct Case {
        const char* what;
        std::vector<Drive> drives;
        int column;                        // the labels' column, 0: past the widest size
    };
    // 6 * Mb / 10 drops its fraction and falls just short of 0.6 Mb; the 1 added lifts the size
    // just above 258019.6.
    const int64_t big = 258019 * Mb + 6 * Mb / 10 + 1;
    // A size of 0 reads "1.44Mb" for drive A but "0.0Mb" for E, and -1 stands for a size not
    // known, shown as no size at all. Small disks keep the labels at column 65; wider sizes push
    // them further right.
    const std::vector<Case> cases = {
        {"small disks", {{'A', 0, "", "1.44Mb", "(Floppy)"}, {'C', 500 * Mb, "SYSTEM", "500.0Mb", "(SYSTEM)"}}, 65},
        {"a large disk",
         {{'A', 0, "", "1.44Mb", "(Floppy)"}, {'C', big, "ROOT", "258019.6Mb", "(ROOT)"}, {'D', -1, "", "", "(Disk)"}}, 0},
        {"sixteen terabytes", {{'C', 16 * Mb * Mb, "HUGE", "16777216.0Mb", "(HUGE)"}, {'E', 0, "", "0.0Mb", "()"}}, 0},
    };
    // The widths measured below depend on the font, so it is chosen before anything is laid out.
    SelectFont(1);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<DriveFacts> facts;
        for (const Drive& d : c.drives) {
            DriveFacts f;
            f.letter = d.letter, f.bytes = d.bytes, f.label = d.label;
            facts.push_back(f);
        }
        LayoutDriveList(facts.data(), int(facts.size()));
        ASSERT_EQ(CountMenuItems(DriveList), int(c.drives.size()));
        int widest = 0;
        for (const Drive& d : c.drives) widest = std::max<int>(widest, TextWidth(d.size));
        // Sizes start at pixel 16, and 5 pixels separate the widest of them from the labels.
        const int column = c.column ? c.column : 16 + widest + 5;
        for (size_t i = 0; i < c.drives.size(); ++i) {
            const DriveItem item = ReadDriveItem(int(i) + 1);
            const Drive& d = c.drives[i];
            EXPECT_EQ(item.letter, std::string(1, d.letter) + ":");
            EXPECT_EQ(item.size, d.size) << "the true size";
            EXPECT_EQ(item.label, d.shown);
            EXPECT_EQ(item.labelColumn, column) << "one column for every label";
            if (!item.size.empty()) {
                EXPECT_EQ(item.sizeColumn, 16);
                // The size must end before the label begins, or the two would be drawn over each
                // other.
                EXPECT_LT(item.sizeColumn + TextWidth(item.size), item.labelColumn) << item.size;
            }
            // The letter has to end before pixel 16, where the size begins.
            EXPECT_LT(TextWidth(item.letter), 16);
        }
    }
    // The system's own drive: its real size, within its column.
    BuildDriveList();
    const DriveItem c = ReadDriveItem(1);
    EXPECT_EQ(c.letter, "C:");
    // Drives count from A as 1, so 3 is C. A negative result means there is no size to compare,
    // and the checks are passed over.
    const int64_t bytes = DriveSize(3);
    if (bytes >= 0) {
        EXPECT_EQ(c.size, std::string(RealToText(double(bytes) / Mb).View()) + "Mb");
        EXPECT_LT(16 + TextWidth(c.size), c.labelColumn);
    }
}

}  // namespace
