#include "effects/plugrec.h"

#include <cstring>

#include "gui/strip.h"

PluginRecord PluginTemplate{};

namespace {

// The size of the entry at p (type, slot, label length, label, extra byte), or 0 when
// its header or label runs past the end of the area.
int EntrySize(const uint8_t* p, int left) {
    if (left < 3) return 0;
    int size = 3 + p[2] + (p[0] == PcChoice || p[0] == PcOption ? 1 : 0);
    return size <= left ? size : 0;
}

// The highest value slot a control of this type uses from slot s, -1 for none.
int LastValueSlot(uint8_t type, int s) {
    switch (type) {
        case PcValueField: case PcChoice: case PcOption: return s;
        case PcNumber: return s + 2;
        case PcMatrix3: return s + 8;
        case PcMatrix5: return s + 24;
        default: return -1;
    }
}

}  // namespace

void ShowProgressProc(int32_t done, int32_t total) { ShowProgress(done, total); }

ProgressProcType PluginProgressProc = ShowProgressProc;

bool ReadPluginControls(const PluginRecord& r, PluginControl* entries, int& count, ShortString& message) {
    count = 0;
    message.Set("The plugin has described its dialog incorrectly.");
    if (r.Count > MaxPluginControls) return false;
    int at = 0;
    for (int i = 0; i < r.Count; ++i) {
        const uint8_t* p = r.Controls + at;
        int size = EntrySize(p, PluginControlBytes - at);
        if (size == 0) return false;
        uint8_t type = p[0], slot = p[1];
        if (type == PcText && slot >= PluginStringSlots) return false;
        if (LastValueSlot(type, slot) >= PluginValueSlots) return false;
        if (type == PcChoice && (p[3 + p[2]] >= PluginStringSlots || !CheckPluginItemList(r, p[3 + p[2]])))
            return false;
        PluginControl& e = entries[count++];
        e.Type = type;
        e.Slot = slot;
        e.Label.Set(std::string_view(reinterpret_cast<const char*>(p + 3), p[2]));
        e.Extra = type == PcChoice || type == PcOption ? p[3 + p[2]] : 0;
        at += size;
    }
    message.Set("");
    return true;
}

bool CheckPluginItemList(const PluginRecord& r, int slot) {
    if (slot < 0 || slot >= PluginStringSlots) return false;
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&r.Strings[slot]);
    constexpr int end = sizeof(ShortString);
    int at = 0;
    while (at + 2 <= end) {
        uint16_t flags = uint16_t(p[at] | p[at + 1] << 8);
        if (flags == 0xFFFF) return true;
        // A submenu would carry an address no library may hand the host.
        if (flags & 2) return false;
        at += 2;
        if (at >= end || at + 1 + p[at] > end) return false;
        at += 1 + p[at];
    }
    return false;
}

bool CheckPluginInfo(const PluginRecord& r, ShortString& message) {
    if (r.Count <= PluginInfoLines) return true;
    message.Set("The plugin has reported more information lines than it may.");
    return false;
}
