// The script language: the loader with its sections and tables, the variable
// check, argument access, the executor with its commands, the numbered error
// texts and the seven-line console. Scripts run on the editor's thread inside
// the command that starts them.
#pragma once
#include <cstdint>
#include <string_view>
#include "gui/pstring.h"

constexpr int MaxScriptInitLines = 32;
constexpr int MaxScriptVariables = 256;
constexpr int MaxScriptLabels = 256;
constexpr int MaxScriptLines = 1024;
constexpr int MaxScriptArgs = 32;
constexpr int ScriptConsoleLines = 7;
constexpr int ScriptLineLimit = 255;       // characters of one file line

// Error numbers (0 none); the texts are ScriptErrorText's.
enum : uint16_t {
    ScriptErrRead = 1, ScriptErrHeaderEnd = 2, ScriptErrUnknownBody = 3, ScriptErrNoBody = 4,
    ScriptErrString = 5, ScriptErrColon = 6, ScriptErrParen = 7, ScriptErrValueParen = 8,
    ScriptErrNoValue = 9, ScriptErrLabel = 12, ScriptErrVariables = 13, ScriptErrLabels = 14,
    ScriptErrLines = 15, ScriptErrInitText = 16, ScriptErrType = 17, ScriptErrValue = 18,
    ScriptErrParams = 19, ScriptErrCommand = 20, ScriptErrParamCount = 21, ScriptErrNoLabel = 22,
    ScriptErrMismatch = 23, ScriptErrMessage = 24, ScriptErrDivision = 25, ScriptErrNegative = 26,
    ScriptErrLineLength = 27,              // a normalised MAIN line longer than its 128 characters
};

enum class ScriptType : uint8_t { Integer, Float, String };

struct ScriptVariable {
    PStr<32> Name, Type, Value;
};
struct ScriptLabel {
    PStr<32> Name;
    uint16_t Line;                         // MAIN line the label names (count + 1 after the last)
};
struct ScriptFlagSet {
    bool Equal = false, NotEqual = false, Less = false, Greater = false;
    bool LessEqual = false, GreaterEqual = false, Zero = false;
};

// ---- tables (1-based; all reset by every load) ----
extern PStr<64> ScriptInitLines[MaxScriptInitLines + 1];
extern int16_t ScriptInitCount;
extern ScriptVariable ScriptVariables[MaxScriptVariables + 1];
extern int16_t ScriptVariableCount;
extern ScriptLabel ScriptLabels[MaxScriptLabels + 1];
extern int16_t ScriptLabelCount;
extern PStr<128> ScriptLines[MaxScriptLines + 1];
extern int16_t ScriptLineCount;
extern ShortString ScriptArgs[MaxScriptArgs + 1];
extern int16_t ScriptArgCount;
extern ShortString ScriptConsole[ScriptConsoleLines + 1];
extern int16_t ScriptConsoleCount;

// ---- interpreter state ----
extern uint16_t ScriptError;               // 0 none
extern ShortString ScriptErrorDetail;      // variable, argument, label or message text
extern int32_t ScriptLineNumber;           // file line, variable number or MAIN line
extern ScriptFlagSet ScriptFlags;          // set by the COMPARE commands
extern ShortString ScriptFileName;         // the script window's file, reloaded by every run

// Called after every console write; the script window installs its redraw.
extern void (*ScriptConsoleHook)();

// ---- loading ----
bool LoadScript(std::string_view fileName);   // reads and checks; false with ScriptError set
// Upper-cases and strips blanks and comments outside quotes; false (error 5) for unpaired quotes.
bool NormalizeScriptLine(std::string_view line, ShortString& result);
bool ParseVariableDecl(std::string_view line, ShortString& name, ShortString& type, ShortString& value);
bool AddScriptVariable(std::string_view name, std::string_view type, std::string_view value);
bool AddScriptLabel(std::string_view line);   // "@NAME:" naming the next MAIN line
bool CheckScriptVariables();                  // types and values; false at the first error
bool AddBuiltinVariables();                   // TRUE, FALSE, TIMER, ACTIVEIMAGE, ACTIVELAYER
ShortString GetScriptInitValue(std::string_view key); // the quoted value of an INIT key, empty if none

// ---- running ----
bool RunScript();                             // loads ScriptFileName again and runs MAIN; false on an error
bool SplitScriptArgs(std::string_view line);  // the current command's arguments (error 19)
// Argument n (1-based) of type: a variable's value or a literal; false with error 23.
bool GetScriptArg(int n, ScriptType type, int32_t& i, double& f, ShortString& s);
// Argument n must name a variable of type; its number in var.
bool GetScriptVarArg(int n, ScriptType type, int16_t& var);
int16_t FindScriptVariable(std::string_view name); // the last entry of that name, 0 none

// ---- texts ----
ShortString ScriptErrorText(uint16_t error);  // "#line: text"
void ConsoleWriteLine(std::string_view text); // appends, the oldest line dropped beyond 7
void ClearScriptConsole();
ShortString ShortFloatText(double x);         // " 1.500000000000000E+000"
ShortString LongFloatText(double x);          // " 1.50000000000000000E+0000"
bool TextToScriptInt(std::string_view text, int32_t& value);   // 32-bit decimal
bool TextToScriptFloat(std::string_view text, double& value);  // decimal real
