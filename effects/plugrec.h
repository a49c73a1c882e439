// The host's side of the exchange record: the template every synchronous call
// uses, its refresh, the host procedures it hands out, and the checks applied to
// what a library wrote back before anything reads it.
#pragma once
#include <cstdint>
#include <string_view>

#include "plugins/api/vxplugin.h"

extern PluginRecord PluginTemplate;           // the host's one global record

// The progress procedure FillPluginRecord hands out: ShowProgress until the effect
// host installs its own.
extern ProgressProcType PluginProgressProc;

void FillPluginRecord();                      // the template's host fields: pattern, gradient, slots, screen, procedures, colours; OK 1, no error
void FillHostFields(PluginRecord& record);    // the same refresh on any record (an effect's copy)
void ShowProgressProc(int32_t done, int32_t total); // ShowProgress for the record

// One control entry as read from a describe call's list.
struct PluginControl {
    uint8_t Type;
    uint8_t Slot;
    uint8_t Extra;                            // list slot (type 4) or option value (type 5)
    ShortString Label;
};
constexpr int MaxPluginControls = PluginControlBytes / 3;   // every entry takes at least 3 bytes

// Reads the record's control list into entries; false with a message when the count,
// a label or a slot number does not fit the record (entries above type 8 are kept, as
// rows that draw nothing).
bool ReadPluginControls(const PluginRecord& record, PluginControl* entries, int& count,
                        ShortString& message);
// True when string slot `slot` holds a whole item list ended within its 256 bytes.
bool CheckPluginItemList(const PluginRecord& record, int slot);
// False with a message when an information call reported more lines than the slots hold.
bool CheckPluginInfo(const PluginRecord& record, ShortString& message);
