// The gradient list, gradient files, the bar painters and the editor's commands.
#include "paint/gradient.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>
#include "gui/display.h"
#include "gui/draw.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/msgbox.h"
#include "gui/safefile.h"
#include "gui/sprite.h"
#include "gui/strip.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "image/blendtab.h"
#include "paint/colour.h"
#include "paint/textfile.h"
#include "win32/win32.h"

// Keeps a 1-based list of gradients, fills it from disk, paints gradients as colour bars and
// carries out the editor's commands on them. LoadGradients must run first: it sets up two
// built-ins at 1 and 2, then adds and sorts the user gradients from 3 on. The editor commands work
// on list entry EditorGradient + 2, changing the records in memory; SaveGradient writes one to its
// file. After a change to the list or its names RebuildGradientNames has to refresh both menu
// lists, and GradientNotice tells the views to redraw.
ShortString Gradients;
int16_t ActiveGradient = 1;
void (*GradientNotice)(uint8_t view) = nullptr;
// The list owns its records: LoadGradients and NewGradient allocate them, FreeGradients and
// DeleteGradient release them. Entry 0 stays unused, and entries above GradientCount are null.
GradientRecord* GradientList[MaxGradients + 1] = {};
int32_t GradientCount = 0;
ShortString GradientFileName[MaxGradients + 1];
int16_t GradientType = 2;
int16_t EditorGradient = 1;
int16_t EditorStop = 1;
PStr<32> EditorName;
int16_t EditorColor[4] = {0, 0, 0, 0};
uint8_t DrawStopMarkers = 0;
// Each list holds at most 64 names of 32 characters: 64 x 35 bytes and the end mark.
uint8_t GradientNames[64 * 35 + 2] = {0xFF, 0xFF};
// Starting with the end mark makes the list a valid empty one before the first rebuild.
uint8_t EditorGradientNames[64 * 35 + 2] = {0xFF, 0xFF};

namespace {

void Notice(uint8_t view) {
    if (GradientNotice) GradientNotice(view);
}

constexpr size_t MaxGradientFileBytes = 64 * 1024;   // far more than 18 lines ever need

// Decimal digits of a fixed-column field; anything else reads as it stops.
int FieldValue(std::string_view s) {
    // Leading blanks are skipped, so "  7" gives 7 and "12a" gives 12.
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    int v = 0;
    bool any = false;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') {
        v = v * 10 + (s[i] - '0');
        any = true;
        // Stopping here keeps v far below the int limit however many digits follow. The value
        // returned is then still too large for the count and position checks to accept.
        if (v > 100000) break;
        ++i;
    }
    // -1 tells a field without digits apart from a real 0: the count and the positions reject it,
    // the colours turn it into 0.
    return any ? v : -1;
}

// A line that ends before the column gives an empty view, where substr would throw for a start
// beyond the end. The view points into line, which must outlive it.
std::string_view Column(const std::string& line, size_t from, size_t length) {
    if (from >= line.size()) return {};
    return std::string_view(line).substr(from, length);
}

// Compares bytes, so capitals sort before small letters. When one name begins with the other, the
// longer comes later: "Red" before "Red 2". Equal names give false, which keeps the sort from
// swapping them.
bool NameAfter(const PStr<32>& a, const PStr<32>& b) {
    const int n = std::min(a.Length(), b.Length());
    const int c = std::memcmp(a.ch, b.ch, size_t(n));
    return c > 0 || (c == 0 && a.Length() > b.Length());
}

// Sets only the name and two stops at the ends; the colours come from SetDefaultGradients.
void SetBuiltIn(GradientRecord& g, std::string_view name) {
    g = GradientRecord{};
    g.Name = name;
    g.StopCount = 2;
    g.Stops[0].Position = 0;
    g.Stops[1].Position = 100;
}

// Editor position 1 is list entry 3, so with only the built-ins loaded this is false. It has to
// hold before EditedGradient is called, which indexes the list unchecked.
bool HasUserGradient() { return GradientCount >= 3 && EditorGradient + 2 >= 3 && EditorGradient + 2 <= GradientCount; }

GradientRecord& EditedGradient() { return *GradientList[EditorGradient + 2]; }

// The selected stop, brought back to 1 when it lies beyond the gradient's stops.
void CheckEditorStop() {
    if (!HasUserGradient()) return;
    if (EditorStop < 1 || EditorStop > EditedGradient().StopCount) EditorStop = 1;
}

// Needs a user gradient and an EditorStop within its stops, so callers run HasUserGradient and
// CheckEditorStop first.
void LoadEditorColor() {
    const GradientStop& s = EditedGradient().Stops[EditorStop - 1];
    EditorColor[0] = s.Red;
    EditorColor[1] = s.Green;
    EditorColor[2] = s.Blue;
    EditorColor[3] = s.Transparency;
}

// Windows file names ignore case, so "GRAD3.GRD" counts as the same file as "grad3.grd".
bool SameFileName(std::string_view a, std::string_view b) {
    return UpperCaseText(a).View() == UpperCaseText(b).View();
}

// "grad<n>.grd" for the first n from start that names no gradient in the
// list and no file in the gradients directory, so saving never overwrites another.
ShortString FreeGradientFileName(int start) {
    for (int n = start;; ++n) {
        const std::string name = "grad" + std::to_string(n) + ".grd";
        bool used = false;
        // The list is searched as well as the disk because a new gradient has a file name but no
        // file until it is saved.
        for (int i = 3; i <= GradientCount && !used; ++i) used = SameFileName(GradientFileName[i].View(), name);
        if (!used) used = GetFileAttributesA((Gradients.Str() + name).c_str()) != INVALID_FILE_ATTRIBUTES;
        if (!used) return ShortString(name);
    }
}

}  // namespace

// The pointer is borrowed from the list and dangles once that gradient is deleted or the list is
// reloaded.
GradientRecord* CurrentGradient() {
    if (ActiveGradient < 1 || ActiveGradient > GradientCount) return nullptr;
    return GradientList[ActiveGradient];
}

// The two parts are joined without a separator, so the directory text must already end with one.
std::string GradientPath(int index) { return Gradients.Str() + GradientFileName[index].Str(); }

bool ReadGradientFile(const std::string& path, GradientRecord& g) {
    std::vector<std::string> lines;
    if (!ReadTextLines(path, MaxGradientFileBytes, lines) || lines.size() < 2) return false;
    const int count = FieldValue(lines[1]);
    if (count < 2 || count > MaxGradientStops || lines.size() < size_t(2 + count)) return false;
    // The stops are gathered in a local record and copied out only at the end, so a bad line
    // halfway through leaves the caller's record as it was.
    GradientRecord r{};
    r.Name = ConvertDosAccents(lines[0]).View();
    r.StopCount = uint8_t(count);
    int previous = 0;
    for (int i = 0; i < count; ++i) {
        const std::string& line = lines[size_t(2 + i)];
        const int position = FieldValue(Column(line, 0, 3));
        // Positions index the gradient's length and divide its spans: they
        // must lie within 0..100 and never fall back.
        if (position < 0 || position > 100 || position < previous) return false;
        previous = position;
        GradientStop& s = r.Stops[i];
        s.Position = int8_t(position);
        // Fields are three characters wide with one between them, hence the starts 0, 4, 8, 12 and
        // 16. A line "050 255 128 000 000" is position 50 with red 255, green 128, blue 0 and
        // transparency 0.
        const int v[4] = {FieldValue(Column(line, 4, 3)), FieldValue(Column(line, 8, 3)),
                          FieldValue(Column(line, 12, 3)), FieldValue(Column(line, 16, 3))};
        // A value that is no number reads as 0; a larger one keeps its low byte.
        s.Red = uint8_t(std::max(v[0], 0));
        s.Green = uint8_t(std::max(v[1], 0));
        s.Blue = uint8_t(std::max(v[2], 0));
        s.Transparency = uint8_t(std::max(v[3], 0));
    }
    g = r;
    return true;
}

bool WriteGradientFile(const std::string& path, const GradientRecord& g) {
    std::string text = g.Name.Str() + "\r\n" + std::to_string(g.StopCount) + "\r\n";
    for (int i = 0; i < g.StopCount && i < MaxGradientStops; ++i) {
        const GradientStop& s = g.Stops[i];
        char line[32];
        // Zero padding keeps every field at the column where ReadGradientFile looks for it. A stop
        // takes 21 characters with its line end, which fits the buffer.
        std::snprintf(line, sizeof line, "%03d %03d %03d %03d %03d\r\n", int(s.Position), s.Red, s.Green, s.Blue,
                      s.Transparency);
        text += line;
    }
    return SaveWholeFile(path, text.data(), text.size());
}

void SetDefaultGradients() {
    // A colour change may come before the list is loaded; there is nothing to update then.
    if (GradientCount < 2 || !GradientList[1] || !GradientList[2]) return;
    const PaintColor& f = ForegroundColor;
    const PaintColor& b = BackgroundColor;
    auto set = [](GradientStop& s, const PaintColor& c, uint8_t t) {
        s.Red = ColorByte(c.Red);
        s.Green = ColorByte(c.Green);
        s.Blue = ColorByte(c.Blue);
        s.Transparency = t;
    };
    // The first built-in swaps its two colours when reversed. The second keeps the foreground
    // colour at both ends and swaps the transparencies 0 and 255 instead.
    GradientRecord& g1 = *GradientList[1];
    set(g1.Stops[0], g1.Reversed ? b : f, 0);
    set(g1.Stops[1], g1.Reversed ? f : b, 0);
    GradientRecord& g2 = *GradientList[2];
    set(g2.Stops[0], f, g2.Reversed ? 255 : 0);
    set(g2.Stops[1], f, g2.Reversed ? 0 : 255);
}

// Leaves the name lists alone, so a caller that keeps running must rebuild them, as LoadGradients
// does at its end.
void FreeGradients() {
    for (int i = 1; i <= MaxGradients; ++i) {
        delete GradientList[i];
        GradientList[i] = nullptr;
        GradientFileName[i] = "";
    }
    GradientCount = 0;
}

void LoadGradients() {
    KeepLastError keep;
    SetStatusText("Gradients...");
    FreeGradients();
    GradientList[1] = new GradientRecord;
    SetBuiltIn(*GradientList[1], "Foreground to background");
    GradientList[2] = new GradientRecord;
    SetBuiltIn(*GradientList[2], "Foreground to transparent");
    // Has to be set before the next call, which does nothing while the count is below 2.
    GradientCount = 2;
    SetDefaultGradients();

    const std::string mask = Gradients.Str() + "*.grd";
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(mask.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            // The built-ins count toward the limit of 64, so at most 62 files are taken; the rest
            // of the directory is passed over.
            if (GradientCount >= MaxGradients) continue;
            GradientRecord g{};
            if (!ReadGradientFile(Gradients.Str() + data.cFileName, g)) continue;
            g.FileName = data.cFileName;
            ++GradientCount;
            GradientList[GradientCount] = new GradientRecord(g);
            GradientFileName[GradientCount] = data.cFileName;
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // A bubble sort by name over the entries from 3 on, so the built-ins keep places 1 and 2.
    for (int pass = 1; pass <= GradientCount - 2; ++pass)
        for (int i = 3; i < GradientCount; ++i)
            if (NameAfter(GradientList[i]->Name, GradientList[i + 1]->Name)) {
                // The records' contents change places, not the pointers. The file name must move
                // along, or GradientPath would lead saving and deleting to another gradient's
                // file.
                std::swap(*GradientList[i], *GradientList[i + 1]);
                std::swap(GradientFileName[i], GradientFileName[i + 1]);
            }
    ResetStatusText();
    // The setting may point past what was found on disk. The built-ins guarantee a count of at
    // least 2, so the range is never empty.
    ActiveGradient = int16_t(std::clamp<int32_t>(ActiveGradient, 1, GradientCount));
    RebuildGradientNames();
}

// Each list gets its end mark before any item, so the editor's list is properly closed even with
// no user gradients. Its first item is entry 3, which is why editor positions are the list index
// minus 2.
void RebuildGradientNames() {
    uint8_t* p = GradientNames;
    const uint8_t* end = GradientNames + sizeof GradientNames;
    *p = 0xFF, p[1] = 0xFF;
    for (int i = 1; i <= GradientCount; ++i) AddMenuItem(p, GradientList[i]->Name.View(), MenuNormal, end);
    p = EditorGradientNames;
    *p = 0xFF, p[1] = 0xFF;
    end = EditorGradientNames + sizeof EditorGradientNames;
    for (int i = 3; i <= GradientCount; ++i) AddMenuItem(p, GradientList[i]->Name.View(), MenuNormal, end);
}

// Stops at 0, 30 and 100 end up at 0, 70 and 100 with their colours in opposite order, so
// positions still rise. The copy is needed because the stops are overwritten in place.
void ReverseGradient(GradientRecord& g) {
    const int n = std::clamp<int>(g.StopCount, 0, MaxGradientStops);
    GradientStop old[MaxGradientStops];
    std::memcpy(old, g.Stops, sizeof old);
    for (int i = 0; i < n; ++i) {
        g.Stops[i] = old[n - 1 - i];
        g.Stops[i].Position = int8_t(100 - old[n - 1 - i].Position);
    }
    g.Reversed = g.Reversed ? 0 : 1;
}

void SwapGradientColors() {
    GradientRecord* g = CurrentGradient();
    if (!g) return;
    ReverseGradient(*g);
    // The built-ins take their colours from the reversed flag alone.
    if (ActiveGradient <= 2) {
        // The reversal has toggled the flag; the ends are set back to 0 and 100 and the colours
        // are derived again from that flag.
        g->Stops[0].Position = 0;
        g->Stops[1].Position = 100;
        SetDefaultGradients();
    }
    Notice(GradientWindowView);
    Notice(GradientEditorView);
}

// ---------------------------------------------------------------- painting

void FillGradientSpan(int32_t x1, int32_t y1, int32_t x2, int32_t y2, double red1, double green1, double blue1,
                      double transparency1, double red2, double green2, double blue2, double transparency2) {
    const int32_t n = x2 - x1 + 1;
    if (n <= 0 || y2 < y1) return;
    // Dividing by the number of columns leaves the last one a step short of the end colour: 0 to
    // 100 over 4 columns gives 0, 25, 50, 75. The next span starts with the full end colour.
    const double dr = (red2 - red1) / n, dg = (green2 - green1) / n, db = (blue2 - blue1) / n,
                 dt = (transparency2 - transparency1) / n;
    double r = red1, g = green1, b = blue1, t = transparency1;
    for (int32_t x = x1; x <= x2; ++x) {
        const int ti = std::clamp(NearestInt(t), 0, 255);
        const int c[3] = {NearestInt(r), NearestInt(g), NearestInt(b)};
        for (int32_t y = y1; y <= y2; ++y) {
            uint8_t p[3];
            ColorToRgb(ScreenGetPixel(x, y), p[0], p[1], p[2]);
            uint8_t out[3];
            for (int k = 0; k < 3; ++k) {
                // Differences run from -255 to 255, and adding 255 turns them into table columns 0
                // to 510. The row is the rounded transparency, clamped so that it stays inside the
                // table.
                const int d = std::clamp(c[k] - p[k], -255, 255);
                out[k] = uint8_t(p[k] + ProductTable[ti][d + 255]);
            }
            // The colour call takes only the three channels, so the pixel's place is set here
            // beforehand.
            DitherX = x;
            DitherY = y;
            ScreenPutPixelClipped(x, y, ActiveMakeColor(out[0], out[1], out[2]));
        }
        r += dr, g += dg, b += db, t += dt;
    }
}

void DrawGradientBar(int32_t x1, int32_t y1, int32_t x2, int32_t y2, const GradientRecord& g) {
    const int32_t w = x2 - x1 + 1;
    const int n = std::clamp<int>(g.StopCount, 0, MaxGradientStops);
    // Position 100 falls one pixel beyond the bar: with x1 = 10 and x2 = 109 it gives 110. The
    // clip cuts off that column.
    PushClip(x1, y1, x2, y2);
    for (int i = 0; i + 1 < n; ++i) {
        const GradientStop& a = g.Stops[i];
        const GradientStop& b = g.Stops[i + 1];
        // A stop's column is both the right end of one span and the left end of the next, so it is
        // painted twice, the later span on top.
        const int32_t left = NearestInt(x1 + a.Position * double(w) / 100);
        const int32_t right = NearestInt(x1 + b.Position * double(w) / 100);
        FillGradientSpan(left, y1, right, y2, a.Red, a.Green, a.Blue, a.Transparency, b.Red, b.Green, b.Blue,
                         b.Transparency);
    }
    PopClip();
    // The markers lie below the bar, so they are drawn after its clip is gone. The outline goes to
    // the stop numbered EditorStop, whichever gradient is passed in.
    if (!DrawStopMarkers) return;
    for (int i = 0; i < n; ++i) {
        const GradientStop& s = g.Stops[i];
        const int32_t mx = x1 + NearestInt(s.Position * double(w) / 100);
        ScreenFillRectClipped(mx - 3, y2 + 4, mx + 3, y2 + 12, MakeColor(s.Red, s.Green, s.Blue));
        DrawRaisedBevel(int16_t(mx - 3), int16_t(y2 + 4), int16_t(mx + 3), int16_t(y2 + 12));
        if (i + 1 == EditorStop) DrawRectOutline(mx - 4, y2 + 3, mx + 4, y2 + 13, TextColor);
    }
}

// ---------------------------------------------------------------- editor commands

void NewGradient() {
    if (GradientCount >= MaxGradients) {
        ShowMessage("Cannot create more gradients.;The list holds at most 64 gradients.");
        return;
    }
    GradientRecord g{};
    const int count = GradientCount + 1;
    g.Name = "Gradient " + std::to_string(count);
    const ShortString file = FreeGradientFileName(count);
    g.FileName = file.View();
    g.StopCount = 2;
    auto set = [](GradientStop& s, int8_t position, const PaintColor& c) {
        s.Position = position;
        s.Red = ColorByte(c.Red);
        s.Green = ColorByte(c.Green);
        s.Blue = ColorByte(c.Blue);
        s.Transparency = 0;
    };
    set(g.Stops[0], 0, ForegroundColor);
    set(g.Stops[1], 100, BackgroundColor);
    GradientCount = count;
    GradientList[count] = new GradientRecord(g);
    GradientFileName[count] = file;
    RebuildGradientNames();
    // Selects the new last entry: list index count is position count - 2 in the editor.
    EditorGradient = int16_t(count - 2);
    Notice(GradientEditorView);
}

void SaveGradient() {
    if (!HasUserGradient()) return;
    const GradientRecord& g = EditedGradient();
    if (!WriteGradientFile(GradientPath(EditorGradient + 2), g)) {
        ShowMessage("Error saving gradient.");
        return;
    }
    ShowMessage("Gradient \"\x07" + g.Name.Str() + "\x06\" saved.");
}

void DeleteGradient() {
    if (!HasUserGradient()) return;
    const int index = EditorGradient + 2;
    if (!AskYesNo("Are you sure you want to delete gradient \"\x07" + GradientList[index]->Name.Str() + "\x06\" ?"))
        return;
    // Must come before the shift below, which puts the next gradient's file name at this index. A
    // failure is only reported; the gradient leaves the list all the same.
    if (!EraseFile(GradientPath(index))) ShowMessage("Unable to delete gradient from disk.");
    delete GradientList[index];
    for (int i = index; i < GradientCount; ++i) {
        GradientList[i] = GradientList[i + 1];
        GradientFileName[i] = GradientFileName[i + 1];
    }
    GradientList[GradientCount] = nullptr;
    GradientFileName[GradientCount] = "";
    --GradientCount;
    // Deleting the last entry moves the selection to the one before it. With 5 gradients and
    // position 3, the count drops to 4 and the position to 2; it never goes below 1, even when no
    // user gradient remains.
    if (EditorGradient + 2 > GradientCount) EditorGradient = int16_t(std::max(EditorGradient - 1, 1));
    if (ActiveGradient > GradientCount) ActiveGradient = int16_t(ActiveGradient - 1);
    RebuildGradientNames();
    if (HasUserGradient()) {
        CheckEditorStop();
        EditorName = EditedGradient().Name.View();
        LoadEditorColor();
    }
    Notice(GradientEditorReload);
    Notice(GradientWindowView);
}

void InsertGradientColor() {
    if (!HasUserGradient()) return;
    CheckEditorStop();
    GradientRecord& g = EditedGradient();
    // A new stop goes in front of the selected one, and its position is taken from both
    // neighbours, so the first stop has no room before it.
    if (EditorStop == 1) {
        ShowMessage("Cannot insert color before first one in gradient.");
        return;
    }
    if (g.StopCount >= MaxGradientStops) {
        ShowMessage("Cannot insert more colors.;A gradient holds at most 16 colors.");
        return;
    }
    const int at = EditorStop - 1;   // 0-based place of the new stop
    // The selected stop and all after it move up one place; the limit check above guarantees the
    // free slot.
    std::memmove(&g.Stops[at + 1], &g.Stops[at], size_t(g.StopCount - at) * sizeof(GradientStop));
    ++g.StopCount;
    GradientStop& s = g.Stops[at];
    // Halfway between the neighbours: with stops at 0 and 100 and the second selected, the new one
    // lands at 50. EditorStop is unchanged and so now selects the new stop.
    s.Position = int8_t((g.Stops[at - 1].Position + g.Stops[at + 1].Position) / 2);
    s.Red = ColorByte(ForegroundColor.Red);
    s.Green = ColorByte(ForegroundColor.Green);
    s.Blue = ColorByte(ForegroundColor.Blue);
    s.Transparency = 0;
    LoadEditorColor();
    Notice(GradientEditorView);
}

void DeleteGradientColor() {
    if (!HasUserGradient()) return;
    CheckEditorStop();
    GradientRecord& g = EditedGradient();
    if (g.StopCount <= 2) {
        ShowMessage("Gradient must have atleast 2 colors.");
        return;
    }
    // The end stops stay, so the gradient keeps its full extent. It also means EditorStop remains
    // valid after the removal and selects the stop that followed.
    if (EditorStop == 1 || EditorStop == g.StopCount) {
        ShowMessage("Cannot delete gradient border colors.");
        return;
    }
    const int at = EditorStop - 1;
    std::memmove(&g.Stops[at], &g.Stops[at + 1], size_t(g.StopCount - at - 1) * sizeof(GradientStop));
    --g.StopCount;
    LoadEditorColor();
    Notice(GradientEditorView);
}

void DragGradientStop(int16_t x, int16_t) {
    if (!HasUserGradient()) return;
    CheckEditorStop();
    GradientRecord& g = EditedGradient();
    int hit = 0;
    for (int i = 1; i <= g.StopCount; ++i) {
        // The strip's 189 pixels stand for 100 percent. A stop at 40 is centred on pixel 76 and is
        // hit from 73 to 79. Where markers overlap, the later stop wins, which is also the one
        // drawn on top.
        const int mx = NearestInt(g.Stops[i - 1].Position * 1.89);
        if (mx - 3 <= x && x <= mx + 3) hit = i;
    }
    if (hit == 0) return;
    // Pressing an unselected marker only selects it; dragging takes a press on the marker already
    // selected.
    if (hit != EditorStop) {
        EditorStop = int16_t(hit);
        Notice(GradientEditorView);
        return;
    }
    if (g.StopCount < 3 || hit == 1 || hit == g.StopCount) return;
    int32_t lastX = MouseX;
    const int32_t row = MouseY;
    // Holds the pointer on its row while the button is down, so only sideways movement counts.
    SetMouseRange(0, row, ScreenMaxX, row);
    while (MouseButtonDown(LeftButton)) {
        if (MouseX != lastX) {
            const int32_t dx = MouseX - lastX;
            lastX = MouseX;
            GradientStop& s = g.Stops[hit - 1];
            // Pixels are turned back into percent: 19 pixels to the right add 10.
            int32_t position = s.Position + NearestInt(dx / 1.89);
            // The stop stays strictly between its neighbours: with those at 30 and 60 it can reach
            // 31 to 59. This keeps the rising order that ReadGradientFile demands when the saved
            // file is read again.
            position = std::max<int32_t>(position, g.Stops[hit - 2].Position + 1);
            position = std::min<int32_t>(position, g.Stops[hit].Position - 1);
            s.Position = int8_t(position);
            Notice(GradientEditorView);
            Notice(GradientWindowView);
        } else {
            RestForInput();
        }
    }
    // Gives the pointer the whole screen again; without this it would stay locked to the row after
    // the drag.
    SetMouseRange(0, 0, ScreenMaxX, ScreenMaxY);
}
