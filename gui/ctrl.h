// Control lists: a window's controls as one packed byte list of typed
// records (12-byte header, then data). Dialog code builds a list with the
// adders between BeginControlList and EndControlList; the window owns it, the
// window manager paints it in list order and the click dispatcher walks it.
// Value controls hold the address of the caller's variable (native pointers);
// those variables may sit in packed records, so they are read and written by
// byte copies only.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include "gui/display.h"
#include "gui/pstring.h"

// ---- record types ----
enum : uint8_t {
    CtlEnd = 0, CtlLabel = 1, CtlPushButton = 2, CtlCommandButton = 3, CtlEditField = 4,
    CtlSpinEdit = 5, CtlSlider = 6, CtlPicture = 7, CtlGroupBox = 8, CtlSeparator = 9,
    CtlDropDown = 10, CtlRadioButton = 11, CtlCheckBox = 12, CtlScrollBar = 13, CtlTextView = 14,
    CtlHint = 15, CtlTabPage = 16, CtlClickArea = 252, CtlPaintArea = 253,
};

// ---- flags ----
constexpr uint16_t CtlDisabled = 0x8000;      // every type: drawn grey, ignores clicks
constexpr uint16_t CtlBold = 0x0001;          // labels, buttons, edit and spin fields, radio buttons
constexpr uint16_t LabelRight = 0x0004;       // label ends at x
constexpr uint16_t LabelCentered = 0x0008;    // label centred on x
constexpr uint16_t LabelShadowed = 0x0010;    // label drawn with a shadow
constexpr uint16_t EditByte = 0x0100;         // edit-field value kinds
constexpr uint16_t EditInt16 = 0x0010;
constexpr uint16_t EditInt32 = 0x0020;
constexpr uint16_t EditFloat = 0x0040;
constexpr uint16_t EditString = 0x0080;
constexpr uint16_t PictureKeyed = 0x0001;     // key colour transparent
constexpr uint16_t PictureOutline = 0x0002;   // black outline
constexpr uint16_t PictureShadow = 0x0008;    // drop shadow
constexpr uint16_t PictureSunken = 0x0010;    // sunken frame

// ---- procedures that controls call ----
using ControlProc = void (*)();                                          // command button
using ClickAreaProc = void (*)(int16_t x, int16_t y);                    // relative to the area's corner
using PaintAreaProc = void (*)(int16_t x1, int16_t y1, int16_t x2, int16_t y2); // window-relative

#pragma pack(push, 1)
struct ControlHeader {
    uint8_t Type;
    uint8_t DataLength;          // bytes of data after the header
    int16_t X1, Y1, X2, Y2;      // negative: counted from the far client edge
    uint16_t Flags;
};
#pragma pack(pop)
static_assert(sizeof(ControlHeader) == 12);
static_assert(offsetof(ControlHeader, X1) == 2 && offsetof(ControlHeader, Y2) == 8);
static_assert(offsetof(ControlHeader, Flags) == 10);

constexpr int ControlBuildSize = 16384;       // the build buffer; one list must fit in it
constexpr int PointerSize = int(sizeof(void*));

// Data offsets of the fields after the header (a pointer takes PointerSize bytes).
constexpr int LabelColorAt = 0, LabelTextAt = 4;
constexpr int CommandProcAt = 0, CommandTextAt = PointerSize;
constexpr int EditVariableAt = 0, EditCapacityAt = PointerSize;   // capacity: short-string fields only
constexpr int SpinVariableAt = 0, SpinMinAt = PointerSize, SpinMaxAt = PointerSize + 2;
constexpr int PictureSpriteAt = 0, PictureKeyAt = PointerSize;
constexpr int DropListAt = 0, DropVariableAt = PointerSize;
constexpr int RadioValueAt = 0, RadioVariableAt = 2, RadioTextAt = 2 + PointerSize;
constexpr int CheckVariableAt = 0, CheckTextAt = PointerSize;
constexpr int ScrollPositionAt = 0, ScrollMinAt = PointerSize, ScrollMaximumAt = PointerSize + 2;
constexpr int TextViewTextAt = 0, TextViewPositionAt = PointerSize, TextViewMaximumAt = 2 * PointerSize;
constexpr int TabVariableAt = 0, TabCaptionAt = PointerSize;
constexpr int AreaProcAt = 0;

// ---- build state ----
extern uint8_t* ControlBuildBuffer;           // none outside Begin/EndControlList
extern int32_t ControlBuildLength;            // bytes written
// Installed by the click dispatcher: its NoArrowHeld flag (0 while a scroll
// arrow is held). None reads as "no arrow held".
extern const uint8_t* NoArrowHeldState;

// ---- building ----
void BeginControlList();                      // allocates the build buffer, length 0
bool PutControlByte(uint8_t b);               // the writers: false (nothing written) when full
bool PutControlWord(uint16_t w);
bool PutControlPointer(const void* p);        // a native pointer
bool PutControlRect(int16_t x1, int16_t y1, int16_t x2, int16_t y2);
bool PutControlText(std::string_view s);      // length byte and characters; longer than 255 refused
// Attaches the built list to window n (replacing a list it still owns) and
// frees the build buffer; false when nothing was built or n is no window.
bool EndControlList(uint16_t n);

// ---- the adders: each writes a whole record or, when it does not fit the
//      buffer or its text is too long for the length byte, nothing (false) ----
bool AddLabel(int16_t x, int16_t y, std::string_view text, uint32_t color, uint16_t flags);
bool AddPushButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view text, uint16_t flags);
bool AddCommandButton(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view text,
                      ControlProc procedure, uint16_t flags);
// A short-string field (EditString) keeps the variable's capacity, so editing never overruns it.
bool AddEditField(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* variable, uint16_t flags,
                  uint8_t capacity = 255);
template <int N>
bool AddEditField(int16_t x1, int16_t y1, int16_t x2, int16_t y2, PStr<N>& variable, uint16_t flags) {
    return AddEditField(x1, y1, x2, y2, static_cast<void*>(&variable), uint16_t(flags | EditString), uint8_t(N));
}
bool AddSpinEdit(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* variable, int16_t min, int16_t max,
                 uint16_t flags);                                        // signed 16-bit variable
bool AddSlider(int16_t x1, int16_t x2, int16_t y, void* variable, int16_t min, int16_t max); // signed 16-bit
bool AddPicture(int16_t x, int16_t y, const Sprite* sprite, uint32_t keyColor, uint16_t flags);
bool AddGroupBox(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view caption);
bool AddSeparatorLine(int16_t x1, int16_t x2, int16_t y);
bool AddDropDown(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* list, void* variable);
bool AddRadioButton(int16_t x, int16_t y, std::string_view text, int16_t value, void* variable,
                    uint16_t flags);                                     // 16-bit variable
bool AddCheckBox(int16_t x, int16_t y, void* variable, std::string_view text, uint16_t flags); // a byte
bool AddScrollBar(int16_t x1, int16_t y1, int16_t x2, int16_t y2, void* position, int16_t min,
                  void* maximum);                                        // signed 16-bit variables
// A text view over a whole-file buffer, with its scroll bar (x2 - 13, y1, x2, y2) appended.
bool AddTextView(int16_t x1, int16_t y1, int16_t x2, int16_t y2, const uint8_t* text, void* position,
                 void* maximum, uint16_t flags);
bool AddHint(int16_t x1, int16_t y1, int16_t x2, int16_t y2, std::string_view text); // ";" breaks lines
bool AddTabPage(std::string_view caption, void* pageVariable);          // signed 16-bit page number
bool AddClickArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, ClickAreaProc procedure);
bool AddPaintArea(int16_t x1, int16_t y1, int16_t x2, int16_t y2, PaintAreaProc procedure);

// ---- reading records ----
// One record of a window's list as a walk meets it: rectangle resolved to
// window-relative pixels, tab pages applied.
struct ControlCursor {
    uint16_t window = 0;
    const uint8_t* list = nullptr;
    const uint8_t* record = nullptr;          // the current record; none once the walk has ended
    int32_t size = 0;                         // bytes of the list
    int32_t offset = 0;                       // of the current record
    int16_t number = 0;                       // 1-based position in the list
    ControlHeader header{};
    const uint8_t* data = nullptr;            // its data bytes
    int32_t x1 = 0, y1 = 0, x2 = 0, y2 = 0;   // resolved
    int32_t originX = 0, originY = 0, right = 0, bottom = 0; // the client area
    bool hidden = false;                      // on a tab page that is not shown
    int16_t tabNumber = 0;                    // headers met so far (the current one's number)
    int32_t tabX = 0, tabRight = 0;           // a header's tab columns (window-relative)
    bool tabCurrent = false;                  // a header whose page is shown
    int32_t nextTabX = 0;                     // where the next header's tab starts
};
bool FirstControl(uint16_t n, ControlCursor& c);     // false when the window has no records
bool NextControl(ControlCursor& c);                  // false at the end record (or a damaged tail)
void ResolveControlRect(uint16_t n, const ControlHeader& h, int32_t& x1, int32_t& y1, int32_t& x2,
                        int32_t& y2);                // negative values from the far edge
int32_t ResolveControlX(int32_t v, int32_t origin, int32_t far);  // one coordinate
void* ControlPointer(const ControlCursor& c, int at);       // a pointer field of the data
int16_t ControlWord(const ControlCursor& c, int at);        // a 16-bit field
uint32_t ControlLong(const ControlCursor& c, int at);       // a 32-bit field
std::string_view ControlText(const ControlCursor& c, int at); // a short-string field (empty if cut)
int EditFieldCapacity(const ControlCursor& c);              // characters a short-string field holds

// ---- bound variables (byte copies: the address may be unaligned) ----
int16_t ReadBoundInt16(const void* p);
void WriteBoundInt16(void* p, int16_t v);
int32_t ReadBoundInt32(const void* p);
void WriteBoundInt32(void* p, int32_t v);
double ReadBoundDouble(const void* p);
void WriteBoundDouble(void* p, double v);

// ---- painting ----
void PaintControlList(uint16_t n);            // window n's records into the current target, list order
// The text an edit field shows for its variable (kind by flags).
ShortString FormatEditValue(const void* variable, uint16_t flags, int capacity);
