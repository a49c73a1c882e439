/*
 * Builds the tables of plug-in libraries from a trailer at the end of each library file, and runs
 * a single library to completion on request. ScanPlugins reads the trailer of each matching file
 * into memory and FileLibrary turns it into a record in the table for its kind; no library code is
 * loaded for this. RunPlugin loads a library and exchanges data with it through the one global
 * PluginTemplate, so the caller fills that record, Command and OK included, before the call and
 * finds the results there afterwards.
 */
#include "effects/plugins.h"

#include <cstring>
#include <string>
#include <vector>

#include "effects/plugrec.h"
#include "gui/click.h"
#include "gui/display.h"
#include "gui/msgbox.h"
#include "gui/strip.h"
#include "gui/winsvc.h"
#include "paint/engine.h"

// Slot 0 stays null: the count is raised before a record is stored, so the last index equals the
// count and each array needs one element more than its maximum.
EffectRecord* EffectTable[MaxEffects + 1] = {};
int32_t EffectCount = 0;
FilterRecord* FilterTable[MaxFilters + 1] = {};
int32_t FilterCount = 0;
MenuPluginRecord* MenuPluginTable[MaxMenuPlugins + 1] = {};
int32_t MenuPluginCount = 0;

namespace {

// Byte by byte, a prefix first.
bool NameAfter(std::string_view a, std::string_view b) {
    // memcmp compares unsigned bytes, so case matters: "Zoom" sorts before "blur", as 'Z' is 90
    // and 'b' is 98.
    size_t n = std::min(a.size(), b.size());
    int c = std::memcmp(a.data(), b.data(), n);
    return c > 0 || (c == 0 && a.size() > b.size());
}

// Low byte first: bytes 02 01 give 0x0102. With fewer than two bytes left the reader jumps to the
// end and yields 0, so flags missing from a short block read as 0.
uint16_t ReadWord(TrailerReader& t) {
    if (t.End - t.Position < 2) {
        t.Position = t.End;
        return 0;
    }
    uint16_t w = uint16_t(t.Data[t.Position] | t.Data[t.Position + 1] << 8);
    t.Position += 2;
    return w;
}

// Reads the trailer block of an open file; false when the file carries none.
bool ReadTrailerBlock(HANDLE file, std::vector<uint8_t>& block) {
    DWORD high = 0;
    DWORD size = GetFileSize(file, &high);
    // Four tail bytes and the two of the kind word make 6 the least size; a nonzero high word
    // means 4 GB or more.
    if (size == INVALID_FILE_SIZE || high != 0 || size < 6) return false;
    PluginTrailer tail{};
    DWORD done = 0;
    if (SetFilePointer(file, LONG(size - 4), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER) return false;
    if (!ReadFile(file, &tail, sizeof tail, &done, nullptr) || done != sizeof tail) return false;
    if (tail.Magic != TrailerMagic) return false;
    // The block holds at least the kind word and lies inside the file.
    if (tail.Length < 2 || DWORD(tail.Length) + 4 > size) return false;
    block.resize(tail.Length);
    // The block sits directly before the four tail bytes: in a file of 1000 bytes with Length 40
    // it starts at offset 956.
    if (SetFilePointer(file, LONG(size - 4 - tail.Length), nullptr, FILE_BEGIN) == INVALID_SET_FILE_POINTER)
        return false;
    return ReadFile(file, block.data(), tail.Length, &done, nullptr) && done == tail.Length;
}

// The reads must follow the order of the fields in the block, because each one moves the shared
// position: group, name, flags for an effect, but name, extension, flags for a filter.
void FileLibrary(std::string_view fileName, std::vector<uint8_t>& block, bool& brushSeparator) {
    TrailerReader t{block.data(), 0, int32_t(block.size())};
    uint16_t kind = ReadWord(t);
    // A table that is full keeps its first libraries; the rest are skipped.
    switch (kind) {
        case KindEffect: {
            if (EffectCount >= MaxEffects) return;
            EffectRecord* e = new EffectRecord{};
            e->Group.Set(ReadTrailerString(t).View());
            e->Name.Set(ReadTrailerString(t).View());
            e->FileName.Set(fileName);
            e->Library = nullptr;
            e->Running = 0;
            e->Flags = ReadWord(t);
            EffectTable[++EffectCount] = e;
            break;
        }
        case KindFilter: {
            if (FilterCount >= MaxFilters) return;
            FilterRecord* f = new FilterRecord{};
            f->Name.Set(ReadTrailerString(t).View());
            f->Extension.Set(ReadTrailerString(t).View());
            f->FileName.Set(fileName);
            f->Flags = ReadWord(t);
            FilterTable[++FilterCount] = f;
            break;
        }
        case KindMenu: {
            if (MenuPluginCount >= MaxMenuPlugins) return;
            MenuPluginRecord* m = new MenuPluginRecord{};
            m->Name.Set(ReadTrailerString(t).View());
            m->FileName.Set(fileName);
            m->Flags = ReadWord(t);
            MenuPluginTable[++MenuPluginCount] = m;
            break;
        }
        case KindBrushFX: {
            // The first brush-effect library also brings the "&" entry ahead of it. Room for both
            // is required up front, so no separator is added without a library to follow it.
            if (!brushSeparator) {
                if (BrushFXCount + 2 > MaxBrushFX) return;
                BrushFXRecord* s = new BrushFXRecord{};
                s->Name.Set("&");
                BrushFXList[++BrushFXCount] = s;
                brushSeparator = true;
            }
            if (BrushFXCount >= MaxBrushFX) return;
            BrushFXRecord* b = new BrushFXRecord{};
            b->Name.Set(ReadTrailerString(t).View());
            b->FileName.Set(fileName);
            BrushFXList[++BrushFXCount] = b;
            break;
        }
        default:
            break;
    }
}

// Bubble sort: each pass moves the greatest remaining name to index pass. The contents of the
// records are swapped, not the pointers, so a record pointer taken before the sort may describe
// another library after it.
template <typename Record>
void SortByName(Record** table, int first, int last) {
    for (int pass = last; pass > first; --pass)
        for (int i = first; i < pass; ++i)
            if (NameAfter(table[i]->Name.View(), table[i + 1]->Name.View())) std::swap(*table[i], *table[i + 1]);
}

// Deletes the records themselves, so a pointer kept from before a scan must not be used after it.
void ClearTable(auto** table, int32_t& count) {
    for (int i = 1; i <= count; ++i) {
        delete table[i];
        table[i] = nullptr;
    }
    count = 0;
}

// The status line exists only while a display is open.
bool DisplayOpen() { return ScreenWidth != 0 && ScreenFillRectClipped != nullptr; }

// Common exit for a loaded library that cannot go on. Clearing OK lets a caller that looks only at
// the template see the failure too.
bool Refuse(HMODULE library, std::string_view text) {
    ShowMessage(text);
    FreePluginLibrary(library);
    PluginTemplate.OK = 0;
    return false;
}

}  // namespace

// A length of 5 needs 6 bytes. A text that would run past the end moves the position to the end,
// so later reads give "?" or 0 instead of misread bytes; a length of 0 is a valid empty text.
ShortString ReadTrailerString(TrailerReader& t) {
    if (t.Position >= t.End) return ShortString("?");
    int n = t.Data[t.Position];
    if (t.Position + 1 + n > t.End) {
        t.Position = t.End;
        return ShortString("?");
    }
    ShortString s(std::string_view(reinterpret_cast<const char*>(t.Data + t.Position + 1), size_t(n)));
    t.Position += 1 + n;
    return s;
}

void ScanPlugins() {
    if (DisplayOpen()) SetStatusText("Plugins...");
    ClearTable(EffectTable, EffectCount);
    ClearTable(FilterTable, FilterCount);
    ClearTable(MenuPluginTable, MenuPluginCount);
    ResetBrushFXList();
    bool brushSeparator = false;
    // The pattern and the file names are appended directly, so Plugins has to end with its path
    // separator.
    std::string pattern = Plugins.Str();
    pattern.append(PluginPattern);
    WIN32_FIND_DATAA data;
    HANDLE find = FindFirstFileA(pattern.c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
        do {
            // In a do-while loop, continue still evaluates the condition, so the search moves on
            // to the next file.
            if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) continue;
            std::string_view name(data.cFileName);
            std::string path = Plugins.Str();
            path.append(name);
            HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
            if (file == INVALID_HANDLE_VALUE) continue;
            std::vector<uint8_t> block;
            bool found = ReadTrailerBlock(file, block);
            CloseHandle(file);
            if (found) FileLibrary(name, block, brushSeparator);
        } while (FindNextFileA(find, &data));
        FindClose(find);
    }
    // Effects and menu plug-ins keep the order of the directory search. The brush-effect sort
    // starts two past the built-ins, which leaves the separator at BuiltinBrushFX + 1 in place.
    SortByName(FilterTable, 1, FilterCount);
    if (brushSeparator) SortByName(BrushFXList, BuiltinBrushFX + 2, BrushFXCount);
    if (DisplayOpen()) ResetStatusText();
}

bool RunPlugin(std::string_view path) {
    ShowFlushed();   // the library may work a long while before it polls
    std::string file(path);
    HMODULE library = LoadPluginLibrary(file.c_str());
    if (!library) {
        ShowMessage(file + ": " + GetLastErrorText().Str());
        PluginTemplate.OK = 0;
        return false;
    }
    // PluginData is a pointer variable inside the library. It must receive the template's address
    // before PluginMain is called, since that is how the library finds the record.
    auto* data = static_cast<PluginRecord**>(GetPluginProc(library, "PluginData"));
    if (!data) return Refuse(library, "Cannot access plugin data variable.");
    *data = &PluginTemplate;
    PluginTemplate.ProgressProc = ShowProgressProc;
    auto main = reinterpret_cast<PluginMainType>(GetPluginProc(library, "PluginMain"));
    if (!main) return Refuse(library, "Cannot find plugin init procedure.");
    // A describe call ends after PluginMain: there is no thread phase. The parsed entries are only
    // a test here and are dropped; the control list itself stays in the template, which outlives
    // the library.
    if (PluginTemplate.Command == PluginDescribe) {
        main(PluginDescribe);
        if (!PluginTemplate.OK) return Refuse(library, PluginTemplate.ErrorText.View());
        // What the library wrote is checked before any caller reads it.
        static PluginControl entries[MaxPluginControls];
        int count = 0;
        ShortString message;
        if (!ReadPluginControls(PluginTemplate, entries, count, message)) {
            PluginTemplate.ErrorText = message;
            return Refuse(library, message.View());
        }
        FreePluginLibrary(library);
        return true;
    }
    main(PluginRun);
    if (!PluginTemplate.OK) return Refuse(library, PluginTemplate.ErrorText.View());
    auto thread = reinterpret_cast<PluginThreadType>(GetPluginProc(library, "PluginThread"));
    if (!thread) return Refuse(library, "Cannot find plugin thread procedure.");
    bool ok = true;
    int32_t done = 0;
    // The library works in slices, with IdleHook run before each one. done is zeroed every time,
    // so the library must set it again to finish; an error ends the loop as well, but still passes
    // through the cleanup below.
    do {
        IdleHook();
        done = 0;
        thread(&done);
        if (!PluginTemplate.OK) {
            ShowMessage("Plugin: " + PluginTemplate.ErrorText.Str());
            ok = false;
            done = 1;
        }
    } while (done == 0);
    SetPointerShape(1);
    // PluginThreadDone is optional, unlike the other two procedures, and has to run before the
    // library is unloaded.
    if (auto finish = reinterpret_cast<PluginThreadDoneType>(GetPluginProc(library, "PluginThreadDone")))
        finish();
    FreePluginLibrary(library);
    // The line count lies in the template, so it can be checked after unloading; too many lines
    // turn a successful run into a failure.
    if (ok && PluginTemplate.Command == PluginInfo) {
        ShortString message;
        if (!CheckPluginInfo(PluginTemplate, message)) {
            ShowMessage(message.View());
            PluginTemplate.ErrorText = message;
            PluginTemplate.OK = 0;
            return false;
        }
    }
    return ok;
}
