// The script language: loading, the variable check, every command, the text
// forms of values, the numbered errors and hostile script files, run from real
// files in a temporary folder.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>
#include <unistd.h>

#include "gui/input.h"
#include "gui/strip.h"
#include "shell/script/script.h"
#include "vidgate/vgmem.h"
#include "win32/win32.h"
#include "window_testkit.h"

namespace {

// These tests drive the script interpreter the way a user would: the script text is written to a
// real file, the interpreter is run on it, and its global state is read back afterwards. Run joins
// the sections and starts the interpreter, while Console, Var and Error turn its one-based tables
// and error number into plain strings. Since that state is global and the next load overwrites it,
// a test must read its results before it runs another script. SetUp has to succeed first, because
// the files go into the folder it makes. Tables of cases cover the commands, conversions,
// comparisons, errors and size limits, and the last tests add a screen for the progress strip and
// the Esc key.
class ScriptFiles : public ::testing::Test {
protected:
    // Host path of this test's own folder, without a trailing slash. Write adds the slash and
    // TearDown deletes the whole folder, so it must name nothing but the folder made in SetUp.
    std::string root;

    void SetUp() override {
        // mkdtemp replaces the six X characters in place, so this has to be a writable array and
        // not a pointer to a literal.
        char tmpl[] = "/tmp/vxscriptXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        root = tmpl;
        ScriptConsoleHook = nullptr;
        // The flags live in a global, so without this reset a test could start with the result of
        // a comparison made by the test before it.
        ScriptFlags = ScriptFlagSet{};
    }
    void TearDown() override {
        // The single quotes keep the shell from splitting or expanding the path; mkdtemp's names
        // contain no quote that could end them early.
        const std::string cmd = "rm -rf '" + root + "'";
        ASSERT_EQ(std::system(cmd.c_str()), 0);
        ScriptFileName = "";
    }
    // Writes the bytes as a script file and returns its Windows path.
    std::string Write(const std::string& bytes, const std::string& name = "t.vxs") {
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before the interpreter opens the file. Binary mode keeps CR and LF bytes exactly as the
        // test gave them. Writing the same name again replaces the earlier script.
        std::ofstream(root + "/" + name, std::ios::binary) << bytes;
        return W32WindowsPath(root + "/" + name);
    }
    // Runs a script made of the variable declarations and MAIN lines.
    bool Run(const std::string& variables, const std::string& main) {
        // The variables text must be empty or end with a line feed, otherwise <MAIN> would not
        // start its own line and no section would begin there.
        ScriptFileName = Write("<VARIABLES>\n" + variables + "<MAIN>\n" + main);
        return RunScript();
    }
    static std::vector<std::string> Console() {
        std::vector<std::string> lines;
        // Slot 0 of the console table is not used; the lines run from 1 to ScriptConsoleCount,
        // oldest first.
        for (int i = 1; i <= ScriptConsoleCount; ++i) lines.push_back(ScriptConsole[i].Str());
        return lines;
    }
    static std::string Var(const char* name) {
        // Index 0 stands for a name that was not found, which is why the tables count from 1.
        const int16_t v = FindScriptVariable(name);
        return v ? ScriptVariables[v].Value.Str() : "<none>";
    }
    // Error number 0 means that no error is set and becomes an empty text, so a table can write ""
    // for a clean run.
    static std::string Error() { return ScriptError ? ScriptErrorText(ScriptError).Str() : ""; }
};

// ---------------------------------------------------------------- commands

struct CommandCase {
    const char* what;
    // Declarations, each with its own line feed; an empty text leaves the section without entries.
    const char* variables;
    const char* main;
    std::vector<std::string> console;   // what the run writes
    const char* error;                  // "" when the run ends cleanly
};

// Each case states the console and the error together, so a failing script must also have stopped
// at the right command. DIV and MOD cut toward zero: -7 by 2 gives -3, remainder -1. Integer
// results wrap at 32 bits: 46341 squared is 2147488281, less 4294967296 is -2147479015. SQRT
// rounds to the nearest integer, so 12 gives 3 and 13 gives 4.
TEST_F(ScriptFiles, CommandsWriteTheirResults) {
    const CommandCase cases[] = {
        {"message joins ints, short floats and strings", "I:INTEGER(-42)\nF:FLOAT(1.5)\nS:STRING(\"Hello World\")\n",
         "MESSAGE(I,\" \",F,S)\nMESSAGE()\nMESSAGE(7,\"x\",2.5)\n",
         {"-42  1.500000000000000E+000Hello World", "", "7x 2.500000000000000E+000"}, ""},
        {"blanks vanish outside quotes, stay inside, case folds", "a:integer(1)\n",
         "  mov( a , 5 )   // set it\n\tMESSAGE( a ,\"  Mixed Case \")\n", {"5  Mixed Case "}, ""},
        {"exit stops without an error", "", "MESSAGE(1)\nEXIT\nMESSAGE(2)\n", {"1"}, ""},
        {"a counting loop with a lower-case label", "I:INTEGER(0)\n",
         "@loop:\nINC(I)\nCOMPAREINT(I,5)\nJUMP<(LOOP)\nMESSAGE(I)\n", {"5"}, ""},
        {"a label on the last line ends the script", "", "JUMP(DONE)\nMESSAGE(1)\n@DONE:\n", {}, ""},
        {"a false condition never looks the label up", "", "COMPAREINT(1,2)\nJUMP=(NOWHERE)\nMESSAGE(\"on\")\n",
         {"on"}, ""},
        {"built-ins come last and win over the script's own", "TRUE:INTEGER(7)\n", "MESSAGE(TRUE,FALSE)\n",
         {"10"}, ""},
        {"string comparison by codes, a prefix is less", "",
         "COMPARESTR(\"AB\",\"ABC\")\nJUMP>=(BAD)\nCOMPARESTR(\"b\",\"a\")\nJUMP<=(BAD)\nCOMPARESTR(\"\",\"\")\n"
         "JUMPZ(OK)\n@BAD:\nMESSAGE(\"bad\")\nEXIT\n@OK:\nMESSAGE(\"ok\")\n",
         {"ok"}, ""},
        {"a long string loses its closing quote", "S:STRING(\"x\")\n",
         "MOV(S,\"123456789012345678901234567890X\")\nMESSAGE(S)\n", {},
         "#2: Type mismatch or variable S missing."},
        {"error stops with its text", "N:INTEGER(3)\n", "MESSAGE(1)\nERROR(\"Stopped at \",N)\nMESSAGE(2)\n", {"1"},
         "#2: Stopped at 3"},
        {"integer division and remainder", "I:INTEGER(0)\n",
         "MOV(I,-7)\nDIV(I,2)\nMESSAGE(I)\nMOV(I,-7)\nMOD(I,2)\nMESSAGE(I)\nMOV(I,7)\nMOD(I,-2)\nMESSAGE(I)\n",
         {"-3", "-1", "1"}, ""},
        {"the smallest integer by -1 wraps", "I:INTEGER(-2147483648)\nJ:INTEGER(-2147483648)\n",
         "DIV(I,-1)\nMOD(J,-1)\nMESSAGE(I,\" \",J)\n", {"-2147483648 0"}, ""},
        {"addition and multiplication wrap", "I:INTEGER(2147483647)\nJ:INTEGER(65536)\n",
         "INC(I)\nMESSAGE(I)\nDEC(I)\nMESSAGE(I)\nMUL(J,J)\nMESSAGE(J)\nSUB(J,1)\nMESSAGE(J)\n",
         {"-2147483648", "2147483647", "0", "-1"}, ""},
        {"square and rounded square root", "A:INTEGER(12)\nB:INTEGER(13)\nC:INTEGER(46341)\n",
         "SQRT(A)\nSQRT(B)\nSQR(C)\nMESSAGE(A,\",\",B,\",\",C)\n", {"3,4,-2147479015"}, ""},
        {"variables of the wrong type are refused", "I:INTEGER(1)\nF:FLOAT(2)\n", "MOV(I,F)\n", {},
         "#1: Type mismatch or variable F missing."},
        {"a float takes an integer or a real", "F:FLOAT(0)\nI:INTEGER(4)\n", "MOV(F,I)\nADD(F,0.5)\nMESSAGE(F)\n",
         {" 4.500000000000000E+000"}, ""},
    };
    // The fixture is not set up again between cases, so this loop also relies on each run clearing
    // the console, the variables and the error of the one before.
    for (const CommandCase& c : cases) {
        SCOPED_TRACE(c.what);
        const bool ok = Run(c.variables, c.main);
        // The first character of an empty error text is 0, so success is expected exactly when no
        // error text is given.
        EXPECT_EQ(ok, *c.error == 0);
        EXPECT_EQ(Error(), c.error);
        EXPECT_EQ(Console(), c.console);
    }
}

// A value keeps the text form of whichever command wrote it last. The short form has 15 decimals
// and at least three exponent digits, the long one 17 decimals and four. The first column holds a
// blank or a minus sign, so the digits of both signs line up.
TEST_F(ScriptFiles, FloatValuesUseTheirTwoTextForms) {
    // MOV writes the short form, arithmetic the long one; the digits are the
    // exact value rounded half up.
    ASSERT_TRUE(Run("F:FLOAT(0)\nG:FLOAT(1)\nH:FLOAT(2)\nZ:FLOAT(0)\nN:FLOAT(-2.5)\nB:FLOAT(1E300)\n",
                    "MOV(F,1)\nADD(G,1)\nDIV(H,3)\nMOV(Z,0.0)\nMOV(N,N)\nSQR(B)\n"));
    EXPECT_EQ(Var("F"), " 1.000000000000000E+000");
    EXPECT_EQ(Var("G"), " 2.00000000000000000E+0000");
    EXPECT_EQ(Var("H"), " 6.66666666666666630E-0001");
    EXPECT_EQ(Var("Z"), " 0.000000000000000E+000");
    EXPECT_EQ(Var("N"), "-2.500000000000000E+000");
    EXPECT_EQ(Var("B"), " Inf");   // an overflow is no number: the next read refuses it

    // The edge values test the rounding and the exponent: 1.7976931348623157e308 is the largest
    // double and its short form rounds up to end in 316, while 5e-324 is the smallest one above
    // zero and prints the digits it really holds.
    struct Form {
        double x;
        const char* shortForm;
        const char* longForm;
    } forms[] = {
        {1.0 / 3, " 3.333333333333333E-001", " 3.33333333333333315E-0001"},
        {0.1, " 1.000000000000000E-001", " 1.00000000000000006E-0001"},
        {123.456, " 1.234560000000000E+002", " 1.23456000000000003E+0002"},
        {1e300, " 1.000000000000000E+300", " 1.00000000000000005E+0300"},
        {1e-5, " 1.000000000000000E-005", " 1.00000000000000008E-0005"},
        {5e-324, " 4.940656458412465E-324", " 4.94065645841246544E-0324"},
        {1.7976931348623157e308, " 1.797693134862316E+308", " 1.79769313486231571E+0308"},
        {-1.5, "-1.500000000000000E+000", "-1.50000000000000000E+0000"},
    };
    for (const Form& f : forms) {
        EXPECT_EQ(ShortFloatText(f.x).Str(), f.shortForm);
        EXPECT_EQ(LongFloatText(f.x).Str(), f.longForm);
        double back = 0;
        // The long form carries 18 significant digits, more than the 17 a double needs to survive
        // the trip through text. The conversion must also accept the leading blank that stands for
        // a plus sign.
        ASSERT_TRUE(TextToScriptFloat(LongFloatText(f.x).View(), back));
        EXPECT_DOUBLE_EQ(back, f.x);
    }
}

TEST_F(ScriptFiles, ValueTextsConvertStrictly) {
    struct Case {
        const char* text;
        // Integers have to fit 32 signed bits: 2147483648 is one too large and converts only as a
        // float. A float must be a finite decimal number, so 1E999 and the hexadecimal 0x10 are
        // refused.
        bool isInt, isFloat;
    } cases[] = {
        {"0", true, true}, {"-2147483648", true, true}, {"2147483647", true, true},
        {"2147483648", false, true}, {"+12", true, true}, {"1.5", false, true}, {"1E5", false, true},
        {".5", false, true}, {"-", false, false}, {"", false, false}, {"1E", false, false},
        {"12A", false, false}, {"1E999", false, false}, {" 1.5E+0000", false, true}, {"0x10", false, false},
        {"99999999999999999999", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Both stay unset because only the return values are checked; a refused text need not
        // store anything here.
        int32_t i;
        double f;
        EXPECT_EQ(TextToScriptInt(c.text, i), c.isInt);
        EXPECT_EQ(TextToScriptFloat(c.text, f), c.isFloat);
    }
}

// The zero flag describes the first operand and not the difference: COMPAREFLT(0.0,-0.5) sets it
// although the values differ, COMPAREFLT(2,2.0) leaves it clear although they are equal. For
// strings, an empty first operand counts as zero.
TEST_F(ScriptFiles, ComparisonsSetAllSevenFlags) {
    struct Case {
        const char* compare;
        ScriptFlagSet flags;   // equal, not equal, less, greater, <=, >=, zero
    } cases[] = {
        {"COMPAREINT(3,5)", {false, true, true, false, true, false, false}},
        {"COMPAREINT(0,0)", {true, false, false, false, true, true, true}},
        {"COMPAREINT(-1,-2)", {false, true, false, true, false, true, false}},
        {"COMPAREFLT(0.0,-0.5)", {false, true, false, true, false, true, true}},
        {"COMPAREFLT(2,2.0)", {true, false, false, false, true, true, false}},
        {"COMPARESTR(\"ABC\",\"ABD\")", {false, true, true, false, true, false, false}},
        {"COMPARESTR(\"\",\"A\")", {false, true, true, false, true, false, true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.compare);
        ASSERT_TRUE(Run("", std::string(c.compare) + "\n"));
        // This is a reference to the global flags, not a copy. The jump table below copies each
        // flag into its pair before the further runs touch the global.
        const ScriptFlagSet& f = ScriptFlags;
        EXPECT_EQ(f.Equal, c.flags.Equal);
        EXPECT_EQ(f.NotEqual, c.flags.NotEqual);
        EXPECT_EQ(f.Less, c.flags.Less);
        EXPECT_EQ(f.Greater, c.flags.Greater);
        EXPECT_EQ(f.LessEqual, c.flags.LessEqual);
        EXPECT_EQ(f.GreaterEqual, c.flags.GreaterEqual);
        EXPECT_EQ(f.Zero, c.flags.Zero);
        // Each conditional jump follows its flag.
        const std::pair<const char*, bool> jumps[] = {
            {"JUMP=", f.Equal}, {"JUMP<>", f.NotEqual}, {"JUMP<", f.Less}, {"JUMP>", f.Greater},
            {"JUMP<=", f.LessEqual}, {"JUMP>=", f.GreaterEqual}, {"JUMPZ", f.Zero}};
        for (const auto& [jump, taken] : jumps) {
            // The comparison is repeated in every script so that the jump tests flags set in its
            // own run. EXIT keeps the path that did not jump from falling through to the label and
            // writing "yes" as well.
            ASSERT_TRUE(Run("", std::string(c.compare) + "\n" + jump + "(T)\nMESSAGE(\"no\")\nEXIT\n@T:\nMESSAGE(\"yes\")\n"));
            EXPECT_EQ(Console(), std::vector<std::string>{taken ? "yes" : "no"}) << jump;
        }
    }
}

TEST_F(ScriptFiles, ConsoleKeepsTheLastSevenLines) {
    ASSERT_TRUE(Run("I:INTEGER(0)\n", "@L:\nINC(I)\nMESSAGE(\"line \",I)\nCOMPAREINT(I,9)\nJUMP<(L)\n"));
    EXPECT_EQ(Console(), (std::vector<std::string>{"line 3", "line 4", "line 5", "line 6", "line 7", "line 8",
                                                    "line 9"}));
    // Every load clears it.
    ASSERT_TRUE(LoadScript(ScriptFileName.View()));
    // The file still holds the script from the run above; loading without running shows that the
    // load does the clearing and not the first MESSAGE.
    EXPECT_EQ(ScriptConsoleCount, 0);
}

TEST_F(ScriptFiles, InitSectionDescribesTheScript) {
    const std::string file = Write(
        "// a comment before any section\n"
        "<init> anything after the bracket\n"
        "Script = \"Star Field\"\n"
        "author=\"Ann Example\"\n"
        "Copyright=\"(c) Nobody\"\n"
        "Comment=\"First\"\n"
        "Comment=\"Second\"\n"
        "Web=unquoted\n"
        "Web=\"never reached\"\n"
        "<MAIN>\n"
        "MESSAGE(\"hi\")\n"
        "<END>\n"
        "this is not read at all\n");
    ASSERT_TRUE(LoadScript(file));
    EXPECT_EQ(ScriptError, 0);
    // Keys match without regard to case, in the file as well as in the request, while the values
    // keep their case and lose their quotes.
    EXPECT_EQ(GetScriptInitValue("Script").Str(), "Star Field");
    EXPECT_EQ(GetScriptInitValue("AUTHOR").Str(), "Ann Example");
    EXPECT_EQ(GetScriptInitValue("copyright").Str(), "(c) Nobody");
    EXPECT_EQ(GetScriptInitValue("Comment").Str(), "Second");  // the last one wins
    EXPECT_EQ(GetScriptInitValue("Web").Str(), "");            // the search stops at an unquoted value
    // A key that does not occur gives the same empty text as one whose value cannot be used, so a
    // caller cannot tell the two apart.
    EXPECT_EQ(GetScriptInitValue("Date").Str(), "");
    // Only MESSAGE counts: <END> and the text after it add no line.
    EXPECT_EQ(ScriptLineCount, 1);
    // A script without MAIN lines runs nothing and ends without error.
    ScriptFileName = Write("<INIT>\nScript=\"Empty\"\n");
    EXPECT_TRUE(RunScript());
    EXPECT_EQ(ScriptConsoleCount, 0);
}

TEST_F(ScriptFiles, LineEndsOfEveryKindCountAsLines) {
    // CR LF, LF and CR each end a line; the error names the physical line.
    ScriptFileName = Write("<MAIN>\r\nMESSAGE(1)\rMESSAGE(2)\n\r\nBOGUS()\r\n");
    EXPECT_FALSE(RunScript());
    EXPECT_EQ(Console(), (std::vector<std::string>{"1", "2"}));
    EXPECT_EQ(Error(), "#3: Unknown script command.");   // MAIN line 3
    ScriptFileName = Write("<MAIN>\r\nMESSAGE(1)\rMESSAGE(2)\n\r\n<FOO>\r\n");
    EXPECT_FALSE(RunScript());
    // Load errors count physical lines, the empty one included. Counting CR LF as two line ends
    // would give a higher number here.
    EXPECT_EQ(Error(), "#5: Unknown body type.");        // file line 5
}

// ---------------------------------------------------------------- errors

std::string Repeat(const std::string& line, int n) {
    // The text must bring its own line feed if the copies are to be separate lines; Numbered adds
    // one itself.
    std::string s;
    for (int i = 0; i < n; ++i) s += line;
    return s;
}
std::string Numbered(const char* prefix, const char* suffix, int n) {
    std::string s;
    for (int i = 1; i <= n; ++i) s += prefix + std::to_string(i) + suffix + "\n";
    return s;
}

// The number means three things, depending on the stage that fails: the file line while loading,
// the position among the variables in the variable check, and the MAIN line during the run. So
// A:INTEGER1) reports #2 and A:BYTE(1) reports #1, though both stand on the second line of their
// files.
TEST_F(ScriptFiles, EveryNumberedErrorNamesItsLine) {
    struct Case {
        std::string file;
        const char* error;
    } cases[] = {
        {"<MAIN\n", "#1: Syntax error in body name, \">\" expected."},
        {"<MAIN>\n< MAIN>\n", "#2: Unknown body type."},
        {"\n\nMESSAGE(1)\n", "#3: Body type not defined."},
        {"<MAIN>\nMESSAGE(\"open)\n", "#2: Syntax error in string."},
        {"<VARIABLES>\nAINTEGER(1)\n", "#2: Syntax error, \":\" expected."},
        {"<VARIABLES>\nA:INTEGER1)\n", "#2: Syntax error, variable name missing."},
        {"<VARIABLES>\nA:INTEGER(1\n", "#2: Variable constant value not defined, or () missing."},
        {"<VARIABLES>\nA:INTEGER()\n", "#2: Syntax error, must define value."},
        {"<MAIN>\n@A:B:\n", "#2: Syntax error in label definition."},
        {"<MAIN>\n@A\n", "#2: Syntax error in label definition."},
        {"<MAIN>\n@:\n", "#2: Syntax error in label definition."},
        {"<VARIABLES>\n" + Numbered("V", ":INTEGER(1)", 257), "#258: Too many variables in script."},
        {"<MAIN>\n" + Numbered("@L", ":", 257), "#258: Too many labels in script."},
        {"<INIT>\n" + Repeat("A=\"b\"\n", 33), "#34: Too many lines in script source."},
        {"<MAIN>\n" + Repeat("EXIT\n", 1025), "#1026: Too many lines in script source."},
        {"<VARIABLES>\nA:INTEGER(1)\nS:STRING(?\"\")\n", "#2: Syntax error, init text missing."},
        {"<VARIABLES>\nS:STRING(?\"a\")\n", "#1: Value does not much variable type."},
        {"<VARIABLES>\nA:BYTE(1)\n", "#1: BYTE unknown variable type."},
        {"<VARIABLES>\nA:INTEGER(1.5)\n", "#1: Value does not much variable type."},
        {"<VARIABLES>\nA:INTEGER(4294967296)\n", "#1: Value does not much variable type."},
        {"<VARIABLES>\nF:FLOAT(1,5)\n", "#1: Value does not much variable type."},
        {"<VARIABLES>\nS:STRING(abc)\n", "#1: Value does not much variable type."},
        {"<VARIABLES>\nS:STRING(\"a\"\"b\")\n", "#1: Value does not much variable type."},
        {"<MAIN>\nMESSAGE(" + Repeat("1,", 32) + "1)\n", "#1: Too many parameters for command."},
        {"<MAIN>\nMESSAGE(1)\nPAINT(1)\n", "#2: Unknown script command."},
        {"<VARIABLES>\nA:INTEGER(1)\n<MAIN>\nMOV(A)\n", "#1: Wrong amount of parameters for command."},
        {"<MAIN>\nERROR()\n", "#1: Wrong amount of parameters for command."},
        {"<MAIN>\nEXIT(1)\n", "#1: Wrong amount of parameters for command."},
        {"<MAIN>\nJUMP(nowhere)\n", "#1: Label NOWHERE not found."},
        {"<VARIABLES>\nA:INTEGER(1)\n<MAIN>\nMOV(A,\"x\")\n", "#1: Type mismatch or variable \"x\" missing."},
        {"<MAIN>\nINC(B)\n", "#1: Type mismatch or variable B missing."},
        {"<VARIABLES>\nS:STRING(\"a\")\n<MAIN>\nADD(S,1)\n", "#1: Type mismatch or variable S missing."},
        {"<VARIABLES>\nF:FLOAT(1)\n<MAIN>\nMOD(F,2)\n", "#1: Type mismatch or variable F missing."},
        {"<MAIN>\nERROR(\"Bad luck.\")\n", "#1: Bad luck."},
        {"<VARIABLES>\nI:INTEGER(1)\n<MAIN>\nDIV(I,0)\n", "#1: Division by zero."},
        {"<VARIABLES>\nI:INTEGER(1)\n<MAIN>\nMESSAGE()\nMOD(I,0)\n", "#2: Division by zero."},
        {"<VARIABLES>\nF:FLOAT(1)\n<MAIN>\nDIV(F,0.0)\n", "#1: Division by zero."},
        {"<VARIABLES>\nI:INTEGER(-4)\n<MAIN>\nSQRT(I)\n", "#1: Negative number passed to function."},
        {"<VARIABLES>\nF:FLOAT(-1E-9)\n<MAIN>\nSQRT(F)\n", "#1: Negative number passed to function."},
        // A command longer than its 128 characters is refused: a cut would change it.
        {"<MAIN>\nMESSAGE(\"" + std::string(120, 'x') + "\")\n", "#2: Line too long in script source."},
        {"<MAIN>\nMESSAGE(\"" + std::string(118, 'x') + "\")\n", "#2: Line too long in script source."},
        // A STRING value holds 30 characters between its quotes; a longer one loses its closing quote.
        {"<VARIABLES>\nS:STRING(\"" + std::string(31, 'x') + "\")\n", "#1: Value does not much variable type."},
        // The cut at 255 characters comes first: here it splits the quoted text.
        {"<MAIN>\nMESSAGE(\"" + std::string(300, 'x') + "\")\n", "#2: Syntax error in string."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.error);
        ScriptFileName = Write(c.file);
        // RunScript is used for all cases because it returns false for load errors too, while
        // errors in commands appear only during a run.
        EXPECT_FALSE(RunScript());
        EXPECT_EQ(Error(), c.error);
    }
    // A file that cannot be read, and no name at all.
    EXPECT_FALSE(LoadScript(W32WindowsPath(root + "/missing.vxs")));
    // No line was reached, so the number is 0.
    EXPECT_EQ(Error(), "#0: Error reading script file.");
    EXPECT_FALSE(LoadScript(""));
    EXPECT_EQ(ScriptError, 1);
    // A folder exists and may even open for reading on Linux, so the loader has to notice that
    // reading it fails.
    EXPECT_FALSE(LoadScript(W32WindowsPath(root)));   // a folder
    EXPECT_EQ(ScriptError, 1);
}

TEST_F(ScriptFiles, LongLinesAreCutWhereTheTablesSayAndRun) {
    const std::string x30(30, 'x');
    // These are the accepted counterparts of the length errors. 117 characters plus the 11 of
    // MESSAGE("") are exactly 128. In the first case the command is complete after 12 characters
    // and the cut at 255 falls among the blanks, so nothing of it is lost. The name of 40 letters
    // is cut when declared and then found by its first 32.
    struct Case {
        const char* what;
        std::string file;
        std::vector<std::string> console;
    } cases[] = {
        {"blanks and a comment past 255 characters",
         "<MAIN>\nMESSAGE(\"x\")" + std::string(250, ' ') + "// a comment\n", {"x"}},
        {"a 70-character description line",
         "<INIT>\nComment=\"" + std::string(60, 'c') + "\"\nScript=\"Cut\"\n<MAIN>\nMESSAGE(1)\n", {"1"}},
        {"a command of exactly 128 characters", "<MAIN>\nMESSAGE(\"" + std::string(117, 'y') + "\")\n",
         {std::string(117, 'y')}},
        {"a STRING of 30 characters", "<VARIABLES>\nS:STRING(\"" + x30 + "\")\n<MAIN>\nMESSAGE(S)\n", {x30}},
        {"a name cut to its 32 characters",
         "<VARIABLES>\n" + std::string(40, 'N') + ":INTEGER(7)\n<MAIN>\nMESSAGE(" + std::string(32, 'N') + ")\n",
         {"7"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptFileName = Write(c.file);
        EXPECT_TRUE(RunScript()) << Error();
        EXPECT_EQ(Console(), c.console);
    }
    // The description line is kept cut to 64 characters; without its closing quote it has no value.
    ASSERT_TRUE(LoadScript(Write(cases[1].file)));
    // The check below uses the second case by its index, so that case must keep its place in the
    // table.
    ASSERT_EQ(ScriptInitCount, 2);
    // COMMENT=" takes 9 characters, which leaves 55 of the 60 letters within the 64. The key is
    // stored in upper case.
    EXPECT_EQ(ScriptInitLines[1].Str(), "COMMENT=\"" + std::string(55, 'c'));
    EXPECT_EQ(GetScriptInitValue("Comment").Str(), "");
    // The damaged line stands before this one, but a search for another key passes over it.
    EXPECT_EQ(GetScriptInitValue("Script").Str(), "Cut");
}

TEST_F(ScriptFiles, VariableCheckErrorsLoadButDoNotRun) {
    // The load itself succeeds and keeps the check's error.
    const std::string file = Write("<VARIABLES>\nA:INTEGER(1)\nB:WORD(2)\n<MAIN>\nMESSAGE(1)\n");
    // True means only that the file was loaded; a caller that wants to know whether the script can
    // run must look at ScriptError as well.
    EXPECT_TRUE(LoadScript(file));
    EXPECT_EQ(Error(), "#2: WORD unknown variable type.");
    ScriptFileName = file;
    EXPECT_FALSE(RunScript());
    EXPECT_EQ(ScriptConsoleCount, 0);
}

TEST_F(ScriptFiles, BuiltinsNeedRoomInTheVariableTable) {
    // 251 own variables leave room for the five built-ins; 252 do not.
    ASSERT_TRUE(Run(Numbered("V", ":INTEGER(1)", 251), "MESSAGE(ACTIVEIMAGE,V251)\n"));
    // ACTIVEIMAGE is 0 here and V251 is 1; reading the last own variable next to a built-in shows
    // that neither overwrote the other.
    EXPECT_EQ(Console(), std::vector<std::string>{"01"});
    // 252 declarations fit the table of 256 by themselves, so this error comes from adding the
    // built-ins and not from the limit on declarations.
    EXPECT_FALSE(Run(Numbered("V", ":INTEGER(1)", 252), "MESSAGE(1)\n"));
    EXPECT_EQ(ScriptError, ScriptErrVariables);
    EXPECT_EQ(ScriptConsoleCount, 0);
}

TEST_F(ScriptFiles, HostileFilesEndWithTheirErrors) {
    // Binary junk: whatever it holds, the load ends with a numbered error or a
    // clean result, within the tables.
    std::mt19937 random(24);
    for (int round = 0; round < 40; ++round) {
        std::string junk(size_t(random() % 20000), '\0');
        for (char& c : junk) c = char(random());
        // Plain junk is likely to fail at once for lack of a section. Starting every second round
        // inside MAIN takes the bytes further, to the command lines.
        if (round % 2) junk = "<MAIN>\n" + junk;
        ScriptFileName = Write(junk);
        // Either result is acceptable for random bytes; what matters is that the run ends and the
        // counts stay within their tables.
        RunScript();
        EXPECT_LE(ScriptLineCount, MaxScriptLines);
        EXPECT_LE(ScriptVariableCount, MaxScriptVariables);
        EXPECT_LE(ScriptConsoleCount, ScriptConsoleLines);
    }
    // One endless line is refused without holding it.
    ScriptFileName = Write("<MAIN>\n" + std::string(3'000'000, 'A') + "\n");
    EXPECT_FALSE(RunScript());
    // The line is cut to 255 characters first and, having no open quote, then fails the limit of
    // 128 for a command.
    EXPECT_EQ(Error(), "#2: Line too long in script source.");
    // Millions of empty and comment lines are only counted.
    ScriptFileName = Write("<MAIN>\n" + Repeat("\n//x\n", 200'000) + "FOO\n");
    EXPECT_FALSE(RunScript());
    // FOO follows 400,000 lines of the file but is the first one kept, so the limit of 1024 lines
    // is not reached and the number is 1.
    EXPECT_EQ(Error(), "#1: Unknown script command.");
    // A jump that lands on itself a hundred thousand times, then leaves through a count.
    ASSERT_TRUE(Run("I:INTEGER(0)\n", "@A:\n@B:\nINC(I)\nCOMPAREINT(I,100000)\nJUMP<>(A)\nMESSAGE(I)\n"));
    // Labels A and B mark the same command, and a jump to the first must pass the second without
    // effect.
    EXPECT_EQ(Console(), std::vector<std::string>{"100000"});
    // Huge and odd numbers stay numbers.
    EXPECT_FALSE(Run("I:INTEGER(1)\n", "MUL(I,2147483647)\nSQR(I)\nMESSAGE(I)\nADD(I,99999999999)\n"));
    // MUL gives 2147483647, and its square wraps to exactly 1 in 32 bits.
    EXPECT_EQ(Console(), std::vector<std::string>{"1"});
    // 99999999999 does not fit an integer, so it is not taken as a constant and is reported like
    // an unknown variable name.
    EXPECT_EQ(Error(), "#4: Type mismatch or variable 99999999999 missing.");
}

// ---------------------------------------------------------------- with a screen

class ScriptScreen : public ScriptFiles {
protected:
    wtest::ScreenTest screen;
    void SetUp() override {
        // The base part runs first, as it makes the folder and resets the interpreter; TearDown
        // undoes the two parts in reverse order.
        ScriptFiles::SetUp();
        screen.Open(32);
        InitStatusStrip();
    }
    void TearDown() override {
        screen.Close();
        ScriptFiles::TearDown();
    }
};

TEST_F(ScriptScreen, ShowStatusDrawsProgressOnlyForATotal) {
    BeginProgress("Script");
    ProgressStart = GetTicks() - 100;   // long enough for the strip to show
    ASSERT_TRUE(Run("", "SHOWSTATUS(5,0)\nSHOWSTATUS(5,-10)\n"));
    // 65535 lies outside any percentage, so it cannot be confused with a drawn value. A total of
    // zero or less must be turned away before the division.
    EXPECT_EQ(LastPercent, 65535);      // nothing drawn
    ASSERT_TRUE(Run("", "SHOWSTATUS(50,100)\n"));
    EXPECT_EQ(LastPercent, 50);
    ASSERT_TRUE(Run("", "SHOWSTATUS(2147483647,2147483647)\nSHOWSTATUS(-2147483640,1)\n"));
    // Only the second call's result is visible here: a negative position shows as 0. The first
    // call matters because 2147483647 times 100 does not fit 32 bits and must still get through.
    EXPECT_EQ(LastPercent, 0);
    EndProgress();
}

TEST_F(ScriptScreen, EscapeStopsARunAndOtherKeysAreDropped) {
    // The keys are queued before the run starts, so the interpreter finds them waiting while it
    // works.
    vgmem::Key('a');
    vgmem::Key(0, 72);
    ASSERT_TRUE(Run("", "MESSAGE(1)\n"));
    EXPECT_EQ(Console(), std::vector<std::string>{"1"});
    EXPECT_FALSE(KeyPressed());         // both keys were read and lost
    // An endless loop ends at Esc, without an error.
    vgmem::Key(27);
    // The script has no way out of its own, so a run that ignored Esc would hang the test instead
    // of failing it. Ending by Esc counts as success.
    ASSERT_TRUE(Run("", "@A:\nMESSAGE(1)\nJUMP(A)\n"));
    EXPECT_EQ(ScriptError, 0);
    // Esc was already waiting, and it is noticed before the first MESSAGE gets to write.
    EXPECT_EQ(ScriptConsoleCount, 0);
}

}  // namespace
