// Control lists: building, walking and painting.
#include "gui/ctrl.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include "gui/draw.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/menu.h"
#include "gui/sprite.h"
#include "gui/util.h"
#include "gui/widget.h"
#include "gui/window.h"

// Builds, walks and paints the packed control lists of windows. BeginControlList opens one shared
// build buffer, the adders append records to it, and EndControlList closes the list and hands the
// window a copy of its own. A record is a 12-byte header followed by at most 255 data bytes, and a
// list finishes with a CtlEnd byte. FirstControl and NextControl step a cursor over that copy,
// resolving positions and tab pages on the way. The painter here and the click dispatch both use
// this walk, so they agree on where a control lies and whether it is hidden.
uint8_t* ControlBuildBuffer = nullptr;
// Bytes used so far in the build buffer, which is also the offset where the next record goes.
int32_t ControlBuildLength = 0;
// Null until the click module hooks in its NoArrowHeld flag; PaintScrollBar treats null as no
// arrow being held.
const uint8_t* NoArrowHeldState = nullptr;

namespace {

// Every window that gets a list gets it through EndControlList, which also
// installs the painter; installing it here as well covers lists attached
// before the first EndControlList of the run.
const bool PainterInstalled = (ControlPainter = PaintControlList, true);

// One record's data, gathered before anything is written so that a record is
// either written whole or not at all.
struct RecordData {
    // The data length is stored in one header byte, so 255 is the real limit although the array
    // holds 256.
    uint8_t bytes[256];
    int length = 0;
    bool overflow = false;
    // A piece that does not fit is left out whole and sets overflow. Shorter pieces after it may
    // still be appended, so the bytes mean nothing once overflow is set; WriteRecord checks the
    // flag before using them.
    void Put(const void* p, int n) {
        if (length + n > 255) {
            overflow = true;
            return;
        }
        std::memcpy(bytes + length, p, size_t(n));
        length += n;
    }
    void Byte(uint8_t b) { Put(&b, 1); }
    // Keeps the low 16 bits, so a negative minimum such as -5 is stored as 0xFFFB and comes back
    // as -5 through ControlWord.
    void Word(int32_t w) {
        const uint16_t v = uint16_t(w);
        Put(&v, 2);
    }
    void Long(uint32_t v) { Put(&v, 4); }
    void Pointer(const void* p) { Put(&p, PointerSize); }
    // Stores a procedure's address in the same form as a data pointer, so ControlPointer can read
    // it back and the caller casts it to the procedure type again.
    template <typename F>
    void Proc(F f) {
        void* p = reinterpret_cast<void*>(f);
        Put(&p, PointerSize);
    }
    // Text is a length byte and then the characters, without a terminator. The bytes put before it
    // share the 255 limit: a label's 4 colour bytes and the length byte leave 250 characters, and
    // a text of 251 makes the whole record fail.
    void Text(std::string_view s) {
        if (s.size() > 255) {
            overflow = true;
            return;
        }
        Byte(uint8_t(s.size()));
        Put(s.data(), int(s.size()));
    }
};

// Room for n more bytes plus the end byte that EndControlList writes.
bool Room(int32_t n) { return ControlBuildBuffer && ControlBuildLength + n + 1 <= ControlBuildSize; }

// Appends header and data as one step. On failure neither the buffer nor its length changes, so
// the list stays well formed and further adders can still be tried.
bool WriteRecord(uint8_t type, int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t flags,
                 const RecordData& d) {
    // Header and data are checked together, because a header without its data would send the walk
    // to a wrong offset.
    if (d.overflow || !Room(12 + d.length)) return false;
    ControlHeader h{type, uint8_t(d.length), int16_t(x1), int16_t(y1), int16_t(x2), int16_t(y2), flags};
    std::memcpy(ControlBuildBuffer + ControlBuildLength, &h, sizeof h);
    std::memcpy(ControlBuildBuffer + ControlBuildLength + 12, d.bytes, size_t(d.length));
    ControlBuildLength += 12 + d.length;
    return true;
}

// The far end of a span that starts at v and is extent pixels long. A span
// that starts counted from the far edge stays counted from it, so that a
// control placed at x = -60 does not end up measured from the near edge.
int16_t SpanEnd(int16_t v, int32_t extent) {
    // For example, v = 10 with extent 14 gives 24, and v = -60 gives -46, still counted from the
    // far edge. With v = -10 the sum is 4, which would mean 4 pixels from the near edge, so it
    // becomes -1, the far edge itself.
    int32_t e = int32_t(v) + extent;
    if (v < 0 && e >= 0) e = -1;
    return int16_t(std::clamp<int32_t>(e, INT16_MIN, INT16_MAX));
}

// Intersects a clip with the current one, so painting never leaves the target.
void PushInnerClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // Each side takes the tighter of the two limits. Every call needs a matching PopClip, or later
    // controls are cut to this rectangle.
    PushClip(std::max(x1, ClipRect.x1), std::max(y1, ClipRect.y1), std::min(x2, ClipRect.x2),
             std::min(y2, ClipRect.y2));
}

// Saturates instead of wrapping, so a coordinate far off to the right does not reappear on the
// left when it is passed to a 16-bit drawing call.
int16_t S16(int32_t v) { return int16_t(std::clamp<int32_t>(v, INT16_MIN, INT16_MAX)); }

uint32_t DisabledGrey() { return MakeColor(191, 191, 191); }

}  // namespace

// ---------------------------------------------------------------- bound variables

int16_t ReadBoundInt16(const void* p) {
    // The bound variable is reached through an untyped pointer that may have any alignment, hence
    // the memcpy. A null pointer reads as 0, so a record without a variable can still be painted.
    int16_t v = 0;
    if (p) std::memcpy(&v, p, 2);
    return v;
}
void WriteBoundInt16(void* p, int16_t v) {
    // A null pointer makes the write a no-op, which lets the click code store a value without
    // testing for a variable first.
    if (p) std::memcpy(p, &v, 2);
}
int32_t ReadBoundInt32(const void* p) {
    int32_t v = 0;
    if (p) std::memcpy(&v, p, 4);
    return v;
}
void WriteBoundInt32(void* p, int32_t v) {
    if (p) std::memcpy(p, &v, 4);
}
double ReadBoundDouble(const void* p) {
    double v = 0;
    if (p) std::memcpy(&v, p, 8);
    return v;
}
void WriteBoundDouble(void* p, double v) {
    if (p) std::memcpy(p, &v, 8);
}

// ---------------------------------------------------------------- building

void BeginControlList() {
    // A buffer left from a build that was not ended is used again and its contents dropped. If the
    // allocation fails the pointer stays null, Room refuses everything, and the adders return
    // false.
    if (!ControlBuildBuffer) ControlBuildBuffer = static_cast<uint8_t*>(std::malloc(ControlBuildSize));
    ControlBuildLength = 0;
}

// The PutControl functions append raw bytes with no header around them. A caller that builds a
// record from them must write all 12 header bytes and a matching data length, or the walk loses
// its place.
bool PutControlByte(uint8_t b) {
    if (!Room(1)) return false;
    ControlBuildBuffer[ControlBuildLength++] = b;
    return true;
}

bool PutControlWord(uint16_t w) {
    if (!Room(2)) return false;
    std::memcpy(ControlBuildBuffer + ControlBuildLength, &w, 2);
    ControlBuildLength += 2;
    return true;
}

bool PutControlPointer(const void* p) {
    if (!Room(PointerSize)) return false;
    std::memcpy(ControlBuildBuffer + ControlBuildLength, &p, size_t(PointerSize));
    ControlBuildLength += PointerSize;
    return true;
}

bool PutControlRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2) {
    if (!Room(8)) return false;
    const int16_t r[4] = {x1, y1, x2, y2};
    std::memcpy(ControlBuildBuffer + ControlBuildLength, r, 8);
    ControlBuildLength += 8;
    return true;
}

// Uses the same layout that ControlText reads: the length byte first, then the characters. Nothing
// is written unless both fit.
bool PutControlText(std::string_view s) {
    if (s.size() > 255 || !Room(1 + int32_t(s.size()))) return false;
    ControlBuildBuffer[ControlBuildLength] = uint8_t(s.size());
    std::memcpy(ControlBuildBuffer + ControlBuildLength + 1, s.data(), s.size());
    ControlBuildLength += 1 + int32_t(s.size());
    return true;
}

// Closes the build and attaches it to window n. The build buffer is released even when n is no
// window in use, so after a false result the list has to be built again from BeginControlList.
bool EndControlList(uint16_t n) {
    ControlPainter = PaintControlList;
    if (!ControlBuildBuffer) return false;
    bool ok = n >= 1 && n <= MaxWindows && WindowTable[n].InUse;
    if (ok) {
        // Room() always leaves the end byte's place free.
        ControlBuildBuffer[ControlBuildLength++] = CtlEnd;
        WindowRecord& w = WindowTable[n];
        // A list still attached would be lost: it is freed first.
        if (w.Controls) FreeControlList(n);
        // The window gets a block of exactly the used length, end byte included; ControlListSize
        // holds that same length and is the bound the walk checks against.
        w.Controls = static_cast<uint8_t*>(std::malloc(size_t(ControlBuildLength)));
        ControlListRoots[n] = w.Controls;
        std::memcpy(w.Controls, ControlBuildBuffer, size_t(ControlBuildLength));
        w.ControlListSize = uint16_t(ControlBuildLength);
    }
    std::free(ControlBuildBuffer);
    ControlBuildBuffer = nullptr;
    ControlBuildLength = 0;
    return ok;
}

// ---------------------------------------------------------------- adders

bool AddLabel(int16_t x, int16_t y, std::string_view text, uint32_t color, uint16_t flags) {
    // The record data is colour and then text, the order that LabelColorAt and LabelTextAt rely
    // on. As with the other adders, the order of the puts here is the layout the readers expect.
    RecordData d;
    d.Long(color);
    d.Text(text);
    // The right edge is stored as 0 because the text's width is worked out when painting, where x
    // can be the left, middle or right of the text.
    return WriteRecord(CtlLabel, x, y, 0, SpanEnd(y, 14), flags, d);
}

bool AddPushButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view text, uint16_t flags) {
    RecordData d;
    d.Text(text);
    return WriteRecord(CtlPushButton, x1, y1, x2, y2, flags, d);
}

bool AddCommandButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view text,
                      ControlProc procedure, uint16_t flags) {
    RecordData d;
    // The procedure comes before the text, so a command button's caption starts at CommandTextAt,
    // while a push button's starts at offset 0.
    d.Proc(procedure);
    d.Text(text);
    return WriteRecord(CtlCommandButton, x1, y1, x2, y2, flags, d);
}

bool AddEditField(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* variable, uint16_t flags,
                  uint8_t capacity) {
    RecordData d;
    d.Pointer(variable);
    // The capacity byte exists only for string fields, and 0 is stored as 255. EditFieldCapacity
    // returns 255 for records without the byte.
    if (flags & EditString) d.Byte(capacity == 0 ? 255 : capacity);
    return WriteRecord(CtlEditField, x1, y1, x2, y2, flags, d);
}

bool AddSpinEdit(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* variable, int16_t min, int16_t max,
                 uint16_t flags) {
    RecordData d;
    d.Pointer(variable);
    d.Word(min);
    d.Word(max);
    return WriteRecord(CtlSpinEdit, x1, y1, x2, y2, flags, d);
}

// Has the same data layout as a spin field (variable, minimum, maximum), so both are read through
// SpinVariableAt, SpinMinAt and SpinMaxAt.
bool AddSlider(int16_t x1, int16_t x2, int16_t y, void* variable, int16_t min, int16_t max) {
    RecordData d;
    d.Pointer(variable);
    d.Word(min);
    d.Word(max);
    // The pointer can hit the slider over 6 rows, from y to y + 5, both ends included.
    return WriteRecord(CtlSlider, x1, y, x2, SpanEnd(y, 5), 0, d);
}

bool AddPicture(int16_t x, int16_t y, const Sprite* sprite, uint32_t keyColor, uint16_t flags) {
    RecordData d;
    d.Pointer(sprite);
    d.Long(keyColor);
    // The stored rectangle takes the sprite's size at the time of adding. PaintPicture reads the
    // size again from the sprite, which therefore has to outlive the list.
    const int32_t w = sprite ? sprite->width : 0, h = sprite ? sprite->height : 0;
    return WriteRecord(CtlPicture, x, y, SpanEnd(x, w - 1), SpanEnd(y, h - 1), flags, d);
}

bool AddGroupBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view caption) {
    RecordData d;
    d.Text(caption);
    return WriteRecord(CtlGroupBox, x1, y1, x2, y2, 0, d);
}

bool AddSeparatorLine(int16_t x1, int16_t x2, int16_t y) {
    RecordData d;
    return WriteRecord(CtlSeparator, x1, y, x2, SpanEnd(y, 1), 0, d);
}

// Both pointers are stored as they are, so the item list and the variable must stay valid for as
// long as the window keeps this control list.
bool AddDropDown(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* list, void* variable) {
    RecordData d;
    d.Pointer(list);
    d.Pointer(variable);
    return WriteRecord(CtlDropDown, x1, y1, x2, y2, 0, d);
}

bool AddRadioButton(int16_t x, int16_t y, std::string_view text, int16_t value, void* variable,
                    uint16_t flags) {
    RecordData d;
    d.Word(value);
    d.Pointer(variable);
    d.Text(text);
    // The clickable width is the text plus 14 pixels, measured in the font selected at the time of
    // this call. A text 40 pixels wide at x = 10 gives a right edge of 64.
    return WriteRecord(CtlRadioButton, x, y, SpanEnd(x, TextWidth(text) + 14), SpanEnd(y, 9), flags, d);
}

bool AddCheckBox(int16_t x, int16_t y, void* variable, std::string_view text, uint16_t flags) {
    RecordData d;
    d.Pointer(variable);
    d.Text(text);
    return WriteRecord(CtlCheckBox, x, y, SpanEnd(x, TextWidth(text) + 14), SpanEnd(y, 9), flags, d);
}

bool AddScrollBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* position, int16_t min,
                  void* maximum) {
    RecordData d;
    d.Pointer(position);
    d.Word(min);
    // The maximum is stored as a pointer, unlike the minimum, so a bar can follow contents whose
    // length changes while the window is open.
    d.Pointer(maximum);
    return WriteRecord(CtlScrollBar, x1, y1, x2, y2, 0, d);
}

bool AddTextView(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* text, void* position,
                 void* maximum, uint16_t flags) {
    // The view and its scroll bar go in together or not at all.
    const int32_t total = 12 + 3 * PointerSize + 12 + 2 * PointerSize + 2;
    // The space for both records is tested up front: with 8-byte pointers that is 36 bytes for the
    // view and 30 for the bar, 66 in all. Without this test the view could go in and its bar be
    // refused.
    if (!Room(total)) return false;
    RecordData d;
    d.Pointer(text);
    d.Pointer(position);
    d.Pointer(maximum);
    if (!WriteRecord(CtlTextView, x1, y1, x2, y2, flags, d)) return false;
    // The bar covers the rightmost 14 columns of the view and shares its position and maximum
    // variables, which is how scrolling moves the text.
    return AddScrollBar(int16_t(x2 - 13), y1, x2, y2, position, 0, maximum);
}

bool AddHint(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view text) {
    RecordData d;
    d.Text(text);
    return WriteRecord(CtlHint, x1, y1, x2, y2, 0, d);
}

// Starts a new page: the records added after it belong to it until the next tab page. Its
// rectangle is all zero because the header's place depends on the tabs before it and is found
// during the walk.
bool AddTabPage(std::string_view caption, void* pageVariable) {
    RecordData d;
    d.Pointer(pageVariable);
    d.Text(caption);
    return WriteRecord(CtlTabPage, 0, 0, 0, 0, 0, d);
}

bool AddClickArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ClickAreaProc procedure) {
    RecordData d;
    d.Proc(procedure);
    return WriteRecord(CtlClickArea, x1, y1, x2, y2, 0, d);
}

bool AddPaintArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, PaintAreaProc procedure) {
    RecordData d;
    d.Proc(procedure);
    return WriteRecord(CtlPaintArea, x1, y1, x2, y2, 0, d);
}

// ---------------------------------------------------------------- walking

int32_t ResolveControlX(int32_t v, int32_t origin, int32_t far) { return v >= 0 ? origin + v : far + v + 1; }

// Values from 0 up count from the client area's near edge and negative ones from its far edge,
// where -1 is the last pixel. With an area from 4 to 203, 10 resolves to 14 and -10 to 194.
// Controls placed this way follow the edge when the window is resized.
void ResolveControlRect(uint16_t n, const ControlHeader& h, int32_t& x1, int32_t& y1, int32_t& x2,
                        int32_t& y2) {
    int32_t ox, oy, r, b;
    GetClientArea(n, ox, oy, r, b);
    x1 = ResolveControlX(h.X1, ox, r);
    y1 = ResolveControlX(h.Y1, oy, b);
    x2 = ResolveControlX(h.X2, ox, r);
    y2 = ResolveControlX(h.Y2, oy, b);
}

namespace {

// Reads the record at c.offset; false (walk over) at the end byte or where a
// record would run past the list.
bool LoadRecord(ControlCursor& c) {
    // Cleared first, so a failed load leaves no record behind: the field readers then return their
    // zero values and NextControl keeps returning false.
    c.record = nullptr;
    if (!c.list || c.offset >= c.size) return false;
    const uint8_t type = c.list[c.offset];
    if (type == CtlEnd || c.offset + 12 > c.size) return false;
    // Copied out because records follow each other without padding, so the 16-bit fields may lie
    // at odd addresses.
    std::memcpy(&c.header, c.list + c.offset, 12);
    if (c.offset + 12 + c.header.DataLength > c.size) return false;
    c.record = c.list + c.offset;
    c.data = c.record + 12;
    // Counts every record, hidden ones, labels and tab pages included. A push button reports this
    // number as its ModalResult, so inserting a label ahead of a button raises that button's
    // result by one.
    ++c.number;
    ResolveControlRect(c.window, c.header, c.x1, c.y1, c.x2, c.y2);
    if (c.header.Type == CtlTabPage) {
        const uint16_t flags = WindowTable[c.window].Flags;
        ++c.tabNumber;
        c.tabX = c.nextTabX;
        // The caption must be measured in the font PaintTabHeader draws it with, whatever font the
        // last painter left selected.
        SelectFont(1);
        // A caption 30 pixels wide on the first tab, which starts at originX + 2, ends the tab at
        // originX + 44; the next one starts at originX + 45.
        c.tabRight = c.tabX + TextWidth(ControlText(c, TabCaptionAt)) + 12;
        const int16_t page = ReadBoundInt16(ControlPointer(c, TabVariableAt));
        // Pages are numbered from 1 in list order, and the bound variable holds the number of the
        // page on show.
        c.tabCurrent = page == c.tabNumber;
        // The tab strip advances past every tab that is drawn.
        if (c.tabCurrent ? (!(flags & HideTabs) || (flags & ActiveTabOnly))
                         : !(flags & (HideTabs | ActiveTabOnly)))
            c.nextTabX = c.tabRight + 1;
        // The flag stays in the cursor until the next tab page record changes it. Hidden records
        // are still returned by the walk, so callers have to skip them.
        c.hidden = !c.tabCurrent;   // for the records that follow
    }
    return true;
}

}  // namespace

// Resets the whole cursor, so the page and record counts begin afresh. It returns false with no
// record loaded when the window is unused or has no list.
bool FirstControl(uint16_t n, ControlCursor& c) {
    c = ControlCursor{};
    if (n < 1 || n > MaxWindows || !WindowTable[n].InUse || !WindowTable[n].Controls) return false;
    c.window = n;
    c.list = WindowTable[n].Controls;
    c.size = WindowTable[n].ControlListSize;
    GetClientArea(n, c.originX, c.originY, c.right, c.bottom);
    c.nextTabX = c.originX + 2;
    return LoadRecord(c);
}

// Uses the list pointer kept in the cursor. If an action may have freed or replaced the window's
// list, the caller must check for that before calling.
bool NextControl(ControlCursor& c) {
    if (!c.record) return false;
    c.offset += 12 + c.header.DataLength;
    return LoadRecord(c);
}

// A field that would reach past the record's data reads as null, so a short record cannot make the
// reader run into the next one.
void* ControlPointer(const ControlCursor& c, int at) {
    void* p = nullptr;
    if (c.record && at + PointerSize <= c.header.DataLength) std::memcpy(&p, c.data + at, size_t(PointerSize));
    return p;
}

int16_t ControlWord(const ControlCursor& c, int at) {
    int16_t v = 0;
    if (c.record && at + 2 <= c.header.DataLength) std::memcpy(&v, c.data + at, 2);
    return v;
}

uint32_t ControlLong(const ControlCursor& c, int at) {
    uint32_t v = 0;
    if (c.record && at + 4 <= c.header.DataLength) std::memcpy(&v, c.data + at, 4);
    return v;
}

// The result points into the list itself and is valid only while that list is. A length byte that
// claims more than the record holds gives an empty text.
std::string_view ControlText(const ControlCursor& c, int at) {
    if (!c.record || at >= c.header.DataLength) return {};
    const int n = c.data[at];
    if (at + 1 + n > c.header.DataLength) return {};
    return std::string_view(reinterpret_cast<const char*>(c.data + at + 1), size_t(n));
}

int EditFieldCapacity(const ControlCursor& c) {
    if (!c.record || !(c.header.Flags & EditString) || EditCapacityAt >= c.header.DataLength) return 255;
    const int n = c.data[EditCapacityAt];
    return n == 0 ? 255 : n;
}

// ---------------------------------------------------------------- painting

ShortString FormatEditValue(const void* variable, uint16_t flags, int capacity) {
    // The type flags are tested in the same order as in EditFieldClick, so with several flags set
    // the value is shown as the type it is edited as.
    if (!variable) return ShortString();
    const uint8_t* p = static_cast<const uint8_t*>(variable);
    if (flags & EditString) {
        // The first byte of the variable is its length, and the field's capacity limits it: a
        // length byte of 200 in a field of capacity 10 shows 10 characters.
        const int n = std::min<int>(p[0], std::clamp(capacity, 1, 255));
        return ShortString(std::string_view(reinterpret_cast<const char*>(p + 1), size_t(n)));
    }
    if (flags & EditFloat) return RealToText(ReadBoundDouble(p));
    if (flags & EditInt32) return NumberToText(ReadBoundInt32(p));
    if (flags & EditInt16) return NumberToText(ReadBoundInt16(p));
    if (flags & EditByte) return NumberToText(p[0]);
    return ShortString();
}

namespace {

void PaintTabHeader(const ControlCursor& c) {
    const uint16_t flags = WindowTable[c.window].Flags;
    const std::string_view caption = ControlText(c, TabCaptionAt);
    const int32_t x = c.tabX, right = c.tabRight, t = c.originY;
    SelectFont(1);
    // The line under the tab strip spans the full client width, so it is tied to the first tab or,
    // when only the active tab is drawn, to the current one.
    if (((c.tabNumber == 1 && !(flags & HideTabs)) || (c.tabCurrent && (flags & ActiveTabOnly))) &&
        !caption.empty()) {
        DarkenArea(c.originX, t + 16, c.right, t + 16, BevelLarge);
        LightenArea(c.originX, t + 17, c.right, t + 17, BevelLarge);
    }
    // The current tab starts at t + 2 and an inactive one at t + 3, with its caption also one
    // pixel lower, which makes the current tab stand out.
    if (c.tabCurrent) {
        if ((!(flags & HideTabs) || (flags & ActiveTabOnly)) && !caption.empty()) {
            LightenArea(x, t + 2, right, t + 15, BevelSmall);
            LightenArea(x, t + 2, x, t + 15, BevelLarge);
            LightenArea(x, t + 2, right, t + 2, BevelLarge);
            DarkenArea(right, t + 2, right, t + 15, BevelLarge);
            DrawString(S16(x + 6), S16(t + 5), caption, Window_TextColor);
        }
    } else if (!(flags & (HideTabs | ActiveTabOnly))) {
        LightenArea(x, t + 3, x, t + 15, BevelLarge);
        LightenArea(x, t + 3, right, t + 3, BevelLarge);
        DarkenArea(right, t + 3, right, t + 15, BevelLarge);
        // Keeps an inactive caption off the tab's right edge and off the line at t + 16.
        PushInnerClip(ClipRect.x1, t + 4, right - 1, t + 15);
        DrawString(S16(x + 6), S16(t + 6), caption, Window_TextColor);
        PopClip();
    }
}

void PaintLabel(const ControlCursor& c) {
    const uint16_t f = c.header.Flags;
    const std::string_view text = ControlText(c, LabelTextAt);
    // A nonzero Window_TextColor replaces the label's own colour; 0 means that no override is set,
    // so the record's colour applies.
    const uint32_t color = Window_TextColor != 0 ? Window_TextColor : ControlLong(c, LabelColorAt);
    // The font has to be selected before the text is measured below, since bold text has its own
    // width. For a width of 30 and x = 100, a right-aligned label starts at 71 and a centred one
    // at 85.
    SelectFont((f & CtlBold) ? 2 : 1);
    int32_t x = c.x1;
    if (f & LabelRight)
        x = c.x1 - TextWidth(text) + 1;
    else if (f & LabelCentered)
        x = c.x1 - TextWidth(text) / 2;
    // Disabled is tested before shadowed, so a disabled label gets the disabled look even with
    // LabelShadowed set.
    if (f & CtlDisabled)
        DrawShadowText(S16(x), S16(c.y1), text, DesktopColor);
    else if (f & LabelShadowed)
        DrawShadowText(S16(x), S16(c.y1), text, color);
    else
        DrawString(S16(x), S16(c.y1), text, color);
    SelectFont(1);
}

// Painting also updates the window: count is the button's place among the visible buttons,
// ButtonCount ends as their total, and the focused button leaves its position in FocusX and
// FocusY.
void PaintButton(const ControlCursor& c, int16_t count) {
    WindowRecord& w = WindowTable[c.window];
    w.ButtonCount = count;
    if (count == w.FocusedButton) {
        const int32_t b = ActiveObjectBorder;
        DrawRectOutline(c.x1 - b, c.y1 - b, c.x2 + b, c.y2 + b, ActiveObject);
        w.FocusX = S16(c.x1);
        w.FocusY = S16(c.y1);
    }
    const std::string_view text = ControlText(c, c.header.Type == CtlCommandButton ? CommandTextAt : 0);
    DrawPushButton(S16(c.x1), S16(c.y1), S16(c.x2), S16(c.y2), text,
                   Button_TextColor != 0 ? Button_TextColor : TextColor, c.header.Flags);
    SelectFont(1);
}

void PaintEditField(const ControlCursor& c) {
    const uint16_t f = c.header.Flags;
    DrawSunkenField(S16(c.x1), S16(c.y1), S16(c.x2), S16(c.y2));
    SelectFont((f & CtlBold) ? 2 : 1);
    const ShortString text = FormatEditValue(ControlPointer(c, EditVariableAt), f, EditFieldCapacity(c));
    // Long values are cut at the field's inner edge, as the text is drawn at full length.
    PushInnerClip(c.x1 + 2, c.y1 + 2, c.x2 - 4, c.y2 - 2);
    DrawString(S16(c.x1 + 6), S16(c.y1 + 4), text.View(), (f & CtlDisabled) ? DisabledGrey() : 0);
    PopClip();
    SelectFont(1);
}

void PaintSpinEdit(const ControlCursor& c) {
    const uint16_t f = c.header.Flags;
    const int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    DrawSunkenField(S16(x1), S16(y1), S16(x2), S16(y2));
    // The two button faces match the areas SpinFieldClick tests: rows y1 + 2 to y1 + 8 raise the
    // value and y1 + 9 to y2 - 2 lower it. A change to one needs the same change there.
    DrawButtonFace(S16(x2 - 8), S16(y1 + 2), S16(x2 - 2), S16(y1 + 8));
    ScreenPutPixelClipped(x2 - 5, y1 + 4, 0);
    ScreenFillRectClipped(x2 - 6, y1 + 5, x2 - 4, y1 + 5, 0);
    DrawButtonFace(S16(x2 - 8), S16(y1 + 9), S16(x2 - 2), S16(y2 - 2));
    ScreenFillRectClipped(x2 - 6, y1 + 12, x2 - 4, y1 + 12, 0);
    ScreenPutPixelClipped(x2 - 5, y1 + 13, 0);
    SelectFont((f & CtlBold) ? 2 : 1);
    const ShortString text = NumberToText(ReadBoundInt16(ControlPointer(c, SpinVariableAt)));
    PushInnerClip(x1 + 2, y1 + 2, x2 - 9, y2 - 2);
    // A field whose edges are 17 apart has its text one pixel lower than the other heights.
    DrawString(S16(x1 + 6), S16(y2 - y1 == 17 ? y1 + 4 : y1 + 3), text.View(),
               (f & CtlDisabled) ? DisabledGrey() : 0);
    PopClip();
    SelectFont(1);
}

void PaintPicture(const ControlCursor& c) {
    const uint16_t f = c.header.Flags;
    const Sprite* s = static_cast<const Sprite*>(ControlPointer(c, PictureSpriteAt));
    const int32_t w = s ? s->width : 0, h = s ? s->height : 0, x1 = c.x1, y1 = c.y1;
    // Shadow and frames go first so that the picture covers their inner part. The shadow is
    // shifted by 2 pixels to the right and down, which leaves a strip showing along those two
    // sides.
    if (f & PictureShadow) DarkenArea(x1 + 2, y1 + 2, x1 + w + 1, y1 + h + 1, ShadeAmount);
    if (f & PictureSunken) DrawSunkenField(S16(x1 - 2), S16(y1 - 2), S16(x1 + w + 1), S16(y1 + h + 1));
    if (f & PictureOutline) DrawRectOutline(x1 - 1, y1 - 1, x1 + w, y1 + h, 0);
    if (!s) return;
    if (f & PictureKeyed)
        ScreenPutSpriteClipped(x1, y1, s, ControlLong(c, PictureKeyAt));
    else
        ScreenPutBlockClipped(x1, y1, s);
}

void PaintDropDown(const ControlCursor& c) {
    const int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    DrawSunkenField(S16(x1), S16(y1), S16(x2), S16(y2));
    DrawButtonFace(S16(x2 - 15), S16(y1 + 2), S16(x2 - 2), S16(y2 - 2));
    // Three rows of 6, 4 and 2 pixels form the downward arrow.
    ScreenFillRectClipped(x2 - 11, y1 + 8, x2 - 6, y1 + 8, 0);
    ScreenFillRectClipped(x2 - 10, y1 + 9, x2 - 7, y1 + 9, 0);
    ScreenFillRectClipped(x2 - 9, y1 + 10, x2 - 8, y1 + 10, 0);
    SelectFont(1);
    ShortString text;
    const uint8_t* list = static_cast<const uint8_t*>(ControlPointer(c, DropListAt));
    // The variable holds an item number that is looked up in the list at every paint. Without a
    // list the text stays empty and the field is still drawn.
    if (list) GetMenuItemText(text, ReadBoundInt16(ControlPointer(c, DropVariableAt)), list);
    PushInnerClip(x1 + 2, y1 + 2, x2 - 16, y2 - 2);
    DrawString(S16(x1 + 6), S16(y1 + 4), text.View(), 0);
    PopClip();
}

void PaintCheckBox(const ControlCursor& c) {
    const void* var = ControlPointer(c, CheckVariableAt);
    const bool on = var && *static_cast<const uint8_t*>(var) != 0;
    const Sprite* pic = on ? CheckOnPicture : CheckOffPicture;
    // The picture starts one row above the text, and its key colour is left out so the window
    // shows through.
    if (pic) ScreenPutSpriteClipped(c.x1, c.y1 - 1, pic, WidgetKeyColor);
    SelectFont(1);
    const std::string_view text = ControlText(c, CheckTextAt);
    if (c.header.Flags & CtlDisabled)
        DrawShadowText(S16(c.x1 + 14), S16(c.y1), text, DesktopColor);
    else
        DrawString(S16(c.x1 + 14), S16(c.y1), text, TextColor);
}

void PaintScrollBar(const ControlCursor& c) {
    const int32_t x1 = c.x1, y1 = c.y1, x2 = c.x2, y2 = c.y2;
    const int32_t p = ReadBoundInt16(ControlPointer(c, ScrollPositionAt));
    const int32_t m = ReadBoundInt16(ControlPointer(c, ScrollMaximumAt));
    DrawScrollBar(S16(x1), S16(y1), S16(x2), S16(y2), p, ControlWord(c, ScrollMinAt), m);
    const bool held = NoArrowHeldState && *NoArrowHeldState == 0;
    // The pressed look is drawn only while an arrow is held and the left button is still down;
    // every other paint ends here with the plain bar.
    if (!held || !(MouseButtons & 1)) return;
    // The pointer is in screen pixels; the record is window-relative.
    const WindowRecord& w = WindowTable[c.window];
    const int32_t mx = MouseX - w.X1, my = MouseY - w.Y1;
    auto inside = [&](int32_t a1, int32_t b1, int32_t a2, int32_t b2) {
        return mx >= a1 && mx <= a2 && my >= b1 && my <= b2;
    };
    // The two arrow boxes are 14 pixels long, like the zones in ScrollBarClick. A horizontal bar
    // from x = 10 to 110 has them at 10 to 23 and 97 to 110, and only a box under the pointer is
    // drawn pressed.
    int32_t box[2][4];
    if (y2 - y1 < x2 - x1) {
        const int32_t h[2][4] = {{x1, y1, x1 + 13, y2}, {x2 - 13, y1, x2, y2}};
        std::memcpy(box, h, sizeof box);
    } else {
        const int32_t v[2][4] = {{x1, y1, x2, y1 + 13}, {x1, y2 - 13, x2, y2}};
        std::memcpy(box, v, sizeof box);
    }
    for (const auto& b : box)
        if (inside(b[0], b[1], b[2], b[3])) DrawPressedButton(S16(b[0]), S16(b[1]), S16(b[2]), S16(b[3]));
}

void PaintTextView(const ControlCursor& c) {
    void* posVar = ControlPointer(c, TextViewPositionAt);
    void* maxVar = ControlPointer(c, TextViewMaximumAt);
    int16_t pos = ReadBoundInt16(posVar), max = ReadBoundInt16(maxVar);
    DrawTextLines(S16(c.x1), S16(c.y1), S16(c.x2), S16(c.y2),
                  static_cast<const uint8_t*>(ControlPointer(c, TextViewTextAt)), pos, max);
    // Position and maximum are stored back before the walk goes on. AddTextView puts the scroll
    // bar's record right after the view, so the bar is painted from these values.
    WriteBoundInt16(posVar, pos);
    WriteBoundInt16(maxVar, max);
    SelectFont(1);
}

}  // namespace

// Paints in list order, so later controls draw over earlier ones. A group box or background
// picture therefore has to be added before the controls that lie on it.
void PaintControlList(uint16_t n) {
    ControlCursor c;
    int16_t buttons = 0;
    if (FirstControl(n, c)) WindowTable[n].ButtonCount = 0;
    // The loop starts from the cursor's record, so a window without a list paints nothing.
    for (bool more = c.record != nullptr; more; more = NextControl(c)) {
        // Headers are handled before the hidden test because the tabs of the other pages must stay
        // visible and clickable.
        if (c.header.Type == CtlTabPage) {
            PaintTabHeader(c);
            continue;
        }
        if (c.hidden) continue;
        switch (c.header.Type) {
            case CtlLabel: PaintLabel(c); break;
            case CtlPushButton:
            // Only buttons on the visible page are counted, so a focus number refers to what is on
            // show and may mean another button after a page change.
            case CtlCommandButton: PaintButton(c, ++buttons); break;
            case CtlEditField: PaintEditField(c); break;
            case CtlSpinEdit: PaintSpinEdit(c); break;
            case CtlSlider:
                DrawSlider(S16(c.x1), S16(c.x2), S16(c.y1), ReadBoundInt16(ControlPointer(c, SpinVariableAt)),
                           ControlWord(c, SpinMinAt), ControlWord(c, SpinMaxAt));
                break;
            case CtlPicture: PaintPicture(c); break;
            case CtlGroupBox:
                DrawGroupBox(S16(c.x1), S16(c.y1), S16(c.x2), S16(c.y2), ControlText(c, 0));
                SelectFont(1);
                break;
            case CtlSeparator: DrawSeparatorLine(S16(c.x1), S16(c.x2), S16(c.y1)); break;
            case CtlDropDown: PaintDropDown(c); break;
            case CtlRadioButton:
                DrawOptionMark(S16(c.x1), S16(c.y1), ControlText(c, RadioTextAt),
                               ReadBoundInt16(ControlPointer(c, RadioVariableAt)) == ControlWord(c, RadioValueAt),
                               c.header.Flags);
                SelectFont(1);
                break;
            case CtlCheckBox: PaintCheckBox(c); break;
            case CtlScrollBar: PaintScrollBar(c); break;
            case CtlTextView: PaintTextView(c); break;
            case CtlPaintArea:
                if (auto proc = reinterpret_cast<PaintAreaProc>(ControlPointer(c, AreaProcAt))) {
                    // Set before the call so that the procedure, which is given only a rectangle,
                    // can find out which window it paints in.
                    PaintingWindow = n;
                    proc(S16(c.x1), S16(c.y1), S16(c.x2), S16(c.y2));
                    // The procedure may have chosen another font, and the controls after it expect
                    // font 1.
                    SelectFont(1);
                }
                break;
            default: break;   // hint and click areas draw nothing; unknown types are skipped
        }
    }
}
