// The edit-field editors driven by queued keys on the memory backend.
#include "window_testkit.h"

#include <string>
#include <variant>

#include "gui/edit.h"

namespace {

using namespace wtest;

// Runs the text, integer and float editors on a field and checks the stored value, the exit key
// and the pixels around the field. The keys are queued and the pointer is placed before an editor
// is called, because the call returns only after it has read a closing key such as enter, tab or
// escape. Allowed characters, exit key and key queue are globals shared by these calls, so the
// table test checks or resets them after each case. The number parsers are also called directly
// with texts at the limits of their ranges.
constexpr int16_t X1 = 100, X2 = 200, Y1 = 100, Y2 = 113;
constexpr int Left = 0, End = 1000;   // pointer columns: before the text, past its end

// Keys as the tests write them: a name for vgmem::KeyByName, or "=text" to type.
void Queue(const std::vector<std::string>& keys) {
    // Only the first '=' is a marker, so "=-25" types a minus and two digits. A list must end with
    // a key that closes the field, or the editor would find the queue empty while still waiting.
    for (const std::string& k : keys) {
        if (!k.empty() && k[0] == '=')
            vgmem::Type(k.substr(1));
        else
            ASSERT_TRUE(vgmem::KeyByName(k)) << k;
    }
}

struct Case {
    const char* what;
    // The type held here selects the editor, and the result must hold the same type, because
    // std::get throws on a mismatch.
    std::variant<std::string, int32_t, double> start;
    int pointer;
    std::vector<std::string> keys;
    std::variant<std::string, int32_t, double> result;
    // Enter and escape both leave 0, tab gives 1 and shift+tab gives 2, so this value alone does
    // not tell whether the text was stored.
    int exitKey;
};

class Edit : public ::testing::Test, public ScreenTest {
protected:
    void SetUp() override { Open(32); }
    void TearDown() override { Close(); }

    // End is a marker and not a column: it puts the pointer at 250, right of the field, while
    // another value puts it at 80, left of it.
    void Point(int x) { SetMousePos(x == End ? X2 + 50 : X1 - 20, Y1 + 5); }
};

TEST_F(Edit, KeySequences) {
    // A first typed key replaces the old content, while a first arrow keeps it: from the end of
    // "Hello", left and X give "HellXo". Refused keys are skipped and the rest still counts, so
    // "$1F" in an integer field stays "$1" and stores 1. Text that is no valid number stores 0. A
    // float is shown with one decimal and enter stores the shown text, so 1.26 becomes 1.3, but
    // escape keeps 1.26.
    const Case cases[] = {
        {"typing replaces the whole text", std::string("Hello"), End, {"=X", "enter"}, std::string("X"), 0},
        {"an arrow first inserts at the caret", std::string("Hello"), End, {"left", "=X", "enter"}, std::string("HellXo"), 0},
        {"home", std::string("Hello"), End, {"home", "=ab", "enter"}, std::string("abHello"), 0},
        {"end", std::string("Hello"), Left, {"end", "=!", "enter"}, std::string("Hello!"), 0},
        {"a click left of the text puts the caret after the first letter", std::string("Hello"), Left,
         {"right", "=-", "enter"}, std::string("He-llo"), 0},
        {"backspace ends replace mode", std::string("Hello"), End, {"backspace", "=Z", "enter"}, std::string("HellZ"), 0},
        {"backspace at the start does nothing", std::string("Hello"), End, {"home", "backspace", "enter"},
         std::string("Hello"), 0},
        {"delete", std::string("Hello"), End, {"home", "delete", "delete", "enter"}, std::string("llo"), 0},
        {"delete at the end does nothing", std::string("Hello"), End, {"end", "delete", "enter"}, std::string("Hello"), 0},
        {"left stops at the start", std::string("ab"), End, {"left", "left", "left", "left", "=X", "enter"},
         std::string("Xab"), 0},
        {"escape keeps the old text", std::string("Hello"), End, {"=abc", "escape"}, std::string("Hello"), 0},
        {"tab stores and moves on", std::string("Hello"), End, {"=Q", "tab"}, std::string("Q"), 1},
        {"shift+tab stores and moves back", std::string("Hello"), End, {"=Q", "shift+tab"}, std::string("Q"), 2},
        {"an empty text takes keys at once", std::string(""), End, {"backspace", "delete", "=X", "enter"},
         std::string("X"), 0},
        {"integer: one digit replaces", int32_t(42), End, {"=7", "enter"}, int32_t(7), 0},
        {"integer: arrow then digit inserts", int32_t(42), End, {"end", "=5", "enter"}, int32_t(425), 0},
        {"integer: dollar hexadecimal", int32_t(42), End, {"=$10", "enter"}, int32_t(16), 0},
        {"integer: letters are refused", int32_t(42), End, {"=$1F", "enter"}, int32_t(1), 0},
        {"integer: a letter after digits", int32_t(42), End, {"=12a", "enter"}, int32_t(12), 0},
        {"integer: a lone minus", int32_t(42), End, {"=-", "enter"}, int32_t(0), 0},
        {"integer: negative", int32_t(42), End, {"=-25", "tab"}, int32_t(-25), 1},
        {"integer: too large for 32 bits", int32_t(42), End, {"=99999999999", "enter"}, int32_t(0), 0},
        {"integer: escape", int32_t(42), End, {"=9", "escape"}, int32_t(42), 0},
        {"float: shown and stored with one decimal", 1.26, End, {"enter"}, 1.3, 0},
        {"float: typed", 1.26, End, {"=3.75", "enter"}, 3.75, 0},
        {"float: exponent", 1.26, End, {"=1e2", "enter"}, 100.0, 0},
        {"float: not a number", 1.26, End, {"=1.2.3", "enter"}, 0.0, 0},
        {"float: letters refused", 1.26, End, {"=abc", "enter"}, 0.0, 0},
        {"float: escape keeps the exact value", 1.26, End, {"=7", "escape"}, 1.26, 0},
    };
    for (const Case& c : cases) {
        // Set before the editor starts, because the pointer's column decides where the caret first
        // stands.
        Point(c.pointer);
        Queue(c.keys);
        // No case expects -1, so an editor that fails to set the exit key cannot pass on the value
        // of the case before.
        FieldExitKey = -1;
        if (std::holds_alternative<std::string>(c.start)) {
            PStr<32> text(std::get<std::string>(c.start));
            EditTextField(X1, X2, Y1, Y2, text, 0, WhiteColor);
            EXPECT_EQ(text.Str(), std::get<std::string>(c.result)) << c.what;
        } else if (std::holds_alternative<int32_t>(c.start)) {
            int32_t v = std::get<int32_t>(c.start);
            EditIntegerField(X1, X2, Y1, Y2, v, 0, WhiteColor);
            EXPECT_EQ(v, std::get<int32_t>(c.result)) << c.what;
        } else {
            double v = std::get<double>(c.start);
            EditFloatField(X1, X2, Y1, Y2, v, 0, WhiteColor);
            EXPECT_DOUBLE_EQ(v, std::get<double>(c.result)) << c.what;
        }
        EXPECT_EQ(FieldExitKey, c.exitKey) << c.what;
        // The number editors narrow this global set while they run; left narrowed, it would refuse
        // letters in the next text field.
        EXPECT_EQ(AllowedChars.Length(), 255) << c.what << ": the number editors restore AllowedChars";
        // A failure here does not stop the loop, so left-over keys are read away afterwards and
        // cannot be taken for input of the next case.
        EXPECT_EQ(KeyPressed(), 0) << c.what << ": every key was read";
        while (KeyPressed()) ReadKey();
    }
}

TEST_F(Edit, BoundTextNeverExceedsItsCapacity) {
    // The guard bytes are declared straight after the text, so a write past its capacity would
    // change them.
    struct Guarded {
        PStr<4> name;
        uint8_t guard[8];
    } g;
    g.name = "ab";
    std::memset(g.guard, 0xA5, sizeof g.guard);
    Point(End);
    // The first letter replaces "ab" and the text is full at "abcd"; the other letters are
    // dropped, also those typed after moving to the end.
    Queue({"=abcdefghij", "end", "=xyz", "enter"});
    EditTextField(X1, X2, Y1, Y2, g.name, 0, WhiteColor);
    EXPECT_EQ(g.name.Str(), "abcd");
    for (uint8_t b : g.guard) EXPECT_EQ(b, 0xA5);

    // A length byte beyond the capacity is read as the capacity.
    uint8_t raw[6] = {200, 'w', 'x', 'y', 'z', 0xEE};
    Queue({"end", "enter"});
    // With capacity 4 the field owns raw[0] to raw[4], the length byte and four characters. The
    // last byte, 0xEE, acts as the guard.
    EditTextField(X1, X2, Y1, Y2, raw, 4, 0, WhiteColor);
    EXPECT_EQ(raw[0], 4);
    EXPECT_EQ(raw[5], 0xEE);
}

TEST_F(Edit, LongTextScrollsInsideTheField) {
    // A narrow field: the text scrolls, and nothing outside the field is drawn.
    const int16_t x1 = 300, x2 = 340;
    // A background that differs from the text and field colours makes a pixel drawn outside the
    // field visible in the comparison.
    ScreenFillRect(0, 0, ScreenW - 1, ScreenH - 1, MakeColor(30, 60, 90));
    FlushScreen();
    const auto before = Snapshot();
    PStr<64> text("start");
    SetMousePos(x2 + 10, Y1 + 3);
    // Starting with "end" keeps "start" from being replaced. Going home and back to the end with
    // 46 characters in a field about 40 pixels wide forces scrolling both ways.
    Queue({"end", "=" + std::string(40, 'W'), "home", "=<", "end", "=>", "enter"});
    EditTextField(x1, x2, Y1, Y2, text, 0, WhiteColor);
    EXPECT_EQ(text.Str(), "<start" + std::string(40, 'W') + ">");
    const auto after = Snapshot();
    // The field may use one column more on each side, 299 to 341, and rows 100 to 113; the rest of
    // the screen must equal the first snapshot.
    for (int y = 0; y < ScreenH; ++y)
        for (int x = 0; x < ScreenW; ++x)
            if (x < x1 - 1 || x > x2 + 1 || y < Y1 || y > Y2) {
                ASSERT_EQ(At(after, x, y), At(before, x, y)) << x << "," << y;
            }
    // Finished: the text is drawn from its start at x1 + 1, cut at the field's end.
    int ink = 0;
    for (int x = x1 - 1; x <= x2 + 1; ++x)
        for (int y = Y1; y <= Y2; ++y) ink += Px(x, y) == 0;
    // A loose lower bound, meant to show that text is there without fixing the shapes of the
    // letters.
    EXPECT_GT(ink, 20);
}

TEST_F(Edit, NumberTexts) {
    struct Case {
        const char* text;
        bool ok;
        // Decimal text must fit a signed 32-bit value, so 2147483648 fails. Hexadecimal may fill
        // all 32 bits and is taken as a bit pattern, which turns $FFFFFFFF into -1; a ninth digit
        // is refused.
        int32_t value;
    } ints[] = {{"0", true, 0},        {"-2147483648", true, INT32_MIN}, {"2147483647", true, INT32_MAX},
                {"2147483648", false, 0}, {"$7FFFFFFF", true, INT32_MAX}, {"$FFFFFFFF", true, -1},
                {"-$10", true, -16},   {"$", false, 0},                {"", false, 0},
                {"1-2", false, 0},     {"$100000000", false, 0}};
    for (const Case& c : ints) {
        // Starts at 99, which no row expects, so a refused text must really write 0 and not leave
        // the variable alone.
        int32_t v = 99;
        EXPECT_EQ(ParseIntegerText(ShortString(c.text), v), c.ok) << c.text;
        EXPECT_EQ(v, c.value) << c.text;
    }
    double d = 5;
    // 1e999 is well formed but beyond the range of a double, about 1.8e308, so it is refused and
    // the 5 is overwritten with 0.
    EXPECT_FALSE(ParseFloatText(ShortString("1e999"), d));
    EXPECT_EQ(d, 0.0);
    // Digits before the decimal point are not required.
    EXPECT_TRUE(ParseFloatText(ShortString("-.5"), d));
    EXPECT_EQ(d, -0.5);
}

}  // namespace
