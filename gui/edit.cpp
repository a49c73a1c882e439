// Edit fields: the text editor loop and the integer and float editors on top of it.
#include "gui/edit.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include "gui/display.h"
#include "gui/font.h"
#include "gui/input.h"
#include "gui/util.h"

namespace {

// Runs a one-line text field until the user leaves it, and builds the integer and float fields on
// top. EditTextField copies the length-prefixed text into an Editor, then repeats: scroll, draw,
// blink the caret until a key or click, apply that to the copy. The bound variable is written
// once, on leaving, so Escape has nothing to undo. The number editors turn the value into text,
// narrow the shared AllowedChars during the edit, parse the result and put AllowedChars back.
// FieldExitKey tells the caller whether Tab ended the edit.
ShortString AllCharacters() {
    ShortString s;
    for (int c = 1; c <= 255; ++c) s.ch[c - 1] = char(c);
    s.len = 255;
    return s;
}

// Everything the editor draws is cut to the screen as well as to its area.
void PushFieldClip(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    // The arguments are worked out from the old ClipRect before PushClip replaces it, so the new
    // clip can only shrink. Each call needs its own PopClip.
    PushClip(std::max(x1, ClipRect.x1), std::max(y1, ClipRect.y1), std::min(x2, ClipRect.x2),
             std::min(y2, ClipRect.y2));
}

void FlushField(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, ScreenMaxX);
    y2 = std::min(y2, ScreenMaxY);
    if (x1 <= x2 && y1 <= y2) FlushRect(x1, y1, x2, y2);
}

// Pixel width of the first count characters; a count past the end measures the whole text, a
// negative one nothing.
int32_t WidthOf(const std::string& text, int32_t count) {
    SelectFont(1);
    const int32_t w = TextWidth(std::string_view(text).substr(0, size_t(std::max(count, 0))));
    SelectFont(1);
    return w;
}

// State of one edit. Between keys c stays in 1..Length() + 1, where the last value means behind
// the text; the erase and insert positions rely on that.
struct Editor {
    int32_t x1, x2, y1, y2;
    uint32_t textColor, backColor;
    std::string text;      // the working copy
    size_t capacity;       // characters the bound variable holds
    int32_t c = 1;         // caret before character c, 1-based
    int32_t o = 1;         // horizontal text offset in pixels
    bool replace = true;   // the whole text is marked; typing replaces it

    int32_t Length() const { return int32_t(text.size()); }
    // A field with y2 - y1 of 13 gets its text one row lower: y1 = 100, y2 = 113 gives 102, while
    // y2 = 112 gives 101.
    int32_t TextY() const { return y2 - y1 == 13 ? y1 + 2 : y1 + 1; }
    // With the starting offset o = 1 and c = 1 the caret falls exactly on x1.
    int32_t CaretX() const { return x1 + o + WidthOf(text, c - 1) - 1; }

    // Steps right until the first c - 1 characters are wider than the mouse's distance from x1.
    // With 6-pixel characters and a distance of 7, c = 2 passes (6 <= 7) and c = 3 stops (12 > 7).
    void PlaceCaret() {
        int32_t px, py;
        GetMousePos(px, py);
        c = 2;
        while (c <= Length() && WidthOf(text, c - 1) <= px - x1) ++c;
        // An empty text has no character before which position 2 could lie.
        c = std::min(c, Length() + 1);
    }

    // Shifts o by just the overshoot. With x1 = 10, x2 = 50, o = 1 and 60 pixels before the caret,
    // CaretX() is 70, so o becomes -19 and the caret lands on 50. The second test measures again
    // because o may have changed.
    void KeepCaretVisible() {
        const int32_t cx = CaretX();
        if (cx > x2) o -= cx - x2;
        const int32_t cx2 = CaretX();
        if (cx2 < x1) o += x1 - cx2;
    }

    void Draw() {
        PushFieldClip(x1, y1, x2, y2);
        ScreenFillRectClipped(x1 - 1, y1, x2 + 1, y2, backColor);
        if (replace)
            ScreenFillRectClipped(x1 + o - 1, y1 + 1, x1 + o + WidthOf(text, Length()) - 2, y2 - 1,
                                  MakeColor(240, 240, 240));
        SelectFont(1);
        // DrawString takes 16-bit coordinates; the clamp keeps a far scrolled start from wrapping
        // round to the other side.
        DrawString(int16_t(std::clamp(x1 + o, -32768, 32767)), int16_t(TextY()), text, textColor);
        PopClip();
        FlushField(x1 - 1, y1, x2 + 1, y2);
    }

    void Caret(uint32_t color) {
        const int32_t cx = CaretX();
        PushFieldClip(x1, y1, x2, y2);
        ScreenFillRectClipped(cx, y1, cx, y2, color);
        PopClip();
        FlushField(cx, y1, cx, y2);
    }

    // Final look of the field: no mark, no caret and no scroll offset, so a long text shows its
    // beginning again.
    void Finish(const std::string& shown) {
        PushFieldClip(x1 - 1, y1, x2 + 1, y2);
        ScreenFillRectClipped(x1 - 1, y1, x2 + 1, y2, backColor);
        SelectFont(1);
        DrawString(int16_t(x1 + 1), int16_t(TextY()), shown, textColor);
        PopClip();
        FlushField(x1 - 1, y1, x2 + 1, y2);
    }
};

// Writes the length byte and then the characters, so target needs capacity + 1 bytes. The capacity
// must not exceed 255, or the length would not fit its byte.
void Store(const std::string& text, uint8_t* target, size_t capacity) {
    const size_t n = std::min(text.size(), capacity);
    std::memcpy(target + 1, text.data(), n);
    target[0] = uint8_t(n);
}

}  // namespace

// Characters that typing may insert; it does not filter text already in the field.
ShortString AllowedChars = AllCharacters();
// 0 after Enter, Escape or a click outside, 1 after Tab, 2 after Shift+Tab.
int32_t FieldExitKey = 0;

namespace {
bool g_lastStored = false;   // the last EditTextField stored its text (not Escape)
}

void InitEditFields() {
    AllowedChars = AllCharacters();
    FieldExitKey = 0;
}

void EditTextField(int16_t x1, int16_t x2, int16_t y1, int16_t y2, uint8_t* text, int capacity,
                   uint32_t textColor, uint32_t backColor) {
    FieldExitKey = 0;
    if (!text) return;
    const size_t cap = size_t(std::clamp(capacity, 0, 255));
    Editor e{x1, x2, y1, y2, textColor, backColor, {}, cap};
    // The length byte is cut to the capacity, so a bad length cannot read beyond the bound
    // variable. This copy is also what Escape shows again.
    const std::string original(reinterpret_cast<const char*>(text + 1), std::min<size_t>(text[0], cap));
    e.text = original;
    SelectFont(1);
    e.PlaceCaret();
    bool stored = false;
    for (;;) {
        // The offset follows the caret before drawing, so text and caret scroll together.
        e.KeepCaretVisible();
        e.Draw();
        // Blink: on for 4 ticks, off for 3, until a key or a click.
        int32_t t = GetTicks();
        // Neither on nor off, so the first pass always paints the caret.
        int shown = -1;
        bool key = false, click = false;
        for (;;) {
            if (KeyPressed()) {
                key = true;
                break;
            }
            // The key check polled: a press it handed on is looked at first.
            if (MouseClickedNow(LeftButton) || MouseClicked(LeftButton)) {
                click = true;
                break;
            }
            const int32_t now = GetTicks();
            const int on = now - t < 4 ? 1 : 0;
            if (on != shown) {
                e.Caret(on ? 0 : WhiteColor);
                shown = on;
            }
            // With t = 100 the caret is on for ticks 100 to 103 and off from 104; at 107 the phase
            // restarts and the next pass turns it on.
            if (now - t > 6) t = now;
            RestForInput();
        }
        if (click) {
            int32_t px, py;
            GetMousePos(px, py);
            // A click inside only moves the caret and leaves the mark alone; one elsewhere ends
            // the edit and stores, like Enter.
            if (px >= x1 && px <= x2 && py >= y1 && py <= y1 + 13) {
                e.PlaceCaret();
                continue;
            }
            stored = true;
            break;
        }
        if (!key) continue;
        e.Caret(WhiteColor);
        const uint8_t k = ReadKey();
        // An extended key arrives as 0 followed by its code. Both must be read here, or the code
        // would be taken for a typed character on the next pass.
        if (k == 0) {
            const uint8_t scan = ReadKey();
            // The gateway reports Shift+Tab as an extended key: it leaves like Tab with Shift.
            if (scan == 15) {
                FieldExitKey = 2;
                stored = true;
                break;
            }
            switch (scan) {
                case 71: e.c = 1; break;
                case 75: if (e.c > 1) --e.c; break;
                case 77: if (e.c <= e.Length()) ++e.c; break;
                case 79: e.c = e.Length() + 1; break;
                case 83: if (e.c <= e.Length()) e.text.erase(size_t(e.c - 1), 1); break;
                default: break;
            }
            e.replace = false;
        } else if (k == 8) {
            e.replace = false;
            if (e.c > 1) {
                // The character before the caret has index c - 2: in "abc" with c = 3 this removes
                // "b" and c becomes 2.
                e.text.erase(size_t(e.c - 2), 1);
                --e.c;
            }
        } else if (k == 9) {
            FieldExitKey = ShiftKeyDown() ? 2 : 1;
            stored = true;
            break;
        } else if (k == 13) {
            stored = true;
            break;
        } else if (k == 27) {
            break;
        } else {
            if (e.replace) {
                // Clearing comes before the capacity test, so a full field that is still marked
                // can take a new first character.
                e.text.clear();
                e.c = 1;
                e.replace = false;
            }
            const bool allowed = AllowedChars.View().find(char(k)) != std::string_view::npos;
            if (allowed && e.text.size() < cap) {
                e.text.insert(size_t(e.c - 1), 1, char(k));
                ++e.c;
            }
        }
    }
    g_lastStored = stored;
    // Escape skips this and leaves the caller's bytes untouched.
    if (stored) Store(e.text, text, cap);
    e.Finish(stored ? e.text.substr(0, cap) : original);
}

// Accepts an optional "-", then an optional "$" for hexadecimal, then at least one digit: "-$10"
// is -16, "$-10" fails. On failure value is 0.
bool ParseIntegerText(const ShortString& text, int32_t& value) {
    value = 0;
    std::string_view s = text.View();
    bool negative = false;
    if (!s.empty() && s[0] == '-') {
        negative = true;
        s.remove_prefix(1);
    }
    bool hex = false;
    if (!s.empty() && s[0] == '$') {
        hex = true;
        s.remove_prefix(1);
    }
    if (s.empty()) return false;
    uint64_t v = 0;
    for (char ch : s) {
        int digit;
        if (ch >= '0' && ch <= '9')
            digit = ch - '0';
        else if (hex && ch >= 'A' && ch <= 'F')
            digit = ch - 'A' + 10;
        else if (hex && ch >= 'a' && ch <= 'f')
            digit = ch - 'a' + 10;
        else
            return false;
        v = v * (hex ? 16 : 10) + uint64_t(digit);
        // Checked after each digit, so v is below 2^32 before the next multiplication and cannot
        // overflow 64 bits.
        if (v > 0xFFFFFFFFull) return false;
    }
    if (hex) {
        // Hexadecimal fills the 32 bits: $FFFFFFFF is -1.
        const int32_t bits = int32_t(uint32_t(v));
        // Negated as unsigned, where wrapping is defined: "-$80000000" stays at the lowest 32-bit
        // value.
        value = negative ? int32_t(0u - uint32_t(bits)) : bits;
        return true;
    }
    // The negative side reaches one further, so "-2147483648" passes and "2147483648" fails.
    if (negative ? v > 2147483648ull : v > 2147483647ull) return false;
    value = negative ? int32_t(-int64_t(v)) : int32_t(v);
    return true;
}

// The character filter keeps out forms strtod would otherwise take, such as "inf", "nan", "0x10"
// or leading blanks. On failure value is 0.
bool ParseFloatText(const ShortString& text, double& value) {
    value = 0;
    const std::string s = text.Str();
    if (s.empty()) return false;
    // Only plain decimal numbers: the editor's characters are digits, signs, "." and "e".
    for (char ch : s)
        if (!std::strchr("0123456789-+.eE", ch)) return false;
    // strtod sets errno on a range error but does not clear it, so an older ERANGE would reject a
    // good number.
    errno = 0;
    char* end = nullptr;
    const double v = std::strtod(s.c_str(), &end);
    // The end test refuses leftovers: "1.5-" stops at the second sign, and "-" alone converts
    // nothing.
    if (end != s.c_str() + s.size() || errno == ERANGE || !std::isfinite(v)) return false;
    value = v;
    return true;
}

void EditIntegerField(int16_t x1, int16_t x2, int16_t y1, int16_t y2, int32_t& value, uint32_t textColor,
                      uint32_t backColor) {
    const ShortString saved = AllowedChars;
    AllowedChars = "0123456789-$";
    ShortString text = NumberToText(value);
    EditTextField(x1, x2, y1, y2, text, textColor, backColor);
    int32_t v;
    // The result is not tested: v is set to 0 before any parsing, so an emptied field stores 0.
    ParseIntegerText(text, v);
    value = v;
    AllowedChars = saved;
}

void EditFloatField(int16_t x1, int16_t x2, int16_t y1, int16_t y2, double& value, uint32_t textColor,
                    uint32_t backColor) {
    const ShortString saved = AllowedChars;
    AllowedChars = "0123456789-+.eE";
    ShortString text = RealToText(value);
    EditTextField(x1, x2, y1, y2, text, textColor, backColor);
    // Escape keeps the value itself, not its one-decimal rounding.
    if (g_lastStored) {
        double v;
        // As with integers, text that does not parse, such as "1e", gives 0.
        ParseFloatText(text, v);
        value = v;
    }
    AllowedChars = saved;
}
