/*
 * Shows one page of the help file in its own window. ShowHelpPage opens the window if needed,
 * finds the page by key, reads its records into Content and has ValidateContent check them before
 * RenderHelpPage draws text and pictures into a new bitmap. HelpPageBlock is replaced for good
 * only after drawing succeeds, and FitWindowToPage then resizes and redraws the window.
 * PaintHelpPage later copies that bitmap to the screen without touching the file. Directory,
 * Content, ContentLength, PictureArea and RenderFile are shared working state of one load, so they
 * may change while the old bitmap stays on view.
 */
#include "shell/help/help.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "gui/ctrl.h"
#include "gui/display.h"
#include "gui/font.h"
#include "gui/msgbox.h"
#include "gui/widget.h"
#include "gui/window.h"
#include "gui/winsvc.h"
#include "image/slots.h"
#include "shell/startup.h"
#include "win32/win32.h"

// Zero means no window is open, which makes ShowHelpPage create one.
uint16_t HelpWindow = 0;
// Position in the directory counted from 1; 0 means no page has been loaded, and PaintHelpPage
// then draws nothing.
int16_t HelpPageIndex = 0;
// Pixels row by row from the top without padding, HelpPageWidth * BytesPerPixel bytes to a row.
// The handle is 0 for a page with a zero side, and the fill, pixel and paint functions return
// early on it.
BlockHandle HelpPageBlock = 0;
int32_t HelpPageWidth = 0, HelpPageHeight = 0;
const char* HelpFileName = "VEXAL.HLP";

namespace {

constexpr const char* IoErrorText = "Help(): IO-Error";
constexpr const char* NotFoundText = "Help(): Requested page not found";

// The open help file: every read is checked against its size first.
struct HelpFile {
    HANDLE handle = INVALID_HANDLE_VALUE;
    int64_t size = 0;

    // Tries HelpFileName as it stands, then behind ProgramDirectory unless the name starts with a
    // backslash or holds a colon. The two strings are joined directly, so ProgramDirectory has to
    // end with its separator.
    bool Open() {
        handle = CreateFileA(HelpFileName, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
        // An editor started from another folder still finds the file beside itself.
        if (handle == INVALID_HANDLE_VALUE && ProgramDirectory.Length() > 0 && HelpFileName[0] != '\\' &&
            std::strchr(HelpFileName, ':') == nullptr) {
            const std::string beside = ProgramDirectory.Str() + HelpFileName;
            handle = CreateFileA(beside.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
        }
        if (handle == INVALID_HANDLE_VALUE) return false;
        // A failed size query also counts as not opened; the destructor still closes the handle.
        size = FileSize64(handle);
        return size >= 0;
    }
    // All or nothing: a range that leaves the file or a short read gives false, and callers must
    // then ignore dest.
    bool Read(int64_t offset, void* dest, int64_t count) {
        // The sum is made in 64 bits, so large offsets from the file can't wrap past the test. The
        // last limit is there because SetFilePointer gets a 32-bit signed distance without a high
        // part.
        if (offset < 0 || count < 0 || offset + count > size || offset > 0x7FFFFFFF) return false;
        // Reached for an empty directory, an empty page or a picture of width 0.
        if (count == 0) return true;
        if (SetFilePointer(handle, LONG(offset), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
        DWORD done = 0;
        return ReadFile(handle, dest, DWORD(count), &done, nullptr) && int64_t(done) == count;
    }
    ~HelpFile() {
        if (handle != INVALID_HANDLE_VALUE) CloseHandle(handle);
    }
};

// The page being built: its content, the picture area and the file they come from.
HelpDirectoryEntry Directory[HelpMaxPages];
uint8_t Content[HelpContentSize];
int32_t ContentLength = 0;
int64_t PictureArea = 0;
// Set only while ShowHelpPage renders, as it points to that function's local file. RenderHelpPage
// clears it to report a failed picture.
HelpFile* RenderFile = nullptr;

// Built byte by byte with the low byte first, so p needs no alignment.
uint16_t Word(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Long(const uint8_t* p) { return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24); }

// One record of the content, its fields read; false when it runs past the end.
struct Record {
    uint8_t type = 0;
    int32_t x = 0, y = 0, number = 0;
    std::vector<std::string> lines;       // text: decoded lines
    // ParseRecord sets this at least one byte past the record's start, which is what ends the
    // loops over Content.
    int32_t next = 0;                     // offset after the record
};

// Reads a length byte and that many nibble-swapped bytes, then moves at behind them. The length
// itself is stored plain. On failure at stays where it was.
bool ReadStored(int32_t& at, std::string& out) {
    if (at >= ContentLength) return false;
    const int n = Content[at];
    if (at + 1 + n > ContentLength) return false;
    out.clear();
    for (int i = 0; i < n; ++i) out += char(SwapNibbles(Content[at + 1 + i]));
    at += 1 + n;
    return true;
}

// Parses the record at offset at; any other byte is a record of one byte, skipped.
bool ParseRecord(int32_t at, Record& r) {
    r = Record{};
    r.type = Content[at];
    int32_t p = at + 1;
    auto field = [&](int32_t& v) {
        if (p + 2 > ContentLength) return false;
        // Only values 0 to 255 come out, for positions as well as picture numbers.
        v = Content[p];                   // the low byte of each 16-bit field
        p += 2;
        return true;
    };
    int32_t unused = 0;
    switch (r.type) {
    case HelpPictureRecord:
        if (!field(r.x) || !field(r.y) || !field(r.number)) return false;
        break;
    case HelpTextRecord:
        if (!field(r.x) || !field(r.y) || !field(unused) || !field(unused)) return false;
        for (;;) {
            if (p >= ContentLength) return false;
            // A plain zero where a length byte would stand ends the list, so a record can't hold
            // an empty line. A zero inside a line is no end mark, since ReadStored consumes it by
            // count.
            if (Content[p] == 0) {
                ++p;
                break;
            }
            std::string line;
            if (!ReadStored(p, line)) return false;
            r.lines.push_back(line);
        }
        break;
    default: break;
    }
    r.next = p;
    return true;
}

// Finds picture number n of the area: its offset and sides; false when the
// area does not hold it whole.
bool FindPicture(HelpFile& f, int32_t n, int64_t& offset, int32_t& w, int32_t& h) {
    if (n < 1) return false;
    int64_t at = PictureArea;
    // Pictures have no index, so the search walks from the first one, numbered 1. Each takes 4
    // bytes of sides, the palette and one byte per pixel: a 10 by 5 picture is 4 + HelpPaletteSize
    // + 50 bytes long. Every step moves on by more than the sides, so a number that is too high
    // ends in a failed read.
    for (int32_t k = 1;; ++k) {
        uint8_t side[4];
        if (!f.Read(at, side, 4)) return false;
        w = Word(side);
        h = Word(side + 2);
        const int64_t bytes = 4 + HelpPaletteSize + int64_t(w) * h;
        if (at + bytes > f.size) return false;
        if (k == n) {
            offset = at;
            return true;
        }
        at += bytes;
    }
}

// Every record of the content parses and every picture it names lies whole in the file.
bool ValidateContent(HelpFile& f) {
    // Runs before the shown bitmap is replaced, so a bad record or picture number is found while
    // nothing has to be undone.
    for (int32_t at = 0; at < ContentLength;) {
        Record r;
        if (!ParseRecord(at, r)) return false;
        if (r.type == HelpPictureRecord) {
            int64_t offset;
            int32_t w, h;
            if (!FindPicture(f, r.number, offset, w, h)) return false;
        }
        at = r.next;
    }
    return true;
}

// Draws one picture of the area at (x, y); false when a read fails.
bool DrawHelpPicture(HelpFile& f, int32_t x, int32_t y, int32_t number) {
    int64_t offset;
    int32_t w, h;
    if (!FindPicture(f, number, offset, w, h)) return false;
    uint8_t palette[HelpPaletteSize];
    if (!f.Read(offset + 4, palette, HelpPaletteSize)) return false;
    std::vector<uint8_t> row(static_cast<size_t>(w));
    for (int32_t r = 0; r < h; ++r) {
        // Parts beyond the bottom or right edge of the page are cut off, and rows below it aren't
        // even read.
        if (y + r >= HelpPageHeight) break;
        if (!f.Read(offset + 4 + HelpPaletteSize + int64_t(r) * w, row.data(), w)) return false;
        for (int32_t c = 0; c < w; ++c) {
            if (x + c >= HelpPageWidth) break;
            const uint8_t* e = palette + 3 * row[size_t(c)];
            DitherX = c;
            DitherY = r;
            // Palette parts are scaled by 4, so 63 becomes 252. The dither position counts from
            // the picture's corner, not the page's.
            PutHelpPixel(x + c, y + r, ActiveMakeColor(uint8_t(e[0] * 4), uint8_t(e[1] * 4), uint8_t(e[2] * 4)));
        }
    }
    return true;
}

// Sets the help window's rectangle for the page and repaints what it covered before.
void FitWindowToPage(const HelpDirectoryEntry& e, const std::string& title) {
    WindowRecord& w = WindowTable[HelpWindow];
    w.Title = "\x07Vexalon Help\x06 - " + title.substr(0, 32);
    const int32_t ox1 = w.X1, oy1 = w.Y1, ox2 = w.X2, oy2 = w.Y2;
    // A page of width 0 keeps the window's present size. Otherwise the extra 6 and 30 leave room
    // for the borders and, above the page, the button row.
    if (e.width != 0) {
        int32_t x1 = w.X1, y1 = w.Y1, x2 = w.X1 + e.width + 6, y2 = w.Y1 + e.height + 30;
        ClampToDesktop(x1, y1, x2, y2);
        w.X1 = x1, w.Y1 = y1, w.X2 = x2, w.Y2 = y2;
    }
    // These copies also give std::min and std::max ordinary variables to refer to.
    const int32_t nx1 = w.X1, ny1 = w.Y1, nx2 = w.X2, ny2 = w.Y2;   // the record is packed
    if (nx1 == ox1 && ny1 == oy1 && nx2 == ox2 && ny2 == oy2) {
        DrawWindow(HelpWindow);
    } else {
        // A window that shrank or moved leaves nothing behind.
        RedrawScreenRect(std::min(ox1, nx1), std::min(oy1, ny1), std::max(ox2, nx2), std::max(oy2, ny2));
    }
}

// Leaves HelpWindow at 0 when no window could be added. The first drawing shows an empty paint
// area, because HelpPageIndex is still 0.
void OpenHelpWindow() {
    int16_t x1, y1, x2, y2;
    PlaceDialog(250, 300, x1, y1, x2, y2);
    HelpWindow = AddWindow(x1, y1, x2, y2, "\x07Vexalon Help\x06", CloseBox | MinimizeBox);
    if (HelpWindow == 0) return;
    WindowTable[HelpWindow].CloseHandler = CloseHelpWindow;
    // The page bitmap belongs to the window, also while no image is open.
    KeepBlockFromSweep(&HelpPageBlock);
    BeginControlList();
    AddPushButton(3, 3, 53, 20, "Index", CtlDisabled);
    AddPushButton(56, 3, 106, 20, "Find", CtlDisabled);
    AddPushButton(109, 3, 159, 20, "Back", CtlDisabled);
    AddPushButton(162, 3, 212, 20, "Print", CtlDisabled);
    AddPaintArea(1, 25, -2, -2, PaintHelpPage);
    EndControlList(HelpWindow);
    DrawWindow(HelpWindow);
}

}  // namespace

// Swaps the two halves of a byte: 0x14 becomes 0x41, the letter A. Applying it twice gives the
// byte back.
uint8_t SwapNibbles(uint8_t b) { return uint8_t(((b << 4) | (b >> 4)) & 255); }

// The first byte is the length, cut to capacity so that a damaged length can't read past the
// field.
std::string DecodeHelpString(const uint8_t* stored, int capacity) {
    const int n = std::min<int>(stored[0], capacity);
    std::string s;
    for (int i = 1; i <= n; ++i) s += char(SwapNibbles(stored[i]));
    return s;
}

void ShowHelpPage(std::string_view key) {
    if (HelpWindow == 0) OpenHelpWindow();
    // An empty key just opens the window.
    if (HelpWindow == 0 || key.empty()) return;

    HelpFile f;
    if (!f.Open()) {
        ShowMessage(IoErrorText);
        return;
    }
    // Header and directory: every count and offset is checked against the
    // file before it is used; a damaged file leaves the page shown as it is.
    uint8_t header[HelpHeaderSize];
    if (!f.Read(0, header, HelpHeaderSize)) {
        ShowMessage(IoErrorText);
        return;
    }
    const int16_t count = int16_t(Word(header + 18));
    const int64_t base = Long(header + 20);
    PictureArea = Long(header + 24);
    // Entries are read straight into the array, so HelpDirectoryEntry must match the file's layout
    // byte for byte, and count must be limited before the read.
    if (count < 0 || count > HelpMaxPages ||
        !f.Read(HelpHeaderSize, Directory, int64_t(count) * int64_t(sizeof(HelpDirectoryEntry)))) {
        ShowMessage(IoErrorText);
        return;
    }
    int found = 0;
    std::string title;
    // The search doesn't stop at a match, so the last of several equal keys wins. Stored keys
    // decode to at most 8 characters, so a longer key is never found.
    for (int i = 1; i <= count; ++i) {
        if (DecodeHelpString(Directory[i - 1].key, 8) == key) {
            found = i;
            title = DecodeHelpString(Directory[i - 1].title, 32);
        }
    }
    if (found == 0) {
        ShowMessage(NotFoundText);
        return;
    }
    const HelpDirectoryEntry e = Directory[found - 1];
    // contentSize must fit Content before the read, and the side limits bound the 32-bit size
    // calculated for the bitmap below.
    if (e.contentSize > uint32_t(HelpContentSize) || e.width > HelpMaxPageSide || e.height > HelpMaxPageSide ||
        !f.Read(base + int64_t(e.contentOffset), Content, e.contentSize)) {
        ShowMessage(IoErrorText);
        return;
    }
    ContentLength = int32_t(e.contentSize);
    if (!ValidateContent(f)) {
        ShowMessage(IoErrorText);
        return;
    }

    // Build the new bitmap beside the old one, so a failure keeps the old page.
    const BlockHandle previous = HelpPageBlock;
    const int32_t previousW = HelpPageWidth, previousH = HelpPageHeight;
    const int32_t bytes = int32_t(e.width) * e.height * BytesPerPixel;
    BlockHandle fresh = 0;
    if (bytes > 0) AllocBlock(fresh, bytes);
    // The drawing functions work on these globals, so the new page is put in place first and the
    // old values are restored if rendering fails.
    HelpPageBlock = fresh;
    HelpPageWidth = e.width;
    HelpPageHeight = e.height;
    FillHelpPage(e.background[0], e.background[1], e.background[2]);
    RenderFile = &f;
    RenderHelpPage();
    const bool ok = RenderFile != nullptr;
    RenderFile = nullptr;
    if (!ok) {
        if (fresh != 0) FreeBlock(fresh);
        HelpPageBlock = previous;
        HelpPageWidth = previousW;
        HelpPageHeight = previousH;
        ShowMessage(IoErrorText);
        return;
    }
    if (previous != 0) {
        BlockHandle old = previous;
        FreeBlock(old);
    }
    // Must be set before the window is redrawn, or PaintHelpPage would skip a first page.
    HelpPageIndex = int16_t(found);
    FitWindowToPage(e, title);
}

void FillHelpPage(uint8_t red, uint8_t green, uint8_t blue) {
    if (HelpPageBlock == 0) return;
    std::vector<uint8_t> row(size_t(HelpPageWidth) * BytesPerPixel);
    for (int32_t y = 0; y < HelpPageHeight; ++y) {
        DitherY = y;
        for (int32_t x = 0; x < HelpPageWidth; ++x) {
            DitherX = x;
            // Asked anew for each pixel, after the dither position is set, so the result may vary
            // across the background.
            const uint32_t c = ActiveMakeColor(red, green, blue);
            std::memcpy(row.data() + size_t(x) * BytesPerPixel, &c, BytesPerPixel);
        }
        WriteBlock(row.data(), int32_t(row.size()), HelpPageBlock, y * int32_t(row.size()));
    }
}

// Drops points outside the page, so text and accent marks may reach over its edges. On a page 200
// wide with 4 bytes per pixel, (5, 2) lands at (2 * 200 + 5) * 4 = 1620.
void PutHelpPixel(int32_t x, int32_t y, uint32_t color) {
    if (HelpPageBlock == 0 || x < 0 || y < 0 || x >= HelpPageWidth || y >= HelpPageHeight) return;
    WriteBlock(&color, BytesPerPixel, HelpPageBlock, (y * HelpPageWidth + x) * BytesPerPixel);
}

// Walks the bytes with a pen that starts at x. Bytes 6 and 7 change the font, and the choice lasts
// into later lines and records until changed again.
void DrawHelpText(int32_t x, int32_t y, std::string_view text) {
    // The accent marks of bytes 0..4, as offsets from the previous letter's centre.
    struct Mark { int count; int8_t px[4][2]; };
    static const Mark marks[5] = {
        {4, {{0, -2}, {-1, -1}, {1, -1}, {0, 0}}}, {2, {{1, -1}, {0, 0}}},
        {3, {{-1, -1}, {0, 0}, {1, -1}}},          {2, {{-1, -1}, {1, -1}}},
        {3, {{-1, 0}, {0, -1}, {1, 0}}}};
    // Text wholly above or below the page is still walked, because its font changes affect what
    // follows.
    const bool visible = !(y > HelpPageHeight - 1 || y + TextLineHeight < 0);
    int32_t pen = x, prevX = 0, prevW = 0;
    bool havePrevious = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const uint8_t b = uint8_t(text[i]);
        if (b <= 4) {
            // A mark goes over the last letter drawn and leaves the pen alone; before any letter
            // it is ignored. For a letter at 40 of width 7 the centre is 43, so an offset of -1
            // gives 42.
            if (havePrevious && visible)
                for (int p = 0; p < marks[b].count; ++p)
                    PutHelpPixel(prevX + prevW / 2 + marks[b].px[p][0], y + marks[b].px[p][1], 0);
        } else if (b == 6) {
            SelectFont(1);
        } else if (b == 7) {
            SelectFont(2);
        } else if (b == 9) {
            // The next byte is a distance from the line's start, not from the pen, and is consumed
            // here so it isn't taken for a character. A tab that ends the line does nothing.
            if (i + 1 < text.size()) pen = x + uint8_t(text[++i]);
        } else if (b != 5 && GlyphUsable(b)) {
            const GlyphEntry& g = CurrentFont.glyph[b];
            if (visible)
                for (int32_t r = 0; r < g.height; ++r)
                    for (int32_t c = 0; c < g.width; ++c)
                        if (GlyphInk(b, c, r)) PutHelpPixel(pen + c, y + r, 0);
            prevX = pen;
            prevW = g.width;
            havePrevious = true;
            pen += g.width + 1;
        } else {
            // Byte 5 and bytes without a usable glyph just leave a gap of 2 pixels.
            pen += 2;
        }
    }
}

void RenderHelpPage() {
    SelectFont(1);
    for (int32_t at = 0; at < ContentLength;) {
        Record r;
        if (!ParseRecord(at, r)) break;   // cannot happen: the content was checked
        if (r.type == HelpTextRecord) {
            // Lines stand 12 pixels apart: with y at 20 the third begins at 44.
            for (size_t k = 0; k < r.lines.size(); ++k) DrawHelpText(r.x, r.y + 12 * int32_t(k), r.lines[k]);
        } else if (r.type == HelpPictureRecord) {
            if (!RenderFile || !DrawHelpPicture(*RenderFile, r.x, r.y, r.number)) {
                RenderFile = nullptr;     // tells ShowHelpPage that the page is incomplete
                break;
            }
        }
        at = r.next;
    }
    SelectFont(1);
}

void PaintHelpPage(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (HelpPageIndex == 0) return;
    DrawSunkenField(x1, y1, x2, y2);
    if (HelpPageBlock == 0) return;
    // The field's border takes 2 pixels on each side. With x1 = 10 and x2 = 215 there is room for
    // 202 columns, and a page 200 wide uses 200.
    const int32_t w = std::min<int32_t>((x2 - 2) - (x1 + 2) + 1, HelpPageWidth);
    if (w <= 0) return;
    std::vector<uint8_t> row(size_t(w) * BytesPerPixel);
    for (int32_t y = y1 + 2, pageRow = 0; y <= y2 - 2 && pageRow < HelpPageHeight; ++y, ++pageRow) {
        // The offset steps by the full page width although only the w visible columns are read.
        if (!ReadBlock(HelpPageBlock, pageRow * HelpPageWidth * BytesPerPixel, row.data(), int32_t(row.size())))
            break;
        if (y < ClipRect.y1 || y > ClipRect.y2) continue;
        for (int32_t c = 0; c < w; ++c) {
            const int32_t x = x1 + 2 + c;
            if (x < ClipRect.x1 || x > ClipRect.x2) continue;
            uint32_t color = 0;
            std::memcpy(&color, row.data() + size_t(c) * BytesPerPixel, BytesPerPixel);
            ScreenPutPixel(x, y, color);
        }
    }
}

void CloseHelpWindow() {
    RemoveWindow(HelpWindow);
    if (HelpPageBlock != 0) FreeBlock(HelpPageBlock);
    KeepBlockFromSweep(&HelpPageBlock, false);
    // Back to the state without a page, so a window opened again stays empty until a page loads.
    HelpPageIndex = 0;
    HelpPageWidth = HelpPageHeight = 0;
}
