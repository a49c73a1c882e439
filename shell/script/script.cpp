// The script loader, the variable check and the executor with its commands.
// Every table has a fixed capacity and every file line a fixed length, so a
// hostile script can only end with a numbered error.
#include "shell/script/script.h"

#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "gui/input.h"
#include "gui/strip.h"
#include "gui/window.h"
#include "gui/display.h"
#include "image/access.h"
#include "image/compose.h"
#include "image/newfile.h"
#include "image/slots.h"
#include "shell/mainloop.h"
#include "win32/win32.h"

// Loads a text script into fixed tables and interprets its MAIN lines one after another. RunScript
// calls LoadScript, which sorts the normalised lines into init texts, variables, labels and
// commands, then appends the built-in variables, checks the values and loops over SplitScriptArgs
// and Execute. Variables are held as text, so commands convert on reading and format on writing. A
// failure travels as a false result with its number in ScriptError. ScriptLineNumber is a file
// line while loading, a variable's position during the check and a command's position during the
// run.
PStr<64> ScriptInitLines[MaxScriptInitLines + 1];
int16_t ScriptInitCount = 0;
ScriptVariable ScriptVariables[MaxScriptVariables + 1];
int16_t ScriptVariableCount = 0;
ScriptLabel ScriptLabels[MaxScriptLabels + 1];
int16_t ScriptLabelCount = 0;
PStr<128> ScriptLines[MaxScriptLines + 1];
int16_t ScriptLineCount = 0;
ShortString ScriptArgs[MaxScriptArgs + 1];
int16_t ScriptArgCount = 0;
ShortString ScriptConsole[ScriptConsoleLines + 1];
int16_t ScriptConsoleCount = 0;

uint16_t ScriptError = 0;
ShortString ScriptErrorDetail;
int32_t ScriptLineNumber = 0;
ScriptFlagSet ScriptFlags;
ShortString ScriptFileName;
void (*ScriptConsoleHook)() = nullptr;

namespace {

enum class Section { None, Init, Variables, Main };

std::string NumberText(int32_t n) {
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, n);
    return std::string(buffer, size_t(r.ptr - buffer));
}

// Changes a to z alone, without the locale, so other bytes of a file's code page pass through
// unaltered.
char UpperChar(char c) { return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c; }

// Text enclosed in double quotes.
std::string Quoted(std::string_view text) {
    std::string s;
    s.reserve(text.size() + 2);
    s.push_back('"');
    s.append(text);
    s.push_back('"');
    return s;
}

// Gives both sides of a comparison the same case; used for section names and init keys.
ShortString UpperCaseKey(std::string_view text) {
    std::string s(text);
    for (char& c : s) c = UpperChar(c);
    return ShortString(s);
}

// The commands; each MAIN line's command is looked up once, when it is loaded.
enum Command : uint8_t {
    // CmdUnknown comes first and is 0. Execute has no case for it, so it falls to the default
    // branch and fails there: a misspelt command is reported when the run reaches it, not when the
    // script loads.
    CmdUnknown, CmdMessage, CmdError, CmdExit, CmdShowStatus, CmdCompareInt, CmdCompareFlt,
    CmdCompareStr, CmdJump, CmdJumpEqual, CmdJumpNotEqual, CmdJumpLess, CmdJumpGreater,
    CmdJumpLessEqual, CmdJumpGreaterEqual, CmdJumpZero, CmdMov, CmdAdd, CmdInc, CmdSub, CmdDec,
    CmdMul, CmdDiv, CmdMod, CmdSqr, CmdSqrt, CmdCreateImage, CmdRenderImage, CmdLayerPutPixel,
    CmdSetActiveImage, CmdSetActiveLayer,
};

struct CommandName {
    std::string_view name;
    Command command;
};
// Names are stored in upper case without blanks, the form NormalizeScriptLine produces. The signs
// belong to the name: JUMP<=(A) is found under JUMP<=, because the lookup compares the whole text
// before the parenthesis.
constexpr CommandName CommandNames[] = {
    {"MESSAGE", CmdMessage}, {"ERROR", CmdError}, {"EXIT", CmdExit}, {"SHOWSTATUS", CmdShowStatus},
    {"COMPAREINT", CmdCompareInt}, {"COMPAREFLT", CmdCompareFlt}, {"COMPARESTR", CmdCompareStr},
    {"JUMP", CmdJump}, {"JUMP=", CmdJumpEqual}, {"JUMP<>", CmdJumpNotEqual}, {"JUMP<", CmdJumpLess},
    {"JUMP>", CmdJumpGreater}, {"JUMP<=", CmdJumpLessEqual}, {"JUMP>=", CmdJumpGreaterEqual},
    {"JUMPZ", CmdJumpZero}, {"MOV", CmdMov}, {"ADD", CmdAdd}, {"INC", CmdInc}, {"SUB", CmdSub},
    {"DEC", CmdDec}, {"MUL", CmdMul}, {"DIV", CmdDiv}, {"MOD", CmdMod}, {"SQR", CmdSqr},
    {"SQRT", CmdSqrt}, {"CREATEIMAGE", CmdCreateImage}, {"RENDERIMAGE", CmdRenderImage},
    {"LAYERPUTPIXEL", CmdLayerPutPixel},
    {"SETACTIVEIMAGE", CmdSetActiveImage}, {"SETACTIVELAYER", CmdSetActiveLayer},
};

// Runs parallel to ScriptLines: entry n is the command of line n, so both must be filled together.
Command ScriptLineCommand[MaxScriptLines + 1];
int16_t BuiltinBase = 0;             // number of TRUE once the built-ins are added, 0 before

// Returns false so that a caller can set the error and leave in one statement. This form keeps the
// former ScriptErrorDetail; use it for errors whose text has no detail.
bool Fail(uint16_t error) {
    ScriptError = error;
    return false;
}
bool Fail(uint16_t error, std::string_view detail) {
    ScriptErrorDetail = detail;
    ScriptError = error;
    return false;
}

// A line without a parenthesis is all command, so EXIT and EXIT() name the same one.
std::string_view CommandPart(std::string_view line) {
    const size_t p = line.find('(');
    return p == std::string_view::npos ? line : line.substr(0, p);
}

Command LookUpCommand(std::string_view line) {
    const std::string_view name = CommandPart(line);
    for (const CommandName& c : CommandNames)
        if (c.name == name) return c.command;
    return CmdUnknown;
}

// The file read line by line through a small buffer: a line's first
// ScriptLineLimit characters are kept, and whether it was longer. CR LF, LF
// and CR each end a line.
class LineReader {
public:
    explicit LineReader(HANDLE file) : file_(file) {}
    // The next line cut to its first 255 characters (the rest is read past);
    // false at the end of the file or on a read error (failed() tells which).
    bool Next(std::string& line) {
        line.clear();
        // Tells an empty line from the end of the file: a last line without a line end is still
        // returned, while nothing read at all gives false.
        bool any = false;
        while (Fill()) {
            const char c = buffer_[pos_++];
            // The flag outlives the call and the buffer, so a CR LF pair split between two reads
            // still counts as one line end. For A CR LF LF B the results are A, an empty line and
            // B.
            if (skipLf_) {
                skipLf_ = false;
                if (c == '\n') continue;
            }
            any = true;
            if (c == '\n') return true;
            if (c == '\r') {
                skipLf_ = true;
                return true;
            }
            // Characters beyond the limit are consumed but dropped, so the next call starts at the
            // next real line and the line count stays right.
            if (line.size() < size_t(ScriptLineLimit)) line.push_back(c);
        }
        // After a read error the partial line is withheld, since its end is unknown.
        return any && !failed_;
    }
    bool failed() const { return failed_; }

private:
    // Refills once the buffer is used up. End and error are both remembered, so no further read
    // follows either of them.
    bool Fill() {
        if (pos_ < size_) return true;
        if (eof_ || failed_) return false;
        DWORD done = 0;
        if (!ReadFile(file_, buffer_, sizeof buffer_, &done, nullptr)) {
            failed_ = true;
            return false;
        }
        if (done == 0) {
            eof_ = true;
            return false;
        }
        size_ = done;
        pos_ = 0;
        return true;
    }
    HANDLE file_;
    char buffer_[4096];
    DWORD size_ = 0, pos_ = 0;
    bool eof_ = false, failed_ = false, skipLf_ = false;
};

// Resetting the counts is enough to empty the tables; the old texts stay behind them and must not
// be read past a count. BuiltinBase returns to 0 because its position depends on the next script's
// variables.
void ClearTables() {
    ScriptInitCount = 0;
    ScriptVariableCount = 0;
    ScriptLabelCount = 0;
    ScriptLineCount = 0;
    ScriptArgCount = 0;
    BuiltinBase = 0;
}

// The size test keeps a single quote mark from serving as both ends. A quote inside is refused, so
// "A"B" is no text.
bool IsQuotedText(std::string_view s) {
    return s.size() >= 2 && s.front() == '"' && s.back() == '"' &&
           s.substr(1, s.size() - 2).find('"') == std::string_view::npos;
}

// Each variable's type as a code, kept beside the table: the executor asks for it on every access.
enum : uint8_t { KindInteger, KindFloat, KindString, KindOther };
uint8_t VariableKind[MaxScriptVariables + 1];

uint8_t KindOf(std::string_view type) {
    if (type == "INTEGER") return KindInteger;
    if (type == "FLOAT") return KindFloat;
    if (type == "STRING") return KindString;
    return KindOther;
}

// The cast holds only while ScriptType numbers Integer, Float and String in the order of the Kind
// codes. Renumbering one without the other would mix up the types on each access.
bool VariableIs(int16_t v, ScriptType t) { return VariableKind[v] == uint8_t(t); }

// Fills just the output that belongs to the type and leaves the other two untouched. A string must
// still carry its quotes here, and s receives it without them.
bool ConvertValue(std::string_view text, ScriptType t, int32_t& i, double& f, ShortString& s) {
    switch (t) {
        case ScriptType::Integer: return TextToScriptInt(text, i);
        case ScriptType::Float: return TextToScriptFloat(text, f);
        default:
            if (!IsQuotedText(text)) return false;
            s = text.substr(1, text.size() - 2);
            return true;
    }
}

// Writes the digits straight into the variable's text, skipping a temporary string because the run
// loop does this often. The longest value, -2147483648, has 11 characters and fits the 32 of the
// entry. The caller must have made sure that the variable is an INTEGER.
void SetVariableInt(int16_t v, int32_t value) {
    char buffer[16];
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    PStr<32>& text = ScriptVariables[v].Value;
    const uint8_t n = uint8_t(r.ptr - buffer);
    text.len = n;
    for (uint8_t i = 0; i < n; ++i) text.ch[i] = buffer[i];
}

// ---- the float text forms ----

ShortString FloatText(double x, int fraction, int exponentDigits) {
    ShortString out;
    if (std::isnan(x)) return ShortString(" Nan");
    if (std::isinf(x)) return ShortString(x < 0 ? "-Inf" : " Inf");
    std::string text(1, x < 0 ? '-' : ' ');
    std::string digits(size_t(fraction) + 1, '0');
    int exponent = 0;
    const double a = std::fabs(x);
    if (a != 0) {
        // Enough digits for the exact value of any double, so the rounding
        // below sees the true digit after the last kept one.
        static char buffer[1200];
        std::snprintf(buffer, sizeof buffer, "%.800e", a);
        const char* e = std::strchr(buffer, 'e');
        exponent = std::atoi(e + 1);
        std::string all(1, buffer[0]);
        // Skips the point at index 1, so that all holds the digits alone and its index matches the
        // digit's place.
        all.append(buffer + 2, size_t(e - (buffer + 2)));
        digits = all.substr(0, size_t(fraction) + 1);
        // Rounds half up on the decimal digits: nines turn to 0 until a digit can be raised.
        if (all[size_t(fraction) + 1] >= '5') {
            int k = fraction;
            while (k >= 0 && digits[size_t(k)] == '9') digits[size_t(k--)] = '0';
            if (k >= 0) ++digits[size_t(k)];
            else {
                // All kept digits were nines. With one fraction digit, 9.96 gives 99 and a next
                // digit 6; the carry makes 00, then 100, cut to 10 with the exponent raised, which
                // reads 1.0E+001.
                digits.insert(digits.begin(), '1');
                digits.pop_back();
                ++exponent;
            }
        }
    } else {
        text[0] = ' ';
    }
    text += digits[0];
    text += '.';
    text.append(digits, 1, std::string::npos);
    text += 'E';
    text += exponent < 0 ? '-' : '+';
    std::string e = std::to_string(std::abs(exponent));
    // Pads but never cuts: exponent 5 becomes 005 with three digits, and a longer one keeps its
    // full length.
    if (int(e.size()) < exponentDigits) e.insert(0, size_t(exponentDigits) - e.size(), '0');
    text += e;
    out = text;
    return out;
}

// ---- commands ----

struct Value {
    int32_t i = 0;
    double f = 0;
    ShortString s;
};

bool Arg(int n, ScriptType t, Value& v) { return GetScriptArg(n, t, v.i, v.f, v.s); }

// An INTEGER, FLOAT or STRING argument, tried in that order, as MESSAGE writes it.
bool AnyArgText(int n, std::string& out) {
    Value v;
    if (Arg(n, ScriptType::Integer, v)) {
        out += NumberText(v.i);
        return true;
    }
    if (Arg(n, ScriptType::Float, v)) {
        out += ShortFloatText(v.f).View();
        return true;
    }
    if (Arg(n, ScriptType::String, v)) {
        out += v.s.View();
        return true;
    }
    return false;
}

// Run this before touching arguments: ScriptArgs entries past the count still hold texts of
// earlier lines.
bool Count(int n) { return ScriptArgCount == n || Fail(ScriptErrParamCount); }

// Joins the arguments without separators. With no arguments the text is empty and the result true,
// so MESSAGE() writes an empty line while ERROR tests the count itself.
bool MessageText(std::string& text) {
    for (int n = 1; n <= ScriptArgCount; ++n)
        if (!AnyArgText(n, text)) return false;
    return true;
}

// Takes the order as negative, 0 or positive. Zero is separate from it: it describes the first
// compared value. COMPAREINT(0,5) sets Less, LessEqual, NotEqual and Zero together.
void SetFlags(int c, bool zero) {
    ScriptFlags.Equal = c == 0;
    ScriptFlags.NotEqual = c != 0;
    ScriptFlags.Less = c < 0;
    ScriptFlags.Greater = c > 0;
    ScriptFlags.LessEqual = c <= 0;
    ScriptFlags.GreaterEqual = c >= 0;
    ScriptFlags.Zero = zero;
}

template <typename T>
int Order(T a, T b) { return a < b ? -1 : (b < a ? 1 : 0); }

// The variable named by argument 1 and its type.
bool TargetVariable(int16_t& v, ScriptType& t) {
    ScriptError = 0;
    v = FindScriptVariable(ScriptArgs[1].View());
    if (v == 0) return Fail(ScriptErrMismatch, ScriptArgs[1].View());
    if (VariableIs(v, ScriptType::Integer)) t = ScriptType::Integer;
    else if (VariableIs(v, ScriptType::Float)) t = ScriptType::Float;
    else t = ScriptType::String;
    return true;
}

enum class Op { Add, Sub, Mul, Div, Mod };

// Keeps the low 32 bits, going through unsigned types so that the cut is well defined. 2147483647
// + 1 becomes -2147483648.
int32_t Wrap(int64_t x) { return int32_t(uint32_t(uint64_t(x))); }

// ADD, SUB, MUL, DIV and MOD with an operand (argument 2, or the constant 1).
bool Arithmetic(Op op, bool withOperand) {
    if (!Count(withOperand ? 2 : 1)) return false;
    int16_t v;
    ScriptType t;
    if (!TargetVariable(v, t)) return false;
    Value own, operand;
    if (t == ScriptType::Integer) {
        if (!Arg(1, ScriptType::Integer, own)) return false;
        int32_t b = 1;
        if (withOperand) {
            if (!Arg(2, ScriptType::Integer, operand)) return false;
            b = operand.i;
        }
        // Widening one side makes the whole expression 64 bits wide. Even the product of two
        // 32-bit values fits there, so nothing overflows before Wrap cuts it.
        const int64_t a = own.i;
        int32_t r = 0;
        switch (op) {
            case Op::Add: r = Wrap(a + b); break;
            case Op::Sub: r = Wrap(a - b); break;
            case Op::Mul: r = Wrap(a * b); break;
            // Computed in 64 bits: the smallest integer divided by -1 wraps to
            // itself (and leaves no remainder) instead of trapping.
            case Op::Div:
                if (b == 0) return Fail(ScriptErrDivision);
                // The quotient is cut toward zero: -7 divided by 2 gives -3, and MOD gives -1,
                // with the sign of the dividend.
                r = Wrap(a / b);
                break;
            case Op::Mod:
                if (b == 0) return Fail(ScriptErrDivision);
                r = Wrap(a % b);
                break;
        }
        SetVariableInt(v, r);
        return true;
    }
    // MOD has no FLOAT form; such a target drops through to the mismatch at the end, as a STRING
    // does.
    if (t == ScriptType::Float && op != Op::Mod) {
        if (!Arg(1, ScriptType::Float, own)) return false;
        double b = 1;
        if (withOperand) {
            // INTEGER goes first because GetScriptArg refuses a variable of another type, so a
            // FLOAT request alone would not accept an INTEGER variable. The literal 3000000000 is
            // too large for the first attempt and is taken by the second.
            if (Arg(2, ScriptType::Integer, operand)) b = operand.i;
            else if (Arg(2, ScriptType::Float, operand)) b = operand.f;
            else return false;
        }
        double r = own.f;
        switch (op) {
            case Op::Add: r += b; break;
            case Op::Sub: r -= b; break;
            case Op::Mul: r *= b; break;
            case Op::Div:
                if (b == 0) return Fail(ScriptErrDivision);
                r /= b;
                break;
            case Op::Mod: break;
        }
        // The long form keeps 18 significant digits, enough to restore the same double, so
        // repeated arithmetic loses nothing through the text. At most 26 characters arise for a
        // finite value, within the entry's 32.
        ScriptVariables[v].Value = LongFloatText(r).View();
        return true;
    }
    return Fail(ScriptErrMismatch, ScriptArgs[1].View());
}

// SQR and SQRT replace the variable by its square or its root, in the variable's own type.
// Squaring an INTEGER wraps like MUL.
bool Square(bool root) {
    if (!Count(1)) return false;
    int16_t v;
    ScriptType t;
    if (!TargetVariable(v, t)) return false;
    Value own;
    if (t == ScriptType::Integer) {
        if (!Arg(1, ScriptType::Integer, own)) return false;
        if (!root) {
            SetVariableInt(v, Wrap(int64_t(own.i) * own.i));
            return true;
        }
        if (own.i < 0) return Fail(ScriptErrNegative);
        // The root is rounded to the nearest integer, not cut: 8 has the root 2.83 and gives 3.
        SetVariableInt(v, int32_t(std::nearbyint(std::sqrt(double(own.i)))));
        return true;
    }
    if (t == ScriptType::Float) {
        if (!Arg(1, ScriptType::Float, own)) return false;
        if (root && own.f < 0) return Fail(ScriptErrNegative);
        ScriptVariables[v].Value = LongFloatText(root ? std::sqrt(own.f) : own.f * own.f).View();
        return true;
    }
    return Fail(ScriptErrMismatch, ScriptArgs[1].View());
}

bool Move() {
    if (!Count(2)) return false;
    int16_t v;
    ScriptType t;
    if (!TargetVariable(v, t)) return false;
    Value value;
    switch (t) {
        case ScriptType::Integer:
            if (!Arg(2, ScriptType::Integer, value)) return false;
            SetVariableInt(v, value.i);
            return true;
        case ScriptType::Float:
            // An INTEGER source is widened first; FLOAT is tried when that fails, in the same
            // order as in Arithmetic.
            if (Arg(2, ScriptType::Integer, value)) value.f = value.i;
            else if (!Arg(2, ScriptType::Float, value)) return false;
            // MOV stores the short form with 16 significant digits, where the arithmetic commands
            // store 18.
            ScriptVariables[v].Value = ShortFloatText(value.f).View();
            return true;
        default:
            if (!Arg(2, ScriptType::String, value)) return false;
            // The argument arrived without its quotes. They must go back on, because ConvertValue
            // accepts a STRING value only in quotes. The 32 characters of the entry leave room for
            // 30 between them.
            ScriptVariables[v].Value = Quoted(value.s.View());
            return true;
    }
}

// Both arguments must have the type that the command names; no widening happens here, so an
// INTEGER variable is a mismatch for COMPAREFLT. The flags change only after both were read.
bool Compare(ScriptType t) {
    if (!Count(2)) return false;
    Value a, b;
    if (!Arg(1, t, a) || !Arg(2, t, b)) return false;
    switch (t) {
        case ScriptType::Integer: SetFlags(Order(a.i, b.i), a.i == 0); break;
        case ScriptType::Float: SetFlags(Order(a.f, b.f), a.f == 0.0); break;
        default: {
            // Strings compare by character code and are case-sensitive, as quoted text keeps its
            // case on loading. A text that is the beginning of the other counts as less.
            const int c = a.s.View().compare(b.s.View());
            SetFlags(c < 0 ? -1 : (c > 0 ? 1 : 0), a.s.Length() == 0);
            break;
        }
    }
    return true;
}

// A jump: the next line becomes the label's line.
bool Jump(bool condition, int32_t& next) {
    if (!Count(1)) return false;
    if (!condition) return true;
    const std::string_view name = ScriptArgs[1].View();
    for (int16_t i = 1; i <= ScriptLabelCount; ++i)
        if (ScriptLabels[i].Name.View() == name) {
            next = ScriptLabels[i].Line;
            return true;
        }
    return Fail(ScriptErrNoLabel, name);
}

bool ShowStatus() {
    if (!Count(2)) return false;
    Value i, n;
    if (!Arg(1, ScriptType::Integer, i) || !Arg(2, ScriptType::Integer, n)) return false;
    // A total of 0 or below has no steps to show.
    if (n.i > 0) ShowProgress(i.i, n.i);
    return true;
}

// ---- image commands ----

bool ActiveImageOpen() { return ActiveImage >= 1 && ImageOpen(ActiveImage); }

// A white-paper image as the New file dialog makes one. Sizes and resolution
// are held to the dialog's ranges: a script never creates what the dialog could not.
bool CreateImageCommand() {
    if (!Count(4)) return false;
    Value w, h, dpi, name;
    if (!Arg(1, ScriptType::Integer, w) || !Arg(2, ScriptType::Integer, h) || !Arg(3, ScriptType::Integer, dpi) ||
        !Arg(4, ScriptType::String, name))
        return false;
    // Checking before the casts also guarantees that the values fit into int16_t.
    if (w.i < 24 || w.i > 2048 || h.i < 2 || h.i > 2048 || dpi.i < 72 || dpi.i > 600)
        return Fail(ScriptErrMessage, "Image size or resolution out of range.");
    // As the New file dialog's OK with these values and "White paper".
    const uint16_t before = ActiveWindow;
    NewImageName = name.s.View();
    NewImageWidth = int16_t(w.i);
    NewImageHeight = int16_t(h.i);
    NewImageResolution = int16_t(dpi.i);
    NewImageContent = 2;
    CreateNewImage();
    const uint16_t slot = ActiveWindow != before && ActiveWindow != 0 ? WindowTable[ActiveWindow].ImageNumber : 0;
    if (slot == 0) return Fail(ScriptErrMessage, "Too many images open.");
    ActiveImage = int16_t(slot);
    ActiveLayer = int16_t(Img(slot).CurrentLayer);
    ImageStateChanged = 1;
    return true;
}

// Without an open active image the command does nothing and the run continues; only wrong
// arguments are an error. LAYERPUTPIXEL behaves the same way.
bool RenderImageCommand() {
    if (!Count(0)) return false;
    if (!ActiveImageOpen()) return true;
    InvalidateImage(uint16_t(ActiveImage));
    RenderImage(uint16_t(ActiveImage));
    return true;
}

bool PutPixelCommand() {
    if (!Count(6)) return false;
    // Order of the arguments: the two coordinates, then the four components of the pixel.
    Value v[6];
    for (int n = 0; n < 6; ++n)
        if (!Arg(n + 1, ScriptType::Integer, v[n])) return false;
    if (!ActiveImageOpen()) return true;
    ImageSlot& s = Img(ActiveImage);
    s.Changed = 1;
    // The pixel goes to the image's own current layer, the one SETACTIVELAYER sets. Each component
    // keeps its low 8 bits: 256 becomes 0, 300 becomes 44 and -1 becomes 255.
    PutImagePixel(uint16_t(ActiveImage), s.CurrentLayer, v[0].i, v[1].i,
                  Pixel{uint8_t(v[2].i), uint8_t(v[3].i), uint8_t(v[4].i), uint8_t(v[5].i)});
    return true;
}

bool SetActiveImageCommand() {
    Value n;
    if (!Count(1) || !Arg(1, ScriptType::Integer, n)) return false;
    // The range test stands first, so ImageOpen sees only numbers from 1 to kMaxImages.
    if (n.i < 1 || n.i > kMaxImages || !ImageOpen(n.i)) return Fail(ScriptErrMessage, "Selected image does not exist.");
    const uint16_t window = Img(n.i).Window;
    // The window number is checked against the table before it is used as an index. An image
    // without a window in use skips this step and still becomes the active one.
    if (window != 0 && window <= MaxWindows && WindowTable[window].InUse) {
        if (WindowTable[window].Minimized) RestoreWindow(window);
        else ActivateWindow(window);
    }
    // Set after the window call, so the script's choice is the last value written.
    ActiveImage = int16_t(n.i);
    ImageStateChanged = 1;
    return true;
}

bool SetActiveLayerCommand() {
    Value n;
    if (!Count(1) || !Arg(1, ScriptType::Integer, n)) return false;
    // The order matters: Img is reached for the layer count only once the active image is known to
    // be open.
    if (!ActiveImageOpen() || n.i < 1 || n.i > Img(ActiveImage).LayerCount)
        return Fail(ScriptErrMessage, "There is no such layer in image.");
    Img(ActiveImage).CurrentLayer = uint16_t(n.i);
    ImageStateChanged = 1;
    return true;
}

enum class Outcome { Next, Stop, Error };

// Runs one command on the arguments SplitScriptArgs left behind. next arrives as the following
// line and is changed by a taken jump alone. Next continues, Stop ends the run as a success, and
// Error ends it with ScriptError set.
Outcome Execute(Command c, int32_t& next) {
    bool ok = true;
    const ScriptFlagSet& f = ScriptFlags;
    switch (c) {
        case CmdMessage: {
            std::string text;
            ok = MessageText(text);
            if (ok) ConsoleWriteLine(text);
            break;
        }
        case CmdError: {
            std::string text;
            if (ScriptArgCount < 1) ok = Fail(ScriptErrParamCount);
            else if (MessageText(text)) ok = Fail(ScriptErrMessage, text);
            else ok = false;
            break;
        }
        case CmdExit:
            if (!Count(0)) return Outcome::Error;
            return Outcome::Stop;
        case CmdShowStatus: ok = ShowStatus(); break;
        case CmdCompareInt: ok = Compare(ScriptType::Integer); break;
        case CmdCompareFlt: ok = Compare(ScriptType::Float); break;
        case CmdCompareStr: ok = Compare(ScriptType::String); break;
        case CmdJump: ok = Jump(true, next); break;
        case CmdJumpEqual: ok = Jump(f.Equal, next); break;
        case CmdJumpNotEqual: ok = Jump(f.NotEqual, next); break;
        case CmdJumpLess: ok = Jump(f.Less, next); break;
        case CmdJumpGreater: ok = Jump(f.Greater, next); break;
        case CmdJumpLessEqual: ok = Jump(f.LessEqual, next); break;
        case CmdJumpGreaterEqual: ok = Jump(f.GreaterEqual, next); break;
        case CmdJumpZero: ok = Jump(f.Zero, next); break;
        case CmdMov: ok = Move(); break;
        case CmdAdd: ok = Arithmetic(Op::Add, true); break;
        case CmdInc: ok = Arithmetic(Op::Add, false); break;
        case CmdSub: ok = Arithmetic(Op::Sub, true); break;
        case CmdDec: ok = Arithmetic(Op::Sub, false); break;
        case CmdMul: ok = Arithmetic(Op::Mul, true); break;
        case CmdDiv: ok = Arithmetic(Op::Div, true); break;
        case CmdMod: ok = Arithmetic(Op::Mod, true); break;
        case CmdSqr: ok = Square(false); break;
        case CmdSqrt: ok = Square(true); break;
        case CmdCreateImage: ok = CreateImageCommand(); break;
        case CmdRenderImage: ok = RenderImageCommand(); break;
        case CmdLayerPutPixel: ok = PutPixelCommand(); break;
        case CmdSetActiveImage: ok = SetActiveImageCommand(); break;
        case CmdSetActiveLayer: ok = SetActiveLayerCommand(); break;
        default: ok = Fail(ScriptErrCommand); break;
    }
    return ok ? Outcome::Next : Outcome::Error;
}

// Esc stops a run; every other waiting key is dropped. The keyboard is
// polled once a tick, which keeps tight loops fast.
bool EscapePressed(int32_t now, int32_t& lastPoll) {
    // An unchanged clock value means the keyboard was already asked in this tick.
    if (now == lastPoll) return false;
    lastPoll = now;
    while (KeyPressed()) {
        const uint8_t k = ReadKey();
        if (k == 27) return true;
        // A 0 announces a special key whose code follows as a second value. It is read away here;
        // otherwise a code of 27 could pass for Esc.
        if (k == 0) ReadKey();
    }
    return false;
}

}  // namespace

// ---------------------------------------------------------------- texts

ShortString ShortFloatText(double x) { return FloatText(x, 15, 3); }
ShortString LongFloatText(double x) { return FloatText(x, 17, 4); }

// Accepts leading blanks, one sign and digits up to the end, so a trailing blank is refused. value
// is written only on success.
bool TextToScriptInt(std::string_view text, int32_t& value) {
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    bool negative = false;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) negative = text[p++] == '-';
    if (p == text.size()) return false;
    int64_t v = 0;
    for (; p < text.size(); ++p) {
        const char c = text[p];
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
        // Stops the growth early: v is at most 4294967296 before each multiplication, so a long
        // row of digits cannot overflow the 64 bits.
        if (v > int64_t(1) << 32) return false;
    }
    // The sign is applied in 64 bits before the range test, which lets -2147483648 through
    // although 2147483648 is refused.
    if (negative) v = -v;
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return false;
    value = int32_t(v);
    return true;
}

bool TextToScriptFloat(std::string_view text, double& value) {
    size_t p = 0;
    while (p < text.size() && text[p] == ' ') ++p;
    const size_t start = p;
    if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
    // Counts digits on both sides of the point together, so 5. and .5 are numbers while a lone
    // point or sign is not.
    size_t digits = 0;
    while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p, ++digits;
    if (p < text.size() && text[p] == '.') {
        ++p;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p, ++digits;
    }
    if (digits == 0) return false;
    if (p < text.size() && (text[p] == 'E' || text[p] == 'e')) {
        ++p;
        if (p < text.size() && (text[p] == '+' || text[p] == '-')) ++p;
        size_t e = 0;
        while (p < text.size() && text[p] >= '0' && text[p] <= '9') ++p, ++e;
        if (e == 0) return false;
    }
    // Full consumption is required. This keeps out forms strtod would accept by itself, such as
    // hexadecimal numbers, inf and nan.
    if (p != text.size()) return false;
    // strtod reads the checked text; an overflow is no value, an underflow reads as 0.
    const std::string copy(text.substr(start));
    errno = 0;
    const double v = std::strtod(copy.c_str(), nullptr);
    if (std::isinf(v) || std::isnan(v)) return false;
    value = v;
    return true;
}

// Gives the line number and the message, for example #12: Division by zero. The cases must agree
// with the ScriptErr numbers. Texts with a detail are built from ScriptErrorDetail; a number
// without a case leaves the part after the colon empty.
ShortString ScriptErrorText(uint16_t error) {
    std::string_view text;
    std::string built;
    const std::string detail = ScriptErrorDetail.Str();
    switch (error) {
        case 1: text = "Error reading script file."; break;
        case 2: text = "Syntax error in body name, \">\" expected."; break;
        case 3: text = "Unknown body type."; break;
        case 4: text = "Body type not defined."; break;
        case 5: text = "Syntax error in string."; break;
        case 6: text = "Syntax error, \":\" expected."; break;
        case 7: text = "Syntax error, variable name missing."; break;
        case 8: text = "Variable constant value not defined, or () missing."; break;
        case 9: text = "Syntax error, must define value."; break;
        case 12: text = "Syntax error in label definition."; break;
        case 13: text = "Too many variables in script."; break;
        case 14: text = "Too many labels in script."; break;
        case 15: text = "Too many lines in script source."; break;
        case 16: text = "Syntax error, init text missing."; break;
        case 17: built = detail + " unknown variable type."; break;
        case 18: text = "Value does not much variable type."; break;
        case 19: text = "Too many parameters for command."; break;
        case 20: text = "Unknown script command."; break;
        case 21: text = "Wrong amount of parameters for command."; break;
        case 22: built = "Label " + detail + " not found."; break;
        case 23: built = "Type mismatch or variable " + detail + " missing."; break;
        case 24: built = detail; break;
        case 25: text = "Division by zero."; break;
        case 26: text = "Negative number passed to function."; break;
        case 27: text = "Line too long in script source."; break;
        default: break;
    }
    if (built.empty()) built = text;
    std::string line("#");
    line.append(NumberText(ScriptLineNumber));
    line.append(": ");
    line.append(built);
    return ShortString(line);
}

void ClearScriptConsole() { ScriptConsoleCount = 0; }

void ConsoleWriteLine(std::string_view text) {
    if (ScriptConsoleCount < ScriptConsoleLines) {
        ScriptConsole[++ScriptConsoleCount] = text;
    } else {
        // With the console full, the lines move up by one and the oldest is lost, so the newest
        // stays at the highest index.
        for (int i = 1; i < ScriptConsoleLines; ++i) ScriptConsole[i] = ScriptConsole[i + 1];
        ScriptConsole[ScriptConsoleLines] = text;
    }
    if (ScriptConsoleHook) ScriptConsoleHook();
}

// ---------------------------------------------------------------- loading

bool NormalizeScriptLine(std::string_view line, ShortString& result) {
    std::string out;
    bool quoted = false;
    for (size_t i = 0; i < line.size(); ++i) {
        const char c = line[i];
        if (quoted) {
            out += c;
            if (c == '"') quoted = false;
        } else if (c == '"') {
            out += c;
            quoted = true;
        } else if (c == ' ' || c == '\t') {
            continue;
        } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
            break;
        } else {
            out += UpperChar(c);
        }
    }
    result = out;
    if (quoted) return Fail(ScriptErrString);
    return true;
}

// Splits name:type(value). COUNT:INTEGER(5) has its colon at 5 and its parenthesis at 13, which
// gives COUNT, INTEGER and 5. The outputs are filled as parsing proceeds, so they count only when
// the result is true.
bool ParseVariableDecl(std::string_view line, ShortString& name, ShortString& type, ShortString& value) {
    const size_t colon = line.find(':');
    if (colon == std::string_view::npos) return Fail(ScriptErrColon);
    name = line.substr(0, colon);
    const size_t paren = line.find('(', colon + 1);
    if (paren == std::string_view::npos) return Fail(ScriptErrParen);
    type = line.substr(colon + 1, paren - colon - 1);
    // The value ends at the line's last character, so parentheses inside a quoted value do no
    // harm. The second test makes sure that the closing one comes after the opening one, which
    // keeps the length below from going under 0.
    if (line.back() != ')' || line.size() - 1 <= paren) return Fail(ScriptErrValueParen);
    const std::string_view v = line.substr(paren + 1, line.size() - paren - 2);
    if (v.empty()) return Fail(ScriptErrNoValue);
    value = v;
    return true;
}

// Neither the value nor the type is judged here; CheckScriptVariables does that later. Equal names
// are not refused, and the later entry is the one FindScriptVariable returns.
bool AddScriptVariable(std::string_view name, std::string_view type, std::string_view value) {
    if (ScriptVariableCount >= MaxScriptVariables) return Fail(ScriptErrVariables);
    ScriptVariable& v = ScriptVariables[++ScriptVariableCount];
    v.Name = name;
    v.Type = type;
    v.Value = value;
    // Taken from the stored type, so code and text agree even if the entry cut it.
    VariableKind[ScriptVariableCount] = KindOf(v.Type.View());
    return true;
}

bool AddScriptLabel(std::string_view line) {
    if (line.empty() || line.front() != '@') return Fail(ScriptErrLabel);
    line.remove_prefix(1);
    if (line.empty() || line.back() != ':') return Fail(ScriptErrLabel);
    line.remove_suffix(1);
    // A label without a name could never be jumped to.
    if (line.empty() || line.find_first_of(":@") != std::string_view::npos) return Fail(ScriptErrLabel);
    if (ScriptLabelCount >= MaxScriptLabels) return Fail(ScriptErrLabels);
    ScriptLabel& l = ScriptLabels[++ScriptLabelCount];
    l.Name = line;
    // A label takes no entry in ScriptLines; it points at the command that will be stored next.
    // After the last command this is ScriptLineCount + 1, and a jump there simply ends the run
    // loop.
    l.Line = uint16_t(ScriptLineCount + 1);
    return true;
}

bool CheckScriptVariables() {
    for (int16_t n = 1; n <= ScriptVariableCount; ++n) {
        // Errors found here carry the variable's position in the table as their line number.
        ScriptLineNumber = n;
        ScriptVariable& v = ScriptVariables[n];
        std::string_view value = v.Value.View();
        const std::string_view type = v.Type.View();
        if (!value.empty() && value.front() == '?') {
            if (value.size() < 4 || value[1] != '"' || value.back() != '"') return Fail(ScriptErrInitText);
            if (type == "STRING") v.Value = Quoted(v.Value.View());
            value = v.Value.View();
        }
        int32_t i;
        double f;
        ShortString s;
        bool ok;
        if (type == "INTEGER") ok = ConvertValue(value, ScriptType::Integer, i, f, s);
        else if (type == "FLOAT") ok = ConvertValue(value, ScriptType::Float, i, f, s);
        else if (type == "STRING") ok = ConvertValue(value, ScriptType::String, i, f, s);
        else return Fail(ScriptErrType, type);
        if (!ok) return Fail(ScriptErrValue);
    }
    return true;
}

// The order of these five is fixed: RefreshBuiltin counts from TRUE to reach the last three. Being
// added last, they hide script variables of the same name, since the search runs backwards.
bool AddBuiltinVariables() {
    // All five or none: a script that fills the table gets the table-full error.
    if (ScriptVariableCount > MaxScriptVariables - 5) return Fail(ScriptErrVariables);
    BuiltinBase = int16_t(ScriptVariableCount + 1);
    AddScriptVariable("TRUE", "INTEGER", "1");
    AddScriptVariable("FALSE", "INTEGER", "0");
    AddScriptVariable("TIMER", "INTEGER", "0");
    AddScriptVariable("ACTIVEIMAGE", "INTEGER", "0");
    AddScriptVariable("ACTIVELAYER", "INTEGER", "0");
    return true;
}

// A later line with the same key replaces an earlier result. A matching line whose value is not in
// quotes ends the search and leaves what was found so far, which is empty if it was the first
// match.
ShortString GetScriptInitValue(std::string_view key) {
    const ShortString wanted = UpperCaseKey(key);
    ShortString result;
    for (int16_t n = 1; n <= ScriptInitCount; ++n) {
        const std::string_view line = ScriptInitLines[n].View();
        const size_t eq = line.find('=');
        const std::string_view k = line.substr(0, eq);
        if (UpperCaseKey(k).View() != wanted.View()) continue;
        const std::string_view v = eq == std::string_view::npos ? std::string_view() : line.substr(eq + 1);
        if (v.size() < 2 || v.front() != '"' || v.back() != '"') break;
        result = v.substr(1, v.size() - 2);
    }
    return result;
}

bool LoadScript(std::string_view fileName) {
    ScriptError = 0;
    ScriptErrorDetail = "";
    ScriptLineNumber = 0;
    ClearScriptConsole();
    ClearTables();
    if (fileName.empty()) return Fail(ScriptErrRead);
    // The view need not end in a zero byte, which CreateFileA requires, hence the copy.
    const std::string name(fileName);
    HANDLE file = CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) return Fail(ScriptErrRead);
    LineReader reader(file);
    Section section = Section::None;
    std::string raw;
    // Errors inside the loop set ok instead of returning, so the file is closed on each path
    // below.
    bool ok = true;
    while (ok && reader.Next(raw)) {
        ++ScriptLineNumber;
        std::string_view line = raw;
        while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
        if (!line.empty() && line.front() == '<') {
            const size_t close = line.find('>');
            if (close == std::string_view::npos) {
                ok = Fail(ScriptErrHeaderEnd);
                break;
            }
            const ShortString header = UpperCaseKey(line.substr(1, close - 1));
            if (header.View() == "INIT") section = Section::Init;
            else if (header.View() == "VARIABLES") section = Section::Variables;
            else if (header.View() == "MAIN") section = Section::Main;
            else if (header.View() == "END") break;
            else ok = Fail(ScriptErrUnknownBody);
            continue;
        }
        // A line that begins with a slash is a comment, and it may stand before the first section.
        if (line.empty() || line.front() == '/') continue;
        if (section == Section::None) {
            ok = Fail(ScriptErrNoBody);
            break;
        }
        ShortString normal;
        if (!NormalizeScriptLine(line, normal)) {
            ok = false;
            break;
        }
        // Cannot be empty: the line begins with neither a blank nor a slash, and its first
        // character survives the normalising. The front() in the MAIN case depends on it.
        const std::string_view text = normal.View();
        switch (section) {
            case Section::Init:
                // A description line is kept cut to its entry; it runs nothing.
                if (ScriptInitCount >= MaxScriptInitLines) ok = Fail(ScriptErrLines);
                else ScriptInitLines[++ScriptInitCount] = text;
                break;
            case Section::Variables: {
                ShortString n, t, v;
                // Name, type and value are kept cut to 32 characters: a STRING value
                // that loses its closing quote so is refused by the variable check.
                ok = ParseVariableDecl(text, n, t, v);
                if (ok) ok = AddScriptVariable(n.View(), t.View(), v.View());
                break;
            }
            case Section::Main:
                if (ScriptLineCount >= MaxScriptLines) ok = Fail(ScriptErrLines);
                else if (text.front() == '@') ok = AddScriptLabel(text);
                // A cut command would run something else than was written.
                else if (text.size() > size_t(PStr<128>::Capacity())) ok = Fail(ScriptErrLineLength);
                else {
                    // Stored in step with the line above, so the run never has to search for a
                    // command's name.
                    ScriptLines[++ScriptLineCount] = text;
                    ScriptLineCommand[ScriptLineCount] = LookUpCommand(text);
                }
                break;
            case Section::None: break;
        }
    }
    // An error already found keeps its own number; the read error is reported only if nothing else
    // went wrong.
    if (ok && reader.failed()) ok = Fail(ScriptErrRead);
    CloseHandle(file);
    if (!ok) return false;
    // Its result stays in ScriptError, while true still says that the file was read and the tables
    // are filled. A caller that wants to run the script must test both, as RunScript does.
    CheckScriptVariables();
    return true;
}

// ---------------------------------------------------------------- running

int16_t FindScriptVariable(std::string_view name) {
    // An empty name has no front() to compare, and one above 32 characters cannot equal a stored
    // name, so both stay out of the fast loop.
    if (name.empty() || name.size() > 32) {
        for (int16_t n = ScriptVariableCount; n >= 1; --n)
            if (ScriptVariables[n].Name.View() == name) return n;
        return 0;
    }
    const char first = name.front();
    for (int16_t n = ScriptVariableCount; n >= 1; --n) {
        const PStr<32>& v = ScriptVariables[n].Name;
        // Length and first character rule out most entries before the remaining characters are
        // compared.
        if (v.len != name.size() || v.ch[0] != first) continue;
        size_t i = 1;
        while (i < name.size() && v.ch[i] == name[i]) ++i;
        if (i == name.size()) return n;
    }
    return 0;
}

// Splits at commas outside quotes. MOV(A,"x,y") gives the two arguments A and "x,y", with the
// quotes kept for ConvertValue. Without a parenthesis, or with nothing inside, the count is 0.
bool SplitScriptArgs(std::string_view line) {
    ScriptArgCount = 0;
    const size_t open = line.find('(');
    if (open == std::string_view::npos || open + 1 >= line.size()) return true;
    const std::string_view list = line.substr(open + 1, line.size() - open - 2);
    if (list.empty()) return true;
    bool quoted = false;
    size_t start = 0;
    // Runs one step past the end, so that the last argument is stored by the same code. A comma at
    // the end therefore adds an empty argument.
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i < list.size() && list[i] == '"') quoted = !quoted;
        if (i == list.size() || (list[i] == ',' && !quoted)) {
            if (ScriptArgCount >= MaxScriptArgs) return Fail(ScriptErrParams);
            ScriptArgs[++ScriptArgCount] = list.substr(start, i - start);
            start = i + 1;
        }
    }
    return true;
}

// A variable's name is tried before a literal. The variable's type must match exactly, even where
// its text would convert. ScriptError is cleared first, so it reflects this call alone, and the
// mismatch names the argument as it was written.
bool GetScriptArg(int n, ScriptType type, int32_t& i, double& f, ShortString& s) {
    ScriptError = 0;
    const std::string_view arg = n >= 1 && n <= ScriptArgCount ? ScriptArgs[n].View() : std::string_view();
    std::string_view text = arg;
    if (const int16_t v = FindScriptVariable(arg)) {
        if (!VariableIs(v, type)) return Fail(ScriptErrMismatch, arg);
        text = ScriptVariables[v].Value.View();
    }
    if (!ConvertValue(text, type, i, f, s)) return Fail(ScriptErrMismatch, arg);
    return true;
}

// For arguments that must be variables: it returns the table position instead of the value, and a
// literal is a mismatch.
bool GetScriptVarArg(int n, ScriptType type, int16_t& var) {
    ScriptError = 0;
    const std::string_view arg = n >= 1 && n <= ScriptArgCount ? ScriptArgs[n].View() : std::string_view();
    var = FindScriptVariable(arg);
    if (var == 0 || !VariableIs(var, type)) return Fail(ScriptErrMismatch, arg);
    return true;
}

namespace {

// TIMER, ACTIVEIMAGE and ACTIVELAYER as last written: a value that neither
// changed nor was overwritten by the script is not formatted again.
struct BuiltinText {
    int32_t value = 0;
    PStr<32> text;
    bool valid = false;
} BuiltinCache[3];

void RefreshBuiltin(int i, int32_t value) {
    // Skips TRUE and FALSE. With three script variables BuiltinBase is 4, so TIMER is 6,
    // ACTIVEIMAGE 7 and ACTIVELAYER 8.
    const int16_t v = int16_t(BuiltinBase + 2 + i);
    BuiltinText& c = BuiltinCache[i];
    const PStr<32>& now = ScriptVariables[v].Value;
    // The stored text is compared as well as the number, so a value the script has assigned to one
    // of these variables is replaced before the next line runs.
    if (c.valid && c.value == value && now.len == c.text.len && std::memcmp(now.ch, c.text.ch, now.len) == 0) return;
    SetVariableInt(v, value);
    c.value = value;
    c.text = now;
    c.valid = true;
}

}  // namespace

bool RunScript() {
    // The cached texts belong to the previous run's table, whose entries are about to be replaced.
    for (BuiltinText& c : BuiltinCache) c.valid = false;
    // LoadScript can return true with an error from its variable check, hence the second test.
    if (!LoadScript(ScriptFileName.View()) || ScriptError != 0) return false;
    if (!AddBuiltinVariables() || !CheckScriptVariables()) return false;
    ScriptLineNumber = 0;
    int32_t line = 1;
    // A value the clock is not expected to show, so the first line already polls the keyboard.
    int32_t lastPoll = std::numeric_limits<int32_t>::min();
    int32_t now = GetTicks();
    uint32_t executed = 0;
    while (line <= ScriptLineCount) {
        // The clock is read every few lines: far more often than it ticks, and
        // a tight loop does not spend its time asking.
        if ((++executed & 31) == 0) now = GetTicks();
        // Esc leaves the loop like EXIT does, and the run then counts as successful.
        if (EscapePressed(now, lastPoll)) break;
        ScriptLineNumber = line;
        // Refreshed before the arguments are read, so a command sees the image and layer that the
        // line before it left active. TIMER follows the sampled clock and can stand still for up
        // to 32 lines.
        RefreshBuiltin(0, now);
        RefreshBuiltin(1, ActiveImage);
        RefreshBuiltin(2, ActiveLayer);
        const std::string_view text = ScriptLines[line].View();
        if (!SplitScriptArgs(text)) return false;
        // The default successor; a taken jump overwrites it in Execute, backwards for a loop or
        // past the end to finish.
        int32_t next = line + 1;
        const Outcome o = Execute(ScriptLineCommand[line], next);
        if (o == Outcome::Error) return false;
        if (o == Outcome::Stop) break;
        line = next;
    }
    return true;
}
