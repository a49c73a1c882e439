// The file dialog: its list of directories and files, the drive and type
// drop-downs, keys, Delete, and the preview of native image files.
#include "gui/filedlg.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/hint.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/safefile.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "win32/win32.h"

// Lets the user pick a file in a modal window and leaves the answer in FileDialogName and
// CurrentDirectory, with an empty name meaning no choice. RunFileDialog builds the controls over
// shared globals and then polls mouse and keyboard itself, while the paint and click procedures it
// registers read and change those same globals. ReadFileList refills the two parallel tables
// FileList and FileRealName, directories first, and leaves selection and scroll position for its
// callers to reset. A new drive or file type is noticed only when the list is next painted, so
// painting can also reread the directory.
ShortString FileDialogName;
ShortString CurrentDirectory;
uint8_t FileTypeList[FileTypeListSize] = {0xFF, 0xFF};
int16_t FileTypeIndex = 1;
uint16_t FileDialogWindow = 0;

// Entries run from 1 to FileCount and slot 0 stays unused, so a FileListSelected of 0 means
// nothing is selected. A Size of -1 marks a directory.
FileEntry FileList[MaxFileEntries + 1];
// Runs parallel to FileList and holds the name as the disk gave it. Paths are built from this one,
// because the names in FileList are recased, accent-converted and cut to 64 characters.
ShortString FileRealName[MaxFileEntries + 1];
int16_t FileCount = 0, FileListTop = 1, FileListSelected = 0, FileScrollMaximum = 0;
// Set by a click on the file already selected; RunFileDialog treats it like the OK button.
uint8_t OpenRequested = 0;
uint8_t DriveList[DriveListSize] = {0xFF, 0xFF};

namespace {

// Must stay in step with the items of DriveList: DriveIndex, which the drop-down changes, is used
// directly as the index here.
char DriveLetters[MaxDrives + 1] = {};   // letter of each drive item, 1-based
int16_t DriveIndex = 1;
// The type the list was last read for; DrawFileList compares it with FileTypeIndex to notice a new
// choice in the drop-down.
int16_t PreviousFileType = 1;
ShortString EmptyFrameText;     // the preview frame's field shows nothing

// ---------------------------------------------------------------- text helpers

char Upper(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Lower case, with the first letter and every letter after one of marks in upper case.
std::string CapitalizeAfter(std::string_view s, std::string_view marks, bool first) {
    // Everything is lowered first, so "MY FILES" with a space as mark and first set becomes "My
    // Files".
    std::string out(LowerCaseText(s).View());
    for (size_t i = 0; i < out.size(); ++i)
        if ((i == 0 && first) || (i > 0 && marks.find(out[i - 1]) != std::string_view::npos)) out[i] = Upper(out[i]);
    return out;
}

// Directories are joined with a separator unless they end with one (a drive root).
std::string JoinPath(std::string_view dir, std::string_view name) {
    // "C:\" and "a.txt" give "C:\a.txt", while "C:\Work" and "a.txt" give "C:\Work\a.txt".
    std::string p(dir);
    if (p.empty() || p.back() != '\\') p += '\\';
    p.append(name);
    return p;
}

bool IsDirectory(const std::string& path) {
    const DWORD a = GetFileAttributesA(path.c_str());
    // The failure value has all bits set, so without the first test a missing path would pass as a
    // directory.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

std::string ProcessDirectory() {
    char buffer[MAX_PATH * 4] = {};
    const DWORD n = GetCurrentDirectoryA(sizeof buffer, buffer);
    // The call returns 0 on failure and the size it needs when the buffer is too small; in both
    // cases the buffer holds no usable path, so the root of C: stands in.
    if (n == 0 || n >= sizeof buffer) return "C:\\";
    return std::string(buffer, n);
}

// Where the dialog goes on drive letter: the process's current directory when
// it lies on that drive, else the drive's root. The process's own current
// directory is never changed for it.
std::string DriveDirectory(char letter) {
    const std::string cwd = ProcessDirectory();
    if (!cwd.empty() && Upper(cwd[0]) == Upper(letter)) return cwd;
    return std::string(1, Upper(letter)) + ":\\";
}

// A directory without its trailing separator, but "X:\" for a drive root.
ShortString NormalDirectory(std::string_view dir) {
    // "C:\Work\" becomes "C:\Work". The length test keeps the separator of "C:\", and a bare "C:"
    // gets one, since Windows reads "C:" as the current directory of that drive rather than its
    // root.
    std::string d(dir);
    while (d.size() > 3 && (d.back() == '\\' || d.back() == '/')) d.pop_back();
    if (d.size() == 2 && d[1] == ':') d += '\\';
    return ShortString(d);
}

// ---------------------------------------------------------------- drives

// A drive's size as the item shows it: total bytes in megabytes, one decimal.
std::string DriveSizeText(const DriveFacts& d) {
    // Floppy letters get a fixed text, so their byte count is never looked at. A negative count
    // means the size is unknown and gives an empty text, which LayoutDriveList turns into a plain
    // "(Disk)" item.
    if (d.letter == 'A' || d.letter == 'B') return "1.44Mb";
    if (d.bytes < 0) return "";
    return std::string(RealToText(double(d.bytes) / 1048576.0).View()) + "Mb";
}

}  // namespace

// Works from the facts passed in and asks the system nothing. It fills DriveList and DriveLetters
// together, and always tries to leave at least one item.
void LayoutDriveList(const DriveFacts* drives, int count) {
    uint8_t* pos = DriveList;
    const uint8_t* end = DriveList + DriveListSize;
    // The end mark is written first, so the list already reads as empty before an item is added.
    pos[0] = pos[1] = 0xFF;
    count = std::clamp(count, 0, MaxDrives);
    // The labels share one column, at 65 pixels or past the widest size, so a
    // large disk's figure never runs into its label.
    SelectFont(1);
    // A size text starts at pixel 16 and needs 5 pixels after it. One 40 pixels wide ends at 61,
    // so the column stays at 65; one 60 pixels wide moves it to 81.
    int32_t column = 65;
    for (int i = 0; i < count; ++i)
        column = std::max<int32_t>(column, 16 + TextWidth(DriveSizeText(drives[i])) + 5);
    // The column is stored in the item text as a single byte after the tab, so it cannot exceed
    // 255.
    column = std::min(column, 255);
    int items = 0;
    for (int i = 0; i < count; ++i) {
        const DriveFacts& d = drives[i];
        std::string text(1, d.letter);
        text += ':';
        const std::string size = DriveSizeText(d);
        if (size.empty()) {
            text += "\t";
            text += char(column);
            text += "(Disk)";
        } else {
            // A tab is followed by one byte giving the pixel column, here 16. The size is appended
            // separately, because digits written right after the hex escape in the literal would
            // be read as part of it.
            text += "\t\x10";
            text += size;
            text += '\t';
            text += char(column);
            text += '(';
            if (d.letter == 'A' || d.letter == 'B') text += "Floppy";
            else text += d.label.View();
            text += ')';
        }
        // The letter is recorded only after the item went in, so a full buffer ends both lists at
        // the same drive.
        if (!AddMenuItem(pos, ShortString(text).View(), MenuNormal, end)) break;
        DriveLetters[++items] = d.letter;
    }
    if (items == 0) {
        // The "A" after the tab is the column byte, character 65, which matches the default column
        // above.
        AddMenuItem(pos, "C:\tA(Disk)", MenuNormal, end);
        DriveLetters[++items] = 'C';
    }
}

void BuildDriveList() {
    DriveFacts drives[MaxDrives];
    int count = 0;
    const uint32_t mask = GetLogicalDrivesMask();
    for (int i = 0; i < MaxDrives; ++i) {
        // Bit 0 of the mask is drive A, bit 1 is B, and so on, so the items come out in letter
        // order.
        if (!(mask & (1u << i))) continue;
        DriveFacts& d = drives[count++];
        d.letter = char('A' + i);
        // A and B are listed without being asked for size or label; their texts are fixed in the
        // layout.
        if (i < 2) continue;
        // Sizes are taken in 64 bits: a large disk must not read as a negative figure.
        d.bytes = DriveSize(i + 1);
        if (d.bytes >= 0) d.label = GetVolumeLabel(i);
    }
    LayoutDriveList(drives, count);
}

namespace {

// At least 1 even for an empty list, so resetting DriveIndex to 1 always lands within the range.
int DriveItemCount() { return std::max(1, CountMenuItems(DriveList)); }

// ---------------------------------------------------------------- the list

void AddEntry(std::string_view real, std::string_view name, int32_t size) {
    // Entries beyond the table's capacity are dropped silently. Directories are read first, so the
    // files are the ones to go short.
    if (FileCount >= MaxFileEntries) return;
    ++FileCount;
    FileEntry& e = FileList[FileCount];
    e.Name = name.substr(0, 64);
    e.DisplayName = ConvertAccents(e.Name.View()).View().substr(0, 64);
    e.Size = size;
    FileRealName[FileCount] = real;
}

// Appends one kind of entry to the list, either directories or files, so ReadFileList calls it
// twice with different patterns. The tables are not cleared here.
void SearchInto(const std::string& pattern, bool directories) {
    WIN32_FIND_DATAA data;
    HANDLE h = FindFirstFileA(pattern.c_str(), &data);
    if (h == INVALID_HANDLE_VALUE) return;
    do {
        const std::string_view real(data.cFileName, strnlen(data.cFileName, sizeof data.cFileName));
        const bool dir = data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY;
        // In a do-while loop, continue jumps to the condition, so a skipped entry still advances
        // the search.
        if (dir != directories) continue;
        // What a killed save left behind is no file of the user's.
        if (!dir && IsSafeFileTemp(real)) continue;
        if (directories) {
            if (real == ".") continue;
            AddEntry(real, real == ".." ? std::string("..") : CapitalizeAfter(real, "", true), -1);
        } else {
            // A size beyond 32 bits would wrap, perhaps to the directory mark.
            const uint64_t bytes = (uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
            // The size is capped at 2147483647, which keeps every file's size non-negative and
            // apart from the -1 of a directory.
            AddEntry(real, LowerCaseText(real).View(), int32_t(std::min<uint64_t>(bytes, 0x7FFFFFFF)));
        }
    } while (FileCount < MaxFileEntries && FindNextFileA(h, &data));
    FindClose(h);
}

int VisibleBottom() { return std::min<int>(FileListTop + FileListRows - 1, FileCount); }

int16_t ClampTop(int top) {
    // The last useful top row shows the final entry on the bottom line. A list of FileListRows
    // entries or fewer gives 1 or less here, and the next line raises that to 1.
    top = std::min(top, FileCount - (FileListRows - 1));
    return int16_t(std::max(top, 1));
}

bool IsFileEntry(int i) { return i >= 1 && i <= FileCount && FileList[i].Size != -1; }

// FileDialogName from the selected entry: its name for a file; for a
// directory empty, or its name where the key asks for that.
void TakeName(bool directories) {
    const int i = FileListSelected;
    if (i < 1 || i > FileCount) return;
    // A directory's name is wanted after PgUp, PgDn and End; with it in the name field, OK enters
    // that directory through EnterTypedDirectory.
    if (IsFileEntry(i) || directories) FileDialogName = FileRealName[i].View();
    else FileDialogName = "";
}

// Into entry i's directory (".." goes one level up).
void OpenDirectoryEntry(int i) {
    // The new path is complete before ReadFileList runs, because that call overwrites the entry i
    // refers to.
    std::string dir(CurrentDirectory.View());
    if (FileRealName[i].View() == "..") {
        const size_t slash = dir.find_last_of('\\');
        // From "C:\Work\Art" this leaves "C:\Work". From "C:\Work" it leaves "C:", which the next
        // line turns back into the root "C:\".
        if (slash != std::string::npos) dir.resize(slash);
        if (dir.size() == 2 && dir[1] == ':') dir += '\\';
    } else {
        dir = JoinPath(dir, FileRealName[i].View());
    }
    CurrentDirectory = NormalDirectory(dir);
    ReadFileList();
    FileListSelected = 0;
    FileListTop = 1;
    FileDialogName = "";
}

// A typed name that names a directory of the current one is browsed into
// rather than returned; true when that happened.
bool EnterTypedDirectory() {
    const std::string_view name = FileDialogName.View();
    // Wildcards must be turned away here, since the search below would take them as a pattern and
    // match some other entry.
    if (name.empty() || name.find_first_of("*?") != std::string_view::npos) return false;
    std::string target;
    if (name == "..") {
        const std::string dir(CurrentDirectory.View());
        const size_t slash = dir.find_last_of('\\');
        target = slash == std::string::npos ? dir : dir.substr(0, slash);
    } else {
        target = JoinPath(CurrentDirectory.View(), name);
        if (!IsDirectory(target)) return false;
        // The folder's own spelling, not the typed one.
        WIN32_FIND_DATAA data;
        // A search for a path without wildcards finds the entry itself, so typing "work" for a
        // folder stored as "Work" yields "Work".
        HANDLE h = FindFirstFileA(target.c_str(), &data);
        if (h != INVALID_HANDLE_VALUE) {
            target = JoinPath(CurrentDirectory.View(), std::string_view(data.cFileName, strnlen(data.cFileName, sizeof data.cFileName)));
            FindClose(h);
        }
    }
    if (!IsDirectory(target)) return false;
    CurrentDirectory = NormalDirectory(target);
    ReadFileList();
    FileListSelected = 0;
    FileListTop = 1;
    FileDialogName = "";
    return true;
}

// ---------------------------------------------------------------- painting

void DrawFileList(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    DrawSunkenField(x1, y1, x2, int16_t(y2 - 15));
    if (DriveIndex < 1 || DriveIndex > DriveItemCount()) DriveIndex = 1;
    const char letter = DriveLetters[DriveIndex];
    // This is where a choice in the drive drop-down takes effect: DriveIndex has changed, but
    // CurrentDirectory still starts with the old letter. A directory whose first character matches
    // no listed drive is replaced here as well, on the first paint.
    if (CurrentDirectory.Length() == 0 || Upper(CurrentDirectory.At(1)) != letter) {
        CurrentDirectory = NormalDirectory(DriveDirectory(letter));
        ReadFileList();
        FileListSelected = 0;
        FileListTop = 1;
    }
    if (FileTypeIndex != PreviousFileType) {
        ReadFileList();
        FileListSelected = 0;
        FileListTop = 1;
        PreviousFileType = FileTypeIndex;
    }
    SelectFont(1);
    std::string path = ConvertAccents(CapitalizeAfter(CurrentDirectory.View(), "\\ ", true)).Str();
    if (TextWidth(path) > 200 && path.size() > 6) {
        // The three characters after the root become dots, then characters behind the dots go one
        // by one until the text fits: "C:\Projects\Art" turns into "C:\...jects\Art", then
        // "C:\...ects\Art". The length test keeps the root and the dots.
        path.replace(3, 3, "...");
        while (path.size() > 6 && TextWidth(path) > 200) path.erase(6, 1);
    }
    DrawString(x1, int16_t(y2 - 10), path, TextColor);

    const uint32_t grey = MakeColor(127, 127, 127);
    for (int i = FileListTop; i <= VisibleBottom(); ++i) {
        if (i < 1) continue;
        const FileEntry& e = FileList[i];
        // Rows are 12 pixels apart, starting 4 below the top. FileListClick uses the same figures,
        // so the two must change together.
        const int16_t y = int16_t(y1 + 4 + 12 * (i - FileListTop));
        const bool selected = i == FileListSelected;
        if (selected) ScreenFillRectClipped(x1 + 2, y - 1, x2 - 2, y + 10, DesktopColor);
        const bool dir = e.Size == -1;
        uint32_t color = dir ? 0 : grey;
        if (selected) color = WhiteColor;
        if (dir) {
            const Sprite* pic = e.Name.View() == ".." ? UpFolderPicture : FolderPicture;
            if (pic) ScreenPutSpriteClipped(x1 + 4, y - 2, pic, SpriteKeyColor);
        }
        const ShortString text = FitTextToWidth(CapitalizeAfter(e.DisplayName.View(), " ", dir), 90);
        DrawString(int16_t(x1 + (dir ? 19 : 7)), y, text.View(), color);
        if (!dir) {
            // Whole kilobytes, rounded down: 1500 bytes show as "1k" and 500 bytes as "0k".
            const ShortString size = ShortString(std::string(NumberToText(e.Size / 1024).View()) + "k");
            DrawString(int16_t(x2 - 4 - TextWidth(size.View())), y, size.View(), color);
        }
    }
}

// Thumbnail pixel to red, green and blue by the format of its depth.
void SplitPixel(uint32_t c, int bits, uint8_t& r, uint8_t& g, uint8_t& b) {
    switch (bits) {
        // Red is in the low three bits, green in the next three and blue in the top two. The parts
        // are scaled by shifting without filling the low bits, so 0xFF gives 224, 224, 192 rather
        // than full white.
        case 8: r = uint8_t((c & 7) * 32); g = uint8_t((c & 0x38) * 4); b = uint8_t(c & 0xC0); break;
        case 15: r = uint8_t(((c >> 10) & 31) * 8); g = uint8_t(((c >> 5) & 31) * 8); b = uint8_t((c & 31) * 8); break;
        case 16: r = uint8_t(((c >> 11) & 31) * 8); g = uint8_t(((c >> 5) & 63) * 4); b = uint8_t((c & 31) * 8); break;
        default: r = uint8_t(c >> 16); g = uint8_t(c >> 8); b = uint8_t(c); break;
    }
}

bool ReadAt(HANDLE f, int64_t offset, void* buffer, DWORD count) {
    // SetFilePointer is used with a 32-bit signed distance, so offsets beyond 2147483647 are
    // refused instead of wrapping.
    if (offset < 0 || offset > 0x7FFFFFFF) return false;
    if (SetFilePointer(f, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    DWORD done = 0;
    // A short read at the end of the file counts as failure, so callers never use a partly filled
    // buffer.
    return ReadFile(f, buffer, count, &done, nullptr) && done == count;
}

int32_t Int32At(const uint8_t* p) {
    int32_t v;
    // The header's numbers start at odd offsets such as 33, so they are copied out rather than
    // read through an int32_t pointer.
    std::memcpy(&v, p, 4);
    return v;
}

void ImageFilePreview(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (UpperCaseText(FileDialogName.View()).View().find(".VXL") == std::string_view::npos) return;
    const std::string path = FileDialogPath();
    HANDLE f = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (f == INVALID_HANDLE_VALUE) return;
    const int64_t fileSize = FileSize64(f);
    uint8_t head[46];
    // The block runs once; each break inside it leads to CloseHandle, so the handle is released on
    // every path.
    do {
        if (fileSize < 0 || !ReadAt(f, 0, head, sizeof head)) break;
        if (head[32] == 0) break;
        // Thumbnail width, height and byte size; the pixel format's bit count follows at 45 and
        // the pixels start at 46.
        const int32_t tw = Int32At(head + 33), th = Int32At(head + 37), s = Int32At(head + 41);
        const int bits = head[45];
        const int bpp = bits == 8 ? 1 : bits == 15 || bits == 16 ? 2 : bits == 24 ? 3 : bits == 32 ? 4 : 0;
        // Every figure of the header is checked against the file before anything is
        // read. The rows must fit the byte size: width x bytes per pixel fits 64 bits,
        // and the height is compared with what the size leaves for them, so no
        // product of the file's figures can overflow.
        if (bpp == 0 || tw < 1 || th < 1 || s < 0) break;
        const int64_t rowBytes = int64_t(tw) * bpp;
        // For 100 x 80 at 24 bits a row takes 300 bytes. A size of 24000 leaves room for 80 rows
        // and passes; 23999 leaves room for 79 and is refused.
        if (rowBytes > s || th > s / rowBytes) break;
        if (46 + int64_t(s) + 137 > fileSize) break;
        uint8_t size[8];
        uint8_t animation = 0;
        // These offsets count from the end of the pixels: the width and height shown in the label
        // lie at 67, and the byte that picks the window picture at 104.
        if (!ReadAt(f, 46 + int64_t(s) + 67, size, 8) || !ReadAt(f, 46 + int64_t(s) + 104, &animation, 1)) break;
        // Only the part of the thumbnail the area shows is read, a row at a time.
        uint8_t row[4 * 256];
        const int32_t rows = std::min<int32_t>(th, y2 - y1 + 1);
        // The third limit, 256 columns, keeps the read within row even at 4 bytes per pixel.
        const int32_t columns = std::min<int32_t>({tw, x2 - x1 + 1, int32_t(sizeof row) / 4});
        if (rows < 1 || columns < 1) break;
        const Sprite* pic = animation == 0 ? ImageWindowPicture : AnimationWindowPicture;
        if (pic) ScreenPutSpriteClipped(x1 - 2, y1 - 17, pic, WidgetKeyColor);
        SelectFont(1);
        const std::string label = std::string(NumberToText(Int32At(size)).View()) + "x" +
                                  std::string(NumberToText(Int32At(size + 4)).View());
        DrawString(int16_t(x1 + 12), int16_t(y1 - 14), label, TextColor);
        // The new clip is the overlap of the preview area and the clip already in force, so a
        // partial repaint is not exceeded.
        PushClip(std::max<int32_t>(x1, ClipRect.x1), std::max<int32_t>(y1, ClipRect.y1),
                 std::min<int32_t>(x2, ClipRect.x2), std::min<int32_t>(y2, ClipRect.y2));
        for (int32_t r = 0; r < rows; ++r) {
            // The offset steps by the full row length though only the visible part is read. A
            // failed read leaves just this loop, so PopClip still runs.
            if (!ReadAt(f, 46 + r * rowBytes, row, DWORD(columns * bpp))) break;
            const uint8_t* p = row;
            DitherY = y1 + r;
            // The globals themselves are the loop variables, so they hold the pixel's own position
            // each time ActiveMakeColor is called.
            for (DitherX = x1; DitherX < x1 + columns; ++DitherX, p += bpp) {
                uint32_t c = 0;
                // The low byte comes first: bytes 10, 20, 30 hex give 302010 hex, which SplitPixel
                // reads as red 30, green 20, blue 10.
                for (int k = 0; k < bpp; ++k) c |= uint32_t(p[k]) << (8 * k);
                uint8_t red, green, blue;
                SplitPixel(c, bits, red, green, blue);
                ScreenPutPixelClipped(DitherX, DitherY, ActiveMakeColor(red, green, blue));
            }
        }
        PopClip();
    } while (false);
    CloseHandle(f);
}

// ---------------------------------------------------------------- clicks

void FileListClick(int16_t, int16_t y) {
    OpenRequested = 0;
    int e = 0;
    for (int k = 1; k <= FileListRows; ++k) {
        const int band = 4 + 12 * (k - 1);
        // Each band is 12 pixels high with no gap: the first row takes y 3 to 14, the second 15 to
        // 26. Clicks below the last entry leave e at 0.
        if (y >= band - 1 && y <= band + 10 && FileListTop + k - 1 <= FileCount) e = FileListTop + k - 1;
    }
    if (e >= 1) {
        // A second click on the selected row opens it, however long after the first; no
        // double-click time is involved.
        if (e == FileListSelected) {
            if (FileList[e].Size == -1) OpenDirectoryEntry(e);
            else OpenRequested = 1;
        } else {
            FileListSelected = int16_t(e);
            if (IsFileEntry(e)) FileDialogName = FileRealName[e].View();
        }
    }
    DrawWindow(FileDialogWindow);
}

void DeleteSelected() {
    const int i = FileListSelected;
    if (!IsFileEntry(i)) return;
    const std::string question = std::string("Are you sure you want to delete \"\x07") +
                                 std::string(FileList[i].DisplayName.View()) + "\x06\" ?";
    if (!AskYesNo(question)) return;
    // The file is deleted by its own name: the display name may differ from it.
    if (!EraseFile(JoinPath(CurrentDirectory.View(), FileRealName[i].View()))) {
        MessageBeep(MB_OK);
        return;
    }
    ReadFileList();
    // The selection keeps its index and so falls on the entry after the deleted one. If the last
    // of 10 entries goes, it moves to 9.
    FileListSelected = int16_t(std::min<int>(FileListSelected, FileCount));
    FileListTop = ClampTop(FileListTop);
    TakeName(false);
}

// One extended key; true when the dialog is to be redrawn.
bool ExtendedKey(uint8_t scan) {
    const int sel = FileListSelected;
    switch (scan) {
        case 71:   // Home
            if (sel > 1) {
                FileListSelected = 1;
                FileListTop = 1;
                FileDialogName = FileRealName[1].View();
                return true;
            }
            return false;
        case 72:   // Up
            if (sel > 1) {
                FileListSelected = int16_t(sel - 1);
                if (FileListSelected < FileListTop) FileListTop = FileListSelected;
                TakeName(false);
                return true;
            }
            return false;
        case 73:   // PgUp
            if (FileCount == 0) return false;
            // The first press goes to the top visible row; only from there does the next one turn
            // a page. PgDn mirrors this with the bottom row.
            if (sel > FileListTop) {
                FileListSelected = FileListTop;
            } else {
                FileListSelected = int16_t(std::max(1, sel - FileListRows));
                FileListTop = int16_t(std::max(1, FileListTop - FileListRows));
            }
            TakeName(true);
            return true;
        case 79:   // End
            if (sel < FileCount) {
                FileListSelected = FileCount;
                FileListTop = ClampTop(FileCount - (FileListRows - 1));
                TakeName(true);
                return true;
            }
            return false;
        case 80:   // Down
            if (sel < FileCount) {
                FileListSelected = int16_t(sel + 1);
                if (FileListSelected > FileListTop + FileListRows - 1)
                    FileListTop = int16_t(FileListSelected - (FileListRows - 1));
                TakeName(false);
                return true;
            }
            return false;
        case 81: {  // PgDn
            if (FileCount == 0) return false;
            const int bottom = FileListTop + FileListRows - 1;
            if (sel < bottom) {
                FileListSelected = int16_t(std::min<int>(bottom, FileCount));
            } else {
                FileListSelected = int16_t(std::min<int>(sel + FileListRows, FileCount));
                FileListTop = ClampTop(FileListTop + FileListRows);
            }
            TakeName(true);
            return true;
        }
        case 83:   // Delete
            DeleteSelected();
            return true;
        default: return false;
    }
}

// A letter key: the first file (not directory) whose display name starts with it.
bool LetterKey(uint8_t key) {
    for (int i = 1; i <= FileCount; ++i) {
        if (!IsFileEntry(i) || FileList[i].DisplayName.Length() == 0) continue;
        // The search starts at entry 1 each time, so repeating a letter stays on the same file.
        if (Upper(FileList[i].DisplayName.At(1)) != Upper(char(key))) continue;
        FileListSelected = int16_t(i);
        FileListTop = ClampTop(i);
        TakeName(false);
        return true;
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- interface

void ClearFileTypes() {
    FileTypeList[0] = FileTypeList[1] = 0xFF;
}

bool AddFileType(std::string_view mask, std::string_view description) {
    // To the end mark: the items are plain ones, flags and text.
    uint8_t* pos = FileTypeList;
    // Each item is two flag bytes, a length byte and the text, so 3 plus the length leads to the
    // next item. The bound makes sure the length byte can be read.
    const uint8_t* end = FileTypeList + FileTypeListSize;
    while (pos + 3 <= end && !(pos[0] == 0xFF && pos[1] == 0xFF)) pos += 3 + pos[2];
    if (pos + 2 > end) return false;
    std::string text(mask);
    text += "\t#";
    text.append(description);
    // The length is held in one byte.
    if (text.size() > 255) return false;
    return AddMenuItem(pos, text, MenuNormal, FileTypeList + FileTypeListSize);
}

ShortString FileTypeMask(int index) {
    ShortString text;
    GetMenuItemText(text, index, FileTypeList);
    const std::string_view t = text.View();
    // The mask is the part before the tab: an item "*.txt", tab, "#Text" gives "*.txt". Without a
    // tab, find returns the largest size_t and the whole text is taken.
    return ShortString(t.substr(0, std::min(t.find('\t'), t.size())));
}

std::string FileDialogPath() { return JoinPath(CurrentDirectory.View(), FileDialogName.View()); }

std::string InDialogDirectory(std::string_view name) { return JoinPath(CurrentDirectory.View(), name); }

// Sorts entries first to last, both included, with each FileList row tied to its FileRealName so
// the tables stay parallel. Equal names keep the order in which they were found.
void SortFileList(int first, int last) {
    first = std::max(first, 1);
    last = std::min<int>(last, FileCount);
    if (last <= first) return;
    struct Row { FileEntry e; ShortString real; };
    std::vector<Row> rows;
    rows.reserve(size_t(last - first + 1));
    for (int i = first; i <= last; ++i) rows.push_back({FileList[i], FileRealName[i]});
    std::stable_sort(rows.begin(), rows.end(), [](const Row& a, const Row& b) {
        return a.e.Name.View() < b.e.Name.View();
    });
    for (int i = first; i <= last; ++i) {
        FileList[i] = rows[size_t(i - first)].e;
        FileRealName[i] = rows[size_t(i - first)].real;
    }
}

void ReadFileList() {
    FileCount = 0;
    SearchInto(JoinPath(CurrentDirectory.View(), "*.*"), true);
    const int dirs = FileCount;
    // A ".." in first place is left out of the sort, so the way up stays at the top of the list.
    SortFileList(dirs > 0 && FileList[1].Name.View() == ".." ? 2 : 1, dirs);
    ShortString mask = FileTypeMask(FileTypeIndex);
    if (mask.Length() == 0) mask = "*.*";
    SearchInto(JoinPath(CurrentDirectory.View(), mask.View()), false);
    SortFileList(dirs + 1, FileCount);
    // The highest top row for the scroll bar. It drops below 1 when the list is shorter than the
    // visible rows.
    FileScrollMaximum = int16_t(FileCount - (FileListRows - 1));
}

void RunFileDialog(std::string_view title) {
    OpenRequested = 0;
    BuildDriveList();
    // A directory that is gone (a stale setting) gives way to the process's own.
    if (CurrentDirectory.Length() == 0 || !IsDirectory(std::string(CurrentDirectory.View())))
        CurrentDirectory = NormalDirectory(ProcessDirectory());
    else
        CurrentDirectory = NormalDirectory(CurrentDirectory.View());
    DriveIndex = 1;
    // Counting down makes the first matching item win. With no match DriveIndex stays 1, and the
    // first paint moves to that drive.
    for (int i = DriveItemCount(); i >= 1; --i)
        if (DriveLetters[i] == Upper(CurrentDirectory.At(1))) DriveIndex = int16_t(i);
    const int types = CountMenuItems(FileTypeList);
    if (FileTypeIndex < 1 || FileTypeIndex > std::max(types, 1)) FileTypeIndex = 1;
    FileListTop = 1;
    // Set equal before the first paint, so DrawFileList does not take the initial type for a
    // change.
    PreviousFileType = FileTypeIndex;

    uint16_t n = AddWindow(70, 50, 290, 270, title, FloatingTool);
    if (n == 0) {
        FileDialogName = "";
        return;
    }
    // Must be set before any click is handled, because FileListClick redraws through it.
    FileDialogWindow = n;
    EmptyFrameText = "";
    BeginControlList();
    AddPushButton(150, 5, 210, 22, "OK", CtlBold);
    AddPushButton(150, 25, 210, 42, "Cancel", 0);
    AddLabel(5, 9, "Name:", TextColor, 0);
    AddEditField(40, 5, 145, 22, FileDialogName, 0);
    // The paint area reaches 15 pixels below the click area; the path is drawn in that strip,
    // where clicks do not reach the list.
    AddPaintArea(5, 25, 130, 153, DrawFileList);
    AddClickArea(5, 25, 130, 138, FileListClick);
    AddScrollBar(132, 25, 145, 138, &FileListTop, 1, &FileScrollMaximum);
    AddDropDown(5, 158, 210, 175, DriveList, &DriveIndex);
    AddDropDown(5, 177, 210, 194, FileTypeList, &FileTypeIndex);
    AddEditField(151, 95, 209, 138, EmptyFrameText, CtlDisabled);
    AddPaintArea(153, 97, 207, 136, ImageFilePreview);
    EndControlList(n);
    ReadFileList();
    FileListSelected = 0;
    DrawWindow(n);

    bool ok = false;
    bool pendingClick = false;   // a press the key check's poll handed on
    for (;;) {
        // The window can disappear while other code runs from IdleHook, so it is checked on every
        // round before its controls are used.
        if (!WindowTable[n].InUse) break;
        IdleWorkDone = 0;
        IdleHook();
        bool busy = false;
        if (std::exchange(pendingClick, false) || MouseClicked(LeftButton)) {
            busy = true;
            const uint16_t at = WindowAtPoint(int16_t(MouseX), int16_t(MouseY));
            if (at == n) {
                // Cleared first, so that a value found after the call comes from this click.
                ModalResult = 0;
                HandleWindowClick(n);
                if (ModalResult == 1 || OpenRequested) {
                    OpenRequested = 0;
                    // OK on a name that is a directory browses into it and keeps the dialog open.
                    if (!EnterTypedDirectory()) {
                        ok = true;
                        break;
                    }
                    DrawWindow(n);
                } else if (ModalResult == 2 || ModalResult == 255) {
                    break;
                }
            } else if (at != 0 && IsToolWindow(at)) {
                HandleWindowClick(at);
                // Other tool windows stay usable, but a result set by one of them must not end
                // this dialog.
                ModalResult = 0;
            }
        }
        const bool keyWaits = KeyPressed() != 0;
        pendingClick = MouseClickedNow(LeftButton);
        if (keyWaits) {
            busy = true;
            const uint8_t k = ReadKey();
            // A zero announces an extended key, whose scan code comes with the next ReadKey.
            if (k == 0) {
                if (ExtendedKey(ReadKey())) DrawWindow(n);
            } else if (k == 13) {
                // A selected directory takes precedence over whatever the name field holds.
                if (FileListSelected >= 1 && FileListSelected <= FileCount && FileList[FileListSelected].Size == -1) {
                    OpenDirectoryEntry(FileListSelected);
                    DrawWindow(n);
                } else if (EnterTypedDirectory()) {
                    DrawWindow(n);
                } else {
                    ok = true;
                    break;
                }
            } else if (k == 27) {
                break;
            } else if (LetterKey(k)) {
                DrawWindow(n);
            }
        }
        // Rests only on rounds without input, so waiting keys and clicks are handled without
        // delay.
        if (!busy) IdlePause();
    }
    // Every exit other than a confirmed choice clears the name, which is how the caller recognises
    // a cancelled dialog.
    if (!ok) FileDialogName = "";
    FileDialogWindow = 0;
    if (WindowTable[n].InUse) RemoveWindow(n);
}
