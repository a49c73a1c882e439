// The plug-in host: the scan of fixture directories into the four tables, the
// synchronous run of real test libraries, the checks of what a library hands back,
// and the delivered effect libraries as files.
#include "window_testkit.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "effects/plugins.h"
#include "effects/plugrec.h"
#include "gui/click.h"
#include "gui/ctrl.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "gui/winsvc.h"
#include "paint/engine.h"
#include "win32/win32.h"

namespace {

using namespace wtest;

// A file that cannot be opened gives an empty vector and no error, so a caller that indexes the
// bytes has to check the size first.
std::vector<uint8_t> ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces whatever the file held before. A failed write is not reported here and shows only in
// the checks that follow.
void WriteAll(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// Takes a by value, so the caller's vector stays as it was and a temporary can be passed straight
// in.
std::vector<uint8_t> Concat(std::vector<uint8_t> a, const std::vector<uint8_t>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// A file that only carries a trailer: enough for the scan, which never loads.
std::vector<uint8_t> Fake(uint16_t kind, const std::vector<std::string>& texts, uint16_t flags = 0) {
    // The 64 filler bytes stand where the library's code would be. The result can be scanned but
    // not loaded, which the test of broken libraries uses as well.
    return Concat(std::vector<uint8_t>(64, 0xCC), BuildPluginTrailer(kind, texts, flags));
}

std::string TestLib(const char* name) { return std::string(VX_TEST_PLUGIN_DIR) + "/" + name; }

// Every text shown by ShowMessage since the window table was emptied, oldest first.
std::vector<std::string> Shown() {
    // The message on display comes first, then those waiting in the queue, whose entries count
    // from 1. Several labels in one window are joined with ";", so each message gives one string.
    std::vector<std::string> out;
    if (MessageWindow) {
        std::string text;
        ControlCursor c;
        for (bool more = FirstControl(MessageWindow, c); more; more = NextControl(c))
            if (c.header.Type == CtlLabel) text += (text.empty() ? "" : ";") + std::string(ControlText(c, LabelTextAt));
        out.push_back(text);
    }
    for (int i = 1; i <= MessageQueueCount; ++i) out.push_back(MessageQueue[i].Str());
    return out;
}

// Gives each test its own empty plug-in folder, a cleared PluginTemplate and an empty message
// queue. Plugins, PluginTemplate and the queue are globals, so what a test changes there would
// otherwise reach the next one. SetUp and TearDown are also called by hand between the cases of
// the scan test and must work as a repeatable pair.
class PluginHost : public ::testing::Test, public ScreenTest {
protected:
    std::string dir;
    // The folder path from before the test, put back in TearDown.
    ShortString savedPlugins;

    void SetUp() override {
        Open(32);
        // mkdtemp writes the final name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/vxplugXXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        dir = tmpl;
        savedPlugins = Plugins;
        Plugins = W32WindowsPath(dir) + "\\";
        MessageQueueCount = 0;
        // Clears every value, string and procedure left by an earlier run. That wipes the version
        // too, so it is set again right after.
        PluginTemplate = PluginRecord{};
        PluginTemplate.Version = PluginApiVersion;
    }
    void TearDown() override {
        Plugins = savedPlugins;
        MessageQueueCount = 0;
        Close();
        if (DIR* d = opendir(dir.c_str())) {
            // Skips names that start with a dot, "." and ".." among them. The files have to go
            // first because rmdir removes only an empty directory.
            while (dirent* e = readdir(d))
                if (e->d_name[0] != '.') unlink((dir + "/" + e->d_name).c_str());
            closedir(d);
        }
        rmdir(dir.c_str());
    }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) { WriteAll(dir + "/" + name, bytes); }
    // The new name is free to choose, which lets a test set the order of file names against the
    // order of plug-in names.
    void Copy(const char* lib, const std::string& name) { Put(name, ReadAll(TestLib(lib))); }

    // The host procedures that a run needs; the test libraries touch no pixels.
    void FillForRun(uint8_t command) {
        // Fills the fields listed here and no others: Values, Strings, Count and Preview keep what
        // the last call left. A test that runs twice has to reset those it checks, as the second
        // run in RunPluginStepsUntilDoneAndUnloads does.
        PluginTemplate.Version = PluginApiVersion;
        PluginTemplate.OK = 1;
        PluginTemplate.ErrorText.Set("");
        PluginTemplate.Command = command;
        PluginTemplate.ImageNumber = 1;
        // The procedures do nothing but are all present, since a record with one missing is
        // refused. None of the lambdas captures anything, which is what lets them turn into plain
        // function pointers.
        auto progress = [](int32_t, int32_t) {};
        auto noPixel = [](uint32_t, uint32_t, int32_t, int32_t, PluginPixel*) {};
        auto noPut = [](uint32_t, uint32_t, int32_t, int32_t, PluginPixel) {};
        auto noRow = [](uint32_t, uint32_t, int32_t, int32_t, int32_t, PluginPixel*) {};
        auto noBlend = [](uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint8_t*,
                          uint8_t*, uint8_t*) {};
        PluginTemplate.ProgressProc = progress;
        PluginTemplate.GetPixelProc = noPixel;
        PluginTemplate.PutPixelProc = noPut;
        PluginTemplate.GetRowProc = noRow;
        PluginTemplate.PutRowProc = noRow;
        PluginTemplate.BlendColorProc = noBlend;
        // Allocation hands out handle 0 and the block calls return 0, so a library that needed
        // memory would get none from this record.
        PluginTemplate.AllocBlockProc = [](uint16_t* h, int32_t) { *h = 0; };
        PluginTemplate.FreeBlockProc = [](uint16_t* h) { *h = 0; };
        PluginTemplate.ReadBlockProc = [](uint32_t, int32_t, void*, int32_t) -> uint8_t { return 0; };
        PluginTemplate.WriteBlockProc = [](const void*, int32_t, uint32_t, int32_t) -> uint8_t { return 0; };
    }
};

// The plug-in tables count from 1. The names come back in table order, so comparing the lists
// checks the order as well as the contents.
std::vector<std::string> EffectNames() {
    std::vector<std::string> v;
    for (int i = 1; i <= EffectCount; ++i) v.push_back(EffectTable[i]->Name.Str());
    return v;
}
std::vector<std::string> FilterNames() {
    std::vector<std::string> v;
    // The file name is added so that a test can see that name and file stayed together when the
    // table was sorted.
    for (int i = 1; i <= FilterCount; ++i) v.push_back(FilterTable[i]->Name.Str() + "=" + FilterTable[i]->FileName.Str());
    return v;
}
std::vector<std::string> BrushNamesAfterBuiltins() {
    std::vector<std::string> v;
    // Starts just past the built-in entries, so when libraries were found the first name is the
    // separator "&".
    for (int i = BuiltinBrushFX + 1; i <= BrushFXCount; ++i) v.push_back(BrushFXList[i]->Name.Str());
    return v;
}

// One folder and what the scan should make of it. The filters are written as name=file, the form
// FilterNames returns, and menus is only a count.
struct ScanCase {
    const char* what;
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    std::vector<std::string> effects, filters, brushes;
    int menus;
};

TEST_F(PluginHost, ScanFilesLibrariesByTheirTrailers) {
    const std::vector<uint8_t> good = Fake(KindEffect, {"Blur", "Good"}, 2);
    std::vector<uint8_t> truncated = good;
    // Without its last byte the file no longer ends in the magic number, though all the rest is
    // intact.
    truncated.resize(truncated.size() - 1);
    std::vector<uint8_t> wrongMagic = good;
    // The magic is stored low byte first, 0x12 and then 0x77, so this changes its high byte.
    wrongMagic.back() = 0x78;
    std::vector<uint8_t> tooLong = good;        // L points before the start of the file
    tooLong[tooLong.size() - 4] = 0xFF, tooLong[tooLong.size() - 3] = 0xFF;
    // The length 2 covers just the 'M' and the byte after it, so the trailer is well formed but
    // has no texts. The library is still filed, under the name "?".
    std::vector<uint8_t> nameless = Concat(std::vector<uint8_t>(8, 0), {'M', 0, 2, 0, 0x12, 0x77});
    // The length 9 is right and the first text, "Blur", is whole, but the second claims 200 bytes
    // where one is left. Reading it must stop at the end of the trailer, and the name becomes "?".
    std::vector<uint8_t> spill = Concat(std::vector<uint8_t>(8, 0), {'M', 0, 4, 'B', 'l', 'u', 'r', 200, 'x', 9, 0, 0x12, 0x77});

    // Effects stay in the order of their file names, so A.SO with "Zeta" comes before b.so with
    // "Alpha"; file-format plug-ins and brush effects are sorted by their own names. The extension
    // counts in either case, and c.dll is ignored although its trailer is good.
    std::vector<ScanCase> cases = {
        {"good libraries in directory order", {{"b.so", Fake(KindEffect, {"G", "Alpha"}, 2)},
                                               {"A.SO", Fake(KindEffect, {"G", "Zeta"}, 0)},
                                               {"c.dll", Fake(KindEffect, {"G", "Not a .so"}, 0)}},
         {"Zeta", "Alpha"}, {}, {}, 0},
        {"broken trailers are skipped", {{"t.so", truncated}, {"m.so", wrongMagic}, {"l.so", tooLong},
                                         {"x.so", {'E', 'L', 'F'}}, {"e.so", {}},
                                         {"text.so", std::vector<uint8_t>(300, 'a')}},
         {}, {}, {}, 0},
        {"unreadable texts become ?", {{"n.so", nameless}, {"s.so", spill}}, {"?", "?"}, {}, {}, 0},
        {"file-format plug-ins sorted by name", {{"a.so", Fake(KindFilter, {"TIFF", "*.tif"}, 6)},
                                                 {"b.so", Fake(KindFilter, {"BMP", "*.bmp"}, 6)},
                                                 {"c.so", Fake(KindFilter, {"BM", "*.bm"}, 6)}},
         {}, {"BM=c.so", "BMP=b.so", "TIFF=a.so"}, {}, 0},
        {"brush effects after the separator, sorted", {{"p1.so", Fake(KindBrushFX, {"Wave"})},
                                                       {"p2.so", Fake(KindBrushFX, {"Glow"})}},
         {}, {}, {"&", "Glow", "Wave"}, 0},
        {"a menu plug-in and a long file name cut to 12", {{"menuplugin12345.so", Fake(KindMenu, {"Menu"}, 3)}},
         {}, {}, {}, 1},
    };
    for (const ScanCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp, so each case first takes down the old folder and
        // then makes a new one. The last SetUp is matched by the framework's own TearDown.
        TearDown();
        SetUp();
        for (const auto& [name, bytes] : c.files) Put(name, bytes);
        ScanPlugins();
        EXPECT_EQ(EffectNames(), c.effects);
        EXPECT_EQ(FilterNames(), c.filters);
        EXPECT_EQ(BrushNamesAfterBuiltins(), c.brushes);
        EXPECT_EQ(MenuPluginCount, c.menus);
        // The scan must leave the status line showing its default text.
        EXPECT_EQ(StatusText.View(), DefaultStatusText.View());
    }
    // Reads the table left by the last case, the menu plug-in, so that case has to stay at the end
    // of the list.
    EXPECT_EQ(MenuPluginTable[1]->FileName.View(), "menuplugin12");
    EXPECT_EQ(MenuPluginTable[1]->Flags, 3);
}

TEST_F(PluginHost, ScanKeepsTheFirstLibrariesWhenATableIsFull) {
    // Three digits with leading zeros make the order of names the order of numbers: e009 comes
    // before e010.
    auto name = [](const char* prefix, int i) {
        char b[16];
        std::snprintf(b, sizeof b, "%s%03d.so", prefix, i);
        return std::string(b);
    };
    // Three more libraries than each table holds. For brush effects MaxBrushFX files are already
    // too many, because the built-ins and the separator use part of the same list.
    for (int i = 1; i <= MaxEffects + 3; ++i) Put(name("e", i), Fake(KindEffect, {"G", name("E", i)}, 0));
    for (int i = 1; i <= MaxFilters + 3; ++i) Put(name("f", i), Fake(KindFilter, {name("F", i), "*.f"}, 2));
    for (int i = 1; i <= MaxMenuPlugins + 3; ++i) Put(name("m", i), Fake(KindMenu, {name("M", i)}, 0));
    for (int i = 1; i <= MaxBrushFX; ++i) Put(name("p", i), Fake(KindBrushFX, {name("P", i)}));
    ScanPlugins();
    EXPECT_EQ(EffectCount, MaxEffects);
    EXPECT_EQ(EffectTable[MaxEffects]->Name.View(), name("E", MaxEffects));
    EXPECT_EQ(FilterCount, MaxFilters);
    EXPECT_EQ(FilterTable[MaxFilters]->Name.View(), name("F", MaxFilters));
    EXPECT_EQ(MenuPluginCount, MaxMenuPlugins);
    ASSERT_EQ(BrushFXCount, MaxBrushFX) << "15 built-ins, the separator and 48 libraries";
    EXPECT_EQ(BrushFXList[16]->Name.View(), "&");
    // 15 built-ins, one separator and 48 libraries make 64 entries, so the last one is library 48
    // and the files after it are dropped.
    EXPECT_EQ(BrushFXList[MaxBrushFX]->Name.View(), name("P", 48));
}

TEST_F(PluginHost, WithoutBrushLibrariesTheListKeepsItsBuiltins) {
    Put("e.so", Fake(KindEffect, {"G", "E"}, 0));
    ScanPlugins();
    // The separator is added only when a brush library is found; with none the count stays at the
    // built-ins.
    ASSERT_EQ(BrushFXCount, BuiltinBrushFX);
    EXPECT_EQ(BrushFXList[1]->Name.View(), "Brush FX");
    EXPECT_EQ(BrushFXList[7]->Name.View(), "");
    EXPECT_EQ(BrushFXList[15]->Name.View(), "Smear");
}

TEST_F(PluginHost, TheTestLibrariesAreFiledWhateverTheirDirectoryOrder) {
    // The names are chosen against the sort: the TIFF library is first as a file and must come
    // second in the table, after BMP.
    Copy("tsttiff.so", "aaa.so");
    Copy("tstbmp.so", "zzz.so");
    Copy("tstmenu.so", "tstmenu.so");
    Copy("tstflag.so", "tstflag.so");
    Copy("tstbrush.so", "tstbrush.so");
    ScanPlugins();
    EXPECT_EQ(FilterNames(), (std::vector<std::string>{"BMP=zzz.so", "TIFF=aaa.so"}));
    EXPECT_EQ(FilterTable[1]->Extension.View(), "*.bmp");
    EXPECT_EQ(FilterTable[1]->Flags, FilterLoads | FilterSaves);
    ASSERT_EQ(EffectCount, 1);
    EXPECT_EQ(EffectTable[1]->Group.View(), "Tests");
    EXPECT_EQ(EffectTable[1]->Flags, 1);
    // The scan reads trailers only, so an entry has no loaded library yet.
    EXPECT_EQ(EffectTable[1]->Library, nullptr);
    ASSERT_EQ(MenuPluginCount, 1);
    EXPECT_EQ(MenuPluginTable[1]->Name.View(), "Test Menu");
    EXPECT_EQ(BrushNamesAfterBuiltins(), (std::vector<std::string>{"&", "Invert"}));
    // Entries 1 to 15 are built in and 16 is the separator, so the first library is entry 17.
    EXPECT_EQ(BrushFXList[17]->FileName.View(), "tstbrush.so");

    // The brush-effect call: one covered pixel changed in place.
    HMODULE lib = LoadPluginLibrary(PluginPath(BrushFXList[17]->FileName.View()).Str().c_str());
    ASSERT_NE(lib, nullptr) << GetLastErrorText().Str();
    // A brush library exports no PluginData: it gets its arguments directly in the call, not
    // through the shared record.
    EXPECT_EQ(GetPluginProc(lib, "PluginData"), nullptr);
    auto dab = reinterpret_cast<BrushFXMainType>(GetPluginProc(lib, "PluginMain"));
    ASSERT_NE(dab, nullptr);
    uint8_t pixel[4] = {0, 255, 100, 7};
    dab(3, 4, 255, pixel);
    // The first three bytes are inverted, 100 to 155 for one, and the fourth is left at 7.
    EXPECT_EQ((std::vector<int>{pixel[0], pixel[1], pixel[2], pixel[3]}), (std::vector<int>{255, 0, 155, 7}));
    FreePluginLibrary(lib);
}

TEST_F(PluginHost, RunPluginStepsUntilDoneAndUnloads) {
    Copy("tstmenu.so", "tstmenu.so");
    FillForRun(0);
    // The test library reads and writes these slots: 20 is the number of steps to do, 21 the step
    // that fails, 22 the steps done, 23 the calls of its end procedure and 24 the command it was
    // given.
    PluginTemplate.Values[20] = 5;
    // The idle hook runs before every step, so other work goes on meanwhile.
    static int idles = 0;
    idles = 0;
    void (*const savedIdle)() = IdleHook;
    IdleHook = [] { ++idles; };
    EXPECT_TRUE(RunPlugin(PluginPath("tstmenu.so").View()));
    // The hook is global and is put back before the checks, so later runs do not go on counting.
    IdleHook = savedIdle;
    EXPECT_EQ(idles, 5);
    EXPECT_EQ(PluginTemplate.Values[24], PluginRun);
    EXPECT_EQ(PluginTemplate.Values[22], 5);
    EXPECT_EQ(PluginTemplate.Values[23], 1);
    // The empty procedure from FillForRun has been replaced by the host's own, so RunPlugin fills
    // in the record itself.
    ProgressProcType progress = PluginTemplate.ProgressProc;
    EXPECT_EQ(progress, &ShowProgressProc);
    EXPECT_TRUE(Shown().empty());

    // An error on the third step: no fourth, the text shown, the end still called.
    FillForRun(0);
    PluginTemplate.Values[20] = 10;
    PluginTemplate.Values[21] = 3;
    // FillForRun leaves Values alone, so the 1 from the first run has to be cleared, or the check
    // of the end call would pass without one.
    PluginTemplate.Values[23] = 0;
    EXPECT_FALSE(RunPlugin(PluginPath("tstmenu.so").View()));
    EXPECT_EQ(PluginTemplate.Values[22], 3);
    EXPECT_EQ(PluginTemplate.Values[23], 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Plugin: step failed"}));
}

TEST_F(PluginHost, RunPluginDescribesOnlyForCommandFive) {
    Copy("tstmenu.so", "tstmenu.so");
    FillForRun(PluginDescribe);
    // Description must go through with no image, just as when a dialog is built before anything is
    // open.
    PluginTemplate.ImageNumber = 0;
    EXPECT_TRUE(RunPlugin(PluginPath("tstmenu.so").View()));
    EXPECT_EQ(PluginTemplate.Values[24], PluginDescribe);
    EXPECT_EQ(PluginTemplate.Values[22], 0) << "no step";
    EXPECT_EQ(PluginTemplate.Values[23], 0) << "no end call";
    PluginControl entries[MaxPluginControls];
    int count = 0;
    ShortString message;
    // Reads the list the library left in the record into separate entries. An empty message and
    // two entries show the form the host works with later.
    ASSERT_TRUE(ReadPluginControls(PluginTemplate, entries, count, message));
    ASSERT_EQ(count, 2);
    EXPECT_EQ(entries[0].Label.View(), "Size:");
    EXPECT_EQ(entries[1].Type, PcChoice);
    // For a choice, Extra is the string slot that holds its items.
    EXPECT_EQ(entries[1].Extra, 15);

    // Information through the run: the lines in the string slots.
    FillForRun(PluginInfo);
    // Cleared so that the 2 below must come from the library and not from the describe call, which
    // also had two entries.
    PluginTemplate.Count = 0;
    PluginTemplate.Preview = 1;
    EXPECT_TRUE(RunPlugin(PluginPath("tstmenu.so").View()));
    EXPECT_EQ(+PluginTemplate.Count, 2);
    EXPECT_EQ(PluginTemplate.Strings[1].View(), "second line");
}

TEST_F(PluginHost, RunPluginRefusesBrokenLibrariesWithTheirMessages) {
    Copy("tstbrush.so", "brush.so");                   // no PluginData
    // The trailer is good, so the scan would accept this file; it fails only when it is loaded.
    Put("notalib.so", Fake(KindMenu, {"Fake"}));
    struct Case {
        std::string file, message;
    } cases[] = {
        {"brush.so", "Cannot access plugin data variable."},
        {"missing.so", ""},
        {"notalib.so", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Clears both the window and the queue, so that the single message expected below belongs
        // to this case.
        EmptyWindowTable();
        MessageQueueCount = 0;
        FillForRun(0);
        EXPECT_FALSE(RunPlugin(PluginPath(c.file).View()));
        std::vector<std::string> shown = Shown();
        ASSERT_EQ(shown.size(), 1u);
        // Only the missing variable has a fixed text. The other two end in the loader's own
        // wording, which varies between systems, so just the leading path and colon are checked;
        // rfind from position 0 tests for that beginning.
        if (!c.message.empty()) EXPECT_EQ(shown[0], c.message);
        else EXPECT_EQ(shown[0].rfind(PluginPath(c.file).Str() + ": ", 0), 0u) << shown[0];
    }
}

// Control lists a describe call may hand back; every broken one is refused.
TEST_F(PluginHost, ControlListsAreCheckedWithinTheRecord) {
    Copy("tstmenu.so", "tstmenu.so");
    // Copies the raw bytes over the whole ShortString, length byte included, so the list starts at
    // its first byte. Longer input is cut to the size of the slot.
    auto list = [](std::vector<uint8_t> bytes) {
        ShortString s;
        std::memcpy(&s, bytes.data(), std::min(bytes.size(), sizeof s));
        return s;
    };
    // Three bytes of header and a label of 255 need 258 bytes, two more than the 256 handed over.
    std::vector<uint8_t> longLabel{PcNumber, 0, 255};
    longLabel.resize(256, 'a');                         // the label runs past the area
    // Slots are checked by their last element. A number field takes three values, so 29 ends at 31
    // and 30 would reach 32; a 5 x 5 grid takes 25, so 7 ends at 31 and 8 does not fit. String
    // slots run from 0 to 15. An entry of unknown type is still counted, and the one after it must
    // be found.
    struct Case {
        const char* what;
        std::vector<uint8_t> controls;
        int count;
        bool ok;
    } cases[] = {
        {"a number field in slot 29", {PcNumber, 29, 1, 'n'}, 1, true},
        {"a number field in slot 30", {PcNumber, 30, 1, 'n'}, 1, false},
        {"a value field in slot 32", {PcValueField, 32, 0}, 1, false},
        {"a text field in string slot 15", {PcText, 15, 0}, 1, true},
        {"a text field in string slot 16", {PcText, 16, 0}, 1, false},
        {"a 5 x 5 grid in slot 7", {PcMatrix5, 7, 0}, 1, true},
        {"a 5 x 5 grid in slot 8", {PcMatrix5, 8, 0}, 1, false},
        {"a choice over string slot 16", {PcChoice, 0, 0, 16}, 1, false},
        {"a choice over an unended list", {PcChoice, 0, 0, 14}, 1, false},
        {"an unknown type is read past", {9, 200, 1, 'x', PcOption, 31, 0, 7}, 2, true},
        {"a count beyond the entries", {PcEmpty, 0, 0}, 200, false},
        {"a label past the area", longLabel, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EmptyWindowTable();
        MessageQueueCount = 0;
        FillForRun(PluginDescribe);
        // Slot 25 tells the test library to hand back the list prepared in string slot 14, and
        // slot 26 the count to claim for it.
        PluginTemplate.Values[25] = 1;
        PluginTemplate.Values[26] = int16_t(c.count);
        PluginTemplate.Strings[14] = list(c.controls);
        // String slot 14 is the copied list; an item list there is never ended.
        EXPECT_EQ(RunPlugin(PluginPath("tstmenu.so").View()), c.ok);
        if (!c.ok) {
            EXPECT_EQ(Shown(), (std::vector<std::string>{"The plugin has described its dialog incorrectly."}));
            // A refused description must also clear OK, which FillForRun had set to 1.
            EXPECT_EQ(+PluginTemplate.OK, 0);
        }
    }
}

TEST_F(PluginHost, ItemListsMustEndWithinTheirSlot) {
    // Places the bytes in slot 15, the last one, so a check that reads on would leave the string
    // slots. The rest of the slot is zero.
    auto slot = [](std::vector<uint8_t> bytes) {
        PluginRecord r{};
        std::memcpy(&r.Strings[15], bytes.data(), std::min(bytes.size(), sizeof(ShortString)));
        return CheckPluginItemList(r, 15);
    };
    // An item is a 16-bit number, a length and the text; 0xFFFF in place of the number ends the
    // list. A list with no items at all is valid too.
    EXPECT_TRUE(slot({0, 0, 3, 'l', 'o', 'w', 0xFF, 0xFF}));
    EXPECT_TRUE(slot({0xFF, 0xFF}));
    EXPECT_FALSE(slot({2, 0, 1, 'x', 0, 0, 0, 0, 0, 0, 0xFF, 0xFF})) << "a submenu";
    // Two bytes, a length and 250 characters make 253. The three zero bytes left have the form of
    // one more empty item, which would fill the slot exactly and leave no end mark.
    std::vector<uint8_t> full(256, 0);
    full[2] = 250;                                      // one item of 253 bytes, no room for the end
    EXPECT_FALSE(slot(full));
    // The text would start at byte 3 and run to byte 257, past the 256 bytes of the slot.
    EXPECT_FALSE(slot({0, 0, 255}));

    // Information lines: no more than the sixteen string slots.
    PluginRecord info{};
    ShortString message;
    info.Count = 16;
    EXPECT_TRUE(CheckPluginInfo(info, message));
    info.Count = 17;
    EXPECT_FALSE(CheckPluginInfo(info, message));
    EXPECT_FALSE(message.View().empty());
}

// ---- the delivered libraries as files ----

struct Delivered {
    const char* file;
    const char* name;
    // The flags expected in the trailer. EffectHasDialog among them must agree with whether the
    // library describes any controls.
    uint16_t flags;
    // True if the library exports PluginThreadDone as well; the test requires the others not to
    // have it.
    bool threadDone;
};
// The rows need not follow the scan order, because the test finds each library by its file name.
const Delivered kDelivered[] = {
    {"efxspin.so", "Radial Blur", 2, true},
    {"efxsmear.so", "Diagonal Blur", 0, false},
    {"efxcalm.so", "Noise Remover", 0, false},
    {"efxtiles.so", "Gradients Pixelate", 2, false},
    {"efxdabs.so", "Water painting", 0, true},
    {"efxwash.so", "Waterpaper effect", 2, false},
    {"efxweave.so", "Add Pattern", 2, false},
    {"efxmono.so", "Black & White", 2, false},
    {"efxbands.so", "Posterize", 2, false},
    {"efxcarve.so", "Emboss Monochrome", 0, false},
    {"efxlines.so", "Video Interlace", 2, false},
};

TEST_F(PluginHost, TheProgramFolderHoldsTheEffectLibraries) {
    // Points the scan at the real program folder for this test. TearDown puts the old path back
    // and deletes only from the temporary folder, so the delivered files are left alone.
    Plugins = W32WindowsPath(VX_PLUGIN_DIR) + "\\";
    ScanPlugins();
    // In the order of their file names.
    EXPECT_EQ(EffectNames(), (std::vector<std::string>{"Posterize", "Noise Remover", "Emboss Monochrome",
                                                        "Water painting", "Video Interlace", "Black & White",
                                                        "Diagonal Blur", "Radial Blur", "Gradients Pixelate",
                                                        "Waterpaper effect", "Add Pattern"}));
    for (const Delivered& d : kDelivered) {
        SCOPED_TRACE(d.file);
        std::vector<uint8_t> bytes = ReadAll(std::string(VX_PLUGIN_DIR) + "/" + d.file);
        // Keeps the reads from the end of the file within bounds; an unreadable file comes back
        // empty and stops here.
        ASSERT_GT(bytes.size(), 8u);
        EXPECT_EQ(bytes[bytes.size() - 2] | bytes[bytes.size() - 1] << 8, TrailerMagic);
        // The length word sits just before the magic and counts from the 'M' up to itself, so
        // going back by it from the word's own place must land on the 'M'.
        size_t length = bytes[bytes.size() - 4] | bytes[bytes.size() - 3] << 8;
        EXPECT_EQ(bytes[bytes.size() - 4 - length], 'M');
        EffectRecord* e = nullptr;
        for (int i = 1; i <= EffectCount; ++i)
            if (EffectTable[i]->FileName.View() == d.file) e = EffectTable[i];
        ASSERT_NE(e, nullptr);
        EXPECT_EQ(e->Name.View(), d.name);
        EXPECT_EQ(e->Flags, d.flags);
        EXPECT_FALSE(e->Group.View().empty());

        HMODULE lib = LoadPluginLibrary(PluginPath(d.file).Str().c_str());
        ASSERT_NE(lib, nullptr) << GetLastErrorText().Str();
        // PluginData is a pointer variable inside the library. The address of the record has to be
        // stored there before PluginMain is called, since the call passes only the command.
        auto** data = static_cast<PluginRecord**>(GetPluginProc(lib, "PluginData"));
        auto main = reinterpret_cast<PluginMainType>(GetPluginProc(lib, "PluginMain"));
        ASSERT_NE(data, nullptr);
        ASSERT_NE(main, nullptr);
        EXPECT_NE(GetPluginProc(lib, "PluginThread"), nullptr);
        EXPECT_EQ(GetPluginProc(lib, "PluginThreadDone") != nullptr, d.threadDone);
        // The trailer agrees with what the library says of itself.
        FillForRun(PluginInfo);
        // Neither information nor description needs an image, so both calls below run with none.
        PluginTemplate.ImageNumber = 0;
        *data = &PluginTemplate;
        main(PluginInfo);
        ASSERT_EQ(+PluginTemplate.Count, 1);
        // The information line is the name from the trailer between a byte 7 and a byte 6.
        EXPECT_EQ(PluginTemplate.Strings[0].Str(), std::string("\x07") + d.name + "\x06");
        PluginTemplate.Command = PluginDescribe;
        main(PluginDescribe);
        // The information call left Count at 1, so a library without a dialog must set it back to
        // 0 itself when it describes.
        EXPECT_EQ(+PluginTemplate.Count > 0, (d.flags & EffectHasDialog) != 0);
        FreePluginLibrary(lib);
    }
}

TEST_F(PluginHost, TheTrailerStepAppendsOnce) {
    std::string tool = std::string(VX_BIN_DIR) + "/../tools/plugtrailer";
    std::string file = dir + "/lib.so";
    Put("lib.so", std::vector<uint8_t>(10, 1));
    // The arguments are the file, the kind letter, the flags and the texts. The pattern is quoted
    // so that the shell passes it on unexpanded.
    std::string cmd = tool + " " + file + " N 22 Name '*.ext' >/dev/null 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    // The second run finds a trailer already there. It has to succeed too, and the comparison of
    // the whole file shows that there is still just one.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    EXPECT_EQ(ReadAll(file), Concat(std::vector<uint8_t>(10, 1), BuildPluginTrailer(KindFilter, {"Name", "*.ext"}, 22)));
    // An unknown kind letter must give an error status. The scan afterwards shows that the file
    // still carries its good trailer.
    EXPECT_NE(std::system((tool + " " + file + " Q 0 x >/dev/null 2>&1").c_str()), 0);
    ScanPlugins();
    ASSERT_EQ(FilterCount, 1);
    EXPECT_EQ(FilterTable[1]->Flags, 22);
}

}  // namespace
