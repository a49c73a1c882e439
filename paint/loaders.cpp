// Brush, pattern and font-name loaders, and the brush preview painter.
#include "paint/loaders.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>
#include "gui/display.h"
#include "gui/font.h"
#include "gui/msgbox.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/vg.h"
#include "gui/winsvc.h"
#include "image/blendtab.h"
#include "paint/textfile.h"
#include "paint/toolopts.h"
#include "win32/win32.h"

// Loads brushes, patterns and font names into fixed tables of heap records counted from 1, and
// paints brush previews from the brush table. Each loader first empties its table, then appends
// the entries that read correctly, so a damaged file costs one entry and not the whole list.
// Brushes keep the order of their list file, while patterns and fonts are sorted by name. Brush
// coverage is read in full at once; a pattern gets its preview and a file offset, and its full
// pixels are read later by index. The active brush and pattern are indexes into these tables and
// are clamped after each load.
ShortString Brushes, Patterns;
int16_t ActiveBrush = 1, ActivePattern = 0;
BrushRecord* BrushList[MaxBrushes + 1] = {};
int32_t BrushCount = 0;
PatternRecord* PatternList[MaxPatterns + 1] = {};
int32_t PatternCount = 0;
// Runs parallel to PatternList: entry i names the file behind record i, so both must be reordered
// together.
ShortString PatternFileName[MaxPatterns + 1];
FontRecord* FontList[MaxFonts + 1] = {};
int32_t FontCount = 0;
// Optional hook that fills brush 1. It has to be set before LoadBrushes runs; when null, slot 1
// keeps a default record.
void (*CustomBrushGenerator)(BrushRecord& brush) = nullptr;

namespace {

constexpr size_t MaxBrushInfBytes = 1 << 20;   // a list of 63 brushes is a few kilobytes

// An open file closed on every path out.
struct File {
    HANDLE h = INVALID_HANDLE_VALUE;
    explicit File(const std::string& path)
        : h(CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
                        nullptr)) {}
    ~File() {
        if (h != INVALID_HANDLE_VALUE) CloseHandle(h);
    }
    bool Open() const { return h != INVALID_HANDLE_VALUE; }
    int64_t Size() const { return FileSize64(h); }
    bool Seek(int64_t at) const { return at >= 0 && SetFilePointer(h, LONG(at), nullptr, FILE_BEGIN) == DWORD(at); }
    // A short read counts as failure, so callers never go on with a partly filled buffer. Zero
    // bytes succeed without touching the file, which lets a pattern have an empty name.
    bool Read(void* buffer, size_t n) const {
        DWORD done = 0;
        return n == 0 || (ReadFile(h, buffer, DWORD(n), &done, nullptr) && done == n);
    }
    bool ReadInt32(int32_t& v) const {
        uint8_t b[4];
        if (!Read(b, 4)) return false;
        // Assembled byte by byte as little-endian; the casts to unsigned keep the shift by 24 out
        // of the sign bit.
        v = int32_t(uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24);
        return true;
    }
};

template <int N>
bool NameAfter(const PStr<N>& a, const PStr<N>& b) {
    // Byte order over the common length, then the longer name goes last: "Oak" comes before "Oak
    // 2", and "Zinc" before "ash" because capitals have lower codes. Equal names give false, so
    // sorting leaves them in place.
    const int n = std::min(a.Length(), b.Length());
    const int c = std::memcmp(a.ch, b.ch, size_t(n));
    return c > 0 || (c == 0 && a.Length() > b.Length());
}

bool SideInRange(int32_t v, int32_t max) { return v >= 1 && v <= max; }

std::string PatternsDirectory() { return Patterns.Str() + "\\"; }

}  // namespace

// ---------------------------------------------------------------- brushes

BrushFileResult ReadBrushFile(const std::string& path, BrushRecord& brush) {
    File f(path);
    if (!f.Open() || !f.Seek(12)) return BrushFileResult::Unreadable;
    int32_t w, h;
    if (!f.ReadInt32(w) || !f.ReadInt32(h) || w < 1 || h < 1) return BrushFileResult::Unreadable;
    // Sides below 2^31 each: the product fits in 64 bits.
    const int64_t bytes = int64_t(w) * h;
    // Checked before the side limit, so TooLarge is reported only for a file that really holds its
    // pixels; a garbage header usually ends here as Unreadable.
    if (f.Size() < 20 + bytes) return BrushFileResult::Unreadable;
    if (w > MaxBrushSide || h > MaxBrushSide) return BrushFileResult::TooLarge;
    uint8_t* coverage = static_cast<uint8_t*>(std::malloc(size_t(bytes)));
    if (!f.Read(coverage, size_t(bytes))) {
        std::free(coverage);
        return BrushFileResult::Unreadable;
    }
    brush.Width = w;
    brush.Height = h;
    brush.Coverage = coverage;
    return BrushFileResult::Read;
}

void FreeBrushes() {
    // Walks all slots rather than BrushCount, so it works whatever the count says. Coverage came
    // from malloc and needs free, while the record came from new and needs delete.
    for (int i = 1; i <= MaxBrushes; ++i) {
        if (BrushList[i]) std::free(BrushList[i]->Coverage);
        delete BrushList[i];
        BrushList[i] = nullptr;
    }
    BrushCount = 0;
}

void LoadBrushes() {
    KeepLastError keep;
    SetStatusText("Brushes...");
    FreeBrushes();
    // Slot 1 is taken before the list is read, so files start at slot 2 and BrushCount is at least
    // 1 even if BRUSH.INF is absent.
    BrushCount = 1;
    BrushList[1] = new BrushRecord;
    if (CustomBrushGenerator) CustomBrushGenerator(*BrushList[1]);
    std::vector<std::string> lines;
    int tooLarge = 0;                         // whole brush files over the side limit
    std::string firstTooLarge;
    if (ReadTextLines(Brushes.Str() + "BRUSH.INF", MaxBrushInfBytes, lines)) {
        for (const std::string& line : lines) {
            if (line.empty() || line[0] == ';' || line[0] == '[') continue;
            if (BrushCount >= MaxBrushes) break;
            // A line is "name;file" or just "file". "Soft;soft.dat" gives the name "Soft" and the
            // file "soft.dat"; without a semicolon the name stays empty.
            const size_t semi = line.find(';');
            const std::string name = semi == std::string::npos ? std::string() : line.substr(0, semi);
            const std::string file = semi == std::string::npos ? line : line.substr(semi + 1);
            // A brush file lives in the brushes directory itself.
            if (file.empty() || NamesOtherDirectory(file)) continue;
            BrushRecord b;
            const BrushFileResult read = ReadBrushFile(Brushes.Str() + file, b);
            if (read == BrushFileResult::TooLarge) {
                // Only the first name is kept, cut to 32 characters; the rest are counted, so the
                // user gets one message after the loop instead of one per brush.
                if (tooLarge++ == 0) firstTooLarge = (name.empty() ? file : name).substr(0, 32);
                continue;
            }
            if (read != BrushFileResult::Read) continue;
            b.Name = name;
            // The copy takes over the Coverage pointer; b has no further use for it, and
            // FreeBrushes releases it.
            BrushList[++BrushCount] = new BrushRecord(b);
        }
    }
    ResetStatusText();
    if (tooLarge > 0) {
        const std::string limit = std::to_string(MaxBrushSide);
        const std::string which = tooLarge == 1 ? "The brush \"" + firstTooLarge + "\" was"
                                                : std::to_string(tooLarge) + " brushes, \"" + firstTooLarge +
                                                      "\" the first, were";
        ShowMessage(which + " not loaded:;a brush can have at most " + limit + " x " + limit + " pixels.");
    }
    // An index saved with a longer list falls back to the last brush: 12 with 5 loaded becomes 5.
    ActiveBrush = int16_t(std::clamp<int32_t>(ActiveBrush, 1, BrushCount));
    // How the shape tools draw: brush, brush effect or spray.
    ObjectDrawWith = int16_t(std::clamp<int>(ObjectDrawWith, 1, 3));
}

// ---------------------------------------------------------------- patterns

bool ReadPatternFile(const std::string& path, PatternRecord& p) {
    File f(path);
    if (!f.Open() || !f.Seek(4)) return false;
    int32_t pw, ph, w, h;
    if (!f.ReadInt32(pw) || !f.ReadInt32(ph) || !f.ReadInt32(w) || !f.ReadInt32(h)) return false;
    // Sides are checked before anything is allocated from them.
    if (!SideInRange(w, MaxPatternSide) || !SideInRange(h, MaxPatternSide) || !SideInRange(pw, MaxPatternSide) ||
        !SideInRange(ph, MaxPatternSide))
        return false;
    uint8_t n;
    // The length is a single byte, at most 255, so the name fits without a check.
    char name[256];
    if (!f.Read(&n, 1) || !f.Read(name, n)) return false;
    const int64_t previewBytes = int64_t(pw) * ph * 3;
    if (f.Size() < 21 + n + previewBytes) return false;
    uint8_t* preview = static_cast<uint8_t*>(std::malloc(size_t(previewBytes)));
    if (!f.Read(preview, size_t(previewBytes))) {
        std::free(preview);
        return false;
    }
    p = PatternRecord{};
    p.Name = std::string_view(name, n);
    // Where the full pixels start: a 5-byte name and a 32 x 32 preview give 21 + 5 + 3072 = 3098.
    p.Offset = int32_t(21 + n + previewBytes);
    p.Width = w, p.Height = h;
    p.PreviewWidth = pw, p.PreviewHeight = ph;
    p.Pixels = nullptr;
    p.Preview = preview;
    return true;
}

PatternRecord* ActivePatternRecord() {
    return ActivePattern >= 1 && ActivePattern <= PatternCount ? PatternList[ActivePattern] : nullptr;
}

std::string PatternPath(int index) { return PatternsDirectory() + PatternFileName[index].Str(); }

// Returns a new malloc'ed buffer that the caller owns, or null for an index outside the list.
uint8_t* ReadPatternPixels(int index, uint8_t fill) {
    if (index < 1 || index > PatternCount) return nullptr;
    const PatternRecord& p = *PatternList[index];
    const size_t bytes = size_t(p.Width) * size_t(p.Height) * 3;
    uint8_t* pixels = static_cast<uint8_t*>(std::malloc(bytes));
    File f(PatternPath(index));
    // Any failure overwrites the whole buffer, including a partial read, so a missing or cut-off
    // file yields an even grey of the given level.
    if (!f.Open() || !f.Seek(p.Offset) || !f.Read(pixels, bytes)) std::memset(pixels, fill, bytes);
    return pixels;
}

void FreePatterns() {
    for (int i = 1; i <= MaxPatterns; ++i) {
        if (PatternList[i]) {
            std::free(PatternList[i]->Pixels);
            std::free(PatternList[i]->Preview);
        }
        delete PatternList[i];
        PatternList[i] = nullptr;
        PatternFileName[i] = "";
    }
    PatternCount = 0;
}

void LoadPatterns() {
    KeepLastError keep;
    SetStatusText("Patterns...");
    FreePatterns();
    const std::string mask = PatternsDirectory() + "*.ptx";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(mask.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // In a do-while, continue still evaluates the FindNextFileA condition, so skipped
            // entries advance the search; once the table is full the remaining files are merely
            // passed over.
            if (PatternCount >= MaxPatterns) continue;
            PatternRecord p;
            if (!ReadPatternFile(PatternsDirectory() + data.cFileName, p)) continue;
            p.FileName = data.cFileName;
            PatternList[++PatternCount] = new PatternRecord(p);
            PatternFileName[PatternCount] = data.cFileName;
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // Bubble sort with as many passes as entries, enough for any starting order. It swaps record
    // contents, not pointers, and moves the file name along so that PatternPath still finds the
    // right file.
    for (int pass = 1; pass <= PatternCount; ++pass)
        for (int i = 1; i < PatternCount; ++i)
            if (NameAfter(PatternList[i]->Name, PatternList[i + 1]->Name)) {
                std::swap(*PatternList[i], *PatternList[i + 1]);
                std::swap(PatternFileName[i], PatternFileName[i + 1]);
            }
    // With no pattern, 0 means none; otherwise the saved choice within 1..count.
    ActivePattern = int16_t(PatternCount == 0 ? 0 : std::clamp<int32_t>(ActivePattern, 1, PatternCount));
    // Must follow the sort and the clamp, since the index refers to the sorted list. Only the
    // active pattern gets its full pixels here; the others keep null.
    if (PatternCount != 0) PatternList[ActivePattern]->Pixels = ReadPatternPixels(ActivePattern, 192);
    ResetStatusText();
}

// ---------------------------------------------------------------- font names

void FreeFontNames() {
    for (int i = 1; i <= MaxFonts; ++i) {
        delete FontList[i];
        FontList[i] = nullptr;
    }
    FontCount = 0;
}

void LoadFontNames() {
    KeepLastError keep;
    SetStatusText("Reading TrueType fonts...");
    FreeFontNames();
    static const char* names[MaxFonts];
    // Clamped so that neither a negative result nor one above the array size can drive the loop
    // past names.
    const int32_t count = std::clamp<int32_t>(VgListFonts(MaxFonts, names), 0, MaxFonts);
    for (int32_t i = 1; i <= count; ++i) {
        FontRecord* f = new FontRecord;
        f->FaceName = names[i - 1] ? std::string_view(names[i - 1]) : std::string_view();
        FontList[++FontCount] = f;
    }
    for (int pass = 1; pass <= FontCount; ++pass)
        for (int i = 1; i < FontCount; ++i)
            if (NameAfter(FontList[i]->FaceName, FontList[i + 1]->FaceName)) std::swap(*FontList[i], *FontList[i + 1]);
    ResetStatusText();
}

// ---------------------------------------------------------------- painting

const BrushRecord* BrushAt(int index) {
    if (index < 1 || index > BrushCount || index > MaxBrushes) return nullptr;
    const BrushRecord* b = BrushList[index];
    if (!b || !b->Coverage || b->Width < 1 || b->Height < 1) return nullptr;
    return b;
}

void DarkenScreenPixel(int32_t x, int32_t y, uint8_t v) {
    uint8_t c[3];
    ColorToRgb(ScreenGetPixel(x, y), c[0], c[1], c[2]);
    for (uint8_t& k : c) k = uint8_t(k + ProductTable[255 - v][255 - k]);
    // Set before ActiveMakeColor, whose arguments carry only the colour and not the position.
    DitherX = x, DitherY = y;
    ScreenPutPixelClipped(x, y, ActiveMakeColor(c[0], c[1], c[2]));
}

void DrawBrushPreview(int index, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    const BrushRecord* b = BrushAt(index);
    if (!b) return;
    const int32_t w = b->Width, h = b->Height;
    const int32_t cw = x2 - x1 + 1, ch = y2 - y1 + 1;
    if (cw < 1 || ch < 1) return;
    int32_t k = 1;
    // The smallest whole divisor that fits both sides, rounded up. A 100 x 40 brush in a 32 x 32
    // cell gives max(131 / 32, 71 / 32) = max(4, 2) = 4, so it is drawn 25 x 10.
    if (w > cw || h > ch) k = std::max((w + cw - 1) / cw, (h + ch - 1) / ch);
    const int32_t rw = w / k, rh = h / k;
    const int32_t left = x1 + (x2 - x1) / 2 - rw / 2, top = y1 + (y2 - y1) / 2 - rh / 2;
    // Takes every k-th pixel of every k-th row without averaging; the index is widened to 64 bits
    // before multiplying.
    for (int32_t i = 0; i < rh; ++i)
        for (int32_t j = 0; j < rw; ++j) DarkenScreenPixel(left + j, top + i, b->Coverage[int64_t(i * k) * w + j * k]);
    if (k > 1) {
        const std::string text = std::to_string(k) + "x";
        SelectFont(1);
        // The text is drawn at the eight neighbouring offsets first, forming an outline that keeps
        // the label readable over the brush; the real text must come last.
        for (int dy = -1; dy <= 1; ++dy)
            for (int dx = -1; dx <= 1; ++dx)
                if (dx != 0 || dy != 0) DrawString(int16_t(x1 + 2 + dx), int16_t(y1 + 2 + dy), text, DesktopColor);
        DrawString(int16_t(x1 + 2), int16_t(y1 + 2), text, Window_TextColor);
    }
}
