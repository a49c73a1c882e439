// The plug-in host tables, filled once at start-up by the scan of the plug-in
// directory, and the synchronous run of a library on PluginTemplate. The
// brush-effect list, the plug-in directory and PluginPath are the paint
// engine's (paint/engine.h), which loads the brush-effect libraries.
#pragma once
#include <cstdint>
#include <string_view>

#include "gui/pstring.h"
#include "plugins/api/vxplugin.h"
#include "win32/win32.h"

// An animated parameter of a range run.
struct AnimatedParameter {
    int16_t Slot, Step, Operation;            // operation 1 none, 2 increase, 3 decrease, 4 multiply, 5 divide
};

struct EffectRecord {                         // kind 'M'
    PStr<32> Name;
    PStr<32> Group;
    PStr<12> FileName;
    uint16_t Flags;                           // EffectHasDialog, EffectNoPreview
    HMODULE Library;                          // none while not loaded
    uint8_t Running;
    alignas(8) PluginRecord Record;           // bound to the library for every call; aligned as plug-ins expect
    uint8_t ApplyToRange;
    int16_t First, Last;
    int16_t ReturnLayer;
    AnimatedParameter Animated[32];
    int16_t AnimatedCount;
};

struct FilterRecord {                         // kind 'N', a file-format plug-in
    PStr<32> Name;
    PStr<5> Extension;                        // "*." and the extension
    PStr<12> FileName;
    uint16_t Flags;                           // FilterLoads, FilterSaves, FilterSaveOptions, FilterSavesLayers
};

struct MenuPluginRecord {                     // kind 'O'
    PStr<32> Name;
    PStr<12> FileName;
    uint16_t Flags;                           // not interpreted
};

constexpr int MaxEffects = 96, MaxFilters = 64, MaxMenuPlugins = 32;
constexpr std::string_view PluginPattern = "*.so"; // matched without regard to case

// Tables indexed from 1; records live until the program ends.
extern EffectRecord* EffectTable[MaxEffects + 1];
extern int32_t EffectCount;
extern FilterRecord* FilterTable[MaxFilters + 1];
extern int32_t FilterCount;
extern MenuPluginRecord* MenuPluginTable[MaxMenuPlugins + 1];
extern int32_t MenuPluginCount;

// The bytes of a trailer block being read: texts never run past its end.
struct TrailerReader {
    const uint8_t* Data;
    int32_t Position, End;
};

// Files every library of the plug-in directory by its trailer; the brush-effect
// libraries go after the built-ins of the paint engine's BrushFXList.
void ScanPlugins();
ShortString ReadTrailerString(TrailerReader& file); // a length byte and its text; "?" when it cannot be read
// Runs the library at path synchronously on PluginTemplate: a describe call for command
// byte 5, else PluginMain(4) and PluginThread until done. True when the library ran and
// reported no error; every failure has been shown and the library unloaded.
bool RunPlugin(std::string_view path);
