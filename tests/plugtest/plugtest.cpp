// A test library for the host's scan and synchronous run, filed as a menu plug-in,
// an effect or a file-format plug-in by the trailer its build appends. It keeps no
// state of its own: the test steers it through the record's slots and reads back
// what it did there.
//   value slot 20: PluginThread steps until done (at least 1)
//   value slot 21: the step on which it reports an error (0 never)
//   value slot 22: written, the steps taken
//   value slot 23: written, 1 once PluginThreadDone ran
//   value slot 24: written, the last PluginMain command
//   value slot 25: describe: 0 well-formed controls, 1 copy string slot 14 and
//                  value slot 26 as the control list and count
#include <cstring>

#include "plugins/api/pluginapi.h"

VX_EXPORT void PluginMain(int32_t command) {
    if (!CheckPluginApi()) return;
    int16_t* v = PluginData->Values;
    v[24] = int16_t(command);
    v[22] = 0;
    if (command == PluginDescribe) {
        if (v[25] == 1) {
            std::memcpy(PluginData->Controls, &PluginData->Strings[14], sizeof(ShortString));
            PluginData->Count = uint8_t(v[26]);
            return;
        }
        BeginControls();
        uint8_t* items = ItemListStart(PluginItemSlot);
        AddListItem(items, "one", 0);
        AddListItem(items, "two", 0);
        AddNumberControl("Size:", 0);
        AddChoiceControl("Kind:", PluginItemSlot, 3);
        v[0] = 10, v[1] = 1, v[2] = 99, v[3] = 1;
    } else if (command == PluginRun && PluginData->Command == PluginInfo) {
        AddInfoLine("\x07Test\x06");
        AddInfoLine("second line");
    }
}

VX_EXPORT void PluginThread(int32_t* done) {
    int16_t* v = PluginData->Values;
    *done = 0;
    ++v[22];
    if (v[21] != 0 && v[22] == v[21]) {
        ReportPluginError("step failed");
        return;
    }
    if (v[22] >= (v[20] < 1 ? 1 : v[20])) *done = 1;
}

VX_EXPORT void PluginThreadDone() { PluginData->Values[23] = 1; }
